// Reading a JSON document: every value with its JSON path, for messages that
// name the place of a fault, in this tool's words rather than the parser's.
//
// Numbers that JSON allows but the parser's document cannot hold as written
// (integers beyond 64 bits, magnitudes beyond float64, and -0, which it
// holds as the integer 0) are kept as their text, by path, and each field
// reads them as its type would.
#pragma once

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::cli {

using JsonValue = simdjson::dom::element;
using JsonArray = simdjson::dom::array;

// A JSON path, "/trajectories/3/trajPoints/17/2", built as the reader descends.
struct Path {
  const Path* parent = nullptr;
  std::string_view key;
  std::size_t index = 0;
  bool is_index = false;

  [[nodiscard]] Path operator/(std::string_view k) const { return {this, k, 0, false}; }
  [[nodiscard]] Path operator/(std::size_t i) const { return {this, {}, i, true}; }
  [[nodiscard]] std::string str() const;
};

// Numbers held as their text, by JSON path.
using UnheldNumbers = std::map<std::string, std::string>;

// The parsed text of a document, which its values point into.
struct ParsedDocument {
  simdjson::dom::parser parser;
  simdjson::padded_string text;
  UnheldNumbers unheld;
  JsonValue root;
};

// Parses `text` (a UTF-8 byte-order mark is skipped); a text that is not
// JSON is refused with its line and column. `name` names it in messages.
void parse_document(const std::string& name, std::string_view text, ParsedDocument& parsed);

// The float32 that a decimal names, given the float64 nearest to it: the
// nearest float32 (-0, a halfway decimal and a value nearer 0 than any other
// float32 included), as the one rule for a float32 field's value, from a
// document or typed after a layout name. Empty `why` unless the magnitude
// lies beyond every float32; then it completes "VALUE ...".
float float32_of(double value, std::string& why);
// "does not fit a float32 (at most 3.4028235e+38 in magnitude)", for `type`
// "float32" or "float64".
std::string too_large_for(std::string_view type);

// "2 entries", "16777215 or more entries": the parser counts an array's
// entries up to 16777215.
std::string entries_text(std::size_t count);

class Reader {
 public:
  Reader(std::string name, const UnheldNumbers& unheld) : name_(std::move(name)), unheld_(unheld) {}
  // A reader of one value, whose messages name `name` without a path.
  Reader(std::string name, const UnheldNumbers& unheld, bool one_value)
      : name_(std::move(name)), unheld_(unheld), one_value_(one_value) {}

  [[noreturn]] void fail(const Path& path, const std::string& message) const;

  // The value as the document shows it, for messages.
  [[nodiscard]] std::string got(JsonValue value, const Path& path) const;

  [[nodiscard]] std::int32_t int32(JsonValue value, const Path& path) const;
  [[nodiscard]] double float64(JsonValue value, const Path& path) const;
  // A float32 field's value, widened as a record holds it: the float32 that
  // the decimal names (-0 and a halfway decimal included).
  [[nodiscard]] double float32(JsonValue value, const Path& path) const;
  [[nodiscard]] bool boolean(JsonValue value, const Path& path) const;
  [[nodiscard]] std::string_view string(JsonValue value, const Path& path) const;
  // A string whose code points U+0000 to U+00FF are bytes.
  [[nodiscard]] std::vector<std::uint8_t> bytes(JsonValue value, const Path& path) const;

  [[nodiscard]] JsonArray array(JsonValue value, const Path& path) const;
  // An array of exactly `size` entries.
  [[nodiscard]] JsonArray array(JsonValue value, const Path& path, std::size_t size) const;
  // An array of at most `limit` entries, the `slots` of the image that hold
  // them; checked before any entry is read.
  [[nodiscard]] JsonArray array_of_at_most(JsonValue value, const Path& path, std::size_t limit,
                                           const std::string& slots) const;

 private:
  [[nodiscard]] const std::string* unheld(const Path& path) const;
  [[nodiscard]] double real(JsonValue value, const Path& path, const char* type) const;

  std::string name_;
  const UnheldNumbers& unheld_;
  bool one_value_ = false;
};

// An object whose keys are all known up front: an unknown key (with the
// known keys nearest to it) or a repeated key is refused before any value is
// read, so that a misspelt key is named as such, not as a missing one.
class Object {
 public:
  Object(const Reader& reader, JsonValue value, const Path& path, const std::vector<std::string>& keys);

  std::optional<JsonValue> optional(std::string_view key) const;
  JsonValue required(std::string_view key) const;
  // The key's value; a missing key is refused when `strict` (`build --strict`).
  std::optional<JsonValue> given(std::string_view key, bool strict) const;

 private:
  const Reader& reader_;
  const Path& path_;
  simdjson::dom::object object_;
};

}  // namespace zelk::cli
