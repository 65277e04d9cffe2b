// Numbers and texts as the tool prints them, and a JSON writer.
//
// A float32 value prints as the shortest decimal that reads back to the same
// float32 and a float64 value as the shortest that reads back to the same
// float64 (std::to_chars); non-finite values as "NaN", "Infinity" and
// "-Infinity". No JSON library prints float32 values this way, and the point
// pools make the writer the hot path of `dump`, so it writes straight into one
// growing string.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <zelk/fields.hpp>
#include <zelk/shown_text.hpp>  // counted: the count of a noun

namespace zelk::cli {

void append_number(std::string& out, float value);
void append_number(std::string& out, double value);
std::string number_text(float value);
std::string number_text(double value);

// A number for people to read: six significant digits ("%.6g").
std::string general_number(double value);

// Bytes as a JSON string whose code points U+0000 to U+00FF are the bytes.
void append_byte_string(std::string& out, std::span<const std::uint8_t> bytes);
// The bytes without the zero bytes that pad them at the end.
std::span<const std::uint8_t> without_padding(std::span<const std::uint8_t> bytes);

// A field's value as `get`, `fields` and `diff` print it.
std::string value_text(const FieldValue& value);

class JsonWriter;
// ...and as their --json prints it: a number, a non-finite number as a
// string, bytes as a byte string.
void write_field_value(JsonWriter& w, const FieldValue& value);

class JsonWriter {
 public:
  // `depth`: the levels of indentation that the text will stand at, for a
  // value that another writer takes whole (raw).
  explicit JsonWriter(std::size_t depth = 0);
  // A one-line object (or any object inside a one-line array or object) puts
  // its members on one line.
  void begin_object(bool one_line = false);
  void end_object();
  // A one-line array puts its elements on the line of its key.
  void begin_array(bool one_line = false);
  void end_array();
  void key(std::string_view name);

  void value(std::int64_t number);
  void value(float number);   // non-finite: a string
  void value(double number);  // non-finite: a string
  void value(bool flag);
  void value(std::string_view text);                               // UTF-8
  void value(const char* text) { value(std::string_view(text)); }  // never as a bool
  void bytes(std::span<const std::uint8_t> bytes);
  // A value written by another writer.
  void raw(std::string_view json);

  std::string take();
  // The text written so far, which the writer forgets; it goes on where it
  // stood, so that a long document can be written out piece by piece.
  std::string drain();

 private:
  struct Level {
    bool one_line;
    bool empty;
  };
  void before_value();
  void newline();
  template <class F>
  void number_or_name(F value);

  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
  std::size_t depth_ = 0;
};

}  // namespace zelk::cli
