/* The trajectory and cam tables through the C ABI, current and v1.13: the
 * Updates and Gets, the lists that the Gets hand out, and the lengths and
 * counts of the records. Image bytes are read at the layout tables' offsets. */

#include "c_api_test.h"

/* The trajectory tables, current (table at byte 0, 8-byte header) and v1.13
 * (table at byte 120812, 4-byte header), through the same calls. */

static void check_trajectory_table(update_trajectories_fn update, get_trajectories_fn get, size_t size,
                                   size_t start, size_t header, const char* update_name) {
  /* More than one block of 1024 values and less than two, so each axis needs a second block that
     is only partly filled. */
  enum { kPoints = 1500 };
  uint8_t* image = patterned(size);
  /* The checks below rely on point p holding p + 0.125 * axis, seven values to a point: axis 2 of
     point 1499 is 1499.25. Such values are exact as floats, so they can be compared with ==. */
  double* points = numbered_points(kPoints);
  const uint8_t description[3] = {'a', 'b', 'c'};
  zelk_trajectory_data records[2];
  memset(records, 0, sizeof records);
  records[0].trajID = 7;
  records[0].timeIntervalSecs = 0.25;
  records[0].motionAxisMode = 2;
  /* Axes 0 and 2 leave a gap at 1, which shows that the image packs the active axes together while
     the records keep seven columns. */
  records[0].activeAxis[0] = 1;
  records[0].activeAxis[2] = 1;
  records[0].description = description;
  records[0].descriptionLength = 3;
  records[0].trajPoints = points;
  records[0].trajPointsLength = kPoints;
  records[1].trajID = 8;
  records[1].activeAxis[6] = 1;
  records[1].description = description;
  /* A length of 0 still needs a pointer: the same record is refused further down once its
     description is NULL. */
  records[1].descriptionLength = 0;
  records[1].trajPoints = points;
  records[1].trajPointsLength = 1;
  CHECK(update(image, size, 2, records, 2) == ZELK_OK);

  /* Descriptors of 280 bytes follow the header, 64 of them whatever the count, and the point pool
     comes after the last. In the current layout the pool therefore starts at 8 + 64 * 280 = 17928. */
  const size_t d0 = start + header;
  const size_t d1 = d0 + 280;
  const size_t pool = start + header + 64 * 280;
  CHECK(i32_at(image, start) == 2);
  CHECK(i32_at(image, d0) == 2 && i32_at(image, d0 + 4) == 2 && i32_at(image, d0 + 12) == 0);
  /* The list of axes starts at byte 12 and the list of start blocks at byte 40, in the same order:
     entry 1 is axis 2, whose values begin at block 2, because axis 0 used up blocks 0 and 1. */
  CHECK(i32_at(image, d0 + 16) == 2 && i32_at(image, d0 + 40) == 0 && i32_at(image, d0 + 44) == 2);
  CHECK(f32_at(image, d0 + 68) == 0.25f && i32_at(image, d0 + 72) == kPoints && i32_at(image, d0 + 76) == 7);
  CHECK(image[d0 + 80] == 'a' && image[d0 + 82] == 'c' && image[d0 + 83] == 0);
  CHECK(i32_at(image, d1) == 1 && i32_at(image, d1 + 12) == 6 && i32_at(image, d1 + 40) == 4);
  /* Axis 0 in blocks 0-1, axis 2 in blocks 2-3, the second trajectory in block 4. */
  CHECK(f32_at(image, pool) == 0.0f && f32_at(image, pool + 4 * 1024) == 1024.0f);
  /* Point 1499 is the last one stored; the value behind it in the same block has to be 0, not a
     leftover of the pattern. */
  CHECK(f32_at(image, pool + 4 * 1499) == 1499.0f && f32_at(image, pool + 4 * 1500) == 0.0f);
  /* Block 2 starts at value 2 * 1024 = 2048 and holds axis 2. Block 4 starts at 4096 and holds
     axis 6 of the second trajectory, whose only point gives 6 * 0.125 = 0.75. */
  CHECK(f32_at(image, pool + 4 * 2048) == 0.25f && f32_at(image, pool + 4 * (2048 + 1499)) == 1499.25f);
  CHECK(f32_at(image, pool + 4 * 4096) == 0.75f);

  zelk_trajectory_list* list = NULL;
  CHECK(get(image, size, &list) == ZELK_OK && list != NULL);
  const zelk_trajectory_data* items = NULL;
  size_t count = 0;
  CHECK(zelk_trajectory_list_items(list, &items, &count) == ZELK_OK && count == 2);
  CHECK(items[0].trajID == 7 && items[0].timeIntervalSecs == 0.25 && items[0].motionAxisMode == 2);
  CHECK(items[0].activeAxis[0] == 1 && items[0].activeAxis[1] == 0 && items[0].activeAxis[2] == 1);
  /* The description comes back as the full 200 bytes of its field with zeros behind the text, not
     with the 3 bytes that were passed in. */
  CHECK(items[0].descriptionLength == 200 && items[0].description[1] == 'b' && items[0].description[3] == 0);
  CHECK(items[0].trajPointsLength == kPoints && items[0].trajPoints[1499 * 7 + 2] == 1499.25);
  /* Axis 1 was not active, so its column reads 0.0. Point 1024 is the first value of the second
     block, which shows that the blocks are joined in order. */
  CHECK(items[0].trajPoints[1499 * 7 + 1] == 0.0 && items[0].trajPoints[1024 * 7] == 1024.0);
  CHECK(items[1].trajPointsLength == 1 && items[1].trajPoints[6] == 0.75 && items[1].trajPoints[0] == 0.0);

  /* A list is records an Update takes back: the same bytes again. */
  uint8_t* again = patterned(size);
  /* The items belong to the list, so this call has to come before the list is freed. Both images
     start from the same pattern, which makes the comparison cover bytes that Update does not write
     as well. */
  CHECK(update(again, size, (int32_t)count, items, count) == ZELK_OK);
  CHECK(memcmp(again, image, size) == 0);
  zelk_trajectory_list_free(list);
  free(again);

  /* Refusals change nothing. */
  uint8_t* before = copy_of(image, size);
  /* Both the count and the length are wrong here, as 65 also exceeds the two records; the limit on
     the count is reported first. */
  CHECK_FAILS(update(image, size, 65, records, 2), ZELK_OUT_OF_RANGE, "trajectoryCount", update_name);
  CHECK(strstr(zelk_last_error(), "trajectoryCount 65 exceeds the 64 trajectory descriptors") != NULL);
  CHECK_FAILS(update(image, size, 3, records, 2), ZELK_OUT_OF_RANGE, "trajectoryData", update_name);
  CHECK_FAILS(update(image, size, 1, NULL, 0), ZELK_MISSING_ARGUMENT, "trajectoryData", update_name);
  /* One field is broken at a time and put back afterwards, so that each call can fail only for its
     own reason. The first record is still valid here, yet nothing of it may reach the image. */
  records[1].description = NULL;
  CHECK_FAILS(update(image, size, 2, records, 2), ZELK_MISSING_ARGUMENT, "trajectoryData", update_name);
  CHECK(strstr(zelk_last_error(), ": trajectoryData[1].description is absent (NULL)") != NULL);
  records[1].description = description;
  records[0].trajPoints = NULL;
  CHECK_FAILS(update(image, size, 2, records, 2), ZELK_MISSING_ARGUMENT, "trajectoryData", update_name);
  CHECK(strstr(zelk_last_error(), ": trajectoryData[0].trajPoints is absent (NULL)") != NULL);
  records[0].trajPoints = points;
  /* One more than the 1792 * 1024 = 1835008 values of the pool. The array holds just 1500 points,
     so the refusal must come before any of them is read. */
  records[0].trajPointsLength = 1835009;
  CHECK_FAILS(update(image, size, 1, records, 1), ZELK_OUT_OF_RANGE, "trajectoryData", update_name);
  /* With a count of 0 and no records, the image is the only argument left to blame in this call
     and the next. */
  CHECK_FAILS(update(NULL, size, 0, NULL, 0), ZELK_MISSING_ARGUMENT, "VornUserConfig", update_name);
  CHECK_FAILS(update(image, size - 1, 0, NULL, 0), ZELK_OUT_OF_RANGE, "VornUserConfig", update_name);
  /* One comparison covers all the refusals since the copy was taken. */
  CHECK(memcmp(image, before, size) == 0);

  /* A count of 0 needs no records, and clears the table. */
  CHECK(update(image, size, 0, NULL, 0) == ZELK_OK);
  /* Value 1024 of the pool held 1024.0 before, so a 0 here shows that the points are wiped along
     with the count and the descriptor. */
  CHECK(i32_at(image, start) == 0 && i32_at(image, d0) == 0 && f32_at(image, pool + 4 * 1024) == 0.0f);

  /* Gets refuse a corrupt table and leave the caller's pointer alone. */
  zelk_trajectory_list* const sentinel = (zelk_trajectory_list*)&count;
  list = sentinel;
  /* A negative stored count has its own status, apart from the one for a value that is too large. */
  put_i32(image, start, -1);
  CHECK(get(image, size, &list) == ZELK_NEGATIVE_LENGTH && list == sentinel);
  CHECK(strcmp(zelk_last_error_parameter(), "VornUserConfig") == 0);
  /* A count of 1 is needed for the first descriptor to be looked at; its axis_count of 8 is then
     one more than the seven axes. */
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

/* Takes a cam table through the same stages as check_trajectory_table: update, bytes, get, the
   same update again, refusals, corrupt image. A cam has a single row of values, so its descriptor
   of 224 bytes holds one start block instead of a list. */
static void check_cam_table(update_cams_fn update, get_cams_fn get, size_t size, size_t start, size_t header,
                            const char* update_name) {
  /* Two full blocks and one value, so the first cam takes three blocks and the second starts at
     block 3. */
  enum { kValues = 2049 };
  uint8_t* image = patterned(size);
  double* values = malloc(sizeof(double) * kValues);
  for (size_t p = 0; p < kValues; ++p) values[p] = 0.5 * (double)p;
  const uint8_t description[2] = {'c', 'd'};
  zelk_cam_data records[2];
  memset(records, 0, sizeof records);
  records[0].camID = 3;
  records[0].posIntervalm = 0.001;
  records[0].accelFactor = 2.0;
  records[0].velFactor = 4.0;
  records[0].description = description;
  records[0].descriptionLength = 2;
  records[0].camPoints = values;
  records[0].camPointsLength = kValues;
  records[1].camID = 4;
  records[1].description = description;
  records[1].camPoints = values;
  /* A cam without values is accepted as long as its pointer is not NULL, and it still receives a
     start block. */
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
  /* The image stores velFactor at byte 16 ahead of accelFactor at byte 20, the reverse of the
     order in which the record is filled above. The different values 4 and 2 would expose a swap. */
  CHECK(i32_at(image, d0 + 12) == 3 && f32_at(image, d0 + 16) == 4.0f && f32_at(image, d0 + 20) == 2.0f);
  CHECK(image[d0 + 24] == 'c' && image[d0 + 25] == 'd' && image[d0 + 26] == 0);
  CHECK(i32_at(image, d1) == 3 && i32_at(image, d1 + 8) == 0 && i32_at(image, d1 + 12) == 4);
  /* Values 1023 and 2048 are the last of block 0 and the first of block 2: half of 1023 is 511.5
     and half of 2048 is 1024. */
  CHECK(f32_at(image, pool + 4 * 1023) == 511.5f && f32_at(image, pool + 4 * 2048) == 1024.0f);
  CHECK(f32_at(image, pool + 4 * 2049) == 0.0f);

  zelk_cam_list* list = NULL;
  CHECK(get(image, size, &list) == ZELK_OK);
  const zelk_cam_data* items = NULL;
  size_t count = 0;
  CHECK(zelk_cam_list_items(list, &items, &count) == ZELK_OK && count == 2);
  /* The interval was narrowed to a float on the way in, so it returns as the double nearest to
     nothing but that float, not as 0.001 itself. */
  CHECK(items[0].camID == 3 && items[0].posIntervalm == (double)interval && items[0].velFactor == 4.0);
  CHECK(items[0].camPointsLength == kValues && items[0].camPoints[2048] == 1024.0);
  /* The pointer must not be NULL even without values, because Update refuses a record whose
     camPoints is NULL and the items are handed to it next. */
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
  /* This record has a length of 0, and the missing pointer is refused all the same. The records
     are not used again, so the field stays NULL. */
  records[1].camPoints = NULL;
  CHECK_FAILS(update(image, size, 2, records, 2), ZELK_MISSING_ARGUMENT, "camData", update_name);
  CHECK(strstr(zelk_last_error(), ": camData[1].camPoints is absent (NULL)") != NULL);
  CHECK(memcmp(image, before, size) == 0);

  zelk_cam_list* const sentinel = (zelk_cam_list*)&count;
  list = sentinel;
  put_i32(image, d0 + 8, -2);
  CHECK(get(image, size, &list) == ZELK_NEGATIVE_LENGTH && list == sentinel);
  CHECK(strstr(zelk_last_error(), "stored point_count -2 is negative") != NULL);
  /* Three bytes are too few even for the count at the start of a table, so the length has to be
     checked before anything is read. */
  CHECK(get(image, 3, &list) == ZELK_OUT_OF_RANGE && list == sentinel);
  free(before);
  free(values);
  free(image);
}

/* Covers what the table checks leave out: the list calls without a list, a list without items and
   the list calls without an output. */
static void test_lists(void) {
  const zelk_trajectory_data* items = NULL;
  size_t count = 0;
  CHECK_FAILS(zelk_trajectory_list_items(NULL, &items, &count), ZELK_MISSING_ARGUMENT, "list",
              "zelk_trajectory_list_items: list is absent");
  const zelk_cam_data* cams = NULL;
  CHECK_FAILS(zelk_cam_list_items(NULL, &cams, &count), ZELK_MISSING_ARGUMENT, "list",
              "zelk_cam_list_items:");
  zelk_trajectory_list_free(NULL);
  zelk_cam_list_free(NULL);

  /* An empty table gives an empty list. */
  uint8_t* image = calloc(ZELK_TRAJ_SIZE, 1);
  zelk_trajectory_list* list = NULL;
  CHECK(zelk_get_trajectory_settings(image, ZELK_TRAJ_SIZE, &list) == ZELK_OK);
  /* Any value but 0 will do, so that the 0 checked next must have been written by the call. */
  count = 5;
  CHECK(zelk_trajectory_list_items(list, &items, &count) == ZELK_OK && count == 0);
  CHECK_FAILS(zelk_trajectory_list_items(list, NULL, &count), ZELK_MISSING_ARGUMENT, "items",
              "zelk_trajectory_list_items:");
  CHECK_FAILS(zelk_trajectory_list_items(list, &items, NULL), ZELK_MISSING_ARGUMENT, "count",
              "zelk_trajectory_list_items:");
  zelk_trajectory_list_free(list);
  free(image);
}

/* trajPoints, camPoints and the descriptions of both kinds of record, in
 * one table through the current and the v1.13 calls. */
void check_point_lengths(update_trajectories_fn update, size_t size, size_t start, size_t header,
                         const char* operation) {
  /* The pool has 1792 blocks of 1024 values, 1835008 in all. */
  enum { kPoolPoints = 1792 * 1024 };
  const size_t d0 = start + header;
  uint8_t* image = patterned(size);
  size_t lengths[kLengthCases];
  length_cases(kPoolPoints, lengths);
  for (int k = 0; k < kLengthCases; ++k) {
    const size_t length = lengths[k];
    const int accepted = length <= kPoolPoints;
    /* An accepted trajectory gets all its rows, at the limit 1835008 * 7 doubles or about 103 MB.
       A refused one gets a single row, so reading as far as its length claims would leave the
       block. */
    double* points = elements_of(accepted ? ZELK_MAXDOF * length : ZELK_MAXDOF, sizeof(double));
    points[0] = 2.5;
    static const uint8_t kNoBytes[1] = {0};
    zelk_trajectory_data record;
    memset(&record, 0, sizeof record);
    record.activeAxis[0] = 1; /* one axis: the longest accepted trajectory fills the pool exactly */
    record.description = kNoBytes;
    record.trajPoints = points;
    record.trajPointsLength = length;
    /* Taken anew in each round, because an accepted case changes the image. */
    uint8_t* before = copy_of(image, size);
    if (accepted) {
      CHECK(update(image, size, 1, &record, 1) == ZELK_OK);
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
    /* Only the bytes that may be read exist, however large the length passed along with them. */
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
    /* Checks both sides of the cut: a length of 199 leaves 'q' in byte 198 and 0 in byte 199. The
       guards skip the byte before the field when nothing was stored, and the next descriptor's
       first byte when all 200 are filled. */
    CHECK(real == 0 || image[d0 + 80 + real - 1] == 'q');
    CHECK(real == 200 || image[d0 + 80 + real] == 0);
    free(text);
  }
  free(image);
}

/* Tells three outcomes apart: a cam that is stored, one that is accepted without being stored, and
   one that is refused. The limit for a refusal is what the 32-bit point_count can hold, not the
   size of the pool. */
static void check_cam_lengths(update_cams_fn update, size_t size, size_t start, size_t header,
                              const char* operation) {
  const size_t d0 = start + header;
  uint8_t* image = patterned(size);
  size_t lengths[kLengthCases];
  length_cases(INT32_MAX, lengths);
  for (int k = 0; k < kLengthCases; ++k) {
    const size_t length = lengths[k];
    /* Up to the limit a cam is accepted, but one longer than the pool's
     * 262144 values is the pool-full stop: none of its values is read. */
    const int accepted = length <= INT32_MAX;
    const int stored = length <= 256 * 1024;
    /* A cam that does not fit the pool has just one value behind its pointer, so the call must
       decide by the length alone. */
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
      /* With 262145 values the table ends up with a count of 0, although descriptor 0 does record
         the length of the cam that did not fit. */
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
    /* The description starts at byte 24 of a cam's descriptor, and its 200 bytes reach to the end
       at 224. */
    CHECK(real == 0 || image[d0 + 24 + real - 1] == 'r');
    CHECK(real == 200 || image[d0 + 24 + real] == 0);
    free(text);
  }
  free(image);
}

/* The record counts and the lengths of the record sequences: a sequence may
 * be as long as it likes, and only the records that the count names are read;
 * a count that is refused reads none. */
void check_record_counts(update_trajectories_fn update, size_t size, size_t start, const char* operation) {
  uint8_t* image = patterned(size);
  int32_t counts[kCountCases];
  count_cases(ZELK_MAXTRAJNUM, counts);
  for (int k = 0; k < kCountCases; ++k) {
    const int32_t count = counts[k];
    /* There is no lower limit: a count below 0 is accepted as well and stored as it is, although a
       Get refuses a stored -1. */
    const int accepted = count <= ZELK_MAXTRAJNUM;
    /* A count of 64 gets 64 records, while 65 gets only one, as a refused count must not lead to
       any being read. */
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
      /* SIZE_MAX claims far more records than exist, so the loop over them has to be bound by the
         count. Multiplying that length by the size of a record would overflow. */
      CHECK(update(image, size, count, records, SIZE_MAX) == ZELK_OK);
      CHECK(i32_at(image, start) == count);
      /* Without a record to read, NULL is fine whatever the length says. */
      if (count <= 0) CHECK(update(image, size, count, NULL, SIZE_MAX) == ZELK_OK);
    } else {
      char message[200];
      snprintf(message, sizeof message, "%s: trajectoryCount %s exceeds the 64 trajectory descriptors",
               operation, signed_decimal(count).digits);
      CHECK_FAILS(update(image, size, count, records, SIZE_MAX), ZELK_OUT_OF_RANGE, "trajectoryCount",
                  message);
      CHECK(memcmp(image, before, size) == 0);
    }
    free(before);
    free(records);
  }

  /* Now the other way round: the count stays at 1 and the length of the sequence varies. Only a
     length of 0 is too short, and a longer one must not lead past the single record. */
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

/* Holds the cam calls to the rule of check_record_counts: up to 64 the count is stored as given,
   beyond that the image stays as it was. */
static void check_cam_counts(update_cams_fn update, size_t size, size_t start, const char* operation) {
  uint8_t* image = patterned(size);
  int32_t counts[kCountCases];
  count_cases(ZELK_MAXTRAJNUM, counts);
  for (int k = 0; k < kCountCases; ++k) {
    const int32_t count = counts[k];
    const int accepted = count <= ZELK_MAXTRAJNUM;
    /* As with the trajectories, a refused count has a single record behind it. */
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

/* Runs each check on both layouts, which differ for it only in the image size, the start of the
   table and the length of its header. The table checks take the operation's name with its colon;
   the count checks add the colon when they build a message. */
void motion_table_tests(void) {
  check_trajectory_table(zelk_update_trajectory_settings, zelk_get_trajectory_settings, ZELK_TRAJ_SIZE, 0, 8,
                         "UpdateTrajectorySettings:");
  check_trajectory_table(zelk_update_trajectory_settings_v113, zelk_get_trajectory_settings_v113,
                         kV113TrajSize, 120812, 4, "UpdateTrajectorySettingsV113:");
  check_cam_table(zelk_update_cam_settings, zelk_get_cam_settings, ZELK_CAM_SIZE, 0, 8, "UpdateCamSettings:");
  /* The v1.13 cam table begins where the trajectory table ends: 120812 + 4 + 64 * 280 + 1835008 *
     4 = 7478768. */
  check_cam_table(zelk_update_cam_settings_v113, zelk_get_cam_settings_v113, ZELK_V113_SIZE, 7478768, 4,
                  "UpdateCamSettingsV113:");
  test_lists();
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
}
