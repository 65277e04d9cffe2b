/*
 * Turns series of numbers into SVG text for three pictures: panels of curves, a square X-Y path
 * and a bar of pool blocks. Each picture function lays out its margins and ranges first, maps
 * values to pixels with the vertical axis turned over, then appends elements to one string that it
 * returns. Curves pass through a PathWriter, fed with either column extremes or a reduced path,
 * which yields both the path data and the isolated points drawn as dots. Nothing is kept between
 * calls, so ids stay distinct only if the caller passes a different one for each picture.
 */
#include "plots.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "path_reduction.hpp"
#include "svg.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

// The points of one series, at most two per pixel column: all of them when
// they are few, else the smallest and the largest of each column in the
// order they occur. A non-finite value leaves a gap.
PathWriter decimated_path(const std::vector<double>& values, int columns, const Area& area, const Range& y) {
  PathWriter path;
  const std::size_t n = values.size();
  if (n == 0) return path;
  // Point 0 lands on the left edge and point n - 1 on the right: of 5 points across 480 px, point
  // 2 is at 240. A single point stays at the left edge, since n - 1 would divide by 0.
  const auto x_of = [&](std::size_t i) {
    return area.left + (n == 1 ? 0.0 : area.width * static_cast<double>(i) / static_cast<double>(n - 1));
  };
  // SVG's y grows downwards, so y.hi maps to the top edge. The caller has to pass a range whose
  // ends differ.
  const auto y_of = [&](double v) { return area.top + (y.hi - v) / (y.hi - y.lo) * area.height; };
  // Raised to 1 at least, because a negative count would turn into a huge unsigned one and 0 would
  // divide the bounds below.
  const auto cols = static_cast<std::size_t>(std::max(columns, 1));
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
    // One column's end is the next one's begin, so every point falls into exactly one column. Past
    // the shortcut above n exceeds 2 * cols, so no column is empty: 1000 points in 480 columns
    // give points 0 and 1 to column 0, and points 22 to 24 to column 11.
    const std::size_t begin = c * n / cols;
    const std::size_t end = (c + 1) * n / cols;
    // The value end, which no index of this column reaches, means that no finite value has been
    // found yet. The strict comparisons below keep the first of equal values.
    std::size_t low = end;
    std::size_t high = end;
    bool broken = false;
    for (std::size_t i = begin; i < end; ++i) {
      const double v = values[i];
      if (!finite(v)) {
        broken = true;
        continue;
      }
      if (low == end || v < values[low]) low = i;
      if (high == end || v > values[high]) high = i;
    }
    if (low == end) {
      path.gap();
      continue;
    }
    // The break goes before the column's first vertex, wherever in the column the non-finite value
    // stood; the finite extremes are still drawn.
    if (broken) path.gap();
    // Ordered by index, not by value, so that the path never runs backwards. In a column of equal
    // values both indices coincide and one vertex is enough.
    const std::size_t first = std::min(low, high);
    const std::size_t second = std::max(low, high);
    path.vertex(x_of(first), y_of(values[first]));
    if (second != first) path.vertex(x_of(second), y_of(values[second]));
  }
  return path;
}

// Counts the raw samples, before any decimation, so the legend's number is one of values and not
// of gaps in the curve.
std::size_t non_finite_count(const std::vector<double>& values) {
  return static_cast<std::size_t>(
      std::count_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }));
}

// The remainder keeps any axis number within the colour table. The same index is used for
// kAxisDashes, which therefore needs at least as many entries.
std::size_t style_of(const Series& series) {
  return static_cast<std::size_t>(series.axis) % kAxisColours.size();
}

std::string series_path(const std::string& id, const PlotInput& input, const Series& series,
                        const PathWriter& path) {
  const std::size_t style = style_of(series);
  std::string out = "<path id=\"" + id + "\" class=\"series\"" +
                    attr("data-entry", std::to_string(input.entry)) + attr("data-axis", series.name) +
                    attr("data-axis-index", std::to_string(series.axis)) +
                    attr("data-points", std::to_string(series.values.size())) +
                    attr("data-vertices", std::to_string(path.vertices())) +
                    " transform=\"scale(0.1)\" fill=\"none\" stroke=\"" + std::string(kAxisColours[style]) +
                    "\" stroke-width=\"1.5\" stroke-dasharray=\"" + std::string(kAxisDashes[style]) +
                    "\" vector-effect=\"non-scaling-stroke\" d=\"" + path.d() + "\"/>\n";
  // A point with no neighbour to draw a line to is a dot, so that it shows.
  for (const auto& [x, y] : path.lone_vertices()) {
    out += "<circle class=\"point\"" + attr("data-axis", series.name) + attr("cx", px(x)) +
           attr("cy", px(y)) + " r=\"2.5\" fill=\"" + std::string(kAxisColours[style]) + "\"/>\n";
  }
  return out;
}

// y is the baseline of the name; the sample line lies 4 px above it, level with the middle of the
// letters, and ends 6 px before the text.
std::string legend_entry(double x, double y, const Series& series) {
  const std::size_t style = style_of(series);
  return "<line x1=\"" + px(x) + "\" y1=\"" + px(y - 4) + "\" x2=\"" + px(x + 24) + "\" y2=\"" + px(y - 4) +
         "\" stroke=\"" + std::string(kAxisColours[style]) + "\" stroke-width=\"2\" stroke-dasharray=\"" +
         std::string(kAxisDashes[style]) + "\"/>\n" + text_element(x + 30, y, series.name);
}

// A time axis in the unit that suits its span: microseconds to hours.
struct TimeUnit {
  const char* name;
  // Seconds in one unit: a time is divided by this to be shown.
  double seconds;
};
// Hours and minutes begin only at two of them, so 90 s still reads 0 to 90 s, while 7200 s reads 0
// to 2 h. A span of 0 falls through to the last unit.
TimeUnit time_unit(double span) {
  if (span >= 2.0 * 3600.0) return {"h", 3600.0};
  if (span >= 2.0 * 60.0) return {"min", 60.0};
  if (span >= 1.0) return {"s", 1.0};
  if (span >= 1e-3) return {"ms", 1e-3};
  return {"\xC2\xB5s", 1e-6};
}

// The series of one entry in panels, one per quantity, in order.
std::vector<std::vector<const Series*>> panels_of(const std::vector<Series>& series) {
  // Holds pointers into the caller's vector, which must outlive the result and not be resized
  // meanwhile.
  std::vector<std::vector<const Series*>> panels;
  std::map<std::string, std::size_t> index;
  for (const Series& s : series) {
    // A new quantity gets the next panel number, so panels follow first appearance and not the
    // map's alphabetical order: X, RX, Y gives {X, Y} and then {RX}.
    const auto [at, fresh] = index.try_emplace(s.quantity, panels.size());
    if (fresh) panels.emplace_back();
    panels[at->second].push_back(&s);
  }
  return panels;
}

// Rotates about the text's own anchor, so the label stays centred on (x, y). It escapes the text
// itself; callers pass it raw.
void axis_label(std::string& out, double x, double y, const std::string& text) {
  out += text_element(
      x, y, xml_text(text),
      " class=\"axis-label\" text-anchor=\"middle\" transform=\"rotate(-90 " + px(x) + " " + px(y) + ")\"");
}

}  // namespace

std::string line_plot_svg(const PlotInput& input) {
  const double columns = input.columns;
  const double panel_height = columns >= 400 ? 220.0 : 150.0;
  const double left = 78.0;
  const double gap = 36.0;  // between panels: the upper one's ticks
  const std::vector<std::vector<const Series*>> panels = panels_of(input.series);
  // An entry without any series still gets one panel, with its frame, its axes and the words "no
  // points".
  const std::size_t panel_count = std::max<std::size_t>(panels.size(), 1);
  std::size_t points = 0;
  std::size_t non_finite = 0;
  for (const Series& s : input.series) {
    // The x axis is scaled from the longest series, whereas decimated_path spreads each series
    // across the full width by its own length. The series must therefore have equal lengths to
    // share the axis.
    points = std::max(points, s.values.size());
    non_finite += non_finite_count(s.values);
  }
  // The legend beside the panels: the axes' names, and the count of values
  // that are not drawn.
  const std::string not_finite = std::to_string(non_finite) + " not finite";
  // Leaves 12 px before the count, where the legend starts, and 8 px after it.
  const double right = std::max(90.0, 12.0 + text_width(not_finite, 12.0) + 8.0);
  const double width = left + columns + right;
  // The title in as many lines as it takes, the panels below it.
  const std::vector<std::string> title = wrapped(input.title, width - left - 8.0, 14.0, true);
  // Each title line after the first moves the panels down by 18 px: three lines give 70. The title
  // must have at least one line, as size() - 1 is unsigned.
  const double top = 34.0 + 18.0 * static_cast<double>(title.size() - 1);
  const double height = top + static_cast<double>(panel_count) * (panel_height + gap) + 30.0;
  // True for a cam too: it says that the interval is usable. Otherwise the x axis counts points.
  const bool timed = std::isfinite(input.interval) && input.interval > 0.0;
  const bool in_time = timed && input.entry_kind == "trajectory";
  // For example, 481 trajectory points every 0.5 s span 240 s, shown as 0 to 4 min; with no usable
  // interval the axis runs from 0 to 480.
  const double span = points > 1 ? static_cast<double>(points - 1) * (timed ? input.interval : 1.0) : 0.0;
  const TimeUnit unit = in_time ? time_unit(span) : TimeUnit{"", 1.0};
  const double x_hi = span > 0.0 ? span / unit.seconds : 1.0;
  const std::string x_label = !timed    ? "point"
                              : in_time ? "time (" + std::string(unit.name) + ")"
                                        : input.x_label;

  const std::string label = xml_text(input.entry_kind) + " " + std::to_string(input.entry) + " (id " +
                            std::to_string(input.entry_id) + "): " + counted(points, "point", "points") +
                            " against " +
                            xml_text(!timed    ? "point number"
                                     : in_time ? "time"
                                               : "position");
  std::string out = svg_open(
      input.id, "plot", width, height,
      attr("data-entry-kind", input.entry_kind) + attr("data-entry", std::to_string(input.entry)) +
          attr("data-id", std::to_string(input.entry_id)) + attr("data-points", std::to_string(points)) +
          attr("data-columns", std::to_string(input.columns)) +
          attr("data-time-unit", in_time ? unit.name : ""),
      label);
  text_lines(out, left, 20, title, 18.0, " class=\"title\"");
  const std::vector<double> x_ticks = nice_ticks(0.0, x_hi);
  for (std::size_t p = 0; p < panel_count; ++p) {
    const Area area{left, top + static_cast<double>(p) * (panel_height + gap), columns, panel_height};
    const std::vector<const Series*> series = p < panels.size() ? panels[p] : std::vector<const Series*>{};
    Range y;
    for (const Series* s : series) {
      for (const double v : s->values) y.add(v);
    }
    // Must come before the ticks, grid and curves: they divide by hi - lo, which would be 0 for a
    // constant series.
    y.widen();
    out += "<g class=\"panel\"" +
           attr("data-quantity", series.empty() ? "" : xml_text(series.front()->quantity)) + ">\n";
    out += "<rect class=\"plot-area\" x=\"" + px(area.left) + "\" y=\"" + px(area.top) + "\" width=\"" +
           px(area.width) + "\" height=\"" + px(area.height) + "\" fill=\"none\" stroke=\"#000\"/>\n";
    const std::vector<double> y_ticks = nice_ticks(y.lo, y.hi);
    for (const double v : y_ticks) {
      // The same mapping as in decimated_path; the two must change together, or the grid no longer
      // matches the curves. In a range of -1 to 3 over 220 px, 0 lies 165 px below the top.
      const double at = area.top + (y.hi - v) / (y.hi - y.lo) * area.height;
      out += "<line class=\"grid\" x1=\"" + px(area.left) + "\" y1=\"" + px(at) + "\" x2=\"" +
             px(area.left + area.width) + "\" y2=\"" + px(at) + "\"/>\n";
    }
    out += ticks(x_ticks, 0.0, x_hi, area.left, area.left + area.width, area.top + area.height, true);
    // The bottom edge is passed before the top one, so that values rise upwards.
    out += ticks(y_ticks, y.lo, y.hi, area.top + area.height, area.top, area.left, false);
    axis_label(out, 16.0, area.top + area.height / 2.0, series.empty() ? "value" : series.front()->quantity);
    if (points == 0) {
      out += text_element(area.left + area.width / 2, area.top + area.height / 2, "no points",
                          " text-anchor=\"middle\"");
    }
    double ly = area.top + 12;
    for (const Series* s : series) {
      const PathWriter path = decimated_path(s->values, input.columns, area, y);
      // The id is unique within the picture only while no two series of an entry share a name.
      out += series_path(input.id + "-" + s->name, input, *s, path);
      out += legend_entry(area.left + area.width + 12, ly, *s);
      ly += 18;
    }
    // The count covers all panels, so it appears once, below the last panel's legend.
    if (p + 1 == panel_count && non_finite > 0) {
      out += text_element(area.left + area.width + 12, ly + 6, not_finite,
                          " fill=\"" + std::string(kWarningText) + "\"");
    }
    out += "</g>\n";
  }
  out += text_element(left + columns / 2, height - 12, xml_text(x_label), " text-anchor=\"middle\"");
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
  // Both ranges grow to the larger span about their own centres: with 0 to 4 in x and 0 to 1 in y,
  // y becomes -1.5 to 2.5.
  const double cx = (xr.lo + xr.hi) / 2;
  const double cy = (yr.lo + yr.hi) / 2;
  xr = {cx - span / 2, cx + span / 2};
  yr = {cy - span / 2, cy + span / 2};
  const Area area{78.0, 34.0, side, side};
  const double width = area.left + side + 30.0;
  const double height = area.top + side + 48.0;
  const double scale = side / span;
  const auto X = [&](double v) { return area.left + (v - xr.lo) * scale; };
  const auto Y = [&](double v) { return area.top + (yr.hi - v) * scale; };

  // Each finite stretch of the path, reduced within a fraction of a pixel:
  // every point within 0.4 px of what is drawn, at most two vertices per
  // pixel of the picture's side.
  const std::size_t n = std::min(x.size(), y.size());
  // This is 520 for the large picture. Each finite stretch gets the whole budget; one of at most
  // that many points is drawn unreduced.
  const auto budget = static_cast<std::size_t>(side) * 2;
  PathWriter path;
  std::vector<PathPoint> piece;
  std::size_t pieces = 0;
  // The points in piece are already pixels, which is why the 0.4 is in pixels and X and Y are not
  // applied again. The gap keeps the next stretch from being joined to this one, and the early
  // return avoids a gap for every further non-finite point.
  const auto flush = [&] {
    if (piece.empty()) return;
    for (const std::size_t i : reduced_path(piece, 0.4, budget)) path.vertex(piece[i].x, piece[i].y);
    path.gap();
    piece.clear();
    ++pieces;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (finite(x[i]) && finite(y[i])) {
      piece.push_back({X(x[i]), Y(y[i])});
    } else {
      flush();
    }
  }
  // A stretch that reaches the last point has no non-finite point after it to flush it.
  flush();
  const std::string label = "path of " + xml_text(input.entry_kind) + " " + std::to_string(input.entry) +
                            " in the X-Y plane: " + counted(n, "point", "points");
  std::string out =
      svg_open(input.id, "plot xy-path", width, height,
               attr("data-entry-kind", input.entry_kind) + attr("data-entry", std::to_string(input.entry)) +
                   attr("data-id", std::to_string(input.entry_id)) + attr("data-points", std::to_string(n)),
               label);
  out += text_element(area.left, 20, "path in the X-Y plane", " class=\"title\"");
  out += "<rect class=\"plot-area\" x=\"" + px(area.left) + "\" y=\"" + px(area.top) + "\" width=\"" +
         px(side) + "\" height=\"" + px(side) + "\" fill=\"none\" stroke=\"#000\"/>\n";
  out += ticks(nice_ticks(xr.lo, xr.hi, 4), xr.lo, xr.hi, area.left, area.left + side, area.top + side, true);
  out += ticks(nice_ticks(yr.lo, yr.hi, 4), yr.lo, yr.hi, area.top + side, area.top, area.left, false);
  out += text_element(area.left + side / 2, area.top + side + 36, "X (m)", " text-anchor=\"middle\"");
  axis_label(out, 16.0, area.top + side / 2, "Y (m)");
  // data-map: the picture's pixel of a point (x, y) is (a x + b, c y + d).
  out += "<path id=\"" + input.id + "-path\" class=\"series\"" +
         attr("data-entry", std::to_string(input.entry)) + attr("data-axis", "X-Y") +
         attr("data-points", std::to_string(n)) + attr("data-vertices", std::to_string(path.vertices())) +
         attr("data-map", number_text(scale) + " " + number_text(area.left - xr.lo * scale) + " " +
                              number_text(-scale) + " " + number_text(area.top + yr.hi * scale)) +
         " transform=\"scale(0.1)\" fill=\"none\" stroke=\"#0072B2\" stroke-width=\"1.5\" "
         "vector-effect=\"non-scaling-stroke\" d=\"" +
         path.d() + "\"/>\n";
  for (const auto& [lx, ly] : path.lone_vertices()) {
    out +=
        "<circle class=\"point\" cx=\"" + px(lx) + "\" cy=\"" + px(ly) + "\" r=\"2.5\" fill=\"#0072B2\"/>\n";
  }
  // The start and the end of the path, marked apart.
  std::size_t first = n;
  std::size_t last = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (!finite(x[i]) || !finite(y[i])) continue;
    if (first == n) first = i;
    last = i;
  }
  // Without a finite point first is still n, and neither marker is drawn.
  if (first < n) {
    out += "<circle class=\"start\" cx=\"" + px(X(x[first])) + "\" cy=\"" + px(Y(y[first])) +
           "\" r=\"5\" fill=\"#009E73\" stroke=\"#fff\" stroke-width=\"1.5\"><title>start: point " +
           std::to_string(first) + "</title></circle>\n";
    out += "<rect class=\"end\" x=\"" + px(X(x[last]) - 4) + "\" y=\"" + px(Y(y[last]) - 4) +
           "\" width=\"8\" height=\"8\" fill=\"#D55E00\" stroke=\"#fff\" stroke-width=\"1.5\"><title>end: "
           "point " +
           std::to_string(last) + "</title></rect>\n";
  }
  (void)pieces;
  out += "</svg>\n";
  return out;
}

std::string pool_bar_svg(const std::string& id, const TableView& table,
                         const std::vector<StoredEntry>& entries, int width) {
  const double left = 10.0;
  const double bar = width - 20.0;
  const auto blocks = static_cast<double>(table.pool_blocks);
  std::int64_t used = 0;
  // Each start is one run, and all runs of an entry have the same length: three axes of 4 blocks
  // count as 12.
  for (const StoredEntry& e : entries) used += e.blocks_per_run * static_cast<std::int64_t>(e.starts.size());
  const char* what = table.trajectories ? "trajectory" : "cam";
  const std::string label = "Point pool: " + std::to_string(used) + " of " +
                            counted(table.pool_blocks, "block", "blocks") + " used";
  std::string out = svg_open(
      id, "pool", width, 66,
      attr("data-blocks", std::to_string(table.pool_blocks)) + attr("data-used", std::to_string(used)),
      label);
  out += text_element(left, 16, label);
  out += "<rect x=\"" + px(left) + "\" y=\"24\" width=\"" + px(bar) +
         "\" height=\"24\" fill=\"#eee\" stroke=\"#000\"/>\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const StoredEntry& e = entries[i];
    // Colours repeat once the entries outnumber them; the tooltip and data-entry still tell the
    // entries apart.
    const std::string_view colour = kZoneColours[i % kZoneColours.size()];
    for (std::size_t r = 0; r < e.starts.size(); ++r) {
      // The slot and the axis number are checked before they index anything; a cam or a number
      // outside the names gives an empty axis, which the tooltip leaves out.
      const std::string axis = table.trajectories && r < e.axes.size() && e.axes[r] >= 0 &&
                                       static_cast<std::size_t>(e.axes[r]) < kAxisNames.size()
                                   ? std::string(kAxisNames[static_cast<std::size_t>(e.axes[r])])
                                   : std::string();
      // With a width of 720 the bar is 700 px: in a pool of 100 blocks, a run of 10 from block 25
      // starts at 185, is 70 px wide and is labelled 25 to 34.
      const double x0 = left + bar * e.starts[r] / blocks;
      const double w = bar * static_cast<double>(e.blocks_per_run) / blocks;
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
