// The floor map: tiles at their grid positions, filled by zone, the master
// node marked, and the movers at their initial positions with their sizes.
#pragma once

#include <string>

#include "floor_analysis.hpp"

namespace zelk::cli {

std::string floor_svg(const FloorInput& input, const Floor& floor);

}  // namespace zelk::cli
