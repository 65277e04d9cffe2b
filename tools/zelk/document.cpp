/*
 * Converts images to a versioned JSON document and back. dump_document reads records from an image
 * and writes them out; build_document parses the text, reads all of it into records through Reader
 * and Object, which check types, ranges and keys and name faults by JSON path, and then applies
 * the records to copies of the base images. Scan runs when the DOM parser refuses a text, either
 * to place the fault or to note numbers that the parser cannot hold. The build compares records
 * with what the base already gives and leaves equal blocks alone, so a dump followed by a build
 * keeps their bytes.
 */
#include "document.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <zelk/zelk.hpp>

#include "image_view.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The most entries of each array, checked before an entry is looked at.
constexpr auto kLinkWords = static_cast<std::size_t>(Vorn_Constants::MAXTVLCONFIGSTEPS);
constexpr auto kMovers = static_cast<std::size_t>(Vorn_Constants::MAXMOVER);
constexpr auto kTiles = static_cast<std::size_t>(Vorn_Constants::MAXTILE);
constexpr auto kAxes = static_cast<std::size_t>(Vorn_Constants::MAXDOF);
constexpr auto kTableEntries = static_cast<std::size_t>(Vorn_Constants::MAXTRAJNUM);
// A trajectory needs at least one pool value per point, so a longer list could not be stored; the
// limit stops it before its points are read.
constexpr auto kTrajectoryPoints = static_cast<std::size_t>(Vorn_Constants::MAXTRAJBUF) *
                                   static_cast<std::size_t>(Vorn_Constants::MAXTRAJLEN);
constexpr auto kCamPoints = static_cast<std::size_t>(Vorn_Constants::MAXCAMTRAJBUF) *
                            static_cast<std::size_t>(Vorn_Constants::MAXTRAJLEN);
// The DOM parser counts an array's entries up to this; more count as it.
constexpr std::size_t kCountedEntries = 0xFFFFFF;

// ---------------------------------------------------------------------------
// Values as the document and the image hold them.

// Equal as the dump prints them: the same bits, or both NaN.
template <class F>
bool same(F a, F b) {
  // Comparing bits keeps 0.0 and -0.0 apart, which == would not, and the isnan test accepts two
  // NaNs with different bits. The conditional type picks the integer as wide as F, since bit_cast
  // needs equal sizes.
  return std::bit_cast<std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>>(a) ==
             std::bit_cast<std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>>(b) ||
         (std::isnan(a) && std::isnan(b));
}

// The image holds these fields as float32, so two doubles that narrow to the same float32 count as
// no change: 0.1 equals the widened float32 nearest to 0.1.
bool same_f32(double a, double b) { return same(static_cast<float>(a), static_cast<float>(b)); }

// The default pose is divided by 1000.0 on the way in and multiplied back on
// the way out, which can move a value by its last bit. The document holds
// what the Get returns; this finds the Update input whose stored value the
// Get returns as `shown` (for a value the Get cannot return, the plain one).
double pose_update_input(double shown) {
  constexpr double kMilli = 1000.0;
  // Infinity and NaN have no neighbours worth trying, and NaN equals nothing, so the searches
  // below could not succeed for it.
  if (!std::isfinite(shown)) return shown;
  const auto shows = [&](double stored) { return stored * kMilli == shown; };
  double stored = shown / kMilli;
  // The first search looks for the stored value that multiplies back to `shown`. It tries shown /
  // 1000 and then up to four neighbouring doubles on each side, because rounding in the division
  // misses by a few last places at most.
  if (!shows(stored)) {
    double down = stored;
    double up = stored;
    for (int step = 0; step < 4 && !shows(stored); ++step) {
      down = std::nextafter(down, -std::numeric_limits<double>::infinity());
      up = std::nextafter(up, std::numeric_limits<double>::infinity());
      if (shows(down)) stored = down;
      if (shows(up)) stored = up;
    }
    // No stored value multiplies to `shown`, so there is nothing to aim for and the plain number
    // goes to the Update.
    if (!shows(stored)) return shown;
  }
  double input = stored * kMilli;
  double down = input;
  double up = input;
  // The second search runs the other way: it wants an input whose division by 1000 gives exactly
  // `stored`, beginning at stored * 1000 and trying up to eight neighbours on each side. If none
  // fits, the product itself is returned.
  for (int step = 0; step < 8 && input / kMilli != stored; ++step) {
    down = std::nextafter(down, -std::numeric_limits<double>::infinity());
    up = std::nextafter(up, std::numeric_limits<double>::infinity());
    if (down / kMilli == stored) input = down;
    if (up / kMilli == stored) input = up;
  }
  return input;
}

// The float32 nearest to the decimal that the parser read as `value`. The
// parser gives the nearest float64, and narrowing that once more is wrong
// where it lands exactly halfway between two float32 values; of all finite
// float32 values, +-7.038531e-26 print (shortest) as such a decimal. There
// the float32 whose shortest decimal reads as `value` is the one meant.
float narrow_decimal(double value) {
  const auto nearest = static_cast<float>(value);
  // An exact value needs no correction, and an overflow to infinity goes back as it is for
  // Reader::float32 to refuse.
  if (static_cast<double>(nearest) == value || !std::isfinite(nearest)) return nearest;
  // Between normal float32 values, a float64 halfway has its 29 bits below
  // float32 precision at 1000...0: the quick test for nearly every value.
  constexpr std::uint64_t kBelowFloat = (std::uint64_t{1} << 29) - 1;
  // The pattern holds for normal values alone, since a float64 has 52 fraction bits and a float32
  // has 23, which leaves 29. Subnormal float32 values have fewer bits of precision, so they go on
  // to the slower midpoint test.
  if (std::fabs(nearest) >= std::numeric_limits<float>::min() &&
      (std::bit_cast<std::uint64_t>(value) & kBelowFloat) != (std::uint64_t{1} << 28)) {
    return nearest;
  }
  const bool above = static_cast<double>(nearest) > value;
  // The neighbour is taken on the side where `value` lies, so that `value` is between the two
  // candidates.
  const float other = std::nextafter(
      nearest, above ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity());
  // A double holds the sum of two adjacent float32 values exactly, so equality really means
  // halfway. Beside the largest float32 the neighbour is infinite, the midpoint too, and the
  // nearest value is returned.
  const double midpoint = (static_cast<double>(nearest) + static_cast<double>(other)) / 2;
  if (midpoint != value) return nearest;
  // Each candidate is printed as its shortest float32 decimal and read back as a float64; the one
  // that reads as `value` is the number that a dump would have written. If neither does, the
  // cast's own rounding stands.
  for (const float candidate : {nearest, other}) {
    char text[32];
    const auto printed = std::to_chars(text, text + sizeof text, candidate);
    double read = 0.0;
    std::from_chars(text, printed.ptr, read);
    if (read == value) return candidate;
  }
  return nearest;
}

// ---------------------------------------------------------------------------
// Reading the document, with the JSON path of every value for messages.

struct Path {
  // Paths form a chain of stack objects linked from child to parent, so a step costs no
  // allocation. Each parent must outlive its children, and the text behind `key` must live as long
  // as the path.
  const Path* parent = nullptr;
  std::string_view key;
  std::size_t index = 0;
  bool is_index = false;

  // The child points at this object. Keep a named Path for each level: storing path / "a" / "b"
  // would leave the result pointing at a temporary that is already gone.
  [[nodiscard]] Path operator/(std::string_view k) const { return {this, k, 0, false}; }
  [[nodiscard]] Path operator/(std::size_t i) const { return {this, {}, i, true}; }

  // Builds a JSON Pointer from the root down by recursion. The root has no parent and gives an
  // empty string; the key "a/b~c" under it gives "/a~1b~0c".
  [[nodiscard]] std::string str() const {
    if (parent == nullptr) return "";
    std::string out = parent->str() + "/";
    if (is_index) return out + std::to_string(index);
    // Escaping the slash and the tilde keeps different paths different, which matters because the
    // unheld numbers are looked up by this text.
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
};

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
      // Without the suffix, a refused 5.0 in an integer field would be reported as "expected an
      // int32, got 5".
      if (text.find_first_of(".e") == std::string::npos) text += ".0";
      return text;
    }
    case element_type::STRING: {
      const std::string_view text = value.get_string().value_unsafe();
      // Writing through the JSON writer shows the string quoted and escaped, so control characters
      // in it do not reach the terminal raw.
      JsonWriter writer;
      writer.value(text.substr(0, 60));
      return writer.take() + (text.size() > 60 ? "..." : "");
    }
    case element_type::BOOL:
      return bool(value) ? "true" : "false";
    case element_type::NULL_VALUE:
      return "null";
  }
  return "a value";
}

std::string shortened(const std::string& text) {
  constexpr std::size_t kShown = 60;
  return text.size() > kShown ? text.substr(0, kShown) + "..." : text;
}

// From 16777215 on, the parser's count no longer grows, so the message says "or more" instead of
// giving a number that may be too low.
std::string count_text(std::size_t count) {
  return count >= kCountedEntries ? std::to_string(kCountedEntries) + " or more" : std::to_string(count);
}

std::string entries_text(std::size_t count) {
  return count_text(count) + (count == 1 ? " entry" : " entries");
}

// Numbers that JSON allows but the DOM parser cannot hold (integers beyond 64
// bits, magnitudes beyond float64), by JSON path, as written. The parser
// reads 0 in their place; every read of a number asks here first.
using UnheldNumbers = std::map<std::string, std::string>;

// Turns parsed elements into typed values or throws an Error that carries the document's name, the
// JSON path and what was found. The number readers consult the unheld numbers before the element,
// because for those the element holds a 0 that the document never contained.
class Reader {
 public:
  Reader(std::string name, UnheldNumbers unheld) : name_(std::move(name)), unheld_(std::move(unheld)) {}

  [[noreturn]] void fail(const Path& path, const std::string& message) const {
    const std::string at = path.str();
    // The root's path is an empty string, so a slash is shown in its place.
    throw Error(name_ + ": " + (at.empty() ? "/" : at) + ": " + message);
  }

  // The value as the document shows it, for messages.
  [[nodiscard]] std::string got(element value, const Path& path) const {
    if (const std::string* written = unheld(path)) return shortened(*written);
    return shown_value(value);
  }

  std::int32_t int32(element value, const Path& path) const {
    if (const std::string* written = unheld(path)) {
      fail(path, shortened(*written) + " does not fit an int32 (-2147483648 to 2147483647)");
    }
    const element_type type = value.type();
    // Both the type and the range are tested: 5.0 is a DOUBLE and is refused even though it is
    // whole. The parser uses UINT64 just for integers above the int64 range, so such a value
    // cannot fit either and gets the range message.
    if (type == element_type::INT64) {
      const std::int64_t n = int64_t(value);
      if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max()) {
        return static_cast<std::int32_t>(n);
      }
    }
    if (type == element_type::INT64 || type == element_type::UINT64) {
      fail(path, got(value, path) + " does not fit an int32 (-2147483648 to 2147483647)");
    }
    fail(path, "expected an int32, got " + got(value, path));
  }

  double float64(element value, const Path& path) const {
    return real(value, path, "a float64 (at most 1.7976931348623157e+308 in magnitude)");
  }

  // A float32 field's value, widened as a record holds it.
  double float32(element value, const Path& path) const {
    constexpr const char* kFits = "a float32 (at most 3.4028235e+38 in magnitude)";
    const double number = real(value, path, kFits);
    const float narrowed = narrow_decimal(number);
    // A finite number that narrows to infinity, such as 1e39, is too large. The string "Infinity"
    // is infinite before the narrowing and passes, so stored infinities can be written in a
    // document.
    if (std::isinf(narrowed) && std::isfinite(number))
      fail(path, got(value, path) + " does not fit " + kFits);
    return static_cast<double>(narrowed);
  }

  bool boolean(element value, const Path& path) const {
    bool flag = false;
    if (value.get_bool().get(flag) != simdjson::SUCCESS)
      fail(path, "expected true or false, got " + got(value, path));
    return flag;
  }

  simdjson::dom::array array(element value, const Path& path) const {
    simdjson::dom::array items;
    if (value.get_array().get(items) != simdjson::SUCCESS) {
      fail(path, "expected an array, got " + got(value, path));
    }
    return items;
  }

  // An array of exactly `size` entries.
  simdjson::dom::array array(element value, const Path& path, std::size_t size) const {
    const simdjson::dom::array items = array(value, path);
    // The length is compared before the caller reads an entry, so the callers that index fixed
    // arrays with a running counter stay inside them.
    if (items.size() != size)
      fail(path, "expected " + entries_text(size) + ", got " + count_text(items.size()));
    return items;
  }

  // An array of at most `limit` entries, the `slots` of the image that hold them.
  simdjson::dom::array array_of_at_most(element value, const Path& path, std::size_t limit,
                                        const std::string& slots) const {
    const simdjson::dom::array items = array(value, path);
    // The parser's count stops at kCountedEntries, so the test is meaningful for limits below that
    // number.
    if (items.size() > limit) {
      fail(path, entries_text(items.size()) + " exceed the " + std::to_string(limit) + " " + slots);
    }
    return items;
  }

  // A string whose code points U+0000 to U+00FF are bytes.
  std::vector<std::uint8_t> bytes(element value, const Path& path) const {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) {
      fail(path, "expected a string, got " + got(value, path));
    }
    std::vector<std::uint8_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto lead = static_cast<std::uint8_t>(text[i]);
      if (lead < 0x80) {
        // In UTF-8 the characters U+0080 to U+00FF have the lead byte C2 or C3, which differ in
        // the lowest bit alone; the mask FE accepts both.
        out.push_back(lead);
      } else if ((lead & 0xFE) == 0xC2 && i + 1 < text.size()) {
        // The lead's two low bits become the top of the byte and the next byte's six bits the
        // rest: U+00E9 arrives as C3 A9, which gives C0 | 29 = E9. The ++i consumes that second
        // byte.
        out.push_back(
            static_cast<std::uint8_t>(((lead & 0x03) << 6) | (static_cast<std::uint8_t>(text[++i]) & 0x3F)));
      } else {
        // Each character read so far has added one byte, so out.size() is the index of the
        // offending character, not its position in the UTF-8 text.
        fail(path, "character " + std::to_string(out.size()) +
                       " lies beyond U+00FF: each character stands for one byte, U+0000 to U+00FF");
      }
    }
    return out;
  }

 private:
  [[nodiscard]] const std::string* unheld(const Path& path) const {
    // The path is turned into text just for documents that have such numbers; ordinary ones pay
    // nothing for the lookup.
    if (unheld_.empty()) return nullptr;
    const auto found = unheld_.find(path.str());
    return found == unheld_.end() ? nullptr : &found->second;
  }

  // A number of a float field; `fits` names the field's type and range.
  double real(element value, const Path& path, const char* fits) const {
    if (const std::string* written = unheld(path)) {
      // strtod rounds the text as the parser would: an integer beyond 64 bits
      // to its float64, a magnitude beyond float64 to infinity.
      const double number = std::strtod(written->c_str(), nullptr);
      // 1e400 becomes infinite here and is refused, while 18446744073709551616, one past the
      // uint64 range, becomes a usable float64 and is accepted in a float field.
      if (std::isinf(number)) fail(path, shortened(*written) + " does not fit " + fits);
      return number;
    }
    double number = 0.0;
    if (value.get_double().get(number) == simdjson::SUCCESS) return number;
    std::string_view text;
    if (value.get_string().get(text) == simdjson::SUCCESS) {
      // JSON has no number literal for these three values, so they travel as strings, spelled
      // exactly this way.
      if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
      if (text == "Infinity") return std::numeric_limits<double>::infinity();
      if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
    }
    fail(path, "expected a number, got " + got(value, path));
  }

  std::string name_;
  UnheldNumbers unheld_;
};

// The keys of an object, each of which must be read or allowed.
class Object {
 public:
  // Checks at once that the value is an object. The object keeps references to the reader and the
  // path, so both must be named variables that outlive it.
  Object(const Reader& reader, element value, const Path& path) : reader_(reader), path_(path) {
    if (value.get_object().get(object_) != simdjson::SUCCESS) {
      reader.fail(path, "expected an object, got " + reader.got(value, path));
    }
  }

  std::optional<element> optional(std::string_view key) {
    // The key is noted before the lookup, so asking for an absent key is enough to make it known.
    // Just the view is stored: pass literals or text that outlives this object.
    known_.push_back(key);
    element value;
    if (object_.at_key(key).get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
  }

  element required(std::string_view key) {
    const std::optional<element> value = optional(key);
    if (!value) reader_.fail(path_, "missing required key \"" + std::string(key) + "\"");
    return *value;
  }

  // Known keys that the tool shows but does not build from.
  void allow(std::initializer_list<std::string_view> keys) { known_.insert(known_.end(), keys); }

  // Call this after the last optional, required or allow call; a key asked for later would be
  // reported as unknown. It turns misspelled keys into errors instead of leaving them unread.
  void finish() const {
    std::vector<std::string_view> seen;
    for (const auto field : object_) {
      const std::string_view key = field.key;
      if (std::find(known_.begin(), known_.end(), key) == known_.end()) {
        reader_.fail(path_ / key, "unknown key \"" + std::string(key) + "\"");
      }
      // at_key returns the first match, so without this test the second of two equal keys would be
      // ignored without a word.
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
        reader_.fail(path_ / key, "key \"" + std::string(key) + "\" appears twice");
      }
      seen.push_back(key);
    }
  }

  [[nodiscard]] const Path& path() const { return path_; }

 private:
  const Reader& reader_;
  const Path& path_;
  simdjson::dom::object object_;
  std::vector<std::string_view> known_;
};

// The text of a document that the DOM parser refused, walked by the
// on-demand parser, which stops where the first fault lies. On its way the
// walk notes each number that JSON allows but the DOM parser cannot hold, so
// that the field holding it can say why it does not fit. The walk recurses
// once per level, so it stops at the nesting the parser accepts: a text
// nested deeper is refused for that, and must not exhaust the stack.
constexpr std::size_t kMaxNesting = simdjson::DEFAULT_MAX_DEPTH;

// The offset and length locate the number in the scanned text, so that parse_document can replace
// it; the path says which field it belongs to.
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
  // After a leading 0 no further digit is consumed, so "012" stops at position 1 and fails the
  // test at the end, as JSON demands.
  if (i < token.size() && token[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  // The comma expression steps over the point and then asks for digits, so "1." is refused and
  // "1.5" goes on to the exponent.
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
  // from_chars reports a number out of range through its error code: 18446744073709551615 still
  // fits and one more does not. The token must be an integer without fraction or exponent, since
  // the end of the parse is not compared.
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
  // Walks the text character by character: the lead byte fixes the length, and `low` is the
  // smallest code point that needs that many bytes. The result is the offset of the character's
  // lead byte, or the size of the text when all of it is valid.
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
      // Continuation bytes without a lead, C0, C1 and anything above F4 end up here, since none of
      // them can start a character.
      return i;
    }
    if (length > 1) {
      if (i + length > text.size()) return i;
      // Shifting 7F by the length leaves the payload bits of the lead: 1F for two bytes, 0F for
      // three and 07 for four.
      std::uint32_t code = lead & (0x7FU >> length);
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80) return i;
        code = (code << 6) | (next & 0x3FU);
      }
      // Refuses overlong forms, surrogates and codes beyond U+10FFFF. E0 9F BF, for example,
      // decodes to 7FF, which is below 800 and belongs in two bytes.
      if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
    }
    i += length;
  }
  return text.size();
}

// The whole walk happens in the constructor; afterwards the object answers with the fault, its
// position and the numbers noted. It keeps a reference to the text, which must stay unchanged
// while positions are still asked for.
class Scan {
 public:
  explicit Scan(const simdjson::padded_string& text) : text_(text) {
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document;
    fault_ = parser.iterate(text).get(document);
    // Bad UTF-8 is found before there is a document to ask for a location, so the position is
    // worked out from the bytes.
    if (fault_ == simdjson::UTF8_ERROR) at_ = first_non_utf8(text);
    if (fault_) return;
    fault_ = root(document);
    const char* location = nullptr;
    // A position that is already known takes precedence: for trailing text after a lone scalar,
    // root has computed it from the token.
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
    // The on-demand parser gives out a value just for an array or object at the root; a lone
    // scalar has to be read from the document itself, as below.
    if (type == simdjson::ondemand::json_type::array || type == simdjson::ondemand::json_type::object) {
      simdjson::ondemand::value value;
      if (const auto error = document.get_value().get(value)) return error;
      if (const auto error = walk(value, Path{}, 1)) return error;
      // Anything after the value is where the parser stands now.
      const char* location = nullptr;
      // A location that can still be had means that text remains behind the closed value; at the
      // end of the text the call fails, and that is the good outcome.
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

  // The on-demand parser moves forward through the text and checks a value when it is read, so
  // each scalar must be read here although its content is dropped. A value skipped would be a
  // fault missed.
  simdjson::error_code walk(simdjson::ondemand::value value, const Path& path, std::size_t depth) {
    simdjson::ondemand::json_type type;
    if (const auto error = value.type().get(type)) return error;
    switch (type) {
      case simdjson::ondemand::json_type::array: {
        // The root container has depth 1, and the test sits in the container cases alone, so a
        // scalar at the deepest level does not count as another level.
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
          // The key is unescaped so that the noted path equals the one that Reader builds from its
          // plain key names; with an escape left in, the lookup would miss.
          if (const auto error = field.unescaped_key().get(key)) return error;
          simdjson::ondemand::value member;
          if (const auto error = field.value().get(member)) return error;
          if (const auto error = walk(member, path / key, depth + 1)) return error;
        }
        return simdjson::SUCCESS;
      }
      case simdjson::ondemand::json_type::number: {
        // The raw token has to be taken before get_double, which consumes the value.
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
    // A raw token runs on to the next token and includes the white space between; left in, it
    // would fail is_json_number and make the replaced stretch too long.
    while (!token.empty() &&
           (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r')) {
      token.remove_suffix(1);
    }
    const bool integer = token.find_first_of(".eE") == std::string_view::npos;
    // An integer such as 99999999999999999999 reads well as a float64 but exceeds 64 bits, so
    // success alone does not let it pass.
    if (parsed == simdjson::SUCCESS && !(integer && !fits_64_bits(token))) return simdjson::SUCCESS;
    // A refusal is forgiven when the text is valid JSON, as with 1e400. A malformed number such as
    // 1.e5 remains a fault and ends the walk.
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
  throw Error(name + ":" + std::to_string(line) + ":" + std::to_string(column) +
              ": not JSON: " + fault_text(error));
}

// The DOM of `text`, with the numbers that the DOM parser cannot hold noted
// at their paths and read as 0, or the text's first fault.
simdjson::dom::element parse_document(const std::string& name, std::string_view text,
                                      simdjson::dom::parser& parser, simdjson::padded_string& held,
                                      UnheldNumbers& unheld) {
  // Works in up to three passes: a plain parse, a Scan if that is refused, and a second parse with
  // the noted numbers replaced by 0. The element returned refers to memory of `parser`, so the
  // caller must keep the parser and not parse with it again.
  held = simdjson::padded_string(text);
  simdjson::dom::element root;
  const simdjson::error_code refused = parser.parse(held).get(root);
  if (!refused) return root;
  if (refused == simdjson::MEMALLOC) throw Error(name + ": not enough memory to read it");
  const Scan scan(held);
  // A real fault takes precedence over unheld numbers, since the text is not JSON whatever those
  // numbers are.
  if (scan.fault()) not_json(name, text, scan.fault(), scan.at());
  // The walk found nothing wrong and nothing to replace, so the first parser's own error is
  // reported, placed at the end of the text.
  if (scan.unheld().empty()) not_json(name, text, refused, text.size());
  std::string rewritten;
  rewritten.reserve(text.size());
  std::size_t copied = 0;
  // The numbers were noted in text order, so `copied` just moves forward. [1e400, 2] becomes [0,
  // 2], and "/0" maps to 1e400.
  for (const UnheldNumber& number : scan.unheld()) {
    rewritten.append(text.substr(copied, number.offset - copied));
    rewritten += '0';
    copied = number.offset + number.length;
    unheld.emplace(number.path, std::string(text.substr(number.offset, number.length)));
  }
  rewritten.append(text.substr(copied));
  // `scan` refers to the old text, so it must not be used from here on.
  held = simdjson::padded_string(rewritten);
  if (const auto error = parser.parse(held).get(root)) {
    if (error == simdjson::MEMALLOC) throw Error(name + ": not enough memory to read it");
    not_json(name, text, error, text.size());
  }
  return root;
}

// ---------------------------------------------------------------------------
// The records of the user image.

struct UserRecords {
  ZelkSysConfig system;
  ZelkGlidonConfig movers;
  ZelkTavelLayoutBase floor;
  std::vector<ZelkTavelGridPosition> tiles;
  std::vector<ZelkTavelLinkParams> links;
  std::vector<std::int32_t> feedback;
  std::optional<double> tavel_size;  // extVars.tavelSize
  // The finalize fields, when the document holds them.
  std::optional<std::array<std::vector<double>, 2>> init;
  // These two are set together with `init`; build_user tests `init` alone and then reads all
  // three.
  std::optional<std::int32_t> finalize_word;
  std::optional<double> finalize_scalar;
};

const FieldEntry& user_entry(std::string_view name) {
  return entry_named(field_catalogue(ImageKind::user), name);
}

// Reads the link records straight from the image by catalogue offsets, since GetTavelLayout
// returns just the layout and the tiles.
std::vector<ZelkTavelLinkParams> stored_links(std::span<const std::uint8_t> image, std::size_t count) {
  const FieldEntry& link = user_entry("tavel_link");
  const auto member = [&](std::size_t i, std::string_view name) {
    // A member's place is the array's start, plus the record's index times the stride, plus the
    // member's offset within a record.
    return link.offset + i * link.stride + entry_named(link.members, name).offset;
  };
  // The count comes from the caller, so it is capped at the number of records the image has room
  // for; reads past the array cannot happen.
  std::vector<ZelkTavelLinkParams> links(std::min(count, link.count));
  for (std::size_t i = 0; i < links.size(); ++i) {
    ZelkTavelLinkParams& l = links[i];
    l.tvlID = read_i32(image, member(i, "tvl_id"));
    l.clusterID = read_i32(image, member(i, "cluster_id"));
    l.nodeID = read_i32(image, member(i, "node_id"));
    l.stepNum = read_i32(image, member(i, "step_num"));
    for (std::size_t w = 0; w < kLinkWords; ++w)
      l.data[w] = read_i32(image, member(i, "config_words") + 4 * w);
  }
  return links;
}

std::vector<double> stored_f64s(std::span<const std::uint8_t> image, std::string_view name) {
  const FieldEntry& e = user_entry(name);
  std::vector<double> values(e.count);
  for (std::size_t i = 0; i < e.count; ++i) values[i] = read_f64(image, e.offset + i * e.stride);
  return values;
}

void dump_user(JsonWriter& w, const Bytes& image, const Bytes* factory) {
  const Logic logic;
  // The settings reader wants a factory image, so zeros of the right size stand in when none is
  // given. What depends on the factory is then left out of the document further down, instead of
  // being shown as zeros.
  const Bytes zero_factory(factory == nullptr ? image_size(ImageKind::factory) : 0);
  const Bytes& fc = factory == nullptr ? zero_factory : *factory;
  const UserSettings settings = read_user_settings(image, fc);
  const auto& [sys, movers, floor, tiles, feedback] = settings;

  w.key("user");
  w.begin_object();
  w.key("sysSettings");
  w.begin_object();
  // XScanMode is shown for information: read_user allows the key but does not read it, and its own
  // list of names omits it.
  const std::pair<const char*, std::int32_t> sys_fields[] = {{"OperationMode", sys.OperationMode},
                                                             {"ControlMode", sys.ControlMode},
                                                             {"FieldbusType", sys.FieldbusType},
                                                             {"FbDeviceName", sys.FbDeviceName},
                                                             {"XIDMode", sys.XIDMode},
                                                             {"XScanMode", sys.XScanMode},
                                                             {"SysUnitType", sys.SysUnitType},
                                                             {"FbInterfaceType", sys.FbInterfaceType},
                                                             {"SystemSyncMode", sys.SystemSyncMode}};
  for (const auto& [name, value] : sys_fields) {
    w.key(name);
    w.value(std::int64_t{value});
  }
  w.key("EIPAddress");
  w.begin_array(true);
  for (const std::int32_t part : sys.EIPAddress) w.value(std::int64_t{part});
  w.end_array();
  w.end_object();

  w.key("glidonSettings");
  w.begin_object();
  for (const auto& [name, value] :
       {std::pair{"GlidonType", movers.GlidonType}, std::pair{"GlidonCount", movers.GlidonCount},
        std::pair{"CGScalingFactor", movers.CGScalingFactor}}) {
    w.key(name);
    w.value(std::int64_t{value});
  }
  std::vector<std::pair<const char*, double>> reals = {{"DefaultZmm", movers.DefaultZmm},
                                                       {"DefaultRXmr", movers.DefaultRXmr},
                                                       {"DefaultRYmr", movers.DefaultRYmr},
                                                       {"DefaultRZmr", movers.DefaultRZmr},
                                                       {"MaxZSpeed", movers.MaxZSpeed},
                                                       {"MaxRxySpeed", movers.MaxRxySpeed},
                                                       {"MaxRzSpeed", movers.MaxRzSpeed},
                                                       {"MaxEstopAccel", movers.MaxEstopAccel},
                                                       {"DefaultXYSpeedRO", movers.DefaultXYSpeedRO},
                                                       {"DefaultXYAccelRO", movers.DefaultXYAccelRO}};
  if (factory != nullptr) {
    // These two come from the factory image, so without one they are absent.
    reals.emplace_back("MaxXYSpeedRO", movers.MaxXYSpeedRO);
    reals.emplace_back("MaxXYAccelRO", movers.MaxXYAccelRO);
  }
  for (const auto& [name, value] : reals) {
    w.key(name);
    w.value(value);
  }
  w.end_object();

  w.key("basicInfo");
  w.begin_object();
  w.key("tavelCount");
  w.value(std::int64_t{floor.tavelCount});
  w.key("layoutXSize");
  w.value(std::int64_t{floor.layoutXSize});
  w.key("layoutYSize");
  w.value(std::int64_t{floor.layoutYSize});
  w.key("gapXPosition");
  // The field is a float32, so it is written as one. Widened to a double, the float32 nearest to
  // 0.1 is 0.10000000149011612, which nobody entered.
  w.value(static_cast<float>(floor.gapXPosition));
  w.end_object();

  w.key("layoutInfo");
  w.begin_array();
  for (const ZelkTavelGridPosition& t : tiles) {
    w.begin_object();
    w.key("TavelXGridPosition");
    w.value(std::int64_t{t.TavelXGridPosition});
    w.key("TavelYGridPosition");
    w.value(std::int64_t{t.TavelYGridPosition});
    w.key("IsMasterNode");
    w.value(t.IsMasterNode);
    w.key("ClusterID");
    w.value(std::int64_t{t.ClusterID});
    w.key("Logic_ID");
    w.value(std::int64_t{t.Logic_ID});
    w.key("ZoneXID");
    w.value(std::int64_t{t.ZoneXID});
    w.end_object();
  }
  w.end_array();

  w.key("tavelLinkInfo");
  w.begin_array();
  // There are as many link records as tiles, which keeps tavelLinkInfo within the tavelCount limit
  // that read_user enforces.
  for (const ZelkTavelLinkParams& l : stored_links(image, tiles.size())) {
    w.begin_object();
    w.key("tvlID");
    w.value(std::int64_t{l.tvlID});
    w.key("clusterID");
    w.value(std::int64_t{l.clusterID});
    w.key("nodeID");
    w.value(std::int64_t{l.nodeID});
    w.key("stepNum");
    w.value(std::int64_t{l.stepNum});
    w.key("data");
    w.begin_array(true);
    for (const std::int32_t word : l.data) w.value(std::int64_t{word});
    w.end_array();
    w.end_object();
  }
  w.end_array();

  w.key("feedbackAry");
  w.begin_array(true);
  for (const std::int32_t code : feedback) w.value(std::int64_t{code});
  w.end_array();

  // Needs the factory image. A later build can take tavelSize from here when it is asked to
  // finalize without one; the two size lists are for information.
  if (factory != nullptr) {
    ZelkExtVars ext;
    logic.GetExtVars(image, *factory, ext);
    w.key("extVars");
    w.begin_object();
    w.key("tavelSize");
    w.value(ext.tavelSize);
    for (const auto& [name, values] :
         {std::pair{"glidonSizeXm", &ext.glidonSizeXm}, std::pair{"glidonSizeYm", &ext.glidonSizeYm}}) {
      w.key(name);
      w.begin_array(true);
      for (const double v : *values) w.value(v);
      w.end_array();
    }
    w.end_object();
  }

  w.key("finalize");
  w.begin_object();
  // These fields are read raw by name, so that a build without --finalize can put back exactly
  // what was there.
  for (const char* name : {"glidon_init_x", "glidon_init_y"}) {
    w.key(name);
    w.begin_array(true);
    for (const double v : stored_f64s(image, name)) w.value(v);
    w.end_array();
  }
  w.key("finalize_word");
  w.value(std::int64_t{read_i32(image, user_entry("finalize_word").offset)});
  w.key("finalize_scalar");
  w.value(read_f64(image, user_entry("finalize_scalar").offset));
  w.end_object();
  w.end_object();
}

// Follows one pattern per object: name its path, wrap it in an Object, read each key and call
// finish. Nothing here touches an image, so a fault anywhere in the section stops the build before
// a change is made.
UserRecords read_user(const Reader& r, element value, const Path& path) {
  UserRecords u;
  Object user(r, value, path);

  const Path sys_path = path / "sysSettings";
  Object sys(r, user.required("sysSettings"), sys_path);
  // Pairs each key with the member it fills, so the key asked for and the path in a message come
  // from the same name.
  const std::pair<const char*, std::int32_t*> sys_fields[] = {{"OperationMode", &u.system.OperationMode},
                                                              {"ControlMode", &u.system.ControlMode},
                                                              {"FieldbusType", &u.system.FieldbusType},
                                                              {"FbDeviceName", &u.system.FbDeviceName},
                                                              {"XIDMode", &u.system.XIDMode},
                                                              {"SysUnitType", &u.system.SysUnitType},
                                                              {"FbInterfaceType", &u.system.FbInterfaceType},
                                                              {"SystemSyncMode", &u.system.SystemSyncMode}};
  for (const auto& [name, field] : sys_fields) *field = r.int32(sys.required(name), sys_path / name);
  const Path address_path = sys_path / "EIPAddress";
  std::size_t k = 0;
  // The number of address parts must match the field's count in the catalogue exactly; fewer are
  // refused as well.
  for (const element part :
       r.array(sys.required("EIPAddress"), address_path, user_entry("eip_address").count)) {
    u.system.EIPAddress.push_back(r.int32(part, address_path / k++));
  }
  sys.allow({"XScanMode"});
  sys.finish();

  const Path glidon_path = path / "glidonSettings";
  Object glidon(r, user.required("glidonSettings"), glidon_path);
  for (const auto& [name, field] :
       {std::pair{"GlidonType", &u.movers.GlidonType}, std::pair{"GlidonCount", &u.movers.GlidonCount},
        std::pair{"CGScalingFactor", &u.movers.CGScalingFactor}}) {
    *field = r.int32(glidon.required(name), glidon_path / name);
  }
  for (const auto& [name, field] :
       {std::pair{"DefaultZmm", &u.movers.DefaultZmm}, std::pair{"DefaultRXmr", &u.movers.DefaultRXmr},
        std::pair{"DefaultRYmr", &u.movers.DefaultRYmr}, std::pair{"DefaultRZmr", &u.movers.DefaultRZmr},
        std::pair{"MaxZSpeed", &u.movers.MaxZSpeed}, std::pair{"MaxRxySpeed", &u.movers.MaxRxySpeed},
        std::pair{"MaxRzSpeed", &u.movers.MaxRzSpeed}, std::pair{"MaxEstopAccel", &u.movers.MaxEstopAccel}}) {
    *field = r.float64(glidon.required(name), glidon_path / name);
  }
  // These values are shown by a dump and accepted here, but a change to them in the document has
  // no effect.
  glidon.allow({"DefaultXYSpeedRO", "DefaultXYAccelRO", "MaxXYSpeedRO", "MaxXYAccelRO"});
  glidon.finish();

  const Path floor_path = path / "basicInfo";
  Object floor(r, user.required("basicInfo"), floor_path);
  u.floor.tavelCount = r.int32(floor.required("tavelCount"), floor_path / "tavelCount");
  u.floor.layoutXSize = r.int32(floor.required("layoutXSize"), floor_path / "layoutXSize");
  u.floor.layoutYSize = r.int32(floor.required("layoutYSize"), floor_path / "layoutYSize");
  u.floor.gapXPosition = r.float32(floor.required("gapXPosition"), floor_path / "gapXPosition");
  floor.finish();

  const Path tiles_path = path / "layoutInfo";
  std::size_t i = 0;
  for (const element tile_value :
       r.array_of_at_most(user.required("layoutInfo"), tiles_path, kTiles, "tile slots")) {
    // A named path is needed because the tile's Object and its field paths refer to it through the
    // whole round.
    const Path tile_path = tiles_path / i++;
    Object tile(r, tile_value, tile_path);
    ZelkTavelGridPosition t;
    t.TavelXGridPosition = r.int32(tile.required("TavelXGridPosition"), tile_path / "TavelXGridPosition");
    t.TavelYGridPosition = r.int32(tile.required("TavelYGridPosition"), tile_path / "TavelYGridPosition");
    t.IsMasterNode = r.boolean(tile.required("IsMasterNode"), tile_path / "IsMasterNode");
    t.ClusterID = r.int32(tile.required("ClusterID"), tile_path / "ClusterID");
    t.Logic_ID = r.int32(tile.required("Logic_ID"), tile_path / "Logic_ID");
    t.ZoneXID = r.int32(tile.required("ZoneXID"), tile_path / "ZoneXID");
    tile.finish();
    u.tiles.push_back(t);
  }

  const Path links_path = path / "tavelLinkInfo";
  i = 0;
  for (const element link_value :
       r.array_of_at_most(user.required("tavelLinkInfo"), links_path, kTiles, "tile link records")) {
    const Path link_path = links_path / i++;
    Object link(r, link_value, link_path);
    ZelkTavelLinkParams l;
    l.tvlID = r.int32(link.required("tvlID"), link_path / "tvlID");
    l.clusterID = r.int32(link.required("clusterID"), link_path / "clusterID");
    l.nodeID = r.int32(link.required("nodeID"), link_path / "nodeID");
    l.stepNum = r.int32(link.required("stepNum"), link_path / "stepNum");
    // The configuration words are zeros unless given, all 128 of them.
    if (const std::optional<element> data = link.optional("data")) {
      const Path data_path = link_path / "data";
      std::size_t w = 0;
      // If the key is given, all kLinkWords entries must be there, which also keeps `w` within the
      // array.
      for (const element word : r.array(*data, data_path, kLinkWords)) {
        l.data[w] = r.int32(word, data_path / w);
        ++w;
      }
    }
    link.finish();
    u.links.push_back(l);
  }
  // A negative count becomes 0 before the conversion: -1 as a size_t would be huge and let any
  // number of records through.
  const std::size_t tile_count = u.floor.tavelCount > 0 ? static_cast<std::size_t>(u.floor.tavelCount) : 0;
  for (const auto& [name, size] :
       {std::pair{"layoutInfo", u.tiles.size()}, std::pair{"tavelLinkInfo", u.links.size()}}) {
    // With a tavelCount of 2, three layoutInfo records fail here; fewer records than the count are
    // accepted at this point.
    if (size > tile_count) {
      r.fail(path / name, "holds " + std::to_string(size) + " records, more than the tavelCount " +
                              std::to_string(u.floor.tavelCount) + " of basicInfo");
    }
  }

  const Path feedback_path = path / "feedbackAry";
  i = 0;
  for (const element code : r.array_of_at_most(user.required("feedbackAry"), feedback_path,
                                               user_entry("feedback_codes").count, "feedback slots")) {
    u.feedback.push_back(r.int32(code, feedback_path / i++));
  }

  // The section may be absent, but once present it must hold tavelSize.
  if (const std::optional<element> ext_value = user.optional("extVars")) {
    const Path ext_path = path / "extVars";
    Object ext(r, *ext_value, ext_path);
    u.tavel_size = r.float64(ext.required("tavelSize"), ext_path / "tavelSize");
    ext.allow({"glidonSizeXm", "glidonSizeYm"});
    ext.finish();
  }

  // Once the section is present, all four of its values are required, so build_user finds them
  // together or not at all.
  if (const std::optional<element> fin_value = user.optional("finalize")) {
    const Path fin_path = path / "finalize";
    Object fin(r, *fin_value, fin_path);
    std::array<std::vector<double>, 2> init;
    for (std::size_t axis = 0; axis < 2; ++axis) {
      const char* name = axis == 0 ? "glidon_init_x" : "glidon_init_y";
      const Path values_path = fin_path / name;
      std::size_t m = 0;
      // Exactly kMovers values are demanded, which lets build_user index the vectors up to that
      // number without a check of its own.
      for (const element v : r.array(fin.required(name), values_path, kMovers)) {
        init[axis].push_back(r.float64(v, values_path / m++));
      }
    }
    u.init = std::move(init);
    u.finalize_word = r.int32(fin.required("finalize_word"), fin_path / "finalize_word");
    u.finalize_scalar = r.float64(fin.required("finalize_scalar"), fin_path / "finalize_scalar");
    fin.finish();
  }
  // Comes last, after the optional sections were asked for; earlier, extVars and finalize would be
  // refused as unknown keys.
  user.finish();
  return u;
}

// Runs a library call; its refusal becomes an error at the record's path.
template <class F>
void at_path(const Reader& r, const Path& path, F&& call) {
  try {
    call();
  } catch (const Error&) {
    // An Error already carries its own wording, so it passes unchanged; other exceptions get the
    // document's name and the path added.
    throw;
  } catch (const std::exception& e) {
    r.fail(path, e.what());
  }
}

bool same_tiles(const std::vector<ZelkTavelGridPosition>& a, const std::vector<ZelkTavelGridPosition>& b) {
  // The form of std::equal with both ends returns false for lists of different length, so an added
  // or removed tile counts as a change.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.TavelXGridPosition == y.TavelXGridPosition && x.TavelYGridPosition == y.TavelYGridPosition &&
           x.IsMasterNode == y.IsMasterNode && x.ClusterID == y.ClusterID && x.Logic_ID == y.Logic_ID &&
           x.ZoneXID == y.ZoneXID;
  });
}

bool same_links(const std::vector<ZelkTavelLinkParams>& a, const std::vector<ZelkTavelLinkParams>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.tvlID == y.tvlID && x.clusterID == y.clusterID && x.nodeID == y.nodeID &&
           x.stepNum == y.stepNum && x.data == y.data;
  });
}

// Compares just the fields that read_user fills. The RO speeds and accelerations are left out: the
// document's values for them are never stored in the record, so comparing them could report a
// change where there is none.
bool same_movers(const ZelkGlidonConfig& a, const ZelkGlidonConfig& b) {
  return a.GlidonType == b.GlidonType && a.GlidonCount == b.GlidonCount &&
         a.CGScalingFactor == b.CGScalingFactor && same(a.DefaultZmm, b.DefaultZmm) &&
         same(a.DefaultRXmr, b.DefaultRXmr) && same(a.DefaultRYmr, b.DefaultRYmr) &&
         same(a.DefaultRZmr, b.DefaultRZmr) && same(a.MaxZSpeed, b.MaxZSpeed) &&
         same(a.MaxRxySpeed, b.MaxRxySpeed) && same(a.MaxRzSpeed, b.MaxRzSpeed) &&
         same(a.MaxEstopAccel, b.MaxEstopAccel);
}

// XScanMode is left out for the same reason: read_user does not fill it.
bool same_system(const ZelkSysConfig& a, const ZelkSysConfig& b) {
  return a.OperationMode == b.OperationMode && a.ControlMode == b.ControlMode &&
         a.FieldbusType == b.FieldbusType && a.FbDeviceName == b.FbDeviceName &&
         a.EIPAddress == b.EIPAddress && a.XIDMode == b.XIDMode && a.SysUnitType == b.SysUnitType &&
         a.FbInterfaceType == b.FbInterfaceType && a.SystemSyncMode == b.SystemSyncMode;
}

void write_f64(Bytes& image, std::size_t offset, double value) {
  // Skipping equal values also keeps the bits of a stored NaN, because `same` takes two NaNs as
  // equal while the document just says NaN.
  if (!same(read_f64(image, offset), value))
    write_field(image, Field{{}, offset, FieldType::float64, 8, true}, value);
}

// Every block whose records the document leaves as the base image's Gets
// return them is left as it is, so that what no Update and Get carry back
// unchanged (the default pose's last bit, gap_pair beside gap_position,
// stretches inside a block) survives a dump and build.
void build_user(const Reader& r, const Path& path, const UserRecords& u, Bytes& image,
                const BuildOptions& options) {
  // Works through the blocks one by one with the same step each time: read the block from the
  // image, compare it with the document, and call the Update when they differ. The finalize fields
  // come last, on top of the updated blocks.
  const Logic logic;
  const Bytes zero_factory(image_size(ImageKind::factory));

  ZelkSysConfig sys;
  logic.GetSystemSettings(image, sys);
  if (!same_system(sys, u.system)) {
    at_path(r, path / "sysSettings", [&] { logic.UpdateSystemSettings(image, u.system); });
  }

  ZelkGlidonConfig movers;
  logic.GetGlidonSettings(image, zero_factory, movers);
  if (!same_movers(movers, u.movers)) {
    // The adjusted poses go into a copy, since they are inputs for the Update and not the values
    // that the document states; the comparison above needed the latter.
    ZelkGlidonConfig input = u.movers;
    for (double* pose : {&input.DefaultZmm, &input.DefaultRXmr, &input.DefaultRYmr, &input.DefaultRZmr}) {
      *pose = pose_update_input(*pose);
    }
    at_path(r, path / "glidonSettings", [&] { logic.UpdateGlidonSettings(image, input); });
  }

  bool floor_kept = false;
  try {
    ZelkTavelLayoutBase floor;
    std::vector<ZelkTavelGridPosition> tiles;
    logic.GetTavelLayout(image, floor, tiles);
    // Layout, tiles and links are kept or rewritten together, as one Update writes all three. The
    // links are read for as many records as there are tiles, so a document with fewer links than
    // tiles counts as changed.
    floor_kept = floor.tavelCount == u.floor.tavelCount && floor.layoutXSize == u.floor.layoutXSize &&
                 floor.layoutYSize == u.floor.layoutYSize &&
                 same_f32(floor.gapXPosition, u.floor.gapXPosition) && same_tiles(tiles, u.tiles) &&
                 same_links(stored_links(image, tiles.size()), u.links);
  } catch (const std::exception&) {
    floor_kept = false;  // a base whose layout no Get reads is rewritten
  }
  if (!floor_kept) {
    // Refusals are reported at basicInfo, even when the cause lies in a tile or link record, since
    // one call takes them all.
    at_path(r, path / "basicInfo", [&] { logic.UpdateTavelLayout(image, u.floor, u.tiles, u.links); });
    // GetTavelLayout reads the gap from gap_position, which no Update writes:
    // store it there too, so that the image gives back the document's value.
    write_field(image, find_field(ImageKind::user, "gap_position"), static_cast<float>(u.floor.gapXPosition));
  }

  std::vector<std::int32_t> feedback;
  bool feedback_kept = false;
  try {
    logic.GetFeedbackSettings(image, feedback);
    feedback_kept = feedback == u.feedback;
  } catch (const std::exception&) {
    // A base whose feedback block cannot be read is treated like one that differs, so it is
    // rewritten from the document.
    feedback_kept = false;
  }
  if (!feedback_kept) {
    at_path(r, path / "feedbackAry", [&] { logic.UpdateFeedbackSettings(image, u.feedback); });
  }

  // With --finalize the values are computed and the document's own finalize section is not used;
  // without it that section, if present, is written as it stands.
  if (options.finalize) {
    double tavel_size = 0.0;
    // The factory image takes precedence over the document's tavelSize; with neither, the build
    // fails rather than assume a size.
    if (options.factory != nullptr) {
      ZelkExtVars ext;
      logic.GetExtVars(image, *options.factory, ext);
      tavel_size = ext.tavelSize;
    } else if (u.tavel_size) {
      tavel_size = *u.tavel_size;
    } else {
      r.fail(path, "--finalize needs the tile size: give --factory FACTORY_IMAGE or extVars.tavelSize");
    }
    at_path(r, path, [&] { logic.FinalizeUserSettings(image, tavel_size); });
  } else if (u.init) {
    for (std::size_t axis = 0; axis < 2; ++axis) {
      const FieldEntry& e = user_entry(axis == 0 ? "glidon_init_x" : "glidon_init_y");
      // write_f64 leaves equal values untouched, so an unedited section changes no byte.
      for (std::size_t m = 0; m < kMovers; ++m) write_f64(image, e.offset + m * e.stride, (*u.init)[axis][m]);
    }
    write_field(image, find_field(ImageKind::user, "finalize_word"), *u.finalize_word);
    write_f64(image, user_entry("finalize_scalar").offset, *u.finalize_scalar);
  }
}

// ---------------------------------------------------------------------------
// Trajectory and cam tables.

void dump_trajectories(JsonWriter& w, const std::vector<ZelkTrajectoryData>& trajectories) {
  // The keys written here are those that read_trajectories requires, so a key added on one side
  // must be added on the other, or the tool refuses its own dumps.
  w.key("trajectories");
  w.begin_array();
  for (const ZelkTrajectoryData& t : trajectories) {
    w.begin_object();
    w.key("trajID");
    w.value(std::int64_t{t.trajID});
    w.key("timeIntervalSecs");
    w.value(static_cast<float>(t.timeIntervalSecs));
    w.key("motionAxisMode");
    w.value(std::int64_t{t.motionAxisMode});
    w.key("activeAxis");
    w.begin_array(true);
    for (const bool active : t.activeAxis) w.value(active);
    w.end_array();
    w.key("description");
    // The padding is left out of the document, and same_description strips it before comparing, so
    // it does not count as a change. The bytes are written as a string that Reader::bytes turns
    // back.
    w.bytes(without_padding(t.description));
    w.key("trajPoints");
    w.begin_array();
    for (const Zelk7DofData& p : t.trajPoints) {
      w.begin_array(true);
      for (const double v : p.posData) w.value(static_cast<float>(v));
      w.end_array();
    }
    w.end_array();
    w.end_object();
  }
  w.end_array();
}

// Mirrors read_cams key by key. All reals are narrowed to float32 before writing, as the pool and
// the descriptors hold them in that width.
void dump_cams(JsonWriter& w, const std::vector<ZelkCamData>& cams) {
  w.key("cams");
  w.begin_array();
  for (const ZelkCamData& c : cams) {
    w.begin_object();
    w.key("camID");
    w.value(std::int64_t{c.camID});
    w.key("posIntervalm");
    w.value(static_cast<float>(c.posIntervalm));
    w.key("accelFactor");
    w.value(static_cast<float>(c.accelFactor));
    w.key("velFactor");
    w.value(static_cast<float>(c.velFactor));
    w.key("description");
    w.bytes(without_padding(c.description));
    w.key("camPoints");
    w.begin_array();
    for (const double v : c.camPoints) w.value(static_cast<float>(v));
    w.end_array();
    w.end_object();
  }
  w.end_array();
}

// Reads records without looking at the pool: a list is limited by what the whole pool could hold,
// and whether the records fit together is found out by build_table.
std::vector<ZelkTrajectoryData> read_trajectories(const Reader& r, element value, const Path& path) {
  const simdjson::dom::array items = r.array_of_at_most(value, path, kTableEntries, "trajectory descriptors");
  // The vector gets its final size here and does not grow, so the reference `t` stays valid while
  // its record is filled. The size is at most kTableEntries, checked one line above.
  std::vector<ZelkTrajectoryData> out(items.size());
  std::size_t i = 0;
  for (const element item : items) {
    const Path at = path / i;
    ZelkTrajectoryData& t = out[i++];
    Object o(r, item, at);
    t.trajID = r.int32(o.required("trajID"), at / "trajID");
    t.timeIntervalSecs = r.float32(o.required("timeIntervalSecs"), at / "timeIntervalSecs");
    t.motionAxisMode = r.int32(o.required("motionAxisMode"), at / "motionAxisMode");
    const Path axes_path = at / "activeAxis";
    std::size_t a = 0;
    // All axes must be listed, inactive ones as false, so that a position in the array identifies
    // an axis.
    for (const element flag : r.array(o.required("activeAxis"), axes_path, kAxes)) {
      t.activeAxis[a] = r.boolean(flag, axes_path / a);
      ++a;
    }
    t.description = r.bytes(o.required("description"), at / "description");
    const Path points_path = at / "trajPoints";
    // Points are kept as they are read, so that what is held grows with the
    // text read, never with a count the text only states.
    std::size_t p = 0;
    for (const element point : r.array_of_at_most(o.required("trajPoints"), points_path, kTrajectoryPoints,
                                                  "values of point_pool")) {
      const Path point_path = points_path / p++;
      Zelk7DofData& pos = t.trajPoints.emplace_back();
      std::size_t axis = 0;
      // A point holds a value for each axis as well, active or not; a shorter point is refused
      // with its own path, such as /trajectories/0/trajPoints/5.
      for (const element v : r.array(point, point_path, kAxes)) {
        pos.posData[axis] = r.float32(v, point_path / axis);
        ++axis;
      }
    }
    o.finish();
  }
  return out;
}

// The same scheme as for trajectories, with a flat list of numbers in place of points made of
// axes.
std::vector<ZelkCamData> read_cams(const Reader& r, element value, const Path& path) {
  const simdjson::dom::array items = r.array_of_at_most(value, path, kTableEntries, "cam descriptors");
  std::vector<ZelkCamData> out(items.size());
  std::size_t i = 0;
  for (const element item : items) {
    const Path at = path / i;
    ZelkCamData& c = out[i++];
    Object o(r, item, at);
    c.camID = r.int32(o.required("camID"), at / "camID");
    c.posIntervalm = r.float32(o.required("posIntervalm"), at / "posIntervalm");
    c.accelFactor = r.float32(o.required("accelFactor"), at / "accelFactor");
    c.velFactor = r.float32(o.required("velFactor"), at / "velFactor");
    c.description = r.bytes(o.required("description"), at / "description");
    const Path points_path = at / "camPoints";
    std::size_t p = 0;
    for (const element v :
         r.array_of_at_most(o.required("camPoints"), points_path, kCamPoints, "values of point_pool")) {
      c.camPoints.push_back(r.float32(v, points_path / p++));
    }
    o.finish();
  }
  return out;
}

bool same_description(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // At most the first 200 bytes count, and padding is stripped after the cut. Two texts that
  // differ from byte 200 on are therefore equal here, and such an edit alone does not cause a
  // rewrite.
  const auto x = without_padding(std::span(a).first(std::min<std::size_t>(a.size(), 200)));
  const auto y = without_padding(std::span(b).first(std::min<std::size_t>(b.size(), 200)));
  return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

bool same_records(const std::vector<ZelkTrajectoryData>& a, const std::vector<ZelkTrajectoryData>& b) {
  // Reals are compared as float32, the width in which they are stored, and the points of inactive
  // axes are compared too.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.trajID == y.trajID && same_f32(x.timeIntervalSecs, y.timeIntervalSecs) &&
           x.motionAxisMode == y.motionAxisMode && x.activeAxis == y.activeAxis &&
           same_description(x.description, y.description) &&
           std::equal(x.trajPoints.begin(), x.trajPoints.end(), y.trajPoints.begin(), y.trajPoints.end(),
                      [](const Zelk7DofData& p, const Zelk7DofData& q) {
                        for (std::size_t k = 0; k < 7; ++k) {
                          if (!same_f32(p.posData[k], q.posData[k])) return false;
                        }
                        return true;
                      });
  });
}

// The overload for cams; build_table picks between the two by its record type.
bool same_records(const std::vector<ZelkCamData>& a, const std::vector<ZelkCamData>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.camID == y.camID && same_f32(x.posIntervalm, y.posIntervalm) &&
           same_f32(x.accelFactor, y.accelFactor) && same_f32(x.velFactor, y.velFactor) &&
           same_description(x.description, y.description) &&
           std::equal(x.camPoints.begin(), x.camPoints.end(), y.camPoints.begin(), y.camPoints.end(),
                      [](double p, double q) { return same_f32(p, q); });
  });
}

// The pool blocks that a record needs: each active axis has a run of its own, so three active axes
// with two blocks each take six. An inactive axis takes none.
std::int64_t run_blocks(const ZelkTrajectoryData& t) {
  const auto axes = std::count(t.activeAxis.begin(), t.activeAxis.end(), true);
  return axes * blocks_for(static_cast<std::int64_t>(t.trajPoints.size()));
}
std::int64_t run_blocks(const ZelkCamData& c) {
  return blocks_for(static_cast<std::int64_t>(c.camPoints.size()));
}
// This pair of overloads gives build_table one name for the length of either kind of record.
std::size_t point_count(const ZelkTrajectoryData& t) { return t.trajPoints.size(); }
std::size_t point_count(const ZelkCamData& c) { return c.camPoints.size(); }

// Writes one table in four steps: keep it if the stored records already match, otherwise call the
// Update, translate a refusal into a path, and read the count back to see whether all records went
// in. The Get and Update are member pointers, so one body serves trajectories and cams in both
// layouts.
template <class Record, class Get, class Update>
void build_table(const Reader& r, const Path& path, const std::vector<Record>& records, Bytes& image,
                 const TableView& table, Get get, Update update) {
  const Logic logic;
  try {
    std::vector<Record> stored;
    (logic.*get)(image, stored);
    // Returning here leaves every byte of the table alone, including pool bytes that no record
    // uses.
    if (same_records(stored, records)) return;
  } catch (const std::exception&) {
    // a base whose table no Get reads is rewritten
  }
  try {
    (logic.*update)(image, static_cast<std::int32_t>(records.size()), records);
  } catch (const std::exception& e) {
    // A refused record is named by its path; a refused count by the table's.
    const auto too_long = std::find_if(records.begin(), records.end(), [&](const Record& record) {
      // A record with more points than the whole pool has room for is the likely culprit; with 2
      // blocks that is anything above 2048 points. If there is none, the message goes to the
      // table's path.
      return point_count(record) > table.pool_blocks * 1024;
    });
    r.fail(too_long == records.end() ? path : path / static_cast<std::size_t>(too_long - records.begin()),
           e.what());
  }
  // The Update stops, without an error, at the first record that the pool
  // cannot hold; a build refuses that rather than drop records.
  const auto stored = static_cast<std::size_t>(read_i32(image, table.count));
  if (stored != records.size()) {
    std::int64_t used = 0;
    // Adds up the blocks of the records that did fit. If 2 of 3 were stored, the message names
    // record 2, counted from 0, with its need and what the first two take.
    for (std::size_t i = 0; i < stored; ++i) used += run_blocks(records[i]);
    r.fail(path / stored, "needs " + std::to_string(run_blocks(records[stored])) +
                              " blocks of point_pool, but the records before it take " +
                              std::to_string(used) + " of its " + std::to_string(table.pool_blocks));
  }
}

// ---------------------------------------------------------------------------

ImageKind kind_of_document(const Reader& r, element kind_value, const Path& path, bool& machine) {
  // Maps the document's kind to an image kind. A machine document has no image kind of its own: it
  // returns `user` with the flag set, so callers must look at `machine` before they trust the
  // result.
  std::string_view kind;
  if (kind_value.get_string().get(kind) == simdjson::SUCCESS) {
    machine = kind == "machine";
    if (machine || kind == "user") return ImageKind::user;
    if (kind == "trajectory") return ImageKind::trajectory;
    if (kind == "cam") return ImageKind::cam;
    if (kind == "v113") return ImageKind::v113;
  }
  r.fail(path, "expected \"user\", \"trajectory\", \"cam\", \"v113\" or \"machine\", got " +
                   r.got(kind_value, path));
}

}  // namespace

// The writer's root object is opened here, and the branch for the kind adds its sections.
// Exceptions from the library are rethrown as an Error with the image's path; nothing is returned
// in that case, so no partial document gets out.
std::string dump_document(const Image& image, const Bytes* factory) {
  if (image.kind == ImageKind::factory) {
    throw Error("'" + image.path.string() + "': a factory image is only read; `zelk info` shows it");
  }
  const Logic logic;
  JsonWriter w;
  w.begin_object();
  w.key("kind");
  w.value(kind_name(image.kind));
  w.key("version");
  w.value(std::int64_t{kDocumentVersion});
  try {
    switch (image.kind) {
      case ImageKind::user:
        dump_user(w, image.bytes, factory);
        break;
      case ImageKind::trajectory: {
        std::vector<ZelkTrajectoryData> t;
        logic.GetTrajectorySettings(image.bytes, t);
        dump_trajectories(w, t);
        break;
      }
      case ImageKind::cam: {
        std::vector<ZelkCamData> c;
        logic.GetCamSettings(image.bytes, c);
        dump_cams(w, c);
        break;
      }
      case ImageKind::v113: {
        // This kind holds both tables in one image. Both are read before either is written to the
        // document.
        std::vector<ZelkTrajectoryData> t;
        std::vector<ZelkCamData> c;
        logic.GetTrajectorySettingsV113(image.bytes, t);
        logic.GetCamSettingsV113(image.bytes, c);
        dump_trajectories(w, t);
        dump_cams(w, c);
        break;
      }
      // Refused at the top of the function; the case is here so that the switch names every kind
      // it may be given.
      case ImageKind::factory:
        break;
    }
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    throw Error("'" + image.path.string() + "': " + e.what());
  }
  w.end_object();
  return w.take();
}

// Runs in a fixed order: parse, check version and kind, read all sections, match the bases to the
// images to build, and then build one image per kind. The images are returned, not written, so a
// failure at the last one still leaves nothing half done.
std::vector<BuiltImage> build_document(const std::string& name, std::string_view text,
                                       const BuildOptions& options) {
  // A byte-order mark, which some editors put before UTF-8 text, says nothing
  // that the text does not, and JSON allows a reader to ignore it. One of
  // UTF-16 means a text that is not UTF-8 at all.
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
  if (text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE")) {
    throw Error(name + ": the text is UTF-16 (it begins with the byte-order mark " +
                (text[0] == '\xFE' ? "FE FF" : "FF FE") + "); zelk reads JSON documents in UTF-8");
  }
  // The parser has to live to the end of the function, because the elements taken from `root`
  // refer to its memory.
  simdjson::dom::parser parser;
  simdjson::padded_string held;
  UnheldNumbers unheld;
  const element root = parse_document(name, text, parser, held, unheld);

  const Reader r(name, std::move(unheld));
  // The root path, a named variable because `doc` and the paths below it keep pointing to it.
  const Path top;
  Object doc(r, root, top);
  const element version = doc.required("version");
  // The type is tested first, since converting another type to int64 would throw the parser's own
  // exception without a path. It also refuses a version written as 1.0.
  if (version.type() != element_type::INT64 || int64_t(version) != kDocumentVersion) {
    r.fail(top / "version", "this zelk reads version " + std::to_string(kDocumentVersion) + ", got " +
                                r.got(version, top / "version"));
  }
  bool machine = false;
  const ImageKind kind = kind_of_document(r, doc.required("kind"), top / "kind", machine);

  std::optional<element> user;
  std::optional<element> trajectories;
  std::optional<element> cams;
  // True for a machine document too, as kind_of_document returns `user` for it.
  const bool wants_user = kind == ImageKind::user;
  const bool wants_traj = machine || kind == ImageKind::trajectory || kind == ImageKind::v113;
  const bool wants_cams = machine || kind == ImageKind::cam || kind == ImageKind::v113;
  // A section is required where the kind depends on it and optional in a machine document, which
  // may describe any part of the machine.
  if (wants_user) user = machine ? doc.optional("user") : doc.required("user");
  if (wants_traj) trajectories = machine ? doc.optional("trajectories") : doc.required("trajectories");
  if (wants_cams) cams = machine ? doc.optional("cams") : doc.required("cams");
  // Just the wanted sections were asked for, so a "cams" key in a user document is reported as
  // unknown here.
  doc.finish();
  if (machine && !user && !trajectories && !cams) {
    r.fail(top, "a machine document holds at least one of \"user\", \"trajectories\" and \"cams\"");
  }

  // Everything is read and checked before any image is touched.
  std::optional<UserRecords> user_records;
  std::optional<std::vector<ZelkTrajectoryData>> traj_records;
  std::optional<std::vector<ZelkCamData>> cam_records;
  if (user) user_records = read_user(r, *user, top / "user");
  if (trajectories) traj_records = read_trajectories(r, *trajectories, top / "trajectories");
  if (cams) cam_records = read_cams(r, *cams, top / "cams");

  std::vector<ImageKind> kinds;
  // The old layout is one image with both tables; otherwise each section that was read gives an
  // image of its own, in this order.
  if (kind == ImageKind::v113) {
    kinds = {ImageKind::v113};
  } else {
    if (user_records) kinds.push_back(ImageKind::user);
    if (traj_records) kinds.push_back(ImageKind::trajectory);
    if (cam_records) kinds.push_back(ImageKind::cam);
  }
  for (std::size_t i = 0; i < options.bases.size(); ++i) {
    const Image& base = options.bases[i];
    // A base that matches none of the images would be ignored, so it is refused, as is a second
    // base of the same kind, where one of the two would have to lose.
    if (std::find(kinds.begin(), kinds.end(), base.kind) == kinds.end()) {
      throw Error("--base '" + base.path.string() + "' is a " + kind_title(base.kind) +
                  " image, which this document does not build");
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (options.bases[j].kind == base.kind) {
        throw Error("--base names two " + kind_title(base.kind) + " images");
      }
    }
  }

  std::vector<BuiltImage> built;
  for (const ImageKind k : kinds) {
    BuiltImage out{k, Bytes(image_size(k))};
    for (const Image& base : options.bases) {
      // The base is copied, so the caller's image keeps its bytes. Without a base, the new image
      // of the right size is filled from the document alone.
      if (base.kind == k) out.bytes = base.bytes;
    }
    const std::vector<TableView> tables = tables_of(k);
    if (k == ImageKind::user) build_user(r, top / "user", *user_records, out.bytes, options);
    if (k == ImageKind::trajectory) {
      build_table(r, top / "trajectories", *traj_records, out.bytes, tables[0], &Logic::GetTrajectorySettings,
                  &Logic::UpdateTrajectorySettings);
    }
    if (k == ImageKind::cam) {
      build_table(r, top / "cams", *cam_records, out.bytes, tables[0], &Logic::GetCamSettings,
                  &Logic::UpdateCamSettings);
    }
    if (k == ImageKind::v113) {
      // Both calls change the same image one after the other. The index must agree with the order
      // in which tables_of lists this kind: trajectories first, then cams, each with its own pool
      // size and count field.
      build_table(r, top / "trajectories", *traj_records, out.bytes, tables[0],
                  &Logic::GetTrajectorySettingsV113, &Logic::UpdateTrajectorySettingsV113);
      build_table(r, top / "cams", *cam_records, out.bytes, tables[1], &Logic::GetCamSettingsV113,
                  &Logic::UpdateCamSettingsV113);
    }
    built.push_back(std::move(out));
  }
  return built;
}

}  // namespace zelk::cli
