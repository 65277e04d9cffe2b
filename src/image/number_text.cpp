#include "image/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <version>

namespace zelk::detail {
namespace portable_number {
namespace {

// A decimal of `count` significant digits: digits × 10^(exponent − count + 1),
// whose first digit stands at 10^exponent.
struct Decimal {
  std::uint64_t digits = 0;
  int count = 0;
  int exponent = 0;
};

std::uint64_t power_of_ten(int n) {
  std::uint64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// The value, finite and above 0, correctly rounded to `count` digits by
// printf. Only its digits and its exponent are read, never a decimal point,
// so that the locale's does not matter.
Decimal rounded(double value, int count) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*e", count - 1, value);
  Decimal d{0, count, 0};
  const char* at = text;
  for (; *at != 'e' && *at != '\0'; ++at) {
    if (*at >= '0' && *at <= '9') d.digits = d.digits * 10 + static_cast<std::uint64_t>(*at - '0');
  }
  if (*at == 'e') d.exponent = std::atoi(at + 1);
  return d;
}

// The decimals next to `d` with as many digits, below and above.
Decimal below(Decimal d) {
  if (d.digits == power_of_ten(d.count - 1)) return {power_of_ten(d.count) - 1, d.count, d.exponent - 1};
  return {d.digits - 1, d.count, d.exponent};
}
Decimal above(Decimal d) {
  if (d.digits + 1 == power_of_ten(d.count)) return {power_of_ten(d.count - 1), d.count, d.exponent + 1};
  return {d.digits + 1, d.count, d.exponent};
}

template <class Value>
bool reads_back(Decimal d, Value value) {
  // An integer and a power of ten: no decimal point for the locale to read.
  char text[48];
  std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(d.digits),
                d.exponent - d.count + 1);
  if constexpr (sizeof(Value) == sizeof(float)) {
    return std::strtof(text, nullptr) == value;
  } else {
    return std::strtod(text, nullptr) == value;
  }
}

// The shortest decimal that reads back to `value` (finite, above 0) and,
// among the shortest, the one nearest to it. The nearest decimal of a count
// of digits is printf's; where it misses and the value is a power of two,
// whose interval of decimals that read back is narrower below it than above,
// a neighbour may still read back, and then no other of that count does.
template <class Value>
Decimal shortest_decimal(Value value) {
  constexpr int kMostDigits = sizeof(Value) == sizeof(float) ? 9 : 17;
  for (int count = 1; count < kMostDigits; ++count) {
    const Decimal nearest = rounded(static_cast<double>(value), count);
    if (reads_back(nearest, value)) return nearest;
    if (const Decimal d = below(nearest); reads_back(d, value)) return d;
    if (const Decimal d = above(nearest); reads_back(d, value)) return d;
  }
  return rounded(static_cast<double>(value), kMostDigits);
}

std::string scientific(const std::string& digits, int exponent) {
  std::string text(1, digits[0]);
  if (digits.size() > 1) text.append(".").append(digits, 1);
  text += exponent < 0 ? "e-" : "e+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) text += '0';
  text += std::to_string(magnitude);
  return text;
}

// An integer in fixed notation is written whole, every digit exact, as
// printf's "%.0f" (and to_chars) write it, not as its shortest digits and zeros.
std::string fixed(const std::string& digits, int exponent, double value) {
  const int count = static_cast<int>(digits.size());
  if (exponent >= count - 1) {
    char text[400];
    const int length = std::snprintf(text, sizeof text, "%.0f", value);
    return {text, length > 0 ? static_cast<std::size_t>(length) : 0};
  }
  if (exponent < 0) return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  std::string text = digits.substr(0, static_cast<std::size_t>(exponent) + 1);
  text.append(".").append(digits, static_cast<std::size_t>(exponent) + 1);
  return text;
}

template <class Value>
std::string shortest(Value value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0) return sign + "0";
  Decimal d = shortest_decimal(std::fabs(value));
  while (d.count > 1 && d.digits % 10 == 0) {
    d.digits /= 10;
    --d.count;
  }
  const std::string digits = std::to_string(d.digits);
  // Which is shorter is told by the shortest digits, and only then is an
  // integer written whole.
  const std::size_t count = digits.size();
  const std::size_t fixed_length = d.exponent >= static_cast<int>(count) - 1
                                       ? static_cast<std::size_t>(d.exponent) + 1
                                   : d.exponent < 0 ? count + 1 + static_cast<std::size_t>(-d.exponent)
                                                    : count + 1;
  std::string in_scientific = scientific(digits, d.exponent);
  if (fixed_length > in_scientific.size()) return sign + in_scientific;
  return sign + fixed(digits, d.exponent, std::fabs(static_cast<double>(value)));
}

}  // namespace

std::string shortest_text(double value) { return shortest(value); }
std::string shortest_text(float value) { return shortest(value); }

std::string general_text(double value, int precision) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%.*g", precision, value);
  std::string result(text, length > 0 ? static_cast<std::size_t>(length) : 0);
  // The locale's decimal point, whatever it is, as to_chars's '.'.
  for (char& c : result) {
    const bool kept = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '+';
    if (!kept) c = '.';
  }
  return result;
}

}  // namespace portable_number

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L

namespace {
template <class Value, class... Format>
std::string printed(Value value, Format... format) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, format...);
  return {text, result.ptr};
}
}  // namespace

std::string shortest_text(double value) { return printed(value); }
std::string shortest_text(float value) { return printed(value); }
std::string general_text(double value, int precision) {
  return printed(value, std::chars_format::general, precision);
}

#else

std::string shortest_text(double value) { return portable_number::shortest_text(value); }
std::string shortest_text(float value) { return portable_number::shortest_text(value); }
std::string general_text(double value, int precision) {
  return portable_number::general_text(value, precision);
}

#endif

}  // namespace zelk::detail
