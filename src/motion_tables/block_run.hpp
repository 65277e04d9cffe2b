// Block runs of the point pools, shared by the trajectory and cam tables.
//
// Every stored trajectory axis and every cam owns a run: consecutive blocks of
// 1024 float32 values, handed out from the front of the pool by one forward
// counter. Because a run's blocks are consecutive, its values form a single
// float32 array, so value p simply lies 4 * p bytes after the run's first byte.
//
// Block arithmetic is done in 64 bits: point counts reach 2^31 - 1 and the
// sums below stay far from overflow.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "image/checks.hpp"
#include "image/image_layouts.hpp"
#include "image/layout.hpp"

namespace zelk::detail::motion_tables {

constexpr auto kValuesPerBlock = static_cast<std::int64_t>(kBlockValues);

// ((points - 1) div 1024) + 1, the division truncating toward zero: a run of
// no values still takes one block. A count below 0, which no Get accepts,
// counts as none, so that a reader of the runs as the descriptors store them
// gets a run of one block.
[[nodiscard]] constexpr std::int64_t blocks_for(std::int64_t points) {
  return (std::max<std::int64_t>(points, 0) - 1) / kValuesPerBlock + 1;
}

static_assert(blocks_for(0) == 1 && blocks_for(1) == 1 && blocks_for(1024) == 1 && blocks_for(1025) == 2 &&
              blocks_for(2048) == 2 && blocks_for(2049) == 3 && blocks_for(-1025) == 1 &&
              blocks_for(INT64_MIN) == 1);

// Whether a run of `blocks` blocks from block `start` lies inside a pool of
// `pool_blocks` blocks. A run that ends exactly at the end of the pool does.
[[nodiscard]] constexpr bool run_in_pool(std::int64_t start, std::int64_t blocks, std::int64_t pool_blocks) {
  return start >= 0 && blocks >= 0 && start <= pool_blocks - blocks;
}

// Whether two runs, each from its first block for its number of blocks,
// share a block. Runs that only meet do not.
[[nodiscard]] constexpr bool runs_share_block(std::int64_t first_a, std::int64_t blocks_a,
                                              std::int64_t first_b, std::int64_t blocks_b) {
  return first_a < first_b + blocks_b && first_b < first_a + blocks_a;
}

static_assert(run_in_pool(0, 256, 256) && run_in_pool(255, 1, 256) && !run_in_pool(256, 1, 256) &&
              !run_in_pool(255, 2, 256) && !run_in_pool(-1, 1, 256));
static_assert(runs_share_block(0, 2, 1, 1) && runs_share_block(1, 1, 0, 2) && !runs_share_block(0, 1, 1, 1) &&
              !runs_share_block(1, 1, 0, 1));

// The most values one run can hold: the whole pool.
[[nodiscard]] constexpr std::int64_t pool_values(const MotionTableLayout& table) {
  return static_cast<std::int64_t>(table.pool_blocks) * kValuesPerBlock;
}

// Hands out runs in call order, each right after the previous one, with no
// search, reuse or compaction.
class BlockCounter {
 public:
  explicit constexpr BlockCounter(const MotionTableLayout& table)
      : pool_blocks_(static_cast<std::int64_t>(table.pool_blocks)) {}

  // The first block of the next run of `blocks` blocks, or nothing when the
  // run would reach past the end of the pool: the pool-full stop. A run that
  // ends exactly at the end of the pool fits.
  [[nodiscard]] constexpr std::optional<std::int32_t> take(std::int64_t blocks) {
    const std::int64_t next = next_ + blocks;
    if (next > pool_blocks_) return std::nullopt;
    const auto start = static_cast<std::int32_t>(next_);
    next_ = next;
    return start;
  }

  // The first block that no run has taken yet.
  [[nodiscard]] constexpr std::int64_t next() const { return next_; }

 private:
  std::int64_t pool_blocks_;
  std::int64_t next_ = 0;
};

// How far an Update's block counter gets with a table's records: each record
// i takes runs_of(i) runs (a trajectory's active axes, a cam's one) of
// blocks_for(points_of(i)) blocks, in order, and the Update stores only the
// records before the first that reaches past the pool (the pool-full stop).
struct PoolFill {
  std::size_t stored;    // the records that fit
  std::int64_t used;     // the blocks that they take
  std::int64_t refused;  // the blocks that the first record past them needs; 0 when all fit
};

template <class RunsOf, class PointsOf>
[[nodiscard]] constexpr PoolFill fill_pool(const MotionTableLayout& table, std::size_t records,
                                           RunsOf runs_of, PointsOf points_of) {
  BlockCounter blocks(table);
  for (std::size_t i = 0; i < records; ++i) {
    const std::int64_t used = blocks.next();
    const std::int64_t runs = runs_of(i);
    const std::int64_t run_blocks = blocks_for(points_of(i));
    for (std::int64_t j = 0; j < runs; ++j) {
      if (!blocks.take(run_blocks)) return {i, used, runs * run_blocks};
    }
  }
  return {records, blocks.next(), 0};
}

// Absolute byte of value p of the run that starts at block `start`.
[[nodiscard]] constexpr std::size_t value_offset(const MotionTableLayout& table, std::int32_t start,
                                                 std::size_t p) {
  return table.block(static_cast<std::size_t>(start)) + sizeof(f32) * p;
}

// An Update writes each byte of its table once, with the same result as
// clearing the table and then storing the records: it clears the descriptors,
// writes each run's values and zeros the rest of the run's last block, then
// zeros the blocks after the last run it stored.
[[nodiscard]] constexpr layout::Bytes descriptor_area(const MotionTableLayout& table) {
  return {table.start + table.descriptors, table.pool - table.descriptors};
}

[[nodiscard]] constexpr layout::Bytes run_tail(const MotionTableLayout& table, std::int32_t start,
                                               std::size_t points) {
  const std::size_t from = value_offset(table, start, points);
  const auto blocks = static_cast<std::size_t>(blocks_for(static_cast<std::int64_t>(points)));
  return {from, table.block(static_cast<std::size_t>(start) + blocks) - from};
}

[[nodiscard]] constexpr layout::Bytes blocks_after(const MotionTableLayout& table, std::int64_t first) {
  const auto block = static_cast<std::size_t>(first);
  return {table.block(block), (table.pool_blocks - block) * kBlockBytes};
}

static_assert(descriptor_area(traj_table).size + blocks_after(traj_table, 0).size ==
                  traj_table.cleared().size &&
              descriptor_area(cam_table_v113).size + blocks_after(cam_table_v113, 0).size ==
                  cam_table_v113.cleared().size);
static_assert(run_tail(cam_table, 2, 0).size == kBlockBytes &&
              run_tail(cam_table, 2, 1025).size == std::size_t{1023} * sizeof(float) &&
              run_tail(cam_table, 2, 2048).size == 0);

// A Get takes a stored point_count at its word only when a run of that many
// values fits in the pool: negative_length below 0, out_of_range above the
// pool's values. Then the run has at most pool_blocks blocks.
inline void require_point_count(const char* operation, const char* field, const MotionTableLayout& table,
                                std::int32_t points) {
  require_not_negative(operation, kImageParameter, field, points);
  require_at_most(operation, kImageParameter, field, points, pool_values(table), "values of point_pool");
}

// ...and a stored start block only when the run of `points` values (checked
// above) that starts there ends inside the pool. `run_end` names start + blocks.
inline void require_run_in_pool(const char* operation, const char* start_field, const char* run_end,
                                const MotionTableLayout& table, std::int32_t start, std::int32_t points) {
  const auto pool_blocks = static_cast<std::int64_t>(table.pool_blocks);
  const std::int64_t blocks = blocks_for(points);
  if (run_in_pool(start, blocks, pool_blocks)) return;
  // The message names the one bound that the run breaks.
  require_within(operation, kImageParameter, start_field, start, 0, pool_blocks - 1);
  require_at_most(operation, kImageParameter, run_end, start + blocks, pool_blocks, "blocks of point_pool");
}

// The runs a Get has checked one by one, which it then checks against each
// other. The block counter hands runs out forward and without gaps, so no
// Update writes two runs that share a block; an image that holds such runs
// was not written by an Update, and honouring it would let a small image ask
// for far more memory than its pool holds (64 entries each claiming the
// whole pool). Fixed capacity, so checking allocates nothing; only the runs
// added are ever written or read, so nothing is cleared for the rest.
class StoredRuns {
 public:
  // `entry` names what owns the runs ("trajectory", "cam"); `axis` is left
  // out of the message when the entry has a single run.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): runs_ is written as runs are added
  explicit constexpr StoredRuns(const char* entry) : entry_(entry) {}

  // `start` and `points` as require_run_in_pool accepted them, so the run ends
  // inside the pool.
  void add(std::size_t entry, std::int32_t start, std::int32_t points, std::size_t axis = kNoAxis) {
    runs_[count_++] = {start, static_cast<std::int32_t>(start + blocks_for(points)),
                       static_cast<std::uint32_t>(entry), static_cast<std::uint32_t>(axis)};
  }

  // out_of_range naming the two entries whose runs share a block.
  void require_disjoint(const char* operation);

  static constexpr std::size_t kNoAxis = kAxes;

 private:
  struct Run {
    std::int32_t first;
    std::int32_t end;  // one past the last block
    std::uint32_t entry;
    std::uint32_t axis;
  };
  void refuse(const char* operation, const Run& earlier, const Run& later) const;

  const char* entry_;
  std::size_t count_ = 0;
  std::array<Run, kMaxTables * kAxes> runs_;
};

// What a Get finds in a table's descriptors: the stored count, then for each
// entry its point count and runs. The descriptors are read once (Described
// below), their fields checked in order, and the runs then checked against
// each other, all before the Get allocates anything; a refusal is the Get's
// failure. Whatever reads a table's runs reads them through these, so every
// reader accepts the same images. Fixed capacity, and only the entries stored
// are written.
template <class Entry>
class StoredEntries {
 public:
  StoredEntries(const StoredEntries&) = delete;
  StoredEntries& operator=(const StoredEntries&) = delete;
  ~StoredEntries() = default;

  [[nodiscard]] std::span<const Entry> entries() const { return std::span(entries_).first(count_); }

 protected:
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): entries_ is written as entries are kept
  StoredEntries() = default;
  // The next entry, to be filled in; it counts once kept.
  [[nodiscard]] Entry& next() { return entries_[count_]; }
  void keep() { ++count_; }

 private:
  std::size_t count_ = 0;
  std::array<Entry, kMaxTables> entries_;
};

// A table's descriptors as they are stored, checked for nothing: the one
// walk over them, which the Gets check field by field (StoredTrajectories,
// StoredCams) and the configuration check judges as a whole. Only the
// descriptors and axis slots that exist are read: a stored count below 0
// reads none, one above the descriptors (or a trajectory's axis_count above
// its slots) reads up to the last; the count itself is kept as stored.
struct DescribedTrajectory {
  std::int32_t point_count;
  std::int32_t axis_count;                // as stored; slots read: clamped to 0 to kAxes
  std::array<std::int32_t, kAxes> axis;   // axis_id of the slots read
  std::array<std::int32_t, kAxes> start;  // their axis_start_block

  [[nodiscard]] std::size_t slots() const {
    return static_cast<std::size_t>(
        std::clamp<std::int32_t>(axis_count, 0, static_cast<std::int32_t>(kAxes)));
  }
};

struct DescribedCam {
  std::int32_t point_count;
  std::int32_t start;
};

template <class Entry>
class Described : public StoredEntries<Entry> {
 public:
  [[nodiscard]] std::int32_t count() const { return count_; }

 protected:
  Described(const MotionTableLayout& table, std::span<const std::uint8_t> image);
  // The number of descriptors to read.
  [[nodiscard]] std::size_t readable() const {
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(count_, 0, static_cast<std::int64_t>(kMaxTables)));
  }

 private:
  std::int32_t count_;
};

class DescribedTrajectories : public Described<DescribedTrajectory> {
 public:
  DescribedTrajectories(const MotionTableLayout& table, std::span<const std::uint8_t> image);
};

class DescribedCams : public Described<DescribedCam> {
 public:
  DescribedCams(const MotionTableLayout& table, std::span<const std::uint8_t> image);
};

// A trajectory's point count and the runs of its stored axes, in slot order.
struct StoredTrajectory {
  std::int32_t point_count;
  std::size_t axis_count;
  std::array<std::uint8_t, kAxes> axis;   // axis_id of slots 0 to axis_count - 1
  std::array<std::int32_t, kAxes> start;  // their axis_start_block
};

class StoredTrajectories : public StoredEntries<StoredTrajectory> {
 public:
  StoredTrajectories(const char* operation, const MotionTableLayout& table,
                     std::span<const std::uint8_t> image)
      : StoredTrajectories(operation, table, DescribedTrajectories(table, image)) {}
  StoredTrajectories(const char* operation, const MotionTableLayout& table,
                     const DescribedTrajectories& described);
};

// A cam's point count and its run.
struct StoredCam {
  std::int32_t point_count;
  std::int32_t start;
};

class StoredCams : public StoredEntries<StoredCam> {
 public:
  StoredCams(const char* operation, const MotionTableLayout& table, std::span<const std::uint8_t> image)
      : StoredCams(operation, table, DescribedCams(table, image)) {}
  StoredCams(const char* operation, const MotionTableLayout& table, const DescribedCams& described);
};

}  // namespace zelk::detail::motion_tables
