// The trajectory and cam table operations beside the least work that any
// implementation of them must do, measured side by side in one binary, which
// ends its run with a table of each case's ratio to each of its floors.
//
// Each case BM_<table>_<case>_<operation> stands beside its floors:
//   _ConversionFloor  the plain loop that converts the same values between
//                     contiguous float64 and float32 arrays, into a buffer
//                     written once: no transposition, nothing else written;
//   _TransposeFloor   (trajectories) the conversion the API forces, between
//                     the records' points (seven doubles each) and one run
//                     per stored axis, with the stored axes (0 to Axes - 1 in
//                     every case) fixed at compile time and every byte of the
//                     output written once. The Update's floor writes the
//                     whole table: each run's values, in passes of 256 points
//                     per axis, and zeros everywhere else. The Get's floor
//                     builds each trajectory's points straight into a
//                     std::vector<Zelk7DofData>, the result's own type,
//                     allocated once and written point after point: the
//                     stored axes widened, the others 0.0. (Passes of 64
//                     points per axis into memory allocated uninitialised,
//                     each point written a field at a time, measured 1.1 to
//                     1.5 times slower than that, so they are no floor.)
// For cams the values lie contiguously on both sides, so the conversion floor
// is the transposition too.
//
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
//
// --zelk_copies=N gives every case and floor N copies of its input and of its
// output, used in turn, so that with N large enough (4 for the trajectory
// tables on a 32 MiB last-level cache) each call finds its images and records
// out of the caches, as a tool that works on many images would.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench_layout.hpp"
#include "zelk/zelk.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using zelk::bench::Range;

constexpr auto kBlockValues = static_cast<std::size_t>(zelk::Vorn_Constants::MAXTRAJLEN);
constexpr auto kAxes = static_cast<std::size_t>(zelk::Vorn_Constants::MAXDOF);
const zelk::bench::TableGeometry kTrajGeometry = zelk::bench::table_geometry(zelk::ImageKind::trajectory);
const zelk::bench::TableGeometry kCamGeometry = zelk::bench::table_geometry(zelk::ImageKind::cam);

// Copies of each input and output, from --zelk_copies (see above).
std::size_t g_copies = 1;

// ---------------------------------------------------------------------------
// The floors' own conversions: plain loops over memory, through std::memcpy
// as the images need (these hosts are little-endian).

float load_f32(const std::uint8_t* at) {
  float value = 0.0F;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void store_f32(std::uint8_t* at, float value) { std::memcpy(at, &value, sizeof value); }

void narrow(const double* values, std::size_t count, std::uint8_t* out) {
  for (std::size_t i = 0; i < count; ++i) store_f32(out + sizeof(float) * i, static_cast<float>(values[i]));
}

// Out of line, as the library's widening is: inlined after the allocation of
// its output, GCC 12 keeps a register of the vectorised loop on the stack
// across that call, and the loop takes about 1.2 times as long.
[[gnu::noinline]] void widen(const std::uint8_t* in, std::size_t count, double* values) {
  for (std::size_t i = 0; i < count; ++i) values[i] = static_cast<double>(load_f32(in + sizeof(float) * i));
}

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

// Runs `body(copy)` as the timed loop, the copies in turn, counting the page faults.
template <class Body>
void run_timed(benchmark::State& state, Body&& body) {
  FaultCounter faults(state);
  std::size_t copy = 0;
  for (auto _ : state) {
    body(copy);
    benchmark::ClobberMemory();
    copy = copy + 1 == g_copies ? 0 : copy + 1;
  }
}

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

// `g_copies` images of `size` bytes, zeroed.
std::vector<Bytes> images(std::size_t size) { return std::vector<Bytes>(g_copies, Bytes(size)); }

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

// Every byte of a table that holds no value: what an Update's floor zeroes.
std::vector<Range> gaps_between(const zelk::bench::TableGeometry& table, std::vector<Range> values) {
  std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
  const Range cleared = table.cleared();
  std::vector<Range> gaps;
  std::size_t from = cleared.offset;
  for (const Range& run : values) {
    if (run.offset > from) gaps.push_back({from, run.offset - from});
    from = std::max(from, run.offset + run.size);
  }
  if (cleared.offset + cleared.size > from) gaps.push_back({from, cleared.offset + cleared.size - from});
  return gaps;
}

void zero(Bytes& image, const std::vector<Range>& gaps) {
  for (const Range& gap : gaps) std::memset(image.data() + gap.offset, 0, gap.size);
}

// ---------------------------------------------------------------------------
// Trajectory cases.

struct StoredTrajectory {
  std::size_t axes = 0;             // axes 0 to axes - 1 are stored
  std::vector<std::size_t> starts;  // first block of each axis's run
  std::size_t points = 0;
  std::size_t axis_major = 0;  // where its values start in TrajCase::axis_major
};

struct TrajCase {
  std::vector<std::vector<zelk::ZelkTrajectoryData>> records;  // g_copies copies
  std::vector<StoredTrajectory> stored;
  std::vector<std::vector<double>> axis_major;  // every value, axis by axis, as the pool holds them
  std::vector<Range> gaps;                      // the table's bytes that hold no value
  std::size_t values = 0;
  std::size_t points = 0;
  std::vector<Bytes> images;  // the table after the Update, for the Gets
};

struct TrajShape {
  std::size_t trajectories;
  std::size_t points;
  std::size_t axes;  // axes 0 to axes - 1 are active; 3 or 7, as the transposing floors expect
};

// Values that float32 cannot hold exactly, so that every conversion rounds.
double sample(std::size_t trajectory, std::size_t point, std::size_t axis) {
  return 0.001 * static_cast<double>(point) + 0.1 * static_cast<double>(axis) +
         static_cast<double>(trajectory);
}

TrajCase make_traj_case(const std::vector<TrajShape>& shapes) {
  TrajCase c;
  std::vector<zelk::ZelkTrajectoryData> records;
  std::vector<double> axis_major;
  std::vector<Range> runs;
  std::size_t next_block = 0;
  for (const TrajShape& shape : shapes) {
    for (std::size_t t = 0; t < shape.trajectories; ++t) {
      const std::size_t index = records.size();
      zelk::ZelkTrajectoryData record;
      record.trajID = static_cast<std::int32_t>(index + 1);
      record.timeIntervalSecs = 0.001;
      record.description.assign(40, static_cast<std::uint8_t>('t'));
      record.trajPoints.resize(shape.points);
      for (std::size_t p = 0; p < shape.points; ++p) {
        for (std::size_t a = 0; a < kAxes; ++a) record.trajPoints[p].posData[a] = sample(index, p, a);
      }
      StoredTrajectory stored{shape.axes, {}, shape.points, axis_major.size()};
      for (std::size_t a = 0; a < shape.axes; ++a) {
        record.activeAxis[a] = true;
        stored.starts.push_back(next_block);
        runs.push_back({kTrajGeometry.block(next_block), sizeof(float) * shape.points});
        next_block += blocks_for(shape.points);
        for (std::size_t p = 0; p < shape.points; ++p) axis_major.push_back(sample(index, p, a));
      }
      c.values += shape.points * shape.axes;
      c.points += shape.points;
      records.push_back(std::move(record));
      c.stored.push_back(std::move(stored));
    }
  }
  c.gaps = gaps_between(kTrajGeometry, runs);
  c.images = images(kTrajGeometry.size);
  for (Bytes& image : c.images)
    zelk::Logic().UpdateTrajectorySettings(image, static_cast<std::int32_t>(records.size()), records);
  c.records.assign(g_copies, records);
  c.axis_major.assign(g_copies, axis_major);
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

const std::size_t kTrajTable = kTrajGeometry.cleared().size;

// The run of each stored axis of each trajectory, in `image`.
template <class Byte>
std::vector<std::array<Byte*, kAxes>> traj_runs(const TrajCase& c, std::span<Byte> image) {
  std::vector<std::array<Byte*, kAxes>> runs(c.stored.size());
  for (std::size_t t = 0; t < c.stored.size(); ++t) {
    for (std::size_t a = 0; a < c.stored[t].axes; ++a)
      runs[t][a] = image.data() + kTrajGeometry.block(c.stored[t].starts[a]);
  }
  return runs;
}

void traj_update(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  const zelk::Logic logic;
  std::vector<Bytes> out = images(kTrajGeometry.size);
  const auto count = static_cast<std::int32_t>(c.stored.size());
  run_timed(state, [&](std::size_t copy) {
    logic.UpdateTrajectorySettings(out[copy], count, c.records[copy]);
    benchmark::DoNotOptimize(out[copy].data());
  });
  report_update(state, c.values, kTrajTable);
}

template <class Fresh>
void traj_update_cold(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  const zelk::Logic logic;
  const auto count = static_cast<std::int32_t>(c.stored.size());
  run_timed(state, [&](std::size_t copy) {
    Fresh image(kTrajGeometry.size);
    logic.UpdateTrajectorySettings(image, count, c.records[copy]);
    benchmark::DoNotOptimize(&image);
  });
  report_update(state, c.values, kTrajTable);
}

// Each stored trajectory's values, axis after axis, into its runs, which
// follow each other; nothing else is written.
void traj_update_conversion_floor(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  std::vector<Bytes> out = images(kTrajGeometry.size);
  run_timed(state, [&](std::size_t copy) {
    std::uint8_t* image = out[copy].data();
    const double* values = c.axis_major[copy].data();
    for (const StoredTrajectory& stored : c.stored) {
      if (stored.axes == 0) continue;
      narrow(values + stored.axis_major, stored.axes * stored.points,
             image + kTrajGeometry.block(stored.starts[0]));
    }
    benchmark::DoNotOptimize(image);
  });
  report_update(state, c.values, kTrajTable);
}

// The transposing floors' pass: that many points stay in the first-level
// cache while each axis's run is written.
constexpr std::size_t kPointsPerPass = 256;

// Raw pointers held in locals: stores through a byte pointer could otherwise
// alias a vector's own members and keep the compiler from vectorising.
template <std::size_t Axes>
[[gnu::noinline]] void narrow_transposed(const zelk::Zelk7DofData* points, std::size_t count,
                                         std::uint8_t* const* runs) {
  std::size_t first = 0;
  const auto pass = [&](std::size_t n) {
    for (std::size_t a = 0; a < Axes; ++a) {
      std::uint8_t* out = runs[a] + sizeof(float) * first;
      for (std::size_t p = 0; p < n; ++p)
        store_f32(out + sizeof(float) * p, static_cast<float>(points[first + p].posData[a]));
    }
  };
  for (; count - first >= kPointsPerPass; first += kPointsPerPass) pass(kPointsPerPass);
  pass(count - first);
}

void traj_update_transpose_floor(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  std::vector<Bytes> out = images(kTrajGeometry.size);
  std::vector<std::vector<std::array<std::uint8_t*, kAxes>>> runs;
  runs.reserve(out.size());
  for (Bytes& image : out) runs.push_back(traj_runs(c, std::span(image)));
  run_timed(state, [&](std::size_t copy) {
    zero(out[copy], c.gaps);
    for (std::size_t t = 0; t < c.stored.size(); ++t) {
      const std::vector<zelk::Zelk7DofData>& points = c.records[copy][t].trajPoints;
      if (c.stored[t].axes == kAxes) {
        narrow_transposed<kAxes>(points.data(), points.size(), runs[copy][t].data());
      } else {
        narrow_transposed<3>(points.data(), points.size(), runs[copy][t].data());
      }
    }
    benchmark::DoNotOptimize(out[copy].data());
  });
  report_update(state, c.values, kTrajTable);
}

void traj_get(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  const zelk::Logic logic;
  std::vector<std::vector<zelk::ZelkTrajectoryData>> kept(g_copies);
  run_timed(state, [&](std::size_t copy) {
    logic.GetTrajectorySettings(c.images[copy], kept[copy]);
    benchmark::DoNotOptimize(kept[copy].data());
  });
  report_get(state, c.values, sizeof(zelk::Zelk7DofData) * c.points);
}

// The array path of the full pool's one trajectory: its table written from
// one array per axis, and read back into them, with no record per point.
std::array<const double*, kAxes> axis_arrays(const TrajCase& c, std::size_t copy) {
  std::array<const double*, kAxes> axes{};
  const StoredTrajectory& stored = c.stored.front();
  for (std::size_t a = 0; a < stored.axes; ++a)
    axes[a] = c.axis_major[copy].data() + stored.axis_major + a * stored.points;
  return axes;
}

void traj_update_axes(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  const zelk::Logic logic;
  std::vector<Bytes> out = images(kTrajGeometry.size);
  const std::size_t points = c.stored.front().points;
  run_timed(state, [&](std::size_t copy) {
    std::array<std::span<const double>, kAxes> axes{};
    const std::array<const double*, kAxes> from = axis_arrays(c, copy);
    for (std::size_t a = 0; a < kAxes; ++a) {
      if (from[a] != nullptr) axes[a] = {from[a], points};
    }
    logic.UpdateTrajectoryAxes(out[copy], c.records[copy].front(), axes, points);
    benchmark::DoNotOptimize(out[copy].data());
  });
  report_update(state, c.values, kTrajTable);
}

void traj_get_axes(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  const zelk::Logic logic;
  const std::size_t points = c.stored.front().points;
  std::vector<std::vector<double>> kept(g_copies, std::vector<double>(kAxes * points));
  run_timed(state, [&](std::size_t copy) {
    std::array<std::span<double>, kAxes> into{};
    for (std::size_t a = 0; a < kAxes; ++a) into[a] = std::span(kept[copy]).subspan(a * points, points);
    benchmark::DoNotOptimize(logic.GetTrajectoryAxes(c.images[copy], 0, into));
  });
  report_get(state, c.values, sizeof(double) * kAxes * points);
}

// Each stored trajectory's values widened into a fresh array, written once.
// Like the Get, whose failure must leave the caller's sequence as it was, a
// floor builds its whole output before it replaces the previous one.
void traj_get_conversion_floor(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  std::vector<std::vector<std::unique_ptr<double[]>>> kept(g_copies);
  run_timed(state, [&](std::size_t copy) {
    const std::uint8_t* image = c.images[copy].data();
    std::vector<std::unique_ptr<double[]>> fresh(c.stored.size());
    for (std::size_t t = 0; t < c.stored.size(); ++t) {
      const StoredTrajectory& stored = c.stored[t];
      if (stored.axes == 0) continue;
      const std::size_t n = stored.axes * stored.points;
      fresh[t] = std::make_unique_for_overwrite<double[]>(n);
      widen(image + kTrajGeometry.block(stored.starts[0]), n, fresh[t].get());
    }
    kept[copy] = std::move(fresh);
    benchmark::DoNotOptimize(kept[copy].data());
  });
  report_get(state, c.values, sizeof(zelk::Zelk7DofData) * c.points);
}

// A trajectory's points as the Get's floor builds them, one at a time
// straight into the result's own type: stored axes 0 to Axes - 1 widened from
// their runs, the others 0.0, with nothing to decide at run time. A vector
// built from a range of these is allocated once and writes each point once.
template <std::size_t Axes>
class TransposedPoints {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = zelk::Zelk7DofData;
  using difference_type = std::ptrdiff_t;
  using pointer = const zelk::Zelk7DofData*;
  using reference = zelk::Zelk7DofData;

  TransposedPoints(const std::uint8_t* const* runs, std::size_t point) : runs_(runs), point_(point) {}

  zelk::Zelk7DofData operator*() const { return point(std::make_index_sequence<kAxes>{}); }
  TransposedPoints& operator++() {
    ++point_;
    return *this;
  }
  TransposedPoints operator++(int) {
    TransposedPoints before = *this;
    ++point_;
    return before;
  }
  TransposedPoints operator+(difference_type n) const {
    return {runs_, point_ + static_cast<std::size_t>(n)};
  }
  difference_type operator-(const TransposedPoints& other) const {
    return static_cast<difference_type>(point_) - static_cast<difference_type>(other.point_);
  }
  bool operator==(const TransposedPoints&) const = default;

 private:
  template <std::size_t Axis>
  [[nodiscard]] double value() const {
    if constexpr (Axis < Axes) {
      return static_cast<double>(load_f32(runs_[Axis] + sizeof(float) * point_));
    } else {
      return 0.0;
    }
  }
  template <std::size_t... Axis>
  [[nodiscard]] zelk::Zelk7DofData point(std::index_sequence<Axis...>) const {
    return {{value<Axis>()...}};
  }

  const std::uint8_t* const* runs_;
  std::size_t point_;
};

// Each transposing loop in a function of its own, as in the library: inlined
// into the timed loop, it has fewer registers and spills.
template <std::size_t Axes>
[[gnu::noinline]] std::vector<zelk::Zelk7DofData> widen_transposed(const std::uint8_t* const* runs,
                                                                   std::size_t count) {
  return {TransposedPoints<Axes>(runs, 0), TransposedPoints<Axes>(runs, count)};
}

void traj_get_transpose_floor(benchmark::State& state, const TrajCase& (*make)()) {
  const TrajCase& c = make();
  std::vector<std::vector<std::array<const std::uint8_t*, kAxes>>> runs;
  runs.reserve(c.images.size());
  for (const Bytes& image : c.images) runs.push_back(traj_runs(c, std::span(image)));
  std::vector<std::vector<std::vector<zelk::Zelk7DofData>>> kept(g_copies);
  run_timed(state, [&](std::size_t copy) {
    std::vector<std::vector<zelk::Zelk7DofData>> fresh(c.stored.size());
    for (std::size_t t = 0; t < c.stored.size(); ++t) {
      const std::uint8_t* const* axes = runs[copy][t].data();
      fresh[t] = c.stored[t].axes == kAxes ? widen_transposed<kAxes>(axes, c.stored[t].points)
                                           : widen_transposed<3>(axes, c.stored[t].points);
    }
    kept[copy] = std::move(fresh);
    benchmark::DoNotOptimize(kept[copy].data());
  });
  report_get(state, c.values, sizeof(zelk::Zelk7DofData) * c.points);
}

// ---------------------------------------------------------------------------
// Cam cases.

struct CamCase {
  std::vector<std::vector<zelk::ZelkCamData>> records;  // g_copies copies
  std::vector<std::size_t> starts;                      // first block of each cam's run
  std::size_t values = 0;
  std::vector<Bytes> images;
};

CamCase make_cam_case(std::size_t cams, std::size_t points) {
  CamCase c;
  std::vector<zelk::ZelkCamData> records;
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
    records.push_back(std::move(record));
  }
  c.images = images(kCamGeometry.size);
  for (Bytes& image : c.images)
    zelk::Logic().UpdateCamSettings(image, static_cast<std::int32_t>(records.size()), records);
  c.records.assign(g_copies, records);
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

const std::size_t kCamTable = kCamGeometry.cleared().size;

void cam_update(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  const zelk::Logic logic;
  std::vector<Bytes> out = images(kCamGeometry.size);
  const auto count = static_cast<std::int32_t>(c.starts.size());
  run_timed(state, [&](std::size_t copy) {
    logic.UpdateCamSettings(out[copy], count, c.records[copy]);
    benchmark::DoNotOptimize(out[copy].data());
  });
  report_update(state, c.values, kCamTable);
}

template <class Fresh>
void cam_update_cold(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  const zelk::Logic logic;
  const auto count = static_cast<std::int32_t>(c.starts.size());
  run_timed(state, [&](std::size_t copy) {
    Fresh image(kCamGeometry.size);
    logic.UpdateCamSettings(image, count, c.records[copy]);
    benchmark::DoNotOptimize(&image);
  });
  report_update(state, c.values, kCamTable);
}

void cam_update_conversion_floor(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  std::vector<Bytes> out = images(kCamGeometry.size);
  run_timed(state, [&](std::size_t copy) {
    for (std::size_t i = 0; i < c.starts.size(); ++i) {
      const std::vector<double>& values = c.records[copy][i].camPoints;
      narrow(values.data(), values.size(), out[copy].data() + kCamGeometry.block(c.starts[i]));
    }
    benchmark::DoNotOptimize(out[copy].data());
  });
  report_update(state, c.values, kCamTable);
}

void cam_get(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  const zelk::Logic logic;
  std::vector<std::vector<zelk::ZelkCamData>> kept(g_copies);
  run_timed(state, [&](std::size_t copy) {
    logic.GetCamSettings(c.images[copy], kept[copy]);
    benchmark::DoNotOptimize(kept[copy].data());
  });
  report_get(state, c.values, sizeof(double) * c.values);
}

void cam_get_conversion_floor(benchmark::State& state, const CamCase& (*make)()) {
  const CamCase& c = make();
  std::vector<std::vector<std::unique_ptr<double[]>>> kept(g_copies);
  run_timed(state, [&](std::size_t copy) {
    std::vector<std::unique_ptr<double[]>> fresh(c.starts.size());
    for (std::size_t i = 0; i < c.starts.size(); ++i) {
      const std::size_t n = c.records[copy][i].camPoints.size();
      fresh[i] = std::make_unique_for_overwrite<double[]>(n);
      widen(c.images[copy].data() + kCamGeometry.block(c.starts[i]), n, fresh[i].get());
    }
    kept[copy] = std::move(fresh);
    benchmark::DoNotOptimize(kept[copy].data());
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

#define ZELK_TRAJ_CASE(name, make)                                                    \
  ZELK_BENCH(Traj, name, Update, traj_update, make);                                  \
  ZELK_BENCH(Traj, name, Update_ConversionFloor, traj_update_conversion_floor, make); \
  ZELK_BENCH(Traj, name, Update_TransposeFloor, traj_update_transpose_floor, make);   \
  ZELK_BENCH(Traj, name, Get, traj_get, make);                                        \
  ZELK_BENCH(Traj, name, Get_ConversionFloor, traj_get_conversion_floor, make);       \
  ZELK_BENCH(Traj, name, Get_TransposeFloor, traj_get_transpose_floor, make)

#define ZELK_CAM_CASE(name, make)                                                   \
  ZELK_BENCH(Cam, name, Update, cam_update, make);                                  \
  ZELK_BENCH(Cam, name, Update_ConversionFloor, cam_update_conversion_floor, make); \
  ZELK_BENCH(Cam, name, Get, cam_get, make);                                        \
  ZELK_BENCH(Cam, name, Get_ConversionFloor, cam_get_conversion_floor, make)

ZELK_TRAJ_CASE(FullPool, traj_full_pool);
ZELK_TRAJ_CASE(100Points, traj_100_points);
ZELK_TRAJ_CASE(64Trajectories, traj_64_trajectories);
ZELK_CAM_CASE(FullPool, cam_full_pool);
ZELK_CAM_CASE(64Cams, cam_64_cams);

// The array path, beside the full pool's Update and Get of records.
ZELK_BENCH(Traj, FullPool, UpdateAxes, traj_update_axes, traj_full_pool);
ZELK_BENCH(Traj, FullPool, GetAxes, traj_get_axes, traj_full_pool);

// A tool's first call on a new buffer: the full pools on a fresh mapping.
ZELK_BENCH(Traj, FullPool, Update_ColdImage, traj_update_cold<FreshImage>, traj_full_pool);
ZELK_BENCH(Traj, FullPool, Update_ColdImageBuffer, traj_update_cold<zelk::ImageBuffer>, traj_full_pool);
ZELK_BENCH(Cam, FullPool, Update_ColdImage, cam_update_cold<FreshImage>, cam_full_pool);
ZELK_BENCH(Cam, FullPool, Update_ColdImageBuffer, cam_update_cold<zelk::ImageBuffer>, cam_full_pool);

// NOLINTEND(cert-err58-cpp)

// ---------------------------------------------------------------------------
// The ratio table: the console's report, then, from the same run, each case's
// time over each of its floors' (medians where the run repeats).

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : benchmark::ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (run.error_occurred || !(median || single)) continue;
      times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      medians_ = medians_ || median;
    }
  }

  // BM_x_Floor is a floor of BM_x when Floor names one, with no further '_'.
  void print_ratios() const {
    std::ostream& out = GetOutputStream();
    bool header = false;
    for (const auto& [name, time] : times_) {
      if (is_floor(name)) continue;
      std::ostringstream row;
      row << std::left << std::setw(40) << name << std::right << std::fixed << std::setprecision(3)
          << std::setw(12) << time;
      bool any = false;
      for (const auto& [floor, floor_time] : times_) {
        const std::string_view floor_name(floor);
        if (!floor_name.starts_with(name + "_")) continue;
        const std::string_view which = floor_name.substr(name.size() + 1);
        if (!is_floor(which) || which.find('_') != std::string_view::npos) continue;
        row << "  " << which << " " << std::setprecision(2) << time / floor_time;
        any = true;
      }
      if (!any) continue;
      if (!header) {
        out << "\nEach case's time, in its own unit, and its ratio to each of its floors, from "
            << (medians_ ? "the medians" : "the times") << " of this run:\n";
        header = true;
      }
      out << row.str() << "\n";
    }
  }

 private:
  static bool is_floor(std::string_view name) { return name.ends_with("Floor"); }

  std::map<std::string, double> times_;
  bool medians_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // --zelk_copies=N is this binary's own flag; the rest are Google Benchmark's.
  constexpr std::string_view kCopies = "--zelk_copies=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(kCopies)) {
      g_copies = std::max<std::size_t>(1, std::strtoull(argv[i] + kCopies.size(), nullptr, 10));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
