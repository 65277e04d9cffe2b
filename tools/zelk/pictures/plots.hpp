// The plots of a motion table: one entry's values against time (trajectory)
// or position (cam), the X-Y path of a trajectory, and the pool's blocks.
//
// Plots against time or position draw one panel per quantity (positions in
// metres, rotations in radians) with round ticks, and at most two vertices
// per pixel column: each column keeps the smallest and the largest value of
// the points that fall into it, so a single-point spike survives; a point
// with no neighbour is a dot. The X-Y path keeps its geometry instead: every
// point within 0.4 px of what is drawn, its start and end marked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_view.hpp"

namespace zelk::cli {

struct Series {
  std::string name;      // "X", ..., "value"
  int axis = 0;          // axis number, 0 for a cam
  std::string quantity;  // with its unit, "position (m)": series of one quantity share a panel
  std::vector<double> values;
};

struct PlotInput {
  std::string id;          // element id of the picture: "trajectory-0-time"
  std::string title;       // not yet escaped: the picture wraps it
  std::string entry_kind;  // "trajectory" or "cam"
  std::size_t entry = 0;
  std::int32_t entry_id = 0;
  double interval = 0.0;  // seconds or metres between points
  std::string x_label;    // "time (s)" or "position (m)"
  std::vector<Series> series;
  int columns = 480;  // pixel columns of the plot area
};

std::string line_plot_svg(const PlotInput& input);
// The X-Y path of a trajectory whose X and Y axes are both active.
std::string xy_path_svg(const PlotInput& input, const std::vector<double>& x, const std::vector<double>& y);

// The pool's blocks and the runs that each entry uses.
std::string pool_bar_svg(const std::string& id, const TableView& table,
                         const std::vector<StoredEntry>& entries, int width);

}  // namespace zelk::cli
