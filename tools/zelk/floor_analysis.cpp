#include "floor_analysis.hpp"

#include <algorithm>
#include <cmath>

#include "text.hpp"

namespace zelk::cli {
namespace {

constexpr double kTouching = 1e-9;  // metres: movers that only touch do not overlap

}  // namespace

Floor analyse_floor(const FloorInput& input) {
  Floor floor;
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
  const std::int32_t stored = input.mover_count;
  const std::size_t count =
      stored <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(stored), input.init_x.size());
  if (stored > 0 && static_cast<std::size_t>(stored) > input.init_x.size()) {
    const std::string slots = std::to_string(input.init_x.size());
    floor.notes.push_back("glidon_count " + std::to_string(stored) + " exceeds the " + slots +
                          " mover positions: the first " + slots + " are shown.");
  }
  if (!floor.in_metres) return floor;

  const bool shape_known = input.mover_type >= 0 &&
                           static_cast<std::size_t>(input.mover_type) < input.ext.glidonSizeXm.size() &&
                           static_cast<std::size_t>(input.mover_type) < input.ext.glidonSizeYm.size();
  double width = 0.0;
  double height = 0.0;
  if (shape_known) {
    width = input.ext.glidonSizeXm[static_cast<std::size_t>(input.mover_type)];
    height = input.ext.glidonSizeYm[static_cast<std::size_t>(input.mover_type)];
  }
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
    mover.width = size_known ? width : 0.0;
    mover.height = size_known ? height : 0.0;
    mover.outside = true;
    if (std::isfinite(mover.x) && std::isfinite(mover.y)) {
      for (const ZelkTavelGridPosition& tile : input.tiles) {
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
  for (std::size_t a = 0; a < floor.movers.size(); ++a) {
    for (std::size_t b = a + 1; b < floor.movers.size(); ++b) {
      MoverState& m = floor.movers[a];
      MoverState& n = floor.movers[b];
      if (!m.size_known || !n.size_known) continue;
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

}  // namespace zelk::cli
