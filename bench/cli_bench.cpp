// `zelk dump` and `zelk build` of a full trajectory table beside their floors.
//
// The table holds one trajectory of 262144 points on all 7 axes: the whole
// pool, 1835008 values. The floors do only the number work that no
// implementation avoids: formatting the same float32 values as shortest
// decimals with std::to_chars (dump), and reading them back with
// std::from_chars (build), in one buffer with one separator per value.
// Each case reports the values as items, so the rates compare as the times do.

#ifdef ZELK_BENCH_CLI

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "documents/document.hpp"
#include "zelk/zelk.hpp"

namespace {

constexpr std::size_t kPoints = 262144;
constexpr std::size_t kAxes = 7;
constexpr std::size_t kValues = kPoints * kAxes;

// Values with the digits of measured positions: up to 8 significant digits.
std::vector<float> values() {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> position(-2.0F, 2.0F);
  std::vector<float> out(kValues);
  for (float& v : out) v = position(rng);
  return out;
}

const zelk::cli::Image& full_table() {
  static const zelk::cli::Image image = [] {
    const std::vector<float> v = values();
    zelk::ZelkTrajectoryData t;
    t.trajID = 1;
    t.timeIntervalSecs = 0.001;
    t.activeAxis = {true, true, true, true, true, true, true};
    t.trajPoints.resize(kPoints);
    for (std::size_t p = 0; p < kPoints; ++p) {
      for (std::size_t a = 0; a < kAxes; ++a)
        t.trajPoints[p].posData[a] = static_cast<double>(v[p * kAxes + a]);
    }
    zelk::cli::Image out{"full.bin", zelk::ImageKind::trajectory,
                         zelk::cli::Bytes(zelk::Vorn_Constants::ZelkTrajSize)};
    zelk::Logic{}.UpdateTrajectorySettings(out.bytes, 1, std::span(&t, 1));
    return out;
  }();
  return image;
}

void BM_Cli_FullTrajectory_Dump(benchmark::State& state) {
  const zelk::cli::Image& image = full_table();
  for (auto _ : state) {
    std::string document = zelk::cli::dump_text(image, nullptr);
    benchmark::DoNotOptimize(document.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}
BENCHMARK(BM_Cli_FullTrajectory_Dump)->Unit(benchmark::kMillisecond);

void BM_Cli_FullTrajectory_Dump_Floor(benchmark::State& state) {
  const std::vector<float> v = values();
  for (auto _ : state) {
    std::string text;
    text.reserve(1 << 16);
    char buffer[32];
    for (const float value : v) {
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
      text.append(buffer, end);
      text += ',';
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}
BENCHMARK(BM_Cli_FullTrajectory_Dump_Floor)->Unit(benchmark::kMillisecond);

void BM_Cli_FullTrajectory_Build(benchmark::State& state) {
  const std::string document = zelk::cli::dump_text(full_table(), nullptr);
  const zelk::cli::BuildOptions options;
  for (auto _ : state) {
    std::vector<zelk::cli::BuiltImage> built = zelk::cli::build_document("full.json", document, options);
    benchmark::DoNotOptimize(built.front().bytes.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}
BENCHMARK(BM_Cli_FullTrajectory_Build)->Unit(benchmark::kMillisecond);

void BM_Cli_FullTrajectory_Build_Floor(benchmark::State& state) {
  std::string text;
  char buffer[32];
  for (const float value : values()) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    text.append(buffer, end);
    text += ',';
  }
  std::vector<float> out(kValues);
  for (auto _ : state) {
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (float& value : out) {
      at = std::from_chars(at, end, value).ptr + 1;  // and the separator
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}
BENCHMARK(BM_Cli_FullTrajectory_Build_Floor)->Unit(benchmark::kMillisecond);

}  // namespace

#endif  // ZELK_BENCH_CLI
