// Literal offsets of the user image fields that the tile layout and the
// finalize step use, and a small floor to store. The offsets are written out
// here on purpose rather than taken from the library's layout declarations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include <zelk/zelk.hpp>

#include "support/image_bytes.hpp"

namespace zelk::test::at {

inline constexpr std::size_t operation_mode = 0;
inline constexpr std::size_t tavel_count = 8;
inline constexpr std::size_t glidon_count = 12;
inline constexpr std::size_t finalize_word = 7308;
inline constexpr std::size_t finalize_scalar = 22288;
inline constexpr std::size_t layout_x_size = 22384;
inline constexpr std::size_t layout_y_size = 22388;
inline constexpr std::size_t gap_position = 129608;
inline constexpr std::size_t gap_pair_0 = 129632;
inline constexpr std::size_t gap_pair_1 = 129636;

constexpr std::size_t glidon_type(std::size_t k) { return 19192 + 4 * k; }
constexpr std::size_t glidon_init_x(std::size_t i) { return 19792 + 8 * i; }
constexpr std::size_t glidon_init_y(std::size_t i) { return 20992 + 8 * i; }
constexpr std::size_t tavel_grid_x(std::size_t i) { return 22392 + 4 * i; }
constexpr std::size_t tavel_grid_y(std::size_t i) { return 23192 + 4 * i; }

// Tile link record i and its fields.
constexpr std::size_t link(std::size_t i) { return 24000 + 528 * i; }
constexpr std::size_t tvl_id(std::size_t i) { return link(i) + 0; }
constexpr std::size_t cluster_id(std::size_t i) { return link(i) + 4; }
constexpr std::size_t node_id(std::size_t i) { return link(i) + 8; }
constexpr std::size_t step_num(std::size_t i) { return link(i) + 12; }
constexpr std::size_t config_word(std::size_t i, std::size_t w) { return link(i) + 16 + 4 * w; }
constexpr std::size_t zone_id(std::size_t i) { return link(i) + 524; }

}  // namespace zelk::test::at

namespace zelk::test {

// A floor of n tiles whose every stored value is distinct: tile i sits at grid
// (10 + i, 300 + i), carries Logic_ID i + 1 and zone 50 + i, and its link
// record names it, with node ids counting down so that the last tile is the
// master node.
struct Floor {
  ZelkTavelLayoutBase base;
  std::vector<ZelkTavelGridPosition> tiles;
  std::vector<ZelkTavelLinkParams> links;

  explicit Floor(std::int32_t n) : base{n, 4100 + n, -4200 - n, 0.5} {
    for (std::int32_t i = 0; i < n; ++i) {
      ZelkTavelGridPosition tile;
      tile.TavelXGridPosition = 10 + i;
      tile.TavelYGridPosition = 300 + i;
      tile.Logic_ID = i + 1;
      tile.ZoneXID = 50 + i;
      tiles.push_back(tile);

      ZelkTavelLinkParams link;
      link.tvlID = i + 1;
      link.clusterID = 1000 + i;
      link.nodeID = n - 1 - i;
      link.stepNum = 2000 + i;
      for (std::size_t w = 0; w < link.data.size(); ++w) {
        link.data[w] = static_cast<std::int32_t>(100000 * (i + 1) + static_cast<std::int32_t>(w));
      }
      links.push_back(link);
    }
  }
};

// Writes the fields that the finalize step reads straight into the image.
inline void write_movers(Image& image, std::int32_t operation_mode, std::int32_t glidon_type0,
                         std::int32_t glidon_count) {
  write_i32(image, at::operation_mode, operation_mode);
  write_i32(image, at::glidon_type(0), glidon_type0);
  write_i32(image, at::glidon_count, glidon_count);
}

inline void write_tile(Image& image, std::size_t t, std::int32_t x, std::int32_t y) {
  write_i32(image, at::tavel_grid_x(t), x);
  write_i32(image, at::tavel_grid_y(t), y);
}

}  // namespace zelk::test
