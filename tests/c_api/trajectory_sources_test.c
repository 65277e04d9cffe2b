/* Trajectory points from elsewhere than the records' trajPoints, through
 * the C ABI: the array path (one array per axis) and the Update whose points
 * a caller's function hands out, pass by pass. */

#include "c_api_test.h"

/* ---------------------------------------------------------------------------
 * The array path and the Update whose points come through a function: the
 * same bytes as the Update of the same points, read at their offsets. */

enum { kPoolPoints = 1792 * 1024, kTrajPool = 8 + 64 * 280 };

/* The points a row function hands out: those of the record's trajPoints, so
 * that the rows Update can stand in for the plain one. Each call must be a
 * pass of at most 256 points, in order, and never past the record's points. */
static const zelk_trajectory_data* g_row_records;
/* Counts the passes across updates until a test sets it back to 0. Its address doubles as the
   context argument, so rows_from_records can tell whether the library hands the context through
   unchanged. */
static size_t g_row_calls;
/* For each trajectory, the index the next pass must start at. update_by_rows zeroes it before an
   update, since every update starts again at point 0. */
static size_t g_row_next[ZELK_MAXTRAJNUM];
/* Number of passes that broke a rule. The row functions can't stop the update, so they count here
   and the test checks for 0 afterwards. */
static int g_row_faults;

/* Answers one pass from g_row_records, which update_by_rows must have set first. It checks the
   arguments, notes where the next pass has to begin, then copies the points as they lie in
   trajPoints, seven values each. */
static void ZELK_CALL rows_from_records(void* context, size_t trajectory, size_t first, size_t count,
                                        double* values) {
  const zelk_trajectory_data* record = &g_row_records[trajectory];
  /* The whole condition adds 0 or 1, so a pass that breaks several rules counts once. For 1500
     points the accepted passes start at 0, 256, 512, 768, 1024 and 1280; the last has 220 points,
     and 1280 + 220 = 1500 just meets the record's length. */
  g_row_faults += context != (void*)&g_row_calls || count == 0 || count > 256 || first % 256 != 0 ||
                  first != g_row_next[trajectory] || first + count > record->trajPointsLength;
  g_row_next[trajectory] = first + count;
  ++g_row_calls;
  /* A point takes ZELK_MAXDOF doubles, so the pass that starts at point 256 copies from double 256
     * 7 = 1792. */
  memcpy(values, record->trajPoints + first * ZELK_MAXDOF, sizeof(double) * ZELK_MAXDOF * count);
}

/* Gives the rows update the parameters of the plain one, so that checks written for the plain
   update can run on it too. It resets g_row_next but neither g_row_calls nor g_row_faults; a test
   that reads those has to zero them itself. */
static int32_t update_by_rows(uint8_t* image, size_t size, int32_t count, const zelk_trajectory_data* records,
                              size_t records_length) {
  g_row_records = records;
  memset(g_row_next, 0, sizeof g_row_next);
  return zelk_update_trajectory_settings_rows(image, size, count, records, records_length, rows_from_records,
                                              &g_row_calls);
}

/* Stores the same two records by both paths and compares the images, then goes through refusals
   and the cases in which no pass is needed. Axes 0 and 5 are active in the first record, which
   makes axis 5 the second one stored. */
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
  /* The second record's points begin at point 9 of the shared array, so its only value on axis 6
     is 9 + 6 / 8 = 9.75. Its descriptionLength stays 0, yet the pointer is set, because an absent
     description is refused even at length 0. */
  records[1].trajPoints = points + ZELK_MAXDOF * 9;
  records[1].trajPointsLength = 1;
  /* Both images start from the same pattern. Bytes that neither update writes therefore compare
     equal, and a byte that just one of them writes shows in the memcmp. */
  uint8_t* plain = patterned(ZELK_TRAJ_SIZE);
  uint8_t* by_rows = patterned(ZELK_TRAJ_SIZE);
  CHECK(zelk_update_trajectory_settings(plain, ZELK_TRAJ_SIZE, 2, records, 2) == ZELK_OK);
  g_row_calls = 0;
  g_row_faults = 0;
  CHECK(update_by_rows(by_rows, ZELK_TRAJ_SIZE, 2, records, 2) == ZELK_OK);
  CHECK(memcmp(plain, by_rows, ZELK_TRAJ_SIZE) == 0);
  /* Six passes for 1500 points, one for 1; axis 5 in blocks 2-3, the second trajectory in block 4. */
  CHECK(g_row_calls == 7 && g_row_faults == 0 && g_row_next[0] == kPoints && g_row_next[1] == 1);
  /* A block holds 1024 floats. Axis 0 needs two for 1500 points, so axis 5 starts at float 2 *
     1024 = 2048, and its last point is 1499 + 5 / 8 = 1499.625. The second trajectory follows at 4
     * 1024 = 4096. These eighths are exact in a float, so == is enough. */
  CHECK(f32_at(by_rows, kTrajPool + 4 * (2048 + 1499)) == 1499.625f);
  CHECK(f32_at(by_rows, kTrajPool + 4 * 4096) == 9.75f);

  /* Refusals call no function and change nothing; trajPoints is not needed. */
  uint8_t* before = copy_of(by_rows, ZELK_TRAJ_SIZE);
  g_row_calls = 0;
  /* Called directly, since update_by_rows would supply a function. */
  CHECK_FAILS(zelk_update_trajectory_settings_rows(by_rows, ZELK_TRAJ_SIZE, 2, records, 2, NULL, NULL),
              ZELK_MISSING_ARGUMENT, "rows", "UpdateTrajectorySettings: rows is absent (NULL)");
  records[1].description = NULL;
  CHECK_FAILS(update_by_rows(by_rows, ZELK_TRAJ_SIZE, 2, records, 2), ZELK_MISSING_ARGUMENT, "trajectoryData",
              "UpdateTrajectorySettings: trajectoryData[1].description is absent (NULL)");
  records[1].description = description;
  /* One point more than the pool holds: 1792 * 1024 + 1 = 1835009. The array behind trajPoints is
     far shorter, so the length has to be refused before a point is asked for. */
  records[1].trajPointsLength = kPoolPoints + 1;
  CHECK_FAILS(update_by_rows(by_rows, ZELK_TRAJ_SIZE, 2, records, 2), ZELK_OUT_OF_RANGE, "trajectoryData",
              "UpdateTrajectorySettings: trajectoryData[1].trajPoints length 1835009 exceeds");
  /* g_row_calls was zeroed before the first refusal, so this one check covers all three: the
     second record's faults are found before the first record's points are requested. */
  CHECK(g_row_calls == 0 && memcmp(by_rows, before, ZELK_TRAJ_SIZE) == 0);
  records[1].trajPointsLength = 1;
  records[0].trajPoints = NULL;
  records[1].trajPoints = NULL;
  /* With a count of 0 neither record's points are wanted, so both may be NULL. The call goes
     straight to the library and g_row_calls must still be 0. */
  CHECK(zelk_update_trajectory_settings_rows(by_rows, ZELK_TRAJ_SIZE, 0, records, 2, rows_from_records,
                                             &g_row_calls) == ZELK_OK);
  CHECK(g_row_calls == 0 && i32_at(by_rows, 0) == 0);
  /* A trajectory stored on no axis needs none of its points. */
  records[0].trajPoints = points;
  records[0].activeAxis[0] = 0;
  records[0].activeAxis[5] = 0;
  /* Just the first record is passed, as the second still has no trajPoints. Its point count of
     1500 is stored in the descriptor although no axis takes a value and no pass is made. */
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
/* A copy by value, made before the update starts. The row function reads lengths and points from
   here, so its own changes to the caller's records can't alter what it hands out. */
static zelk_trajectory_data g_given_records[3];
static uint8_t* g_changed_image;
static size_t g_changed_description_at;

/* Serves the points from g_given_records and, during the very first pass, overwrites records 1 and
   2 of the caller. By then the update has begun but hasn't asked for the points of those two, so
   values read again from the caller's array would end up in the image or cause a failure. */
static void ZELK_CALL rows_that_change_records(void* context, size_t trajectory, size_t first, size_t count,
                                               double* values) {
  (void)context;
  const zelk_trajectory_data* given = &g_given_records[trajectory];
  g_row_faults += trajectory > 2 || first + count > given->trajPointsLength;
  /* Once a fault is counted nothing is copied, because the index or range can't be relied on. The
     test zeroes g_row_faults before each update; a leftover count would silence the function from
     the start. */
  if (g_row_faults != 0) return;
  memcpy(values, given->trajPoints + first * ZELK_MAXDOF, sizeof(double) * ZELK_MAXDOF * count);
  /* The changes are made once, after the first pass of trajectory 0 has received its points. */
  if (trajectory != 0 || first != 0) return;
  zelk_trajectory_data* later = g_changed_records;
  later[1].description = NULL;
  later[1].descriptionLength = 200;
  later[1].trajPointsLength = (size_t)kPoolPoints + 1;
  later[1].trajID = -1;
  /* Into the image, overlapping the place where this very description goes. */
  later[2].description = g_changed_image + g_changed_description_at - 16;
  later[2].descriptionLength = 200;
  later[2].trajPointsLength = 300;
  memset(later[2].activeAxis, 1, sizeof later[2].activeAxis);
}

/* Runs the same scenario on two image layouts. The plain update of the untouched records gives the
   expected image, and the rows update must match it although its records change under way. */
static void test_rows_that_change_later_records(void) {
  typedef int32_t (*rows_update_fn)(uint8_t*, size_t, int32_t, const zelk_trajectory_data*, size_t,
                                    zelk_trajectory_rows_fn, void*);
  /* start is the offset of the stored trajectory count and header the distance from there to the
     first descriptor. The descriptors so begin at 0 + 8 = 8 in one layout and at 120812 + 4 =
     120816 in the other. */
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
    /* The three records differ in id (10, 11, 12), in their one active axis (0, 1, 2) and in
       length (600, 500, 400), so a mix-up between them shows. They can share one points array
       because the updates only read it. */
    for (int i = 0; i < 3; ++i) {
      records[i].trajID = 10 + i;
      records[i].activeAxis[i] = 1;
      records[i].description = i == 0 ? first_description : later_description;
      records[i].descriptionLength = i == 0 ? 2 : 3;
      records[i].trajPointsLength = (size_t)(kPoints - 100 * i);
      records[i].trajPoints = points;
    }
    memcpy(g_given_records, records, sizeof records);
    uint8_t* expected = patterned(size);
    /* Has to run before the rows update, which leaves records 1 and 2 altered. */
    CHECK(tables[t].plain(expected, size, 3, records, 3) == ZELK_OK);

    uint8_t* image = patterned(size);
    g_changed_records = records;
    g_changed_image = image;
    /* Offset of the description in the third descriptor: two descriptors of 280 bytes further on,
       then 80 bytes in. With d0 = 8 that is 648. The row function points the third record's
       description 16 bytes before it. */
    g_changed_description_at = d0 + 2 * 280 + 80;
    g_row_faults = 0;
    CHECK(tables[t].rows(image, size, 3, records, 3, rows_that_change_records, NULL) == ZELK_OK);
    CHECK(g_row_faults == 0);
    CHECK(records[1].description == NULL); /* the function did change them */
    CHECK(memcmp(image, expected, size) == 0);
    /* What was checked, at the descriptors' offsets: ids, point counts, axes, descriptions. */
    CHECK(i32_at(image, tables[t].start) == 3);
    CHECK(i32_at(image, d0 + 280 + 76) == 11 && i32_at(image, d0 + 280 + 72) == kPoints - 100);
    CHECK(i32_at(image, d0 + 280) == 1 && i32_at(image, d0 + 280 + 12) == 1);
    /* The byte after the three letters must be 0. The pattern the image started with isn't 0
       there, so this shows that the rest of the field is cleared and not merely left alone. */
    CHECK(image[d0 + 280 + 80] == 'x' && image[d0 + 280 + 82] == 'z' && image[d0 + 280 + 83] == 0);
    CHECK(i32_at(image, d0 + 560) == 1 && i32_at(image, d0 + 560 + 12) == 2);
    CHECK(i32_at(image, d0 + 560 + 72) == kPoints - 200);
    CHECK(image[d0 + 560 + 80] == 'x' && image[d0 + 560 + 82] == 'z' && image[d0 + 560 + 83] == 0);
    free(image);
    free(expected);
  }
  free(points);
}

/* Checks the array path against the plain update, then the Get, the refusals, an input that lies
   inside the image, and a trajectory without points. The steps build on each other: the image
   stored first is the one the later steps read, damage and restore. */
static void test_trajectory_axes(void) {
  enum { kPoints = 1500, kRoom = 1600 };
  double* points = numbered_points(kPoints);
  double* axes[ZELK_MAXDOF];
  for (size_t a = 0; a < ZELK_MAXDOF; ++a) {
    axes[a] = malloc(sizeof(double) * kPoints);
    /* Turns the point-after-point order into one array per axis, so both paths get the same
       numbers. */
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
  /* The plain update needs trajPoints, so it runs before the pointer is taken away. */
  CHECK(zelk_update_trajectory_settings(plain, ZELK_TRAJ_SIZE, 1, &record, 1) == ZELK_OK);
  /* trajPoints is not read, nor the array of an axis that is not active. */
  const double* from[ZELK_MAXDOF] = {axes[0], NULL, axes[2], NULL, NULL, NULL, NULL};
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
    for (size_t p = 0; p < kRoom; ++p) into[a][p] = -1.0;
  }
  /* Keeps the array of axis 4 while its slot is NULL. It serves to show that a skipped axis is
     left alone, and it goes back into the slot later so that the final loop frees it. */
  double* const skipped = into[4];
  into[4] = NULL;
  size_t count = 0;
  CHECK(zelk_get_trajectory_axes(image, ZELK_TRAJ_SIZE, 0, into, kRoom, &count) == ZELK_OK &&
        count == kPoints);
  /* 1024.25 is the first value in the second block of axis 2, so the Get must go on correctly from
     one block to the next. */
  CHECK(into[0][0] == 0.0 && into[0][1499] == 1499.0 && into[2][1024] == 1024.25 && into[2][1499] == 1499.25);
  /* Axes 1 and 6 aren't stored. They read as 0.0 for each point rather than keeping the -1.0 they
     were filled with. */
  CHECK(into[1][0] == 0.0 && into[1][1499] == 0.0 && into[6][700] == 0.0);
  CHECK(into[0][1500] == -1.0 && into[1][1500] == -1.0 && skipped[0] == -1.0);
  double* const none[ZELK_MAXDOF] = {NULL, NULL, NULL, NULL, NULL, NULL, NULL};
  count = 0;
  /* Without an array there is nothing to make room for, so a capacity of 0 passes and the call
     just reports the number of points. */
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
  /* Axis 1 has an array it doesn't need, while active axis 2 has none. The error names index 2,
     the axis itself and not its place among the stored ones. */
  const double* missing[ZELK_MAXDOF] = {axes[0], axes[1], NULL, NULL, NULL, NULL, NULL};
  CHECK_FAILS(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE, &record, missing, 1), ZELK_MISSING_ARGUMENT,
              "axisValues", "UpdateTrajectoryAxes: axisValues[2] is absent (NULL)");
  CHECK_FAILS(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE - 1, &record, from, 1), ZELK_OUT_OF_RANGE,
              "VornUserConfig", "UpdateTrajectoryAxes: VornUserConfig holds 7357959 bytes");
  CHECK(memcmp(image, before, ZELK_TRAJ_SIZE) == 0);
  /* A value that no successful Get here would give. It is compared after the last refusal, so one
     check covers them all. */
  count = 99;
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
  CHECK_FAILS(zelk_get_trajectory_axes(image, ZELK_TRAJ_SIZE, 0, inside, kRoom, &count), ZELK_OUT_OF_RANGE,
              "axisValues", "GetTrajectoryAxes: axisValues[3] overlaps the image");
  /* Writes an axis count of 8 into the first descriptor, one more than the seven axes. The 2 goes
     back in before the comparison with the earlier copy, which would fail otherwise. */
  put_i32(image, 8, 8);
  CHECK_FAILS(zelk_get_trajectory_axes(image, ZELK_TRAJ_SIZE, 0, into, kRoom, &count), ZELK_OUT_OF_RANGE,
              "VornUserConfig", "GetTrajectoryAxes: ");
  CHECK(strstr(zelk_last_error(), "axis_count 8 lies outside 0 to 7") != NULL);
  put_i32(image, 8, 2);
  CHECK(count == 99 && into[0][0] == -1.0 && into[6][0] == -1.0 &&
        memcmp(image, before, ZELK_TRAJ_SIZE) == 0);

  /* An axis's array inside the image it updates: the image ends as a copy of
   * the inputs would leave it. */
  memcpy(image + kTrajPool + 8 * 1024, axes[2], sizeof(double) * kPoints);
  /* The input starts at float 2048 of the pool, exactly where the floats of axis 2 go. It is 1500
     * 8 = 12000 bytes long and the stored floats just 6000, so the match with the plain image also
     demands that the rest of the doubles be overwritten. */
  const double* viewing[ZELK_MAXDOF] = {
      axes[0], NULL, (const double*)(const void*)(image + kTrajPool + 8 * 1024), NULL, NULL, NULL, NULL};
  CHECK(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE, &record, viewing, kPoints) == ZELK_OK);
  CHECK(memcmp(plain, image, ZELK_TRAJ_SIZE) == 0);

  /* No points need no arrays. */
  const double* const no_values[ZELK_MAXDOF] = {NULL, NULL, NULL, NULL, NULL, NULL, NULL};
  CHECK(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE, &record, no_values, 0) == ZELK_OK);
  /* The arrays in into are present but have a capacity of 0, which is enough for 0 points. */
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
    /* A refused length gets an array of one element only. The refusal must therefore come before
       the values are read. For length 0 there is still one element, so the next line may write to
       it. */
    double* values = elements_of(accepted ? length : 1, sizeof(double));
    values[0] = 2.5;
    const double* from[ZELK_MAXDOF] = {NULL, NULL, NULL, values, NULL, NULL, NULL};
    uint8_t* before = copy_of(image, ZELK_TRAJ_SIZE);
    if (accepted) {
      CHECK(zelk_update_trajectory_axes(image, ZELK_TRAJ_SIZE, &record, from, length) == ZELK_OK);
      /* Length 0 comes first, on the patterned image, so 0.0 here means that the pool was cleared. */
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
    /* The arrays never hold more than the 3 stored points, even when the capacity claims SIZE_MAX.
       A Get that filled the claimed room would run past their end. */
    const size_t real = capacity < 3 ? capacity : 3;
    double* stored = elements_of(real, sizeof(double));
    double* unstored = elements_of(real, sizeof(double));
    if (real > 0) unstored[0] = -1.0;
    double* const into[ZELK_MAXDOF] = {unstored, NULL, NULL, stored, NULL, NULL, NULL};
    size_t count = 99;
    const int32_t status = zelk_get_trajectory_axes(image, ZELK_TRAJ_SIZE, 0, into, capacity, &count);
    if (capacity >= 3) {
      /* Axis 0 isn't stored, so its -1.0 must turn into 0.0, while axis 3 ends with the third
         value, 7.0. */
      CHECK(status == ZELK_OK && count == 3 && stored[2] == 7.0 && unstored[0] == 0.0);
    } else {
      char message[200];
      /* The message names axisValues[0] although only axis 3 is stored: a wanted array needs room
         for the points whether its axis is stored or not. */
      snprintf(message, sizeof message,
               "GetTrajectoryAxes: axisValues[0] has room for %s values, fewer than the 3 points of the "
               "trajectory",
               decimal(capacity).digits);
      CHECK(status == ZELK_OUT_OF_RANGE && count == 99 && strcmp(zelk_last_error(), message) == 0);
      CHECK(strcmp(zelk_last_error_parameter(), "axisValues") == 0 && (real == 0 || unstored[0] == -1.0));
    }
    free(unstored);
    free(stored);
  }
  free(image);
}

/* The first two calls run the shared length and count checks on the rows update by way of
   update_by_rows. The row counters they leave behind don't matter, since test_trajectory_rows
   zeroes them before it reads them. */
void trajectory_source_tests(void) {
  check_point_lengths(update_by_rows, ZELK_TRAJ_SIZE, 0, 8, "UpdateTrajectorySettings");
  check_record_counts(update_by_rows, ZELK_TRAJ_SIZE, 0, "UpdateTrajectorySettings");
  test_trajectory_rows();
  test_rows_that_change_later_records();
  test_trajectory_axes();
  test_trajectory_axes_lengths();
}
