/* What the C ABI's test programs share: the checks, byte access at literal
 * offsets independent of the library, buffers, and the cases of lengths and
 * counts from the whole range of their types. Each area's tests live in a
 * file of their own (library, user_image, motion_tables, trajectory_sources,
 * buffers); main.c runs the area named on its command line. */
#ifndef ZELK_C_API_TEST_H
#define ZELK_C_API_TEST_H

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zelk/zelk.h"

/* Checks that failed, over the whole run. */
extern int failures;

/* Where the v1.13 image's trajectory block ends and its cam block begins,
 * as the layout places it: what the v1.13 trajectory operations need. */
enum { kV113TrajSize = 7478768 };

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
int32_t i32_at(const uint8_t* image, size_t offset);
float f32_at(const uint8_t* image, size_t offset);
double f64_at(const uint8_t* image, size_t offset);
void put_i32(uint8_t* image, size_t offset, int32_t value);
void put_f64(uint8_t* image, size_t offset, double value);

/* A buffer of `size` bytes filled with a pattern, so that untouched bytes show. */
uint8_t* patterned(size_t size);
/* `count` points of seven values, point after point: p + a/8 on axis a. */
double* numbered_points(size_t count);
uint8_t* copy_of(const uint8_t* image, size_t size);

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
#define LARGE_LENGTH_B ((size_t)1 << 63)
#else
#define LARGE_LENGTH_A (((size_t)1 << 31) + 1)
#define LARGE_LENGTH_B (SIZE_MAX - 1)
#endif
#define TWO_TO_31 ((size_t)1 << 31)

enum { kLengthCases = 8 };

/* 0, 1, the limit, one past it, and the edges of size_t past int32. */
void length_cases(size_t limit, size_t cases[kLengthCases]);

/* Counts at the edges of int32 and of their limit. */
enum { kCountCases = 7 };
void count_cases(int32_t limit, int32_t cases[kCountCases]);

/* The decimal digits of a value, as the library's messages write it. */
typedef struct decimal_text {
  char digits[24];
} decimal_text;
decimal_text decimal(uint64_t value);
decimal_text signed_decimal(int32_t value);

/* "<operation>: <name> <value> exceeds the <limit> <slots>" */
const char* exceeds(char* message, size_t size, const char* operation, const char* name, uint64_t value,
                    uint64_t limit, const char* slots);

/* A real array of `elements` elements of `size` bytes (at least one, so
 * that its pointer is never NULL), zeroed. */
void* elements_of(size_t elements, size_t size);

/* The Updates and Gets of the trajectory and cam tables, current and v1.13,
 * through the same calls. */
typedef int32_t (*update_trajectories_fn)(uint8_t*, size_t, int32_t, const zelk_trajectory_data*, size_t);
typedef int32_t (*get_trajectories_fn)(const uint8_t*, size_t, zelk_trajectory_list**);
typedef int32_t (*update_cams_fn)(uint8_t*, size_t, int32_t, const zelk_cam_data*, size_t);
typedef int32_t (*get_cams_fn)(const uint8_t*, size_t, zelk_cam_list**);

/* The lengths and counts of a trajectory Update's records (motion_tables_test.c),
 * also run on the Update whose points come through a function. */
void check_point_lengths(update_trajectories_fn update, size_t size, size_t start, size_t header,
                         const char* operation);
void check_record_counts(update_trajectories_fn update, size_t size, size_t start, const char* operation);

/* Each area's tests. */
void library_tests(void);
void user_image_tests(void);
void motion_table_tests(void);
void trajectory_source_tests(void);
void buffer_tests(void);

#endif
