// The trajectory and cam table operations against the least work that any
// implementation of them must do, measured side by side in one binary.
//
// Each case BM_<table>_<case>_<operation> stands beside its floors:
//   _Floor             zero-fill the same region (an Update) and convert the
//                      same values between contiguous float64 and float32
//                      arrays; a Get allocates its output and widens into it;
//   _FloorPointMajor   (trajectories) the same with the values as the records
//                      hold them, seven doubles per point, turned into
//                      per-axis runs and back.
// A case and its floors report the same counters: items are the values
// converted; bytes are those zero-filled plus 8 read and 4 written per value
// (Update), or 4 read and 8 written per value (Get). Their rates therefore
// compare as their times do.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/image_layouts.hpp"
#include "zelk/zelk.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace detail = zelk::detail;

constexpr std::size_t kBlockValues = detail::kBlockValues;
constexpr std::size_t kAxes = detail::kAxes;

// ---------------------------------------------------------------------------
// The floors' own conversions: plain loops over contiguous memory, through
// std::memcpy as the images need (these hosts are little-endian).

void narrow(const double* values, std::size_t count, std::uint8_t* out) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto value = static_cast<float>(values[i]);
    std::memcpy(out + sizeof(float) * i, &value, sizeof value);
  }
}

void widen(const std::uint8_t* in, std::size_t count, double* values) {
  for (std::size_t i = 0; i < count; ++i) {
    float value = 0.0F;
    std::memcpy(&value, in + sizeof(float) * i, sizeof value);
    values[i] = static_cast<double>(value);
  }
}

float load_f32(const std::uint8_t* at) {
  float value = 0.0F;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void store_f32(std::uint8_t* at, float value) { std::memcpy(at, &value, sizeof value); }

std::size_t blocks_for(std::size_t points) { return points == 0 ? 1 : (points - 1) / kBlockValues + 1; }

void report_update(benchmark::State& state, std::size_t values, std::size_t cleared) {
  const auto iterations = static_cast<std::int64_t>(state.iterations());
  state.SetItemsProcessed(iterations * static_cast<std::int64_t>(values));
  state.SetBytesProcessed(iterations * static_cast<std::int64_t>(cleared + 12 * values));
}

void report_get(benchmark::State& state, std::size_t values) {
  const auto iterations = static_cast<std::int64_t>(state.iterations());
  state.SetItemsProcessed(iterations * static_cast<std::int64_t>(values));
  state.SetBytesProcessed(iterations * static_cast<std::int64_t>(12 * values));
}

// ---------------------------------------------------------------------------
// Trajectory cases.

struct StoredTrajectory {
  std::vector<std::size_t> axes;    // active axes, ascending
  std::vector<std::size_t> starts;  // first block of each axis's run
  std::vector<double> axis_major;   // its values axis by axis, as the pool holds them
};

struct TrajCase {
  std::vector<zelk::ZelkTrajectoryData> records;
  std::vector<StoredTrajectory> stored;
  std::size_t values = 0;
  Bytes image;  // the table after the Update, for the Gets
};

struct TrajShape {
  std::size_t trajectories;
  std::size_t points;
  std::size_t axes;  // axes 0 to axes - 1 are active; 3 or 7, as the point-major floors expect
};

// Values that float32 cannot hold exactly, so that every conversion rounds.
double sample(std::size_t trajectory, std::size_t point, std::size_t axis) {
  return 0.001 * static_cast<double>(point) + 0.1 * static_cast<double>(axis) +
         static_cast<double>(trajectory);
}

TrajCase make_traj_case(const std::vector<TrajShape>& shapes) {
  TrajCase c;
  std::size_t next_block = 0;
  for (const TrajShape& shape : shapes) {
    for (std::size_t t = 0; t < shape.trajectories; ++t) {
      const std::size_t index = c.records.size();
      zelk::ZelkTrajectoryData record;
      record.trajID = static_cast<std::int32_t>(index + 1);
      record.timeIntervalSecs = 0.001;
      record.description.assign(40, static_cast<std::uint8_t>('t'));
      record.trajPoints.resize(shape.points);
      for (std::size_t p = 0; p < shape.points; ++p) {
        for (std::size_t a = 0; a < kAxes; ++a) record.trajPoints[p].posData[a] = sample(index, p, a);
      }
      StoredTrajectory stored;
      for (std::size_t a = 0; a < shape.axes; ++a) {
        record.activeAxis[a] = true;
        stored.axes.push_back(a);
        stored.starts.push_back(next_block);
        next_block += blocks_for(shape.points);
        for (std::size_t p = 0; p < shape.points; ++p) stored.axis_major.push_back(sample(index, p, a));
      }
      c.values += shape.points * shape.axes;
      c.records.push_back(std::move(record));
      c.stored.push_back(std::move(stored));
    }
  }
  c.image.assign(detail::traj_table.size, 0);
  zelk::Logic().UpdateTrajectorySettings(c.image, static_cast<std::int32_t>(c.records.size()), c.records);
  return c;
}

// (a) One trajectory on all seven axes that fills the pool: 7 runs of 256 blocks.
const TrajCase& traj_full_pool() {
  static const TrajCase c = make_traj_case({{1, 262144, 7}});
  return c;
}
// (b) One short trajectory: the Update's cost is clearing the table.
const TrajCase& traj_100_points() {
  static const TrajCase c = make_traj_case({{1, 100, 3}});
  return c;
}
// (c) 64 trajectories on 3 axes: 21 of 10 blocks and 43 of 9 blocks per run
// take 1791 of the 1792 blocks (1792 is not a multiple of 3).
const TrajCase& traj_64_trajectories() {
  static const TrajCase c = make_traj_case({{21, 10 * kBlockValues, 3}, {43, 9 * kBlockValues, 3}});
  return c;
}

void traj_update(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  const zelk::Logic logic;
  Bytes image(detail::traj_table.size);
  const auto count = static_cast<std::int32_t>(c.records.size());
  for (auto _ : state) {
    logic.UpdateTrajectorySettings(image, count, c.records);
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  report_update(state, c.values, detail::traj_table.cleared().size);
}

void traj_update_floor(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  Bytes image(detail::traj_table.size);
  const detail::layout::Bytes cleared = detail::traj_table.cleared();
  for (auto _ : state) {
    std::memset(image.data() + cleared.offset, 0, cleared.size);
    for (const StoredTrajectory& stored : c.stored) {
      narrow(stored.axis_major.data(), stored.axis_major.size(),
             image.data() + detail::traj_table.block(stored.starts.empty() ? 0 : stored.starts[0]));
    }
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  report_update(state, c.values, cleared.size);
}

// The point-major floors convert 64 points at a time, so that those records
// stay in the first-level cache while each axis's run is written or read, with
// the stored axes (0 to Axes - 1 in every case) known at compile time. That
// was the fastest point-major conversion measured; a single pass over the
// points that writes all their axes is markedly slower.
constexpr std::size_t kPointsPerPass = 64;

// Raw pointers held in locals: stores through a byte pointer could otherwise
// alias a vector's own members and keep the compiler from vectorising.
template <std::size_t Axes>
void narrow_point_major(const zelk::Zelk7DofData* points, std::size_t count, std::uint8_t* const* runs) {
  for (std::size_t first = 0; first < count; first += kPointsPerPass) {
    const std::size_t n = std::min(kPointsPerPass, count - first);
    const zelk::Zelk7DofData* in = points + first;
    for (std::size_t a = 0; a < Axes; ++a) {
      std::uint8_t* out = runs[a] + sizeof(float) * first;
      for (std::size_t p = 0; p < n; ++p)
        store_f32(out + sizeof(float) * p, static_cast<float>(in[p].posData[a]));
    }
  }
}

template <std::size_t Axes>
void widen_point_major(const std::uint8_t* const* runs, zelk::Zelk7DofData* points, std::size_t count) {
  for (std::size_t first = 0; first < count; first += kPointsPerPass) {
    const std::size_t n = std::min(kPointsPerPass, count - first);
    zelk::Zelk7DofData* out = points + first;
    for (std::size_t a = 0; a < Axes; ++a) {
      const std::uint8_t* in = runs[a] + sizeof(float) * first;
      for (std::size_t p = 0; p < n; ++p)
        out[p].posData[a] = static_cast<double>(load_f32(in + sizeof(float) * p));
    }
  }
}

void traj_update_floor_point_major(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  Bytes image(detail::traj_table.size);
  const detail::layout::Bytes cleared = detail::traj_table.cleared();
  std::vector<std::array<std::uint8_t*, kAxes>> runs(c.stored.size());
  for (std::size_t t = 0; t < c.stored.size(); ++t) {
    for (std::size_t j = 0; j < c.stored[t].starts.size(); ++j) {
      runs[t][j] = image.data() + detail::traj_table.block(c.stored[t].starts[j]);
    }
  }
  for (auto _ : state) {
    std::memset(image.data() + cleared.offset, 0, cleared.size);
    for (std::size_t t = 0; t < c.records.size(); ++t) {
      const std::vector<zelk::Zelk7DofData>& points = c.records[t].trajPoints;
      if (c.stored[t].axes.size() == kAxes) {
        narrow_point_major<kAxes>(points.data(), points.size(), runs[t].data());
      } else {
        narrow_point_major<3>(points.data(), points.size(), runs[t].data());
      }
    }
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  report_update(state, c.values, cleared.size);
}

void traj_get(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  const zelk::Logic logic;
  std::vector<zelk::ZelkTrajectoryData> records;
  for (auto _ : state) {
    logic.GetTrajectorySettings(c.image, records);
    benchmark::DoNotOptimize(records.data());
    benchmark::ClobberMemory();
  }
  report_get(state, c.values);
}

// Like the Get, whose failure must leave the caller's sequence as it was, a
// floor builds its whole output before it replaces the previous one.
void traj_get_floor(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  std::vector<std::vector<double>> kept;
  for (auto _ : state) {
    std::vector<std::vector<double>> fresh(c.stored.size());
    for (std::size_t t = 0; t < c.stored.size(); ++t) {
      const StoredTrajectory& stored = c.stored[t];
      std::vector<double> values(stored.axis_major.size());
      widen(c.image.data() + detail::traj_table.block(stored.starts.empty() ? 0 : stored.starts[0]),
            values.size(), values.data());
      fresh[t] = std::move(values);
    }
    kept = std::move(fresh);
    benchmark::DoNotOptimize(kept.data());
    benchmark::ClobberMemory();
  }
  report_get(state, c.values);
}

void traj_get_floor_point_major(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  std::vector<std::array<const std::uint8_t*, kAxes>> runs(c.stored.size());
  for (std::size_t t = 0; t < c.stored.size(); ++t) {
    for (std::size_t j = 0; j < c.stored[t].starts.size(); ++j) {
      runs[t][j] = c.image.data() + detail::traj_table.block(c.stored[t].starts[j]);
    }
  }
  std::vector<std::vector<zelk::Zelk7DofData>> kept;
  for (auto _ : state) {
    std::vector<std::vector<zelk::Zelk7DofData>> fresh(c.stored.size());
    for (std::size_t t = 0; t < c.stored.size(); ++t) {
      std::vector<zelk::Zelk7DofData> points(c.records[t].trajPoints.size());
      if (c.stored[t].axes.size() == kAxes) {
        widen_point_major<kAxes>(runs[t].data(), points.data(), points.size());
      } else {
        widen_point_major<3>(runs[t].data(), points.data(), points.size());
      }
      fresh[t] = std::move(points);
    }
    kept = std::move(fresh);
    benchmark::DoNotOptimize(kept.data());
    benchmark::ClobberMemory();
  }
  report_get(state, c.values);
}

// ---------------------------------------------------------------------------
// Cam cases.

struct CamCase {
  std::vector<zelk::ZelkCamData> records;
  std::vector<std::size_t> starts;  // first block of each cam's run
  std::size_t values = 0;
  Bytes image;
};

CamCase make_cam_case(std::size_t cams, std::size_t points) {
  CamCase c;
  std::size_t next_block = 0;
  for (std::size_t i = 0; i < cams; ++i) {
    zelk::ZelkCamData record;
    record.camID = static_cast<std::int32_t>(i + 1);
    record.posIntervalm = 0.001;
    record.accelFactor = 3.0;
    record.velFactor = 2.0;
    record.description.assign(40, static_cast<std::uint8_t>('c'));
    record.camPoints.resize(points);
    for (std::size_t p = 0; p < points; ++p) record.camPoints[p] = sample(i, p, 0);
    c.starts.push_back(next_block);
    next_block += blocks_for(points);
    c.values += points;
    c.records.push_back(std::move(record));
  }
  c.image.assign(detail::cam_table.size, 0);
  zelk::Logic().UpdateCamSettings(c.image, static_cast<std::int32_t>(c.records.size()), c.records);
  return c;
}

// (d) One cam that fills the pool: 256 blocks.
const CamCase& cam_full_pool() {
  static const CamCase c = make_cam_case(1, 262144);
  return c;
}
// (e) 64 cams of 1000 values.
const CamCase& cam_64_cams() {
  static const CamCase c = make_cam_case(64, 1000);
  return c;
}

void cam_update(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  const zelk::Logic logic;
  Bytes image(detail::cam_table.size);
  const auto count = static_cast<std::int32_t>(c.records.size());
  for (auto _ : state) {
    logic.UpdateCamSettings(image, count, c.records);
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  report_update(state, c.values, detail::cam_table.cleared().size);
}

void cam_update_floor(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  Bytes image(detail::cam_table.size);
  const detail::layout::Bytes cleared = detail::cam_table.cleared();
  for (auto _ : state) {
    std::memset(image.data() + cleared.offset, 0, cleared.size);
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      const std::vector<double>& values = c.records[i].camPoints;
      narrow(values.data(), values.size(), image.data() + detail::cam_table.block(c.starts[i]));
    }
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  report_update(state, c.values, cleared.size);
}

void cam_get(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  const zelk::Logic logic;
  std::vector<zelk::ZelkCamData> records;
  for (auto _ : state) {
    logic.GetCamSettings(c.image, records);
    benchmark::DoNotOptimize(records.data());
    benchmark::ClobberMemory();
  }
  report_get(state, c.values);
}

void cam_get_floor(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  std::vector<std::vector<double>> kept;
  for (auto _ : state) {
    std::vector<std::vector<double>> fresh(c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      std::vector<double> values(c.records[i].camPoints.size());
      widen(c.image.data() + detail::cam_table.block(c.starts[i]), values.size(), values.data());
      fresh[i] = std::move(values);
    }
    kept = std::move(fresh);
    benchmark::DoNotOptimize(kept.data());
    benchmark::ClobberMemory();
  }
  report_get(state, c.values);
}

// ---------------------------------------------------------------------------
// Registration: each case followed by its floors, so that they run, and sort, together.

#define ZELK_BENCH(table, name, operation, function, make) \
  BENCHMARK_CAPTURE(function, name, make)                  \
      ->Name("BM_" #table "_" #name "_" #operation)        \
      ->Unit(benchmark::kMicrosecond)

#define ZELK_TRAJ_CASE(name, make)                                                     \
  ZELK_BENCH(Traj, name, Update, traj_update, make);                                   \
  ZELK_BENCH(Traj, name, Update_Floor, traj_update_floor, make);                       \
  ZELK_BENCH(Traj, name, Update_FloorPointMajor, traj_update_floor_point_major, make); \
  ZELK_BENCH(Traj, name, Get, traj_get, make);                                         \
  ZELK_BENCH(Traj, name, Get_Floor, traj_get_floor, make);                             \
  ZELK_BENCH(Traj, name, Get_FloorPointMajor, traj_get_floor_point_major, make)

#define ZELK_CAM_CASE(name, make)                              \
  ZELK_BENCH(Cam, name, Update, cam_update, make);             \
  ZELK_BENCH(Cam, name, Update_Floor, cam_update_floor, make); \
  ZELK_BENCH(Cam, name, Get, cam_get, make);                   \
  ZELK_BENCH(Cam, name, Get_Floor, cam_get_floor, make)

ZELK_TRAJ_CASE(FullPool, traj_full_pool);
ZELK_TRAJ_CASE(100Points, traj_100_points);
ZELK_TRAJ_CASE(64Trajectories, traj_64_trajectories);
ZELK_CAM_CASE(FullPool, cam_full_pool);
ZELK_CAM_CASE(64Cams, cam_64_cams);

}  // namespace
