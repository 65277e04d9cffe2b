// Read-only questions about an image, each answered by the subsystem whose
// rule it is, after the calling contract's check of the buffer.

#include "zelk/image_queries.hpp"

#include "facade/operations.hpp"
#include "motion_tables/table_runs.hpp"
#include "zelk/errors.hpp"

#include <string>

namespace zelk {
namespace {

using detail::facade::TableOperations;

// `checked`: refused as the Get refuses the table.
TableRuns read_one(const TableOperations& operations, bool trajectories, std::string_view prefix,
                   std::span<const std::uint8_t> image, bool checked) {
  detail::facade::require_table(operations.get, operations, image);
  const char* refusing = checked ? operations.get : nullptr;
  return {trajectories, operations.get, prefix, operations.table.pool_blocks,
          trajectories ? detail::motion_tables::trajectory_runs(refusing, operations.table, image)
                       : detail::motion_tables::cam_runs(refusing, operations.table, image)};
}

std::vector<TableRuns> read_tables(ImageKind kind, std::span<const std::uint8_t> image, bool checked) {
  namespace facade = detail::facade;
  switch (kind) {
    case ImageKind::trajectory:
      return {read_one(facade::kTrajectories, true, "", image, checked)};
    case ImageKind::cam:
      return {read_one(facade::kCams, false, "", image, checked)};
    case ImageKind::v113: {
      std::vector<TableRuns> tables;
      tables.push_back(read_one(facade::kTrajectoriesV113, true, "traj_block.", image, checked));
      tables.push_back(read_one(facade::kCamsV113, false, "cam_block.", image, checked));
      return tables;
    }
    case ImageKind::user:
    case ImageKind::factory:
      break;
  }
  return {};
}

}  // namespace

bool is_finalized(std::span<const std::uint8_t> VornUserConfig) {
  detail::facade::require_user_image("is_finalized", VornUserConfig);
  return detail::user_image::is_finalized(VornUserConfig);
}

std::vector<TableRuns> read_table_runs(ImageKind kind, std::span<const std::uint8_t> image) {
  return read_tables(kind, image, true);
}

TableRuns read_table_runs(ImageKind kind, std::span<const std::uint8_t> image, bool trajectories) {
  namespace facade = detail::facade;
  const bool v113 = kind == ImageKind::v113;
  if (v113 || kind == (trajectories ? ImageKind::trajectory : ImageKind::cam)) {
    if (trajectories) {
      return read_one(v113 ? facade::kTrajectoriesV113 : facade::kTrajectories, true,
                      v113 ? "traj_block." : "", image, true);
    }
    return read_one(v113 ? facade::kCamsV113 : facade::kCams, false, v113 ? "cam_block." : "", image, true);
  }
  throw out_of_range("read_table_runs: a " + std::string(kind_name(kind)) + " image holds no " +
                         (trajectories ? "trajectory" : "cam") + " table",
                     "kind");
}

std::vector<TableRuns> read_stored_runs(ImageKind kind, std::span<const std::uint8_t> image) {
  return read_tables(kind, image, false);
}

}  // namespace zelk
