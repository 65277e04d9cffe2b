#include "floor_map.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "svg.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

// A tile never gets fewer pixels than this, so that its number, a mover's
// number and its zone fit in it: a floor of many tiles grows instead.
constexpr double kMinTilePixels = 48.0;
// The natural picture is sized for this much map; more tiles make it larger.
constexpr double kMapWidth = 560.0;
constexpr double kMapHeight = 420.0;
constexpr std::size_t kShownFindings = 12;
constexpr std::size_t kLegendZones = 28;
// The legend's first row, and the rows' pitch.
constexpr double kLegendTop = 44.0;
constexpr double kLegendStep = 20.0;
// The zones' fills: the palette's colours, then the same with a pattern, so
// that past seven zones no two look alike.
constexpr std::array<std::string_view, 4> kZonePatterns = {"", "hatch", "dots", "cross"};

// The space between two labels, in pixels: none is drawn nearer another.
constexpr double kLabelGap = 2.0;
// A text's extent above and below its baseline, per pixel of font size, as
// the sans-serif fonts draw it.
constexpr double kAscent = 0.93;
constexpr double kDescent = 0.24;

// The boxes of the labels drawn so far: a label is drawn only where it
// keeps kLabelGap from every one of them, so that on a dense floor some are
// left out rather than run into each other.
class LabelSpace {
 public:
  // Takes the box of a text at baseline `y`, anchored at `x` by `anchor`
  // ("start", "middle" or "end"); false, taking nothing, where it would
  // come near a label drawn before.
  bool take(double x, double y, double width, double font, std::string_view anchor) {
    const double left = anchor == "middle" ? x - width / 2.0 : anchor == "end" ? x - width : x;
    return take_box(left, y - kAscent * font, left + width, y + kDescent * font);
  }
  bool take_box(double left, double top, double right, double bottom) {
    for (const Box& b : boxes_) {
      if (left < b.right + kLabelGap && b.left < right + kLabelGap && top < b.bottom + kLabelGap &&
          b.top < bottom + kLabelGap) {
        return false;
      }
    }
    boxes_.push_back({left, top, right, bottom});
    return true;
  }

 private:
  struct Box {
    double left, top, right, bottom;
  };
  std::vector<Box> boxes_;
};

struct Zones {
  std::map<std::int32_t, std::size_t> index;  // zone id -> its place in the order
  [[nodiscard]] std::string_view colour(std::int32_t zone) const {
    return kZoneColours[index.at(zone) % kZoneColours.size()];
  }
  [[nodiscard]] std::string_view pattern(std::int32_t zone) const {
    return kZonePatterns[index.at(zone) / kZoneColours.size() % kZonePatterns.size()];
  }
};

// The tiles' patterns are in layout units and the legend's in pixels, each
// under a name of its own.
constexpr std::string_view kTilePatterns = "zone-fill-";
constexpr std::string_view kSwatchPatterns = "zone-swatch-";

std::string fill_of(const Zones& zones, std::int32_t zone, const std::string& prefix,
                    std::string_view patterns) {
  if (zones.pattern(zone).empty()) return std::string(zones.colour(zone));
  return "url(#" + prefix + std::string(patterns) + std::to_string(zones.index.at(zone)) + ")";
}

// Where a pattern's first cell begins: the zone of order `index` at
// (x, y + index * step), so that each swatch of the legend shows its pattern
// whole from its corner; the tiles' patterns begin at the origin.
struct PatternOrigin {
  double x = 0.0;
  double y = 0.0;
  double step = 0.0;
};

// The pattern fills of the zones past the palette, named `patterns`, drawn in
// units of which `unit` makes one pixel: the same pattern on a tile and in
// the legend.
std::string zone_patterns(const Zones& zones, const std::string& prefix, std::string_view patterns,
                          double unit, const PatternOrigin& origin = {}) {
  std::string out;
  for (const auto& [zone, index] : zones.index) {
    const std::string_view pattern = zones.pattern(zone);
    if (pattern.empty()) continue;
    const std::string side = number_text(8.0 * unit);
    const std::string line =
        " stroke=\"#000\" stroke-opacity=\"0.55\" stroke-width=\"" + number_text(1.2 * unit) + "\"";
    const std::string dot = number_text(4.0 * unit);
    append(out, {"<pattern id=\"", prefix, patterns, std::to_string(index),
                 "\" patternUnits=\"userSpaceOnUse\" x=\"", px(origin.x), "\" y=\"",
                 px(origin.y + static_cast<double>(index) * origin.step), "\" width=\"", side, "\" height=\"",
                 side, "\">"});
    append(out, {"<rect width=\"", side, "\" height=\"", side, "\" fill=\"", zones.colour(zone), "\"/>"});
    if (pattern == "hatch" || pattern == "cross")
      append(out, {"<path d=\"M0 0L", side, " ", side, "\"", line, "/>"});
    if (pattern == "cross") append(out, {"<path d=\"M", side, " 0L0 ", side, "\"", line, "/>"});
    if (pattern == "dots") {
      append(out, {"<circle cx=\"", dot, "\" cy=\"", dot, "\" r=\"", number_text(1.6 * unit),
                   "\" fill=\"#000\" fill-opacity=\"0.55\"/>"});
    }
    out += "</pattern>\n";
  }
  return out;
}

// A swatch of the legend: its fill as the map draws it.
std::string swatch(double x, double y, const std::string& fill,
                   const std::string& extra = " stroke=\"#000\"") {
  return "<rect class=\"swatch\" x=\"" + px(x) + "\" y=\"" + px(y) + "\" width=\"16\" height=\"14\" fill=\"" +
         fill + "\"" + extra + "/>\n";
}

// The master node's mark: a diamond of a fixed size in pixels.
std::string master_mark(double cx, double cy, double size, const std::string& extra = {}) {
  const double h = size / 2.0;
  return "<path class=\"master-mark\"" + extra + " d=\"M" + px(cx) + " " + px(cy - h) + "L" + px(cx + h) +
         " " + px(cy) + "L" + px(cx) + " " + px(cy + h) + "L" + px(cx - h) + " " + px(cy) +
         "Z\" fill=\"#000\" stroke=\"#fff\" stroke-width=\"1.5\"><title>master node</title></path>\n";
}

}  // namespace

std::string floor_svg(const FloorInput& input, const Floor& floor) {
  const double s = floor.tile_size;
  Range xr{floor.drawn_x_lo, floor.drawn_x_hi};
  Range yr{floor.drawn_y_lo, floor.drawn_y_hi};
  if (xr.empty() || yr.empty()) {
    xr = {0.0, s};
    yr = {0.0, s};
  }
  if (xr.lo == xr.hi) xr.hi = xr.lo + s;
  if (yr.lo == yr.hi) yr.hi = yr.lo + s;
  // Pixels per layout unit: the map's natural size, or more where the tiles
  // would get fewer pixels than they need.
  const double k =
      std::max(std::min(kMapWidth / (xr.hi - xr.lo), kMapHeight / (yr.hi - yr.lo)), kMinTilePixels / s);
  // The widest tick labels, at the ends of the axes: room for them at the
  // left, between them along X, and before the legend.
  const auto widest = [&](const Range& r) {
    return std::max(text_width(tick_text(std::ceil(r.lo / s - 1e-9) * s, s), 12.0),
                    text_width(tick_text(std::floor(r.hi / s + 1e-9) * s, s), 12.0));
  };
  const double x_labels = widest(xr);
  const double y_labels = widest(yr);
  const Area area{std::max(70.0, 36.0 + y_labels), 40.0, (xr.hi - xr.lo) * k, (yr.hi - yr.lo) * k};
  const auto X = [&](double x) { return area.left + (x - xr.lo) * k; };
  const auto Y = [&](double y) { return area.top + (yr.hi - y) * k; };
  const std::string unit = floor.in_metres ? "m" : "grid steps";
  const double tile_px = s * k;

  Zones zones;
  for (const ZelkTavelGridPosition& tile : input.tiles) zones.index.emplace(tile.ZoneXID, 0);
  std::size_t next = 0;
  for (auto& [zone, index] : zones.index) index = next++;

  const std::vector<FindingLine>& findings = floor.findings;
  const double legend_x = area.left + area.width + std::max(30.0, x_labels / 2.0 + 10.0);
  const double map_bottom = area.top + area.height;
  const double lines_top = map_bottom + 56.0;
  const std::size_t legend_zones = std::min(zones.index.size(), kLegendZones);
  const double width = std::max(legend_x + 210.0, 640.0);
  // The notes and the findings under the map, each wrapped to the picture's width.
  const double line_height = 18.0;
  const double notes_width = width - area.left - 16.0;
  std::vector<std::vector<std::string>> note_lines;
  for (const std::string& note : floor.notes) note_lines.push_back(wrapped(note, notes_width, 12.0));
  const std::size_t shown_findings = std::min(findings.size(), kShownFindings);
  std::vector<std::vector<std::string>> finding_texts;
  for (std::size_t i = 0; i < shown_findings; ++i)
    finding_texts.push_back(wrapped(findings[i].worded(), notes_width - 12.0, 12.0));
  if (findings.size() > shown_findings) {
    finding_texts.push_back(
        {"and " + counted(findings.size() - shown_findings, "more finding", "more findings")});
  }
  if (findings.empty()) note_lines.push_back({"No findings."});
  for (const std::string& skipped : floor.skipped)
    note_lines.push_back(wrapped(skipped + ".", notes_width, 12.0));
  std::size_t line_count = findings.empty() ? 0 : 1;
  for (const auto& lines : note_lines) line_count += lines.size();
  for (const auto& lines : finding_texts) line_count += lines.size();
  const double height = std::max(lines_top + line_height * static_cast<double>(line_count) + 10.0,
                                 area.top + 40.0 + 20.0 * static_cast<double>(legend_zones + 5));

  const std::string label = "Floor: " + counted(input.tiles.size(), "tile", "tiles") + ", " +
                            counted(floor.movers.size(), "mover", "movers") + ", " +
                            (floor.finding_count == 0 ? std::string("no findings")
                                                      : counted(floor.finding_count, "finding", "findings"));
  std::string out = svg_open(input.id_prefix + "floor-map", "floor-map", width, height,
                             attr("data-tiles", std::to_string(input.tiles.size())) +
                                 attr("data-movers", std::to_string(floor.movers.size())) +
                                 attr("data-tile-size", number_text(s)) + attr("data-unit", unit) +
                                 attr("data-warnings", std::to_string(findings.size())),
                             label);
  out += text_element(area.left, 22, label, " class=\"title\"");

  // Axes, with a tick at tile boundaries, no closer than 40 pixels nor than
  // their labels' width.
  const auto axis_ticks = [&](double lo, double hi, bool horizontal) {
    std::string t;
    const long first = std::lround(std::ceil(lo / s - 1e-9));
    const long last = std::lround(std::floor(hi / s + 1e-9));
    const long step = std::max<long>(
        1, std::lround(std::ceil(std::max(40.0, horizontal ? x_labels + 10.0 : 0.0) / tile_px)));
    for (long g = first; g <= last; ++g) {
      if (g % step != 0) continue;
      const double v = static_cast<double>(g) * s;
      if (horizontal) {
        t += "<line class=\"axis\" x1=\"" + px(X(v)) + "\" y1=\"" + px(map_bottom) + "\" x2=\"" + px(X(v)) +
             "\" y2=\"" + px(map_bottom + 5) + "\"/>\n";
        t += text_element(X(v), map_bottom + 18, tick_text(v, s), " class=\"tick\" text-anchor=\"middle\"");
      } else {
        t += "<line class=\"axis\" x1=\"" + px(area.left - 5) + "\" y1=\"" + px(Y(v)) + "\" x2=\"" +
             px(area.left) + "\" y2=\"" + px(Y(v)) + "\"/>\n";
        t += text_element(area.left - 8, Y(v) + 4, tick_text(v, s), " class=\"tick\" text-anchor=\"end\"");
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
  out += text_element(
      18, area.top + area.height / 2, "Y (" + unit + ")",
      " text-anchor=\"middle\" transform=\"rotate(-90 18 " + px(area.top + area.height / 2) + ")\"");
  out += "</g>\n";

  // Shapes in layout units: the group maps them onto the picture, Y upwards.
  const std::string to_picture = " transform=\"matrix(" + number_text(k) + " 0 0 " + number_text(-k) + " " +
                                 number_text(area.left - xr.lo * k) + " " +
                                 number_text(area.top + yr.hi * k) + ")\"";
  out += "<defs>\n" + zone_patterns(zones, input.id_prefix, kTilePatterns, 1.0 / k) +
         zone_patterns(zones, input.id_prefix, kSwatchPatterns, 1.0, {legend_x, kLegendTop, kLegendStep}) +
         "</defs>\n";
  out += "<g class=\"tiles\"" + to_picture + ">\n";
  for (std::size_t i = 0; i < input.tiles.size(); ++i) {
    const ZelkTavelGridPosition& tile = input.tiles[i];
    if (floor.tile_far[i]) continue;
    const double x0 = tile.TavelXGridPosition * s;
    const double y0 = tile.TavelYGridPosition * s;
    const std::string number = std::to_string(tile.Logic_ID);
    const bool finding = floor.tile_outside[i] || floor.tile_shared[i];
    append(out, {"<rect id=\"", input.id_prefix, "tile-", number, "\" class=\"tile",
                 tile.IsMasterNode ? " master" : "", floor.tile_outside[i] ? " outside" : "",
                 floor.tile_shared[i] ? " shared" : "", "\""});
    append(out, {attr("data-tile", number), attr("data-grid-x", std::to_string(tile.TavelXGridPosition)),
                 attr("data-grid-y", std::to_string(tile.TavelYGridPosition)),
                 attr("data-zone", std::to_string(tile.ZoneXID)),
                 attr("data-master", tile.IsMasterNode ? "true" : "false"), attr("x", number_text(x0)),
                 attr("y", number_text(y0)), attr("width", number_text(s)), attr("height", number_text(s)),
                 attr("fill", fill_of(zones, tile.ZoneXID, input.id_prefix, kTilePatterns))});
    append(out,
           {" stroke=\"", finding ? kWarning : "#000", "\" stroke-width=\"", finding ? "3" : "1", "\"",
            finding ? " stroke-dasharray=\"6 3\"" : "", " vector-effect=\"non-scaling-stroke\"><title>tile ",
            number, ", zone ", std::to_string(tile.ZoneXID), ", grid (",
            std::to_string(tile.TavelXGridPosition), ", ", std::to_string(tile.TavelYGridPosition), ")",
            tile.IsMasterNode ? ", master node" : "", floor.tile_outside[i] ? ", outside the layout" : "",
            floor.tile_shared[i] ? ", on a cell with another tile" : "", "</title></rect>\n"});
  }
  // Each zone as a region: its border where the next cell holds no tile of
  // the zone.
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> cells;
  for (std::size_t i = 0; i < input.tiles.size(); ++i) {
    const ZelkTavelGridPosition& tile = input.tiles[i];
    if (floor.tile_far[i]) continue;
    cells.emplace(std::pair{tile.TavelXGridPosition, tile.TavelYGridPosition}, tile.ZoneXID);
  }
  for (const auto& zone_entry : zones.index) {
    const std::int32_t zone = zone_entry.first;
    std::string d;
    for (const auto& [cell, cell_zone] : cells) {
      if (cell_zone != zone) continue;
      const std::int32_t gx = cell.first;
      const std::int32_t gy = cell.second;
      const auto other = [&](std::int32_t dx, std::int32_t dy) {
        const auto found = cells.find({gx + dx, gy + dy});
        return found == cells.end() || found->second != zone;
      };
      const double x0 = gx * s;
      const double y0 = gy * s;
      const auto edge = [&](double ax, double ay, double bx, double by) {
        append(d, {"M", number_text(ax), " ", number_text(ay), "L", number_text(bx), " ", number_text(by)});
      };
      if (other(-1, 0)) edge(x0, y0, x0, y0 + s);
      if (other(1, 0)) edge(x0 + s, y0, x0 + s, y0 + s);
      if (other(0, -1)) edge(x0, y0, x0 + s, y0);
      if (other(0, 1)) edge(x0, y0 + s, x0 + s, y0 + s);
    }
    append(
        out,
        {"<path class=\"zone-outline\"", attr("data-zone", std::to_string(zone)), " d=\"", d,
         "\" fill=\"none\" stroke=\"#000\" stroke-width=\"2.5\" vector-effect=\"non-scaling-stroke\"/>\n"});
  }
  // The master node's border on top of its neighbours' borders.
  for (std::size_t i = 0; i < input.tiles.size(); ++i) {
    const ZelkTavelGridPosition& tile = input.tiles[i];
    if (!tile.IsMasterNode || floor.tile_far[i]) continue;
    out += "<rect class=\"master-outline\"" + attr("x", number_text(tile.TavelXGridPosition * s)) +
           attr("y", number_text(tile.TavelYGridPosition * s)) + attr("width", number_text(s)) +
           attr("height", number_text(s)) +
           " fill=\"none\" stroke=\"#000\" stroke-width=\"4\" vector-effect=\"non-scaling-stroke\"/>\n";
  }
  out += "</g>\n<g class=\"movers\"" + to_picture + ">\n";
  for (const MoverState& m : floor.movers) {
    if (!finite(m.x) || !finite(m.y) || m.far) continue;
    const bool warned = m.outside || !m.overlaps.empty();
    std::string overlaps;
    for (const std::size_t other : m.overlaps)
      overlaps += (overlaps.empty() ? "" : " ") + std::to_string(other + 1);
    const std::string number = std::to_string(m.slot + 1);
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
      // Cut to the drawn area, which holds the whole of any mover but one
      // far larger than the floor.
      const auto cut = [](double centre, double size, const Range& drawn) {
        const double lo = centre - size / 2.0;
        const double hi = centre + size / 2.0;
        if (lo >= drawn.lo && hi <= drawn.hi) return std::pair{lo, size};
        return std::pair{std::max(lo, drawn.lo), std::min(hi, drawn.hi) - std::max(lo, drawn.lo)};
      };
      const auto [x0, w] = cut(m.x, m.width, xr);
      const auto [y0, h] = cut(m.y, m.height, yr);
      append(out, {"<rect", common, attr("x", number_text(x0)), attr("y", number_text(y0)),
                   attr("width", number_text(w)), attr("height", number_text(h)), ">", title, "</rect>\n"});
    } else {
      append(out, {"<circle", common, attr("cx", number_text(m.x)), attr("cy", number_text(m.y)),
                   attr("r", number_text(5.0 / k)), ">", title, "</circle>\n"});
    }
  }

  // Labels in pixels, each only where it fits: a tile's number at its top
  // left, a mover's at its centre, one label per zone at the bottom of its
  // middle tile. A tile of three rows holds all three.
  // Tiles and movers far from the floor: a mark at the edge of the drawn
  // area, pointing their way, with their name; the notes tell where.
  out += "</g>\n";
  LabelSpace space;
  std::string far;
  const auto far_mark = [&](double x, double y, const std::string& id, const std::string& name,
                            const std::string& where) {
    const double left = area.left;
    const double right = area.left + area.width;
    const double top = area.top;
    const double bottom = map_bottom;
    // X and Y of the place, which may lie beyond any float64 pixel.
    const double px_x = (x - xr.lo) * k;
    const double px_y = (yr.hi - y) * k;
    const double dx = x < xr.lo ? -1.0 : x > xr.hi ? 1.0 : 0.0;
    const double dy = y < yr.lo ? 1.0 : y > yr.hi ? -1.0 : 0.0;
    const double cx = dx < 0 ? left : dx > 0 ? right : left + px_x;
    const double cy = dy < 0 ? top : dy > 0 ? bottom : top + px_y;
    const double length = std::hypot(dx, dy);
    const double ux = length > 0 ? dx / length : 1.0;
    const double uy = length > 0 ? dy / length : 0.0;
    // A triangle whose tip lies on the edge, pointing out.
    const double bx = cx - 12.0 * ux;
    const double by = cy - 12.0 * uy;
    append(far, {"<path class=\"far-mark\"",
                 attr("id", id),
                 " d=\"M",
                 px(cx),
                 " ",
                 px(cy),
                 "L",
                 px(bx - 6.0 * uy),
                 " ",
                 px(by + 6.0 * ux),
                 "L",
                 px(bx + 6.0 * uy),
                 " ",
                 px(by - 6.0 * ux),
                 "Z\" fill=\"",
                 kWarning,
                 "\" stroke=\"#000\" stroke-width=\"1\"><title>",
                 name,
                 " ",
                 where,
                 ", outside the drawn area</title></path>\n"});
    const double tx = bx - 16.0 * ux;
    const double ty = by - 16.0 * uy + 4.0;
    const std::string anchor = ux > 0.5 ? "end" : ux < -0.5 ? "start" : "middle";
    if (!space.take(tx, ty, text_width(name, 11.0), 11.0, anchor)) return;
    far += text_element(tx, ty, name,
                        " class=\"label far-label\" font-size=\"11\" text-anchor=\"" + anchor + "\" fill=\"" +
                            std::string(kWarningText) + "\"");
  };
  for (std::size_t i = 0; i < input.tiles.size(); ++i) {
    if (!floor.tile_far[i]) continue;
    const ZelkTavelGridPosition& tile = input.tiles[i];
    const std::string number = std::to_string(tile.Logic_ID);
    far_mark((tile.TavelXGridPosition + 0.5) * s, (tile.TavelYGridPosition + 0.5) * s,
             input.id_prefix + "tile-" + number, "tile " + number,
             "at grid (" + std::to_string(tile.TavelXGridPosition) + ", " +
                 std::to_string(tile.TavelYGridPosition) + ")");
  }
  for (const MoverState& m : floor.movers) {
    if (!m.far) continue;
    const std::string number = std::to_string(m.slot + 1);
    far_mark(m.x, m.y, input.id_prefix + "mover-" + number, "mover " + number,
             "at (" + number_text(m.x) + ", " + number_text(m.y) + ") m");
  }
  if (!far.empty()) out += "<g class=\"far\">\n" + far + "</g>\n";
  out += "<g class=\"labels\">\n";
  const double font = std::clamp(tile_px / 6.0, 8.0, 12.0);
  const double mover_font = std::clamp(tile_px / 4.0, 8.0, 14.0);
  const bool rows_fit = 2.0 * font + mover_font + 12.0 <= tile_px;
  const std::string font_attr = " font-size=\"" + px(font) + "\"";
  std::set<std::pair<std::int32_t, std::int32_t>> labelled;
  for (std::size_t i = 0; i < input.tiles.size(); ++i) {
    const ZelkTavelGridPosition& tile = input.tiles[i];
    if (floor.tile_far[i]) continue;
    const double x0 = X(tile.TavelXGridPosition * s);
    const double top = Y((tile.TavelYGridPosition + 1.0) * s);
    const std::string number = std::to_string(tile.Logic_ID);
    if (tile.IsMasterNode) {
      // Beside the border that marks it, a mark of its own at any scale.
      const double size = std::min(12.0, tile_px / 3.0);
      out += master_mark(x0 + tile_px - 8.0, top + 8.0, size);
      space.take_box(x0 + tile_px - 8.0 - size / 2.0, top + 8.0 - size / 2.0, x0 + tile_px - 8.0 + size / 2.0,
                     top + 8.0 + size / 2.0);
    }
    // Two tiles on one cell: the first is labelled, the finding tells the rest.
    if (!labelled.insert({tile.TavelXGridPosition, tile.TavelYGridPosition}).second) continue;
    const double room = tile_px - 6.0 - (tile.IsMasterNode ? 14.0 : 0.0);
    std::string text = "tile " + number + (tile.IsMasterNode ? " (master)" : "");
    if (text_width(text, font) > room) text = "tile " + number;
    if (text_width(text, font) > room) text = number;
    if (text_width(text, font) > room || font + 4.0 > tile_px) continue;
    if (!space.take(x0 + 3, top + font + 2, text_width(text, font), font, "start")) continue;
    const std::string label_id = input.id_prefix + "tile-" + number + "-label";
    out += text_element(x0 + 3, top + font + 2, text,
                        " class=\"label tile-label\"" + font_attr + attr("id", label_id));
  }
  for (const auto& [zone, index] : zones.index) {
    // The zone's tile nearest to the middle of its tiles.
    double cx = 0.0;
    double cy = 0.0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < input.tiles.size(); ++i) {
      if (input.tiles[i].ZoneXID != zone || floor.tile_shared[i] || floor.tile_far[i]) continue;
      cx += input.tiles[i].TavelXGridPosition;
      cy += input.tiles[i].TavelYGridPosition;
      ++n;
    }
    if (n == 0) continue;
    cx /= static_cast<double>(n);
    cy /= static_cast<double>(n);
    const ZelkTavelGridPosition* middle = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < input.tiles.size(); ++i) {
      const ZelkTavelGridPosition& t = input.tiles[i];
      if (t.ZoneXID != zone || floor.tile_shared[i] || floor.tile_far[i]) continue;
      const double d = std::hypot(t.TavelXGridPosition - cx, t.TavelYGridPosition - cy);
      if (d < best) {
        best = d;
        middle = &t;
      }
    }
    const std::string text = "zone " + std::to_string(zone);
    if (!rows_fit || text_width(text, font) > tile_px - 6.0) continue;
    const double zx = X((middle->TavelXGridPosition + 0.5) * s);
    const double zy = Y(middle->TavelYGridPosition * s) - 4;
    if (!space.take(zx, zy, text_width(text, font), font, "middle")) continue;
    out += text_element(zx, zy, text,
                        " class=\"label zone-label\" text-anchor=\"middle\"" + font_attr +
                            attr("data-zone", std::to_string(zone)));
  }
  for (const MoverState& m : floor.movers) {
    if (!finite(m.x) || !finite(m.y) || m.far) continue;
    const std::string number = std::to_string(m.slot + 1);
    const double room = m.size_known ? std::min(m.width, m.height) * k : tile_px / 2.0;
    // A number too wide for its mover at the usual size is drawn smaller,
    // down to 8 pixels.
    const double size =
        std::floor(std::min(mover_font, mover_font * room / text_width(number, mover_font, true)) * 10.0) /
        10.0;
    const double label_width = text_width(number, size, true);
    if (size < 8.0 || label_width > room || size > room) continue;
    if (!space.take(X(m.x), Y(m.y) + size * 0.36, label_width, size, "middle")) continue;
    out += text_element(X(m.x), Y(m.y) + size * 0.36, number,
                        " class=\"label mover-label\" font-size=\"" + px(size) +
                            "\" font-weight=\"bold\" text-anchor=\"middle\" id=\"" + input.id_prefix +
                            "mover-" + number + "-label\"");
  }

  out += "</g>\n<g class=\"legend\">\n";
  double ly = kLegendTop;
  std::size_t listed = 0;
  for (const auto& [zone, index] : zones.index) {
    if (listed++ == legend_zones) break;
    out += swatch(legend_x, ly, fill_of(zones, zone, input.id_prefix, kSwatchPatterns),
                  " stroke=\"#000\"" + attr("data-zone", std::to_string(zone)));
    out += text_element(legend_x + 22, ly + 11, "zone " + std::to_string(zone));
    ly += kLegendStep;
  }
  if (zones.index.size() > legend_zones) {
    out += text_element(legend_x + 22, ly + 11,
                        "and " + counted(zones.index.size() - legend_zones, "more zone", "more zones"));
    ly += 20;
  }
  out += swatch(legend_x, ly, "#fff", " stroke=\"#000\" stroke-width=\"4\"");
  out += master_mark(legend_x + 8, ly + 7, 10);
  out += text_element(legend_x + 22, ly + 11, "master node");
  ly += 20;
  if (!floor.movers.empty()) {
    out += swatch(legend_x, ly, "#fff", " stroke=\"#000\" stroke-width=\"1.5\"");
    out += text_element(legend_x + 22, ly + 11, "mover");
    ly += 20;
  }
  if (!findings.empty()) {
    out += swatch(legend_x, ly, "#fff",
                  " stroke=\"" + std::string(kWarning) + "\" stroke-width=\"3\" stroke-dasharray=\"6 3\"");
    out += text_element(legend_x + 22, ly + 11, "a finding: see below");
  }
  out += "</g>\n<g id=\"" + input.id_prefix + "floor-notes\" class=\"notes\">\n";
  double ty = lines_top;
  for (const auto& lines : note_lines) ty = text_lines(out, area.left, ty, lines, line_height);
  if (!findings.empty()) {
    out += text_element(area.left, ty,
                        "Findings:", " fill=\"" + std::string(kWarningText) + "\" font-weight=\"bold\"");
    ty += line_height;
    for (const auto& lines : finding_texts)
      ty = text_lines(out, area.left + 12, ty, lines, line_height, " class=\"warning\"");
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace zelk::cli
