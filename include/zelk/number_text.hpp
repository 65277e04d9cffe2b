/// @file
/// @brief Numbers as the library and every tool above it print them.
///
/// A float32 value prints as the shortest decimal that reads back to the same
/// float32 and a float64 value as the shortest that reads back to the same
/// float64, exactly as std::to_chars writes them: on every platform, also
/// where the standard library has no floating-point std::to_chars (the
/// WebAssembly build's), so that a message, a document or a picture is the
/// same wherever it was made.
#pragma once

#include <string>

#include "zelk/export.h"

namespace zelk {

/// The shortest decimal that reads back to `value`, in fixed or scientific
/// notation, whichever is shorter (fixed on a tie): std::to_chars(first, last, value).
/// @param value any value; "inf", "-inf", "nan" or "-nan" for those that are not finite.
/// @return the decimal, "0.1", "1e+20", "-0".
ZELK_API std::string number_text(double value);
/// The shortest decimal that reads back to the float32 `value`, as std::to_chars writes it.
/// @param value any value; "inf", "-inf", "nan" or "-nan" for those that are not finite.
/// @return the decimal, "0.1" for the float32 nearest to 0.1.
ZELK_API std::string number_text(float value);
/// `value` rounded to `precision` significant digits, as printf's "%.*g" and
/// std::to_chars(first, last, value, std::chars_format::general, precision) write it.
/// @param value any value.
/// @param precision the significant digits, 1 to 17.
/// @return the rounded decimal, "0.1235" for 0.123456 at 4.
ZELK_API std::string rounded_number_text(double value, int precision);

}  // namespace zelk
