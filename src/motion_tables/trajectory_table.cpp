// Trajectory tables: up to 64 trajectories, each stored axis of each one held
// as a block run of the shared point pool.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

#include "image/byte_io.hpp"
#include "image/checks.hpp"
#include "image/plain_fields.hpp"
#include "motion_tables/block_run.hpp"
#include "motion_tables/motion_tables.hpp"
#include "motion_tables/record_access.hpp"
#include "motion_tables/table_common.hpp"

namespace zelk::detail::motion_tables {
namespace {

using layout::in;
using layout::put;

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

// An Update converts points 256 at a time: those point-major records (7
// doubles each, 14 KiB) stay in the first-level cache while each stored
// axis's 256 values are written contiguously in its run. A pass of a
// compile-time length vectorises into a loop of four values per turn with no
// branch but its own; only a trajectory's last pass is shorter. Passes of 64
// measured slower, and a whole block of 1024 points spills that cache.
// (kPointsPerPass, in record_access.hpp, is also the buffer of a source that
// is filled a pass at a time.)

// One pass over `count` points from `first`, on each of the Axes runs.
template <std::size_t Axes, class Points>
void store_pass(std::span<std::uint8_t> image, const std::array<std::size_t, Axes>& run_at,
                const std::array<std::size_t, Axes>& axis, const Points& points, std::size_t first,
                std::size_t count) {
  for (std::size_t j = 0; j < Axes; ++j) {
    const std::size_t x = axis[j];
    store_f32_run(image, run_at[j] + sizeof(f32) * first, count,
                  [&points, first, x](std::size_t p) { return points.value(first + p, x); });
  }
}

// The points of a trajectory with Axes stored axes into their runs: the
// number of runs, and so of the loops over a pass, is known at compile time.
template <std::size_t Axes, class Points>
void store_axes(std::span<std::uint8_t> image, const MotionTableLayout& table, const Points& caller_points,
                const AxisRuns& runs) {
  // With no stored axis no value is read, so none is asked for.
  if constexpr (Axes == 0) return;
  // The caller's sequence is held in a local so that no store into the image
  // can be taken to change where it lies.
  const Points points = caller_points;
  std::array<std::size_t, Axes> run_at{};
  std::array<std::size_t, Axes> axis{};
  for (std::size_t j = 0; j < Axes; ++j) {
    run_at[j] = value_offset(table, runs.start[j], 0);
    axis[j] = runs.axis[j];
  }
  const std::size_t n = points.size();
  std::size_t first = 0;
  for (; n - first >= kPointsPerPass; first += kPointsPerPass) {
    points.pass(first, kPointsPerPass);
    store_pass<Axes>(image, run_at, axis, points, first, kPointsPerPass);
  }
  if (first < n) points.pass(first, n - first);
  store_pass<Axes>(image, run_at, axis, points, first, n - first);
}

// Chooses, once per trajectory, the loops for its number of stored axes.
template <class Points, std::size_t... Axes>
void store_points_for(std::span<std::uint8_t> image, const MotionTableLayout& table, const Points& points,
                      const AxisRuns& runs, std::index_sequence<Axes...>) {
  using Store = void (*)(std::span<std::uint8_t>, const MotionTableLayout&, const Points&, const AxisRuns&);
  static constexpr std::array<Store, sizeof...(Axes)> by_count{&store_axes<Axes, Points>...};
  by_count[runs.count](image, table, points, runs);
}

template <class Points>
void store_points(std::span<std::uint8_t> image, const MotionTableLayout& table, const Points& points,
                  const AxisRuns& runs) {
  store_points_for(image, table, points, runs, std::make_index_sequence<kAxes + 1>{});
}

// Where a Get reads each axis of a trajectory's points: the run of a stored
// axis, whose value p it keeps whole; for an axis that is not stored, the run
// of the first stored one, of whose value it keeps no bit. So a point is built
// with no branch, whichever axes are stored: loads, conversions and masks,
// which the compiler vectorises.
struct PointSources {
  std::array<const std::uint8_t*, kAxes> run{};
  std::array<std::uint64_t, kAxes> keep{};

  // `stored` has at least one stored axis.
  PointSources(std::span<const std::uint8_t> image, const MotionTableLayout& table,
               const StoredTrajectory& stored) {
    const auto points = static_cast<std::size_t>(stored.point_count);
    const auto run_of = [&](std::size_t j) {
      return bytes_at(image, value_offset(table, stored.start[j], 0), sizeof(f32) * points).data();
    };
    run.fill(run_of(0));
    keep.fill(0);
    // A later slot that repeats an axis is the one whose values the axis holds.
    for (std::size_t j = 0; j < stored.axis_count; ++j) {
      run[stored.axis[j]] = run_of(j);
      keep[stored.axis[j]] = ~std::uint64_t{0};
    }
  }

  // One past the highest stored axis.
  [[nodiscard]] std::size_t reach() const {
    std::size_t reach = kAxes;
    while (keep[reach - 1] == 0) --reach;
    return reach;
  }
  // Whether an axis below reach() is not stored.
  [[nodiscard]] bool gaps() const {
    return std::any_of(keep.begin(), keep.begin() + static_cast<std::ptrdiff_t>(reach()),
                       [](auto bits) { return bits == 0; });
  }
};

// The points of a trajectory, each built from the runs as it is written into
// the result: a vector built from a range of these is allocated once and
// writes each point once, with no zero-fill and no buffer before it. The
// loop's shape is chosen once per trajectory: the axes from Reach on are 0.0
// at compile time, and only with Gaps are the axes below it masked, so a
// trajectory stored on its first axes, however many, converts exactly what it
// stores.
static_assert(kAxes == 7, "a point is built from seven values");
template <std::size_t Reach, bool Gaps>
class PointsFromRuns {
 public:
  // What std::vector's range constructor uses: the distance in one step,
  // then a plain loop.
  using iterator_category = std::random_access_iterator_tag;
  using value_type = Zelk7DofData;
  using difference_type = std::ptrdiff_t;
  using pointer = const Zelk7DofData*;
  using reference = Zelk7DofData;

  PointsFromRuns(const PointSources& sources, std::size_t point) : sources_(&sources), point_(point) {}

  Zelk7DofData operator*() const { return point(std::make_index_sequence<kAxes>{}); }
  PointsFromRuns& operator++() {
    ++point_;
    return *this;
  }
  PointsFromRuns operator++(int) {
    PointsFromRuns before = *this;
    ++*this;
    return before;
  }
  PointsFromRuns operator+(difference_type n) const {
    return {*sources_, point_ + static_cast<std::size_t>(n)};
  }
  difference_type operator-(const PointsFromRuns& other) const {
    return static_cast<difference_type>(point_) - static_cast<difference_type>(other.point_);
  }
  bool operator==(const PointsFromRuns&) const = default;

 private:
  template <std::size_t Axis>
  [[nodiscard]] double value() const {
    if constexpr (Axis >= Reach) {
      return 0.0;
    } else {
      const auto widened = static_cast<double>(load_le<float>(sources_->run[Axis] + sizeof(float) * point_));
      if constexpr (!Gaps) return widened;
      return bit_cast<double>(bit_cast<std::uint64_t>(widened) & sources_->keep[Axis]);
    }
  }
  template <std::size_t... Axis>
  [[nodiscard]] Zelk7DofData point(std::index_sequence<Axis...>) const {
    return {{value<Axis>()...}};
  }

  const PointSources* sources_;
  std::size_t point_;
};

// In a function of its own, the loop has every register to itself; inlined
// into the Get, it spilled.
template <std::size_t Reach, bool Gaps>
[[gnu::noinline]] std::vector<Zelk7DofData> build_points(const PointSources& sources, std::size_t count) {
  return {PointsFromRuns<Reach, Gaps>(sources, 0), PointsFromRuns<Reach, Gaps>(sources, count)};
}

template <std::size_t... Reach>
std::vector<Zelk7DofData> build_points(const PointSources& sources, std::size_t count,
                                       std::index_sequence<Reach...>) {
  using Build = std::vector<Zelk7DofData> (*)(const PointSources&, std::size_t);
  static constexpr std::array<Build, kAxes> whole{&build_points<Reach + 1, false>...};
  static constexpr std::array<Build, kAxes> with_gaps{&build_points<Reach + 1, true>...};
  return (sources.gaps() ? with_gaps : whole)[sources.reach() - 1](sources, count);
}

std::vector<Zelk7DofData> load_points(std::span<const std::uint8_t> image, const MotionTableLayout& table,
                                      const StoredTrajectory& stored) {
  const auto count = static_cast<std::size_t>(stored.point_count);
  // With no stored axis every point is 0.0 throughout, written once.
  if (stored.axis_count == 0) return std::vector<Zelk7DofData>(count);
  return build_points(PointSources(image, table, stored), count, std::make_index_sequence<kAxes>{});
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

}  // namespace

template <class Record>
void update_trajectories(const char* op, const MotionTableLayout& table, std::span<std::uint8_t> image,
                         std::int32_t count, std::span<const Record> records) {
  // Everything refused is refused before the table is cleared. A trajectory
  // longer than the whole pool could not be stored on even one axis, and one
  // with no active axis would otherwise store a point count no Get can honour.
  const std::size_t n = records_to_store(op, "trajectoryCount", count, "trajectoryData", records.size(),
                                         kTrajectoryDescriptors);
  for (std::size_t i = 0; i < n; ++i) {
    require_sequences(op, "trajectoryData", i, records[i]);
    require_length_at_most(op, "trajectoryData", i, "trajPoints", points_of(records[i]).size(),
                           pool_values(table), "values of point_pool");
    plain_fields::require_storable<ZelkTrajectoryData>({op, "trajectoryData", i}, fields_of(records[i]));
  }

  layout::clear(image, descriptor_area(table));
  put(image, table.count_field(), count);
  BlockCounter blocks(table);
  std::int64_t filled = 0;  // blocks before this one hold what this Update stored

  for (std::size_t i = 0; i < n; ++i) {
    const auto& record = fields_of(records[i]);
    const std::size_t descriptor = table.descriptor(i);
    const auto points = points_of(records[i]);
    const auto point_count = static_cast<std::int32_t>(points.size());
    plain_fields::store<ZelkTrajectoryData>({op, "trajectoryData", i}, image, descriptor, record);
    put(image, in(descriptor, traj_desc::point_count), point_count);
    store_description(image, in(descriptor, traj_desc::description), description_of(records[i]));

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
  const StoredTrajectories stored(op, table, image);
  std::vector<ZelkTrajectoryData> result(stored.entries().size());
  for (std::size_t i = 0; i < result.size(); ++i) {
    ZelkTrajectoryData& record = result[i];
    const StoredTrajectory& trajectory = stored.entries()[i];
    const std::size_t descriptor = table.descriptor(i);
    plain_fields::load<ZelkTrajectoryData>(image, {}, descriptor, record);
    for (std::size_t j = 0; j < trajectory.axis_count; ++j) record.activeAxis[trajectory.axis[j]] = true;
    record.trajPoints = load_points(image, table, trajectory);
  }
  // As in the cam Get, the descriptions after all the points.
  for (std::size_t i = 0; i < result.size(); ++i)
    result[i].description = load_description(image, in(table.descriptor(i), traj_desc::description));
  records = std::move(result);
}

StoredAxes::StoredAxes(const char* operation, const MotionTableLayout& table,
                       std::span<const std::uint8_t> image, std::int32_t trajectory)
    : table_(&table), image_(image), entry_{} {
  const StoredTrajectories stored(operation, table, image);
  require_entry(operation, "trajectory", trajectory, stored.entries().size(), "stored trajectories");
  entry_ = stored.entries()[static_cast<std::size_t>(trajectory)];
}

void StoredAxes::write(std::span<const std::span<double>, kAxes> axes) const {
  // Each wanted axis's values written once: a stored axis's run widened, any
  // other 0.0; with no stored axis there is no run to read.
  const std::optional<PointSources> sources =
      entry_.axis_count == 0 ? std::nullopt
                             : std::optional<PointSources>(std::in_place, image_, *table_, entry_);
  for (std::size_t a = 0; a < kAxes; ++a) {
    double* out = axes[a].data();
    if (out == nullptr) continue;
    if (sources && sources->keep[a] != 0)
      load_f32_run(sources->run[a], points(), out);
    else
      std::fill_n(out, points(), 0.0);
  }
}

template void update_trajectories(const char*, const MotionTableLayout&, std::span<std::uint8_t>,
                                  std::int32_t, std::span<const ZelkTrajectoryData>);
template void update_trajectories(const char*, const MotionTableLayout&, std::span<std::uint8_t>,
                                  std::int32_t, std::span<const WithPoints<ZelkTrajectoryData, AxisPoints>>);
template void update_trajectories(const char*, const MotionTableLayout&, std::span<std::uint8_t>,
                                  std::int32_t, std::span<const TrajectoryParts<FlatPoints>>);
template void update_trajectories(const char*, const MotionTableLayout&, std::span<std::uint8_t>,
                                  std::int32_t, std::span<const TrajectoryParts<AxisPoints>>);
template void update_trajectories(const char*, const MotionTableLayout&, std::span<std::uint8_t>,
                                  std::int32_t, std::span<const TrajectoryParts<RowPoints>>);

}  // namespace zelk::detail::motion_tables
