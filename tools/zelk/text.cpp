/*
 * Turns numbers, byte strings and field values into text, and builds JSON by appending to one
 * string. Plain numbers and JSON numbers share the same formatting helper, so a finite value reads
 * the same in both. The writer keeps a stack of open objects and arrays; every value first passes
 * through a common step that uses the stack to place commas, line breaks and indentation. Callers
 * must write a key before each member's value and close levels in reverse order, since nothing
 * here checks the nesting.
 */
#include "text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <variant>
#include <zelk/shown_text.hpp>

namespace zelk::cli {
namespace {

// Expects a value already known not to be finite. NaN is tested first because it compares false
// with 0 and would come out as "-Infinity".
template <class F>
const char* non_finite(F value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "Infinity" : "-Infinity";
}

template <class F>
void append_shortest(std::string& out, F value) {
  if (!std::isfinite(value)) {
    out += non_finite(value);
    return;
  }
  // "-0" would read back as the integer 0: the sign of a negative zero
  // needs a fraction.
  if (value == 0 && std::signbit(value)) {
    out += "-0.0";
    return;
  }
  // The longest shortest-form double takes 24 characters, as in "-2.2250738585072014e-308".
  // to_chars writes no terminator, so the end comes from result.ptr.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

void append_number(std::string& out, float value) { append_shortest(out, value); }
void append_number(std::string& out, double value) { append_shortest(out, value); }

std::string number_text(float value) {
  std::string out;
  append_number(out, value);
  return out;
}

std::string number_text(double value) {
  std::string out;
  append_number(out, value);
  return out;
}

std::string general_number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

void append_byte_string(std::string& out, std::span<const std::uint8_t> bytes) {
  out += '"';
  append_json_bytes(out, bytes);
  out += '"';
}

// Returns a view into the caller's bytes, not a copy. Zeros before the last non-zero byte stay: 41
// 00 42 00 00 gives 41 00 42, and all zeros give an empty span.
std::span<const std::uint8_t> without_padding(std::span<const std::uint8_t> bytes) {
  std::size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == 0) --n;
  return bytes.first(n);
}

std::string value_text(const FieldValue& value) {
  if (const auto* i = std::get_if<std::int32_t>(&value)) return std::to_string(*i);
  if (const auto* f = std::get_if<float>(&value)) return number_text(*f);
  if (const auto* d = std::get_if<double>(&value)) return number_text(*d);
  std::string out;
  append_byte_string(out, without_padding(std::get<std::vector<std::uint8_t>>(value)));
  return out;
}

void write_field_value(JsonWriter& w, const FieldValue& value) {
  std::visit(
      [&w](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
          w.bytes(without_padding(v));
        } else if constexpr (std::is_integral_v<T>) {
          // Without the cast, an int32 would match the int64, float, double and bool overloads
          // equally well and the call would not compile.
          w.value(static_cast<std::int64_t>(v));
        } else {
          w.value(v);
        }
      },
      value);
}

JsonWriter::JsonWriter(std::size_t depth) : depth_(depth) { out_.reserve(1 << 16); }

void JsonWriter::newline() {
  out_ += '\n';
  out_.append(2 * (levels_.size() + depth_), ' ');
}

void JsonWriter::before_value() {
  // The key has already written the comma and indentation, so its value follows on the same line.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ += level.one_line ? ", " : ",";
  if (!level.one_line) newline();
  level.empty = false;
}

void JsonWriter::begin_object(bool one_line) {
  const bool inside_line = !levels_.empty() && levels_.back().one_line;
  before_value();
  out_ += '{';
  levels_.push_back({one_line || inside_line, true});
}

void JsonWriter::end_object() {
  const Level level = levels_.back();
  levels_.pop_back();
  // The level is popped first, so the closing brace lines up with the line that opened it. An
  // empty object stays "{}".
  if (!level.empty && !level.one_line) newline();
  out_ += '}';
  if (levels_.empty() && depth_ == 0) out_ += '\n';
}

void JsonWriter::begin_array(bool one_line) {
  const bool inside_line = !levels_.empty() && levels_.back().one_line;
  before_value();
  out_ += '[';
  levels_.push_back({one_line || inside_line, true});
}

void JsonWriter::end_array() {
  const Level level = levels_.back();
  levels_.pop_back();
  if (!level.empty && !level.one_line) newline();
  out_ += ']';
}

void JsonWriter::key(std::string_view name) {
  // The name is written as an ordinary string, which separates it from the previous member. The
  // flag must be set afterwards, or this call would use it up itself.
  value(name);
  out_ += ": ";
  after_key_ = true;
}

void JsonWriter::value(std::int64_t number) {
  before_value();
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  out_.append(buffer, result.ptr);
}

template <class F>
void JsonWriter::number_or_name(F number) {
  before_value();
  if (std::isfinite(number)) {
    append_shortest(out_, number);
  } else {
    out_ += '"';
    out_ += non_finite(number);
    out_ += '"';
  }
}

void JsonWriter::value(float number) { number_or_name(number); }
void JsonWriter::value(double number) { number_or_name(number); }

void JsonWriter::value(bool flag) {
  before_value();
  out_ += flag ? "true" : "false";
}

void JsonWriter::value(std::string_view text) {
  before_value();
  out_ += '"';
  append_json_text(out_, text);
  out_ += '"';
}

void JsonWriter::bytes(std::span<const std::uint8_t> bytes) {
  before_value();
  append_byte_string(out_, bytes);
}

void JsonWriter::raw(std::string_view json) {
  before_value();
  out_ += json;
}

std::string JsonWriter::take() { return std::move(out_); }

std::string JsonWriter::drain() {
  std::string text = std::move(out_);
  // A moved-from string has unspecified content, hence the clear. The open levels and the key flag
  // stay, so the next piece continues with the right comma and indentation.
  out_.clear();
  return text;
}

}  // namespace zelk::cli
