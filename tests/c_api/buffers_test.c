/* The image buffers of every operation through the C ABI: lengths short of
 * the image refused, longer ones taken as the whole image, and records that
 * lie inside the image they are read from. */

#include "c_api_test.h"

/* An image parameter: shorter than its image is refused; any longer length
 * is taken as the whole image, and nothing past the image is read or written. */
typedef int32_t (*image_call_fn)(uint8_t* image, size_t length);

/* Zeroed whole images that test_image_lengths allocates before its first case. The wrappers of
   operations that take two images pass the one not under test from here, so they work only while
   that test runs. */
static uint8_t* g_user;
static uint8_t* g_factory;

/* Like the wrappers after it, this one fixes every argument but the image and its length to
   acceptable values, so that a refusal can only come from the length. */
static int32_t call_update_system(uint8_t* image, size_t length) {
  const zelk_sys_config settings = {0};
  return zelk_update_system_settings(image, length, &settings);
}
/* The record is output only and is dropped: this wrapper reports the status, and the contents are
   checked in test_records_inside_the_image. */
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
/* The roles are swapped here: the factory image is the one under test, and the user image is
   passed whole. Its row in the table therefore expects the factory size and the factory
   parameter's name. */
static int32_t call_get_glidon_factory(uint8_t* factory, size_t length) {
  zelk_glidon_config settings;
  return zelk_get_glidon_settings(g_user, ZELK_UC_SIZE, factory, length, &settings);
}
static int32_t call_get_ext_vars(uint8_t* image, size_t length) {
  zelk_ext_vars ext;
  return zelk_get_ext_vars(image, length, g_factory, ZELK_FC_SIZE, &ext);
}
static int32_t call_update_tavel(uint8_t* image, size_t length) {
  const zelk_tavel_layout_base basic = {0, 1, 1, 0.0};
  return zelk_update_tavel_layout(image, length, &basic, NULL, 0, NULL, 0);
}
/* The array has room for ZELK_MAXTILE places and that same number is passed as its capacity, so
   the two must change together. */
static int32_t call_get_tavel(uint8_t* image, size_t length) {
  zelk_tavel_layout_base basic;
  zelk_tavel_grid_position places[ZELK_MAXTILE];
  size_t count = 0;
  return zelk_get_tavel_layout(image, length, &basic, places, ZELK_MAXTILE, &count);
}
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
/* No records are passed, so the array pointer is NULL with a length of 0, as in the other
   trajectory and cam Updates below. */
static int32_t call_update_trajectories(uint8_t* image, size_t length) {
  return zelk_update_trajectory_settings(image, length, 0, NULL, 0);
}
static int32_t call_update_trajectories_v113(uint8_t* image, size_t length) {
  return zelk_update_trajectory_settings_v113(image, length, 0, NULL, 0);
}
/* The list starts as NULL so that a refused call that leaves it alone does not hand a stray
   pointer to the free function. The free runs on success and on failure, and before the caller
   reads zelk_last_error, so it must leave the error text in place. */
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

/* Runs each operation with lengths around and far beyond its image size. Short lengths must fail
   with the right parameter and message and leave the image unchanged; the others must succeed. */
static void test_image_lengths(void) {
  struct image_case {
    image_call_fn call;
    const char* operation;
    const char* parameter;
    size_t size;
  };
  /* The operation and parameter names are the ones the error message must contain. The size is
     both the smallest accepted length and the number of bytes allocated, so a wrong size here
     would test the wrong boundary. */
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
  g_user = calloc(ZELK_UC_SIZE, 1);
  g_factory = calloc(ZELK_FC_SIZE, 1);
  for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
    const struct image_case* test = &cases[c];
    /* An image of zeros is valid for every operation; exactly its size is allocated. */
    uint8_t* image = calloc(test->size, 1);
    /* The image is shared by all lengths of a case. The first three are too short and must leave
       it as it was; an accepted Update may change it, and the next length then works on that
       result. Beyond the exact size the length claims more than was allocated, up to SIZE_MAX, so
       an operation that relied on it would run past the allocation. */
    const size_t lengths[] = {
        0, 1, test->size - 1, test->size, test->size + 1, LARGE_LENGTH_A, LARGE_LENGTH_B, SIZE_MAX};
    for (size_t k = 0; k < sizeof lengths / sizeof lengths[0]; ++k) {
      const size_t length = lengths[k];
      /* The boundary is inclusive: for an image of 1000 bytes, 999 is refused while 1000 and 1001
         are accepted. */
      if (length >= test->size) {
        const int32_t status = test->call(image, length);
        CHECK(status == ZELK_OK);
        if (status != ZELK_OK)
          fprintf(stderr, "  %s with length %s: %s\n", test->operation, decimal(length).digits,
                  zelk_last_error());
      } else {
        char message[200];
        /* For GetCamSettings with length 1 the text starts "GetCamSettings: VornUserConfig holds 1
           bytes, fewer than the". It ends after "of ", before anything that would describe the
           image. */
        snprintf(message, sizeof message, "%s: %s holds %s bytes, fewer than the %s of ", test->operation,
                 test->parameter, decimal(length).digits, decimal(test->size).digits);
        /* The copy spans the whole image and not just the length passed, so a refused call that
           wrote anywhere in it is noticed. */
        uint8_t* before = copy_of(image, test->size);
        CHECK_FAILS(test->call(image, length), ZELK_OUT_OF_RANGE, test->parameter, message);
        CHECK(memcmp(image, before, test->size) == 0);
        free(before);
      }
    }
    free(image);
  }
  /* Freed only after the last case, because three of the wrappers pass these images. */
  free(g_factory);
  free(g_user);
}

/* A Get whose record lies inside the image it reads gives the record that
 * the image held before the call, wherever in the image the record lies. */
static void test_records_inside_the_image(void) {
  uint8_t* image = patterned(ZELK_UC_SIZE);
  uint8_t* factory = patterned(ZELK_FC_SIZE);
  zelk_sys_config system;
  zelk_glidon_config glidon;
  zelk_ext_vars ext;
  /* The reference records lie outside both images, so these calls have no overlap. Each
     overlapping Get below is compared with them. */
  CHECK(zelk_get_system_settings(image, ZELK_UC_SIZE, &system) == ZELK_OK);
  CHECK(zelk_get_glidon_settings(image, ZELK_UC_SIZE, factory, ZELK_FC_SIZE, &glidon) == ZELK_OK);
  CHECK(zelk_get_ext_vars(image, ZELK_UC_SIZE, factory, ZELK_FC_SIZE, &ext) == ZELK_OK);
  /* Every field but SysUpdatePeriod and nCycles, which a Get leaves alone. */
  const size_t system_bytes = offsetof(zelk_sys_config, SysUpdatePeriod);
  int wrong = 0;
  /* Tries 25 places, from 0 to 192. A Get that stored fields while still reading would overwrite
     bytes it needs later. Each place gets a fresh copy, because the Get writes its record into the
     image. */
  for (size_t at = 0; at < 200; at += 8) {
    uint8_t* copy = copy_of(image, ZELK_UC_SIZE);
    zelk_sys_config* inside = (zelk_sys_config*)(void*)(copy + at);
    CHECK(zelk_get_system_settings(copy, ZELK_UC_SIZE, inside) == ZELK_OK);
    wrong += memcmp(inside, &system, system_bytes) != 0;
    free(copy);
  }
  /* Each start is tried at six offsets, 0 to 40 bytes further on: 19160 covers 19160 to 19200.
     Steps of 8 from starts that are multiples of 8 keep the record's doubles aligned. */
  const size_t glidon_places[] = {0, 19160, 19192, 22160, 22192, 22304, 22336};
  for (size_t p = 0; p < sizeof glidon_places / sizeof glidon_places[0]; ++p) {
    for (size_t at = glidon_places[p]; at < glidon_places[p] + 48; at += 8) {
      uint8_t* copy = copy_of(image, ZELK_UC_SIZE);
      zelk_glidon_config* inside = (zelk_glidon_config*)(void*)(copy + at);
      CHECK(zelk_get_glidon_settings(copy, ZELK_UC_SIZE, factory, ZELK_FC_SIZE, inside) == ZELK_OK);
      /* Compares two runs of adjacent fields, three integers from GlidonType and twelve doubles
         from DefaultZmm. Their order in the record matters: a field inserted into either run would
         push the last one out of the comparison. */
      wrong += memcmp(&inside->GlidonType, &glidon.GlidonType, 3 * sizeof(int32_t)) != 0 ||
               memcmp(&inside->DefaultZmm, &glidon.DefaultZmm, 12 * sizeof(double)) != 0;
      free(copy);
    }
  }
  /* Now the record lies in the factory image, at 463 places from 0 to 3696, while the user image
     stays untouched. */
  for (size_t at = 0; at < 3700; at += 8) {
    uint8_t* copy = copy_of(factory, ZELK_FC_SIZE);
    zelk_glidon_config* inside = (zelk_glidon_config*)(void*)(copy + at);
    CHECK(zelk_get_glidon_settings(image, ZELK_UC_SIZE, copy, ZELK_FC_SIZE, inside) == ZELK_OK);
    wrong += memcmp(&inside->DefaultZmm, &glidon.DefaultZmm, 12 * sizeof(double)) != 0;
    zelk_ext_vars* ext_inside = (zelk_ext_vars*)(void*)(copy + at);
    /* The glidon Get has just written its record into this copy, so the factory bytes are restored
       before the next Get reads them. This also wipes that record, which is why its comparison
       comes first. */
    memcpy(copy, factory, ZELK_FC_SIZE);
    CHECK(zelk_get_ext_vars(image, ZELK_UC_SIZE, copy, ZELK_FC_SIZE, ext_inside) == ZELK_OK);
    /* Compares the record whole, so it holds only while the Get fills every byte of it. */
    wrong += memcmp(ext_inside, &ext, sizeof ext) != 0;
    free(copy);
  }
  /* Mismatches are added up over all places and checked once, so a failure here does not tell
     which offset went wrong. */
  CHECK(wrong == 0);
  free(factory);
  free(image);
}

/* The two tests share no state: the second makes its own images and does not use the globals that
   the first has freed. */
void buffer_tests(void) {
  test_image_lengths();
  test_records_inside_the_image();
}
