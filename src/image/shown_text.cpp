/*
 * Escapes text that may hold invalid UTF-8, for messages and for JSON strings. append_text takes
 * the input character by character: utf8_at decodes, and append_shown escapes the code point or
 * passes it to append_utf8, while a byte that begins no valid sequence is escaped by its value.
 * quoted_text and shown_text go through shown, which cuts long text to its two ends; the append
 * forms write it whole and add no surrounding quotes.
 */
#include "zelk/shown_text.hpp"

namespace zelk {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_code_escape(std::string& out, char32_t code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

// Control characters, line and paragraph separators, and the direction marks, overrides and
// isolates that would reorder the text around them.
bool unprintable(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x200E || code == 0x200F ||
         code == 0x2028 || code == 0x2029 || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

// One character, escaped as JSON would need it (`quoting`: '"' and '\' too)
// or as a terminal would.
void append_shown(std::string& out, char32_t code, bool quoting) {
  if (quoting && (code == '"' || code == '\\')) {
    out += '\\';
    out += static_cast<char>(code);
  } else if (code == '\n') {
    out += "\\n";
  } else if (code == '\t') {
    out += "\\t";
  } else if (unprintable(code)) {
    append_code_escape(out, code);
  } else {
    append_utf8(out, code);
  }
}

// The length of the UTF-8 sequence at `at` and its code point, or 0 where the
// byte there begins none.
std::size_t utf8_at(std::string_view text, std::size_t at, char32_t& code) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  std::size_t length = 0;
  char32_t low = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    low = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  // The shift leaves the lead's payload bits: 0x7F >> 3 is 0x0F, so E2 80 A6 goes from 0x2 through
  // 0x80 to 0x2026.
  char32_t value = lead & (0x7FU >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3FU);
  }
  // Refuses overlong forms (E0 80 80 gives 0, below 0x800), values past the last code point, and
  // surrogates.
  if (value < low || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  code = value;
  return length;
}

// The text escaped, character by character.
void append_text(std::string& out, std::string_view text, bool quoting) {
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const std::size_t length = utf8_at(text, at, code);
    if (length == 0) {
      // Only this byte is consumed, so a valid character right after a broken sequence is still
      // shown.
      append_code_escape(out, static_cast<std::uint8_t>(text[at]));
      ++at;
    } else {
      append_shown(out, code, quoting);
      at += length;
    }
  }
}

// Where the character that holds byte `at` begins, stepping back over at
// most three continuation bytes.
std::size_t character_start(std::string_view text, std::size_t at) {
  for (std::size_t back = 0; back < 3 && at > 0; ++back) {
    if ((static_cast<std::uint8_t>(text[at]) & 0xC0) != 0x80) return at;
    --at;
  }
  return at;
}

std::string shown(std::string_view text, bool quoting) {
  std::string out;
  if (quoting) out += '"';
  if (text.size() <= kShownTextLength) {
    append_text(out, text, quoting);
    if (quoting) out += '"';
    return out;
  }
  // The ends cut at character boundaries, so that no character is split.
  const std::size_t head = character_start(text, kShownTextEnds);
  // Stepping back shortens the head but lengthens the tail, by up to three bytes.
  const std::size_t tail = character_start(text, text.size() - kShownTextEnds);
  append_text(out, text.substr(0, head), quoting);
  out += "\xE2\x80\xA6";  // …
  append_text(out, text.substr(tail), quoting);
  if (quoting) out += '"';
  out += " (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  std::string out = std::to_string(n);
  out += ' ';
  out += n == 1 ? one : many;
  return out;
}

std::string quoted_text(std::string_view text) { return shown(text, true); }

std::string shown_text(std::string_view text) { return shown(text, false); }

void append_shown_text(std::string& out, std::string_view text) { append_text(out, text, false); }

void append_json_text(std::string& out, std::string_view text) { append_text(out, text, true); }

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Each byte is taken as a code point of its own, not as part of UTF-8: the bytes C3 A9 come out as
// two characters, U+00C3 and U+00A9.
void append_json_bytes(std::string& out, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) append_shown(out, byte, true);
}

}  // namespace zelk
