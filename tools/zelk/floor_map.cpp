/*
 * Draws a floor and its movers as one SVG element, returned as a string. The extent of tiles and
 * movers fixes the scale first, and the warnings, notes and legend rows are counted next, because
 * the picture's size stands in the opening tag, ahead of all they describe. The groups are then
 * appended back to front: axes, tiles, movers, labels, legend, notes. Tile and mover shapes are
 * written in layout units under a group transform, the rest in picture units, partly through the
 * lambdas X and Y; transform and lambdas must express the same mapping or labels drift off their
 * shapes.
 */
#include "floor_map.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "svg.hpp"
#include "text.hpp"

namespace zelk::cli {

// `floor` must be the analysis of this same `input`: tiles and zones come from `input`, while
// scale, movers and notes come from `floor`. Every id written here starts with id_prefix, so that
// several maps can stand in one page; a new id needs the prefix too.
std::string floor_svg(const FloorInput& input, const Floor& floor) {
  const double s = floor.tile_size;
  Range xr;
  Range yr;
  // A grid position names the tile's corner with the lowest x and y, so a tile reaches one step
  // further: with a tile size of 0.25, grid x 2 covers 0.5 to 0.75.
  for (const ZelkTavelGridPosition& tile : input.tiles) {
    xr.add(tile.TavelXGridPosition * s);
    xr.add((tile.TavelXGridPosition + 1.0) * s);
    yr.add(tile.TavelYGridPosition * s);
    yr.add((tile.TavelYGridPosition + 1.0) * s);
  }
  // Movers widen the extent as well, so one that stands off the tiles is still in the picture. x
  // and y are the centre, hence the half sizes; a mover of unknown size has width and height 0 and
  // adds just its centre.
  for (const MoverState& m : floor.movers) {
    if (!finite(m.x) || !finite(m.y)) continue;
    xr.add(m.x - m.width / 2.0);
    xr.add(m.x + m.width / 2.0);
    yr.add(m.y - m.height / 2.0);
    yr.add(m.y + m.height / 2.0);
  }
  // With no tile and no mover at a finite position there is no extent, so an empty floor the size
  // of one tile is drawn.
  if (xr.empty() || yr.empty()) {
    xr = {0.0, s};
    yr = {0.0, s};
  }
  // A lone mover of unknown size on a floor without tiles gives lo == hi; one tile size is added,
  // since the scale below divides by the difference.
  if (xr.lo == xr.hi) xr.hi = xr.lo + s;
  if (yr.lo == yr.hi) yr.hi = yr.lo + s;
  // One scale for both axes keeps tiles square, and the smaller quotient makes the map fit 560 by
  // 420. A floor of 1 by 0.5 gives min(560, 840) = 560, thus an area of 560 by 280.
  const double k = std::min(560.0 / (xr.hi - xr.lo), 420.0 / (yr.hi - yr.lo));
  const Area area{70.0, 40.0, (xr.hi - xr.lo) * k, (yr.hi - yr.lo) * k};
  const auto X = [&](double x) { return area.left + (x - xr.lo) * k; };
  // SVG counts y downwards and the layout upwards, so yr.hi lands on the top edge. In the floor of
  // 1 by 0.5, Y(0.5) is 40 and Y(0) is 320.
  const auto Y = [&](double y) { return area.top + (yr.hi - y) * k; };
  const std::string unit = floor.in_metres ? "m" : "grid steps";

  // Zones in order, each with its colour.
  std::map<std::int32_t, std::string_view> zone_colour;
  // The map sorts and merges the zone ids, so colours do not depend on the order of the tiles:
  // zones 7, 2, 5, 2 become 2, 5, 7 and take the first three colours in that order.
  for (const ZelkTavelGridPosition& tile : input.tiles) zone_colour.emplace(tile.ZoneXID, "");
  std::size_t next = 0;
  // The palette starts over when there are more zones than colours; such zones share a colour and
  // are told apart by their labels.
  for (auto& [zone, colour] : zone_colour) colour = kZoneColours[next++ % kZoneColours.size()];

  std::vector<std::string> warnings;
  for (const MoverState& m : floor.movers) {
    if (m.outside) warnings.push_back("mover " + std::to_string(m.slot + 1) + " lies outside every tile");
    for (const std::size_t other : m.overlaps) {
      // A pair that both movers list is reported once, by the one in the lower slot: slots 0 and 2
      // give "mover 1 overlaps mover 3". Slots count from 0, the numbers shown from 1.
      if (other > m.slot) {
        warnings.push_back("mover " + std::to_string(m.slot + 1) + " overlaps mover " +
                           std::to_string(other + 1));
      }
    }
  }
  const double legend_x = area.left + area.width + 30.0;
  const double map_bottom = area.top + area.height;
  const double lines_top = map_bottom + 56.0;
  const std::size_t shown_warnings = std::min<std::size_t>(warnings.size(), 12);
  // Must match the lines that the notes group writes at the end, or the text runs out of the
  // picture. Fifteen warnings take 14 lines: the heading, 12 warnings and "and 3 more".
  const std::size_t text_lines =
      floor.notes.size() + (warnings.empty() ? 0 : 1 + shown_warnings + (warnings.size() > shown_warnings));
  const double width = std::max(legend_x + 190.0, 640.0);
  // The taller of the two columns decides: the map with the text below it, or the legend. The
  // legend needs a row of 20 for each zone and three fixed entries; the fourth extra row is spare
  // room.
  const double height = std::max(lines_top + 18.0 * static_cast<double>(text_lines) + 10.0,
                                 area.top + 40.0 + 20.0 * static_cast<double>(zone_colour.size() + 4));

  std::string out;
  // data-warnings holds the full count, also when the text below shows just the first 12.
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
    // Movers may push the extent past a tile boundary, so ticks start at the first boundary inside
    // it and end at the last. The 1e-9 absorbs rounding in the division: 2.9999999999 at the upper
    // end still counts as boundary 3.
    const long first = std::lround(std::ceil(lo / s - 1e-9));
    const long last = std::lround(std::floor(hi / s + 1e-9));
    // Keeps an axis to 12 ticks at most: 11 tiles give step 1 and 12 ticks, 12 tiles give step 2
    // and 7 ticks.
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
  out += text_element(
      18, area.top + area.height / 2, "Y (" + unit + ")",
      " text-anchor=\"middle\" transform=\"rotate(-90 18 " + px(area.top + area.height / 2) + ")\"");
  out += "</g>\n";

  // Shapes in layout units: the group maps them onto the picture, Y upwards.
  const std::string to_picture = " transform=\"matrix(" + number_text(k) + " 0 0 " + number_text(-k) + " " +
                                 number_text(area.left - xr.lo * k) + " " +
                                 number_text(area.top + yr.hi * k) + ")\"";
  // The matrix is X and Y written out: k scales, -k flips y, and the last two numbers shift. The
  // flip would mirror text, so visible labels stay out of this group and the next.
  out += "<g class=\"tiles\"" + to_picture + ">\n";
  for (std::size_t i = 0; i < input.tiles.size(); ++i) {
    const ZelkTavelGridPosition& tile = input.tiles[i];
    const double x0 = tile.TavelXGridPosition * s;
    const double y0 = tile.TavelYGridPosition * s;
    const std::string number = std::to_string(tile.Logic_ID);
    // x and y are the corner with the lowest values, which the flip puts at the bottom left.
    // Without non-scaling-stroke the border would be multiplied by k too, and a width of 1 would
    // cover the map. The colour lookup finds every zone, as the map was filled from these same
    // tiles.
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
    if (!tile.IsMasterNode) continue;
    out += "<rect class=\"master-outline\"" + attr("x", number_text(tile.TavelXGridPosition * s)) +
           attr("y", number_text(tile.TavelYGridPosition * s)) + attr("width", number_text(s)) +
           attr("height", number_text(s)) +
           " fill=\"none\" stroke=\"#000\" stroke-width=\"4\" vector-effect=\"non-scaling-stroke\"/>\n";
  }
  out += "</g>\n<g class=\"movers\"" + to_picture + ">\n";
  for (const MoverState& m : floor.movers) {
    // A position that is not finite cannot be placed; the label loop below skips the same movers,
    // so that no number appears without its shape.
    if (!finite(m.x) || !finite(m.y)) continue;
    const bool warned = m.outside || !m.overlaps.empty();
    std::string overlaps;
    for (const std::size_t other : m.overlaps)
      overlaps += (overlaps.empty() ? "" : " ") + std::to_string(other + 1);
    const std::string number = std::to_string(m.slot + 1);
    // Shared by the rectangle and the circle, so that both carry the same id and data. data-slot
    // counts from 0, while data-mover and data-overlaps use the shown numbers from 1.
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
      // The radius is divided by k because the group multiplies it again: the dot is 5 wide from
      // centre to edge at any scale, and stands for a position, not a size.
      out += "<circle" + common + attr("cx", number_text(m.x)) + attr("cy", number_text(m.y)) +
             attr("r", number_text(5.0 / k)) + ">" + title + "</circle>\n";
    }
  }
  out += "</g>\n<g class=\"labels\">\n";
  const double tile_px = s * k;
  // Lettering follows the tile's size in the picture within limits: a tile 140 wide gets 12, one
  // 45 wide gets 9, one 20 wide gets 7.
  const double font = std::clamp(tile_px / 5.0, 7.0, 12.0);
  const std::string font_attr = " class=\"label\" font-size=\"" + px(font) + "\"";
  for (const ZelkTavelGridPosition& tile : input.tiles) {
    const double x0 = X(tile.TavelXGridPosition * s);
    // The upper edge in the picture is the one with the larger y, hence the + 1.0 here and not for
    // the bottom.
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
  // A floor without movers omits these two entries, though the height above reserves their rows
  // regardless.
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
  // Each line moves down by 18, the same step that the height was computed with; change both
  // together.
  double ty = lines_top;
  for (const std::string& note : floor.notes) {
    // Notes arrive as free text and go through xml_text; the other captions here are built from
    // fixed words and numbers.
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

}  // namespace zelk::cli
