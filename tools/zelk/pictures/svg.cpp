/*
 * Builds pieces of SVG markup as strings, to be joined into one picture. svg_open starts the
 * element with its size, style and white background; text lines and axis ticks are then appended.
 * Raw text is measured and wrapped first and escaped last: text_lines passes each line through
 * xml_text, while text_element, attr and svg_open insert their strings verbatim and need escaped
 * input. scalable and standalone edit the markup by searching for the attributes that svg_open
 * writes, so its format and theirs must change together. The functions share no mutable state.
 */
#include "svg.hpp"

#include <cstdio>

#include "text.hpp"

namespace zelk::cli {

// Too many names for MAXDOF fail to compile, but too few leave empty names at the end.
const std::array<std::string_view, Vorn_Constants::MAXDOF> kAxisNames = {"X",  "Y",  "Z",  "RX",
                                                                         "RY", "RZ", "7th"};

// Decodes one character at a time, then either writes an entity or encodes the character again.
// Both quote marks are escaped too, so the result fits inside an attribute as well as between
// tags.
std::string xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  constexpr std::uint32_t kReplacement = 0xFFFD;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::uint32_t code = byte;
    std::size_t length = 1;
    if (byte >= 0x80) {
      length = byte >= 0xF0 && byte <= 0xF4 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 && byte < 0xE0 ? 2 : 0;
      // Shifting 0x7F by the length leaves the payload bits of the first byte, 0x1F for two bytes
      // and 0x0F for three. The bytes E2 82 AC give 0x2, then 0x82, then 0x20AC.
      code = length == 0 ? kReplacement : byte & (0x7F >> length);
      bool valid = length != 0 && i + length <= text.size();
      for (std::size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        valid = (next & 0xC0) == 0x80;
        code = (code << 6) | (next & 0x3F);
      }
      // The smallest code that needs this many bytes. E0 80 80 decodes to 0, below 0x800, and is
      // refused as an overlong form.
      const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
      if (!valid || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        code = kReplacement;
        // Only the first byte is consumed, so a '<' after a cut-off sequence is still read on its
        // own and escaped.
        length = 1;
      }
    }
    i += length;
    switch (code) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // XML holds no other control characters than these three.
        if ((code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xFFFE ||
            code == 0xFFFF) {
          // Control characters, NUL among them, and U+FFFE and U+FFFF can be encoded in UTF-8, but
          // XML 1.0 forbids them and a parser would reject the whole picture.
          code = kReplacement;
        }
        append_utf8(out, static_cast<char32_t>(code));
    }
  }
  return out;
}

std::string description_json(std::span<const std::uint8_t> bytes) {
  std::string json;
  append_byte_string(json, without_padding(bytes));
  return json;
}

// Escaping runs on the finished JSON text, so the result can go straight into markup.
std::string description_text(std::span<const std::uint8_t> bytes) {
  return xml_text(description_json(bytes));
}

namespace {

// The advance widths of DejaVu Sans, in thousandths of an em, of the
// characters from ' ' to '~'; its bold face is wider by about a tenth.
constexpr std::array<std::uint16_t, 95> kAdvance = {
    318,  401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337,  // ' ' to '/'
    636,  636, 636, 636, 636, 636, 636, 636, 636, 636, 337, 337, 838, 838, 838, 531,  // '0' to '?'
    1000, 684, 686, 698, 770, 632, 575, 775, 752, 295, 295, 656, 557, 863, 748, 787,  // '@' to 'O'
    603,  787, 695, 635, 611, 732, 684, 989, 685, 611, 685, 390, 337, 390, 838, 500,  // 'P' to '_'
    500,  613, 635, 550, 635, 615, 352, 635, 634, 278, 278, 579, 278, 974, 634, 612,  // '`' to 'o'
    635,  635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636, 337, 636, 838};      // 'p' to '~'
// Any other character: as wide as the widest letters.
constexpr std::uint16_t kOtherAdvance = 1000;

// The length in bytes of the UTF-8 sequence that starts with `byte`.
std::size_t sequence_length(unsigned char byte) {
  // A stray continuation byte counts as one, so loops that step by this length always move on. The
  // length may pass the end of a truncated text; callers rely on their loop test and on substr to
  // clip it.
  return byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
}

double advance(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  return (byte >= 0x20 && byte < 0x7F ? kAdvance[byte - 0x20] : kOtherAdvance) / 1000.0;
}

}  // namespace

// An estimate from the table, in the unit of `font`. An 'A' at size 12 gives 0.684 * 12 * 1.05,
// about 8.6. The text must be unescaped, or "&amp;" would count as five characters.
double text_width(std::string_view text, double font, bool bold) {
  double ems = 0.0;
  for (std::size_t i = 0; i < text.size(); i += sequence_length(static_cast<unsigned char>(text[i])))
    ems += advance(text, i);
  // A twentieth more, for a renderer's rounding and a font a little wider.
  return ems * font * (bold ? 1.1 : 1.0) * 1.05;
}

// Fills each line greedily with words. Runs of spaces collapse to one, since the empty words
// between them are skipped.
std::vector<std::string> wrapped(std::string_view text, double width, double font, bool bold) {
  std::vector<std::string> lines;
  std::string line;
  double used = 0.0;  // of `line`, in pixels
  const double space = text_width(" ", font, bold);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find(' ', i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(i, end - i);
    i = end + 1;
    if (word.empty()) continue;
    const double w = text_width(word, font, bold);
    if (!line.empty() && used + space + w <= width) {
      line += ' ';
      line += word;
      used += space + w;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    used = 0.0;
    // A word wider than a line: as many characters as fit on each.
    std::size_t c = 0;
    while (c < word.size()) {
      const std::size_t n = sequence_length(static_cast<unsigned char>(word[c]));
      const double a = text_width(word.substr(c, n), font, bold);
      // The test for an empty line lets a character wider than `width` stand alone, without empty
      // lines before it. The rest of a split word stays in `line`, where the next word may join
      // it.
      if (!line.empty() && used + a > width) {
        lines.push_back(std::move(line));
        line.clear();
        used = 0.0;
      }
      line += word.substr(c, n);
      used += a;
      c += n;
    }
  }
  // Empty text still gives one empty line, so the result is never empty.
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

// Returns the y of the line that would follow, so that blocks of text can be stacked.
double text_lines(std::string& out, double x, double y, const std::vector<std::string>& lines,
                  double line_height, const std::string& extra) {
  for (const std::string& line : lines) {
    out += text_element(x, y, xml_text(line), extra);
    y += line_height;
  }
  return y;
}

// Swaps the fixed size for a style, so the page can shrink the picture while the viewBox keeps its
// proportions. The natural size stays readable in data-width and data-height.
std::string scalable(std::string svg) {
  const std::size_t open = svg.find("<svg ");
  const std::size_t width = svg.find(" width=\"", open);
  const std::size_t height = svg.find(" height=\"", open);
  const std::size_t end = svg.find('>', open);
  if (open == std::string::npos || width > end || height > end) return svg;
  const std::size_t height_end = svg.find('"', height + 9);
  const std::string natural_width = svg.substr(width + 8, svg.find('"', width + 8) - width - 8);
  const std::string natural_height = svg.substr(height + 9, height_end - height - 9);
  // One replacement spans both attributes, from the space before width to the closing quote of
  // height. It relies on svg_open writing height right after width.
  svg.replace(width, height_end + 1 - width,
              " style=\"max-width:" + natural_width + "px;flex-basis:" + natural_width + "px\"" +
                  attr("data-width", natural_width) + attr("data-height", natural_height));
  return svg;
}

// Keeps the width and height attributes and adds a style that lets the picture shrink. Use this or
// scalable, not both: two style attributes on one element are not well-formed XML.
std::string standalone(std::string svg) {
  const std::size_t open = svg.find("<svg ");
  if (open != std::string::npos) svg.insert(open + 4, " style=\"max-width:100%;height:auto\"");
  return svg;
}

double picture_size(const std::string& svg, std::string_view name) {
  // The leading space keeps "width" from matching inside "data-width". The first match in the
  // whole markup counts, and strtod stops at the closing quote.
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t at = svg.find(key);
  return at == std::string::npos ? 0.0 : std::strtod(svg.c_str() + at + key.size(), nullptr);
}

std::string px(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  std::string text = buffer;
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  // A value such as -0.04 rounds to "-0.0" and is cut to "-0".
  if (text == "-0") text = "0";
  return text;
}

std::string tick_text(double value, double step) {
  // Keeps about five digits below the leading digit of the step, and a zero step counts as 1. A
  // step of 0.25 gives six decimals, so 0.75 prints as "0.750000" and is trimmed to "0.75".
  const int decimals = std::clamp(
      5 - static_cast<int>(std::floor(std::log10(std::abs(step) > 0 ? std::abs(step) : 1.0))), 0, 12);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals,
                std::abs(value) < std::abs(step) * 1e-9 ? 0.0 : value);
  std::string text = buffer;
  // Without a decimal point the zeros are significant: "200000" must stay whole.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

std::string attr(std::string_view name, const std::string& value) {
  return " " + std::string(name) + "=\"" + value + "\"";
}

std::string text_element(double x, double y, const std::string& text, const std::string& extra) {
  return "<text x=\"" + px(x) + "\" y=\"" + px(y) + "\"" + extra + ">" + text + "</text>\n";
}

std::string style_block() {
  // On the pictures themselves, which their texts inherit: a rule for the
  // texts would override their own sizes and colours.
  return "<style>svg{font-family:sans-serif;font-size:12px;fill:#000}"
         ".label{paint-order:stroke;stroke:#fff;stroke-width:3px;stroke-linejoin:round}"
         ".title{font-size:14px;font-weight:bold}.axis{stroke:#000;stroke-width:1}"
         ".grid{stroke:#ddd;stroke-width:1}.zone-label{font-style:italic}</style>\n";
}

// Picks the first step of 1, 2, 5 or 10 times a power of ten that is no smaller than the range
// over `target`. For 3 to 10 and a target of 5, 1.4 becomes 2, and the ticks are 4, 6, 8 and 10.
// An empty or non-finite range gives none.
std::vector<double> nice_ticks(double lo, double hi, int target) {
  std::vector<double> out;
  if (!(std::isfinite(lo) && std::isfinite(hi)) || hi <= lo) return out;
  const double rough = (hi - lo) / std::max(target, 1);
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    if (step >= rough) break;
  }
  // The small tolerance here and in the loop keeps a tick that rounding puts just outside an end.
  // Multiplying a counter avoids the error that repeated addition would gather.
  const double first = std::ceil(lo / step - 1e-9);
  for (double k = first; k * step <= hi + step * 1e-9; k += 1.0) out.push_back(k * step);
  return out;
}

std::string nice_tick_text(double value, double step) {
  if (std::abs(value) < step * 1e-6) return "0";
  // Just enough decimals for the step: 0.05 gives 2. The 1e-9 keeps a logarithm slightly above a
  // whole number from adding a decimal. The step must be positive.
  const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  char buffer[48];
  if (std::abs(value) >= 1e6 || std::abs(value) < 1e-4) {
    std::snprintf(buffer, sizeof buffer, "%.3g", value);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.*f", std::min(decimals, 10), value);
  }
  return buffer;
}

std::string ticks(const std::vector<double>& values, double lo, double hi, double from, double to, double at,
                  bool horizontal) {
  std::string out;
  // Takes the values as evenly spaced; a single value uses the whole range as its step.
  const double step = values.size() > 1 ? values[1] - values[0] : std::max(std::abs(hi - lo), 1e-300);
  for (const double value : values) {
    // Linear map of lo..hi onto from..to. With `from` greater than `to` the axis is reversed, as
    // upward values need in SVG: 2.5 in 0..10 over 200..0 lands at 150.
    const double pos = from + (to - from) * (value - lo) / (hi - lo);
    const std::string text = nice_tick_text(value, step);
    if (horizontal) {
      out += "<line class=\"axis\" x1=\"" + px(pos) + "\" y1=\"" + px(at) + "\" x2=\"" + px(pos) +
             "\" y2=\"" + px(at + 5) + "\"/>\n";
      out += text_element(pos, at + 18, text, " class=\"tick\" text-anchor=\"middle\"");
    } else {
      out += "<line class=\"axis\" x1=\"" + px(at - 5) + "\" y1=\"" + px(pos) + "\" x2=\"" + px(at) +
             "\" y2=\"" + px(pos) + "\"/>\n";
      out += text_element(at - 8, pos + 4, text, " class=\"tick\" text-anchor=\"end\"");
    }
  }
  return out;
}

// The element is left open, so the caller must append the closing tag. `attributes` needs its own
// leading space, and `label` must already be escaped, as it goes into both an attribute and the
// title.
std::string svg_open(const std::string& id, const std::string& cls, double width, double height,
                     const std::string& attributes, const std::string& label) {
  std::string out =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"" + id + "\" class=\"" + cls + "\" width=\"";
  out += px(width) + "\" height=\"" + px(height) + "\" viewBox=\"0 0 " + px(width) + " " + px(height) + "\"";
  out += attributes + " role=\"img\"" + attr("aria-label", label) + ">\n<title>" + label + "</title>\n";
  // Drawn first, the white rectangle lies beneath everything appended later.
  out += style_block() + "<rect x=\"0\" y=\"0\" width=\"" + px(width) + "\" height=\"" + px(height) +
         "\" fill=\"#fff\"/>\n";
  return out;
}

}  // namespace zelk::cli
