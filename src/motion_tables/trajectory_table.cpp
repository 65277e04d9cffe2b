// Trajectory tables: up to 64 trajectories, each stored axis of each one held
// as a block run of the shared point pool.

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "image/byte_io.hpp"
#include "image/checks.hpp"
#include "image/record_access.hpp"
#include "motion_tables/block_run.hpp"
#include "motion_tables/motion_tables.hpp"
#include "motion_tables/table_common.hpp"

namespace zelk::detail::motion_tables {
namespace {

using layout::get;
using layout::in;
using layout::put;

constexpr const char* kDescriptors = "trajectory descriptors";
constexpr auto kLastAxis = static_cast<std::int64_t>(kAxes) - 1;

// The runs of a trajectory's stored axes, in slot order.
struct AxisRuns {
  std::size_t count = 0;
  std::array<std::size_t, kAxes> axis{};
  std::array<std::int32_t, kAxes> start{};

  void add(std::size_t axis_number, std::int32_t start_block) {
    axis[count] = axis_number;
    start[count] = start_block;
    ++count;
  }
};

// Points are converted 64 at a time: those 64 point-major records (7 doubles
// each, 3.5 KiB) stay in the first-level cache while each stored axis's 64
// values are written, or read, contiguously in its run. A whole block of 1024
// points spills that cache and measured markedly slower.
constexpr std::size_t kPointsPerPass = 64;

template <class Points>
void store_points(std::span<std::uint8_t> image, const MotionTableLayout& table, const Points& points,
                  const AxisRuns& runs) {
  const std::size_t n = points.size();
  for (std::size_t first = 0; first < n; first += kPointsPerPass) {
    const std::size_t pass = std::min(kPointsPerPass, n - first);
    for (std::size_t j = 0; j < runs.count; ++j) {
      const std::size_t axis = runs.axis[j];
      store_f32_run(image, value_offset(table, runs.start[j], first), pass,
                    [&points, first, axis](std::size_t p) { return points.value(first + p, axis); });
    }
  }
}

// A Get's points are built a pass at a time in a buffer that stays in the
// first-level cache, then appended: the result's memory is written once, with
// no zero-fill before it. Axes that are not stored keep the buffer's 0.0.
std::vector<Zelk7DofData> load_points(std::span<const std::uint8_t> image, const MotionTableLayout& table,
                                      std::size_t count, const AxisRuns& runs) {
  std::vector<Zelk7DofData> points;
  points.reserve(count);
  std::array<Zelk7DofData, kPointsPerPass> pass{};
  for (std::size_t first = 0; first < count; first += kPointsPerPass) {
    const std::size_t n = std::min(kPointsPerPass, count - first);
    for (std::size_t j = 0; j < runs.count; ++j) {
      const std::size_t axis = runs.axis[j];
      load_f32_run(image, value_offset(table, runs.start[j], first), n,
                   [&pass, axis](std::size_t p, double value) { pass[p].posData[axis] = value; });
    }
    points.insert(points.end(), pass.begin(), pass.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return points;
}

// Each active axis, in ascending order, gets a run of the same length, which
// the descriptor records; false at the pool-full stop, with the axes that got
// one recorded.
template <class ActiveAxes>
bool take_runs(std::span<std::uint8_t> image, std::size_t descriptor, const ActiveAxes& active,
               std::int32_t point_count, BlockCounter& blocks, AxisRuns& runs) {
  const std::int64_t run_blocks = blocks_for(point_count);
  for (std::size_t axis = 0; axis < kAxes; ++axis) {
    if (!active[axis]) continue;
    const std::optional<std::int32_t> start = blocks.take(run_blocks);
    if (!start) return false;
    put(image, in(descriptor, traj_desc::axis_id)[runs.count], static_cast<std::int32_t>(axis));
    put(image, in(descriptor, traj_desc::axis_start_block)[runs.count], *start);
    runs.add(axis, *start);
  }
  return true;
}

// A descriptor's point count and runs, once checked against the layout.
struct StoredTrajectory {
  std::int32_t point_count = 0;
  AxisRuns runs;
};

StoredTrajectory read_stored(const char* op, const MotionTableLayout& table,
                             std::span<const std::uint8_t> image, std::size_t descriptor) {
  StoredTrajectory stored;
  const std::int32_t axis_count = get(image, in(descriptor, traj_desc::axis_count));
  require_within(op, kImageParameter, "stored axis_count", axis_count, 0, static_cast<std::int64_t>(kAxes));
  stored.point_count = get(image, in(descriptor, traj_desc::point_count));
  require_point_count(op, "stored point_count", table, stored.point_count);
  for (std::size_t j = 0; j < static_cast<std::size_t>(axis_count); ++j) {
    const std::int32_t axis = get(image, in(descriptor, traj_desc::axis_id)[j]);
    require_within(op, kImageParameter, "stored axis_id", axis, 0, kLastAxis);
    const std::int32_t start = get(image, in(descriptor, traj_desc::axis_start_block)[j]);
    require_run_in_pool(op, "stored axis_start_block", "stored axis_start_block + run blocks", table, start,
                        stored.point_count);
    stored.runs.add(static_cast<std::size_t>(axis), start);
  }
  return stored;
}

}  // namespace

template <class Record>
void update_trajectories(const char* op, const MotionTableLayout& table, std::span<std::uint8_t> image,
                         std::int32_t count, std::span<const Record> records) {
  // Everything refused is refused before the table is cleared. A trajectory
  // longer than the whole pool could not be stored on even one axis, and one
  // with no active axis would otherwise store a point count no Get can honour.
  const std::size_t n =
      records_to_store(op, "trajectoryCount", count, "trajectoryData", records.size(), kDescriptors);
  for (std::size_t i = 0; i < n; ++i) {
    require_sequences(op, "trajectoryData", i, records[i]);
    require_length_at_most(op, "trajectoryData", i, "trajPoints", points_of(records[i]).size(),
                           pool_values(table), "values of point_pool");
  }

  layout::clear(image, descriptor_area(table));
  put(image, table.count_field(), count);
  BlockCounter blocks(table);
  std::int64_t filled = 0;  // blocks before this one hold what this Update stored

  for (std::size_t i = 0; i < n; ++i) {
    const Record& record = records[i];
    const std::size_t descriptor = table.descriptor(i);
    const auto points = points_of(record);
    const auto point_count = static_cast<std::int32_t>(points.size());
    put(image, in(descriptor, traj_desc::traj_id), record.trajID);
    put(image, in(descriptor, traj_desc::point_count), point_count);
    put(image, in(descriptor, traj_desc::time_interval), static_cast<float>(record.timeIntervalSecs));
    put(image, in(descriptor, traj_desc::motion_axis_mode), record.motionAxisMode);
    store_description(image, in(descriptor, traj_desc::description), description_of(record));

    AxisRuns runs;
    if (!take_runs(image, descriptor, record.activeAxis, point_count, blocks, runs)) {
      // Pool full: the table keeps the trajectories before this one. This
      // descriptor keeps what is written so far, its axis_count still 0, and
      // the runs it took hold no values.
      put(image, table.count_field(), static_cast<std::int32_t>(i));
      break;
    }
    put(image, in(descriptor, traj_desc::axis_count), static_cast<std::int32_t>(runs.count));
    store_points(image, table, points, runs);
    for (std::size_t j = 0; j < runs.count; ++j)
      layout::clear(image, run_tail(table, runs.start[j], points.size()));
    filled = blocks.next();
  }
  layout::clear(image, blocks_after(table, filled));
}

void get_trajectories(const char* op, const MotionTableLayout& table, std::span<const std::uint8_t> image,
                      std::vector<ZelkTrajectoryData>& records) {
  // Every descriptor is checked before anything is allocated for the caller;
  // reading them again to build the records is cheaper than keeping them.
  const std::size_t n = stored_count(op, "stored traj_count", table, image, kDescriptors);
  StoredRuns stored_runs("trajectory");
  for (std::size_t i = 0; i < n; ++i) {
    const StoredTrajectory trajectory = read_stored(op, table, image, table.descriptor(i));
    for (std::size_t j = 0; j < trajectory.runs.count; ++j)
      stored_runs.add(i, trajectory.runs.start[j], trajectory.point_count, trajectory.runs.axis[j]);
  }
  stored_runs.require_disjoint(op);

  std::vector<ZelkTrajectoryData> result(n);
  for (std::size_t i = 0; i < n; ++i) {
    ZelkTrajectoryData& record = result[i];
    const std::size_t descriptor = table.descriptor(i);
    const StoredTrajectory trajectory = read_stored(op, table, image, descriptor);
    record.trajID = get(image, in(descriptor, traj_desc::traj_id));
    record.timeIntervalSecs = static_cast<double>(get(image, in(descriptor, traj_desc::time_interval)));
    record.motionAxisMode = get(image, in(descriptor, traj_desc::motion_axis_mode));
    record.description = load_description(image, in(descriptor, traj_desc::description));
    for (std::size_t j = 0; j < trajectory.runs.count; ++j) record.activeAxis[trajectory.runs.axis[j]] = true;
    // Axes that are not stored keep 0.0 in every point.
    record.trajPoints =
        load_points(image, table, static_cast<std::size_t>(trajectory.point_count), trajectory.runs);
  }
  records = std::move(result);
}

template void update_trajectories(const char*, const MotionTableLayout&, std::span<std::uint8_t>,
                                  std::int32_t, std::span<const ZelkTrajectoryData>);
template void update_trajectories(const char*, const MotionTableLayout&, std::span<std::uint8_t>,
                                  std::int32_t, std::span<const zelk_trajectory_data>);

}  // namespace zelk::detail::motion_tables
