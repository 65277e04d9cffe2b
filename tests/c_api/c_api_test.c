/* The C ABI as a C program sees it: every entry point's success, its failure
 * codes with their messages and parameters, NULL wherever a pointer is taken,
 * and that a failing call changes nothing. Image bytes are read at the layout
 * tables' offsets, written out here as numbers. */

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <pthread.h> /* MinGW's winpthreads on Windows */

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "zelk/zelk.h"

/* The one piece of state the test functions share as their result: CHECK and CHECK_FAILS add to it
   and carry on, so one broken expectation does not hide the later ones. main runs the test
   functions in turn and makes the exit status from this counter, which is why the helpers return
   nothing. Only the main thread may touch it, as the increment is not atomic; the second thread in
   test_last_error_per_thread hands its findings back through pointers instead. */
static int failures = 0;

/* Where the v1.13 image's trajectory block ends and its cam block begins,
 * as the layout places it: what the v1.13 trajectory operations need. */
enum { kV113TrajSize = 7478768 };

/* The condition is evaluated exactly once, so library calls with effects can stand inside it.
   Where a call and its outputs share one condition, the && between them orders the call before the
   reads. The do/while form makes the macro a single statement, which the unbraced if in
   check_record_counts relies on. A failing check does not leave the function, so the code after it
   still runs with whatever values are there. */
#define CHECK(condition)                                                            \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

/* A refused call: its code, the parameter it names and the start of its message. */
#define CHECK_FAILS(call, code, parameter, message)                                                         \
  do {                                                                                                      \
    const int32_t status_ = (call);                                                                         \
    CHECK(status_ == (code));                                                                               \
    CHECK(zelk_last_error_code() == (code));                                                                \
    CHECK(strcmp(zelk_last_error_parameter(), (parameter)) == 0);                                           \
    if (strncmp(zelk_last_error(), (message), strlen(message)) != 0) {                                      \
      fprintf(stderr, "%s:%d: message \"%s\", expected \"%s...\"\n", __FILE__, __LINE__, zelk_last_error(), \
              (message));                                                                                   \
      ++failures;                                                                                           \
    }                                                                                                       \
  } while (0)

/* Little-endian reads and writes at a byte offset, independent of the library. */
static int32_t i32_at(const uint8_t* image, size_t offset) {
  /* Each byte is widened to uint32_t before its shift: a byte promoted to int and shifted by 24
     would overflow for values from 0x80 up. Bytes FB FF FF FF give 0xFFFFFFFB, which the copy
     below turns into -5. */
  uint32_t value = (uint32_t)image[offset] | (uint32_t)image[offset + 1] << 8 |
                   (uint32_t)image[offset + 2] << 16 | (uint32_t)image[offset + 3] << 24;
  int32_t result;
  /* Copying the bits reinterprets them as signed without converting a value above INT32_MAX, whose
     result the language leaves to the implementation. */
  memcpy(&result, &value, sizeof result);
  return result;
}

/* Goes through i32_at for the byte order and then copies the 32 bits into a float. Bytes 00 00 00
   3F become 0x3F000000, which is 0.5f. The comparisons on the result are exact, so tests need
   values that a float holds exactly or a float object to compare with. */
static float f32_at(const uint8_t* image, size_t offset) {
  uint32_t bits = (uint32_t)i32_at(image, offset);
  float result;
  memcpy(&result, &bits, sizeof result);
  return result;
}

static double f64_at(const uint8_t* image, size_t offset) {
  /* Both halves pass through uint32_t before they are widened. A low half with its top bit set is
     negative as int32_t, and widening it directly would fill the upper 32 bits with ones. 0.1 is
     such a value: its bits are 0x3FB999999999999A, with the low half 0x9999999A. */
  uint64_t bits = (uint64_t)(uint32_t)i32_at(image, offset) | (uint64_t)(uint32_t)i32_at(image, offset + 4)
                                                                  << 32;
  double result;
  memcpy(&result, &bits, sizeof result);
  return result;
}

/* Writes straight into the image, past the library's own checks, which is how the tests store
   counts that an Update would refuse or a state that no Update produced. The lowest byte goes
   first, so -1 becomes FF FF FF FF and 151 becomes 97 00 00 00. */
static void put_i32(uint8_t* image, size_t offset, int32_t value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  for (int k = 0; k < 4; ++k) image[offset + (size_t)k] = (uint8_t)(bits >> (8 * k));
}

/* The counterpart of f64_at: 2.5 has the bits 0x4004000000000000 and is stored as six zero bytes
   followed by 04 and 40. */
static void put_f64(uint8_t* image, size_t offset, double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  for (int k = 0; k < 8; ++k) image[offset + (size_t)k] = (uint8_t)(bits >> (8 * k));
}

/* A buffer of `size` bytes filled with a pattern, so that untouched bytes show. */
static uint8_t* patterned(size_t size) {
  /* The byte depends on its index alone, so two buffers of the same size start out identical. That
     lets tests run different calls on two of them and compare the whole images with memcmp,
     padding and untouched bytes included. Byte 96, for example, is 96 * 7 + 3 = 675, stored as
     163. The caller frees the buffer. */
  uint8_t* image = malloc(size);
  for (size_t i = 0; i < size; ++i) image[i] = (uint8_t)(i * 7 + 3);
  return image;
}

/* `count` points of seven values, point after point: p + a/8 on axis a. */
static double* numbered_points(size_t count) {
  /* A value tells its point and its axis: point 1499 on axis 2 sits at index 1499 * 7 + 2 and is
     1499.25. The steps of 1/8 are exact in a float at these magnitudes, so values that were stored
     as floats can still be compared with ==. */
  double* points = malloc(sizeof(double) * ZELK_MAXDOF * count);
  for (size_t p = 0; p < count; ++p) {
    for (size_t a = 0; a < ZELK_MAXDOF; ++a) points[p * ZELK_MAXDOF + a] = (double)p + 0.125 * (double)a;
  }
  return points;
}

/* Takes the snapshot that a refused call is measured against: copy, call, then memcmp over the
   full size. It must be taken after the last call that may change the image, and the caller frees
   it. */
static uint8_t* copy_of(const uint8_t* image, size_t size) {
  uint8_t* copy = malloc(size);
  memcpy(copy, image, size);
  return copy;
}

static void test_version_and_constants(void) {
  CHECK(zelk_version() == ZELK_VERSION);
  /* main runs this test first, so the text is asked for before this program has made a failing
     call. It has to be a string even then, because CHECK_FAILS passes the result to strncmp
     without looking at it. */
  CHECK(zelk_last_error() != NULL);

  int32_t value = -1;
  CHECK(zelk_constant("MAXTILE", &value) == ZELK_OK && value == 200);
  CHECK(zelk_constant("MAXROADMOVERS", &value) == ZELK_OK && value == 128);
  CHECK(zelk_constant("ZelkTrajSize", &value) == ZELK_OK && value == ZELK_TRAJ_SIZE);
  /* Reset to a value that is not the constant just read, so the check after the refused call can
     tell an untouched output from one that was written. */
  value = -1;
  CHECK_FAILS(zelk_constant("MAXNOTHING", &value), ZELK_OUT_OF_RANGE, "name",
              "zelk_constant: name \"MAXNOTHING\" is no constant");
  CHECK(value == -1);
  CHECK_FAILS(zelk_constant(NULL, &value), ZELK_MISSING_ARGUMENT, "name",
              "zelk_constant: name is absent (NULL)");
  CHECK_FAILS(zelk_constant("MAXTILE", NULL), ZELK_MISSING_ARGUMENT, "value",
              "zelk_constant: value is absent");
}

static void test_field_catalogue(void) {
  /* The -1 in type and interpreted is no result the checks accept, so a call that reports success
     without filling in the record fails here. */
  zelk_field field = {0, 0, -1, -1};
  CHECK(zelk_find_field(ZELK_IMAGE_TRAJECTORY, "traj_desc[1].point_count", &field) == ZELK_OK);
  /* 360 is the 8-byte table header, one descriptor of 280 bytes for index 0, and 72 for the place
     of point_count inside a descriptor. check_trajectory_table reads the same field as d0 + 72. */
  CHECK(field.offset == 360 && field.size == 4 && field.type == ZELK_FIELD_INT32 && field.interpreted == 1);
  CHECK(zelk_find_field(ZELK_IMAGE_V113, "cam_block.point_pool[0][1]", &field) == ZELK_OK);
  /* The cam block begins at 7478768. Its pool follows a 4-byte header and 64 descriptors of 224
     bytes, 14340 in total, and the second value of a block lies one float of 4 bytes further on. */
  CHECK(field.offset == 7478768 + 14340 + 4 && field.type == ZELK_FIELD_FLOAT32);
  CHECK(zelk_find_field(ZELK_IMAGE_USER, "feedback_count", &field) == ZELK_OK && field.offset == 243728);

  /* Holds the result of the last successful lookup. The refused lookups below all pass the same
     record, and one comparison at the end shows that none of them wrote its offset or type. */
  const zelk_field before = field;
  CHECK_FAILS(zelk_find_field(ZELK_IMAGE_CAM, "cam_desc[64].cam_id", &field), ZELK_OUT_OF_RANGE, "name",
              "find_field: \"cam_desc[64].cam_id\" names no field of the cam image");
  CHECK_FAILS(zelk_find_field(5, "cam_count", &field), ZELK_OUT_OF_RANGE, "kind", "zelk_find_field: kind 5");
  CHECK_FAILS(zelk_find_field(ZELK_IMAGE_CAM, NULL, &field), ZELK_MISSING_ARGUMENT, "name",
              "zelk_find_field: name is absent");
  CHECK_FAILS(zelk_find_field(ZELK_IMAGE_CAM, "cam_count", NULL), ZELK_MISSING_ARGUMENT, "field",
              "zelk_find_field: field is absent");
  CHECK(field.offset == before.offset && field.type == before.type);
}

static void test_system_settings(void) {
  uint8_t* image = patterned(ZELK_UC_SIZE);
  zelk_sys_config in = {0};
  /* The settings differ from each other throughout, so a value stored at another setting's offset
     cannot pass the checks below by accident. */
  in.OperationMode = 2;
  in.ControlMode = -5;
  in.FieldbusType = 7;
  in.FbDeviceName = 11;
  in.EIPAddress[0] = 192;
  in.EIPAddress[1] = 168;
  in.EIPAddress[2] = 1;
  in.EIPAddress[3] = 20;
  in.EIPAddressLength = 4;
  in.XIDMode = 13;
  in.SysUnitType = 17;
  in.FbInterfaceType = 19;
  in.SystemSyncMode = 23;
  CHECK(zelk_update_system_settings(image, ZELK_UC_SIZE, &in) == ZELK_OK);
  CHECK(i32_at(image, 0) == 2 && i32_at(image, 4) == -5 && i32_at(image, 16) == 13 &&
        i32_at(image, 24) == 17);
  CHECK(i32_at(image, 56) == 7 && i32_at(image, 60) == 23 && i32_at(image, 72) == 19 &&
        i32_at(image, 76) == 11);
  CHECK(i32_at(image, 80) == 192 && i32_at(image, 84) == 168 && i32_at(image, 88) == 1 &&
        i32_at(image, 92) == 20);
  /* The four address entries take bytes 80 to 95. Byte 96 is the first one after them and must
     still show the fill pattern, which catches a write that runs one entry too far. */
  CHECK(image[96] == (uint8_t)(96 * 7 + 3));

  zelk_sys_config out = {0};
  /* Preset because the Get does not fill this member: the 99 has to survive the call. XScanMode is
     the opposite case, left at 0 in the record given to the Update and yet reported as 3. */
  out.SysUpdatePeriod = 99;
  CHECK(zelk_get_system_settings(image, ZELK_UC_SIZE, &out) == ZELK_OK);
  CHECK(out.OperationMode == 2 && out.ControlMode == -5 && out.SystemSyncMode == 23 && out.XScanMode == 3);
  CHECK(out.EIPAddressLength == 4 && out.EIPAddress[3] == 20 && out.SysUpdatePeriod == 99);

  /* Fewer than four address entries store four zeros. */
  in.EIPAddressLength = 3;
  CHECK(zelk_update_system_settings(image, ZELK_UC_SIZE, &in) == ZELK_OK);
  CHECK(i32_at(image, 80) == 0 && i32_at(image, 92) == 0);

  /* Taken after the last accepted Update, so the comparison below covers the three refused ones
     together. */
  uint8_t* before = copy_of(image, ZELK_UC_SIZE);
  CHECK_FAILS(zelk_update_system_settings(NULL, ZELK_UC_SIZE, &in), ZELK_MISSING_ARGUMENT, "VornUserConfig",
              "UpdateSystemSettings: VornUserConfig is absent (NULL)");
  /* One byte short is the tightest refusal. The message carries both sizes, 244015 given and
     244016 needed, and is compared up to the end of the expected text. */
  CHECK_FAILS(zelk_update_system_settings(image, ZELK_UC_SIZE - 1, &in), ZELK_OUT_OF_RANGE, "VornUserConfig",
              "UpdateSystemSettings: VornUserConfig holds 244015 bytes, fewer than the 244016 of a user "
              "configuration image");
  CHECK_FAILS(zelk_update_system_settings(image, ZELK_UC_SIZE, NULL), ZELK_MISSING_ARGUMENT, "sysSettings",
              "UpdateSystemSettings: sysSettings is absent");
  CHECK(memcmp(image, before, ZELK_UC_SIZE) == 0);

  const zelk_sys_config kept = out;
  CHECK_FAILS(zelk_get_system_settings(image, 0, &out), ZELK_OUT_OF_RANGE, "VornUserConfig",
              "GetSystemSettings:");
  CHECK_FAILS(zelk_get_system_settings(NULL, ZELK_UC_SIZE, &out), ZELK_MISSING_ARGUMENT, "VornUserConfig",
              "GetSystemSettings:");
  CHECK_FAILS(zelk_get_system_settings(image, ZELK_UC_SIZE, NULL), ZELK_MISSING_ARGUMENT, "sysSettings",
              "GetSystemSettings:");
  CHECK(memcmp(&out, &kept, sizeof out) == 0);
  free(before);
  free(image);
}

static void test_glidon_settings_and_ext_vars(void) {
  uint8_t* image = patterned(ZELK_UC_SIZE);
  /* Zeroed, so that only the five values put in below can account for non-zero factory readings.
     The size arrays hold doubles of 8 bytes: entry 20 of the array at 112 lies at 272 and entry 25
     of the array at 320 lies at 520. */
  uint8_t* factory = calloc(ZELK_FC_SIZE, 1);
  put_f64(factory, 32, 0.24);           /* tavel_size */
  put_f64(factory, 112 + 8 * 20, 0.33); /* glidon_size_x[20] */
  put_f64(factory, 320 + 8 * 25, 0.44); /* glidon_size_y[25] */
  put_f64(factory, 3632, 20.5);         /* max_xy_accel */
  put_f64(factory, 3640, 2.5);          /* max_xy_speed */

  zelk_glidon_config in = {0};
  in.GlidonType = 3;
  in.GlidonCount = 8;
  in.DefaultZmm = 1500.0;
  in.MaxRxySpeed = 0.75;
  in.MaxXYSpeedRO = 123.0; /* ignored by the Update */
  CHECK(zelk_update_glidon_settings(image, ZELK_UC_SIZE, &in) == ZELK_OK);
  /* One GlidonType fills the whole per-mover array. Its 150 entries of 4 bytes start at 19192, so
     entry 149 is at 19788 and the array ends at 19792, where the start positions that the finalize
     test reads begin. */
  CHECK(i32_at(image, 12) == 8 && i32_at(image, 19192) == 3 && i32_at(image, 19192 + 4 * 149) == 3);
  /* DefaultZmm is given in millimetres and stored in metres, so 1500.0 becomes 1.5. The single
     MaxRxySpeed is stored twice, at 22336 and at 22344. */
  CHECK(f64_at(image, 22192) == 1.5 && f64_at(image, 22336) == 0.75 && f64_at(image, 22344) == 0.75);

  zelk_glidon_config out = {0};
  CHECK(zelk_get_glidon_settings(image, ZELK_UC_SIZE, factory, ZELK_FC_SIZE, &out) == ZELK_OK);
  CHECK(out.GlidonType == 3 && out.GlidonCount == 8 && out.DefaultZmm == 1500.0);
  /* Both limits come from the factory image. The 123.0 given to the Update must not reappear, or
     the read-only pair would be round-tripping through the user image. */
  CHECK(out.MaxXYSpeedRO == 2.5 && out.MaxXYAccelRO == 20.5);

  const zelk_glidon_config kept = out;
  /* The length passed beside NULL is the right one, so the refusal can only be about the pointer. */
  CHECK_FAILS(zelk_get_glidon_settings(image, ZELK_UC_SIZE, NULL, ZELK_FC_SIZE, &out), ZELK_MISSING_ARGUMENT,
              "VornFaConfig", "GetGlidonSettings: VornFaConfig is absent");
  CHECK_FAILS(zelk_get_glidon_settings(image, ZELK_UC_SIZE, factory, 10, &out), ZELK_OUT_OF_RANGE,
              "VornFaConfig",
              "GetGlidonSettings: VornFaConfig holds 10 bytes, fewer than the 469704 of a factory");
  CHECK_FAILS(zelk_get_glidon_settings(image, ZELK_UC_SIZE, factory, ZELK_FC_SIZE, NULL),
              ZELK_MISSING_ARGUMENT, "glidonSettings", "GetGlidonSettings:");
  CHECK(memcmp(&out, &kept, sizeof out) == 0);
  uint8_t* before = copy_of(image, ZELK_UC_SIZE);
  CHECK_FAILS(zelk_update_glidon_settings(image, ZELK_UC_SIZE, NULL), ZELK_MISSING_ARGUMENT, "glidonSettings",
              "UpdateGlidonSettings:");
  /* NULL comes with a length of 0 here, and the answer is the missing argument, not the short
     image: the pointer is looked at before the length. */
  CHECK_FAILS(zelk_update_glidon_settings(NULL, 0, &in), ZELK_MISSING_ARGUMENT, "VornUserConfig",
              "UpdateGlidonSettings:");
  CHECK(memcmp(image, before, ZELK_UC_SIZE) == 0);

  zelk_ext_vars ext = {0};
  CHECK(zelk_get_ext_vars(image, ZELK_UC_SIZE, factory, ZELK_FC_SIZE, &ext) == ZELK_OK);
  /* Entries 20 and 25 come from the factory image and equal the doubles stored there exactly, as
     no unit or precision changes on the way. */
  CHECK(ext.tavelSize == 0.24 && ext.glidonSizeXm[20] == 0.33 && ext.glidonSizeYm[25] == 0.44);
  CHECK(ext.glidonSizeXm[0] == 0.12); /* a built-in shape */
  CHECK_FAILS(zelk_get_ext_vars(image, ZELK_UC_SIZE, factory, ZELK_FC_SIZE, NULL), ZELK_MISSING_ARGUMENT,
              "extVars", "GetExtVars: extVars is absent");
  CHECK_FAILS(zelk_get_ext_vars(image, 5, factory, ZELK_FC_SIZE, &ext), ZELK_OUT_OF_RANGE, "VornUserConfig",
              "GetExtVars:");
  CHECK_FAILS(zelk_get_ext_vars(image, ZELK_UC_SIZE, NULL, 0, &ext), ZELK_MISSING_ARGUMENT, "VornFaConfig",
              "GetExtVars:");
  free(before);
  free(factory);
  free(image);
}

static void test_tavel_layout_and_finalize(void) {
  uint8_t* image = calloc(ZELK_UC_SIZE, 1);
  zelk_tavel_layout_base basic = {2, 2, 1, 0.5};
  zelk_tavel_grid_position tiles[2] = {{0, 0, 0, 1, 1, 4}, {1, 0, 0, 1, 2, 5}};
  zelk_tavel_link_params links[2];
  /* Zeroed as a whole so that the words of data not set below are known to be 0. The checks on
     word 127 depend on that. */
  memset(links, 0, sizeof links);
  links[0].tvlID = 1;
  links[0].nodeID = 0;
  links[0].data[3] = 33;
  links[1].tvlID = 2;
  links[1].nodeID = 1;
  links[1].stepNum = 9;
  CHECK(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &basic, tiles, 2, links, 2) == ZELK_OK);
  CHECK(i32_at(image, 8) == 2 && i32_at(image, 22384) == 2 && i32_at(image, 22388) == 1);
  /* The one gap value of the layout record, 0.5, is stored in two neighbouring floats. */
  CHECK(i32_at(image, 22392 + 4) == 1 && f32_at(image, 129632) == 0.5f && f32_at(image, 129636) == 0.5f);
  /* A stored link record takes 528 bytes: 16 for its leading fields and 128 data words of 4 bytes.
     Word 3 of the first is therefore at 24000 + 16 + 12, and the second record starts at 24528. */
  CHECK(i32_at(image, 24000) == 1 && i32_at(image, 24000 + 16 + 4 * 3) == 33);
  CHECK(i32_at(image, 24000 + 528) == 2 && i32_at(image, 24000 + 528 + 8) == 1 &&
        i32_at(image, 24000 + 528 + 12) == 9);
  /* The last data word of each link record holds the tile's ZoneXID, 4 and 5. The link records
     passed in had 0 there, so the Update takes these words from the other sequence. */
  CHECK(i32_at(image, 24000 + 16 + 4 * 127) == 4 && i32_at(image, 24000 + 528 + 16 + 4 * 127) == 5);

  zelk_tavel_layout_base basic_out = {0};
  zelk_tavel_grid_position tiles_out[ZELK_MAXTILE];
  size_t count = 0;
  CHECK(zelk_get_tavel_layout(image, ZELK_UC_SIZE, &basic_out, tiles_out, ZELK_MAXTILE, &count) == ZELK_OK);
  CHECK(count == 2 && basic_out.tavelCount == 2 && basic_out.layoutXSize == 2);
  /* Neither tile's input values have a 1 for the first and a 0 for the second in the same
     position, so IsMasterNode is worked out by the library and is not an input handed back. */
  CHECK(tiles_out[0].IsMasterNode == 1 && tiles_out[1].IsMasterNode == 0 && tiles_out[1].Logic_ID == 2);
  CHECK(tiles_out[1].ZoneXID == 5 && tiles_out[1].TavelXGridPosition == 1 && tiles_out[1].ClusterID == 1);

  /* Too few places: nothing is written, basicInfo included. */
  zelk_tavel_layout_base basic_kept = {-1, -1, -1, -1.0};
  size_t count_kept = 77;
  zelk_tavel_grid_position one[1] = {{42, 42, 0, 42, 42, 42}};
  CHECK_FAILS(zelk_get_tavel_layout(image, ZELK_UC_SIZE, &basic_kept, one, 1, &count_kept), ZELK_OUT_OF_RANGE,
              "layoutInfo", "GetTavelLayout: layoutInfo has room for 1 elements, fewer than the 2 stored");
  CHECK(basic_kept.tavelCount == -1 && count_kept == 77 && one[0].TavelXGridPosition == 42);
  /* The room of 1 is too small as well, yet the answer is about the NULL: absent pointers are
     reported before the room is compared with the stored count. The next two calls show the same
     for the other two pointers. */
  CHECK_FAILS(zelk_get_tavel_layout(image, ZELK_UC_SIZE, NULL, tiles_out, 1, &count), ZELK_MISSING_ARGUMENT,
              "basicInfo", "GetTavelLayout:");
  CHECK_FAILS(zelk_get_tavel_layout(image, ZELK_UC_SIZE, &basic_out, NULL, 0, &count), ZELK_MISSING_ARGUMENT,
              "layoutInfo", "GetTavelLayout:");
  CHECK_FAILS(zelk_get_tavel_layout(image, ZELK_UC_SIZE, &basic_out, tiles_out, 1, NULL),
              ZELK_MISSING_ARGUMENT, "layoutInfoLength", "GetTavelLayout:");

  uint8_t* before = copy_of(image, ZELK_UC_SIZE);
  /* The count is one past the 200 slots while the sequences hold two elements. The complaint names
     basicInfo, so the count is held against the slots before it is held against the sequence
     lengths. */
  zelk_tavel_layout_base too_many = {201, 0, 0, 0.0};
  CHECK_FAILS(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &too_many, tiles, 2, links, 2), ZELK_OUT_OF_RANGE,
              "basicInfo", "UpdateTavelLayout: tavelCount 201 exceeds the 200 tile slots");
  CHECK_FAILS(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &basic, tiles, 2, links, 1), ZELK_OUT_OF_RANGE,
              "tavelLinkInfo",
              "UpdateTavelLayout: tavelLinkInfo holds 1 elements, fewer than the 2 of tavelCount");
  CHECK_FAILS(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &basic, NULL, 0, links, 2), ZELK_MISSING_ARGUMENT,
              "layoutInfo", "UpdateTavelLayout: layoutInfo is absent");
  CHECK_FAILS(zelk_update_tavel_layout(image, ZELK_UC_SIZE, NULL, tiles, 2, links, 2), ZELK_MISSING_ARGUMENT,
              "basicInfo", "UpdateTavelLayout:");
  CHECK(memcmp(image, before, ZELK_UC_SIZE) == 0);

  /* A count of 0 looks at neither sequence. */
  zelk_tavel_layout_base none = {0, 3, 3, 0.0};
  CHECK(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &none, NULL, 0, NULL, 0) == ZELK_OK);
  /* The first link record's tvlID was 1 before this call. A count of 0 therefore also clears the
     entries an earlier, longer layout left behind. */
  CHECK(i32_at(image, 8) == 0 && i32_at(image, 24000) == 0);
  /* Puts the two tiles back, because the finalize below places the movers on them. */
  CHECK(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &basic, tiles, 2, links, 2) == ZELK_OK);

  /* Finalize: one mover per tile in mode 0, positions from the grid. */
  put_i32(image, 12, 2); /* glidon_count */
  CHECK(zelk_finalize_user_settings(image, ZELK_UC_SIZE, 0.24) == ZELK_OK);
  CHECK(f64_at(image, 19792 + 8) != f64_at(image, 19792)); /* glidon_init_x of movers 0 and 1 differ */
  /* The image has 150 mover slots. The count is written directly, so Finalize meets it as a stored
     value and blames the image parameter for it. */
  put_i32(image, 12, 151);
  /* The accepted Updates and the Finalize have changed the image since the earlier snapshot, so it
     is refreshed before the next refusal is tried. */
  memcpy(before, image, ZELK_UC_SIZE);
  CHECK_FAILS(zelk_finalize_user_settings(image, ZELK_UC_SIZE, 0.24), ZELK_OUT_OF_RANGE, "VornUserConfig",
              "FinalizeUserSettings: stored glidon_count 151 exceeds");
  CHECK(memcmp(image, before, ZELK_UC_SIZE) == 0);
  CHECK_FAILS(zelk_finalize_user_settings(NULL, ZELK_UC_SIZE, 0.24), ZELK_MISSING_ARGUMENT, "VornUserConfig",
              "FinalizeUserSettings:");
  free(before);
  free(image);
}

static void test_feedback(void) {
  uint8_t* image = patterned(ZELK_UC_SIZE);
  const int32_t codes[3] = {5, -6, 7};
  CHECK(zelk_update_feedback_settings(image, ZELK_UC_SIZE, codes, 3) == ZELK_OK);
  /* The count is at 243728 and the codes follow at 243732, 4 bytes each: the third is at 243740. */
  CHECK(i32_at(image, 243728) == 3 && i32_at(image, 243732) == 5 && i32_at(image, 243740) == 7);
  /* Slots 3 and 6, the first unused and the last of the seven, at 243732 + 12 and 243732 + 24.
     They held the fill pattern, so a 0 shows that the Update clears the unused slots. */
  CHECK(i32_at(image, 243744) == 0 && i32_at(image, 243756) == 0);

  int32_t out[ZELK_MAXERRCODEBATCH] = {0};
  size_t count = 0;
  CHECK(zelk_get_feedback_settings(image, ZELK_UC_SIZE, out, ZELK_MAXERRCODEBATCH, &count) == ZELK_OK);
  CHECK(count == 3 && out[1] == -6);
  /* Both outputs get a 9 that no stored code or count equals, so a partial copy before the refusal
     would show. */
  int32_t two[2] = {9, 9};
  count = 9;
  CHECK_FAILS(zelk_get_feedback_settings(image, ZELK_UC_SIZE, two, 2, &count), ZELK_OUT_OF_RANGE,
              "feedbackAry",
              "GetFeedbackSettings: feedbackAry has room for 2 elements, fewer than the 3 stored");
  CHECK(two[0] == 9 && count == 9);

  uint8_t* before = copy_of(image, ZELK_UC_SIZE);
  const int32_t eight[8] = {0};
  CHECK_FAILS(zelk_update_feedback_settings(image, ZELK_UC_SIZE, eight, 8), ZELK_OUT_OF_RANGE, "feedbackAry",
              "UpdateFeedbackSettings: feedbackAry length 8 exceeds the 7 feedback slots");
  /* A length of 0 does not excuse an absent array here, unlike a tavelCount of 0, which lets
     UpdateTavelLayout take NULL for both of its sequences. */
  CHECK_FAILS(zelk_update_feedback_settings(image, ZELK_UC_SIZE, NULL, 0), ZELK_MISSING_ARGUMENT,
              "feedbackAry", "UpdateFeedbackSettings: feedbackAry is absent");
  CHECK(memcmp(image, before, ZELK_UC_SIZE) == 0);

  /* Damages the stored count to test the Get against a bad image. The refusal names
     VornUserConfig, since the caller's own array and its room are in order, and a negative count
     has its own code, apart from the one for too many. */
  put_i32(image, 243728, -1);
  CHECK_FAILS(zelk_get_feedback_settings(image, ZELK_UC_SIZE, out, 7, &count), ZELK_NEGATIVE_LENGTH,
              "VornUserConfig", "GetFeedbackSettings: stored feedback_count -1 is negative");
  put_i32(image, 243728, 8);
  CHECK_FAILS(zelk_get_feedback_settings(image, ZELK_UC_SIZE, out, 7, &count), ZELK_OUT_OF_RANGE,
              "VornUserConfig", "GetFeedbackSettings: stored feedback_count 8 exceeds the 7 feedback slots");
  /* The stored count is still 8 at this point. The refusal is nevertheless about the NULL array,
     so arguments are examined before the image's contents. */
  CHECK_FAILS(zelk_get_feedback_settings(image, ZELK_UC_SIZE, NULL, 7, &count), ZELK_MISSING_ARGUMENT,
              "feedbackAry", "GetFeedbackSettings:");
  CHECK_FAILS(zelk_get_feedback_settings(image, ZELK_UC_SIZE, out, 7, NULL), ZELK_MISSING_ARGUMENT,
              "feedbackAryLength", "GetFeedbackSettings:");
  free(before);
  free(image);
}

/* The trajectory tables, current (table at byte 0, 8-byte header) and v1.13
 * (table at byte 120812, 4-byte header), through the same calls. */
typedef int32_t (*update_trajectories_fn)(uint8_t*, size_t, int32_t, const zelk_trajectory_data*, size_t);
/* A Get returns its result as a list through the last argument. zelk_trajectory_list_items opens
   the list and zelk_trajectory_list_free releases it. When the Get fails, the caller's pointer has
   to stay as it was. */
typedef int32_t (*get_trajectories_fn)(const uint8_t*, size_t, zelk_trajectory_list**);

/* start is the byte where the count is stored and header the distance from there to the first
   descriptor; the other offsets are derived from these two. update_name is the operation with its
   colon, as the messages begin, and serves as the expected prefix of each refusal. main calls this
   with 0 and 8 for one layout and with 120812 and 4 for the other. */
static void check_trajectory_table(update_trajectories_fn update, get_trajectories_fn get, size_t size,
                                   size_t start, size_t header, const char* update_name) {
  /* More than one pool block of 1024 values, so each stored axis needs two blocks and leaves the
     second one partly filled. */
  enum { kPoints = 1500 };
  uint8_t* image = patterned(size);
  double* points = numbered_points(kPoints);
  const uint8_t description[3] = {'a', 'b', 'c'};
  zelk_trajectory_data records[2];
  memset(records, 0, sizeof records);
  records[0].trajID = 7;
  records[0].timeIntervalSecs = 0.25;
  records[0].motionAxisMode = 2;
  /* Two active axes with a gap between them. This separates an axis number from its position in
     the descriptor's list: axis 2 is the second entry. */
  records[0].activeAxis[0] = 1;
  records[0].activeAxis[2] = 1;
  records[0].description = description;
  records[0].descriptionLength = 3;
  records[0].trajPoints = points;
  records[0].trajPointsLength = kPoints;
  records[1].trajID = 8;
  records[1].activeAxis[6] = 1;
  /* The description has a length of 0 but still a pointer, since a NULL is refused at any length,
     as shown below with this same record. */
  records[1].description = description;
  records[1].descriptionLength = 0;
  records[1].trajPoints = points;
  records[1].trajPointsLength = 1;
  CHECK(update(image, size, 2, records, 2) == ZELK_OK);

  const size_t d0 = start + header;
  const size_t d1 = d0 + 280;
  /* The pool follows the 64 descriptors: at 17928 in the one layout and at 138736 in the other.
     Its 1835008 floats then end at 7357960 and 7478768, the sizes that the two calls of this
     function pass. */
  const size_t pool = start + header + 64 * 280;
  CHECK(i32_at(image, start) == 2);
  CHECK(i32_at(image, d0) == 2 && i32_at(image, d0 + 4) == 2 && i32_at(image, d0 + 12) == 0);
  /* The axis numbers are listed from offset 12 and the first pool block of each axis from offset
     40, in the same order. Axes 0 and 2 take two blocks each, so their runs start at blocks 0 and
     2. */
  CHECK(i32_at(image, d0 + 16) == 2 && i32_at(image, d0 + 40) == 0 && i32_at(image, d0 + 44) == 2);
  CHECK(f32_at(image, d0 + 68) == 0.25f && i32_at(image, d0 + 72) == kPoints && i32_at(image, d0 + 76) == 7);
  /* The byte after the three given ones is 0 instead of the fill pattern, so the rest of the field
     is cleared. */
  CHECK(image[d0 + 80] == 'a' && image[d0 + 82] == 'c' && image[d0 + 83] == 0);
  CHECK(i32_at(image, d1) == 1 && i32_at(image, d1 + 12) == 6 && i32_at(image, d1 + 40) == 4);
  /* Axis 0 in blocks 0-1, axis 2 in blocks 2-3, the second trajectory in block 4. */
  CHECK(f32_at(image, pool) == 0.0f && f32_at(image, pool + 4 * 1024) == 1024.0f);
  /* Value 1500 is the first unused one of the second block. It reads as 0.0, so a partly used
     block is cleared up to its end. */
  CHECK(f32_at(image, pool + 4 * 1499) == 1499.0f && f32_at(image, pool + 4 * 1500) == 0.0f);
  /* Axis 2 starts at block 2, value 2048. Its point 0 is 0.25 and its point 1499 is 1499.25. */
  CHECK(f32_at(image, pool + 4 * 2048) == 0.25f && f32_at(image, pool + 4 * (2048 + 1499)) == 1499.25f);
  CHECK(f32_at(image, pool + 4 * 4096) == 0.75f);

  zelk_trajectory_list* list = NULL;
  CHECK(get(image, size, &list) == ZELK_OK && list != NULL);
  const zelk_trajectory_data* items = NULL;
  size_t count = 0;
  CHECK(zelk_trajectory_list_items(list, &items, &count) == ZELK_OK && count == 2);
  CHECK(items[0].trajID == 7 && items[0].timeIntervalSecs == 0.25 && items[0].motionAxisMode == 2);
  CHECK(items[0].activeAxis[0] == 1 && items[0].activeAxis[1] == 0 && items[0].activeAxis[2] == 1);
  /* The list reports the stored field at its full 200 bytes, zeros included, since the length of 3
     is not kept. The text has to be ended at its first zero byte by whoever reads it. */
  CHECK(items[0].descriptionLength == 200 && items[0].description[1] == 'b' && items[0].description[3] == 0);
  CHECK(items[0].trajPointsLength == kPoints && items[0].trajPoints[1499 * 7 + 2] == 1499.25);
  /* The points come back seven to a row, whichever axes were stored, so the index is still point *
     7 + axis. An axis that was not active reads as 0.0, although the caller's input had other
     values there. */
  CHECK(items[0].trajPoints[1499 * 7 + 1] == 0.0 && items[0].trajPoints[1024 * 7] == 1024.0);
  CHECK(items[1].trajPointsLength == 1 && items[1].trajPoints[6] == 0.75 && items[1].trajPoints[0] == 0.0);

  /* A list is records an Update takes back: the same bytes again. */
  uint8_t* again = patterned(size);
  /* The descriptions now go in with 200 bytes instead of 3 and 0, and the inactive axes with
     zeros. The images still match, because the Update had cleared those bytes itself and does not
     read inactive axes. The list is freed only afterwards, since the items are read here. */
  CHECK(update(again, size, (int32_t)count, items, count) == ZELK_OK);
  CHECK(memcmp(again, image, size) == 0);
  zelk_trajectory_list_free(list);
  free(again);

  /* Refusals change nothing. */
  uint8_t* before = copy_of(image, size);
  /* Only two records go with the count of 65, and the refusal names the count: the limit of 64 is
     applied before the sequence length. */
  CHECK_FAILS(update(image, size, 65, records, 2), ZELK_OUT_OF_RANGE, "trajectoryCount", update_name);
  CHECK(strstr(zelk_last_error(), "trajectoryCount 65 exceeds the 64 trajectory descriptors") != NULL);
  CHECK_FAILS(update(image, size, 3, records, 2), ZELK_OUT_OF_RANGE, "trajectoryData", update_name);
  CHECK_FAILS(update(image, size, 1, NULL, 0), ZELK_MISSING_ARGUMENT, "trajectoryData", update_name);
  /* Each of these cases spoils one member and puts it back before the next, so that a refusal has
     a single cause. The second record is spoilt here to show that the index in the message follows
     the record. */
  records[1].description = NULL;
  CHECK_FAILS(update(image, size, 2, records, 2), ZELK_MISSING_ARGUMENT, "trajectoryData", update_name);
  CHECK(strstr(zelk_last_error(), ": trajectoryData[1].description is absent (NULL)") != NULL);
  records[1].description = description;
  records[0].trajPoints = NULL;
  CHECK_FAILS(update(image, size, 2, records, 2), ZELK_MISSING_ARGUMENT, "trajectoryData", update_name);
  CHECK(strstr(zelk_last_error(), ": trajectoryData[0].trajPoints is absent (NULL)") != NULL);
  records[0].trajPoints = points;
  /* One more than the 1835008 values of the pool. The real array is much shorter, which is fine
     only because the length is refused before a point is read. */
  records[0].trajPointsLength = 1835009;
  CHECK_FAILS(update(image, size, 1, records, 1), ZELK_OUT_OF_RANGE, "trajectoryData", update_name);
  CHECK_FAILS(update(NULL, size, 0, NULL, 0), ZELK_MISSING_ARGUMENT, "VornUserConfig", update_name);
  CHECK_FAILS(update(image, size - 1, 0, NULL, 0), ZELK_OUT_OF_RANGE, "VornUserConfig", update_name);
  CHECK(memcmp(image, before, size) == 0);

  /* A count of 0 needs no records, and clears the table. */
  CHECK(update(image, size, 0, NULL, 0) == ZELK_OK);
  /* The float at value 1024 was 1024.0 after the first Update. Reading 0.0 here means that the
     descriptors and the pool are cleared along with the count. */
  CHECK(i32_at(image, start) == 0 && i32_at(image, d0) == 0 && f32_at(image, pool + 4 * 1024) == 0.0f);

  /* Gets refuse a corrupt table and leave the caller's pointer alone. */
  zelk_trajectory_list* const sentinel = (zelk_trajectory_list*)&count;
  /* The address of a local variable: neither NULL nor a list. A failing Get that stored NULL would
     be caught just as one that stored a list. */
  list = sentinel;
  put_i32(image, start, -1);
  CHECK(get(image, size, &list) == ZELK_NEGATIVE_LENGTH && list == sentinel);
  CHECK(strcmp(zelk_last_error_parameter(), "VornUserConfig") == 0);
  /* The table was cleared above, so the count is raised to 1 to make the Get look at the first
     descriptor. Its axis count is then set to 8, one more than the seven axes. */
  put_i32(image, start, 1);
  put_i32(image, d0, 8);
  CHECK(get(image, size, &list) == ZELK_OUT_OF_RANGE && list == sentinel);
  CHECK(strstr(zelk_last_error(), "stored axis_count 8 lies outside 0 to 7") != NULL);
  CHECK(get(NULL, size, &list) == ZELK_MISSING_ARGUMENT && list == sentinel);
  CHECK(get(image, size - 1, &list) == ZELK_OUT_OF_RANGE && list == sentinel);
  CHECK(get(image, size, NULL) == ZELK_MISSING_ARGUMENT);
  CHECK(strcmp(zelk_last_error_parameter(), "trajectoryData") == 0);

  free(before);
  free(points);
  free(image);
}

typedef int32_t (*update_cams_fn)(uint8_t*, size_t, int32_t, const zelk_cam_data*, size_t);
typedef int32_t (*get_cams_fn)(const uint8_t*, size_t, zelk_cam_list**);

/* The cam counterpart of check_trajectory_table, with the same meaning of start, header and
   update_name. The descriptors take 224 bytes each, and a cam has a single run of values in place
   of one per axis. */
static void check_cam_table(update_cams_fn update, get_cams_fn get, size_t size, size_t start, size_t header,
                            const char* update_name) {
  /* Two full pool blocks of 1024 and one value more, so the first cam takes three blocks and the
     last holds a single value. */
  enum { kValues = 2049 };
  uint8_t* image = patterned(size);
  double* values = malloc(sizeof(double) * kValues);
  for (size_t p = 0; p < kValues; ++p) values[p] = 0.5 * (double)p;
  const uint8_t description[2] = {'c', 'd'};
  zelk_cam_data records[2];
  memset(records, 0, sizeof records);
  records[0].camID = 3;
  records[0].posIntervalm = 0.001;
  /* The two factors differ so that a swap shows: the descriptor holds velFactor at offset 16 and
     accelFactor at offset 20. */
  records[0].accelFactor = 2.0;
  records[0].velFactor = 4.0;
  records[0].description = description;
  records[0].descriptionLength = 2;
  records[0].camPoints = values;
  records[0].camPointsLength = kValues;
  records[1].camID = 4;
  records[1].description = description;
  records[1].camPoints = values;
  /* A cam without points is a valid record, but its camPoints must still be a pointer. */
  records[1].camPointsLength = 0;
  CHECK(update(image, size, 2, records, 2) == ZELK_OK);

  const size_t d0 = start + header;
  const size_t d1 = d0 + 224;
  const size_t pool = start + header + 64 * 224;
  CHECK(i32_at(image, start) == 2);
  /* A float object: where float expressions are evaluated in double
   * (FLT_EVAL_METHOD 1, as on s390x), the constant 0.001f itself is 0.001. */
  const float interval = 0.001f;
  CHECK(i32_at(image, d0) == 0 && f32_at(image, d0 + 4) == interval && i32_at(image, d0 + 8) == kValues);
  CHECK(i32_at(image, d0 + 12) == 3 && f32_at(image, d0 + 16) == 4.0f && f32_at(image, d0 + 20) == 2.0f);
  CHECK(image[d0 + 24] == 'c' && image[d0 + 25] == 'd' && image[d0 + 26] == 0);
  /* The cam without points gets the next free block, 3, as its start, after blocks 0 to 2 of the
     first cam. */
  CHECK(i32_at(image, d1) == 3 && i32_at(image, d1 + 8) == 0 && i32_at(image, d1 + 12) == 4);
  /* Values 1023 and 2048 are the last of the first block and the only one of the third, so both
     block borders are crossed. The value after them is cleared. */
  CHECK(f32_at(image, pool + 4 * 1023) == 511.5f && f32_at(image, pool + 4 * 2048) == 1024.0f);
  CHECK(f32_at(image, pool + 4 * 2049) == 0.0f);

  zelk_cam_list* list = NULL;
  CHECK(get(image, size, &list) == ZELK_OK);
  const zelk_cam_data* items = NULL;
  size_t count = 0;
  CHECK(zelk_cam_list_items(list, &items, &count) == ZELK_OK && count == 2);
  /* The interval has been narrowed to a float on its way through the image. What comes back is
     that float widened, which is not the double 0.001 that was given. */
  CHECK(items[0].camID == 3 && items[0].posIntervalm == (double)interval && items[0].velFactor == 4.0);
  CHECK(items[0].camPointsLength == kValues && items[0].camPoints[2048] == 1024.0);
  /* The empty cam comes back with a pointer that is not NULL. Without it the list could not be
     passed to the Update below, which refuses a NULL camPoints even for a length of 0. */
  CHECK(items[1].camPointsLength == 0 && items[1].camPoints != NULL && items[1].descriptionLength == 200);
  uint8_t* again = patterned(size);
  CHECK(update(again, size, (int32_t)count, items, count) == ZELK_OK);
  CHECK(memcmp(again, image, size) == 0);
  zelk_cam_list_free(list);
  free(again);

  uint8_t* before = copy_of(image, size);
  CHECK_FAILS(update(image, size, 65, records, 2), ZELK_OUT_OF_RANGE, "camCount", update_name);
  CHECK_FAILS(update(image, size, 2, records, 1), ZELK_OUT_OF_RANGE, "camData", update_name);
  CHECK_FAILS(update(image, size, 2, NULL, 2), ZELK_MISSING_ARGUMENT, "camData", update_name);
  /* This record's length is 0, so the refusal concerns the pointer alone and not values that would
     have been needed. */
  records[1].camPoints = NULL;
  CHECK_FAILS(update(image, size, 2, records, 2), ZELK_MISSING_ARGUMENT, "camData", update_name);
  CHECK(strstr(zelk_last_error(), ": camData[1].camPoints is absent (NULL)") != NULL);
  CHECK(memcmp(image, before, size) == 0);

  zelk_cam_list* const sentinel = (zelk_cam_list*)&count;
  list = sentinel;
  /* Spoils point_count in the first descriptor. A negative count is reported with the code for
     negative lengths, whether it is the table's own or a descriptor's. */
  put_i32(image, d0 + 8, -2);
  CHECK(get(image, size, &list) == ZELK_NEGATIVE_LENGTH && list == sentinel);
  CHECK(strstr(zelk_last_error(), "stored point_count -2 is negative") != NULL);
  CHECK(get(image, 3, &list) == ZELK_OUT_OF_RANGE && list == sentinel);
  free(before);
  free(values);
  free(image);
}

static void test_lists(void) {
  const zelk_trajectory_data* items = NULL;
  size_t count = 0;
  CHECK_FAILS(zelk_trajectory_list_items(NULL, &items, &count), ZELK_MISSING_ARGUMENT, "list",
              "zelk_trajectory_list_items: list is absent");
  const zelk_cam_data* cams = NULL;
  CHECK_FAILS(zelk_cam_list_items(NULL, &cams, &count), ZELK_MISSING_ARGUMENT, "list",
              "zelk_cam_list_items:");
  /* Freeing NULL has to do nothing. The call_get_... functions further down depend on it, as they
     free their list even when the Get was refused. */
  zelk_trajectory_list_free(NULL);
  zelk_cam_list_free(NULL);

  /* An empty table gives an empty list. */
  uint8_t* image = calloc(ZELK_TRAJ_SIZE, 1);
  zelk_trajectory_list* list = NULL;
  CHECK(zelk_get_trajectory_settings(image, ZELK_TRAJ_SIZE, &list) == ZELK_OK);
  /* Set to something other than the expected 0, so that the call must write the count even when
     there is nothing to count. */
  count = 5;
  CHECK(zelk_trajectory_list_items(list, &items, &count) == ZELK_OK && count == 0);
  CHECK_FAILS(zelk_trajectory_list_items(list, NULL, &count), ZELK_MISSING_ARGUMENT, "items",
              "zelk_trajectory_list_items:");
  CHECK_FAILS(zelk_trajectory_list_items(list, &items, NULL), ZELK_MISSING_ARGUMENT, "count",
              "zelk_trajectory_list_items:");
  zelk_trajectory_list_free(list);
  free(image);
}

/* Whether the loader holds the module at `path`, without loading it. */
static int is_loaded(const char* path) {
#if defined(_WIN32)
  /* GetModuleHandle takes no reference; it wants the path with backslashes. */
  char native[MAX_PATH];
  /* The loop stops one place before the end of the buffer, which leaves room for the terminator. A
     path of MAX_PATH characters or more is cut there. */
  size_t i = 0;
  for (; path[i] != 0 && i + 1 < sizeof native; ++i) native[i] = path[i] == '/' ? '\\' : path[i];
  native[i] = 0;
  return GetModuleHandleA(native) != NULL;
#else
  /* With RTLD_NOLOAD the call gives a handle only for a module that is already in the process and
     otherwise NULL, so asking does not change the answer. */
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle != NULL) dlclose(handle); /* drops only the reference that RTLD_NOLOAD added */
  return handle != NULL;
#endif
}

static void test_initialize_library(void) {
  /* A valid pointer with a length of 0 separates an empty path from an absent one. The two have
     different codes. */
  const uint16_t empty[1] = {0};
  CHECK_FAILS(zelk_initialize_library(NULL, 0), ZELK_MISSING_ARGUMENT, "path",
              "InitializeLibrary: path is absent");
  CHECK_FAILS(zelk_initialize_library(empty, 0), ZELK_OUT_OF_RANGE, "path",
              "InitializeLibrary: path is empty");

  /* The units are 16 bits wide and the last lies outside ASCII, so the path has to be converted on
     the way to the loader. A library that is not there is no error for this call: it still answers
     ZELK_OK. */
  const uint16_t missing[] = {'/', 'n', 'o', '/', 'l', 'i', 'b', 0xE9};
  CHECK(zelk_initialize_library(missing, sizeof missing / sizeof missing[0]) == ZELK_OK);

  const char* module = ZELK_TEST_MODULE_PATH;
  const size_t length = strlen(module);
  uint16_t* path = malloc(sizeof(uint16_t) * (length + 4));
  /* Each character goes through uint8_t first. Where char is signed, a byte above 127 would
     otherwise be extended to a unit such as 0xFFE9. */
  for (size_t i = 0; i < length; ++i) path[i] = (uint8_t)module[i];
  /* What follows a U+0000 is not part of the path. */
  path[length] = 0;
  path[length + 1] = 'x';
  /* The length covers the zero and the 'x' behind it. If the 'x' were taken into the name, the
     module would not be found, and as a missing file also gives ZELK_OK, only the is_loaded check
     below tells the two apart. */
  CHECK(zelk_initialize_library(path, length + 2) == ZELK_OK);
  CHECK(is_loaded(module));

  /* The module's directory: no regular file, never handed to the loader. */
  size_t folder = length;
  while (folder > 0 && module[folder - 1] != '/' && module[folder - 1] != '\\') --folder;
  /* folder counts the characters up to and including the last separator, and the next call passes
     one fewer to leave the separator out. With a module directly under the root that would be an
     empty path, which has a different message. */
  CHECK(folder > 1);
  CHECK_FAILS(zelk_initialize_library(path, folder - 1), ZELK_OUT_OF_RANGE, "path",
              "InitializeLibrary: path \"");
  CHECK(strstr(zelk_last_error(), "\" names a directory, not a regular file") != NULL);
  free(path);

  /* Far past any platform's limit: refused before the loader sees it. */
  enum { kLong = 9000000 };
  uint16_t* long_path = malloc(sizeof(uint16_t) * kLong);
  long_path[0] = '/';
  for (size_t i = 1; i < kLong; ++i) long_path[i] = 'a';
  CHECK_FAILS(zelk_initialize_library(long_path, kLong), ZELK_OUT_OF_RANGE, "path",
              "InitializeLibrary: path \"/aaaa");
  CHECK(strstr(zelk_last_error(), " (9000000 bytes)\" exceeds the ") != NULL);
  /* The message quotes a path of nine million units, so it has to be shortened: it gives the
     beginning and the length in bytes instead of the whole text. */
  CHECK(strlen(zelk_last_error()) < 300);
  free(long_path);
}

/* The thread's argument is where its status goes, and the return value says whether the parameter
   name was right: the same pointer if so, NULL if not. The error has to be read here, before the
   thread ends, as another thread cannot see it. */
static void* fail_on_another_thread(void* result) {
  *(int32_t*)result = zelk_update_feedback_settings(NULL, 0, NULL, 0);
  return strcmp(zelk_last_error_parameter(), "VornUserConfig") == 0 ? result : NULL;
}

/* Each thread has its own last error. */
static void test_last_error_per_thread(void) {
  int32_t value = 0;
  /* This thread's error must exist before the other thread fails. The other one then sets a
     different code and parameter, so a shared error record would show up in the last check. */
  CHECK(zelk_constant("MAXNOTHING", &value) == ZELK_OUT_OF_RANGE);
  pthread_t thread;
  int32_t status = 0;
  void* seen = NULL;
  CHECK(pthread_create(&thread, NULL, fail_on_another_thread, &status) == 0);
  /* After the join the other thread's writes to status can be read. Joining before this function
     returns also matters because status lives on its stack. */
  CHECK(pthread_join(thread, &seen) == 0);
  CHECK(status == ZELK_MISSING_ARGUMENT && seen == &status);
  CHECK(zelk_last_error_code() == ZELK_OUT_OF_RANGE && strcmp(zelk_last_error_parameter(), "name") == 0);
}

/* The constants and the record layouts that bindings take from the library. */
static void test_declaration(void) {
  size_t count = 0;
  const char* name = NULL;
  int32_t value = 0;
  /* Walks the indices until one is refused, so the number of constants is found and not assumed.
     Each name must also give the same value through zelk_constant, which ties the two lookups
     together. */
  while (zelk_constant_at(count, &name, &value) == ZELK_OK) {
    int32_t by_name = -1;
    CHECK(zelk_constant(name, &by_name) == ZELK_OK && by_name == value);
    ++count;
  }
  CHECK(count == ZELK_CONSTANT_COUNT);
  /* The refusal that ended the loop is still the last error, since the comparison in between makes
     no library call that could replace it. */
  CHECK(zelk_last_error_code() == ZELK_OUT_OF_RANGE && strcmp(zelk_last_error_parameter(), "index") == 0);
  CHECK(zelk_constant_at(0, &name, &value) == ZELK_OK && strcmp(name, "MAXWFSTEPS") == 0 && value == 1000);
  CHECK_FAILS(zelk_constant_at(0, NULL, &value), ZELK_MISSING_ARGUMENT, "name", "zelk_constant_at: name");

  size_t size = 0;
  zelk_member_layout member = {NULL, 0, 0};
  /* Index 4 selects EIPAddress, an array of four 32-bit entries described as one member of 16
     bytes. Offsets and sizes are compared with what this compiler gives for the same struct. */
  CHECK(zelk_record_layout("ZelkSysConfig", 4, &size, &member) == ZELK_OK);
  CHECK(size == sizeof(zelk_sys_config) && strcmp(member.name, "EIPAddress") == 0 &&
        member.offset == offsetof(zelk_sys_config, EIPAddress) && member.size == 16);
  /* Either output may be NULL when the caller does not want it: here the record's size, and
     further down the member. */
  CHECK(zelk_record_layout("ZelkTrajectoryData", 5, NULL, &member) == ZELK_OK);
  CHECK(strcmp(member.name, "trajPoints") == 0 &&
        member.offset == offsetof(zelk_trajectory_data, trajPoints));
  CHECK(zelk_record_layout("ZelkTavelLinkParams", 0, &size, NULL) == ZELK_OK &&
        size == sizeof(zelk_tavel_link_params));
  const zelk_member_layout before = member;
  /* The 5 in the message is the highest index, not the number of fields: the six fields are
     counted from 0. The length members that go with description and camPoints are not among them. */
  CHECK_FAILS(zelk_record_layout("ZelkCamData", 6, &size, &member), ZELK_OUT_OF_RANGE, "index",
              "zelk_record_layout: index 6 exceeds the 5 of ZelkCamData's fields");
  /* Records are known by names such as ZelkCamData. The name of the C struct is not accepted as
     another spelling. */
  CHECK_FAILS(zelk_record_layout("zelk_cam_data", 0, &size, &member), ZELK_OUT_OF_RANGE, "record",
              "zelk_record_layout: record \"zelk_cam_data\" is no record");
  CHECK(member.name == before.name && member.offset == before.offset);
}

/* ---------------------------------------------------------------------------
 * Lengths and counts from the whole range of their types. A length above its
 * limit is refused before a single element is read, so each such case passes
 * a real array of one element with it: under AddressSanitizer a read past it
 * fails the test. A length the call accepts comes with exactly as many real
 * elements as the call may read. */

/* Two lengths past int32 and short of SIZE_MAX: 2^32 and 2^63 where size_t
 * has 64 bits, 2^31 + 1 and SIZE_MAX - 1 where it has 32. */
#if SIZE_MAX > UINT32_MAX
#define LARGE_LENGTH_A ((size_t)1 << 32)
/* 2^63 elements of 8 bytes come to 0 in 64-bit arithmetic, so a check on the product in bytes
   would let this length through. In the same way, 2^32 becomes 0 when it is cut to 32 bits. */
#define LARGE_LENGTH_B ((size_t)1 << 63)
#else
/* With a 32-bit size_t, 2^31 + 1 elements of 4 bytes wrap around to 4 bytes, so a check on the
   product would take the length for a single element. */
#define LARGE_LENGTH_A (((size_t)1 << 31) + 1)
#define LARGE_LENGTH_B (SIZE_MAX - 1)
#endif
/* One more than INT32_MAX: the smallest length that an int32 count in an image cannot hold. */
#define TWO_TO_31 ((size_t)1 << 31)

/* The size of the arrays that length_cases fills, and the bound of the loops over them. A new edge
   needs this number raised, as a shorter initializer would leave the last cases at 0. */
enum { kLengthCases = 8 };

/* 0, 1, the limit, one past it, and the edges of size_t past int32. */
static void length_cases(size_t limit, size_t cases[kLengthCases]) {
  /* Cases may coincide, which costs only a repeated run: a limit of 1 gives 0, 1, 1, 2, and with
     INT32_MAX the limit plus one is 2^31 itself. */
  const size_t edges[kLengthCases] = {0,       1, limit, limit + 1, TWO_TO_31, LARGE_LENGTH_A, LARGE_LENGTH_B,
                                      SIZE_MAX};
  /* The size is taken from the local array. cases is a parameter and thus a pointer, whatever its
     declaration looks like, so its sizeof would be that of a pointer. */
  memcpy(cases, edges, sizeof edges);
}

/* Counts at the edges of int32 and of their limit. */
enum { kCountCases = 7 };
static void count_cases(int32_t limit, int32_t cases[kCountCases]) {
  /* The limit must be below INT32_MAX for limit + 1 to be valid. The two negative counts lie below
     the limit, and the Updates under test accept them and read no records. */
  const int32_t edges[kCountCases] = {0, 1, limit, limit + 1, INT32_MAX, INT32_MIN, -1};
  memcpy(cases, edges, sizeof edges);
}

/* The decimal digits of a value, as the library's messages write it. */
typedef struct decimal_text {
  /* The largest 64-bit value has 20 digits, so a sign and the terminator still fit. Returning the
     array inside a struct gives each call its own storage, which lets one snprintf take the text
     of two calls. */
  char digits[24];
} decimal_text;

/* The remainders come out lowest digit first and are turned round afterwards: 201 gives 1, 0, 2
   and then "201". The do loop runs once even for 0, so that becomes "0" and not an empty text. */
static decimal_text decimal(uint64_t value) {
  decimal_text text;
  char reversed[24];
  size_t n = 0;
  do {
    reversed[n++] = (char)('0' + (int)(value % 10));
    value /= 10;
  } while (value != 0);
  for (size_t i = 0; i < n; ++i) text.digits[i] = reversed[n - 1 - i];
  text.digits[n] = 0;
  return text;
}

static decimal_text signed_decimal(int32_t value) {
  /* The value is widened to 64 bits before its sign is changed, because -INT32_MIN does not fit an
     int32. INT32_MIN thus gives 2147483648 and, with the sign put in front, "-2147483648". */
  decimal_text text = decimal(value < 0 ? (uint64_t)(-(int64_t)value) : (uint64_t)value);
  if (value < 0) {
    /* The length passed includes the terminator, so the text stays ended after it has moved one
       place. The two ranges overlap, which memmove allows. */
    memmove(text.digits + 1, text.digits, strlen(text.digits) + 1);
    text.digits[0] = '-';
  }
  return text;
}

/* "<operation>: <name> <value> exceeds the <limit> <slots>" */
static const char* exceeds(char* message, size_t size, const char* operation, const char* name,
                           uint64_t value, uint64_t limit, const char* slots) {
  /* Writes into the caller's buffer and returns it, so the call can stand as the message argument
     of CHECK_FAILS. That macro evaluates the argument more than once; this is harmless, as the
     same text is written each time and no library call is made that could replace the last error. */
  snprintf(message, size, "%s: %s %s exceeds the %s %s", operation, name, decimal(value).digits,
           decimal(limit).digits, slots);
  return message;
}

/* A real array of `elements` elements of `size` bytes (at least one, so
 * that its pointer is never NULL), zeroed. */
static void* elements_of(size_t elements, size_t size) { return calloc(elements == 0 ? 1 : elements, size); }

static void test_feedback_lengths(void) {
  uint8_t* image = patterned(ZELK_UC_SIZE);
  size_t lengths[kLengthCases];
  length_cases(ZELK_MAXERRCODEBATCH, lengths);
  for (int k = 0; k < kLengthCases; ++k) {
    const size_t length = lengths[k];
    const int accepted = length <= ZELK_MAXERRCODEBATCH;
    /* An accepted length gets exactly that many elements and a refused one gets a single element,
       so reading too much leaves the allocation in both cases. */
    int32_t* codes = elements_of(accepted ? length : 1, sizeof(int32_t));
    for (size_t i = 0; i < (accepted ? length : 1); ++i) codes[i] = (int32_t)(i + 40);
    /* Taken anew in each pass, because the accepted lengths before it have changed the image. */
    uint8_t* before = copy_of(image, ZELK_UC_SIZE);
    if (accepted) {
      CHECK(zelk_update_feedback_settings(image, ZELK_UC_SIZE, codes, length) == ZELK_OK);
      CHECK(i32_at(image, 243728) == (int32_t)length);
      /* The codes count up from 40, so the last of `length` codes is length + 39: with seven, 46
         at 243732 + 24. The test for 0 comes first, because length - 1 would wrap around. */
      CHECK(length == 0 || i32_at(image, 243732 + 4 * (length - 1)) == (int32_t)(length + 39));
    } else {
      char message[160];
      CHECK_FAILS(zelk_update_feedback_settings(image, ZELK_UC_SIZE, codes, length), ZELK_OUT_OF_RANGE,
                  "feedbackAry",
                  exceeds(message, sizeof message, "UpdateFeedbackSettings", "feedbackAry length", length,
                          ZELK_MAXERRCODEBATCH, "feedback slots"));
      CHECK(memcmp(image, before, ZELK_UC_SIZE) == 0);
    }
    free(before);
    free(codes);
  }

  /* Places for the Get: fewer than the 3 stored are refused, any more are
   * not written past the 3. */
  const int32_t three[3] = {5, 6, 7};
  CHECK(zelk_update_feedback_settings(image, ZELK_UC_SIZE, three, 3) == ZELK_OK);
  length_cases(3, lengths);
  for (int k = 0; k < kLengthCases; ++k) {
    const size_t capacity = lengths[k];
    /* The array has no more than the three places the Get may fill, even when the capacity passed
       is SIZE_MAX. */
    const size_t real = capacity < 3 ? capacity : 3;
    int32_t* places = elements_of(real, sizeof(int32_t));
    size_t length = 99;
    const int32_t status = zelk_get_feedback_settings(image, ZELK_UC_SIZE, places, capacity, &length);
    if (capacity >= 3) {
      CHECK(status == ZELK_OK && length == 3 && places[2] == 7);
    } else {
      /* places[0] can be read even for a capacity of 0, since elements_of allocates at least one
         element. It was zeroed, so a 5 there would mean that the first code was copied before the
         refusal. */
      CHECK(status == ZELK_OUT_OF_RANGE && length == 99 && places[0] == 0);
      CHECK(strcmp(zelk_last_error_parameter(), "feedbackAry") == 0);
      CHECK(strstr(zelk_last_error(), "fewer than the 3 stored") != NULL);
    }
    free(places);
  }
  free(image);
}

/* trajPoints, camPoints and the descriptions of both kinds of record, in
 * one table through the current and the v1.13 calls. */
static void check_point_lengths(update_trajectories_fn update, size_t size, size_t start, size_t header,
                                const char* operation) {
  /* 1792 blocks of 1024 values, 1835008 in all. A trajectory uses one run per active axis, so with
     one axis this is the longest that fits. */
  enum { kPoolPoints = 1792 * 1024 };
  const size_t d0 = start + header;
  uint8_t* image = patterned(size);
  size_t lengths[kLengthCases];
  length_cases(kPoolPoints, lengths);
  for (int k = 0; k < kLengthCases; ++k) {
    const size_t length = lengths[k];
    const int accepted = length <= kPoolPoints;
    /* The points are given with all seven values, active or not, so the longest accepted case
       needs 1835008 * 7 doubles, about 103 million bytes. A refused length gets a single point. */
    double* points = elements_of(accepted ? ZELK_MAXDOF * length : ZELK_MAXDOF, sizeof(double));
    points[0] = 2.5;
    static const uint8_t kNoBytes[1] = {0};
    zelk_trajectory_data record;
    memset(&record, 0, sizeof record);
    record.activeAxis[0] = 1; /* one axis: the longest accepted trajectory fills the pool exactly */
    record.description = kNoBytes;
    record.trajPoints = points;
    record.trajPointsLength = length;
    uint8_t* before = copy_of(image, size);
    if (accepted) {
      CHECK(update(image, size, 1, &record, 1) == ZELK_OK);
      /* The count is 1 even for a length of 0: a trajectory without points still takes a
         descriptor. */
      CHECK(i32_at(image, start) == 1 && i32_at(image, d0 + 72) == (int32_t)length);
    } else {
      char message[200];
      CHECK_FAILS(update(image, size, 1, &record, 1), ZELK_OUT_OF_RANGE, "trajectoryData",
                  exceeds(message, sizeof message, operation, "trajectoryData[0].trajPoints length", length,
                          kPoolPoints, "values of point_pool"));
      CHECK(memcmp(image, before, size) == 0);
    }
    free(before);
    free(points);
  }

  /* A description of any length stores its first 200 bytes and reads no more. */
  length_cases(200, lengths);
  for (int k = 0; k < kLengthCases; ++k) {
    const size_t length = lengths[k];
    /* The source is exactly as long as the part that may be read: at most the 200 bytes of the
       field, whatever descriptionLength claims. */
    const size_t real = length < 200 ? length : 200;
    uint8_t* text = elements_of(real, 1);
    memset(text, 'q', real);
    const double point[ZELK_MAXDOF] = {0};
    zelk_trajectory_data record;
    memset(&record, 0, sizeof record);
    record.description = text;
    record.descriptionLength = length;
    record.trajPoints = point;
    record.trajPointsLength = 1;
    CHECK(update(image, size, 1, &record, 1) == ZELK_OK);
    CHECK(real == 0 || image[d0 + 80 + real - 1] == 'q');
    /* Below 200 bytes the next one has to be 0. At 200 the field is full and has no terminator, so
       there is nothing to look at. */
    CHECK(real == 200 || image[d0 + 80 + real] == 0);
    free(text);
  }
  free(image);
}

static void check_cam_lengths(update_cams_fn update, size_t size, size_t start, size_t header,
                              const char* operation) {
  const size_t d0 = start + header;
  uint8_t* image = patterned(size);
  size_t lengths[kLengthCases];
  /* The limit is what an int32 point_count can hold and not the size of the pool. The cases
     therefore fall into three groups: 0 and 1 are stored, INT32_MAX is accepted but not stored,
     and the rest are refused. */
  length_cases(INT32_MAX, lengths);
  for (int k = 0; k < kLengthCases; ++k) {
    const size_t length = lengths[k];
    /* Up to the limit a cam is accepted, but one longer than the pool's
     * 262144 values is the pool-full stop: none of its values is read. */
    const int accepted = length <= INT32_MAX;
    const int stored = length <= 256 * 1024;
    /* For INT32_MAX just one real value is passed although the call succeeds, so a read beyond it
       would leave the allocation. */
    double* values = elements_of(stored ? length : 1, sizeof(double));
    static const uint8_t kNoBytes[1] = {0};
    zelk_cam_data record;
    memset(&record, 0, sizeof record);
    record.description = kNoBytes;
    record.camPoints = values;
    record.camPointsLength = length;
    uint8_t* before = copy_of(image, size);
    if (accepted) {
      CHECK(update(image, size, 1, &record, 1) == ZELK_OK);
      /* When the pool is too small, the call reports success while the table's count stays at 0.
         The descriptor keeps the length it was given all the same, so 2147483647 stands in
         point_count. A caller who needs to know whether the cam went in has to look at the count. */
      CHECK(i32_at(image, start) == (stored ? 1 : 0) && i32_at(image, d0 + 8) == (int32_t)length);
    } else {
      char message[200];
      CHECK_FAILS(update(image, size, 1, &record, 1), ZELK_OUT_OF_RANGE, "camData",
                  exceeds(message, sizeof message, operation, "camData[0].camPoints length", length,
                          INT32_MAX, "values that point_count can hold"));
      CHECK(memcmp(image, before, size) == 0);
    }
    free(before);
    free(values);
  }

  length_cases(200, lengths);
  for (int k = 0; k < kLengthCases; ++k) {
    const size_t length = lengths[k];
    const size_t real = length < 200 ? length : 200;
    uint8_t* text = elements_of(real, 1);
    memset(text, 'r', real);
    const double value = 1.0;
    zelk_cam_data record;
    memset(&record, 0, sizeof record);
    record.description = text;
    record.descriptionLength = length;
    record.camPoints = &value;
    record.camPointsLength = 1;
    CHECK(update(image, size, 1, &record, 1) == ZELK_OK);
    /* In a cam descriptor the description starts at offset 24, against 80 in a trajectory
       descriptor. The field is 200 bytes long in both. */
    CHECK(real == 0 || image[d0 + 24 + real - 1] == 'r');
    CHECK(real == 200 || image[d0 + 24 + real] == 0);
    free(text);
  }
  free(image);
}

/* The record counts and the lengths of the record sequences: a sequence may
 * be as long as it likes, and only the records that the count names are read;
 * a count that is refused reads none. */
static void check_record_counts(update_trajectories_fn update, size_t size, size_t start,
                                const char* operation) {
  uint8_t* image = patterned(size);
  int32_t counts[kCountCases];
  count_cases(ZELK_MAXTRAJNUM, counts);
  for (int k = 0; k < kCountCases; ++k) {
    const int32_t count = counts[k];
    /* Only the upper limit refuses: -1 and INT32_MIN count as accepted. They are stored as they
       are and read no records, while the Get refuses an image with such a count. */
    const int accepted = count <= ZELK_MAXTRAJNUM;
    const size_t real = count > 0 && accepted ? (size_t)count : 1;
    zelk_trajectory_data* records = elements_of(real, sizeof(zelk_trajectory_data));
    static const uint8_t kNoBytes[1] = {0};
    static const double kPoint[ZELK_MAXDOF] = {0};
    for (size_t i = 0; i < real; ++i) {
      records[i].description = kNoBytes;
      records[i].trajPoints = kPoint;
      records[i].trajPointsLength = 1;
    }
    uint8_t* before = copy_of(image, size);
    if (accepted) {
      /* The sequence claims SIZE_MAX elements while only `real` of them exist, so the count alone
         must decide how many are read. */
      CHECK(update(image, size, count, records, SIZE_MAX) == ZELK_OK);
      CHECK(i32_at(image, start) == count);
      /* Without records to read, the pointer may be NULL, even beside a length that is not 0. */
      if (count <= 0) CHECK(update(image, size, count, NULL, SIZE_MAX) == ZELK_OK);
    } else {
      char message[200];
      snprintf(message, sizeof message, "%s: trajectoryCount %s exceeds the 64 trajectory descriptors",
               operation, signed_decimal(count).digits);
      /* The refused counts come with one real record and the largest length, so neither a missing
         pointer nor a short sequence can be the cause. */
      CHECK_FAILS(update(image, size, count, records, SIZE_MAX), ZELK_OUT_OF_RANGE, "trajectoryCount",
                  message);
      CHECK(memcmp(image, before, size) == 0);
    }
    free(before);
    free(records);
  }

  size_t lengths[kLengthCases];
  length_cases(1, lengths);
  static const uint8_t kNoBytes[1] = {0};
  static const double kPoint[ZELK_MAXDOF] = {0};
  zelk_trajectory_data one;
  memset(&one, 0, sizeof one);
  one.description = kNoBytes;
  one.trajPoints = kPoint;
  one.trajPointsLength = 1;
  for (int k = 0; k < kLengthCases; ++k) {
    const size_t length = lengths[k];
    /* With a count of 1, a length of 0 is the one case that falls short. The longer ones pass even
       though a single real record stands behind them. */
    if (length >= 1) {
      CHECK(update(image, size, 1, &one, length) == ZELK_OK && i32_at(image, start) == 1);
    } else {
      CHECK_FAILS(update(image, size, 1, &one, length), ZELK_OUT_OF_RANGE, "trajectoryData", operation);
      CHECK(strstr(zelk_last_error(),
                   "trajectoryData holds 0 elements, fewer than the 1 of trajectoryCount") != NULL);
    }
  }
  free(image);
}

/* The cam counterpart of check_record_counts. Cams have 64 descriptors as well, so the limit of
   the trajectories is used for them. */
static void check_cam_counts(update_cams_fn update, size_t size, size_t start, const char* operation) {
  uint8_t* image = patterned(size);
  int32_t counts[kCountCases];
  count_cases(ZELK_MAXTRAJNUM, counts);
  for (int k = 0; k < kCountCases; ++k) {
    const int32_t count = counts[k];
    const int accepted = count <= ZELK_MAXTRAJNUM;
    const size_t real = count > 0 && accepted ? (size_t)count : 1;
    zelk_cam_data* records = elements_of(real, sizeof(zelk_cam_data));
    static const uint8_t kNoBytes[1] = {0};
    static const double kValue = 0.0;
    for (size_t i = 0; i < real; ++i) {
      records[i].description = kNoBytes;
      records[i].camPoints = &kValue;
      records[i].camPointsLength = 1;
    }
    uint8_t* before = copy_of(image, size);
    if (accepted) {
      CHECK(update(image, size, count, records, SIZE_MAX) == ZELK_OK);
      /* Holds for the negative counts too, which are stored unchanged. */
      CHECK(i32_at(image, start) == count);
    } else {
      char message[200];
      snprintf(message, sizeof message, "%s: camCount %s exceeds the 64 cam descriptors", operation,
               signed_decimal(count).digits);
      CHECK_FAILS(update(image, size, count, records, SIZE_MAX), ZELK_OUT_OF_RANGE, "camCount", message);
      CHECK(memcmp(image, before, size) == 0);
    }
    free(before);
    free(records);
  }
  free(image);
}

/* tavelCount, the two sequence lengths that go with it and the Get's places. */
static void test_tile_lengths(void) {
  uint8_t* image = calloc(ZELK_UC_SIZE, 1);
  int32_t counts[kCountCases];
  count_cases(ZELK_MAXTILE, counts);
  for (int k = 0; k < kCountCases; ++k) {
    const int32_t count = counts[k];
    const int accepted = count <= ZELK_MAXTILE;
    /* Zero and negative counts need no elements, but one is allocated so that both pointers are
       real. Whether NULL is accepted with a count of 0 is tested in
       test_tavel_layout_and_finalize. */
    const size_t real = count > 0 && accepted ? (size_t)count : 1;
    zelk_tavel_grid_position* tiles = elements_of(real, sizeof(zelk_tavel_grid_position));
    zelk_tavel_link_params* links = elements_of(real, sizeof(zelk_tavel_link_params));
    const zelk_tavel_layout_base basic = {count, 1, 1, 0.0};
    uint8_t* before = copy_of(image, ZELK_UC_SIZE);
    if (accepted) {
      /* Both sequences claim SIZE_MAX elements, so the number read can come only from tavelCount. */
      CHECK(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &basic, tiles, SIZE_MAX, links, SIZE_MAX) ==
            ZELK_OK);
      CHECK(i32_at(image, 8) == count);
    } else {
      char message[160];
      snprintf(message, sizeof message, "UpdateTavelLayout: tavelCount %s exceeds the 200 tile slots",
               signed_decimal(count).digits);
      CHECK_FAILS(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &basic, tiles, SIZE_MAX, links, SIZE_MAX),
                  ZELK_OUT_OF_RANGE, "basicInfo", message);
      CHECK(memcmp(image, before, ZELK_UC_SIZE) == 0);
    }
    free(before);
    free(links);
    free(tiles);
  }

  /* Two tiles: either sequence shorter than 2 is refused, any longer one is
   * read as its first 2. */
  zelk_tavel_grid_position tiles[2] = {{0, 0, 0, 1, 1, 0}, {1, 0, 0, 1, 2, 0}};
  zelk_tavel_link_params links[2];
  memset(links, 0, sizeof links);
  const zelk_tavel_layout_base two = {2, 2, 1, 0.0};
  size_t lengths[kLengthCases];
  length_cases(2, lengths);
  for (int k = 0; k < kLengthCases; ++k) {
    const size_t length = lengths[k];
    if (length >= 2) {
      /* One length varies while the other is at its maximum, and then the roles change, so each
         sequence is tested by itself. */
      CHECK(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &two, tiles, length, links, SIZE_MAX) == ZELK_OK);
      CHECK(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &two, tiles, SIZE_MAX, links, length) == ZELK_OK);
      CHECK(i32_at(image, 8) == 2 && i32_at(image, 22392 + 4) == 1);
    } else {
      uint8_t* before = copy_of(image, ZELK_UC_SIZE);
      char message[160];
      snprintf(message, sizeof message, "UpdateTavelLayout: layoutInfo holds %s elements, fewer than the 2",
               decimal(length).digits);
      /* The sequence that is not under test has its exact length of 2. The parameter named in the
         refusal must therefore be the one that is too short. */
      CHECK_FAILS(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &two, tiles, length, links, 2),
                  ZELK_OUT_OF_RANGE, "layoutInfo", message);
      snprintf(message, sizeof message,
               "UpdateTavelLayout: tavelLinkInfo holds %s elements, fewer than the 2",
               decimal(length).digits);
      CHECK_FAILS(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &two, tiles, 2, links, length),
                  ZELK_OUT_OF_RANGE, "tavelLinkInfo", message);
      CHECK(memcmp(image, before, ZELK_UC_SIZE) == 0);
      free(before);
    }
  }

  /* The Get's places: fewer than the 2 stored are refused, more are not
   * written past the 2. */
  for (int k = 0; k < kLengthCases; ++k) {
    /* The lengths are still those made for a limit of 2, and the image still holds the two tiles
       of the last accepted Update. */
    const size_t capacity = lengths[k];
    const size_t real = capacity < 2 ? capacity : 2;
    zelk_tavel_grid_position* places = elements_of(real, sizeof(zelk_tavel_grid_position));
    /* All four values are negative, unlike the stored ones, so a refused Get that had already
       filled in the layout record would be noticed. */
    zelk_tavel_layout_base basic = {-7, -7, -7, -7.0};
    size_t length = 99;
    const int32_t status = zelk_get_tavel_layout(image, ZELK_UC_SIZE, &basic, places, capacity, &length);
    if (capacity >= 2) {
      CHECK(status == ZELK_OK && length == 2 && basic.tavelCount == 2 && places[1].Logic_ID == 2);
    } else {
      CHECK(status == ZELK_OUT_OF_RANGE && length == 99 && basic.tavelCount == -7 && places[0].Logic_ID == 0);
      CHECK(strcmp(zelk_last_error_parameter(), "layoutInfo") == 0);
    }
    free(places);
  }
  free(image);
}

/* EIPAddressLength: fewer than four entries store four zeros, four or more
 * the four the record holds, however many more it claims. */
static void test_address_lengths(void) {
  uint8_t* image = patterned(ZELK_UC_SIZE);
  size_t lengths[kLengthCases];
  length_cases(4, lengths);
  for (int k = 0; k < kLengthCases; ++k) {
    zelk_sys_config settings;
    memset(&settings, 0, sizeof settings);
    /* The entries are 10 to 13. The first is stored at 80 and the fourth at 92, so checking these
       two covers both ends of the address. */
    for (int e = 0; e < 4; ++e) settings.EIPAddress[e] = 10 + e;
    settings.EIPAddressLength = lengths[k];
    CHECK(zelk_update_system_settings(image, ZELK_UC_SIZE, &settings) == ZELK_OK);
    CHECK(i32_at(image, 80) == (lengths[k] >= 4 ? 10 : 0) && i32_at(image, 92) == (lengths[k] >= 4 ? 13 : 0));
  }
  free(image);
}

/* An image parameter: shorter than its image is refused; any longer length
 * is taken as the whole image, and nothing past the image is read or written. */
typedef int32_t (*image_call_fn)(uint8_t* image, size_t length);

/* The Gets that need a user and a factory image take the second one from here, because
   image_call_fn has room for only one. Both are allocated by test_image_lengths before its first
   call and freed after its last, so the functions below may run only inside that test. */
static uint8_t* g_user;
static uint8_t* g_factory;

/* Like the functions after it, this brings one operation to the common signature and fills in the
   other arguments with values that are accepted. What remains to be refused is the length. */
static int32_t call_update_system(uint8_t* image, size_t length) {
  const zelk_sys_config settings = {0};
  return zelk_update_system_settings(image, length, &settings);
}
static int32_t call_get_system(uint8_t* image, size_t length) {
  zelk_sys_config settings;
  return zelk_get_system_settings(image, length, &settings);
}
static int32_t call_update_glidon(uint8_t* image, size_t length) {
  const zelk_glidon_config settings = {0};
  return zelk_update_glidon_settings(image, length, &settings);
}
static int32_t call_get_glidon(uint8_t* image, size_t length) {
  zelk_glidon_config settings;
  return zelk_get_glidon_settings(image, length, g_factory, ZELK_FC_SIZE, &settings);
}
/* The mirror image of call_get_glidon: here the user image is the fixed one and the factory's
   length varies. Both parameters of the same operation are covered that way. */
static int32_t call_get_glidon_factory(uint8_t* factory, size_t length) {
  zelk_glidon_config settings;
  return zelk_get_glidon_settings(g_user, ZELK_UC_SIZE, factory, length, &settings);
}
static int32_t call_get_ext_vars(uint8_t* image, size_t length) {
  zelk_ext_vars ext;
  return zelk_get_ext_vars(image, length, g_factory, ZELK_FC_SIZE, &ext);
}
/* With a count of 0 neither sequence is looked at, so NULL can be passed and the image is the only
   memory the call works on. */
static int32_t call_update_tavel(uint8_t* image, size_t length) {
  const zelk_tavel_layout_base basic = {0, 1, 1, 0.0};
  return zelk_update_tavel_layout(image, length, &basic, NULL, 0, NULL, 0);
}
static int32_t call_get_tavel(uint8_t* image, size_t length) {
  zelk_tavel_layout_base basic;
  zelk_tavel_grid_position places[ZELK_MAXTILE];
  size_t count = 0;
  return zelk_get_tavel_layout(image, length, &basic, places, ZELK_MAXTILE, &count);
}
/* A zeroed image has no tiles and no movers, and Finalize accepts that. */
static int32_t call_finalize(uint8_t* image, size_t length) {
  return zelk_finalize_user_settings(image, length, 0.24);
}
static int32_t call_update_feedback(uint8_t* image, size_t length) {
  const int32_t code = 1;
  return zelk_update_feedback_settings(image, length, &code, 1);
}
static int32_t call_get_feedback(uint8_t* image, size_t length) {
  int32_t codes[ZELK_MAXERRCODEBATCH];
  size_t count = 0;
  return zelk_get_feedback_settings(image, length, codes, ZELK_MAXERRCODEBATCH, &count);
}
static int32_t call_update_trajectories(uint8_t* image, size_t length) {
  return zelk_update_trajectory_settings(image, length, 0, NULL, 0);
}
static int32_t call_update_trajectories_v113(uint8_t* image, size_t length) {
  return zelk_update_trajectory_settings_v113(image, length, 0, NULL, 0);
}
/* The list starts as NULL and a refused Get leaves it so, which makes the free below valid in both
   outcomes. The status is kept in a variable because the list has to be freed before returning. */
static int32_t call_get_trajectories(uint8_t* image, size_t length) {
  zelk_trajectory_list* list = NULL;
  const int32_t status = zelk_get_trajectory_settings(image, length, &list);
  zelk_trajectory_list_free(list);
  return status;
}
static int32_t call_get_trajectories_v113(uint8_t* image, size_t length) {
  zelk_trajectory_list* list = NULL;
  const int32_t status = zelk_get_trajectory_settings_v113(image, length, &list);
  zelk_trajectory_list_free(list);
  return status;
}
static int32_t call_update_cams(uint8_t* image, size_t length) {
  return zelk_update_cam_settings(image, length, 0, NULL, 0);
}
/* This one needs the whole v1.13 image and not just its front part, as the cam block lies behind
   the trajectories. */
static int32_t call_update_cams_v113(uint8_t* image, size_t length) {
  return zelk_update_cam_settings_v113(image, length, 0, NULL, 0);
}
static int32_t call_get_cams(uint8_t* image, size_t length) {
  zelk_cam_list* list = NULL;
  const int32_t status = zelk_get_cam_settings(image, length, &list);
  zelk_cam_list_free(list);
  return status;
}
static int32_t call_get_cams_v113(uint8_t* image, size_t length) {
  zelk_cam_list* list = NULL;
  const int32_t status = zelk_get_cam_settings_v113(image, length, &list);
  zelk_cam_list_free(list);
  return status;
}

/* Runs each operation with lengths below, at and above the size of its image. The cases differ
   only in the function, the names expected in the message and that size, so a new operation needs
   one function above and one row here. */
static void test_image_lengths(void) {
  struct image_case {
    image_call_fn call;
    const char* operation;
    const char* parameter;
    size_t size;
  };
  /* The v1.13 trajectory rows use kV113TrajSize, where the cam block begins, while the v1.13 cam
     rows use the size of the full image. Exchanging them would make either the lengths just below
     the limit or the accepted ones fail. */
  const struct image_case cases[] = {
      {call_update_system, "UpdateSystemSettings", "VornUserConfig", ZELK_UC_SIZE},
      {call_get_system, "GetSystemSettings", "VornUserConfig", ZELK_UC_SIZE},
      {call_update_glidon, "UpdateGlidonSettings", "VornUserConfig", ZELK_UC_SIZE},
      {call_get_glidon, "GetGlidonSettings", "VornUserConfig", ZELK_UC_SIZE},
      {call_get_glidon_factory, "GetGlidonSettings", "VornFaConfig", ZELK_FC_SIZE},
      {call_get_ext_vars, "GetExtVars", "VornUserConfig", ZELK_UC_SIZE},
      {call_update_tavel, "UpdateTavelLayout", "VornUserConfig", ZELK_UC_SIZE},
      {call_get_tavel, "GetTavelLayout", "VornUserConfig", ZELK_UC_SIZE},
      {call_finalize, "FinalizeUserSettings", "VornUserConfig", ZELK_UC_SIZE},
      {call_update_feedback, "UpdateFeedbackSettings", "VornUserConfig", ZELK_UC_SIZE},
      {call_get_feedback, "GetFeedbackSettings", "VornUserConfig", ZELK_UC_SIZE},
      {call_update_trajectories, "UpdateTrajectorySettings", "VornUserConfig", ZELK_TRAJ_SIZE},
      {call_update_trajectories_v113, "UpdateTrajectorySettingsV113", "VornUserConfig", kV113TrajSize},
      {call_get_trajectories, "GetTrajectorySettings", "VornUserConfig", ZELK_TRAJ_SIZE},
      {call_get_trajectories_v113, "GetTrajectorySettingsV113", "VornUserConfig", kV113TrajSize},
      {call_update_cams, "UpdateCamSettings", "VornUserConfig", ZELK_CAM_SIZE},
      {call_update_cams_v113, "UpdateCamSettingsV113", "VornUserConfig", ZELK_V113_SIZE},
      {call_get_cams, "GetCamSettings", "VornUserConfig", ZELK_CAM_SIZE},
      {call_get_cams_v113, "GetCamSettingsV113", "VornUserConfig", ZELK_V113_SIZE},
  };
  /* Zeroed images are accepted by the operations that read them, so they cannot be the cause of a
     refusal. */
  g_user = calloc(ZELK_UC_SIZE, 1);
  g_factory = calloc(ZELK_FC_SIZE, 1);
  for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
    const struct image_case* test = &cases[c];
    /* An image of zeros is valid for every operation; exactly its size is allocated. */
    uint8_t* image = calloc(test->size, 1);
    const size_t lengths[] = {
        0, 1, test->size - 1, test->size, test->size + 1, LARGE_LENGTH_A, LARGE_LENGTH_B, SIZE_MAX};
    for (size_t k = 0; k < sizeof lengths / sizeof lengths[0]; ++k) {
      const size_t length = lengths[k];
      /* The lengths above the size are untrue: the allocation ends exactly at test->size, so an
         access guided by the length would fall outside it. */
      if (length >= test->size) {
        const int32_t status = test->call(image, length);
        CHECK(status == ZELK_OK);
        /* CHECK prints its own source line, which is the same for each of these calls. The extra
           output names the operation, the length and the library's message. */
        if (status != ZELK_OK)
          fprintf(stderr, "  %s with length %s: %s\n", test->operation, decimal(length).digits,
                  zelk_last_error());
      } else {
        char message[200];
        /* The expected text ends after "of " because the name of the image that follows differs
           between operations; CHECK_FAILS compares only the beginning. */
        snprintf(message, sizeof message, "%s: %s holds %s bytes, fewer than the %s of ", test->operation,
                 test->parameter, decimal(length).digits, decimal(test->size).digits);
        uint8_t* before = copy_of(image, test->size);
        CHECK_FAILS(test->call(image, length), ZELK_OUT_OF_RANGE, test->parameter, message);
        CHECK(memcmp(image, before, test->size) == 0);
        free(before);
      }
    }
    free(image);
  }
  free(g_factory);
  free(g_user);
}

/* pathLength: the path ends at its U+0000, and nothing after it is read,
 * however long the length says the text is. */
static void test_path_lengths(void) {
  /* Every prefix names no file, "n" included (a name the loader searches for). */
  const uint16_t units[] = {'n', 'o', '-', 'l', 'i', 'b', '/', 0};
  /* Copied to the heap at its exact size of eight units, so that reading past the zero leaves the
     allocation. With the lengths 1 and 7 the path ends by its length, and from 8 on by the zero. */
  uint16_t* path = malloc(sizeof units);
  memcpy(path, units, sizeof units);
  const size_t lengths[] = {0, 1, 7, 8, TWO_TO_31, LARGE_LENGTH_A, LARGE_LENGTH_B, SIZE_MAX};
  for (size_t k = 0; k < sizeof lengths / sizeof lengths[0]; ++k) {
    if (lengths[k] == 0) {
      CHECK_FAILS(zelk_initialize_library(path, 0), ZELK_OUT_OF_RANGE, "path",
                  "InitializeLibrary: path is empty");
    } else {
      /* The file does not exist, which this call does not treat as an error. The point of the huge
         lengths is that it returns at all without reading on. */
      CHECK(zelk_initialize_library(path, lengths[k]) == ZELK_OK);
    }
  }
  free(path);
}

/* A Get whose record lies inside the image it reads gives the record that
 * the image held before the call, wherever in the image the record lies. */
static void test_records_inside_the_image(void) {
  uint8_t* image = patterned(ZELK_UC_SIZE);
  uint8_t* factory = patterned(ZELK_FC_SIZE);
  zelk_sys_config system;
  zelk_glidon_config glidon;
  zelk_ext_vars ext;
  /* These records lie apart from the images and serve as the expected results for the overlapping
     calls below. */
  CHECK(zelk_get_system_settings(image, ZELK_UC_SIZE, &system) == ZELK_OK);
  CHECK(zelk_get_glidon_settings(image, ZELK_UC_SIZE, factory, ZELK_FC_SIZE, &glidon) == ZELK_OK);
  CHECK(zelk_get_ext_vars(image, ZELK_UC_SIZE, factory, ZELK_FC_SIZE, &ext) == ZELK_OK);
  /* Every field but SysUpdatePeriod and nCycles, which a Get leaves alone. */
  const size_t system_bytes = offsetof(zelk_sys_config, SysUpdatePeriod);
  int wrong = 0;
  /* The positions go in steps of 8 to keep the record aligned for its largest members. Up to 200
     they pass over the front of the image, where the system settings are stored. Each position
     needs a fresh copy, as the Get overwrites part of the image it reads. */
  for (size_t at = 0; at < 200; at += 8) {
    uint8_t* copy = copy_of(image, ZELK_UC_SIZE);
    zelk_sys_config* inside = (zelk_sys_config*)(void*)(copy + at);
    CHECK(zelk_get_system_settings(copy, ZELK_UC_SIZE, inside) == ZELK_OK);
    /* Adds 0 or 1 for each position, so one CHECK at the end covers them all instead of printing a
       line for each. */
    wrong += memcmp(inside, &system, system_bytes) != 0;
    free(copy);
  }
  /* Starts of the stretches around the fields that this Get reads, among them 19192 for the type,
     22192 for the height and 22336 for the speed. Each is tried at six positions, 0 to 40 bytes
     further on. */
  const size_t glidon_places[] = {0, 19160, 19192, 22160, 22192, 22304, 22336};
  for (size_t p = 0; p < sizeof glidon_places / sizeof glidon_places[0]; ++p) {
    for (size_t at = glidon_places[p]; at < glidon_places[p] + 48; at += 8) {
      uint8_t* copy = copy_of(image, ZELK_UC_SIZE);
      zelk_glidon_config* inside = (zelk_glidon_config*)(void*)(copy + at);
      CHECK(zelk_get_glidon_settings(copy, ZELK_UC_SIZE, factory, ZELK_FC_SIZE, inside) == ZELK_OK);
      /* The three integers and the twelve doubles are compared separately, which leaves out any
         bytes between the two groups, whose contents say nothing. */
      wrong += memcmp(&inside->GlidonType, &glidon.GlidonType, 3 * sizeof(int32_t)) != 0 ||
               memcmp(&inside->DefaultZmm, &glidon.DefaultZmm, 12 * sizeof(double)) != 0;
      free(copy);
    }
  }
  /* The farthest factory value used in this program's settings tests is the double at 3640, so
     3700 takes the record past it. */
  for (size_t at = 0; at < 3700; at += 8) {
    uint8_t* copy = copy_of(factory, ZELK_FC_SIZE);
    zelk_glidon_config* inside = (zelk_glidon_config*)(void*)(copy + at);
    CHECK(zelk_get_glidon_settings(image, ZELK_UC_SIZE, copy, ZELK_FC_SIZE, inside) == ZELK_OK);
    wrong += memcmp(&inside->DefaultZmm, &glidon.DefaultZmm, 12 * sizeof(double)) != 0;
    zelk_ext_vars* ext_inside = (zelk_ext_vars*)(void*)(copy + at);
    /* The first Get has written its record into the factory copy. The second one reads the same
       image, so it has to be restored before that. */
    memcpy(copy, factory, ZELK_FC_SIZE);
    CHECK(zelk_get_ext_vars(image, ZELK_UC_SIZE, copy, ZELK_FC_SIZE, ext_inside) == ZELK_OK);
    wrong += memcmp(ext_inside, &ext, sizeof ext) != 0;
    free(copy);
  }
  CHECK(wrong == 0);
  free(factory);
  free(image);
}

/* The check: findings in C form, owned by their list; a wrong length refused
 * with nothing handed out. */
static void test_check(void) {
  uint8_t* user = calloc(ZELK_UC_SIZE, 1);
  uint8_t* cam = calloc(ZELK_CAM_SIZE, 1);
  zelk_check_list* list = NULL;
  /* An image is left out by passing NULL with a length of 0. Two are present here, and the checks
     that need one of the others are expected among the skipped ones. */
  CHECK(zelk_check_configuration(user, ZELK_UC_SIZE, NULL, 0, NULL, 0, cam, ZELK_CAM_SIZE, NULL, 0, &list) ==
        ZELK_OK);
  const zelk_finding* items = NULL;
  size_t count = 0;
  CHECK(zelk_check_list_items(list, &items, &count) == ZELK_OK && count >= 1);
  int never_finalized = 0;
  for (size_t i = 0; i < count; ++i) {
    /* The cam image is given too but is empty, so each finding must be about the user image. */
    CHECK(items[i].image == ZELK_IMAGE_USER && items[i].message[0] != '\0');
    if (strcmp(items[i].rule, "not-finalized") == 0) {
      never_finalized =
          items[i].severity == ZELK_SEVERITY_ERROR && strcmp(items[i].field, "finalize_scalar") == 0;
    }
  }
  CHECK(never_finalized);
  const zelk_skipped_check* skipped = NULL;
  CHECK(zelk_check_list_skipped(list, &skipped, &count) == ZELK_OK && count >= 1 &&
        skipped[0].reason != NULL);
  const int32_t* related = NULL;
  /* Index 0 is valid because at least one finding was confirmed above. A finding without related
     entries gives a count of 0 and is no error. */
  CHECK(zelk_check_list_related(list, 0, &related, &count) == ZELK_OK && count == 0);
  zelk_check_list_free(list);
  zelk_check_list_free(NULL);

  /* A cam whose run starts past the pool, at the field of its first block. */
  zelk_field field;
  CHECK(zelk_find_field(ZELK_IMAGE_CAM, "cam_desc[0].start_block", &field) == ZELK_OK);
  put_i32(cam, 0, 1); /* cam_count */
  /* The pool has blocks 0 to 255, so 256 is the first one outside. The cam has no points, but its
     run is still reported as the one block from 256 to 256. */
  put_i32(cam, field.offset, 256);
  CHECK(zelk_check_configuration(NULL, 0, NULL, 0, NULL, 0, cam, ZELK_CAM_SIZE, NULL, 0, &list) == ZELK_OK);
  CHECK(zelk_check_list_items(list, &items, &count) == ZELK_OK && count == 1);
  /* The id is 0 because the descriptor is zeroed. hasId tells that this 0 is a real id and not the
     absence of one. */
  CHECK(strcmp(items[0].rule, "run-outside-pool") == 0 && items[0].image == ZELK_IMAGE_CAM &&
        strcmp(items[0].field, "cam_desc[0].start_block") == 0 && items[0].entry == 0 &&
        items[0].hasId == 1 && items[0].id == 0 &&
        strcmp(
            items[0].message,
            "cam 0 (cam_desc[0]): its run of 0 points, blocks 256 to 256, reaches outside blocks 0 to 255 of "
            "point_pool") == 0);
  zelk_check_list_free(list);

  /* Two cams on block 0: the finding at the later one, the earlier related. */
  put_i32(cam, 0, 2);
  /* Both cams now start at block 0, as the second descriptor was zero from the beginning. They
     have no points, and the overlap is still found, since an empty run occupies its first block
     here. */
  put_i32(cam, field.offset, 0);
  CHECK(zelk_check_configuration(NULL, 0, NULL, 0, NULL, 0, cam, ZELK_CAM_SIZE, NULL, 0, &list) == ZELK_OK);
  CHECK(zelk_check_list_items(list, &items, &count) == ZELK_OK && count == 1);
  CHECK(strcmp(items[0].rule, "run-overlap") == 0 && items[0].entry == 1);
  CHECK(zelk_check_list_related(list, 0, &related, &count) == ZELK_OK && count == 1 && related[0] == 0);
  related = NULL;
  /* One finding means that index 0 is the only one. related was set to NULL just before, so a
     refused call that wrote it would show. */
  CHECK_FAILS(zelk_check_list_related(list, 1, &related, &count), ZELK_OUT_OF_RANGE, "index",
              "zelk_check_list_related: index 1 lies outside 0 to 0");
  CHECK(related == NULL);
  zelk_check_list_free(list);

  /* An index into a list without findings: the message says it is empty. */
  memset(cam, 0, ZELK_CAM_SIZE);
  CHECK(zelk_check_configuration(NULL, 0, NULL, 0, NULL, 0, cam, ZELK_CAM_SIZE, NULL, 0, &list) == ZELK_OK);
  CHECK(zelk_check_list_items(list, &items, &count) == ZELK_OK && count == 0);
  CHECK_FAILS(zelk_check_list_related(list, 0, &related, &count), ZELK_OUT_OF_RANGE, "index",
              "zelk_check_list_related: index 0 names no entry: the list is empty");
  zelk_check_list_free(list);

  zelk_check_list* kept = (zelk_check_list*)(void*)&count; /* a sentinel never dereferenced */
  zelk_check_list* out = kept;
  CHECK_FAILS(zelk_check_configuration(user, ZELK_UC_SIZE - 1, NULL, 0, NULL, 0, NULL, 0, NULL, 0, &out),
              ZELK_OUT_OF_RANGE, "user", "");
  /* NULL leaves the image out only with a length of 0. With a length of 5 it is an absent
     argument. */
  CHECK_FAILS(zelk_check_configuration(NULL, 5, NULL, 0, NULL, 0, NULL, 0, NULL, 0, &out),
              ZELK_MISSING_ARGUMENT, "user", "zelk_check_configuration: user is absent");
  CHECK_FAILS(zelk_check_configuration(NULL, 0, NULL, 0, NULL, 0, NULL, 0, NULL, 0, NULL),
              ZELK_MISSING_ARGUMENT, "findings", "zelk_check_configuration: findings is absent");
  CHECK(out == kept);
  free(cam);
  free(user);
}

/* ---------------------------------------------------------------------------
 * The array path and the Update whose points come through a function: the
 * same bytes as the Update of the same points, read at their offsets. */

enum { kPoolPoints = 1792 * 1024, kTrajPool = 8 + 64 * 280 };

/* The points a row function hands out: those of the record's trajPoints, so
 * that the rows Update can stand in for the plain one. Each call must be a
 * pass of at most 256 points, in order, and never past the record's points. */
static const zelk_trajectory_data* g_row_records;
/* Counts the calls, and its address is also the context passed to the row function, which checks
   that it arrives unchanged. */
static size_t g_row_calls;
/* For each trajectory, the point at which the next pass must begin. Comparing it with `first`
   finds passes that are repeated, left out or out of order. */
static size_t g_row_next[ZELK_MAXTRAJNUM];
static int g_row_faults;

static void ZELK_CALL rows_from_records(void* context, size_t trajectory, size_t first, size_t count,
                                        double* values) {
  const zelk_trajectory_data* record = &g_row_records[trajectory];
  /* Adds 1 if any of the conditions is broken. Passes start at multiples of 256, so 1500 points
     come as five passes of 256 and a last one of 220. Faults are only counted here, and the caller
     checks the sum afterwards. */
  g_row_faults += context != (void*)&g_row_calls || count == 0 || count > 256 || first % 256 != 0 ||
                  first != g_row_next[trajectory] || first + count > record->trajPointsLength;
  g_row_next[trajectory] = first + count;
  ++g_row_calls;
  memcpy(values, record->trajPoints + first * ZELK_MAXDOF, sizeof(double) * ZELK_MAXDOF * count);
}

static int32_t update_by_rows(uint8_t* image, size_t size, int32_t count, const zelk_trajectory_data* records,
                              size_t records_length) {
  /* Has the same signature as the plain Update, so the length and count checks run on it
     unchanged. The expected positions are reset for each Update; the counts of calls and faults
     are not, and a test that reads them sets them to 0 itself. */
  g_row_records = records;
  memset(g_row_next, 0, sizeof g_row_next);
  return zelk_update_trajectory_settings_rows(image, size, count, records, records_length, rows_from_records,
                                              &g_row_calls);
}

static void test_trajectory_rows(void) {
  enum { kPoints = 1500 };
  double* points = numbered_points(kPoints);
  const uint8_t description[3] = {'a', 'b', 'c'};
  zelk_trajectory_data records[2];
  memset(records, 0, sizeof records);
  records[0].trajID = 7;
  records[0].activeAxis[0] = 1;
  records[0].activeAxis[5] = 1;
  records[0].description = description;
  records[0].descriptionLength = 3;
  records[0].trajPoints = points;
  records[0].trajPointsLength = kPoints;
  records[1].activeAxis[6] = 1;
  records[1].description = description;
  /* Starts at the tenth point of the shared array, so this trajectory's value on axis 6 is 9 +
     0.75 = 9.75 and cannot be confused with the start of the first one. */
  records[1].trajPoints = points + ZELK_MAXDOF * 9;
  records[1].trajPointsLength = 1;
  uint8_t* plain = patterned(ZELK_TRAJ_SIZE);
  uint8_t* by_rows = patterned(ZELK_TRAJ_SIZE);
  /* The plain Update gives the expected image. Both buffers began with the same pattern, so the
     comparison also covers the bytes neither Update writes. */
  CHECK(zelk_update_trajectory_settings(plain, ZELK_TRAJ_SIZE, 2, records, 2) == ZELK_OK);
  g_row_calls = 0;
  g_row_faults = 0;
  CHECK(update_by_rows(by_rows, ZELK_TRAJ_SIZE, 2, records, 2) == ZELK_OK);
  CHECK(memcmp(plain, by_rows, ZELK_TRAJ_SIZE) == 0);
  /* Six passes for 1500 points, one for 1; axis 5 in blocks 2-3, the second trajectory in block 4. */
  CHECK(g_row_calls == 7 && g_row_faults == 0 && g_row_next[0] == kPoints && g_row_next[1] == 1);
  /* Axis 5 is the second active axis and starts at block 2, value 2048. Its last point is 1499 + 5
     / 8 = 1499.625. */
  CHECK(f32_at(by_rows, kTrajPool + 4 * (2048 + 1499)) == 1499.625f);
  CHECK(f32_at(by_rows, kTrajPool + 4 * 4096) == 9.75f);

  /* Refusals call no function and change nothing; trajPoints is not needed. */
  uint8_t* before = copy_of(by_rows, ZELK_TRAJ_SIZE);
  g_row_calls = 0;
  CHECK_FAILS(zelk_update_trajectory_settings_rows(by_rows, ZELK_TRAJ_SIZE, 2, records, 2, NULL, NULL),
              ZELK_MISSING_ARGUMENT, "rows", "UpdateTrajectorySettings: rows is absent (NULL)");
  records[1].description = NULL;
  CHECK_FAILS(update_by_rows(by_rows, ZELK_TRAJ_SIZE, 2, records, 2), ZELK_MISSING_ARGUMENT, "trajectoryData",
              "UpdateTrajectorySettings: trajectoryData[1].description is absent (NULL)");
  records[1].description = description;
  /* The fault is in the second record. That no row function was called shows that the whole set of
     records is examined before the first point is fetched. */
  records[1].trajPointsLength = kPoolPoints + 1;
  CHECK_FAILS(update_by_rows(by_rows, ZELK_TRAJ_SIZE, 2, records, 2), ZELK_OUT_OF_RANGE, "trajectoryData",
              "UpdateTrajectorySettings: trajectoryData[1].trajPoints length 1835009 exceeds");
  CHECK(g_row_calls == 0 && memcmp(by_rows, before, ZELK_TRAJ_SIZE) == 0);
  records[1].trajPointsLength = 1;
  records[0].trajPoints = NULL;
  records[1].trajPoints = NULL;
  /* With a count of 0 the records are not looked at, although both now have a NULL trajPoints. */
  CHECK(zelk_update_trajectory_settings_rows(by_rows, ZELK_TRAJ_SIZE, 0, records, 2, rows_from_records,
                                             &g_row_calls) == ZELK_OK);
  CHECK(g_row_calls == 0 && i32_at(by_rows, 0) == 0);
  /* A trajectory stored on no axis needs none of its points. */
  records[0].trajPoints = points;
  records[0].activeAxis[0] = 0;
  records[0].activeAxis[5] = 0;
  /* The function is not called, and the descriptor still stores the 1500 points. */
  CHECK(update_by_rows(by_rows, ZELK_TRAJ_SIZE, 1, records, 1) == ZELK_OK);
  CHECK(g_row_calls == 0 && i32_at(by_rows, 8 + 72) == kPoints);
  free(before);
  free(by_rows);
  free(plain);
  free(points);
}

/* A row function that changes the caller's later records once the Update
 * has begun: the Update must store what it checked before its first call.
 * The points handed out are those of the records as they were given. */
static zelk_trajectory_data* g_changed_records;
/* The records as they were before the Update. The row function reads from this copy, since it
   changes the caller's records itself. */
static zelk_trajectory_data g_given_records[3];
static uint8_t* g_changed_image;
static size_t g_changed_description_at;

static void ZELK_CALL rows_that_change_records(void* context, size_t trajectory, size_t first, size_t count,
                                               double* values) {
  (void)context;
  const zelk_trajectory_data* given = &g_given_records[trajectory];
  /* The index is tested first, so an invalid one is not used to reach a record. After any fault
     the function returns without copying, and the test then fails on g_row_faults. */
  g_row_faults += trajectory > 2 || first + count > given->trajPointsLength;
  if (g_row_faults != 0) return;
  memcpy(values, given->trajPoints + first * ZELK_MAXDOF, sizeof(double) * ZELK_MAXDOF * count);
  /* The change is made once in an Update, in the first pass of the first trajectory, when the
     later records have been checked but their points have not been asked for yet. */
  if (trajectory != 0 || first != 0) return;
  zelk_trajectory_data* later = g_changed_records;
  /* If these members were read again, a NULL description would be dereferenced and a length of one
     more than the pool holds would be used. The test expects the values from before the call. */
  later[1].description = NULL;
  later[1].descriptionLength = 200;
  later[1].trajPointsLength = (size_t)kPoolPoints + 1;
  later[1].trajID = -1;
  /* Into the image, overlapping the place where this very description goes. */
  later[2].description = g_changed_image + g_changed_description_at - 16;
  /* 200 bytes from 16 before the destination, so source and destination overlap. Following this
     pointer would copy image bytes in place of the three given ones. */
  later[2].descriptionLength = 200;
  later[2].trajPointsLength = 300;
  memset(later[2].activeAxis, 1, sizeof later[2].activeAxis);
}

static void test_rows_that_change_later_records(void) {
  typedef int32_t (*rows_update_fn)(uint8_t*, size_t, int32_t, const zelk_trajectory_data*, size_t,
                                    zelk_trajectory_rows_fn, void*);
  /* Both layouts run the same test. Each row pairs the rows Update with the plain one that gives
     its expected image. */
  const struct {
    rows_update_fn rows;
    update_trajectories_fn plain;
    size_t size, start, header;
  } tables[] = {
      {zelk_update_trajectory_settings_rows, zelk_update_trajectory_settings, ZELK_TRAJ_SIZE, 0, 8},
      {zelk_update_trajectory_settings_rows_v113, zelk_update_trajectory_settings_v113, kV113TrajSize, 120812,
       4},
  };
  enum { kPoints = 600 };
  double* points = numbered_points(kPoints);
  const uint8_t first_description[2] = {'p', 'q'};
  const uint8_t later_description[3] = {'x', 'y', 'z'};
  for (size_t t = 0; t < sizeof tables / sizeof tables[0]; ++t) {
    const size_t size = tables[t].size;
    const size_t d0 = tables[t].start + tables[t].header;
    zelk_trajectory_data records[3];
    memset(records, 0, sizeof records);
    for (int i = 0; i < 3; ++i) {
      records[i].trajID = 10 + i;
      /* The trajectories use axes 0, 1 and 2 and have 600, 500 and 400 points, so each descriptor
         differs from the others in its id, its axis and its count. */
      records[i].activeAxis[i] = 1;
      records[i].description = i == 0 ? first_description : later_description;
      records[i].descriptionLength = i == 0 ? 2 : 3;
      records[i].trajPointsLength = (size_t)(kPoints - 100 * i);
      records[i].trajPoints = points;
    }
    /* Must come before the rows Update, which starts the changes to the records. */
    memcpy(g_given_records, records, sizeof records);
    uint8_t* expected = patterned(size);
    CHECK(tables[t].plain(expected, size, 3, records, 3) == ZELK_OK);

    uint8_t* image = patterned(size);
    g_changed_records = records;
    g_changed_image = image;
    /* The description field of the third descriptor: two descriptors of 280 bytes further on and
       80 bytes into it. */
    g_changed_description_at = d0 + 2 * 280 + 80;
    g_row_faults = 0;
    CHECK(tables[t].rows(image, size, 3, records, 3, rows_that_change_records, NULL) == ZELK_OK);
    CHECK(g_row_faults == 0);
    CHECK(records[1].description == NULL); /* the function did change them */
    CHECK(memcmp(image, expected, size) == 0);
    /* What was checked, at the descriptors' offsets: ids, point counts, axes, descriptions. */
    CHECK(i32_at(image, tables[t].start) == 3);
    /* The second descriptor has to show id 11 and 500 points, as given, and not the -1 and the
       oversized length written during the call. */
    CHECK(i32_at(image, d0 + 280 + 76) == 11 && i32_at(image, d0 + 280 + 72) == kPoints - 100);
    CHECK(i32_at(image, d0 + 280) == 1 && i32_at(image, d0 + 280 + 12) == 1);
    CHECK(image[d0 + 280 + 80] == 'x' && image[d0 + 280 + 82] == 'z' && image[d0 + 280 + 83] == 0);
    CHECK(i32_at(image, d0 + 560) == 1 && i32_at(image, d0 + 560 + 12) == 2);
    CHECK(i32_at(image, d0 + 560 + 72) == kPoints - 200);
    CHECK(image[d0 + 560 + 80] == 'x' && image[d0 + 560 + 82] == 'z' && image[d0 + 560 + 83] == 0);
    free(image);
    free(expected);
  }
  free(points);
}

static void test_trajectory_axes(void) {
  enum { kPoints = 1500, kRoom = 1600 };
  double* points = numbered_points(kPoints);
  double* axes[ZELK_MAXDOF];
  for (size_t a = 0; a < ZELK_MAXDOF; ++a) {
    /* Splits the points into one array per axis, the form the array path takes. The values are
       those of `points`, so the plain Update of the same trajectory gives the image to compare
       with. */
    axes[a] = malloc(sizeof(double) * kPoints);
    for (size_t p = 0; p < kPoints; ++p) axes[a][p] = points[p * ZELK_MAXDOF + a];
  }
  const uint8_t description[3] = {'a', 'b', 'c'};
  zelk_trajectory_data record;
  memset(&record, 0, sizeof record);
  record.trajID = 7;
  record.timeIntervalSecs = 0.25;
  record.motionAxisMode = 2;
  record.activeAxis[0] = 1;
  record.activeAxis[2] = 1;
  record.description = description;
  record.descriptionLength = 3;
  record.trajPoints = points;
  record.trajPointsLength = kPoints;
  uint8_t* plain = patterned(ZELK_TRAJ_SIZE);
  uint8_t* image = patterned(ZELK_TRAJ_SIZE);
  CHECK(zelk_update_trajectory_settings(plain, ZELK_TRAJ_SIZE, 1, &record, 1) == ZELK_OK);
  /* trajPoints is not read, nor the array of an axis that is not active. */
  const double* from[ZELK_MAXDOF] = {axes[0], NULL, axes[2], NULL, NULL, NULL, NULL};
  /* Taken away only after the plain Update, which needs it. From here on the record supplies the
     descriptor's values and the arrays supply the points. */
  record.trajPoints = NULL;
  CHECK(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE, &record, from, kPoints) == ZELK_OK);
  CHECK(memcmp(plain, image, ZELK_TRAJ_SIZE) == 0);
  CHECK(i32_at(image, 0) == 1 && i32_at(image, 8) == 2 && i32_at(image, 8 + 72) == kPoints);
  CHECK(f32_at(image, kTrajPool + 4 * 1499) == 1499.0f);
  CHECK(f32_at(image, kTrajPool + 4 * (2048 + 1499)) == 1499.25f);

  /* Every wanted axis, stored or not, up to the points and no further. */
  double* into[ZELK_MAXDOF];
  for (size_t a = 0; a < ZELK_MAXDOF; ++a) {
    into[a] = malloc(sizeof(double) * kRoom);
    /* The -1.0 occurs nowhere among the points, so it marks the places the Get has not written,
       and it differs from the 0.0 given for an axis that is not stored. */
    for (size_t p = 0; p < kRoom; ++p) into[a][p] = -1.0;
  }
  double* const skipped = into[4];
  /* A NULL entry means that this axis is not wanted. The pointer is kept in `skipped` to check
     that its array was left alone, and is put back below so that it can be freed. */
  into[4] = NULL;
  size_t count = 0;
  CHECK(zelk_get_trajectory_axes(image, ZELK_TRAJ_SIZE, 0, into, kRoom, &count) == ZELK_OK &&
        count == kPoints);
  CHECK(into[0][0] == 0.0 && into[0][1499] == 1499.0 && into[2][1024] == 1024.25 && into[2][1499] == 1499.25);
  /* Axes 1 and 6 are not stored. Their arrays are filled with zeros for the 1500 points and are
     not left as they were. */
  CHECK(into[1][0] == 0.0 && into[1][1499] == 0.0 && into[6][700] == 0.0);
  CHECK(into[0][1500] == -1.0 && into[1][1500] == -1.0 && skipped[0] == -1.0);
  double* const none[ZELK_MAXDOF] = {NULL, NULL, NULL, NULL, NULL, NULL, NULL};
  count = 0;
  /* With no arrays at all the room does not matter and only the count is returned. A caller can
     use this to learn how much to allocate. */
  CHECK(zelk_get_trajectory_axes(image, ZELK_TRAJ_SIZE, 0, none, 0, &count) == ZELK_OK && count == kPoints);
  into[4] = skipped;

  /* Refusals change nothing: no image byte, no array value, no count. */
  for (size_t a = 0; a < ZELK_MAXDOF; ++a) into[a][0] = -1.0;
  uint8_t* before = copy_of(image, ZELK_TRAJ_SIZE);
  CHECK_FAILS(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE, NULL, from, 1), ZELK_MISSING_ARGUMENT,
              "trajectory", "UpdateTrajectoryAxes: trajectory is absent (NULL)");
  record.description = NULL;
  CHECK_FAILS(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE, &record, from, 1), ZELK_MISSING_ARGUMENT,
              "trajectory", "UpdateTrajectoryAxes: trajectory.description is absent (NULL)");
  record.description = description;
  CHECK_FAILS(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE, &record, NULL, 1), ZELK_MISSING_ARGUMENT,
              "axisValues", "UpdateTrajectoryAxes: axisValues is absent (NULL)");
  /* Axis 2 is active and its array is absent, whereas in `from` the NULL entries belong to
     inactive axes and are accepted. The message gives the index of the axis. */
  const double* missing[ZELK_MAXDOF] = {axes[0], axes[1], NULL, NULL, NULL, NULL, NULL};
  CHECK_FAILS(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE, &record, missing, 1), ZELK_MISSING_ARGUMENT,
              "axisValues", "UpdateTrajectoryAxes: axisValues[2] is absent (NULL)");
  /* The size of the image is 7357960: 17928 bytes up to the pool and 1835008 floats of 4 bytes. */
  CHECK_FAILS(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE - 1, &record, from, 1), ZELK_OUT_OF_RANGE,
              "VornUserConfig", "UpdateTrajectoryAxes: VornUserConfig holds 7357959 bytes");
  CHECK(memcmp(image, before, ZELK_TRAJ_SIZE) == 0);
  count = 99;
  /* One trajectory is stored, so 0 is the only index. 1 and -1 are the neighbours on either side. */
  CHECK_FAILS(zelk_get_trajectory_axes(image, ZELK_TRAJ_SIZE, 1, into, kRoom, &count), ZELK_OUT_OF_RANGE,
              "trajectory", "GetTrajectoryAxes: trajectory 1 is not one of the 1 stored trajectories");
  CHECK_FAILS(zelk_get_trajectory_axes(image, ZELK_TRAJ_SIZE, -1, into, kRoom, &count), ZELK_OUT_OF_RANGE,
              "trajectory", "GetTrajectoryAxes: trajectory -1 is not one of the 1 stored trajectories");
  CHECK_FAILS(zelk_get_trajectory_axes(image, ZELK_TRAJ_SIZE, 0, NULL, kRoom, &count), ZELK_MISSING_ARGUMENT,
              "axisValues", "GetTrajectoryAxes: axisValues is absent (NULL)");
  CHECK_FAILS(zelk_get_trajectory_axes(image, ZELK_TRAJ_SIZE, 0, into, kRoom, NULL), ZELK_MISSING_ARGUMENT,
              "pointCount", "GetTrajectoryAxes: pointCount is absent (NULL)");
  /* An array inside the image would be written while the image is read. */
  double* const inside[ZELK_MAXDOF] = {NULL, NULL, NULL, (double*)(void*)(image + kTrajPool),
                                       NULL, NULL, NULL};
  /* The array belongs to an axis that is not stored, yet it would be filled with zeros and so
     overwrite the pool. The overlap is refused for any wanted array. */
  CHECK_FAILS(zelk_get_trajectory_axes(image, ZELK_TRAJ_SIZE, 0, inside, kRoom, &count), ZELK_OUT_OF_RANGE,
              "axisValues", "GetTrajectoryAxes: axisValues[3] overlaps the image");
  put_i32(image, 8, 8);
  CHECK_FAILS(zelk_get_trajectory_axes(image, ZELK_TRAJ_SIZE, 0, into, kRoom, &count), ZELK_OUT_OF_RANGE,
              "VornUserConfig", "GetTrajectoryAxes: ");
  CHECK(strstr(zelk_last_error(), "axis_count 8 lies outside 0 to 7") != NULL);
  /* Puts the axis count back, so the comparison after it covers the whole image without this
     deliberate change. */
  put_i32(image, 8, 2);
  CHECK(count == 99 && into[0][0] == -1.0 && into[6][0] == -1.0 &&
        memcmp(image, before, ZELK_TRAJ_SIZE) == 0);

  /* An axis's array inside the image it updates: the image ends as a copy of
   * the inputs would leave it. */
  memcpy(image + kTrajPool + 8 * 1024, axes[2], sizeof(double) * kPoints);
  /* 8 * 1024 bytes into the pool is value 2048, the place where axis 2 itself is stored. Its 12000
     bytes of doubles begin exactly where their 6000 bytes of floats go, so writing or clearing the
     run before the input has been read would spoil it. */
  const double* viewing[ZELK_MAXDOF] = {
      axes[0], NULL, (const double*)(const void*)(image + kTrajPool + 8 * 1024), NULL, NULL, NULL, NULL};
  CHECK(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE, &record, viewing, kPoints) == ZELK_OK);
  CHECK(memcmp(plain, image, ZELK_TRAJ_SIZE) == 0);

  /* No points need no arrays. */
  const double* const no_values[ZELK_MAXDOF] = {NULL, NULL, NULL, NULL, NULL, NULL, NULL};
  CHECK(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE, &record, no_values, 0) == ZELK_OK);
  /* The room is 0 and the arrays are present: for a trajectory without points that is enough. */
  CHECK(i32_at(image, 8 + 72) == 0 &&
        zelk_get_trajectory_axes(image, ZELK_TRAJ_SIZE, 0, into, 0, &count) == 0);
  CHECK(count == 0);
  free(before);
  for (size_t a = 0; a < ZELK_MAXDOF; ++a) {
    free(into[a]);
    free(axes[a]);
  }
  free(image);
  free(plain);
  free(points);
}

/* pointCount of the array path's Update and the room of its Get, from the
 * whole range of size_t. */
static void test_trajectory_axes_lengths(void) {
  uint8_t* image = patterned(ZELK_TRAJ_SIZE);
  static const uint8_t kNoBytes[1] = {0};
  zelk_trajectory_data record;
  memset(&record, 0, sizeof record);
  record.activeAxis[3] = 1; /* one axis: the longest accepted trajectory fills the pool exactly */
  record.description = kNoBytes;
  size_t lengths[kLengthCases];
  length_cases(kPoolPoints, lengths);
  for (int k = 0; k < kLengthCases; ++k) {
    const size_t length = lengths[k];
    const int accepted = length <= kPoolPoints;
    /* Exactly as many values as the call may read. The first is set to 2.5 even for a length of 0,
       where one element exists but must not be stored. */
    double* values = elements_of(accepted ? length : 1, sizeof(double));
    values[0] = 2.5;
    const double* from[ZELK_MAXDOF] = {NULL, NULL, NULL, values, NULL, NULL, NULL};
    uint8_t* before = copy_of(image, ZELK_TRAJ_SIZE);
    if (accepted) {
      CHECK(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE, &record, from, length) == ZELK_OK);
      /* With a length of 0 the first pool value is 0.0: it comes from neither the array nor the
         fill pattern. */
      CHECK(i32_at(image, 8 + 72) == (int32_t)length &&
            f32_at(image, kTrajPool) == (length > 0 ? 2.5f : 0.0f));
    } else {
      char message[200];
      CHECK_FAILS(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE, &record, from, length),
                  ZELK_OUT_OF_RANGE, "pointCount",
                  exceeds(message, sizeof message, "UpdateTrajectoryAxes", "pointCount", length, kPoolPoints,
                          "values of point_pool"));
      CHECK(memcmp(image, before, ZELK_TRAJ_SIZE) == 0);
    }
    free(before);
    free(values);
  }

  /* Room for the Get's 3 points: fewer is refused, more is not written past them. */
  const double three[3] = {5.0, 6.0, 7.0};
  const double* from[ZELK_MAXDOF] = {NULL, NULL, NULL, three, NULL, NULL, NULL};
  CHECK(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE, &record, from, 3) == ZELK_OK);
  length_cases(3, lengths);
  for (int k = 0; k < kLengthCases; ++k) {
    const size_t capacity = lengths[k];
    const size_t real = capacity < 3 ? capacity : 3;
    double* stored = elements_of(real, sizeof(double));
    double* unstored = elements_of(real, sizeof(double));
    if (real > 0) unstored[0] = -1.0;
    /* One array belongs to an axis that is not stored and one to the stored axis 3. Both have only
       the places that may be written. */
    double* const into[ZELK_MAXDOF] = {unstored, NULL, NULL, stored, NULL, NULL, NULL};
    size_t count = 99;
    const int32_t status = zelk_get_trajectory_axes(image, ZELK_TRAJ_SIZE, 0, into, capacity, &count);
    if (capacity >= 3) {
      CHECK(status == ZELK_OK && count == 3 && stored[2] == 7.0 && unstored[0] == 0.0);
    } else {
      char message[200];
      /* The message names axisValues[0], the array of the axis that is not stored. It gets zeros
         for each point and needs the same room as the others. */
      snprintf(message, sizeof message,
               "GetTrajectoryAxes: axisValues[0] has room for %s values, fewer than the 3 points of the "
               "trajectory",
               decimal(capacity).digits);
      /* The whole message is compared here and not just its beginning. */
      CHECK(status == ZELK_OUT_OF_RANGE && count == 99 && strcmp(zelk_last_error(), message) == 0);
      CHECK(strcmp(zelk_last_error_parameter(), "axisValues") == 0 && (real == 0 || unstored[0] == -1.0));
    }
    free(unstored);
    free(stored);
  }
  free(image);
}

int main(void) {
  test_version_and_constants();
  test_field_catalogue();
  test_declaration();
  test_system_settings();
  test_glidon_settings_and_ext_vars();
  test_tavel_layout_and_finalize();
  test_feedback();
  /* The last numbers are the start of the table and the length of its header. They have to match
     the update and get functions passed with them, as the offsets in the checks are computed from
     them. */
  check_trajectory_table(zelk_update_trajectory_settings, zelk_get_trajectory_settings, ZELK_TRAJ_SIZE, 0, 8,
                         "UpdateTrajectorySettings:");
  check_trajectory_table(zelk_update_trajectory_settings_v113, zelk_get_trajectory_settings_v113,
                         kV113TrajSize, 120812, 4, "UpdateTrajectorySettingsV113:");
  check_cam_table(zelk_update_cam_settings, zelk_get_cam_settings, ZELK_CAM_SIZE, 0, 8, "UpdateCamSettings:");
  check_cam_table(zelk_update_cam_settings_v113, zelk_get_cam_settings_v113, ZELK_V113_SIZE, 7478768, 4,
                  "UpdateCamSettingsV113:");
  test_lists();
  test_initialize_library();
  test_last_error_per_thread();
  test_feedback_lengths();
  check_point_lengths(zelk_update_trajectory_settings, ZELK_TRAJ_SIZE, 0, 8, "UpdateTrajectorySettings");
  check_point_lengths(zelk_update_trajectory_settings_v113, kV113TrajSize, 120812, 4,
                      "UpdateTrajectorySettingsV113");
  check_cam_lengths(zelk_update_cam_settings, ZELK_CAM_SIZE, 0, 8, "UpdateCamSettings");
  check_cam_lengths(zelk_update_cam_settings_v113, ZELK_V113_SIZE, 7478768, 4, "UpdateCamSettingsV113");
  check_record_counts(zelk_update_trajectory_settings, ZELK_TRAJ_SIZE, 0, "UpdateTrajectorySettings");
  check_record_counts(zelk_update_trajectory_settings_v113, kV113TrajSize, 120812,
                      "UpdateTrajectorySettingsV113");
  check_cam_counts(zelk_update_cam_settings, ZELK_CAM_SIZE, 0, "UpdateCamSettings");
  check_cam_counts(zelk_update_cam_settings_v113, ZELK_V113_SIZE, 7478768, "UpdateCamSettingsV113");
  /* Runs the shared checks once more with the points coming through the row function. The expected
     messages name UpdateTrajectorySettings, since the rows Update reports its refusals under that
     name. */
  check_point_lengths(update_by_rows, ZELK_TRAJ_SIZE, 0, 8, "UpdateTrajectorySettings");
  check_record_counts(update_by_rows, ZELK_TRAJ_SIZE, 0, "UpdateTrajectorySettings");
  test_trajectory_rows();
  test_rows_that_change_later_records();
  test_trajectory_axes();
  test_trajectory_axes_lengths();
  test_tile_lengths();
  test_address_lengths();
  test_image_lengths();
  test_path_lengths();
  test_records_inside_the_image();
  test_check();
  /* The individual failures have been printed where they happened. The exit status tells a test
     runner whether there were any. */
  if (failures != 0) {
    fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  printf("C ABI: all checks passed\n");
  return 0;
}
