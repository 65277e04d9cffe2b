#include "documents/json_reader.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <zelk/number_text.hpp>
#include <zelk/shown_text.hpp>
#include "files.hpp"
#include "suggest.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The DOM parser counts an array's entries up to this; more count as it.
constexpr std::size_t kCountedEntries = 0xFFFFFF;

// The float32 nearest to the decimal that the parser read as `value`. The
// parser gives the nearest float64, and narrowing that once more is wrong
// where it lands exactly halfway between two float32 values; of all finite
// float32 values, +-7.038531e-26 print (shortest) as such a decimal. There
// the float32 whose shortest decimal reads as `value` is the one meant.
float narrow_decimal(double value) {
  const auto nearest = static_cast<float>(value);
  if (static_cast<double>(nearest) == value || !std::isfinite(nearest)) return nearest;
  // Between normal float32 values, a float64 halfway has its 29 bits below
  // float32 precision at 1000...0: the quick test for nearly every value.
  constexpr std::uint64_t kBelowFloat = (std::uint64_t{1} << 29) - 1;
  if (std::fabs(nearest) >= std::numeric_limits<float>::min() &&
      (std::bit_cast<std::uint64_t>(value) & kBelowFloat) != (std::uint64_t{1} << 28)) {
    return nearest;
  }
  const bool above = static_cast<double>(nearest) > value;
  const float other = std::nextafter(
      nearest, above ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity());
  const double midpoint = (static_cast<double>(nearest) + static_cast<double>(other)) / 2;
  if (midpoint != value) return nearest;
  for (const float candidate : {nearest, other}) {
    const std::string text = zelk::number_text(candidate);
    double read = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), read);
    if (read == value) return candidate;
  }
  return nearest;
}

std::string shown_value(element value) {
  switch (value.type()) {
    case element_type::ARRAY:
      return "an array";
    case element_type::OBJECT:
      return "an object";
    case element_type::INT64:
      return std::to_string(int64_t(value));
    case element_type::UINT64:
      return std::to_string(uint64_t(value));
    case element_type::DOUBLE: {
      // A real number that happens to be whole still shows as written, 5.0.
      std::string text = number_text(double(value));
      if (text.find_first_of(".e") == std::string::npos) text += ".0";
      return text;
    }
    case element_type::STRING:
      return quoted_text(value.get_string().value_unsafe());
    case element_type::BOOL:
      return bool(value) ? "true" : "false";
    case element_type::NULL_VALUE:
      return "null";
  }
  return "a value";
}

std::string count_text(std::size_t count) {
  return count >= kCountedEntries ? std::to_string(kCountedEntries) + " or more" : std::to_string(count);
}

// The text of a document that the DOM parser refused, walked by the
// on-demand parser, which stops where the first fault lies. On its way the
// walk notes each number that JSON allows but the DOM parser cannot hold, so
// that the field holding it can say why it does not fit. The walk recurses
// once per level, so it stops at the nesting the parser accepts: a text
// nested deeper is refused for that, and must not exhaust the stack.
constexpr std::size_t kMaxNesting = simdjson::DEFAULT_MAX_DEPTH;

struct UnheldNumber {
  std::size_t offset;
  std::size_t length;
  std::string path;
};

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view token) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t first = i;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
    return i > first;
  };
  if (i < token.size() && token[i] == '-') ++i;
  if (i < token.size() && token[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < token.size() && token[i] == '.' && (++i, !digits())) return false;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == token.size();
}

// An integer the DOM parser holds: one of int64 or uint64.
bool fits_64_bits(std::string_view token) {
  const char* end = token.data() + token.size();
  if (token.starts_with('-')) {
    std::int64_t n = 0;
    return std::from_chars(token.data(), end, n).ec == std::errc{};
  }
  std::uint64_t n = 0;
  return std::from_chars(token.data(), end, n).ec == std::errc{};
}

// Where the first byte lies that is not part of UTF-8 text.
std::size_t first_non_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t length = 1;
    std::uint32_t low = 0;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      low = 0x10000;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      low = 0x800;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      low = 0x80;
    } else if (lead >= 0x80) {
      return i;
    }
    if (length > 1) {
      if (i + length > text.size()) return i;
      std::uint32_t code = lead & (0x7FU >> length);
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80) return i;
        code = (code << 6) | (next & 0x3FU);
      }
      if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
    }
    i += length;
  }
  return text.size();
}

class Scan {
 public:
  explicit Scan(const simdjson::padded_string& text) : text_(text) {
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document;
    fault_ = parser.iterate(text).get(document);
    if (fault_ == simdjson::UTF8_ERROR) at_ = first_non_utf8(text);
    if (fault_) return;
    fault_ = root(document);
    const char* location = nullptr;
    if (fault_ && at_ == kUnplaced && document.current_location().get(location) == simdjson::SUCCESS) {
      at_ = static_cast<std::size_t>(location - text.data());
    }
  }

  [[nodiscard]] simdjson::error_code fault() const { return fault_; }
  // Where the fault lies; the end of the text if the parser does not say.
  [[nodiscard]] std::size_t at() const { return at_ == kUnplaced ? text_.size() : at_; }
  [[nodiscard]] const std::vector<UnheldNumber>& unheld() const { return unheld_; }

 private:
  static constexpr std::size_t kUnplaced = std::numeric_limits<std::size_t>::max();

  simdjson::error_code root(simdjson::ondemand::document& document) {
    simdjson::ondemand::json_type type;
    if (const auto error = document.type().get(type)) return error;
    if (type == simdjson::ondemand::json_type::array || type == simdjson::ondemand::json_type::object) {
      simdjson::ondemand::value value;
      if (const auto error = document.get_value().get(value)) return error;
      if (const auto error = walk(value, Path{}, 1)) return error;
      // Anything after the value is where the parser stands now.
      const char* location = nullptr;
      return document.current_location().get(location) == simdjson::SUCCESS ? simdjson::TRAILING_CONTENT
                                                                            : simdjson::SUCCESS;
    }
    // A lone scalar: what follows it starts where its token, which takes
    // the white space after it, ends.
    std::string_view token;
    if (const auto error = document.raw_json_token().get(token)) return error;
    simdjson::error_code error = simdjson::SUCCESS;
    switch (type) {
      case simdjson::ondemand::json_type::number: {
        double number = 0.0;
        error = held_number(document.get_double().get(number), token, Path{});
        break;
      }
      case simdjson::ondemand::json_type::string:
        error = document.get_string().error();
        break;
      case simdjson::ondemand::json_type::boolean:
        error = document.get_bool().error();
        break;
      default:
        error = document.is_null().error();
        break;
    }
    if (error == simdjson::TRAILING_CONTENT)
      at_ = static_cast<std::size_t>(token.data() - text_.data()) + token.size();
    return error;
  }

  simdjson::error_code walk(simdjson::ondemand::value value, const Path& path, std::size_t depth) {
    simdjson::ondemand::json_type type;
    if (const auto error = value.type().get(type)) return error;
    switch (type) {
      case simdjson::ondemand::json_type::array: {
        if (depth >= kMaxNesting) return simdjson::DEPTH_ERROR;
        simdjson::ondemand::array array;
        if (const auto error = value.get_array().get(array)) return error;
        std::size_t i = 0;
        for (auto item : array) {
          simdjson::ondemand::value entry;
          if (const auto error = item.get(entry)) return error;
          if (const auto error = walk(entry, path / i++, depth + 1)) return error;
        }
        return simdjson::SUCCESS;
      }
      case simdjson::ondemand::json_type::object: {
        if (depth >= kMaxNesting) return simdjson::DEPTH_ERROR;
        simdjson::ondemand::object object;
        if (const auto error = value.get_object().get(object)) return error;
        for (auto field : object) {
          std::string_view key;
          if (const auto error = field.unescaped_key().get(key)) return error;
          simdjson::ondemand::value member;
          if (const auto error = field.value().get(member)) return error;
          if (const auto error = walk(member, path / key, depth + 1)) return error;
        }
        return simdjson::SUCCESS;
      }
      case simdjson::ondemand::json_type::number: {
        const std::string_view token = value.raw_json_token();
        double number = 0.0;
        return held_number(value.get_double().get(number), token, path);
      }
      case simdjson::ondemand::json_type::string:
        return value.get_string().error();
      case simdjson::ondemand::json_type::boolean:
        return value.get_bool().error();
      case simdjson::ondemand::json_type::null:
        return value.is_null().error();
    }
    return simdjson::SUCCESS;
  }

  // A number the on-demand parser read (or refused) as a float64: one the
  // DOM parser cannot hold, although JSON allows it, is noted.
  simdjson::error_code held_number(simdjson::error_code parsed, std::string_view token, const Path& path) {
    while (!token.empty() &&
           (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r')) {
      token.remove_suffix(1);
    }
    const bool integer = token.find_first_of(".eE") == std::string_view::npos;
    // -0 is held as the integer 0, which a float field would read as +0.
    if (parsed == simdjson::SUCCESS && !(integer && (token == "-0" || !fits_64_bits(token)))) {
      return simdjson::SUCCESS;
    }
    if (parsed != simdjson::SUCCESS && !(parsed == simdjson::NUMBER_ERROR && is_json_number(token))) {
      return parsed;
    }
    unheld_.push_back({static_cast<std::size_t>(token.data() - text_.data()), token.size(), path.str()});
    return simdjson::SUCCESS;
  }

  const simdjson::padded_string& text_;
  simdjson::error_code fault_ = simdjson::SUCCESS;
  std::size_t at_ = kUnplaced;
  std::vector<UnheldNumber> unheld_;
};

// The parser's refusal in this tool's words.
std::string fault_text(simdjson::error_code error) {
  switch (error) {
    case simdjson::TAPE_ERROR:
      return "a comma, colon, bracket or brace is missing or out of place";
    case simdjson::INCOMPLETE_ARRAY_OR_OBJECT:
      return "an array or object is not closed";
    case simdjson::DEPTH_ERROR:
      return "arrays and objects nested more than " + std::to_string(kMaxNesting) + " deep";
    case simdjson::STRING_ERROR:
      return "a string with a bad escape sequence";
    case simdjson::UNCLOSED_STRING:
      return "a string is not closed";
    case simdjson::UNESCAPED_CHARS:
      return "a control character in a string, which must be written as an escape such as \\n";
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR:
      return "expected a value: a word other than true, false or null";
    case simdjson::NUMBER_ERROR:
      return "a malformed number";
    case simdjson::UTF8_ERROR:
      return "a byte that is not UTF-8 text";
    case simdjson::EMPTY:
      return "no value: the text is empty";
    case simdjson::TRAILING_CONTENT:
      return "more text after the value";
    case simdjson::CAPACITY:
      return "too long for the parser";
    default:
      return "no JSON value here";
  }
}

[[noreturn]] void not_json(const std::string& name, std::string_view text, simdjson::error_code error,
                           std::size_t at) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  throw Error(shown_text(name) + ":" + std::to_string(line) + ":" + std::to_string(column) +
              ": not JSON: " + fault_text(error));
}

// Whether the text may hold a -0 as a value: "-0" not followed by a digit,
// a fraction or an exponent. It may also lie in a string; the walk that
// follows tells.
bool may_hold_negative_zero(std::string_view text) {
  for (std::size_t at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 2)) {
    const char next = at + 2 < text.size() ? text[at + 2] : ' ';
    if (!((next >= '0' && next <= '9') || next == '.' || next == 'e' || next == 'E')) return true;
  }
  return false;
}

}  // namespace

std::string Path::str() const {
  if (parent == nullptr) return "";
  std::string out = parent->str() + "/";
  if (is_index) return out + std::to_string(index);
  for (const char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string entries_text(std::size_t count) {
  return count_text(count) + (count == 1 ? " entry" : " entries");
}

void parse_document(const std::string& name, std::string_view text, ParsedDocument& parsed) {
  // A byte-order mark, which some editors put before UTF-8 text, says nothing
  // that the text does not, and JSON allows a reader to ignore it. One of
  // UTF-16 means a text that is not UTF-8 at all.
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
  if (text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE")) {
    throw Error(shown_text(name) + ": the text is UTF-16 (it begins with the byte-order mark " +
                (text[0] == '\xFE' ? "FE FF" : "FF FE") + "); zelk reads JSON documents in UTF-8");
  }
  parsed.text = simdjson::padded_string(text);
  const simdjson::error_code refused = parsed.parser.parse(parsed.text).get(parsed.root);
  if (refused == simdjson::MEMALLOC) throw Error(shown_text(name) + ": not enough memory to read it");
  if (!refused && !may_hold_negative_zero(text)) return;
  // The walk finds the text's first fault, and the numbers that the DOM
  // parser holds otherwise than written, which are read as 0 in their place.
  const Scan scan(parsed.text);
  if (scan.fault()) not_json(name, text, scan.fault(), scan.at());
  if (scan.unheld().empty()) {
    if (refused) not_json(name, text, refused, text.size());
    return;
  }
  std::string rewritten;
  rewritten.reserve(text.size());
  std::size_t copied = 0;
  for (const UnheldNumber& number : scan.unheld()) {
    rewritten.append(text.substr(copied, number.offset - copied));
    rewritten += '0';
    copied = number.offset + number.length;
    parsed.unheld.emplace(number.path, std::string(text.substr(number.offset, number.length)));
  }
  rewritten.append(text.substr(copied));
  parsed.text = simdjson::padded_string(rewritten);
  if (const auto error = parsed.parser.parse(parsed.text).get(parsed.root)) {
    if (error == simdjson::MEMALLOC) throw Error(shown_text(name) + ": not enough memory to read it");
    not_json(name, text, error, text.size());
  }
}

void Reader::fail(const Path& path, const std::string& message) const {
  const std::string at = path.str();
  if (one_value_ && at.empty()) throw Error(shown_text(name_) + ": " + message);
  throw Error(shown_text(name_) + ": " + (at.empty() ? "/" : shown_text(at)) + ": " + message);
}

std::string Reader::got(element value, const Path& path) const {
  if (const std::string* written = unheld(path)) return shown_text(*written);
  return shown_value(value);
}

std::int32_t Reader::int32(element value, const Path& path) const {
  constexpr const char* kRange = " does not fit an int32 (-2147483648 to 2147483647)";
  if (const std::string* written = unheld(path)) {
    if (*written == "-0") return 0;
    fail(path, shown_text(*written) + kRange);
  }
  const element_type type = value.type();
  if (type == element_type::INT64) {
    const std::int64_t n = int64_t(value);
    if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<std::int32_t>(n);
    }
  }
  if (type == element_type::INT64 || type == element_type::UINT64) fail(path, got(value, path) + kRange);
  fail(path, "expected an int32, got " + got(value, path));
}

double Reader::float64(element value, const Path& path) const { return real(value, path, "float64"); }

std::string too_large_for(std::string_view type) {
  return "does not fit a " + std::string(type) + " (at most " +
         (type == "float32" ? "3.4028235e+38" : "1.7976931348623157e+308") + " in magnitude)";
}

float float32_of(double value, std::string& why) {
  const float narrowed = narrow_decimal(value);
  why.clear();
  if (std::isinf(narrowed) && std::isfinite(value)) why = too_large_for("float32");
  return narrowed;
}

double Reader::float32(element value, const Path& path) const {
  const double number = real(value, path, "float32");
  std::string why;
  const float narrowed = float32_of(number, why);
  if (!why.empty()) fail(path, got(value, path) + " " + why);
  return static_cast<double>(narrowed);
}

bool Reader::boolean(element value, const Path& path) const {
  bool flag = false;
  if (value.get_bool().get(flag) != simdjson::SUCCESS) {
    fail(path, "expected true or false, got " + got(value, path));
  }
  return flag;
}

std::string_view Reader::string(element value, const Path& path) const {
  std::string_view text;
  if (value.get_string().get(text) != simdjson::SUCCESS) {
    fail(path, "expected a string, got " + got(value, path));
  }
  return text;
}

std::vector<std::uint8_t> Reader::bytes(element value, const Path& path) const {
  const std::string_view text = string(value, path);
  std::vector<std::uint8_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
    } else if ((lead & 0xFE) == 0xC2 && i + 1 < text.size()) {
      out.push_back(
          static_cast<std::uint8_t>(((lead & 0x03) << 6) | (static_cast<std::uint8_t>(text[++i]) & 0x3F)));
    } else {
      fail(path, "character " + std::to_string(out.size()) +
                     " lies beyond U+00FF: each character stands for one byte, U+0000 to U+00FF");
    }
  }
  return out;
}

JsonArray Reader::array(element value, const Path& path) const {
  JsonArray items;
  if (value.get_array().get(items) != simdjson::SUCCESS) {
    fail(path, "expected an array, got " + got(value, path));
  }
  return items;
}

JsonArray Reader::array(element value, const Path& path, std::size_t size) const {
  const JsonArray items = array(value, path);
  if (items.size() != size)
    fail(path, "expected " + entries_text(size) + ", got " + count_text(items.size()));
  return items;
}

JsonArray Reader::array_of_at_most(element value, const Path& path, std::size_t limit,
                                   const std::string& slots) const {
  const JsonArray items = array(value, path);
  if (items.size() > limit) {
    fail(path, entries_text(items.size()) + " exceed the " + std::to_string(limit) + " " + slots);
  }
  return items;
}

const std::string* Reader::unheld(const Path& path) const {
  if (unheld_.empty()) return nullptr;
  const auto found = unheld_.find(path.str());
  return found == unheld_.end() ? nullptr : &found->second;
}

double Reader::real(element value, const Path& path, const char* type) const {
  if (const std::string* written = unheld(path)) {
    // strtod rounds the text as the parser would: an integer beyond 64 bits
    // to its float64, a magnitude beyond float64 to infinity; -0 is -0.
    const double number = std::strtod(written->c_str(), nullptr);
    if (std::isinf(number)) fail(path, shown_text(*written) + " " + too_large_for(type));
    return number;
  }
  double number = 0.0;
  if (value.get_double().get(number) == simdjson::SUCCESS) return number;
  std::string_view text;
  if (value.get_string().get(text) == simdjson::SUCCESS) {
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity") return std::numeric_limits<double>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  }
  fail(path, "expected a number, got " + got(value, path));
}

Object::Object(const Reader& reader, element value, const Path& path, const std::vector<std::string>& keys)
    : reader_(reader), path_(path) {
  if (value.get_object().get(object_) != simdjson::SUCCESS) {
    reader.fail(path, "expected an object, got " + reader.got(value, path));
  }
  std::vector<std::string_view> seen;
  for (const auto field : object_) {
    const std::string_view key = field.key;
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
      reader.fail(path / key, "unknown key " + quoted_text(key) + did_you_mean(key, keys));
    }
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
      reader.fail(path / key, "key " + quoted_text(key) + " appears twice");
    }
    seen.push_back(key);
  }
}

std::optional<element> Object::optional(std::string_view key) const {
  element value;
  if (object_.at_key(key).get(value) != simdjson::SUCCESS) return std::nullopt;
  return value;
}

element Object::required(std::string_view key) const {
  const std::optional<element> value = optional(key);
  if (!value) reader_.fail(path_, "missing required key \"" + std::string(key) + "\"");
  return *value;
}

std::optional<element> Object::given(std::string_view key, bool strict) const {
  std::optional<element> value = optional(key);
  if (!value && strict) {
    reader_.fail(path_, "missing key \"" + std::string(key) + "\", which --strict requires");
  }
  return value;
}

}  // namespace zelk::cli
