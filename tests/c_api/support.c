/* The helpers that the C ABI's test programs share (c_api_test.h). */

#include "c_api_test.h"

int failures = 0;

int32_t i32_at(const uint8_t* image, size_t offset) {
  uint32_t value = (uint32_t)image[offset] | (uint32_t)image[offset + 1] << 8 |
                   (uint32_t)image[offset + 2] << 16 | (uint32_t)image[offset + 3] << 24;
  int32_t result;
  memcpy(&result, &value, sizeof result);
  return result;
}

float f32_at(const uint8_t* image, size_t offset) {
  uint32_t bits = (uint32_t)i32_at(image, offset);
  float result;
  memcpy(&result, &bits, sizeof result);
  return result;
}

double f64_at(const uint8_t* image, size_t offset) {
  uint64_t bits = (uint64_t)(uint32_t)i32_at(image, offset) | (uint64_t)(uint32_t)i32_at(image, offset + 4)
                                                                  << 32;
  double result;
  memcpy(&result, &bits, sizeof result);
  return result;
}

void put_i32(uint8_t* image, size_t offset, int32_t value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  for (int k = 0; k < 4; ++k) image[offset + (size_t)k] = (uint8_t)(bits >> (8 * k));
}

void put_f64(uint8_t* image, size_t offset, double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  for (int k = 0; k < 8; ++k) image[offset + (size_t)k] = (uint8_t)(bits >> (8 * k));
}

/* A buffer of `size` bytes filled with a pattern, so that untouched bytes show. */
uint8_t* patterned(size_t size) {
  uint8_t* image = malloc(size);
  for (size_t i = 0; i < size; ++i) image[i] = (uint8_t)(i * 7 + 3);
  return image;
}

/* `count` points of seven values, point after point: p + a/8 on axis a. */
double* numbered_points(size_t count) {
  double* points = malloc(sizeof(double) * ZELK_MAXDOF * count);
  for (size_t p = 0; p < count; ++p) {
    for (size_t a = 0; a < ZELK_MAXDOF; ++a) points[p * ZELK_MAXDOF + a] = (double)p + 0.125 * (double)a;
  }
  return points;
}

uint8_t* copy_of(const uint8_t* image, size_t size) {
  uint8_t* copy = malloc(size);
  memcpy(copy, image, size);
  return copy;
}

/* 0, 1, the limit, one past it, and the edges of size_t past int32. */
void length_cases(size_t limit, size_t cases[kLengthCases]) {
  const size_t edges[kLengthCases] = {0,       1, limit, limit + 1, TWO_TO_31, LARGE_LENGTH_A, LARGE_LENGTH_B,
                                      SIZE_MAX};
  memcpy(cases, edges, sizeof edges);
}

void count_cases(int32_t limit, int32_t cases[kCountCases]) {
  const int32_t edges[kCountCases] = {0, 1, limit, limit + 1, INT32_MAX, INT32_MIN, -1};
  memcpy(cases, edges, sizeof edges);
}

decimal_text decimal(uint64_t value) {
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

decimal_text signed_decimal(int32_t value) {
  decimal_text text = decimal(value < 0 ? (uint64_t)(-(int64_t)value) : (uint64_t)value);
  if (value < 0) {
    memmove(text.digits + 1, text.digits, strlen(text.digits) + 1);
    text.digits[0] = '-';
  }
  return text;
}

/* "<operation>: <name> <value> exceeds the <limit> <slots>" */
const char* exceeds(char* message, size_t size, const char* operation, const char* name, uint64_t value,
                    uint64_t limit, const char* slots) {
  snprintf(message, size, "%s: %s %s exceeds the %s %s", operation, name, decimal(value).digits,
           decimal(limit).digits, slots);
  return message;
}

/* A real array of `elements` elements of `size` bytes (at least one, so
 * that its pointer is never NULL), zeroed. */
void* elements_of(size_t elements, size_t size) { return calloc(elements == 0 ? 1 : elements, size); }
