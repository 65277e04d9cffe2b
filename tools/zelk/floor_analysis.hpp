// What the floor map shows beyond the tiles: where each mover stands, which
// overlap or stand off every tile, and what the picture cannot show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

namespace zelk::cli {

// The floor: the tile layout, and the movers at their initial positions.
struct FloorInput {
  ZelkTavelLayoutBase base;
  std::vector<ZelkTavelGridPosition> tiles;
  std::int32_t mover_count = 0;  // glidon_count as stored
  std::int32_t mover_type = 0;   // glidon_type slot 0
  std::vector<double> init_x;    // glidon_init_x, every slot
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
  std::vector<bool> tile_outside;  // per tile: it lies outside the layout's declared size
  std::vector<bool> tile_shared;   // per tile: another tile stands on its grid cell
  // What is wrong with the floor, as sentences without their full stop,
  // grouped where many share one cause ("150 movers at (0, 0) overlap each
  // other"): the one list that the map and the page show.
  std::vector<std::string> findings;
};

Floor analyse_floor(const FloorInput& input);

// "1", "1 and 2", "1, 2 and 3", "1 to 150": numbers as a reader takes them.
std::string numbers_text(const std::vector<std::size_t>& numbers);

}  // namespace zelk::cli
