// Tile layout: the tile grid, the tile link records, the master node and the
// zone ids carried in the last configuration word of each link record.

#include <vector>

#include "image/checks.hpp"
#include "image/image_layouts.hpp"
#include "image/plain_fields.hpp"
#include "user_image/rules.hpp"
#include "user_image/user_image.hpp"

namespace zelk::detail::user_image {
namespace {

using namespace user_config;
using layout::clear;
using layout::get;
using layout::in;
using layout::put;

constexpr std::int64_t kTileLimit = static_cast<std::int64_t>(tavel_link.count);
constexpr const char* kTileSlots = "tile slots";
constexpr std::int32_t kClusterId = 1;  // reported for every tile

// The slot of the tile that a tvl_id names (names_tile).
std::size_t slot_of(std::int32_t id) { return static_cast<std::size_t>(id) - 1; }

}  // namespace

void update_tavel_layout(std::span<std::uint8_t> image, const ZelkTavelLayoutBase& basic,
                         std::span<const ZelkTavelGridPosition> tiles, const TileLinks& links) {
  constexpr const char* op = "UpdateTavelLayout";
  const std::int32_t n = basic.tavelCount;
  require_at_most(op, "basicInfo", "tavelCount", n, kTileLimit, kTileSlots);
  require_elements(op, "layoutInfo", tiles.size(), "tavelCount", n);
  require_elements(op, "tavelLinkInfo", links.size(), "tavelCount", n);
  // A count of zero or below stores no tile but still clears both blocks.
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;

  plain_fields::store<ZelkTavelLayoutBase>({op, "basicInfo"}, image, 0, basic);
  const auto gap = static_cast<float>(basic.gapXPosition);
  put(image, gap_pair[0], gap);
  put(image, gap_pair[1], gap);

  clear(image, tavel_grid_block);
  for (std::size_t i = 0; i < count; ++i) {
    put(image, tavel_grid_x[i], tiles[i].TavelXGridPosition);
    put(image, tavel_grid_y[i], tiles[i].TavelYGridPosition);
  }

  clear(image, tavel_link_block);
  for (std::size_t i = 0; i < count; ++i) {
    const ZelkTavelLinkParams link = links[i];
    const std::size_t record = tavel_link[i];
    put(image, in(record, tile_link::cluster_id), link.clusterID);
    put(image, in(record, tile_link::tvl_id), link.tvlID);
    put(image, in(record, tile_link::node_id), link.nodeID);
    put(image, in(record, tile_link::step_num), link.stepNum);
    const auto words = in(record, tile_link::config_words);
    for (std::size_t w = 0; w < words.count; ++w) put(image, words[w], link.data[w]);
  }

  // A link record takes the zone id of the first tile whose Logic_ID is its
  // tvl_id; without one it keeps the word copied from its data.
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t id = links[i].tvlID;
    for (std::size_t t = 0; t < count; ++t) {
      if (tiles[t].Logic_ID == id) {
        put(image, in(tavel_link[i], tile_link::zone_id), tiles[t].ZoneXID);
        break;
      }
    }
  }
}

void get_tavel_layout(std::span<const std::uint8_t> image, ZelkTavelLayoutBase& basic,
                      std::vector<ZelkTavelGridPosition>& tiles) {
  constexpr const char* op = "GetTavelLayout";
  const std::int32_t n = get(image, tavel_count);
  require_not_negative(op, kImageParameter, "stored tavel_count", n);
  require_at_most(op, kImageParameter, "stored tavel_count", n, kTileLimit, kTileSlots);
  const auto count = static_cast<std::size_t>(n);

  std::vector<ZelkTavelGridPosition> result(count);
  for (std::size_t i = 0; i < count; ++i) {
    ZelkTavelGridPosition& tile = result[i];
    tile.TavelXGridPosition = get(image, tavel_grid_x[i]);
    tile.TavelYGridPosition = get(image, tavel_grid_y[i]);
    tile.IsMasterNode = false;
    tile.ClusterID = kClusterId;
    tile.Logic_ID = static_cast<std::int32_t>(i) + 1;
    tile.ZoneXID = 0;
  }

  // The master is the tile named by the first link record with node id 0;
  // with no such record, tile 1.
  std::int32_t master_id = 1;
  for (std::size_t r = 0; r < count; ++r) {
    if (get(image, in(tavel_link[r], tile_link::node_id)) == kMasterNodeId) {
      master_id = get(image, in(tavel_link[r], tile_link::tvl_id));
      break;
    }
  }
  if (names_tile(master_id, count)) result[slot_of(master_id)].IsMasterNode = true;

  // Each record gives its zone id to the tile it names; a later record naming
  // the same tile wins.
  for (std::size_t r = 0; r < count; ++r) {
    const std::int32_t id = get(image, in(tavel_link[r], tile_link::tvl_id));
    if (names_tile(id, count)) {
      result[slot_of(id)].ZoneXID = get(image, in(tavel_link[r], tile_link::zone_id));
    }
  }

  plain_fields::load<ZelkTavelLayoutBase>(image, {}, 0, basic);
  basic.gapXPosition = static_cast<double>(get(image, gap_position));
  tiles = std::move(result);
}

}  // namespace zelk::detail::user_image
