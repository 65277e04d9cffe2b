// Read-only questions about an image, each answered by the subsystem whose
// rule it is, after the calling contract's check of the buffer.

#include "zelk/image_queries.hpp"

#include "facade/operations.hpp"
#include "motion_tables/block_run.hpp"
#include "motion_tables/table_runs.hpp"
#include "zelk/errors.hpp"

#include <algorithm>
#include <string>

namespace zelk {
namespace {

using detail::facade::TableOperations;

// `checked`: refused as the Get refuses the table.
TableRuns read_one(const TableOperations& operations, bool trajectories, std::string_view prefix,
                   std::span<const std::uint8_t> image, bool checked) {
  // The buffer check runs whether or not `checked` is set, so even an unchecked read walks only an
  // image that has passed it.
  detail::facade::require_table(operations.get, operations, image);
  // A null name asks the run readers not to refuse the table; otherwise they get the Get's name to
  // refuse under.
  const char* refusing = checked ? operations.get : nullptr;
  return {trajectories, operations.get, prefix, operations.table.pool_blocks,
          trajectories ? detail::motion_tables::trajectory_runs(refusing, operations.table, image)
                       : detail::motion_tables::cam_runs(refusing, operations.table, image)};
}

// Gives one entry for each motion table that the kind holds. A kind without one gives an empty
// vector here, where table_of throws for it.
std::vector<TableRuns> read_tables(ImageKind kind, std::span<const std::uint8_t> image, bool checked) {
  namespace facade = detail::facade;
  switch (kind) {
    case ImageKind::trajectory:
      return {read_one(facade::kTrajectories, true, "", image, checked)};
    case ImageKind::cam:
      return {read_one(facade::kCams, false, "", image, checked)};
    case ImageKind::v113: {
      std::vector<TableRuns> tables;
      // Both reads get the whole image, and the operations passed select the table. The
      // trajectories come first, so in a checked read their refusal comes before the cams are
      // looked at.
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

// The table of an image of `kind` that holds trajectories or cams.
const TableOperations& table_of(const char* operation, ImageKind kind, bool trajectories) {
  namespace facade = detail::facade;
  if (kind == ImageKind::v113) return trajectories ? facade::kTrajectoriesV113 : facade::kCamsV113;
  // The kind must match the table asked for: with `trajectories` true, a cam image fails this test
  // and reaches the throw, as user and factory images do for either table.
  if (kind == (trajectories ? ImageKind::trajectory : ImageKind::cam))
    return trajectories ? facade::kTrajectories : facade::kCams;
  std::string text = operation;
  text.append(": a ").append(kind_name(kind)).append(" image holds no ");
  text.append(trajectories ? "trajectory" : "cam").append(" table");
  throw out_of_range(text, "kind");
}

// Works from the layout and the records alone, with no image. `runs_of` gives the runs that a
// record needs and `points_of` its points; fill_pool asks for both by the record's index.
template <class Record, class RunsOf, class PointsOf>
PoolFill fill(ImageKind kind, bool trajectories, std::span<const Record> records, RunsOf runs_of,
              PointsOf points_of) {
  const detail::MotionTableLayout& table = table_of("pool_fill", kind, trajectories).table;
  const detail::motion_tables::PoolFill f = detail::motion_tables::fill_pool(
      table, records.size(), [&](std::size_t i) { return runs_of(records[i]); },
      [&](std::size_t i) { return static_cast<std::int64_t>(points_of(records[i])); });
  return {f.stored, f.used, f.refused, table.pool_blocks};
}

}  // namespace

std::int64_t run_blocks(std::int64_t point_count) noexcept {
  return detail::motion_tables::blocks_for(point_count);
}

PoolFill pool_fill(ImageKind kind, std::span<const ZelkTrajectoryData> records) {
  return fill(
      kind, true, records,
      [](const ZelkTrajectoryData& t) {
        // Each active axis takes a run of its own: a trajectory with three axes set counts 3, and
        // one with none counts 0.
        return static_cast<std::int64_t>(std::count(t.activeAxis.begin(), t.activeAxis.end(), true));
      },
      [](const ZelkTrajectoryData& t) { return t.trajPoints.size(); });
}

PoolFill pool_fill(ImageKind kind, std::span<const ZelkCamData> records) {
  // A cam counts as one run whatever its number of points, even zero.
  return fill(
      kind, false, records, [](const ZelkCamData&) { return std::int64_t{1}; },
      [](const ZelkCamData& c) { return c.camPoints.size(); });
}

bool is_finalized(std::span<const std::uint8_t> VornUserConfig) {
  detail::facade::require_user_image("is_finalized", VornUserConfig);
  return detail::user_image::is_finalized(VornUserConfig);
}

std::vector<TableRuns> read_table_runs(ImageKind kind, std::span<const std::uint8_t> image) {
  return read_tables(kind, image, true);
}

// Reads just the one table asked for, so in a v113 image the other table's state cannot make it
// refuse. A kind that lacks the table throws out_of_range.
TableRuns read_table_runs(ImageKind kind, std::span<const std::uint8_t> image, bool trajectories) {
  const TableOperations& operations = table_of("read_table_runs", kind, trajectories);
  const bool v113 = kind == ImageKind::v113;
  // These prefixes must stay the same as those in read_tables, or the two overloads would label
  // the same table differently.
  return read_one(operations, trajectories, v113 ? (trajectories ? "traj_block." : "cam_block.") : "", image,
                  true);
}

// Leaves out the Get's refusals, but a buffer that fails require_table is still refused.
std::vector<TableRuns> read_stored_runs(ImageKind kind, std::span<const std::uint8_t> image) {
  return read_tables(kind, image, false);
}

}  // namespace zelk
