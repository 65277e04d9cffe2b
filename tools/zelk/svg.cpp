/*
 * Builds the SVG pictures as strings: a floor map, line plots, an X-Y path and a bar of pool
 * usage. For the floor, analyse_floor first works out scale, notes, movers and overlaps; floor_svg
 * then needs that result together with the same input, because it takes the tiles from the input
 * and the movers from the result. The plots collect their bounds in a Range, map values into a
 * pixel Area and thin long series before PathWriter turns them into path data. Besides the
 * constant tables nothing is shared between calls, so the pictures can be made in any order.
 */
#include "svg.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

#include "text.hpp"

namespace zelk::cli {

// Indexed by axis number, 0 to 6; pool_bar_svg checks that range before it looks a name up.
const std::array<std::string_view, 7> kAxisNames = {"X", "Y", "Z", "RX", "RY", "RZ", "7th"};

namespace {

// A palette made for colour-blind readers; vermilion is kept for warnings.
constexpr std::array<std::string_view, 7> kZoneColours = {"#56B4E9", "#E69F00", "#009E73", "#F0E442",
                                                          "#CC79A7", "#0072B2", "#BBBBBB"};
constexpr std::string_view kWarning = "#D55E00";
// One colour and one dash pattern per axis, so that a black-and-white print
// still tells the lines apart.
constexpr std::array<std::string_view, 7> kAxisColours = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                                          "#E69F00", "#56B4E9", "#000000"};
// Looked up with the same index as kAxisColours, an axis number modulo the size of that table, so
// this one must not be shorter.
constexpr std::array<std::string_view, 7> kAxisDashes = {"none", "6 3", "2 2", "8 3 2 3",
                                                         "4 4",  "1 3", "10 2"};

// Upper bound for the reads of init_x and init_y in analyse_floor. The note about a larger count
// spells the number out, so change both together.
constexpr std::size_t kMoverSlots = 150;
// Serves in two directions: a mover may lie this far beyond a tile edge and still be on the tile,
// and two movers must overlap by more than this to be reported.
constexpr double kTouching = 1e-9;  // metres: movers that only touch do not overlap

std::string px(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  std::string text = buffer;
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  if (text == "-0") text = "0";
  return text;
}

// Four significant digits, so 0.123456 gives "0.1235". Values within 1e-12 of zero are printed as
// "0", or the rounding left over from stepping across zero would show up as a label like "1e-17".
std::string tick_text(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4g", std::abs(value) < 1e-12 ? 0.0 : value);
  return buffer;
}

// The leading space lets calls be chained directly after a tag name or another attribute. The
// value is written as given, so escaping it is up to the caller.
std::string attr(std::string_view name, const std::string& value) {
  return " " + std::string(name) + "=\"" + value + "\"";
}

// The y given is the text's baseline, not its top. Both text and extra are inserted unchanged:
// text must already be escaped, and extra must begin with a space.
std::string text_element(double x, double y, const std::string& text, const std::string& extra = {}) {
  return "<text x=\"" + px(x) + "\" y=\"" + px(y) + "\"" + extra + ">" + text + "</text>\n";
}

bool finite(double v) { return std::isfinite(v); }

// Starts inside out, lo at plus infinity and hi at minus infinity, so the first finite value sets
// both ends and lo > hi means nothing was added. It has no constructor because callers assign it
// as a pair, as in xr = {0.0, s}.
struct Range {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    // One infinity or NaN would otherwise spoil the scale for the whole picture.
    if (!finite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  [[nodiscard]] bool empty() const { return lo > hi; }
  // A range of one value still spans something, so that its line is drawn.
  void widen() {
    if (empty()) {
      // With no values the axis runs from 0 to 1, so an empty plot still gets a frame and tick
      // labels.
      lo = 0.0;
      hi = 1.0;
    } else if (lo == hi) {
      // A series that is 5 throughout gets the range 4 to 6, which puts its line at half height.
      lo -= 1.0;
      hi += 1.0;
    }
  }
};

std::string style_block() {
  // Written into each picture, so that it also displays correctly as a file of its own. The label
  // class paints a white outline beneath the letters, which keeps them readable on coloured tiles
  // and across borders.
  return "<style>text{font-family:sans-serif;font-size:12px;fill:#000}"
         ".label{paint-order:stroke;stroke:#fff;stroke-width:3px;stroke-linejoin:round}"
         ".title{font-size:14px;font-weight:bold}.axis{stroke:#000;stroke-width:1}"
         ".grid{stroke:#ddd;stroke-width:1}</style>\n";
}

// Five ticks from lo to hi along one side of a plot area.
std::string ticks(double lo, double hi, double from, double to, double at, bool horizontal) {
  // Value and position advance together, so a caller turns an axis over by swapping lo and hi.
  // With lo 10, hi 0 and positions 34 to 254, the tick for t = 1 reads 7.5 and stands at 89.
  std::string out;
  for (int t = 0; t <= 4; ++t) {
    const double value = lo + (hi - lo) * t / 4.0;
    const double pos = from + (to - from) * t / 4.0;
    if (horizontal) {
      out += "<line class=\"axis\" x1=\"" + px(pos) + "\" y1=\"" + px(at) + "\" x2=\"" + px(pos) +
             "\" y2=\"" + px(at + 5) + "\"/>\n";
      out += text_element(pos, at + 18, tick_text(value), " text-anchor=\"middle\"");
    } else {
      out += "<line class=\"axis\" x1=\"" + px(at - 5) + "\" y1=\"" + px(pos) + "\" x2=\"" + px(at) +
             "\" y2=\"" + px(pos) + "\"/>\n";
      // The label ends 8 pixels left of the axis, clear of the 5-pixel tick, and its baseline is 4
      // pixels lower so that the digits look centred on the tick.
      out += text_element(at - 8, pos + 4, tick_text(value), " text-anchor=\"end\"");
    }
  }
  return out;
}

// A path in tenths of a pixel, drawn under transform="scale(0.1)", so that
// its coordinates are short integers; it starts again after a gap.
class PathWriter {
 public:
  // Only marks the path as interrupted; the next vertex starts a new subpath. Several gaps in a
  // row, or one at the very start, therefore write nothing.
  void gap() { open_ = false; }
  void vertex(double x, double y) {
    // Absolute positions are rounded first and the differences taken from the rounded numbers.
    // Rounding each difference instead would let the errors add up along a long path.
    const long x10 = std::lround(x * 10.0);
    const long y10 = std::lround(y * 10.0);
    if (!open_) {
      // A subpath opens with an absolute position; the steps after it are relative, which keeps
      // the numbers small.
      d_ += "M" + std::to_string(x10) + " " + std::to_string(y10);
      open_ = true;
    } else if (x10 == x10_) {
      // With no horizontal movement the one-number command "v" is enough.
      d_ += "v" + std::to_string(y10 - y10_);
    } else {
      const long dy = y10 - y10_;
      // A minus sign already separates two numbers in path data, so a space is needed only before
      // a dy of zero or more: "l5-3" but "l5 3".
      d_ += "l" + std::to_string(x10 - x10_) + (dy < 0 ? "" : " ") + std::to_string(dy);
    }
    // Updated after an opening point too, since the next relative step is measured from it.
    x10_ = x10;
    y10_ = y10;
    ++vertices_;
  }
  [[nodiscard]] const std::string& d() const { return d_; }
  [[nodiscard]] std::size_t vertices() const { return vertices_; }

 private:
  std::string d_;
  bool open_ = false;
  long x10_ = 0;
  long y10_ = 0;
  std::size_t vertices_ = 0;
};

// A plot rectangle in picture pixels. Pixel y grows downwards, so top is the smallest y and the
// largest value is drawn there.
struct Area {
  double left;
  double top;
  double width;
  double height;
};

// The points of one series, at most two per pixel column: all of them when
// they are few, else the smallest and the largest of each column in the
// order they occur. A non-finite value leaves a gap.
PathWriter decimated_path(const std::vector<double>& values, int columns, const Area& area, const Range& y) {
  // The range y must have hi above lo, because y_of divides by the difference; line_plot_svg
  // widens it before calling.
  PathWriter path;
  const std::size_t n = values.size();
  if (n == 0) return path;
  const auto x_of = [&](std::size_t i) {
    // A single point sits on the left edge; the general formula would divide zero by zero.
    // Otherwise the first point falls on the left edge and the last on the right edge.
    return area.left + (n == 1 ? 0.0 : area.width * static_cast<double>(i) / static_cast<double>(n - 1));
  };
  const auto y_of = [&](double v) { return area.top + (y.hi - v) / (y.hi - y.lo) * area.height; };
  // A column count of zero or less is treated as one, so the divisions by cols below are valid.
  const auto cols = static_cast<std::size_t>(std::max(columns, 1));
  // Up to two points per column nothing is gained by thinning, so each value is drawn or leaves
  // its gap exactly where it stands.
  if (n <= 2 * cols) {
    for (std::size_t i = 0; i < n; ++i) {
      if (finite(values[i])) {
        path.vertex(x_of(i), y_of(values[i]));
      } else {
        path.gap();
      }
    }
    return path;
  }
  for (std::size_t c = 0; c < cols; ++c) {
    // Each column ends where the next begins, so no point is lost or used twice. With 1000 points
    // and 300 columns the first three take the indices 0 to 2, 3 to 5 and 6 to 9. Here n exceeds
    // twice the column count, so no column is empty.
    const std::size_t begin = c * n / cols;
    const std::size_t end = (c + 1) * n / cols;
    // The index end stands for "no finite value seen yet", as it lies outside the column.
    std::size_t low = end;
    std::size_t high = end;
    bool broken = false;
    for (std::size_t i = begin; i < end; ++i) {
      const double v = values[i];
      if (!finite(v)) {
        broken = true;
        continue;
      }
      // The strict comparisons keep the first of equal values, so a flat column ends with low
      // equal to high and yields a single vertex.
      if (low == end || v < values[low]) low = i;
      if (high == end || v > values[high]) high = i;
    }
    // The first finite value sets both low and high, so testing one of them is enough to recognise
    // a column without any.
    if (low == end) {
      path.gap();
      continue;
    }
    // The break goes in front of the column's points wherever in the column the bad value was;
    // thinned data cannot show its exact place.
    if (broken) path.gap();
    // The two extremes are drawn in the order they occur, so a rise within the column stays a rise
    // and joins its neighbours the right way round.
    const std::size_t first = std::min(low, high);
    const std::size_t second = std::max(low, high);
    path.vertex(x_of(first), y_of(values[first]));
    if (second != first) path.vertex(x_of(second), y_of(values[second]));
  }
  return path;
}

std::size_t non_finite_count(const std::vector<double>& values) {
  return static_cast<std::size_t>(
      std::count_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }));
}

// Expects a code of at most 0x10FFFF that is no surrogate; xml_text replaces others before
// calling. The top bits go into the lead byte and each following byte takes six more: 0x20AC
// becomes E2 82 AC.
void append_utf8(std::string& out, std::uint32_t code) {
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

}  // namespace

std::string xml_text(std::string_view text) {
  // Decodes the text one character at a time, checks it and encodes it again, because a single
  // malformed byte makes an XML document unreadable. Both kinds of quote are escaped as well, so
  // the result fits element content and attribute values alike.
  std::string out;
  out.reserve(text.size());
  constexpr std::uint32_t kReplacement = 0xFFFD;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::uint32_t code = byte;
    std::size_t length = 1;
    if (byte >= 0x80) {
      // The lead byte tells the length of the sequence. Bytes 80 to BF, which only continue a
      // character, and the leads C0 and C1, which could only start an overlong form, get length 0.
      length = byte >= 0xF0 && byte <= 0xF4 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 && byte < 0xE0 ? 2 : 0;
      // The mask strips the length marker from the lead byte: 0x1F is left for two bytes, 0x0F for
      // three and 0x07 for four.
      code = length == 0 ? kReplacement : byte & (0x7F >> length);
      // The length test comes first so that the loop cannot read past the end when the text stops
      // in the middle of a character.
      bool valid = length != 0 && i + length <= text.size();
      for (std::size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        valid = (next & 0xC0) == 0x80;
        code = (code << 6) | (next & 0x3F);
      }
      // The smallest code that needs this many bytes. It turns away overlong forms: E0 80 AF
      // decodes to 0x2F, below 0x800, and so does not pass as a slash.
      const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
      if (!valid || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        code = kReplacement;
        // Only the first byte is given up and reading resumes right behind it, so a good character
        // after a broken one survives: E2 28 A1 gives a replacement, "(" and another replacement.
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
        append_utf8(out, code);
    }
  }
  return out;
}

std::string description_text(std::span<const std::uint8_t> bytes) {
  // The order matters: padding is removed while the data is still bytes, and the XML escaping
  // comes last so that it also covers whatever append_byte_string writes.
  std::string json;
  append_byte_string(json, without_padding(bytes));
  return xml_text(json);
}

// ---------------------------------------------------------------------------
// The floor

Floor analyse_floor(const FloorInput& input) {
  Floor floor;
  // A tile size that is NaN, infinite, zero or negative counts as unknown. The size then falls
  // back to 1.0, so one grid step is one layout unit and floor_svg can still divide by it.
  floor.in_metres = input.has_factory && std::isfinite(input.ext.tavelSize) && input.ext.tavelSize > 0.0;
  floor.tile_size = floor.in_metres ? input.ext.tavelSize : 1.0;
  if (!input.has_factory) {
    floor.notes.emplace_back(
        "No factory image gives the tile size: the tiles are drawn in grid steps and the movers are not "
        "drawn (give --factory).");
  } else if (!floor.in_metres) {
    floor.notes.push_back("The factory image's tile size is " + number_text(input.ext.tavelSize) +
                          " m: the tiles are drawn in grid steps and the movers are not drawn.");
  }
  // The count is checked and noted before the early return below, so an excessive one is reported
  // even when no mover can be drawn. Zero and negative counts mean no movers; the sign is tested
  // before the cast, which would turn -1 into a huge number.
  const std::int32_t stored = input.mover_count;
  const std::size_t count =
      stored <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(stored), kMoverSlots);
  if (stored > static_cast<std::int32_t>(kMoverSlots)) {
    floor.notes.push_back("glidon_count " + std::to_string(stored) +
                          " exceeds the 150 mover positions: the first 150 are shown.");
  }
  // Mover positions are in metres and have no place on a map drawn in grid steps, so the list of
  // movers stays empty.
  if (!floor.in_metres) return floor;

  // The mover type is an index into both size tables. It is tested for being negative before the
  // casts and must lie within each table.
  const bool shape_known = input.mover_type >= 0 &&
                           static_cast<std::size_t>(input.mover_type) < input.ext.glidonSizeXm.size() &&
                           static_cast<std::size_t>(input.mover_type) < input.ext.glidonSizeYm.size();
  double width = 0.0;
  double height = 0.0;
  if (shape_known) {
    width = input.ext.glidonSizeXm[static_cast<std::size_t>(input.mover_type)];
    height = input.ext.glidonSizeYm[static_cast<std::size_t>(input.mover_type)];
  }
  // Width and height are only usable as a pair; one bad value makes the size unknown for all
  // movers, since they share one type.
  const bool size_known =
      shape_known && std::isfinite(width) && std::isfinite(height) && width > 0.0 && height > 0.0;
  if (count > 0 && !size_known) {
    floor.notes.push_back("Mover type " + std::to_string(input.mover_type) +
                          " has no size in the factory image: the movers are drawn as points and not "
                          "checked for overlaps.");
  }
  const double s = floor.tile_size;
  for (std::size_t i = 0; i < count; ++i) {
    MoverState mover;
    mover.slot = i;
    mover.x = input.init_x[i];
    mover.y = input.init_y[i];
    mover.size_known = size_known;
    // With an unknown size both stay 0, so floor_svg reserves room for the bare position and draws
    // a dot there.
    mover.width = size_known ? width : 0.0;
    mover.height = size_known ? height : 0.0;
    // Assumed outside until a tile is found that holds it. A mover whose position is not finite
    // therefore stays outside: floor_svg cannot draw it but still lists it among the warnings.
    mover.outside = true;
    if (std::isfinite(mover.x) && std::isfinite(mover.y)) {
      for (const ZelkTavelGridPosition& tile : input.tiles) {
        // A tile covers the square from its grid position to one step further: with 0.24 m tiles,
        // grid position 2 spans 0.48 to 0.72 m. Only the mover's centre is tested, so a body that
        // reaches over the edge is not reported here.
        const double x0 = tile.TavelXGridPosition * s;
        const double y0 = tile.TavelYGridPosition * s;
        if (mover.x >= x0 - kTouching && mover.x <= x0 + s + kTouching && mover.y >= y0 - kTouching &&
            mover.y <= y0 + s + kTouching) {
          mover.outside = false;
          break;
        }
      }
    }
    floor.movers.push_back(mover);
  }
  // Visits each pair once and records it on both movers. The references stay valid because the
  // list no longer grows at this point.
  for (std::size_t a = 0; a < floor.movers.size(); ++a) {
    for (std::size_t b = a + 1; b < floor.movers.size(); ++b) {
      MoverState& m = floor.movers[a];
      MoverState& n = floor.movers[b];
      if (!m.size_known || !n.size_known) continue;
      // Half of both widths less the distance of the centres is the depth of the overlap. Two
      // movers 0.12 m wide and 0.10 m apart overlap by 0.02 m; at 0.12 m they just touch. Both
      // directions must overlap. A position that is not finite fails the comparison and gives no
      // overlap.
      const double dx = (m.width + n.width) / 2.0 - std::abs(m.x - n.x);
      const double dy = (m.height + n.height) / 2.0 - std::abs(m.y - n.y);
      if (dx > kTouching && dy > kTouching) {
        m.overlaps.push_back(n.slot);
        n.overlaps.push_back(m.slot);
      }
    }
  }
  return floor;
}

std::string floor_svg(const FloorInput& input, const Floor& floor) {
  // Works in two coordinate systems: layout units (metres or grid steps, Y upwards) for tiles and
  // movers, and picture pixels (Y downwards) for text, axes and legend. The size of the picture
  // must be known before the first tag is written, so ranges, warnings and line counts are
  // gathered first.
  const double s = floor.tile_size;
  Range xr;
  Range yr;
  for (const ZelkTavelGridPosition& tile : input.tiles) {
    xr.add(tile.TavelXGridPosition * s);
    xr.add((tile.TavelXGridPosition + 1.0) * s);
    yr.add(tile.TavelYGridPosition * s);
    yr.add((tile.TavelYGridPosition + 1.0) * s);
  }
  // Movers widen the map as well, so one that lies off the floor is still visible.
  for (const MoverState& m : floor.movers) {
    if (!finite(m.x) || !finite(m.y)) continue;
    xr.add(m.x - m.width / 2.0);
    xr.add(m.x + m.width / 2.0);
    yr.add(m.y - m.height / 2.0);
    yr.add(m.y + m.height / 2.0);
  }
  // Without tiles and movers the map shows one empty square, so that the scale below has something
  // to divide by.
  if (xr.empty() || yr.empty()) {
    xr = {0.0, s};
    yr = {0.0, s};
  }
  // Happens when there are no tiles and the movers, being points of unknown size, share one
  // coordinate; a width of zero would make the scale infinite.
  if (xr.lo == xr.hi) xr.hi = xr.lo + s;
  if (yr.lo == yr.hi) yr.hi = yr.lo + s;
  // Pixels per layout unit. The smaller ratio fits both directions and keeps tiles square: a floor
  // of 0.96 by 0.48 m allows 583 and 875, so 583 is used and the map becomes 560 by 280 pixels.
  const double k = std::min(560.0 / (xr.hi - xr.lo), 420.0 / (yr.hi - yr.lo));
  const Area area{70.0, 40.0, (xr.hi - xr.lo) * k, (yr.hi - yr.lo) * k};
  const auto X = [&](double x) { return area.left + (x - xr.lo) * k; };
  const auto Y = [&](double y) { return area.top + (yr.hi - y) * k; };
  const std::string unit = floor.in_metres ? "m" : "grid steps";

  // Zones in order, each with its colour.
  std::map<std::int32_t, std::string_view> zone_colour;
  // Inserting an existing zone changes nothing, so each appears once, sorted by number. Colours
  // follow in a second pass because a zone's rank is known only when all are in: tiles in zones 5,
  // 2 and 5 give zone 2 the first colour and zone 5 the second. After seven zones the colours
  // repeat.
  for (const ZelkTavelGridPosition& tile : input.tiles) zone_colour.emplace(tile.ZoneXID, "");
  std::size_t next = 0;
  for (auto& [zone, colour] : zone_colour) colour = kZoneColours[next++ % kZoneColours.size()];

  std::vector<std::string> warnings;
  for (const MoverState& m : floor.movers) {
    // Readers see movers numbered from 1, while slot counts from 0; the drawn elements carry both
    // as data-mover and data-slot.
    if (m.outside) warnings.push_back("mover " + std::to_string(m.slot + 1) + " lies outside every tile");
    for (const std::size_t other : m.overlaps) {
      // Both movers of a pair hold the overlap, so it is reported only from the one with the lower
      // slot.
      if (other > m.slot) {
        warnings.push_back("mover " + std::to_string(m.slot + 1) + " overlaps mover " +
                           std::to_string(other + 1));
      }
    }
  }
  const double legend_x = area.left + area.width + 30.0;
  const double map_bottom = area.top + area.height;
  // Leaves room below the map for the tick labels at 18 pixels and the axis title at 36.
  const double lines_top = map_bottom + 56.0;
  const std::size_t shown_warnings = std::min<std::size_t>(warnings.size(), 12);
  // Must agree with the lines written at the end, or the last ones fall outside the picture.
  // Fifteen warnings take 14 lines: the heading, twelve warnings and "and 3 more".
  const std::size_t text_lines =
      floor.notes.size() + (warnings.empty() ? 0 : 1 + shown_warnings + (warnings.size() > shown_warnings));
  const double width = std::max(legend_x + 190.0, 640.0);
  // The picture is as tall as the longer of two columns needs: the notes below the map, or the
  // legend beside it with its zones and up to three further entries.
  const double height = std::max(lines_top + 18.0 * static_cast<double>(text_lines) + 10.0,
                                 area.top + 40.0 + 20.0 * static_cast<double>(zone_colour.size() + 4));

  std::string out;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"" + input.id_prefix +
         "floor-map\" class=\"floor-map\" width=\"" + px(width) + "\" height=\"" + px(height) +
         "\" viewBox=\"0 0 " + px(width) + " " + px(height) + "\"" +
         attr("data-tiles", std::to_string(input.tiles.size())) +
         attr("data-movers", std::to_string(floor.movers.size())) + attr("data-tile-size", number_text(s)) +
         attr("data-unit", unit) + attr("data-warnings", std::to_string(warnings.size())) + ">\n";
  out += style_block();
  out += "<rect x=\"0\" y=\"0\" width=\"" + px(width) + "\" height=\"" + px(height) + "\" fill=\"#fff\"/>\n";
  out += text_element(area.left, 22,
                      "Floor: " + std::to_string(input.tiles.size()) + " tiles, " +
                          std::to_string(floor.movers.size()) + " movers",
                      " class=\"title\"");

  // Axes, with a tick at every tile boundary (fewer on a wide floor).
  const auto axis_ticks = [&](double lo, double hi, bool horizontal) {
    std::string t;
    // Ticks are counted in whole grid steps. The slack of 1e-9 keeps the boundary at either end:
    // if rounding makes lo / s slightly more than 3, plain ceil would skip to 4.
    const long first = std::lround(std::ceil(lo / s - 1e-9));
    const long last = std::lround(std::floor(hi / s + 1e-9));
    // Keeps an axis to at most twelve ticks. Up to 11 steps each boundary has one; a span of 24
    // steps gives 24 / 12 + 1 = 3, so every third boundary is marked.
    const long step = std::max<long>(1, (last - first) / 12 + 1);
    for (long g = first; g <= last; g += step) {
      const double v = static_cast<double>(g) * s;
      if (horizontal) {
        t += "<line class=\"axis\" x1=\"" + px(X(v)) + "\" y1=\"" + px(map_bottom) + "\" x2=\"" + px(X(v)) +
             "\" y2=\"" + px(map_bottom + 5) + "\"/>\n";
        t += text_element(X(v), map_bottom + 18, tick_text(v), " text-anchor=\"middle\"");
      } else {
        t += "<line class=\"axis\" x1=\"" + px(area.left - 5) + "\" y1=\"" + px(Y(v)) + "\" x2=\"" +
             px(area.left) + "\" y2=\"" + px(Y(v)) + "\"/>\n";
        t += text_element(area.left - 8, Y(v) + 4, tick_text(v), " text-anchor=\"end\"");
      }
    }
    return t;
  };
  out += "<g class=\"axes\">\n";
  out += "<line class=\"axis\" x1=\"" + px(area.left) + "\" y1=\"" + px(map_bottom) + "\" x2=\"" +
         px(area.left + area.width) + "\" y2=\"" + px(map_bottom) + "\"/>\n";
  out += "<line class=\"axis\" x1=\"" + px(area.left) + "\" y1=\"" + px(area.top) + "\" x2=\"" +
         px(area.left) + "\" y2=\"" + px(map_bottom) + "\"/>\n";
  out += axis_ticks(xr.lo, xr.hi, true);
  out += axis_ticks(yr.lo, yr.hi, false);
  out += text_element(area.left + area.width / 2, map_bottom + 36, "X (" + unit + ")",
                      " text-anchor=\"middle\"");
  // The rotation turns the label about its own anchor point, so the coordinates in the rotation
  // must match those of the text.
  out += text_element(
      18, area.top + area.height / 2, "Y (" + unit + ")",
      " text-anchor=\"middle\" transform=\"rotate(-90 18 " + px(area.top + area.height / 2) + ")\"");
  out += "</g>\n";

  // Shapes in layout units: the group maps them onto the picture, Y upwards.
  const std::string to_picture = " transform=\"matrix(" + number_text(k) + " 0 0 " + number_text(-k) + " " +
                                 number_text(area.left - xr.lo * k) + " " +
                                 number_text(area.top + yr.hi * k) + ")\"";
  // The matrix does the same mapping as X and Y above, so shapes and labels match only while the
  // two agree. The strokes are marked as non-scaling because the scale would otherwise multiply
  // their widths too.
  out += "<g class=\"tiles\"" + to_picture + ">\n";
  for (std::size_t i = 0; i < input.tiles.size(); ++i) {
    const ZelkTavelGridPosition& tile = input.tiles[i];
    const double x0 = tile.TavelXGridPosition * s;
    const double y0 = tile.TavelYGridPosition * s;
    const std::string number = std::to_string(tile.Logic_ID);
    // The prefix keeps ids apart when several pictures share one page. The data attributes repeat
    // the tile's stored values, so a reader of the SVG need not work them out from the geometry.
    out += "<rect id=\"" + input.id_prefix + "tile-" + number + "\" class=\"tile" +
           (tile.IsMasterNode ? " master" : "") + "\"" + attr("data-tile", number) +
           attr("data-grid-x", std::to_string(tile.TavelXGridPosition)) +
           attr("data-grid-y", std::to_string(tile.TavelYGridPosition)) +
           attr("data-zone", std::to_string(tile.ZoneXID)) +
           attr("data-master", tile.IsMasterNode ? "true" : "false") + attr("x", number_text(x0)) +
           attr("y", number_text(y0)) + attr("width", number_text(s)) + attr("height", number_text(s)) +
           attr("fill", std::string(zone_colour[tile.ZoneXID])) +
           " stroke=\"#000\" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"><title>tile " + number +
           ", zone " + std::to_string(tile.ZoneXID) + ", grid (" + std::to_string(tile.TavelXGridPosition) +
           ", " + std::to_string(tile.TavelYGridPosition) + ")" + (tile.IsMasterNode ? ", master node" : "") +
           "</title></rect>\n";
  }
  // The master node's border on top of its neighbours' borders.
  for (const ZelkTavelGridPosition& tile : input.tiles) {
    // A second pass is needed because SVG paints in document order: a neighbour drawn later would
    // cover half of the thick border.
    if (!tile.IsMasterNode) continue;
    out += "<rect class=\"master-outline\"" + attr("x", number_text(tile.TavelXGridPosition * s)) +
           attr("y", number_text(tile.TavelYGridPosition * s)) + attr("width", number_text(s)) +
           attr("height", number_text(s)) +
           " fill=\"none\" stroke=\"#000\" stroke-width=\"4\" vector-effect=\"non-scaling-stroke\"/>\n";
  }
  out += "</g>\n<g class=\"movers\"" + to_picture + ">\n";
  for (const MoverState& m : floor.movers) {
    if (!finite(m.x) || !finite(m.y)) continue;
    const bool warned = m.outside || !m.overlaps.empty();
    std::string overlaps;
    // Produces the partners as numbers from 1 separated by spaces, such as "2 5", for both the
    // data attribute and the tooltip.
    for (const std::size_t other : m.overlaps)
      overlaps += (overlaps.empty() ? "" : " ") + std::to_string(other + 1);
    const std::string number = std::to_string(m.slot + 1);
    // Shared by the rectangle and the circle, so a mover carries the same id, data and warning
    // style in either shape. A warning shows in the dashes and the thicker line as well as in the
    // colour.
    const std::string common =
        " id=\"" + input.id_prefix + "mover-" + number + "\" class=\"mover" + (warned ? " warning" : "") +
        "\"" + attr("data-mover", number) + attr("data-slot", std::to_string(m.slot)) +
        attr("data-x", number_text(m.x)) + attr("data-y", number_text(m.y)) +
        attr("data-width", number_text(m.width)) + attr("data-height", number_text(m.height)) +
        attr("data-outside", m.outside ? "true" : "false") + attr("data-overlaps", overlaps) +
        " fill=\"#fff\" fill-opacity=\"0.8\" stroke=\"" + std::string(warned ? kWarning : "#000") +
        "\" stroke-width=\"" + (warned ? "3" : "1.5") + "\"" + (warned ? " stroke-dasharray=\"6 3\"" : "") +
        " vector-effect=\"non-scaling-stroke\"";
    const std::string title = "<title>mover " + number + " at (" + number_text(m.x) + ", " +
                              number_text(m.y) + ") m" + (m.outside ? ", outside every tile" : "") +
                              (overlaps.empty() ? "" : ", overlaps " + overlaps) + "</title>";
    if (m.size_known) {
      out += "<rect" + common + attr("x", number_text(m.x - m.width / 2.0)) +
             attr("y", number_text(m.y - m.height / 2.0)) + attr("width", number_text(m.width)) +
             attr("height", number_text(m.height)) + ">" + title + "</rect>\n";
    } else {
      // The radius is in layout units, so it is divided by the scale to come out as 5 pixels
      // whatever the size of the floor.
      out += "<circle" + common + attr("cx", number_text(m.x)) + attr("cy", number_text(m.y)) +
             attr("r", number_text(5.0 / k)) + ">" + title + "</circle>\n";
    }
  }
  // Labels get a group without the matrix, because its negative Y scale would draw the letters
  // upside down. They are therefore placed through X and Y.
  out += "</g>\n<g class=\"labels\">\n";
  const double tile_px = s * k;
  const double font = std::clamp(tile_px / 5.0, 7.0, 12.0);
  const std::string font_attr = " class=\"label\" font-size=\"" + px(font) + "\"";
  for (const ZelkTavelGridPosition& tile : input.tiles) {
    const double x0 = X(tile.TavelXGridPosition * s);
    // The upper edge of a tile is its grid position plus one, since layout Y points up.
    const double top = Y((tile.TavelYGridPosition + 1.0) * s);
    const double bottom = Y(tile.TavelYGridPosition * s);
    const std::string number = std::to_string(tile.Logic_ID);
    out += text_element(x0 + 3, top + font + 2, "tile " + number + (tile.IsMasterNode ? " (master)" : ""),
                        font_attr + " id=\"" + input.id_prefix + "tile-" + number + "-label\"");
    out += text_element(x0 + 3, bottom - 4, "zone " + std::to_string(tile.ZoneXID), font_attr);
  }
  for (const MoverState& m : floor.movers) {
    if (!finite(m.x) || !finite(m.y)) continue;
    const std::string number = std::to_string(m.slot + 1);
    out +=
        text_element(X(m.x), Y(m.y) + 5, number,
                     " class=\"label\" font-size=\"14\" font-weight=\"bold\" text-anchor=\"middle\" id=\"" +
                         input.id_prefix + "mover-" + number + "-label\"");
  }
  out += "</g>\n<g class=\"legend\">\n";
  double ly = area.top + 4;
  for (const auto& [zone, colour] : zone_colour) {
    out += "<rect x=\"" + px(legend_x) + "\" y=\"" + px(ly) + "\" width=\"16\" height=\"14\" fill=\"" +
           std::string(colour) + "\" stroke=\"#000\"/>\n";
    out += text_element(legend_x + 22, ly + 11, "zone " + std::to_string(zone));
    ly += 20;
  }
  out += "<rect x=\"" + px(legend_x) + "\" y=\"" + px(ly) +
         "\" width=\"16\" height=\"14\" fill=\"#fff\" stroke=\"#000\" stroke-width=\"4\"/>\n";
  out += text_element(legend_x + 22, ly + 11, "master node");
  ly += 20;
  // The two mover entries appear only when movers were placed; a map in grid steps has none to
  // explain.
  if (!floor.movers.empty()) {
    out += "<rect x=\"" + px(legend_x) + "\" y=\"" + px(ly) +
           "\" width=\"16\" height=\"14\" fill=\"#fff\" stroke=\"#000\" stroke-width=\"1.5\"/>\n";
    out += text_element(legend_x + 22, ly + 11, "mover");
    ly += 20;
    out += "<rect x=\"" + px(legend_x) + "\" y=\"" + px(ly) +
           "\" width=\"16\" height=\"14\" fill=\"#fff\" stroke=\"" + std::string(kWarning) +
           "\" stroke-width=\"3\" stroke-dasharray=\"6 3\"/>\n";
    out += text_element(legend_x + 22, ly + 11, "overlapping or off the floor");
  }
  out += "</g>\n<g id=\"" + input.id_prefix + "floor-notes\" class=\"notes\">\n";
  double ty = lines_top;
  for (const std::string& note : floor.notes) {
    // Notes are escaped here because their text is set elsewhere; the warnings are built above
    // from fixed words and numbers and need no escaping.
    out += text_element(area.left, ty, xml_text(note));
    ty += 18;
  }
  if (!warnings.empty()) {
    out += text_element(area.left, ty,
                        "Warnings:", " fill=\"" + std::string(kWarning) + "\" font-weight=\"bold\"");
    ty += 18;
    for (std::size_t i = 0; i < shown_warnings; ++i) {
      out += text_element(area.left + 12, ty, warnings[i], " class=\"warning\"");
      ty += 18;
    }
    if (warnings.size() > shown_warnings) {
      out += text_element(area.left + 12, ty,
                          "and " + std::to_string(warnings.size() - shown_warnings) + " more");
    }
  }
  out += "</g>\n</svg>\n";
  return out;
}

// ---------------------------------------------------------------------------
// Plots

namespace {

struct PlotFrame {
  Area area;
  double width;
  double height;
};

// Leaves the svg element open, so the caller has to append the closing tag. The viewBox equals the
// size, which makes one unit one pixel, and the white background is written first so that all else
// lies on top of it.
std::string svg_open(const std::string& id, const std::string& cls, double width, double height,
                     const std::string& attributes) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"" + id + "\" class=\"" + cls + "\" width=\"" +
         px(width) + "\" height=\"" + px(height) + "\" viewBox=\"0 0 " + px(width) + " " + px(height) + "\"" +
         attributes + ">\n" + style_block() + "<rect x=\"0\" y=\"0\" width=\"" + px(width) + "\" height=\"" +
         px(height) + "\" fill=\"#fff\"/>\n";
}

std::string series_path(const std::string& id, const PlotInput& input, const Series& series,
                        std::size_t index, const PathWriter& path) {
  // The modulo keeps any axis number inside the tables: axis 8 gets style 1. The cast comes first
  // because the remainder of a negative number would be negative.
  const std::size_t style = static_cast<std::size_t>(series.axis) % kAxisColours.size();
  (void)index;
  // The path data is in tenths of a pixel, which scale(0.1) undoes. The attribute data-points
  // gives the length of the series and data-vertices what is left of it after thinning.
  return "<path id=\"" + id + "\" class=\"series\"" + attr("data-entry", std::to_string(input.entry)) +
         attr("data-axis", series.name) + attr("data-axis-index", std::to_string(series.axis)) +
         attr("data-points", std::to_string(series.values.size())) +
         attr("data-vertices", std::to_string(path.vertices())) +
         " transform=\"scale(0.1)\" fill=\"none\" stroke=\"" + std::string(kAxisColours[style]) +
         "\" stroke-width=\"1.5\" stroke-dasharray=\"" + std::string(kAxisDashes[style]) +
         "\" vector-effect=\"non-scaling-stroke\" d=\"" + path.d() + "\"/>\n";
}

// Chooses its style by the same rule as series_path, so the sample matches the line in the plot.
// The sample is raised 4 pixels above the baseline to stand at the middle of the name.
std::string legend_entry(double x, double y, const Series& series) {
  const std::size_t style = static_cast<std::size_t>(series.axis) % kAxisColours.size();
  return "<line x1=\"" + px(x) + "\" y1=\"" + px(y - 4) + "\" x2=\"" + px(x + 24) + "\" y2=\"" + px(y - 4) +
         "\" stroke=\"" + std::string(kAxisColours[style]) + "\" stroke-width=\"2\" stroke-dasharray=\"" +
         std::string(kAxisDashes[style]) + "\"/>\n" + text_element(x + 30, y, series.name);
}

}  // namespace

std::string line_plot_svg(const PlotInput& input) {
  // The plot area is as many pixels wide as there are columns, so a thinned series has at most two
  // vertices per pixel. Plots of fewer than 400 columns are also drawn lower.
  const double columns = input.columns;
  const Area area{70.0, 34.0, columns, columns >= 400 ? 220.0 : 150.0};
  const double width = area.left + area.width + 90.0;
  const double height = area.top + area.height + 48.0;
  Range y;
  std::size_t points = 0;
  std::size_t non_finite = 0;
  // All series are measured before any is drawn, because they share one vertical scale.
  for (const Series& s : input.series) {
    for (const double v : s.values) y.add(v);
    points = std::max(points, s.values.size());
    non_finite += non_finite_count(s.values);
  }
  // Must come before the ticks and paths, which need a range with two different ends.
  y.widen();
  // Without a usable interval the horizontal axis counts points and is labelled "point" instead of
  // the given label.
  const bool timed = std::isfinite(input.interval) && input.interval > 0.0;
  // There is one interval fewer than there are points: 101 points at 0.01 end at 1. With one point
  // or none the axis runs to 1, so that its ticks differ.
  const double x_hi = points > 1 ? static_cast<double>(points - 1) * (timed ? input.interval : 1.0) : 1.0;

  std::string out = svg_open(
      input.id, "plot", width, height,
      attr("data-entry-kind", input.entry_kind) + attr("data-entry", std::to_string(input.entry)) +
          attr("data-id", std::to_string(input.entry_id)) + attr("data-points", std::to_string(points)) +
          attr("data-columns", std::to_string(input.columns)));
  out += text_element(area.left, 20, input.title, " class=\"title\"");
  out += "<rect class=\"plot-area\" x=\"" + px(area.left) + "\" y=\"" + px(area.top) + "\" width=\"" +
         px(area.width) + "\" height=\"" + px(area.height) + "\" fill=\"none\" stroke=\"#000\"/>\n";
  out += "<line class=\"grid\" x1=\"" + px(area.left) + "\" y1=\"" + px(area.top + area.height / 2) +
         "\" x2=\"" + px(area.left + area.width) + "\" y2=\"" + px(area.top + area.height / 2) + "\"/>\n";
  out += ticks(0.0, x_hi, area.left, area.left + area.width, area.top + area.height, true);
  // The high end goes first because the top of the area has the smallest pixel y.
  out += ticks(y.hi, y.lo, area.top, area.top + area.height, area.left, false);
  out += text_element(area.left + area.width / 2, area.top + area.height + 36,
                      xml_text(timed ? input.x_label : "point"), " text-anchor=\"middle\"");
  if (points == 0) {
    out += text_element(area.left + area.width / 2, area.top + area.height / 2, "no points",
                        " text-anchor=\"middle\"");
  }
  double ly = area.top + 12;
  for (std::size_t i = 0; i < input.series.size(); ++i) {
    const Series& s = input.series[i];
    const PathWriter path = decimated_path(s.values, input.columns, area, y);
    // The path's id is built from the series name, so the names within one plot must differ.
    out += series_path(input.id + "-" + s.name, input, s, i, path);
    out += legend_entry(area.left + area.width + 12, ly, s);
    ly += 18;
  }
  // Gaps are easily missed in a thinned line, so the number of values left out over all series is
  // stated below the legend.
  if (non_finite > 0) {
    out += text_element(area.left + area.width + 12, ly + 6, std::to_string(non_finite) + " not finite",
                        " fill=\"" + std::string(kWarning) + "\"");
  }
  out += "</svg>\n";
  return out;
}

std::string xy_path_svg(const PlotInput& input, const std::vector<double>& x, const std::vector<double>& y) {
  const double side = input.columns >= 400 ? 260.0 : 150.0;
  Range xr;
  Range yr;
  for (const double v : x) xr.add(v);
  for (const double v : y) yr.add(v);
  xr.widen();
  yr.widen();
  // One scale for both axes, so that a circle stays round.
  const double span = std::max(xr.hi - xr.lo, yr.hi - yr.lo);
  const double cx = (xr.lo + xr.hi) / 2;
  const double cy = (yr.lo + yr.hi) / 2;
  xr = {cx - span / 2, cx + span / 2};
  yr = {cy - span / 2, cy + span / 2};
  const Area area{70.0, 34.0, side, side};
  const double width = area.left + side + 30.0;
  const double height = area.top + side + 48.0;
  const auto X = [&](double v) { return area.left + (v - xr.lo) / span * side; };
  const auto Y = [&](double v) { return area.top + (yr.hi - v) / span * side; };

  // Each run of points keeps those with the smallest and largest X and Y,
  // in their order: at most two vertices per pixel of the picture's width.
  const std::size_t n = std::min(x.size(), y.size());
  const auto budget = static_cast<std::size_t>(side) * 2;
  std::vector<std::size_t> kept;
  if (n <= budget) {
    // Points that are not finite are kept here, so that the drawing loop below can turn them into
    // gaps.
    for (std::size_t i = 0; i < n; ++i) kept.push_back(i);
  } else {
    // Each run yields at most four points, so a quarter of the budget is the number of runs: a
    // side of 260 pixels allows 520 vertices in 130 runs.
    const std::size_t runs = budget / 4;
    for (std::size_t r = 0; r < runs; ++r) {
      const std::size_t begin = r * n / runs;
      const std::size_t end = (r + 1) * n / runs;
      // The index end again means "none found". The first finite point in a run fills all four
      // places, so either all are set or none is.
      std::array<std::size_t, 4> extremes{end, end, end, end};
      for (std::size_t i = begin; i < end; ++i) {
        if (!finite(x[i]) || !finite(y[i])) continue;
        if (extremes[0] == end || x[i] < x[extremes[0]]) extremes[0] = i;
        if (extremes[1] == end || x[i] > x[extremes[1]]) extremes[1] = i;
        if (extremes[2] == end || y[i] < y[extremes[2]]) extremes[2] = i;
        if (extremes[3] == end || y[i] > y[extremes[3]]) extremes[3] = i;
      }
      // Sorting restores the order along the path and brings duplicates together, as one point may
      // be extreme in several ways: 12, 15, 12 and 19 are kept as 12, 15 and 19.
      std::sort(extremes.begin(), extremes.end());
      for (std::size_t e = 0; e < 4; ++e) {
        if (extremes[e] != end && (e == 0 || extremes[e] != extremes[e - 1])) kept.push_back(extremes[e]);
      }
    }
  }
  PathWriter path;
  for (const std::size_t i : kept) {
    if (finite(x[i]) && finite(y[i])) {
      path.vertex(X(x[i]), Y(y[i]));
    } else {
      path.gap();
    }
  }
  std::string out =
      svg_open(input.id, "plot xy-path", width, height,
               attr("data-entry-kind", input.entry_kind) + attr("data-entry", std::to_string(input.entry)) +
                   attr("data-id", std::to_string(input.entry_id)) + attr("data-points", std::to_string(n)));
  out += text_element(area.left, 20, "path in the X-Y plane", " class=\"title\"");
  out += "<rect class=\"plot-area\" x=\"" + px(area.left) + "\" y=\"" + px(area.top) + "\" width=\"" +
         px(side) + "\" height=\"" + px(side) + "\" fill=\"none\" stroke=\"#000\"/>\n";
  out += ticks(xr.lo, xr.hi, area.left, area.left + side, area.top + side, true);
  out += ticks(yr.hi, yr.lo, area.top, area.top + side, area.left, false);
  out += text_element(area.left + side / 2, area.top + side + 36, "X", " text-anchor=\"middle\"");
  out += text_element(18, area.top + side / 2, "Y", " text-anchor=\"middle\"");
  out += "<path id=\"" + input.id + "-path\" class=\"series\"" +
         attr("data-entry", std::to_string(input.entry)) + attr("data-axis", "X-Y") +
         attr("data-points", std::to_string(n)) + attr("data-vertices", std::to_string(path.vertices())) +
         " transform=\"scale(0.1)\" fill=\"none\" stroke=\"#0072B2\" stroke-width=\"1.5\" "
         "vector-effect=\"non-scaling-stroke\" d=\"" +
         path.d() + "\"/>\n";
  // Marks where the path starts, which the line alone does not show. The count is tested first,
  // since empty lists have no element 0.
  if (n > 0 && finite(x[0]) && finite(y[0])) {
    out += "<circle cx=\"" + px(X(x[0])) + "\" cy=\"" + px(Y(y[0])) +
           "\" r=\"4\" fill=\"#009E73\"><title>first point</title></circle>\n";
  }
  out += "</svg>\n";
  return out;
}

std::string pool_bar_svg(const std::string& id, const TableView& table,
                         const std::vector<StoredEntry>& entries, int width) {
  const double left = 10.0;
  const double bar = width - 20.0;
  const auto blocks = static_cast<double>(table.pool_blocks);
  std::int64_t used = 0;
  // Each start is one run of blocks_per_run blocks. The number of runs is made 64 bits wide so
  // that the product is too. Runs are simply added up, so blocks covered by two runs count twice.
  for (const StoredEntry& e : entries) used += e.blocks_per_run * static_cast<std::int64_t>(e.starts.size());
  const char* what = table.trajectories ? "trajectory" : "cam";
  std::string out = svg_open(
      id, "pool", width, 66,
      attr("data-blocks", std::to_string(table.pool_blocks)) + attr("data-used", std::to_string(used)));
  out += text_element(
      left, 16,
      "Point pool: " + std::to_string(used) + " of " + std::to_string(table.pool_blocks) + " blocks used");
  out += "<rect x=\"" + px(left) + "\" y=\"24\" width=\"" + px(bar) +
         "\" height=\"24\" fill=\"#eee\" stroke=\"#000\"/>\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const StoredEntry& e = entries[i];
    // All runs of an entry share its colour, which shows what belongs together when they are
    // scattered over the pool; after seven entries the colours repeat.
    const std::string_view colour = kZoneColours[i % kZoneColours.size()];
    for (std::size_t r = 0; r < e.starts.size(); ++r) {
      // Run r belongs to axis e.axes[r]. For a cam, a missing axis or a number outside 0 to 6 the
      // name stays empty and the tooltip leaves the axis out.
      const std::string axis = table.trajectories && r < e.axes.size() && e.axes[r] >= 0 && e.axes[r] < 7
                                   ? std::string(kAxisNames[static_cast<std::size_t>(e.axes[r])])
                                   : std::string();
      // Blocks are mapped in proportion to the bar. In a picture 620 wide the bar has 600 pixels;
      // with 300 blocks, a run of 15 from block 30 starts at 70 and is 30 wide. The pool size is
      // the divisor, so it must not be zero when there are runs.
      const double x0 = left + bar * e.starts[r] / blocks;
      const double w = bar * static_cast<double>(e.blocks_per_run) / blocks;
      // A run in a large pool may be far narrower than a pixel, so it is drawn at least half a
      // pixel wide. The tooltip names the last block inclusively: 15 blocks from 30 are "30 to
      // 44".
      out += "<rect class=\"run\"" + attr("data-entry", std::to_string(i)) + attr("data-axis", axis) +
             attr("data-start-block", std::to_string(e.starts[r])) +
             attr("data-blocks", std::to_string(e.blocks_per_run)) + attr("x", px(x0)) + " y=\"24\"" +
             attr("width", px(std::max(w, 0.5))) + " height=\"24\" fill=\"" + std::string(colour) +
             "\" stroke=\"#000\" stroke-width=\"0.5\"><title>" + what + " " + std::to_string(i) + " (id " +
             std::to_string(e.id) + ")" + (axis.empty() ? "" : " axis " + axis) + ": blocks " +
             std::to_string(e.starts[r]) + " to " + std::to_string(e.starts[r] + e.blocks_per_run - 1) +
             "</title></rect>\n";
    }
  }
  out += text_element(left, 62, "0");
  out += text_element(left + bar, 62, std::to_string(table.pool_blocks), " text-anchor=\"end\"");
  out += "</svg>\n";
  return out;
}

}  // namespace zelk::cli
