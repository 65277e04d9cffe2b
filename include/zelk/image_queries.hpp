/// @file
/// Read-only questions about an image that no Get answers, for tools that
/// show, check or compare images. Each answers from the same declarations and
/// rules as the operations, so a tool never restates them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "zelk/export.h"
#include "zelk/fields.hpp"
#include "zelk/motion_tables/records.hpp"
#include "zelk/table_entries.hpp"

namespace zelk {

/// Whether the user configuration image holds the marks that
/// Logic::FinalizeUserSettings leaves (its two fixed fields); the initial
/// positions may still be stale. A buffer shorter than the image raises
/// zelk::out_of_range naming VornUserConfig.
/// @param VornUserConfig a user configuration image (at least ZelkUCSize bytes)
/// @return true when both marks are there
/// @throws zelk::out_of_range for a short buffer
ZELK_API bool is_finalized(std::span<const std::uint8_t> VornUserConfig);

/// One motion table of an image: a trajectory or cam table image holds one, a
/// v1.13 combined image two (its trajectory block, then its cam block).
struct TableRuns {
  bool trajectories;     ///< otherwise cams
  std::string_view get;  ///< the Get that reads it: "GetTrajectorySettings", ...
  std::string_view
      field_prefix;         ///< "" or "traj_block." / "cam_block.", as the field catalogue names its fields
  std::size_t pool_blocks;  ///< blocks of its point pool
  std::vector<TableEntry> entries;  ///< the stored count of them
};

/// The motion tables of an image of `kind` (trajectory, cam or v113; none for
/// the other kinds), read and checked exactly as their Gets read them, before
/// the Gets would allocate: an image that a Get refuses raises the very
/// failure that Get raises (zelk::out_of_range or zelk::negative_length, the
/// message naming the Get), so a tool that reads runs through this accepts and
/// refuses the same images as the Gets. The pool's values are not read. A
/// buffer shorter than the image raises zelk::out_of_range.
/// @param kind the image's kind
/// @param image the image, at least image_size(kind) bytes
/// @return its tables, in image order; empty for a kind without tables
/// @throws zelk::out_of_range, zelk::negative_length as the tables' Gets raise them
ZELK_API std::vector<TableRuns> read_table_runs(ImageKind kind, std::span<const std::uint8_t> image);

/// Of those, the one table that holds trajectories (`trajectories`) or cams,
/// checked as its own Get checks it: of a v1.13 image, a refusal of the other
/// table plays no part. An image of a kind without such a table raises
/// zelk::out_of_range naming kind.
/// @param kind the image's kind: trajectory, cam or v113
/// @param image the image, at least image_size(kind) bytes
/// @param trajectories true for the trajectory table, false for the cam table
/// @return that table
/// @throws zelk::out_of_range, zelk::negative_length as that table's Get raises them
ZELK_API TableRuns read_table_runs(ImageKind kind, std::span<const std::uint8_t> image, bool trajectories);

/// The same tables as the descriptors store them, checked for nothing the
/// Gets check, for a tool that tells what is wrong with a table its Get
/// refuses (runs that share a block or leave the pool, axis ids outside 0 to
/// 6). Only descriptors and axis slots that exist are read: a stored count
/// below 0 gives no entries (or runs), one above the descriptors (or slots)
/// gives them all; a negative point_count gives runs of one block. A buffer
/// shorter than the image raises zelk::out_of_range, and nothing else does.
/// @param kind the image's kind
/// @param image the image, at least image_size(kind) bytes
/// @return its tables, in image order; empty for a kind without tables
/// @throws zelk::out_of_range for a short buffer
ZELK_API std::vector<TableRuns> read_stored_runs(ImageKind kind, std::span<const std::uint8_t> image);

/// The blocks of a point pool that one run of `point_count` values takes, as
/// the Updates hand runs out and the Gets check them: ((point_count - 1) div
/// 1024) + 1, so that a run of no values still takes one block. A count below
/// 0 counts as none.
/// @param point_count the run's values
/// @return its blocks, at least 1
ZELK_API std::int64_t run_blocks(std::int64_t point_count) noexcept;

/// How far an Update of a motion table gets with `records` before its pool is
/// full: the Update hands each record's runs out in order (a trajectory a run
/// per active axis, a cam one) and stores only the records before the first
/// whose runs would reach past the pool's last block. That stop is not an
/// error: the stored count is the only trace of it.
struct PoolFill {
  std::size_t stored;       ///< the records that fit: the count the Update stores
  std::int64_t used;        ///< the blocks that they take
  std::int64_t refused;     ///< the blocks that the first record past them needs; 0 when all fit
  std::size_t pool_blocks;  ///< the blocks of the pool
};

/// Where an Update of the trajectory table of an image of `kind` (trajectory
/// or v113) stops for a full pool with these records. The records are not
/// checked otherwise; a kind without a trajectory table raises
/// zelk::out_of_range naming kind.
/// @param kind the image's kind: trajectory or v113
/// @param records the records, in the order the Update stores them
/// @return how many fit, and the blocks they and the first one past them take
/// @throws zelk::out_of_range for a kind without a trajectory table
ZELK_API PoolFill pool_fill(ImageKind kind, std::span<const ZelkTrajectoryData> records);

/// The same for the cam table of an image of `kind` (cam or v113).
/// @param kind the image's kind: cam or v113
/// @param records the records, in the order the Update stores them
/// @return how many fit, and the blocks they and the first one past them take
/// @throws zelk::out_of_range for a kind without a cam table
ZELK_API PoolFill pool_fill(ImageKind kind, std::span<const ZelkCamData> records);

}  // namespace zelk
