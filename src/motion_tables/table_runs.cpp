// A motion table's stored entries and their pool runs, for tools: read by the
// same walk over the descriptors as the Gets, so that every reader that
// checks them accepts the same images.

#include "motion_tables/table_runs.hpp"

#include "image/byte_io.hpp"
#include "motion_tables/block_run.hpp"

namespace zelk::detail::motion_tables {
namespace {

using layout::get;
using layout::in;

// Builds the part of an entry that both tables share. The interval and description arguments are
// fields relative to a descriptor, which in() turns into places in the image. The runs start
// empty, and the caller appends them.
template <class Interval, class Description>
TableEntry entry_of(std::span<const std::uint8_t> image, std::size_t descriptor, std::int32_t id,
                    std::int32_t points, Interval interval, Description description) {
  const layout::Bytes bytes = in(descriptor, description);
  return {id, points, get(image, in(descriptor, interval)), bytes_at(image, bytes.offset, bytes.size), {}};
}

// Uses blocks_for, as update_cams does when it takes blocks, so a reported run length agrees with
// what an Update reserves for the same point count.
std::int32_t run_blocks(std::int32_t points) { return static_cast<std::int32_t>(blocks_for(points)); }

}  // namespace

// A null operation skips the StoredTrajectories checks and reports the entries as the walk
// describes them.
std::vector<TableEntry> trajectory_runs(const char* operation, const MotionTableLayout& table,
                                        std::span<const std::uint8_t> image) {
  const DescribedTrajectories described(table, image);
  // Constructed only for its checks; the entries below still come from described.
  if (operation != nullptr) (void)StoredTrajectories(operation, table, described);
  std::vector<TableEntry> entries;
  entries.reserve(described.entries().size());
  for (std::size_t i = 0; i < described.entries().size(); ++i) {
    // Entry i belongs to descriptor i, so the id and the other fields can be read straight from
    // that descriptor.
    const DescribedTrajectory& d = described.entries()[i];
    const std::size_t descriptor = table.descriptor(i);
    TableEntry entry = entry_of(image, descriptor, get(image, in(descriptor, traj_desc::traj_id)),
                                d.point_count, traj_desc::time_interval, traj_desc::description);
    // One run per stored axis, all of the same length: three slots give three runs, each with its
    // own start block.
    for (std::size_t j = 0; j < d.slots(); ++j)
      entry.runs.push_back({d.axis[j], d.start[j], run_blocks(d.point_count)});
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<TableEntry> cam_runs(const char* operation, const MotionTableLayout& table,
                                 std::span<const std::uint8_t> image) {
  const DescribedCams described(table, image);
  // The same check type that get_cams builds, here given the walk already made; a null operation
  // leaves it out.
  if (operation != nullptr) (void)StoredCams(operation, table, described);
  std::vector<TableEntry> entries;
  entries.reserve(described.entries().size());
  for (std::size_t i = 0; i < described.entries().size(); ++i) {
    const DescribedCam& d = described.entries()[i];
    const std::size_t descriptor = table.descriptor(i);
    TableEntry entry = entry_of(image, descriptor, get(image, in(descriptor, cam_desc::cam_id)),
                                d.point_count, cam_desc::pos_interval, cam_desc::description);
    // A cam has a single run that belongs to no axis, so -1 stands where a trajectory's run has
    // its axis.
    entry.runs.push_back({-1, d.start, run_blocks(d.point_count)});
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace zelk::detail::motion_tables
