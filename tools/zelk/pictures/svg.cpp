#include "svg.hpp"

#include <cstdio>

#include "text.hpp"

namespace zelk::cli {

const std::array<std::string_view, Vorn_Constants::MAXDOF> kAxisNames = {"X",  "Y",  "Z",  "RX",
                                                                         "RY", "RZ", "7th"};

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
      code = length == 0 ? kReplacement : byte & (0x7F >> length);
      bool valid = length != 0 && i + length <= text.size();
      for (std::size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        valid = (next & 0xC0) == 0x80;
        code = (code << 6) | (next & 0x3F);
      }
      const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
      if (!valid || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        code = kReplacement;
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
          code = kReplacement;
        }
        append_utf8(out, static_cast<char32_t>(code));
    }
  }
  return out;
}

std::string description_text(std::span<const std::uint8_t> bytes) {
  std::string json;
  append_byte_string(json, without_padding(bytes));
  return xml_text(json);
}

std::string px(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  std::string text = buffer;
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  if (text == "-0") text = "0";
  return text;
}

std::string tick_text(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4g", std::abs(value) < 1e-12 ? 0.0 : value);
  return buffer;
}

std::string attr(std::string_view name, const std::string& value) {
  return " " + std::string(name) + "=\"" + value + "\"";
}

std::string text_element(double x, double y, const std::string& text, const std::string& extra) {
  return "<text x=\"" + px(x) + "\" y=\"" + px(y) + "\"" + extra + ">" + text + "</text>\n";
}

std::string style_block() {
  return "<style>text{font-family:sans-serif;font-size:12px;fill:#000}"
         ".label{paint-order:stroke;stroke:#fff;stroke-width:3px;stroke-linejoin:round}"
         ".title{font-size:14px;font-weight:bold}.axis{stroke:#000;stroke-width:1}"
         ".grid{stroke:#ddd;stroke-width:1}.zone-label{font-style:italic}</style>\n";
}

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
  const double first = std::ceil(lo / step - 1e-9);
  for (double k = first; k * step <= hi + step * 1e-9; k += 1.0) out.push_back(k * step);
  return out;
}

std::string nice_tick_text(double value, double step) {
  if (std::abs(value) < step * 1e-6) return "0";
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
  const double step = values.size() > 1 ? values[1] - values[0] : std::max(std::abs(hi - lo), 1e-300);
  for (const double value : values) {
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

std::string svg_open(const std::string& id, const std::string& cls, double width, double height,
                     const std::string& attributes, const std::string& label) {
  std::string out =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"" + id + "\" class=\"" + cls + "\" width=\"";
  out += px(width) + "\" height=\"" + px(height) + "\" viewBox=\"0 0 " + px(width) + " " + px(height) + "\"";
  out += attributes + " role=\"img\"" + attr("aria-label", label) + ">\n<title>" + label + "</title>\n";
  out += style_block() + "<rect x=\"0\" y=\"0\" width=\"" + px(width) + "\" height=\"" + px(height) +
         "\" fill=\"#fff\"/>\n";
  return out;
}

}  // namespace zelk::cli
