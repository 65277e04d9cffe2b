// The pictures of `zelk report` and `zelk plot`, as SVG elements.
//
// Every element that a reader or a test looks for carries an id and data-
// attributes with its numbers; all text is real text. Plots draw at most two
// vertices per pixel column: each column keeps the smallest and the largest
// value of the points that fall into it, so a single-point spike survives.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <zelk/zelk.hpp>

#include "image_view.hpp"

namespace zelk::cli {

// Text for XML content and attribute values: markup characters escaped,
// malformed UTF-8 and characters XML cannot hold shown as U+FFFD.
std::string xml_text(std::string_view text);

// A description as the tool prints it (a JSON string of its bytes), escaped.
std::string description_text(std::span<const std::uint8_t> bytes);

// The floor: tiles at their grid positions, filled by zone, the master node
// marked, and the movers at their initial positions with their sizes.
struct FloorInput {
  ZelkTavelLayoutBase base;
  std::vector<ZelkTavelGridPosition> tiles;
  std::int32_t mover_count = 0;  // glidon_count as stored
  std::int32_t mover_type = 0;   // glidon_type slot 0
  std::vector<double> init_x;    // glidon_init_x, all 150 slots
  std::vector<double> init_y;
  bool has_factory = false;
  ZelkExtVars ext;        // from the factory image when has_factory
  std::string id_prefix;  // of every element id, to keep ids unique in a report
};

struct MoverState {
  std::size_t slot = 0;  // index in glidon_init_x
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;  // 0 when the size is unknown
  double height = 0.0;
  bool size_known = false;
  bool outside = false;               // its centre lies on no tile
  std::vector<std::size_t> overlaps;  // slots of the movers it overlaps
};

struct Floor {
  double tile_size = 0.0;  // metres, or 1 grid step when no tile size is known
  bool in_metres = false;
  std::vector<MoverState> movers;  // drawn only in metres
  std::vector<std::string> notes;  // what the picture cannot show, and why
};

Floor analyse_floor(const FloorInput& input);
std::string floor_svg(const FloorInput& input, const Floor& floor);

// One motion-table entry against time (trajectory) or position (cam).
struct Series {
  std::string name;  // "X", ..., "value"
  int axis = 0;      // axis number, 0 for a cam
  std::vector<double> values;
};

struct PlotInput {
  std::string id;          // element id of the picture: "trajectory-0-time"
  std::string title;       // already escaped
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

extern const std::array<std::string_view, 7> kAxisNames;

}  // namespace zelk::cli
