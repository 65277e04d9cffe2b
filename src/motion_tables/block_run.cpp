/*
 * Reads a motion table's descriptors and checks them before a Get relies on them. The Described
 * constructors copy the raw fields, as far as descriptors and slots exist; the Stored constructors
 * then check that copy field by field, gather every run in a StoredRuns, and last compare the runs
 * with each other. Later checks build on earlier ones, so their order matters.
 */
#include "motion_tables/block_run.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <tuple>

#include "image/byte_io.hpp"
#include "motion_tables/table_common.hpp"
#include "zelk/errors.hpp"

namespace zelk::detail::motion_tables {

using layout::get;
using layout::in;

// Call it after the last add; it may sort runs_ in place, so the order of adding is lost.
void StoredRuns::require_disjoint(const char* operation) {
  const auto runs = std::span(runs_).first(count_);
  // An Update hands runs out in the order a Get reads them, so in the images
  // it writes each run starts where the one before ends, and nothing needs
  // sorting.
  const auto out_of_order = [](const Run& a, const Run& b) { return a.end > b.first; };
  // Each run has at least one block, so when every run ends at or before the next one's start, no
  // two can share. Runs 5 to 6 and then 0 to 1 are disjoint too, but take the sort below.
  if (std::adjacent_find(runs.begin(), runs.end(), out_of_order) == runs.end()) return;

  // Ties broken by entry and axis, so that the message names the same pair every time.
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
    return std::tie(a.first, a.entry, a.axis) < std::tie(b.first, b.entry, b.axis);
  });
  // Sorted by first block, two runs share a block only if some run shares one
  // with the run after it.
  const auto share = [](const Run& a, const Run& b) {
    return runs_share_block(a.first, a.end - a.first, b.first, b.end - b.first);
  };
  // If run 0 to 9 reaches a later one starting at 7, whatever sorts between them starts at 7 or
  // before and so shares a block with it as well.
  for (std::size_t i = 1; i < runs.size(); ++i) {
    if (share(runs[i - 1], runs[i])) refuse(operation, runs[i - 1], runs[i]);
  }
}

void StoredRuns::refuse(const char* operation, const Run& earlier, const Run& later) const {
  const auto name = [this](const Run& run) {
    std::string text = std::string(entry_) + " " + std::to_string(run.entry);
    if (run.axis != kNoAxis) text += " axis " + std::to_string(run.axis);
    return text;
  };
  throw out_of_range(std::string(operation) + ": the run of " + name(later) + " (blocks " +
                         std::to_string(later.first) + " to " + std::to_string(later.end - 1) +
                         ") overlaps the run of " + name(earlier) + " (blocks " +
                         std::to_string(earlier.first) + " to " + std::to_string(earlier.end - 1) +
                         "): runs of point_pool share no block",
                     kImageParameter);
}

template <class Entry>
Described<Entry>::Described(const MotionTableLayout& table, std::span<const std::uint8_t> image)
    : count_(get(image, table.count_field())) {}

DescribedTrajectories::DescribedTrajectories(const MotionTableLayout& table,
                                             std::span<const std::uint8_t> image)
    : Described(table, image) {
  for (std::size_t i = 0; i < readable(); ++i) {
    const std::size_t descriptor = table.descriptor(i);
    DescribedTrajectory& d = next();
    d.point_count = get(image, in(descriptor, traj_desc::point_count));
    d.axis_count = get(image, in(descriptor, traj_desc::axis_count));
    // slots() clamps axis_count, which must be set by now; array elements past the slots stay
    // unwritten and must not be read.
    for (std::size_t j = 0; j < d.slots(); ++j) {
      d.axis[j] = get(image, in(descriptor, traj_desc::axis_id)[j]);
      d.start[j] = get(image, in(descriptor, traj_desc::axis_start_block)[j]);
    }
    keep();
  }
}

DescribedCams::DescribedCams(const MotionTableLayout& table, std::span<const std::uint8_t> image)
    : Described(table, image) {
  for (std::size_t i = 0; i < readable(); ++i) {
    const std::size_t descriptor = table.descriptor(i);
    DescribedCam& d = next();
    d.point_count = get(image, in(descriptor, cam_desc::point_count));
    d.start = get(image, in(descriptor, cam_desc::start_block));
    keep();
  }
}

// The stored fields are checked in the order of the descriptors, so that an
// image with several faults is refused for its first one.
StoredTrajectories::StoredTrajectories(const char* op, const MotionTableLayout& table,
                                       const DescribedTrajectories& described) {
  constexpr auto kLastAxis = static_cast<std::int64_t>(kAxes) - 1;
  // The entries were clamped on reading, so without this check an oversized count would pass as a
  // shorter table.
  require_stored_count(op, "stored traj_count", described.count(), kTrajectoryDescriptors);
  StoredRuns runs("trajectory");
  for (std::size_t i = 0; i < described.entries().size(); ++i) {
    const DescribedTrajectory& d = described.entries()[i];
    StoredTrajectory& stored = next();
    require_within(op, kImageParameter, "stored axis_count", d.axis_count, 0,
                   static_cast<std::int64_t>(kAxes));
    stored.axis_count = d.slots();
    stored.point_count = d.point_count;
    // Comes before the runs: blocks_for counts a negative number of points as one block, which
    // could pass the pool check.
    require_point_count(op, "stored point_count", table, stored.point_count);
    for (std::size_t j = 0; j < stored.axis_count; ++j) {
      require_within(op, kImageParameter, "stored axis_id", d.axis[j], 0, kLastAxis);
      require_run_in_pool(op, "stored axis_start_block", "stored axis_start_block + run blocks", table,
                          d.start[j], stored.point_count);
      // The range check above keeps the narrowing exact; an unchecked 256 would turn into 0.
      stored.axis[j] = static_cast<std::uint8_t>(d.axis[j]);
      stored.start[j] = d.start[j];
      // A run of no points still claims one block, so two empty axes with the same start block are
      // refused.
      runs.add(i, d.start[j], stored.point_count, static_cast<std::size_t>(d.axis[j]));
    }
    keep();
  }
  // Left until every field has passed, so a bad field in a later trajectory is reported before an
  // overlap between earlier ones.
  runs.require_disjoint(op);
}

StoredCams::StoredCams(const char* op, const MotionTableLayout& table, const DescribedCams& described) {
  require_stored_count(op, "stored cam_count", described.count(), kCamDescriptors);
  StoredRuns runs("cam");
  for (std::size_t i = 0; i < described.entries().size(); ++i) {
    const DescribedCam& d = described.entries()[i];
    StoredCam& stored = next();
    stored.point_count = d.point_count;
    require_point_count(op, "stored point_count", table, stored.point_count);
    stored.start = d.start;
    require_run_in_pool(op, "stored start_block", "stored start_block + run blocks", table, stored.start,
                        stored.point_count);
    // With no axis given, a refusal names just the entry, as in "cam 3".
    runs.add(i, stored.start, stored.point_count);
    keep();
  }
  runs.require_disjoint(op);
}

}  // namespace zelk::detail::motion_tables
