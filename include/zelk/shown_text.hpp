/// @file
/// @brief Text that a caller or a file gave, as every message shows it.
///
/// A message that shows input (a name, a key, a path, a file name) shows it
/// through these, in the library and in every tool and binding above it, so
/// that no input reaches a terminal raw and no input makes a message long:
///  - a control character (U+0000 to U+001F, U+007F to U+009F), a line or
///    paragraph separator and a character that reorders the text around it
///    (U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) is written as a JSON
///    escape, `\n`, `\t` or `\u001b`; a zero byte so too, and never ends a message;
///  - a byte that is not part of UTF-8 text is written as the escape of the
///    code point of its value (the convention of the descriptions, whose
///    characters U+0000 to U+00FF are their bytes), 0xFF as `\u00ff`;
///  - a text longer than kShownTextLength bytes shows its first and last
///    kShownTextEnds characters and its length: "aaaa…aaaa" (24000000 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zelk/export.h"

namespace zelk {

/// The longest text, in bytes, that a message shows whole.
inline constexpr std::size_t kShownTextLength = 80;
/// The characters shown at each end of a longer text, around an ellipsis.
inline constexpr std::size_t kShownTextEnds = 32;

/// The text as a JSON string in double quotes, '"' and '\' escaped as well:
/// "name", for a name or key that a message quotes.
/// @param text the caller's text, any bytes.
/// @return the quoted, escaped and (past kShownTextLength bytes) shortened text.
ZELK_API std::string quoted_text(std::string_view text);

/// The text without quotes and with '"' and '\' as they stand (a Windows path
/// keeps its backslashes): for a file name or place that leads a message.
/// @param text the caller's text, any bytes.
/// @return the escaped and (past kShownTextLength bytes) shortened text.
ZELK_API std::string shown_text(std::string_view text);
/// The same escaping, appended and never shortened: for a message that another
/// library made from its caller's text, whose parts must all stand.
/// @param out the message, appended to.
/// @param text the caller's text, any bytes.
ZELK_API void append_shown_text(std::string& out, std::string_view text);

/// A count with its noun, as every message counts: "1 point", "2 points",
/// "2 trajectories".
/// @param n the count.
/// @param one the noun for one.
/// @param many the noun for any other count.
/// @return the count, a space and the noun that fits it.
ZELK_API std::string counted(std::size_t n, std::string_view one, std::string_view many);

/// The body of a JSON string (no quotes, never shortened) of UTF-8 text, for
/// writers of JSON documents.
/// @param out the document, appended to.
/// @param text the text; a byte that is not part of UTF-8 is the code point of its value.
ZELK_API void append_json_text(std::string& out, std::string_view text);
/// The body of a JSON string of bytes, each the code point of its value (as
/// descriptions are written).
/// @param out the document, appended to.
/// @param bytes the bytes.
ZELK_API void append_json_bytes(std::string& out, std::span<const std::uint8_t> bytes);

/// A code point appended as UTF-8, for writers of text in other forms (the
/// XML of the pictures) that decode and escape as these do.
/// @param out the text, appended to.
/// @param code the code point, at most U+10FFFF.
ZELK_API void append_utf8(std::string& out, char32_t code);

}  // namespace zelk
