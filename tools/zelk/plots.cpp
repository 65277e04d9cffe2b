/*
 * Draws data as SVG text in three kinds of picture: series as lines, a path in the X-Y plane, and
 * a pool of blocks as a bar. The two plots gather a Range from the finite values, widen it, map
 * values to pixels through it, thin long data to what the pixels can show, and feed a PathWriter
 * whose text ends up in a path element. The pool bar draws a rectangle for each run. Each picture
 * is built in one string, from svg_open to the closing tag, so later elements paint over earlier
 * ones, and no state outlives a call.
 */
#include "plots.hpp"

#include <algorithm>
#include <array>
#include <cmath>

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
  // The first point lands on the left edge and the last on the right. A single point goes to the
  // left edge, because n - 1 would make this 0 / 0.
  const auto x_of = [&](std::size_t i) {
    return area.left + (n == 1 ? 0.0 : area.width * static_cast<double>(i) / static_cast<double>(n - 1));
  };
  // SVG's y grows downwards, so y.hi maps to the top edge: with a range of 0 to 10, a top of 34
  // and a height of 220, the value 10 lands at 34, 5 at 144 and 0 at 254. The caller widens y
  // beforehand, as an empty or one-value range would spoil the division.
  const auto y_of = [&](double v) { return area.top + (y.hi - v) / (y.hi - y.lo) * area.height; };
  // At least one column, since the count divides below and a negative one would turn into a huge
  // unsigned number.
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
    // Integer bounds that share the points out without overlap or loss: 1000 points in 400 columns
    // give 0 to 2, 2 to 5, 5 to 7 and so on. More than two points per column are guaranteed here
    // on average, so no column is empty.
    const std::size_t begin = c * n / cols;
    const std::size_t end = (c + 1) * n / cols;
    // The index end stands for "none found yet", as no point of the column has it.
    std::size_t low = end;
    std::size_t high = end;
    bool broken = false;
    for (std::size_t i = begin; i < end; ++i) {
      const double v = values[i];
      if (!finite(v)) {
        broken = true;
        continue;
      }
      // Strict comparisons keep the earliest of equal values; in a flat column low and high are
      // then the same point, which is drawn once.
      if (low == end || v < values[low]) low = i;
      if (high == end || v > values[high]) high = i;
    }
    if (low == end) {
      path.gap();
      continue;
    }
    // One gap stands for however many non-finite values the column holds, and it goes before the
    // column's vertices, wherever in the column those values were.
    if (broken) path.gap();
    // Drawn in order of index, not of value, so that the line never runs backwards in x.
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

// The path's coordinates are tenths of a pixel, which scale(0.1) undoes; the non-scaling stroke
// keeps that scale from thinning the line to 0.15 pixels. data-points gives the length of the
// series and data-vertices what was left after thinning. The series name goes into an attribute as
// it is, so it must already be escaped.
std::string series_path(const std::string& id, const PlotInput& input, const Series& series,
                        std::size_t index, const PathWriter& path) {
  // Axes beyond the palette start it again, so axis 7 looks like axis 0. The same index serves the
  // dashes, which works because both arrays have seven entries; legend_entry must choose its style
  // the same way to match the line.
  const std::size_t style = static_cast<std::size_t>(series.axis) % kAxisColours.size();
  (void)index;
  return "<path id=\"" + id + "\" class=\"series\"" + attr("data-entry", std::to_string(input.entry)) +
         attr("data-axis", series.name) + attr("data-axis-index", std::to_string(series.axis)) +
         attr("data-points", std::to_string(series.values.size())) +
         attr("data-vertices", std::to_string(path.vertices())) +
         " transform=\"scale(0.1)\" fill=\"none\" stroke=\"" + std::string(kAxisColours[style]) +
         "\" stroke-width=\"1.5\" stroke-dasharray=\"" + std::string(kAxisDashes[style]) +
         "\" vector-effect=\"non-scaling-stroke\" d=\"" + path.d() + "\"/>\n";
}

// Here y is the baseline of the name; the sample line sits 4 pixels higher, to run level with the
// middle of the letters.
std::string legend_entry(double x, double y, const Series& series) {
  const std::size_t style = static_cast<std::size_t>(series.axis) % kAxisColours.size();
  return "<line x1=\"" + px(x) + "\" y1=\"" + px(y - 4) + "\" x2=\"" + px(x + 24) + "\" y2=\"" + px(y - 4) +
         "\" stroke=\"" + std::string(kAxisColours[style]) + "\" stroke-width=\"2\" stroke-dasharray=\"" +
         std::string(kAxisDashes[style]) + "\"/>\n" + text_element(x + 30, y, series.name);
}

}  // namespace

std::string line_plot_svg(const PlotInput& input) {
  const double columns = input.columns;
  // The plot area is as many pixels wide as there are columns, which is what lets decimated_path
  // keep two points per column. The margins hold the title above, the tick texts to the left, the
  // legend to the right and the axis label below: 400 columns make a picture of 560 by 302 pixels.
  const Area area{70.0, 34.0, columns, columns >= 400 ? 220.0 : 150.0};
  const double width = area.left + area.width + 90.0;
  const double height = area.top + area.height + 48.0;
  // One range over every series, so that their lines share a scale and can be compared.
  Range y;
  std::size_t points = 0;
  std::size_t non_finite = 0;
  for (const Series& s : input.series) {
    for (const double v : s.values) y.add(v);
    points = std::max(points, s.values.size());
    non_finite += non_finite_count(s.values);
  }
  y.widen();
  const bool timed = std::isfinite(input.interval) && input.interval > 0.0;
  // The axis ends at the last point, not one interval after it: 101 points at an interval of 0.01
  // end at 1.0. Without a usable interval it counts points, and with fewer than two points it
  // still gets a length of 1.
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
  out += ticks(y.hi, y.lo, area.top, area.top + area.height, area.left, false);
  out += text_element(area.left + area.width / 2, area.top + area.height + 36,
                      xml_text(timed ? input.x_label : "point"), " text-anchor=\"middle\"");
  // Points are counted whether finite or not, so this shows only when every series is empty;
  // values that are all non-finite are reported by the count under the legend instead.
  if (points == 0) {
    out += text_element(area.left + area.width / 2, area.top + area.height / 2, "no points",
                        " text-anchor=\"middle\"");
  }
  double ly = area.top + 12;
  for (std::size_t i = 0; i < input.series.size(); ++i) {
    const Series& s = input.series[i];
    const PathWriter path = decimated_path(s.values, input.columns, area, y);
    // The id is made from the picture's id and the series name, so the names within one plot must
    // differ for the ids to be unique.
    out += series_path(input.id + "-" + s.name, input, s, i, path);
    out += legend_entry(area.left + area.width + 12, ly, s);
    ly += 18;
  }
  // The count was taken from the full data, so three bad values in one column count as three
  // although they leave one gap.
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
  // Both ranges get the larger span around their own centre: x from 0 to 10 and y from 2 to 4
  // become 0 to 10 and -2 to 8, which at 260 pixels is 26 pixels per unit both ways.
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
  // A side of 260 gives a budget of 520 vertices, and so 130 runs of up to four extremes each.
  const auto budget = static_cast<std::size_t>(side) * 2;
  std::vector<std::size_t> kept;
  if (n <= budget) {
    for (std::size_t i = 0; i < n; ++i) kept.push_back(i);
  } else {
    const std::size_t runs = budget / 4;
    for (std::size_t r = 0; r < runs; ++r) {
      const std::size_t begin = r * n / runs;
      const std::size_t end = (r + 1) * n / runs;
      // As in decimated_path, end means that no point was found; being larger than any index of
      // the run, it sorts behind the real ones.
      std::array<std::size_t, 4> extremes{end, end, end, end};
      for (std::size_t i = begin; i < end; ++i) {
        if (!finite(x[i]) || !finite(y[i])) continue;
        if (extremes[0] == end || x[i] < x[extremes[0]]) extremes[0] = i;
        if (extremes[1] == end || x[i] > x[extremes[1]]) extremes[1] = i;
        if (extremes[2] == end || y[i] < y[extremes[2]]) extremes[2] = i;
        if (extremes[3] == end || y[i] > y[extremes[3]]) extremes[3] = i;
      }
      // Sorting restores the order of travel and brings duplicates together: extremes 12, 17, 17,
      // 12 become 12, 12, 17, 17, and only 12 and 17 are kept.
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
  // Marks where the path starts. It looks at point 0 alone, so if that one is not finite there is
  // no marker; n is the shorter length, so n > 0 covers both vectors.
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
  // Every start is a run of the same length within its entry: 4 starts of 3 blocks use 12.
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
    const std::string_view colour = kZoneColours[i % kZoneColours.size()];
    for (std::size_t r = 0; r < e.starts.size(); ++r) {
      // The axes run parallel to the starts. The name stays empty for a cam table, for a run
      // without an axis and for an index outside kAxisNames, and the title then leaves the axis
      // out.
      const std::string axis = table.trajectories && r < e.axes.size() && e.axes[r] >= 0 &&
                                       static_cast<std::size_t>(e.axes[r]) < kAxisNames.size()
                                   ? std::string(kAxisNames[static_cast<std::size_t>(e.axes[r])])
                                   : std::string();
      // Blocks map linearly onto the bar: with a bar of 400 pixels and 100 blocks, a run of 5 from
      // block 25 starts at x = 110, is 20 wide, and is titled "blocks 25 to 29", both ends
      // included.
      const double x0 = left + bar * e.starts[r] / blocks;
      const double w = bar * static_cast<double>(e.blocks_per_run) / blocks;
      // A run narrower than half a pixel is widened to that, as px rounds to a tenth and could
      // otherwise give a width of 0.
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
