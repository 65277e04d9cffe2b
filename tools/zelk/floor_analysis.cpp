#include "floor_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "text.hpp"

namespace zelk::cli {
namespace {

constexpr double kTouching = 1e-9;  // metres: movers that only touch do not overlap

// The tiles' own findings: outside the declared layout, or on one cell.
void tile_findings(const FloorInput& input, Floor& floor) {
  const std::size_t n = input.tiles.size();
  floor.tile_outside.assign(n, false);
  floor.tile_shared.assign(n, false);
  std::vector<std::size_t> outside;
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::size_t>> cells;
  for (std::size_t i = 0; i < n; ++i) {
    const ZelkTavelGridPosition& t = input.tiles[i];
    if (t.TavelXGridPosition < 0 || t.TavelYGridPosition < 0 ||
        t.TavelXGridPosition >= input.base.layoutXSize || t.TavelYGridPosition >= input.base.layoutYSize) {
      floor.tile_outside[i] = true;
      outside.push_back(static_cast<std::size_t>(t.Logic_ID));
    }
    cells[{t.TavelXGridPosition, t.TavelYGridPosition}].push_back(i);
  }
  if (!outside.empty()) {
    floor.findings.push_back(std::string(outside.size() == 1 ? "tile " : "tiles ") + numbers_text(outside) +
                             (outside.size() == 1 ? " lies" : " lie") + " outside the " +
                             std::to_string(input.base.layoutXSize) + " x " +
                             std::to_string(input.base.layoutYSize) + " layout");
  }
  for (const auto& [cell, tiles] : cells) {
    if (tiles.size() < 2) continue;
    std::vector<std::size_t> numbers;
    for (const std::size_t i : tiles) {
      floor.tile_shared[i] = true;
      numbers.push_back(static_cast<std::size_t>(input.tiles[i].Logic_ID));
    }
    floor.findings.push_back("tiles " + numbers_text(numbers) + " share grid cell (" +
                             std::to_string(cell.first) + ", " + std::to_string(cell.second) + ")");
  }
}

// The movers' findings: off every tile, and overlaps; movers that stand at
// one place are told once.
void mover_findings(Floor& floor) {
  std::vector<std::size_t> outside;
  for (const MoverState& m : floor.movers) {
    if (m.outside) outside.push_back(m.slot + 1);
  }
  std::map<std::pair<double, double>, std::vector<std::size_t>> places;
  for (const MoverState& m : floor.movers) {
    if (!m.overlaps.empty()) places[{m.x, m.y}].push_back(m.slot);
  }
  std::vector<std::string> overlaps;
  for (const auto& [place, slots] : places) {
    if (slots.size() < 3) continue;
    overlaps.push_back(std::to_string(slots.size()) + " movers at (" + number_text(place.first) + ", " +
                       number_text(place.second) + ") overlap each other");
  }
  for (const MoverState& m : floor.movers) {
    for (const std::size_t other : m.overlaps) {
      if (other < m.slot) continue;
      const MoverState& o = floor.movers[other];
      if (o.x == m.x && o.y == m.y && places[{m.x, m.y}].size() >= 3) continue;  // told with its place
      overlaps.push_back("mover " + std::to_string(m.slot + 1) + " overlaps mover " +
                         std::to_string(other + 1));
    }
  }
  if (outside.size() == 1) {
    floor.findings.push_back("mover " + numbers_text(outside) + " lies outside every tile");
  } else if (!outside.empty()) {
    floor.findings.push_back("movers " + numbers_text(outside) + " lie outside every tile");
  }
  floor.findings.insert(floor.findings.end(), overlaps.begin(), overlaps.end());
}

}  // namespace

std::string numbers_text(const std::vector<std::size_t>& numbers) {
  std::vector<std::size_t> sorted = numbers;
  std::sort(sorted.begin(), sorted.end());
  // Runs of three or more consecutive numbers as "a to b".
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
    if (j - i >= 2) {
      parts.push_back(std::to_string(sorted[i]) + " to " + std::to_string(sorted[j]));
    } else {
      for (std::size_t k = i; k <= j; ++k) parts.push_back(std::to_string(sorted[k]));
    }
    i = j + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return out;
}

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
  tile_findings(input, floor);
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
  mover_findings(floor);
  return floor;
}

}  // namespace zelk::cli
