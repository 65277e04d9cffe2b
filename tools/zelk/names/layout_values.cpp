/*
 * Turns the VALUE text of an assignment into the typed value of a field, or raises an Error that
 * quotes the whole assignment. The field's type picks the reading: integers are parsed and
 * range-checked in place, floats go through parse_real, and bytes and record fields leave the
 * switch for the JSON string reading after it. Nothing is stored here, so a refused text has
 * changed no image.
 */
#include "names/layout_values.hpp"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <zelk/shown_text.hpp>

#include "documents/json_reader.hpp"
#include "files.hpp"

namespace zelk::cli {
namespace {

template <class F>
F parse_real(const std::string& name, const std::string& text) {
  if (text == "NaN") return std::numeric_limits<F>::quiet_NaN();
  if (text == "Infinity") return std::numeric_limits<F>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<F>::infinity();
  double value = 0.0;
  // from_chars ignores the locale and takes no leading blank or plus sign. Empty text gives
  // invalid_argument and is refused just below.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  const char* type = sizeof(F) == 4 ? "float32" : "float64";
  const std::string assignment = shown_text(name + "=" + text);
  if (ec != std::errc{} && ec != std::errc::result_out_of_range) {
    throw Error(assignment + ": the " + type + " field " + name +
                " takes a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
  }
  // Parsing stops at the first character that does not fit, so 1.5x yields 1.5 and is refused
  // here. This has to come before strtod, whose own stopping point is not looked at.
  if (end != text.data() + text.size()) {
    throw Error(assignment + ": the " + type + " field " + name +
                " takes a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
  }
  // from_chars leaves value unchanged when out of range, hence the second reading: 1e400 becomes
  // infinity and is refused, 1e-400 becomes 0 and goes on.
  if (ec == std::errc::result_out_of_range) {
    // Beyond float64 (refused), or nearer 0 than any float64 but 0, which
    // is its nearest, as a document's value would be.
    value = std::strtod(text.c_str(), nullptr);
    if (std::isinf(value)) throw Error(assignment + ": " + shown_text(text) + " " + too_large_for(type));
  }
  if constexpr (sizeof(F) == 4) {
    std::string why;
    const float narrowed = float32_of(value, why);
    if (!why.empty()) throw Error(assignment + ": " + shown_text(text) + " " + why);
    return narrowed;
  } else {
    return value;
  }
}

}  // namespace

FieldValue parse_field_value(const Field& field, const std::string& text) {
  switch (field.type) {
    case FieldType::int16:
    case FieldType::int32: {
      const FieldTypeInfo& type = field_type_info(field.type);
      // Both widths are parsed as long long, so a number beyond the field's range reaches the
      // comparison as typed instead of wrapping in the cast.
      const auto low = static_cast<long long>(type.minimum);
      const auto high = static_cast<long long>(type.maximum);
      long long value = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (ec == std::errc{} && end == text.data() + text.size() && value >= low && value <= high) {
        return static_cast<std::int32_t>(value);
      }
      std::string message = shown_text(field.name + "=" + text);
      message.append(": the ").append(type.name).append(" field ").append(field.name).append(" takes a ");
      message.append(type.unit).append(" from ").append(std::to_string(low)).append(" to ");
      message.append(std::to_string(high));
      throw Error(message);
    }
    case FieldType::float32:
      return parse_real<float>(field.name, text);
    case FieldType::float64:
      return parse_real<double>(field.name, text);
    case FieldType::bytes:
    case FieldType::record:
      break;
  }
  // Bytes are a JSON string, as `get` prints them.
  const simdjson::padded_string padded(text);
  // The string_view points into memory that the parser owns, so the parser must outlive the loop
  // below.
  simdjson::dom::parser parser;
  std::string_view string;
  if (parser.parse(padded).get_string().get(string) != simdjson::SUCCESS) {
    throw Error(shown_text(field.name + "=" + text) + ": the bytes of " + field.name +
                " are a JSON string in quotes, each character U+0000 to U+00FF one byte");
  }
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < string.size(); ++i) {
    const auto lead = static_cast<std::uint8_t>(string[i]);
    if (lead < 0x80) {
      // In UTF-8, U+0080 to U+00FF take two bytes led by C2 or C3. For C3 A9 the lead gives 3 << 6
      // = C0 and the second byte 29, together the byte E9.
      bytes.push_back(lead);
    } else if ((lead & 0xFE) == 0xC2 && i + 1 < string.size()) {
      bytes.push_back(
          static_cast<std::uint8_t>(((lead & 0x03) << 6) | (static_cast<std::uint8_t>(string[++i]) & 0x3F)));
    } else {
      throw Error(shown_text(field.name + "=" + text) +
                  ": a character lies beyond U+00FF; each stands for one byte");
    }
  }
  // Counts decoded bytes, not UTF-8 ones. A shorter string passes and keeps its own length.
  if (bytes.size() > field.size) {
    throw Error(shown_text(field.name + "=" + text) + ": " + std::to_string(bytes.size()) +
                " bytes exceed the " + std::to_string(field.size) + " of " + field.name);
  }
  return bytes;
}

}  // namespace zelk::cli
