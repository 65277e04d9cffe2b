// The portable number printer, which stands in for floating-point
// std::to_chars where the standard library lacks it, gives to_chars's text
// for every value tried: random bit patterns over every exponent, decimals
// with few digits, powers of two (whose interval below is half the one
// above), subnormals and the extremes.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "image/byte_io.hpp"
#include "image/number_text.hpp"

namespace {

using zelk::detail::bit_cast;
namespace portable = zelk::detail::portable_number;

template <class Value, class... Format>
std::string to_chars_text(Value value, Format... format) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, format...);
  return {text, result.ptr};
}

template <class Value, class Bits>
std::vector<Value> values_to_try(std::size_t random_count) {
  using Limits = std::numeric_limits<Value>;
  std::vector<Value> values{Value{0},
                            -Value{0},
                            Limits::min(),
                            Limits::max(),
                            Limits::lowest(),
                            Limits::denorm_min(),
                            Limits::epsilon(),
                            Limits::infinity(),
                            -Limits::infinity(),
                            Limits::quiet_NaN(),
                            -Limits::quiet_NaN()};
  for (int e = Limits::min_exponent - Limits::digits; e <= Limits::max_exponent; ++e) {
    values.push_back(std::ldexp(Value{1}, e - 1));
    values.push_back(std::nextafter(std::ldexp(Value{1}, e - 1), Value{0}));
  }
  std::mt19937_64 random(20270104);
  for (std::size_t i = 0; i < random_count; ++i) {
    const Value v = bit_cast<Value>(static_cast<Bits>(random()));
    if (std::isfinite(v)) values.push_back(v);
    // A decimal of few digits at any scale: 0.3, 1.25e-7, 6.02e23.
    const auto digits = static_cast<double>(random() % 100000);
    const int scale = static_cast<int>(random() % 80) - 40;
    values.push_back(static_cast<Value>(digits * std::pow(10.0, scale)));
    values.push_back(static_cast<Value>(static_cast<double>(random() % 1000000)));
  }
  return values;
}

// The portable form is built on a correctly rounded printf and strtod, as the
// C libraries that lack floating-point to_chars have (the WebAssembly
// build's). Windows' C runtime rounds neither correctly at 17 digits; there
// the library prints with to_chars, and the portable form is never used.
#ifdef _WIN32
#define ZELK_SKIP_WITHOUT_EXACT_C_NUMBERS() \
  GTEST_SKIP() << "the C runtime's printf and strtod are not correctly rounded"
#else
#define ZELK_SKIP_WITHOUT_EXACT_C_NUMBERS() (void)0
#endif

TEST(PortableNumberText, ShortestIsToCharsForDoubles) {
  ZELK_SKIP_WITHOUT_EXACT_C_NUMBERS();
  std::size_t differ = 0;
  for (const double v : values_to_try<double, std::uint64_t>(60000)) {
    const std::string want = to_chars_text(v);
    const std::string got = portable::shortest_text(v);
    if (got != want && ++differ <= 10)
      ADD_FAILURE() << "bits " << bit_cast<std::uint64_t>(v) << ": " << got << " not " << want;
  }
  EXPECT_EQ(differ, 0U);
}

TEST(PortableNumberText, ShortestIsToCharsForFloats) {
  ZELK_SKIP_WITHOUT_EXACT_C_NUMBERS();
  std::size_t differ = 0;
  for (const float v : values_to_try<float, std::uint32_t>(60000)) {
    const std::string want = to_chars_text(v);
    const std::string got = portable::shortest_text(v);
    if (got != want && ++differ <= 10)
      ADD_FAILURE() << "bits " << bit_cast<std::uint32_t>(v) << ": " << got << " not " << want;
  }
  EXPECT_EQ(differ, 0U);
}

TEST(PortableNumberText, GeneralIsToCharsGeneral) {
  ZELK_SKIP_WITHOUT_EXACT_C_NUMBERS();
  std::size_t differ = 0;
  for (const double v : values_to_try<double, std::uint64_t>(20000)) {
    for (const int precision : {1, 4, 6, 17}) {
      const std::string want = to_chars_text(v, std::chars_format::general, precision);
      const std::string got = portable::general_text(v, precision);
      if (got != want && ++differ <= 10)
        ADD_FAILURE() << v << " at " << precision << ": " << got << " not " << want;
    }
  }
  EXPECT_EQ(differ, 0U);
}

}  // namespace
