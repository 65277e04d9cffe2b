// The parts that every picture of `report` and `plot` is drawn with: SVG
// elements as text, the palettes, and numbers in pixels.
//
// Every element that a reader or a test looks for carries an id and data-
// attributes with its numbers; all text is real text.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <zelk/zelk.hpp>

namespace zelk::cli {

// The axes of a trajectory point, as the pictures name them.
extern const std::array<std::string_view, Vorn_Constants::MAXDOF> kAxisNames;

// A palette made for colour-blind readers; vermilion is kept for warnings.
inline constexpr std::array<std::string_view, 7> kZoneColours = {"#56B4E9", "#E69F00", "#009E73", "#F0E442",
                                                                 "#CC79A7", "#0072B2", "#BBBBBB"};
inline constexpr std::string_view kWarning = "#D55E00";
// Vermilion darkened for text, which keeps a contrast of 4.5:1 on white.
inline constexpr std::string_view kWarningText = "#A33C00";
// One colour and one dash pattern per axis, so that a black-and-white print
// still tells the lines apart.
inline constexpr std::array<std::string_view, 7> kAxisColours = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                                                 "#E69F00", "#56B4E9", "#000000"};
inline constexpr std::array<std::string_view, 7> kAxisDashes = {"none", "6 3", "2 2", "8 3 2 3",
                                                                "4 4",  "1 3", "10 2"};

// Text for XML content and attribute values: markup characters escaped,
// malformed UTF-8 and characters XML cannot hold shown as U+FFFD.
std::string xml_text(std::string_view text);

// A description as the tool prints it (a JSON string of its bytes), escaped.
std::string description_text(std::span<const std::uint8_t> bytes);
// The same, not yet escaped: for a text that is wrapped before it is.
std::string description_json(std::span<const std::uint8_t> bytes);

// A coordinate in pixels, to a tenth.
std::string px(double value);
// A tick at a multiple of `step`, to six significant digits of the step, so
// that ticks far from 0 still read apart ("-23999.76", not "-2.4e+04").
std::string tick_text(double value, double step);
// ` name="value"`; the value is already escaped.
std::string attr(std::string_view name, const std::string& value);
std::string text_element(double x, double y, const std::string& text, const std::string& extra = {});
std::string style_block();
// Round tick values within [lo, hi]: multiples of 1, 2 or 5 times a power
// of ten, about `target` of them ("nice numbers").
std::vector<double> nice_ticks(double lo, double hi, int target = 5);
// A tick's text: its value to the digits its step needs, never "-0".
std::string nice_tick_text(double value, double step);
// Ticks at `values` of the range lo..hi along one side of a plot area.
std::string ticks(const std::vector<double>& values, double lo, double hi, double from, double to, double at,
                  bool horizontal);
// The opening of a picture of `width` x `height` pixels with its style and
// background, and its accessible name `label` (already escaped), as its
// aria-label and its title.
std::string svg_open(const std::string& id, const std::string& cls, double width, double height,
                     const std::string& attributes, const std::string& label);

// A text's width in pixels at `font` pixels, from the widths of the
// sans-serif fonts' characters: no less than the widest common font
// (DejaVu Sans) takes, so that a text said to fit does.
double text_width(std::string_view text, double font, bool bold = false);
// The text (not yet escaped) in lines of at most `width` pixels at `font`,
// broken at spaces; a word longer than a line is broken where it must be.
std::vector<std::string> wrapped(std::string_view text, double width, double font, bool bold = false);
// The lines of `wrapped`, escaped, each a text element `line_height` below
// the last, from `y`; returns where the next line would stand.
double text_lines(std::string& out, double x, double y, const std::vector<std::string>& lines,
                  double line_height, const std::string& extra = {});

// A picture whose size its container gives: the width and height of its
// opening (svg_open) become a largest width, and data-width and
// data-height, and its viewBox keeps its proportions; only the first opening
// changes, so that the pictures nested in it keep theirs.
std::string scalable(std::string svg);
// A picture as a document of its own: it keeps its natural size for the
// programs that show it at that size, and scales down to a narrower window.
std::string standalone(std::string svg);
// The natural "width" or "height" of a picture that svg_open began.
double picture_size(const std::string& svg, std::string_view name);

inline bool finite(double v) { return std::isfinite(v); }

// Appends the parts in order, without a temporary for each concatenation.
inline void append(std::string& out, std::initializer_list<std::string_view> parts) {
  for (const std::string_view part : parts) out += part;
}

struct Range {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (!finite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  [[nodiscard]] bool empty() const { return lo > hi; }
  // A range of one value still spans something, so that its line is drawn.
  void widen() {
    if (empty()) {
      lo = 0.0;
      hi = 1.0;
    } else if (lo == hi) {
      lo -= 1.0;
      hi += 1.0;
    }
  }
};

// A path in tenths of a pixel, drawn under transform="scale(0.1)", so that
// its coordinates are short integers; it starts again after a gap.
class PathWriter {
 public:
  void gap() { open_ = false; }
  void vertex(double x, double y) {
    const long x10 = std::lround(x * 10.0);
    const long y10 = std::lround(y * 10.0);
    if (!open_) {
      end_piece();
      d_ += "M" + std::to_string(x10) + " " + std::to_string(y10);
      open_ = true;
      piece_ = {x, y};
      piece_vertices_ = 0;
    } else if (x10 == x10_) {
      d_ += "v" + std::to_string(y10 - y10_);
    } else {
      const long dy = y10 - y10_;
      d_ += "l" + std::to_string(x10 - x10_) + (dy < 0 ? "" : " ") + std::to_string(dy);
    }
    x10_ = x10;
    y10_ = y10;
    ++vertices_;
    ++piece_vertices_;
  }
  [[nodiscard]] const std::string& d() const { return d_; }
  [[nodiscard]] std::size_t vertices() const { return vertices_; }
  // The vertices that stand alone, between gaps: a line shows nothing of them.
  [[nodiscard]] std::vector<std::pair<double, double>> lone_vertices() const {
    std::vector<std::pair<double, double>> lone = lone_;
    if (piece_vertices_ == 1) lone.push_back(piece_);
    return lone;
  }

 private:
  void end_piece() {
    if (piece_vertices_ == 1) lone_.push_back(piece_);
    piece_vertices_ = 0;
  }

  std::string d_;
  bool open_ = false;
  long x10_ = 0;
  long y10_ = 0;
  std::size_t vertices_ = 0;
  std::pair<double, double> piece_{};
  std::size_t piece_vertices_ = 0;
  std::vector<std::pair<double, double>> lone_;
};

struct Area {
  double left;
  double top;
  double width;
  double height;
};

}  // namespace zelk::cli
