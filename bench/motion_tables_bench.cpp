// The trajectory and cam table operations beside the least work that any
// implementation of them must do, measured side by side in one binary.
//
// Each case BM_<table>_<case>_<operation> stands beside its floors:
//   _MemoryFloor       a write of as many bytes as the operation must write
//                      (memset: a memcpy would read as many again) and a read
//                      of as many as it must read: what one core's memory
//                      allows;
//   _ConversionFloor   the plain loop that converts the same number of values
//                      between contiguous float64 and float32 arrays, into a
//                      buffer written once;
//   _FloorClearThenConvert, _FloorClearThenPointMajor (Updates) and
//   _FloorZeroedThenWiden, _FloorZeroedThenPointMajor (Gets): the same
//                      conversion after a zero-fill of everything it writes,
//                      the point-major ones from and to seven doubles per
//                      point as the records hold them. They do the work twice,
//                      as the library once did, and are kept to show it.
// The full-pool Updates also run on a cold image (_ColdImage): a fresh mapping
// for every call, as a tool's first call on a new buffer, and the same on a
// fresh zelk::ImageBuffer (_ColdImageBuffer), which asks for huge pages.
//
// A case and its floors report the same counters: items are the values
// converted; bytes are those written plus those read. `faults` counts the page
// faults per iteration. The Gets' results are fresh allocations each time, as
// the API makes them; glibc is told to keep freed memory for the run (below),
// so the faults that remain are those of the operation, not of the allocator
// returning each result to the system.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

#if defined(__GLIBC__)
// Freed results stay in the heap for the next iteration instead of going back
// to the system (glibc would map and unmap each large one, and every
// iteration would fault its pages in again).
const bool kKeepFreedMemory = [] {  // NOLINT(cert-err58-cpp): mallopt does not throw
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();
#endif

std::int64_t page_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// Counts the page faults of the timed loop: construct before it, report after.
class FaultCounter {
 public:
  explicit FaultCounter(benchmark::State& state) : state_(state), start_(page_faults()) {}
  FaultCounter(const FaultCounter&) = delete;
  FaultCounter& operator=(const FaultCounter&) = delete;
  ~FaultCounter() {
    state_.counters["faults"] =
        benchmark::Counter(static_cast<double>(page_faults() - start_), benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  std::int64_t start_;
};

void report(benchmark::State& state, std::size_t values, std::size_t written, std::size_t read) {
  const auto iterations = static_cast<std::int64_t>(state.iterations());
  state.SetItemsProcessed(iterations * static_cast<std::int64_t>(values));
  state.SetBytesProcessed(iterations * static_cast<std::int64_t>(written + read));
}

// An Update writes the whole table after its header and reads a double per
// value; a Get reads a float per value and writes what its records hold.
void report_update(benchmark::State& state, std::size_t values, std::size_t table_bytes) {
  report(state, values, table_bytes, sizeof(double) * values);
}

void report_get(benchmark::State& state, std::size_t values, std::size_t result_bytes) {
  report(state, values, result_bytes, sizeof(float) * values);
}

// The memory floor: `written` bytes written into `out`, and `read` bytes read.
struct MemoryFloor {
  std::vector<std::uint8_t> out;
  std::vector<std::uint64_t> in;

  MemoryFloor(std::size_t written, std::size_t read) : out(written), in(read / sizeof(std::uint64_t), 1) {}

  void run() {
    std::memset(out.data(), 1, out.size());
    std::uint64_t sum = 0;
    for (const std::uint64_t word : in) sum += word;
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
};

void memory_floor(benchmark::State& state, std::size_t values, std::size_t written, std::size_t read) {
  MemoryFloor floor(written, read);
  FaultCounter faults(state);
  for (auto _ : state) floor.run();
  report(state, values, written, read);
}

// A fresh mapping of an image's size: what a tool's first call on a new
// buffer writes into, 4 KiB pages faulted in one at a time.
class FreshImage {
 public:
  explicit FreshImage(std::size_t size) : size_(size) {
    void* at = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    bytes_ = static_cast<std::uint8_t*>(at);
  }
  FreshImage(const FreshImage&) = delete;
  FreshImage& operator=(const FreshImage&) = delete;
  ~FreshImage() { munmap(bytes_, size_); }

  operator std::span<std::uint8_t>() const { return {bytes_, size_}; }  // NOLINT(google-explicit-constructor)

 private:
  std::size_t size_;
  std::uint8_t* bytes_ = nullptr;
};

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

// Runs `body` as the timed loop, counting the page faults.
template <class Body>
void run_timed(benchmark::State& state, Body&& body) {
  FaultCounter faults(state);
  for (auto _ : state) {
    body();
    benchmark::ClobberMemory();
  }
}

const std::uint8_t* traj_run(const TrajCase& c, std::size_t t) {
  return c.image.data() + detail::traj_table.block(c.stored[t].starts.empty() ? 0 : c.stored[t].starts[0]);
}

std::size_t traj_result_bytes(const TrajCase& c) {
  std::size_t points = 0;
  for (const zelk::ZelkTrajectoryData& record : c.records) points += record.trajPoints.size();
  return sizeof(zelk::Zelk7DofData) * points;
}

constexpr std::size_t kTrajTable = detail::traj_table.cleared().size;

void traj_update(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  const zelk::Logic logic;
  Bytes image(detail::traj_table.size);
  const auto count = static_cast<std::int32_t>(c.records.size());
  run_timed(state, [&] {
    logic.UpdateTrajectorySettings(image, count, c.records);
    benchmark::DoNotOptimize(image.data());
  });
  report_update(state, c.values, kTrajTable);
}

template <class Fresh>
void traj_update_cold(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  const zelk::Logic logic;
  const auto count = static_cast<std::int32_t>(c.records.size());
  run_timed(state, [&] {
    Fresh image(detail::traj_table.size);
    logic.UpdateTrajectorySettings(image, count, c.records);
    benchmark::DoNotOptimize(&image);
  });
  report_update(state, c.values, kTrajTable);
}

void traj_update_memory_floor(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  memory_floor(state, c.values, kTrajTable, sizeof(double) * c.values);
}

// Each stored trajectory's values, axis after axis, into its runs; nothing
// else is written. With `Clear`, after a zero-fill of the whole table.
template <bool Clear>
void traj_update_convert(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  Bytes image(detail::traj_table.size);
  const detail::layout::Bytes cleared = detail::traj_table.cleared();
  run_timed(state, [&] {
    if (Clear) std::memset(image.data() + cleared.offset, 0, cleared.size);
    for (const StoredTrajectory& stored : c.stored) {
      narrow(stored.axis_major.data(), stored.axis_major.size(),
             image.data() + detail::traj_table.block(stored.starts.empty() ? 0 : stored.starts[0]));
    }
    benchmark::DoNotOptimize(image.data());
  });
  report_update(state, c.values, kTrajTable);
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

void traj_update_floor_clear_then_point_major(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  Bytes image(detail::traj_table.size);
  const detail::layout::Bytes cleared = detail::traj_table.cleared();
  std::vector<std::array<std::uint8_t*, kAxes>> runs(c.stored.size());
  for (std::size_t t = 0; t < c.stored.size(); ++t) {
    for (std::size_t j = 0; j < c.stored[t].starts.size(); ++j) {
      runs[t][j] = image.data() + detail::traj_table.block(c.stored[t].starts[j]);
    }
  }
  run_timed(state, [&] {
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
  });
  report_update(state, c.values, kTrajTable);
}

void traj_get(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  const zelk::Logic logic;
  std::vector<zelk::ZelkTrajectoryData> records;
  run_timed(state, [&] {
    logic.GetTrajectorySettings(c.image, records);
    benchmark::DoNotOptimize(records.data());
  });
  report_get(state, c.values, traj_result_bytes(c));
}

void traj_get_memory_floor(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  memory_floor(state, c.values, traj_result_bytes(c), sizeof(float) * c.values);
}

// Each stored trajectory's values widened into a fresh array: written once,
// or with `Zeroed` after the zero-fill of a value-initialised vector. Like the
// Get, whose failure must leave the caller's sequence as it was, a floor
// builds its whole output before it replaces the previous one.
template <bool Zeroed>
void traj_get_widen(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  std::vector<std::vector<double>> kept;
  std::vector<std::unique_ptr<double[]>> kept_raw;
  run_timed(state, [&] {
    if (Zeroed) {
      std::vector<std::vector<double>> fresh(c.stored.size());
      for (std::size_t t = 0; t < c.stored.size(); ++t) {
        fresh[t].resize(c.stored[t].axis_major.size());
        widen(traj_run(c, t), fresh[t].size(), fresh[t].data());
      }
      kept = std::move(fresh);
    } else {
      std::vector<std::unique_ptr<double[]>> fresh(c.stored.size());
      for (std::size_t t = 0; t < c.stored.size(); ++t) {
        const std::size_t n = c.stored[t].axis_major.size();
        fresh[t] = std::make_unique_for_overwrite<double[]>(n);
        widen(traj_run(c, t), n, fresh[t].get());
      }
      kept_raw = std::move(fresh);
    }
    benchmark::DoNotOptimize(kept.data());
    benchmark::DoNotOptimize(kept_raw.data());
  });
  report_get(state, c.values, traj_result_bytes(c));
}

void traj_get_floor_zeroed_then_point_major(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  std::vector<std::array<const std::uint8_t*, kAxes>> runs(c.stored.size());
  for (std::size_t t = 0; t < c.stored.size(); ++t) {
    for (std::size_t j = 0; j < c.stored[t].starts.size(); ++j) {
      runs[t][j] = c.image.data() + detail::traj_table.block(c.stored[t].starts[j]);
    }
  }
  std::vector<std::vector<zelk::Zelk7DofData>> kept;
  run_timed(state, [&] {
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
  });
  report_get(state, c.values, traj_result_bytes(c));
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

constexpr std::size_t kCamTable = detail::cam_table.cleared().size;

void cam_update(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  const zelk::Logic logic;
  Bytes image(detail::cam_table.size);
  const auto count = static_cast<std::int32_t>(c.records.size());
  run_timed(state, [&] {
    logic.UpdateCamSettings(image, count, c.records);
    benchmark::DoNotOptimize(image.data());
  });
  report_update(state, c.values, kCamTable);
}

template <class Fresh>
void cam_update_cold(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  const zelk::Logic logic;
  const auto count = static_cast<std::int32_t>(c.records.size());
  run_timed(state, [&] {
    Fresh image(detail::cam_table.size);
    logic.UpdateCamSettings(image, count, c.records);
    benchmark::DoNotOptimize(&image);
  });
  report_update(state, c.values, kCamTable);
}

void cam_update_memory_floor(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  memory_floor(state, c.values, kCamTable, sizeof(double) * c.values);
}

template <bool Clear>
void cam_update_convert(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  Bytes image(detail::cam_table.size);
  const detail::layout::Bytes cleared = detail::cam_table.cleared();
  run_timed(state, [&] {
    if (Clear) std::memset(image.data() + cleared.offset, 0, cleared.size);
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      const std::vector<double>& values = c.records[i].camPoints;
      narrow(values.data(), values.size(), image.data() + detail::cam_table.block(c.starts[i]));
    }
    benchmark::DoNotOptimize(image.data());
  });
  report_update(state, c.values, kCamTable);
}

void cam_get(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  const zelk::Logic logic;
  std::vector<zelk::ZelkCamData> records;
  run_timed(state, [&] {
    logic.GetCamSettings(c.image, records);
    benchmark::DoNotOptimize(records.data());
  });
  report_get(state, c.values, sizeof(double) * c.values);
}

void cam_get_memory_floor(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  memory_floor(state, c.values, sizeof(double) * c.values, sizeof(float) * c.values);
}

template <bool Zeroed>
void cam_get_widen(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  std::vector<std::vector<double>> kept;
  std::vector<std::unique_ptr<double[]>> kept_raw;
  run_timed(state, [&] {
    if (Zeroed) {
      std::vector<std::vector<double>> fresh(c.records.size());
      for (std::size_t i = 0; i < c.records.size(); ++i) {
        fresh[i].resize(c.records[i].camPoints.size());
        widen(c.image.data() + detail::cam_table.block(c.starts[i]), fresh[i].size(), fresh[i].data());
      }
      kept = std::move(fresh);
    } else {
      std::vector<std::unique_ptr<double[]>> fresh(c.records.size());
      for (std::size_t i = 0; i < c.records.size(); ++i) {
        const std::size_t n = c.records[i].camPoints.size();
        fresh[i] = std::make_unique_for_overwrite<double[]>(n);
        widen(c.image.data() + detail::cam_table.block(c.starts[i]), n, fresh[i].get());
      }
      kept_raw = std::move(fresh);
    }
    benchmark::DoNotOptimize(kept.data());
    benchmark::DoNotOptimize(kept_raw.data());
  });
  report_get(state, c.values, sizeof(double) * c.values);
}

// ---------------------------------------------------------------------------
// Registration: each case followed by its floors, so that they run, and sort,
// together. Registering at start-up is what Google Benchmark's own macros do.
// NOLINTBEGIN(cert-err58-cpp)

#define ZELK_CONCAT_(a, b) a##b
#define ZELK_CONCAT(a, b) ZELK_CONCAT_(a, b)
#define ZELK_BENCH(table, name, operation, function, make)                                              \
  [[maybe_unused]] const benchmark::internal::Benchmark* const ZELK_CONCAT(registered_, __COUNTER__) =  \
      benchmark::RegisterBenchmark("BM_" #table "_" #name "_" #operation, [](benchmark::State& state) { \
        function(state, make);                                                                          \
      })->Unit(benchmark::kMicrosecond)

#define ZELK_TRAJ_CASE(name, make)                                                                         \
  ZELK_BENCH(Traj, name, Update, traj_update, make);                                                       \
  ZELK_BENCH(Traj, name, Update_MemoryFloor, traj_update_memory_floor, make);                              \
  ZELK_BENCH(Traj, name, Update_ConversionFloor, traj_update_convert<false>, make);                        \
  ZELK_BENCH(Traj, name, Update_FloorClearThenConvert, traj_update_convert<true>, make);                   \
  ZELK_BENCH(Traj, name, Update_FloorClearThenPointMajor, traj_update_floor_clear_then_point_major, make); \
  ZELK_BENCH(Traj, name, Get, traj_get, make);                                                             \
  ZELK_BENCH(Traj, name, Get_MemoryFloor, traj_get_memory_floor, make);                                    \
  ZELK_BENCH(Traj, name, Get_ConversionFloor, traj_get_widen<false>, make);                                \
  ZELK_BENCH(Traj, name, Get_FloorZeroedThenWiden, traj_get_widen<true>, make);                            \
  ZELK_BENCH(Traj, name, Get_FloorZeroedThenPointMajor, traj_get_floor_zeroed_then_point_major, make)

#define ZELK_CAM_CASE(name, make)                                                      \
  ZELK_BENCH(Cam, name, Update, cam_update, make);                                     \
  ZELK_BENCH(Cam, name, Update_MemoryFloor, cam_update_memory_floor, make);            \
  ZELK_BENCH(Cam, name, Update_ConversionFloor, cam_update_convert<false>, make);      \
  ZELK_BENCH(Cam, name, Update_FloorClearThenConvert, cam_update_convert<true>, make); \
  ZELK_BENCH(Cam, name, Get, cam_get, make);                                           \
  ZELK_BENCH(Cam, name, Get_MemoryFloor, cam_get_memory_floor, make);                  \
  ZELK_BENCH(Cam, name, Get_ConversionFloor, cam_get_widen<false>, make);              \
  ZELK_BENCH(Cam, name, Get_FloorZeroedThenWiden, cam_get_widen<true>, make)

ZELK_TRAJ_CASE(FullPool, traj_full_pool);
ZELK_TRAJ_CASE(100Points, traj_100_points);
ZELK_TRAJ_CASE(64Trajectories, traj_64_trajectories);
ZELK_CAM_CASE(FullPool, cam_full_pool);
ZELK_CAM_CASE(64Cams, cam_64_cams);

// A tool's first call on a new buffer: the full pools on a fresh mapping.
ZELK_BENCH(Traj, FullPool, Update_ColdImage, traj_update_cold<FreshImage>, traj_full_pool);
ZELK_BENCH(Traj, FullPool, Update_ColdImageBuffer, traj_update_cold<zelk::ImageBuffer>, traj_full_pool);
ZELK_BENCH(Cam, FullPool, Update_ColdImage, cam_update_cold<FreshImage>, cam_full_pool);
ZELK_BENCH(Cam, FullPool, Update_ColdImageBuffer, cam_update_cold<zelk::ImageBuffer>, cam_full_pool);

// NOLINTEND(cert-err58-cpp)

}  // namespace
