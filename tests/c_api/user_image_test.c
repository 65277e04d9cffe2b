/* The user image's operations through the C ABI: system and mover
 * settings, the extension variables, the tile layout and the finalize step,
 * the feedback list, and the lengths and counts that go with them. Image
 * bytes are read at the layout tables' offsets, written out here as numbers. */

#include "c_api_test.h"

/* Stores one record, reads the raw bytes and then the record back, and ends with the refusals. The
   fields get different values, so two swapped offsets would show. */
static void test_system_settings(void) {
  uint8_t* image = patterned(ZELK_UC_SIZE);
  zelk_sys_config in = {0};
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
  /* The address takes four int32 values from 80 to 95, so byte 96 is the first after it. It must
     still hold the pattern, 96 * 7 + 3 = 675, which is 163 in a byte. */
  CHECK(image[96] == (uint8_t)(96 * 7 + 3));

  zelk_sys_config out = {0};
  /* Set beforehand to show that the Get doesn't touch this field: it must still be 99 afterwards. */
  out.SysUpdatePeriod = 99;
  CHECK(zelk_get_system_settings(image, ZELK_UC_SIZE, &out) == ZELK_OK);
  /* The Get is no mere mirror of the Update. XScanMode was 0 in the input and reads as 3 here. */
  CHECK(out.OperationMode == 2 && out.ControlMode == -5 && out.SystemSyncMode == 23 && out.XScanMode == 3);
  CHECK(out.EIPAddressLength == 4 && out.EIPAddress[3] == 20 && out.SysUpdatePeriod == 99);

  /* Fewer than four address entries store four zeros. */
  in.EIPAddressLength = 3;
  CHECK(zelk_update_system_settings(image, ZELK_UC_SIZE, &in) == ZELK_OK);
  /* With a length of 3 the first entry becomes 0 as well, although the record still holds 192
     there. A short address is dropped whole and not padded. */
  CHECK(i32_at(image, 80) == 0 && i32_at(image, 92) == 0);

  uint8_t* before = copy_of(image, ZELK_UC_SIZE);
  CHECK_FAILS(zelk_update_system_settings(NULL, ZELK_UC_SIZE, &in), ZELK_MISSING_ARGUMENT, "VornUserConfig",
              "UpdateSystemSettings: VornUserConfig is absent (NULL)");
  /* One byte short is enough for a refusal, whichever bytes the update would have written. */
  CHECK_FAILS(zelk_update_system_settings(image, ZELK_UC_SIZE - 1, &in), ZELK_OUT_OF_RANGE, "VornUserConfig",
              "UpdateSystemSettings: VornUserConfig holds 244015 bytes, fewer than the 244016 of a user "
              "configuration image");
  CHECK_FAILS(zelk_update_system_settings(image, ZELK_UC_SIZE, NULL), ZELK_MISSING_ARGUMENT, "sysSettings",
              "UpdateSystemSettings: sysSettings is absent");
  CHECK(memcmp(image, before, ZELK_UC_SIZE) == 0);

  /* Copy of the result so far, to show that the refused Gets below leave the caller's record as it
     was. */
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

/* Covers the calls that also read the factory image. Settings come back partly from the user image
   and partly from the factory image, so the test plants recognisable numbers in a factory image
   that is otherwise zero. */
static void test_glidon_settings_and_ext_vars(void) {
  uint8_t* image = patterned(ZELK_UC_SIZE);
  uint8_t* factory = calloc(ZELK_FC_SIZE, 1);
  put_f64(factory, 32, 0.24);           /* tavel_size */
  /* The sizes are arrays of doubles, so index 20 lies at 112 + 160 = 272 and, in the next line,
     index 25 at 320 + 200 = 520. */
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
  /* The one type is written to 150 int32 slots. The last is at 19192 + 4 * 149 = 19788, and both
     ends are checked. */
  CHECK(i32_at(image, 12) == 8 && i32_at(image, 19192) == 3 && i32_at(image, 19192 + 4 * 149) == 3);
  /* DefaultZmm is stored divided by 1000, so 1500.0 becomes 1.5, and the Get below has to turn it
     back. MaxRxySpeed lands in two neighbouring doubles, at 22336 and 22344. */
  CHECK(f64_at(image, 22192) == 1.5 && f64_at(image, 22336) == 0.75 && f64_at(image, 22344) == 0.75);

  zelk_glidon_config out = {0};
  CHECK(zelk_get_glidon_settings(image, ZELK_UC_SIZE, factory, ZELK_FC_SIZE, &out) == ZELK_OK);
  CHECK(out.GlidonType == 3 && out.GlidonCount == 8 && out.DefaultZmm == 1500.0);
  /* These two come from the factory image, 2.5 at 3640 and 20.5 at 3632. The 123.0 given to the
     update must not reappear. */
  CHECK(out.MaxXYSpeedRO == 2.5 && out.MaxXYAccelRO == 20.5);

  const zelk_glidon_config kept = out;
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
  /* The image is NULL and its size 0. The expected error is the missing argument, so the pointer
     is looked at before the size. */
  CHECK_FAILS(zelk_update_glidon_settings(NULL, 0, &in), ZELK_MISSING_ARGUMENT, "VornUserConfig",
              "UpdateGlidonSettings:");
  CHECK(memcmp(image, before, ZELK_UC_SIZE) == 0);

  zelk_ext_vars ext = {0};
  CHECK(zelk_get_ext_vars(image, ZELK_UC_SIZE, factory, ZELK_FC_SIZE, &ext) == ZELK_OK);
  CHECK(ext.tavelSize == 0.24 && ext.glidonSizeXm[20] == 0.33 && ext.glidonSizeYm[25] == 0.44);
  /* The factory image holds 0 at the offset of index 0, so 0.12 can't have come from there. Index
     20 above does come from it. */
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

/* Follows a layout of two tiles through storing, reading back, refusals, clearing and the finalize
   step. The order matters: finalize works on the tiles and the mover count that the image holds at
   that moment. */
static void test_tavel_layout_and_finalize(void) {
  /* Zeroed rather than patterned, so that fields no call here has written read as 0, such as the
     mover count until it is set further down. */
  uint8_t* image = calloc(ZELK_UC_SIZE, 1);
  zelk_tavel_layout_base basic = {2, 2, 1, 0.5};
  /* IsMasterNode, the third value, is 0 for both tiles. The first tile nevertheless reads back as
     1, so the Get works the flag out and doesn't return what was passed in. */
  zelk_tavel_grid_position tiles[2] = {{0, 0, 0, 1, 1, 4}, {1, 0, 0, 1, 2, 5}};
  zelk_tavel_link_params links[2];
  memset(links, 0, sizeof links);
  links[0].tvlID = 1;
  links[0].nodeID = 0;
  links[0].data[3] = 33;
  links[1].tvlID = 2;
  links[1].nodeID = 1;
  links[1].stepNum = 9;
  CHECK(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &basic, tiles, 2, links, 2) == ZELK_OK);
  CHECK(i32_at(image, 8) == 2 && i32_at(image, 22384) == 2 && i32_at(image, 22388) == 1);
  /* The double 0.5 is stored twice, as two floats side by side. Being a power of two it is exact
     in a float, so == is enough. */
  CHECK(i32_at(image, 22392 + 4) == 1 && f32_at(image, 129632) == 0.5f && f32_at(image, 129636) == 0.5f);
  /* A link entry is 528 bytes: 16 bytes of fields, then 128 int32 values. data[3] of the first is
     therefore at 24000 + 16 + 12 = 24028, and the second entry starts at 24528. */
  CHECK(i32_at(image, 24000) == 1 && i32_at(image, 24000 + 16 + 4 * 3) == 33);
  CHECK(i32_at(image, 24000 + 528) == 2 && i32_at(image, 24000 + 528 + 8) == 1 &&
        i32_at(image, 24000 + 528 + 12) == 9);
  /* The last int32 of an entry, 524 bytes in, takes the tile's ZoneXID, 4 and 5 here. The links
     leave their data at 0 apart from data[3], so these values must come from the tile sequence. */
  CHECK(i32_at(image, 24000 + 16 + 4 * 127) == 4 && i32_at(image, 24000 + 528 + 16 + 4 * 127) == 5);

  zelk_tavel_layout_base basic_out = {0};
  zelk_tavel_grid_position tiles_out[ZELK_MAXTILE];
  size_t count = 0;
  CHECK(zelk_get_tavel_layout(image, ZELK_UC_SIZE, &basic_out, tiles_out, ZELK_MAXTILE, &count) == ZELK_OK);
  CHECK(count == 2 && basic_out.tavelCount == 2 && basic_out.layoutXSize == 2);
  CHECK(tiles_out[0].IsMasterNode == 1 && tiles_out[1].IsMasterNode == 0 && tiles_out[1].Logic_ID == 2);
  CHECK(tiles_out[1].ZoneXID == 5 && tiles_out[1].TavelXGridPosition == 1 && tiles_out[1].ClusterID == 1);

  /* Too few places: nothing is written, basicInfo included. */
  zelk_tavel_layout_base basic_kept = {-1, -1, -1, -1.0};
  size_t count_kept = 77;
  zelk_tavel_grid_position one[1] = {{42, 42, 0, 42, 42, 42}};
  CHECK_FAILS(zelk_get_tavel_layout(image, ZELK_UC_SIZE, &basic_kept, one, 1, &count_kept), ZELK_OUT_OF_RANGE,
              "layoutInfo", "GetTavelLayout: layoutInfo has room for 1 elements, fewer than the 2 stored");
  CHECK(basic_kept.tavelCount == -1 && count_kept == 77 && one[0].TavelXGridPosition == 42);
  /* Two things are wrong here, a NULL basicInfo and room for 1 tile where 2 are stored. The
     missing argument is the one reported. */
  CHECK_FAILS(zelk_get_tavel_layout(image, ZELK_UC_SIZE, NULL, tiles_out, 1, &count), ZELK_MISSING_ARGUMENT,
              "basicInfo", "GetTavelLayout:");
  CHECK_FAILS(zelk_get_tavel_layout(image, ZELK_UC_SIZE, &basic_out, NULL, 0, &count), ZELK_MISSING_ARGUMENT,
              "layoutInfo", "GetTavelLayout:");
  CHECK_FAILS(zelk_get_tavel_layout(image, ZELK_UC_SIZE, &basic_out, tiles_out, 1, NULL),
              ZELK_MISSING_ARGUMENT, "layoutInfoLength", "GetTavelLayout:");

  uint8_t* before = copy_of(image, ZELK_UC_SIZE);
  /* The sequences passed with it have only 2 elements, but the error has to name the 201: the
     count is compared with the tile slots before it is compared with the lengths. */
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
  /* Offset 24000 held the first link's tvlID, 1, until now. Reading 0 shows that the update clears
     the entries that are no longer in use. */
  CHECK(i32_at(image, 8) == 0 && i32_at(image, 24000) == 0);
  /* Puts the two tiles back, because finalize places the movers on them. */
  CHECK(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &basic, tiles, 2, links, 2) == ZELK_OK);

  /* Finalize: one mover per tile in mode 0, positions from the grid. */
  put_i32(image, 12, 2); /* glidon_count */
  CHECK(zelk_finalize_user_settings(image, ZELK_UC_SIZE, 0.24) == ZELK_OK);
  CHECK(f64_at(image, 19792 + 8) != f64_at(image, 19792)); /* glidon_init_x of movers 0 and 1 differ */
  /* One more than the 150 mover slots. It is written straight into the image so that finalize
     meets it as a stored value. */
  put_i32(image, 12, 151);
  /* The copy is renewed because the finalize above and the new count have changed the image since
     it was taken. */
  memcpy(before, image, ZELK_UC_SIZE);
  CHECK_FAILS(zelk_finalize_user_settings(image, ZELK_UC_SIZE, 0.24), ZELK_OUT_OF_RANGE, "VornUserConfig",
              "FinalizeUserSettings: stored glidon_count 151 exceeds");
  CHECK(memcmp(image, before, ZELK_UC_SIZE) == 0);
  CHECK_FAILS(zelk_finalize_user_settings(NULL, ZELK_UC_SIZE, 0.24), ZELK_MISSING_ARGUMENT, "VornUserConfig",
              "FinalizeUserSettings:");
  free(before);
  free(image);
}

/* The list is a count at 243728 followed by seven int32 slots, the last at 243732 + 4 * 6 =
   243756. Stored counts that the update would refuse are written by hand to see how the Get meets
   them. */
static void test_feedback(void) {
  uint8_t* image = patterned(ZELK_UC_SIZE);
  const int32_t codes[3] = {5, -6, 7};
  CHECK(zelk_update_feedback_settings(image, ZELK_UC_SIZE, codes, 3) == ZELK_OK);
  CHECK(i32_at(image, 243728) == 3 && i32_at(image, 243732) == 5 && i32_at(image, 243740) == 7);
  /* The slots after the third code must be 0. The image began with the pattern, so the update has
     to write the unused slots too. */
  CHECK(i32_at(image, 243744) == 0 && i32_at(image, 243756) == 0);

  int32_t out[ZELK_MAXERRCODEBATCH] = {0};
  size_t count = 0;
  CHECK(zelk_get_feedback_settings(image, ZELK_UC_SIZE, out, ZELK_MAXERRCODEBATCH, &count) == ZELK_OK);
  CHECK(count == 3 && out[1] == -6);
  /* Room for 2 where 3 are stored. The array and the count both start at 9, so even a partial copy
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
  /* A NULL list is refused even with length 0, unlike the tile sequences, which may be NULL when
     the count is 0. */
  CHECK_FAILS(zelk_update_feedback_settings(image, ZELK_UC_SIZE, NULL, 0), ZELK_MISSING_ARGUMENT,
              "feedbackAry", "UpdateFeedbackSettings: feedbackAry is absent");
  CHECK(memcmp(image, before, ZELK_UC_SIZE) == 0);

  /* A negative stored count has a status of its own, ZELK_NEGATIVE_LENGTH, whereas the 8 written
     next is ZELK_OUT_OF_RANGE. Both name the image as the parameter at fault. */
  put_i32(image, 243728, -1);
  CHECK_FAILS(zelk_get_feedback_settings(image, ZELK_UC_SIZE, out, 7, &count), ZELK_NEGATIVE_LENGTH,
              "VornUserConfig", "GetFeedbackSettings: stored feedback_count -1 is negative");
  put_i32(image, 243728, 8);
  CHECK_FAILS(zelk_get_feedback_settings(image, ZELK_UC_SIZE, out, 7, &count), ZELK_OUT_OF_RANGE,
              "VornUserConfig", "GetFeedbackSettings: stored feedback_count 8 exceeds the 7 feedback slots");
  /* The image still holds the count of 8, yet the missing argument is reported here and in the
     next call. Absent pointers are thus found before the stored count is judged. */
  CHECK_FAILS(zelk_get_feedback_settings(image, ZELK_UC_SIZE, NULL, 7, &count), ZELK_MISSING_ARGUMENT,
              "feedbackAry", "GetFeedbackSettings:");
  CHECK_FAILS(zelk_get_feedback_settings(image, ZELK_UC_SIZE, out, 7, NULL), ZELK_MISSING_ARGUMENT,
              "feedbackAryLength", "GetFeedbackSettings:");
  free(before);
  free(image);
}

/* Tries the list length and then the Get's capacity with the values from length_cases, up to
   SIZE_MAX. The arrays stay small, so a call that trusted a huge length would read or write
   outside them. */
static void test_feedback_lengths(void) {
  uint8_t* image = patterned(ZELK_UC_SIZE);
  size_t lengths[kLengthCases];
  length_cases(ZELK_MAXERRCODEBATCH, lengths);
  for (int k = 0; k < kLengthCases; ++k) {
    const size_t length = lengths[k];
    const int accepted = length <= ZELK_MAXERRCODEBATCH;
    /* An accepted length gets an array of that size, a refused one a single element that the
       update has no reason to read. */
    int32_t* codes = elements_of(accepted ? length : 1, sizeof(int32_t));
    for (size_t i = 0; i < (accepted ? length : 1); ++i) codes[i] = (int32_t)(i + 40);
    uint8_t* before = copy_of(image, ZELK_UC_SIZE);
    if (accepted) {
      CHECK(zelk_update_feedback_settings(image, ZELK_UC_SIZE, codes, length) == ZELK_OK);
      CHECK(i32_at(image, 243728) == (int32_t)length);
      /* Code i is i + 40, so the last one is length + 39: for 7 codes, 46 at offset 243756. Length
         0 is let through first, because length - 1 would wrap round to SIZE_MAX. */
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
    /* At most 3 places exist, whatever the capacity claims. For a capacity of 0, elements_of still
       gives one zeroed element, so places[0] can be read below. */
    const size_t real = capacity < 3 ? capacity : 3;
    int32_t* places = elements_of(real, sizeof(int32_t));
    size_t length = 99;
    const int32_t status = zelk_get_feedback_settings(image, ZELK_UC_SIZE, places, capacity, &length);
    if (capacity >= 3) {
      CHECK(status == ZELK_OK && length == 3 && places[2] == 7);
    } else {
      /* The places start at 0 and the first stored code is 5, so a 0 here means that nothing was
         copied before the refusal. */
      CHECK(status == ZELK_OUT_OF_RANGE && length == 99 && places[0] == 0);
      CHECK(strcmp(zelk_last_error_parameter(), "feedbackAry") == 0);
      CHECK(strstr(zelk_last_error(), "fewer than the 3 stored") != NULL);
    }
    free(places);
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
    /* Only the upper limit decides. INT32_MIN and -1 count as accepted too, and the check below
       expects them to be stored at offset 8 unchanged. */
    const int accepted = count <= ZELK_MAXTILE;
    /* Negative counts, 0 and refused counts get one element. A negative count must therefore not
       lead the update to read tiles as if it were a large unsigned number. */
    const size_t real = count > 0 && accepted ? (size_t)count : 1;
    zelk_tavel_grid_position* tiles = elements_of(real, sizeof(zelk_tavel_grid_position));
    zelk_tavel_link_params* links = elements_of(real, sizeof(zelk_tavel_link_params));
    const zelk_tavel_layout_base basic = {count, 1, 1, 0.0};
    uint8_t* before = copy_of(image, ZELK_UC_SIZE);
    if (accepted) {
      /* Both sequences claim SIZE_MAX elements but hold only as many as the count needs. The
         count, not the claimed length, has to limit what is read. */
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
      /* One length varies while the other claims SIZE_MAX, then the other way round, so each
         sequence is tested by itself. */
      CHECK(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &two, tiles, length, links, SIZE_MAX) == ZELK_OK);
      CHECK(zelk_update_tavel_layout(image, ZELK_UC_SIZE, &two, tiles, SIZE_MAX, links, length) == ZELK_OK);
      CHECK(i32_at(image, 8) == 2 && i32_at(image, 22392 + 4) == 1);
    } else {
      uint8_t* before = copy_of(image, ZELK_UC_SIZE);
      char message[160];
      snprintf(message, sizeof message, "UpdateTavelLayout: layoutInfo holds %s elements, fewer than the 2",
               decimal(length).digits);
      /* The other sequence has a fitting length of 2, in this call and in the next, so the error
         can only be about the one that is too short. */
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
    const size_t capacity = lengths[k];
    const size_t real = capacity < 2 ? capacity : 2;
    zelk_tavel_grid_position* places = elements_of(real, sizeof(zelk_tavel_grid_position));
    zelk_tavel_layout_base basic = {-7, -7, -7, -7.0};
    size_t length = 99;
    const int32_t status = zelk_get_tavel_layout(image, ZELK_UC_SIZE, &basic, places, capacity, &length);
    if (capacity >= 2) {
      CHECK(status == ZELK_OK && length == 2 && basic.tavelCount == 2 && places[1].Logic_ID == 2);
    } else {
      /* The first stored tile has Logic_ID 1 and the places start at 0, so a copied tile would
         show. The -7 shows the same for the layout record. */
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
  /* A single image serves all the cases. The short lengths come first and must replace the pattern
     with zeros; from length 4 on the entries must appear. */
  uint8_t* image = patterned(ZELK_UC_SIZE);
  size_t lengths[kLengthCases];
  length_cases(4, lengths);
  for (int k = 0; k < kLengthCases; ++k) {
    zelk_sys_config settings;
    memset(&settings, 0, sizeof settings);
    for (int e = 0; e < 4; ++e) settings.EIPAddress[e] = 10 + e;
    settings.EIPAddressLength = lengths[k];
    CHECK(zelk_update_system_settings(image, ZELK_UC_SIZE, &settings) == ZELK_OK);
    /* The first and the last entry stand for the four: 10 at 80 and 13 at 92. A length of 5 or
       SIZE_MAX gives the same result as 4, as the record has no further entries to read. */
    CHECK(i32_at(image, 80) == (lengths[k] >= 4 ? 10 : 0) && i32_at(image, 92) == (lengths[k] >= 4 ? 13 : 0));
  }
  free(image);
}

/* Each test makes and frees its own images and leaves nothing for the next, so their order is
   free. */
void user_image_tests(void) {
  test_system_settings();
  test_glidon_settings_and_ext_vars();
  test_tavel_layout_and_finalize();
  test_feedback();
  test_feedback_lengths();
  test_tile_lengths();
  test_address_lengths();
}
