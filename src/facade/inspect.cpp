// Read-only questions about an image, each answered by the subsystem whose
// rule it is, after the calling contract's check of the buffer.

#include "zelk/inspect.hpp"

#include "facade/operations.hpp"
#include "motion_tables/table_runs.hpp"

namespace zelk {
namespace {

using detail::facade::TableOperations;

// `prefix` is only carried into the result, and is empty when the image is read as a single table.
TableRuns read_one(const TableOperations& operations, bool trajectories, std::string_view prefix,
                   std::span<const std::uint8_t> image) {
  // Must stay ahead of the readers, which take the same image and do no buffer check of their own
  // in this function.
  detail::facade::require_table(operations.get, operations, image);
  // Both readers get the name of the Get, so there is no unchecked reading here.
  return {trajectories, operations.get, prefix, operations.table.pool_blocks,
          trajectories ? detail::motion_tables::trajectory_runs(operations.get, operations.table, image)
                       : detail::motion_tables::cam_runs(operations.get, operations.table, image)};
}

}  // namespace

bool is_finalized(std::span<const std::uint8_t> VornUserConfig) {
  detail::facade::require_user_image("is_finalized", VornUserConfig);
  return detail::user_image::is_finalized(VornUserConfig);
}

// The order of the entries is fixed: for v113 the trajectories come first, then the cams.
std::vector<TableRuns> read_table_runs(ImageKind kind, std::span<const std::uint8_t> image) {
  namespace facade = detail::facade;
  switch (kind) {
    case ImageKind::trajectory:
      return {read_one(facade::kTrajectories, true, "", image)};
    case ImageKind::cam:
      return {read_one(facade::kCams, false, "", image)};
    case ImageKind::v113: {
      std::vector<TableRuns> tables;
      tables.push_back(read_one(facade::kTrajectoriesV113, true, "traj_block.", image));
      tables.push_back(read_one(facade::kCamsV113, false, "cam_block.", image));
      return tables;
    }
    // Named instead of left to a default, so that a compiler's switch warning can point here when
    // a kind is added. They fall out to the empty result, with the image untouched.
    case ImageKind::user:
    case ImageKind::factory:
      break;
  }
  return {};
}

}  // namespace zelk
