// Numbers as text, the one place where the library prints a float32 or
// float64: the shortest decimal that reads back to the same value, and a
// number rounded to a few significant digits.
//
// The results are those of std::to_chars: with it where the standard library
// has floating-point to_chars, and with the portable printer below where it
// does not (the WebAssembly toolchain's), whose results are the same.
#pragma once

#include <string>

namespace zelk::detail {

// As std::to_chars(first, last, value): the shortest digits that read back to
// `value`, in fixed or scientific notation, whichever is shorter (fixed on a
// tie); "inf", "-inf", "nan" and "-nan" for the values that are not finite.
std::string shortest_text(double value);
std::string shortest_text(float value);
// As std::to_chars(first, last, value, std::chars_format::general, precision),
// which is printf's "%.*g".
std::string general_text(double value, int precision);

// The printer that stands in for floating-point std::to_chars, built on the C
// library's correctly rounded printf and strtod in the "C" locale (the only
// one a WebAssembly module has). Compiled everywhere, so that its results are
// compared with std::to_chars's where both exist.
namespace portable_number {
std::string shortest_text(double value);
std::string shortest_text(float value);
std::string general_text(double value, int precision);
}  // namespace portable_number

}  // namespace zelk::detail
