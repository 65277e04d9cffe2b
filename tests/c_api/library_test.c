/* The library as a whole through the C ABI: its version and constants, the
 * field catalogue and the record layouts that bindings take from it, the
 * last error of each thread, loading a native library, and the check. */

#include <pthread.h> /* MinGW's winpthreads on Windows */

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "c_api_test.h"

/* Drives the library through its exported calls in seven independent groups that library_tests
   runs in turn. CHECK covers results, while CHECK_FAILS covers a refusal by its status code, the
   parameter it blames and its message text. After many refusals a test looks at the output
   argument again, which must still hold what it held before the call. The last error is state that
   outlives a call, so it is read before another failing call on the same thread can replace it.
   Lists of findings are freed before their pointer is reused, and findings are read while their
   list still exists. */
static void test_version_and_constants(void) {
  CHECK(zelk_version() == ZELK_VERSION);
  CHECK(zelk_last_error() != NULL);

  int32_t value = -1;
  CHECK(zelk_constant("MAXTILE", &value) == ZELK_OK && value == 200);
  CHECK(zelk_constant("MAXROADMOVERS", &value) == ZELK_OK && value == 128);
  CHECK(zelk_constant("ZelkTrajSize", &value) == ZELK_OK && value == ZELK_TRAJ_SIZE);
  /* Put back to -1 because the lookup before left ZELK_TRAJ_SIZE here; the check after the failing
     call can then tell an untouched output from a written one. */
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
  zelk_field field = {0, 0, -1, -1};
  CHECK(zelk_find_field(ZELK_IMAGE_TRAJECTORY, "traj_desc[1].point_count", &field) == ZELK_OK);
  /* Byte 360 is the 8-byte header, one whole 280-byte descriptor and the 72 bytes ahead of
     point_count in the second one: 8 + 280 + 72. */
  CHECK(field.offset == 360 && field.size == 4 && field.type == ZELK_FIELD_INT32 && field.interpreted == 1);
  CHECK(zelk_find_field(ZELK_IMAGE_V113, "cam_block.point_pool[0][1]", &field) == ZELK_OK);
  /* The cam table starts at 7478768 in this image; 14340 is its 4-byte header plus 64 descriptors
     of 224 bytes, and the last 4 steps over the first float of block 0. */
  CHECK(field.offset == 7478768 + 14340 + 4 && field.type == ZELK_FIELD_FLOAT32);
  CHECK(zelk_find_field(ZELK_IMAGE_USER, "feedback_count", &field) == ZELK_OK && field.offset == 243728);

  /* Keeps the last good answer, so that the end of the test can show that no refusal wrote to
     field. Index 64 is refused because the 64 descriptors are numbered 0 to 63. */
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

/* The constants and the record layouts that bindings take from the library. */
static void test_declaration(void) {
  size_t count = 0;
  const char* name = NULL;
  int32_t value = 0;
  /* The loop ends at the first index past the table, where the call fails. Each constant found by
     index is looked up again by name, so the two ways in must agree. */
  while (zelk_constant_at(count, &name, &value) == ZELK_OK) {
    int32_t by_name = -1;
    CHECK(zelk_constant(name, &by_name) == ZELK_OK && by_name == value);
    ++count;
  }
  CHECK(count == ZELK_CONSTANT_COUNT);
  /* This is the error that ended the loop, as no library call came in between. */
  CHECK(zelk_last_error_code() == ZELK_OUT_OF_RANGE && strcmp(zelk_last_error_parameter(), "index") == 0);
  CHECK(zelk_constant_at(0, &name, &value) == ZELK_OK && strcmp(name, "MAXWFSTEPS") == 0 && value == 1000);
  CHECK_FAILS(zelk_constant_at(0, NULL, &value), ZELK_MISSING_ARGUMENT, "name", "zelk_constant_at: name");

  size_t size = 0;
  zelk_member_layout member = {NULL, 0, 0};
  /* The size is that of the whole record and the member is the one at the index. Both are held
     against sizeof and offsetof, so the library's table must match what the C compiler makes of
     the header. */
  CHECK(zelk_record_layout("ZelkSysConfig", 4, &size, &member) == ZELK_OK);
  CHECK(size == sizeof(zelk_sys_config) && strcmp(member.name, "EIPAddress") == 0 &&
        member.offset == offsetof(zelk_sys_config, EIPAddress) && member.size == 16);
  /* Either output may be NULL: here the size is left out, in the next layout call the member. */
  CHECK(zelk_record_layout("ZelkTrajectoryData", 5, NULL, &member) == ZELK_OK);
  CHECK(strcmp(member.name, "trajPoints") == 0 &&
        member.offset == offsetof(zelk_trajectory_data, trajPoints));
  CHECK(zelk_record_layout("ZelkTavelLinkParams", 0, &size, NULL) == ZELK_OK &&
        size == sizeof(zelk_tavel_link_params));
  /* Still describes trajPoints, because the call before took no member. The final check compares
     the names as pointers, not as text, since an untouched struct keeps the very same pointer. */
  const zelk_member_layout before = member;
  CHECK_FAILS(zelk_record_layout("ZelkCamData", 6, &size, &member), ZELK_OUT_OF_RANGE, "index",
              "zelk_record_layout: index 6 exceeds the 5 of ZelkCamData's fields");
  /* Records go by their catalogue name, ZelkCamData, and the name of the C type is refused. */
  CHECK_FAILS(zelk_record_layout("zelk_cam_data", 0, &size, &member), ZELK_OUT_OF_RANGE, "record",
              "zelk_record_layout: record \"zelk_cam_data\" is no record");
  CHECK(member.name == before.name && member.offset == before.offset);
}

/* Whether the loader holds the module at `path`, without loading it. */
static int is_loaded(const char* path) {
#if defined(_WIN32)
  /* GetModuleHandle takes no reference; it wants the path with backslashes. */
  char native[MAX_PATH];
  /* The bound i + 1 keeps one element free for the terminator, so a path of MAX_PATH characters or
     more is cut short. */
  size_t i = 0;
  for (; path[i] != 0 && i + 1 < sizeof native; ++i) native[i] = path[i] == '/' ? '\\' : path[i];
  native[i] = 0;
  return GetModuleHandleA(native) != NULL;
#else
  /* RTLD_NOLOAD yields a handle only for a module that is already resident and NULL for one that
     is not. */
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle != NULL) dlclose(handle); /* drops only the reference that RTLD_NOLOAD added */
  return handle != NULL;
#endif
}

static void test_initialize_library(void) {
  /* The one element gives a pointer that is not NULL, so that the length of 0 alone makes the path
     empty; NULL is a different failure with its own code. */
  const uint16_t empty[1] = {0};
  CHECK_FAILS(zelk_initialize_library(NULL, 0), ZELK_MISSING_ARGUMENT, "path",
              "InitializeLibrary: path is absent");
  CHECK_FAILS(zelk_initialize_library(empty, 0), ZELK_OUT_OF_RANGE, "path",
              "InitializeLibrary: path is empty");

  const uint16_t missing[] = {'/', 'n', 'o', '/', 'l', 'i', 'b', 0xE9};
  /* A path that names no file still returns ZELK_OK, so the status does not tell whether anything
     was loaded. The unit 0xE9 also sends a character outside ASCII through the call. */
  CHECK(zelk_initialize_library(missing, sizeof missing / sizeof missing[0]) == ZELK_OK);

  const char* module = ZELK_TEST_MODULE_PATH;
  const size_t length = strlen(module);
  uint16_t* path = malloc(sizeof(uint16_t) * (length + 4));
  /* Each byte becomes one 16-bit unit, which keeps the path intact for ASCII. The cast stops a
     negative char from being sign-extended to 0xFFxx. */
  for (size_t i = 0; i < length; ++i) path[i] = (uint8_t)module[i];
  /* What follows a U+0000 is not part of the path. */
  path[length] = 0;
  path[length + 1] = 'x';
  CHECK(zelk_initialize_library(path, length + 2) == ZELK_OK);
  /* Only the loader can confirm the load, since a missing file gives ZELK_OK too. */
  CHECK(is_loaded(module));

  /* The module's directory: no regular file, never handed to the loader. */
  size_t folder = length;
  while (folder > 0 && module[folder - 1] != '/' && module[folder - 1] != '\\') --folder;
  /* folder counts the characters through the last separator, and the call drops that separator:
     "/a/m.so" gives 3 and passes "/a". Above 1, at least one character is left, so the refusal
     cannot be the one for an empty path. */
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
  /* The message quotes just the start of the nine million characters. */
  CHECK(strlen(zelk_last_error()) < 300);
  free(long_path);
}

/* Reads the error on the thread that caused it. The argument comes back as the result only if the
   parameter matched, so the joining thread learns of a mismatch by receiving NULL. */
static void* fail_on_another_thread(void* result) {
  *(int32_t*)result = zelk_update_feedback_settings(NULL, 0, NULL, 0);
  return strcmp(zelk_last_error_parameter(), "VornUserConfig") == 0 ? result : NULL;
}

/* Each thread has its own last error. */
static void test_last_error_per_thread(void) {
  int32_t value = 0;
  /* Fails first, so that a last error shared between threads would be overwritten by the other
     thread's failure, which has another code and parameter. */
  CHECK(zelk_constant("MAXNOTHING", &value) == ZELK_OUT_OF_RANGE);
  pthread_t thread;
  int32_t status = 0;
  void* seen = NULL;
  CHECK(pthread_create(&thread, NULL, fail_on_another_thread, &status) == 0);
  CHECK(pthread_join(thread, &seen) == 0);
  CHECK(status == ZELK_MISSING_ARGUMENT && seen == &status);
  CHECK(zelk_last_error_code() == ZELK_OUT_OF_RANGE && strcmp(zelk_last_error_parameter(), "name") == 0);
}

/* pathLength: the path ends at its U+0000, and nothing after it is read,
 * however long the length says the text is. */
static void test_path_lengths(void) {
  /* Every prefix names no file, "n" included (a name the loader searches for). */
  const uint16_t units[] = {'n', 'o', '-', 'l', 'i', 'b', '/', 0};
  /* Exactly the eight units are allocated, so a read past the final 0 leaves the block. */
  uint16_t* path = malloc(sizeof units);
  memcpy(path, units, sizeof units);
  /* Length 1 passes "n", 7 the text without its terminator and 8 the terminator too. With
     SIZE_MAX, a byte count of twice the length would wrap around. */
  const size_t lengths[] = {0, 1, 7, 8, TWO_TO_31, LARGE_LENGTH_A, LARGE_LENGTH_B, SIZE_MAX};
  for (size_t k = 0; k < sizeof lengths / sizeof lengths[0]; ++k) {
    if (lengths[k] == 0) {
      CHECK_FAILS(zelk_initialize_library(path, 0), ZELK_OUT_OF_RANGE, "path",
                  "InitializeLibrary: path is empty");
    } else {
      CHECK(zelk_initialize_library(path, lengths[k]) == ZELK_OK);
    }
  }
  free(path);
}

/* The check: findings in C form, owned by their list; a wrong length refused
 * with nothing handed out. */
static void test_check(void) {
  /* Zeroed images do for this part: the user image then lacks its finalizing, while the cam image,
     with a cam_count of 0, adds no finding. */
  uint8_t* user = calloc(ZELK_UC_SIZE, 1);
  uint8_t* cam = calloc(ZELK_CAM_SIZE, 1);
  zelk_check_list* list = NULL;
  CHECK(zelk_check_configuration(user, ZELK_UC_SIZE, NULL, 0, NULL, 0, cam, ZELK_CAM_SIZE, NULL, 0, &list) ==
        ZELK_OK);
  const zelk_finding* items = NULL;
  size_t count = 0;
  CHECK(zelk_check_list_items(list, &items, &count) == ZELK_OK && count >= 1);
  /* The findings are searched for the rule, so the test does not depend on their order or number. */
  int never_finalized = 0;
  for (size_t i = 0; i < count; ++i) {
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
  CHECK(zelk_check_list_related(list, 0, &related, &count) == ZELK_OK && count == 0);
  zelk_check_list_free(list);
  zelk_check_list_free(NULL);

  /* A cam whose run starts past the pool, at the field of its first block. */
  zelk_field field;
  CHECK(zelk_find_field(ZELK_IMAGE_CAM, "cam_desc[0].start_block", &field) == ZELK_OK);
  put_i32(cam, 0, 1); /* cam_count */
  /* Block 256 is the first past the pool's 0 to 255. The point_count is still 0, yet the run is
     taken to cover its start block. */
  put_i32(cam, field.offset, 256);
  CHECK(zelk_check_configuration(NULL, 0, NULL, 0, NULL, 0, cam, ZELK_CAM_SIZE, NULL, 0, &list) == ZELK_OK);
  CHECK(zelk_check_list_items(list, &items, &count) == ZELK_OK && count == 1);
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
  /* The second cam needs no write, as its start_block is still 0 from calloc. */
  put_i32(cam, field.offset, 0);
  CHECK(zelk_check_configuration(NULL, 0, NULL, 0, NULL, 0, cam, ZELK_CAM_SIZE, NULL, 0, &list) == ZELK_OK);
  CHECK(zelk_check_list_items(list, &items, &count) == ZELK_OK && count == 1);
  CHECK(strcmp(items[0].rule, "run-overlap") == 0 && items[0].entry == 1);
  CHECK(zelk_check_list_related(list, 0, &related, &count) == ZELK_OK && count == 1 && related[0] == 0);
  /* Cleared because it still points at the entries of finding 0, which would hide whether the
     failing call wrote to it. */
  related = NULL;
  CHECK_FAILS(zelk_check_list_related(list, 1, &related, &count), ZELK_OUT_OF_RANGE, "index",
              "zelk_check_list_related: index 1 lies outside 0 to 0");
  CHECK(related == NULL);
  zelk_check_list_free(list);

  /* An index into a list without findings: the message says it is empty. */
  memset(cam, 0, ZELK_CAM_SIZE);
  /* A check without findings still hands out a list, which has to be freed like the others. */
  CHECK(zelk_check_configuration(NULL, 0, NULL, 0, NULL, 0, cam, ZELK_CAM_SIZE, NULL, 0, &list) == ZELK_OK);
  CHECK(zelk_check_list_items(list, &items, &count) == ZELK_OK && count == 0);
  CHECK_FAILS(zelk_check_list_related(list, 0, &related, &count), ZELK_OUT_OF_RANGE, "index",
              "zelk_check_list_related: index 0 names no entry: the list is empty");
  zelk_check_list_free(list);

  zelk_check_list* kept = (zelk_check_list*)(void*)&count; /* a sentinel never dereferenced */
  zelk_check_list* out = kept;
  CHECK_FAILS(zelk_check_configuration(user, ZELK_UC_SIZE - 1, NULL, 0, NULL, 0, NULL, 0, NULL, 0, &out),
              ZELK_OUT_OF_RANGE, "user", "");
  /* NULL leaves an image out only together with a length of 0; with a length of 5 it counts as a
     missing argument. */
  CHECK_FAILS(zelk_check_configuration(NULL, 5, NULL, 0, NULL, 0, NULL, 0, NULL, 0, &out),
              ZELK_MISSING_ARGUMENT, "user", "zelk_check_configuration: user is absent");
  CHECK_FAILS(zelk_check_configuration(NULL, 0, NULL, 0, NULL, 0, NULL, 0, NULL, 0, NULL),
              ZELK_MISSING_ARGUMENT, "findings", "zelk_check_configuration: findings is absent");
  CHECK(out == kept);
  free(cam);
  free(user);
}

void library_tests(void) {
  test_version_and_constants();
  test_field_catalogue();
  test_declaration();
  test_initialize_library();
  test_last_error_per_thread();
  test_path_lengths();
  test_check();
}
