// The rules by which the user image's operations place the movers and read
// the tile links, declared once for those operations and for the
// configuration check, which judges an image by them. Nothing here depends
// on a layout or a record, so that the documentation's generator can show
// the values too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelk::detail::user_image {

// How FinalizeUserSettings places the movers: one at the centre of each tile
// when both the movers' shape (glidon_type[0]) and operation_mode are nonzero,
// else four to a tile, at the centres of its quarters.
inline constexpr std::size_t kMoversPerSharedTile = 4;

struct Placement {
  std::size_t movers_per_tile;  // 1 or kMoversPerSharedTile

  [[nodiscard]] constexpr bool one_per_tile() const { return movers_per_tile == 1; }
  // The tiles that `movers` movers take: mover i goes on tile i / movers_per_tile.
  [[nodiscard]] constexpr std::size_t tiles_for(std::size_t movers) const {
    return (movers + movers_per_tile - 1) / movers_per_tile;
  }
};

[[nodiscard]] constexpr Placement placement(std::int32_t glidon_type, std::int32_t operation_mode) {
  return {glidon_type != 0 && operation_mode != 0 ? std::size_t{1} : kMoversPerSharedTile};
}

static_assert(placement(1, 1).tiles_for(13) == 13 && placement(0, 1).tiles_for(13) == 4 &&
              placement(1, 0).tiles_for(12) == 3 && placement(0, 0).tiles_for(0) == 0);

// The node_id that marks the link record of the master node.
inline constexpr std::int32_t kMasterNodeId = 0;

// GetTavelLayout numbers the tiles from 1 in slot order, so a tvl_id names a
// tile when it is one of 1 to `tiles`: the tile in slot id - 1.
[[nodiscard]] constexpr bool names_tile(std::int32_t id, std::size_t tiles) {
  return id >= 1 && static_cast<std::size_t>(id) <= tiles;
}

// An entry of EIPAddress is an octet of an IPv4 address. The Updates store
// any int32 as it is; the configuration check holds the entries to this range.
inline constexpr std::int32_t kOctetMin = 0;
inline constexpr std::int32_t kOctetMax = 255;

}  // namespace zelk::detail::user_image
