/// @file
/// The entries and pool runs of a motion table, as its descriptors hold
/// them: the words that the motion tables, which read them, and the image
/// queries, which hand them out, share.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zelk {

/// One run of a motion table's point pool: the consecutive blocks that hold
/// the values of one trajectory axis or of one cam.
struct PoolRun {
  std::int32_t axis;         ///< the trajectory axis (0 to 6); -1 for a cam
  std::int32_t start_block;  ///< its first block
  std::int32_t blocks;       ///< ((point_count - 1) div 1024) + 1

  /// Two runs are equal when axis, start block and block count are.
  friend bool operator==(const PoolRun&, const PoolRun&) = default;
};

/// One stored entry of a motion table, as its descriptor holds it.
struct TableEntry {
  std::int32_t id;                            ///< trajID or camID
  std::int32_t point_count;                   ///< values per run
  float interval;                             ///< time_interval or pos_interval, as stored
  std::span<const std::uint8_t> description;  ///< the descriptor's bytes, within the image
  std::vector<PoolRun> runs;                  ///< a trajectory's stored axes in slot order; a cam's one run
};

}  // namespace zelk
