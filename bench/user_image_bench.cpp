// The user configuration image operations, on a laid-out floor of 200 tiles
// and 150 movers. Items are the records or elements that one call transfers;
// bytes are the image bytes of the fields that it writes or reads, summed
// from the layout declarations.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench_layout.hpp"
#include "zelk/zelk.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using zelk::bench::bytes_of;
constexpr zelk::ImageKind kUser = zelk::ImageKind::user;
constexpr zelk::ImageKind kFactory = zelk::ImageKind::factory;

// Both counts are the library's limits, so the layout and finalize benchmarks run on the largest
// floor and mover set it declares.
constexpr std::int32_t kTiles = zelk::Vorn_Constants::MAXTILE;
constexpr std::int32_t kMovers = zelk::Vorn_Constants::MAXMOVER;
constexpr double kTavelSize = 0.24;

// Takes the items and bytes of one call. The library expects totals for the whole run and divides
// them by the elapsed time, so each is multiplied by the iteration count: 200 tiles over 1000
// iterations gives 200000 items. Call it after the timed loop, when that count is final.
void report(benchmark::State& state, std::int64_t items, std::int64_t bytes) {
  const auto iterations = static_cast<std::int64_t>(state.iterations());
  state.SetItemsProcessed(iterations * items);
  state.SetBytesProcessed(iterations * bytes);
}

zelk::ZelkSysConfig system_settings() {
  zelk::ZelkSysConfig settings;
  settings.OperationMode = 1;
  settings.ControlMode = 2;
  settings.EIPAddress = {192, 168, 1, 20};
  return settings;
}

// GlidonCount must stay equal to kMovers, because the finalize benchmark reports kMovers items per
// call.
zelk::ZelkGlidonConfig glidon_settings() {
  zelk::ZelkGlidonConfig settings;
  settings.GlidonType = 1;
  settings.GlidonCount = kMovers;
  settings.DefaultZmm = 2.0;
  settings.MaxZSpeed = 0.01;
  return settings;
}

// A floor of 20 x 10 tiles; tile 1 is the master node.
struct Floor {
  // The two vectors run in parallel: tiles[i] and links[i] describe the same tile, and both hold
  // tavelCount entries.
  zelk::ZelkTavelLayoutBase basic;
  std::vector<zelk::ZelkTavelGridPosition> tiles;
  std::vector<zelk::ZelkTavelLinkParams> links;
};

Floor make_floor() {
  Floor floor;
  floor.basic.tavelCount = kTiles;
  floor.basic.layoutXSize = 20;
  floor.basic.layoutYSize = 10;
  floor.basic.gapXPosition = 0.5;
  // Sized before the loop, which takes references to elements by index and appends nothing.
  floor.tiles.resize(kTiles);
  floor.links.resize(kTiles);
  for (std::int32_t i = 0; i < kTiles; ++i) {
    zelk::ZelkTavelGridPosition& tile = floor.tiles[static_cast<std::size_t>(i)];
    // Row by row, with 20 matching layoutXSize: i = 47 gives column 7, row 2, and the last tile, i
    // = 199, gives column 19, row 9.
    tile.TavelXGridPosition = i % 20;
    tile.TavelYGridPosition = i / 20;
    tile.Logic_ID = i + 1;
    // Integer division makes zones of 50 tiles: i = 0 to 49 fall in zone 1, i = 150 to 199 in zone
    // 4.
    tile.ZoneXID = 1 + i / 50;
    zelk::ZelkTavelLinkParams& link = floor.links[static_cast<std::size_t>(i)];
    // The same one-based id as Logic_ID, while nodeID counts from zero, so tile 1 gets node 0.
    link.tvlID = i + 1;
    link.nodeID = i;
    link.stepNum = 4;
    for (std::size_t w = 0; w < link.data.size(); ++w) link.data[w] = static_cast<std::int32_t>(w);
  }
  return floor;
}

// Built on the first call and then shared. Callers fetch it before their timed loop, so building
// the floor is not measured.
const Floor& floor_200() {
  static const Floor floor = make_floor();
  return floor;
}

// A user image with every block written and finalized, and a factory image.
const Bytes& user_image() {
  // A lambda called on the spot fills the image once and lets the static be const. Benchmarks that
  // write take their own copy; those that read use this one directly.
  static const Bytes image = [] {
    const zelk::Logic logic;
    // The vector starts zeroed, so bytes that no step below writes stay zero.
    Bytes bytes(zelk::Vorn_Constants::ZelkUCSize);
    logic.UpdateSystemSettings(bytes, system_settings());
    logic.UpdateGlidonSettings(bytes, glidon_settings());
    const Floor& floor = floor_200();
    logic.UpdateTavelLayout(bytes, floor.basic, floor.tiles, floor.links);
    const std::int32_t feedback[] = {1, 2, 3, 4, 5, 6, 7};
    logic.UpdateFeedbackSettings(bytes, feedback);
    // Finalizing comes last because it works from the mover count, tile count, operation mode and
    // tile grid that the steps above store.
    logic.FinalizeUserSettings(bytes, kTavelSize);
    return bytes;
  }();
  return image;
}

// Only the size matters here: the contents are all zero, so the Gets that take this image read
// zeros as its limits and sizes.
const Bytes& factory_image() {
  static const Bytes image(zelk::Vorn_Constants::ZelkFCSize);
  return image;
}

void BM_User_UpdateSystemSettings(benchmark::State& state) {
  const zelk::Logic logic;
  // The Update writes in place, so it works on a copy made outside the timed loop, leaving the
  // shared image unchanged for the other benchmarks.
  Bytes image = user_image();
  const zelk::ZelkSysConfig settings = system_settings();
  for (auto _ : state) {
    logic.UpdateSystemSettings(image, settings);
    // Makes the compiler treat memory as observed, so the image writes cannot be dropped or merged
    // across iterations although nothing here reads them.
    benchmark::ClobberMemory();
  }
  report(
      state, 1,
      bytes_of(kUser, {"operation_mode", "control_mode", "fieldbus_type", "system_sync_mode",
                       "fb_interface_type", "fb_device_name", "xid_mode", "sys_unit_type", "eip_address"}));
}
// Registration happens during static initialization; the body, and with it the first call of
// user_image(), runs only when the benchmark is run.
BENCHMARK(BM_User_UpdateSystemSettings);

void BM_User_GetSystemSettings(benchmark::State& state) {
  const zelk::Logic logic;
  const Bytes& image = user_image();
  zelk::ZelkSysConfig settings;
  for (auto _ : state) {
    logic.GetSystemSettings(image, settings);
    // Counts as a use of the record, so the compiler cannot discard the Get's result.
    benchmark::DoNotOptimize(settings);
  }
  report(
      state, 1,
      bytes_of(kUser, {"operation_mode", "control_mode", "fieldbus_type", "system_sync_mode",
                       "fb_interface_type", "fb_device_name", "xid_mode", "sys_unit_type", "eip_address"}));
}
BENCHMARK(BM_User_GetSystemSettings);

void BM_User_UpdateGlidonSettings(benchmark::State& state) {
  const zelk::Logic logic;
  Bytes image = user_image();
  const zelk::ZelkGlidonConfig settings = glidon_settings();
  for (auto _ : state) {
    logic.UpdateGlidonSettings(image, settings);
    benchmark::ClobberMemory();
  }
  // The whole glidon_type array is counted here, whereas the Get below counts only its first
  // element.
  report(state, 1,
         bytes_of(kUser, {"glidon_count", "max_z_speed", "max_rx_speed", "max_ry_speed", "max_rz_speed",
                          "default_z", "default_rx", "default_ry", "default_rz", "cg_scaling_factor",
                          "max_estop_accel", "glidon_type"}));
}
BENCHMARK(BM_User_UpdateGlidonSettings);

void BM_User_GetGlidonSettings(benchmark::State& state) {
  const zelk::Logic logic;
  const Bytes& image = user_image();
  const Bytes& factory = factory_image();
  zelk::ZelkGlidonConfig settings;
  for (auto _ : state) {
    logic.GetGlidonSettings(image, factory, settings);
    benchmark::DoNotOptimize(settings);
  }
  // Field names are looked up per image kind, so the user and factory bytes are summed separately
  // and then added.
  report(state, 1,
         bytes_of(kUser, {"glidon_count", "glidon_type[0]", "max_z_speed", "max_ry_speed", "max_rz_speed",
                          "default_z", "default_rx", "default_ry", "default_rz", "cg_scaling_factor",
                          "max_estop_accel", "default_xy_accel", "default_xy_speed"}) +
             bytes_of(kFactory, {"max_xy_accel", "max_xy_speed"}));
}
BENCHMARK(BM_User_GetGlidonSettings);

void BM_User_GetExtVars(benchmark::State& state) {
  const zelk::Logic logic;
  const Bytes& image = user_image();
  const Bytes& factory = factory_image();
  zelk::ZelkExtVars ext;
  for (auto _ : state) {
    logic.GetExtVars(image, factory, ext);
    benchmark::DoNotOptimize(ext);
  }
  // The item count comes from the layout's own element count for glidon_size_x, so it follows a
  // change to that declaration.
  report(state, static_cast<std::int64_t>(zelk::bench::entry(kFactory, "glidon_size_x").count),
         bytes_of(kFactory, {"tavel_size", "glidon_size_x", "glidon_size_y"}));
}
BENCHMARK(BM_User_GetExtVars);

void BM_User_UpdateTavelLayout(benchmark::State& state) {
  const zelk::Logic logic;
  Bytes image = user_image();
  const Floor& floor = floor_200();
  for (auto _ : state) {
    logic.UpdateTavelLayout(image, floor.basic, floor.tiles, floor.links);
    benchmark::ClobberMemory();
  }
  report(state, kTiles,
         bytes_of(kUser, {"tavel_count", "layout_x_size", "layout_y_size", "gap_pair", "tavel_grid_x",
                          "tavel_grid_y", "tavel_link"}));
}
BENCHMARK(BM_User_UpdateTavelLayout);

void BM_User_GetTavelLayout(benchmark::State& state) {
  const zelk::Logic logic;
  const Bytes& image = user_image();
  zelk::ZelkTavelLayoutBase basic;
  // Declared outside the loop so that any capacity the vector keeps carries over to the next
  // iteration.
  std::vector<zelk::ZelkTavelGridPosition> tiles;
  for (auto _ : state) {
    logic.GetTavelLayout(image, basic, tiles);
    benchmark::DoNotOptimize(tiles.data());
  }
  // The grid, and the ids and zone word of each link record.
  report(state, kTiles,
         bytes_of(kUser, {"tavel_count", "layout_x_size", "layout_y_size", "gap_position", "tavel_grid_x",
                          "tavel_grid_y"}) +
             kTiles * bytes_of(kUser, {"tavel_link[0].tvl_id", "tavel_link[0].node_id",
                                       "tavel_link[0].config_words[127]"}));
}
BENCHMARK(BM_User_GetTavelLayout);

void BM_User_FinalizeUserSettings(benchmark::State& state) {
  const zelk::Logic logic;
  // This copy is already finalized; each iteration finalizes it again from the same inputs and
  // tile size, so the work stays the same.
  Bytes image = user_image();
  for (auto _ : state) {
    logic.FinalizeUserSettings(image, kTavelSize);
    benchmark::ClobberMemory();
  }
  // Grid bytes are counted as one x and one y per mover, 150 pairs rather than the full grid of
  // 200.
  report(state, kMovers,
         bytes_of(kUser, {"glidon_count", "tavel_count", "glidon_type[0]", "operation_mode",
                          "finalize_scalar", "finalize_word", "glidon_init_x", "glidon_init_y"}) +
             kMovers * bytes_of(kUser, {"tavel_grid_x[0]", "tavel_grid_y[0]"}));
}
BENCHMARK(BM_User_FinalizeUserSettings);

void BM_User_UpdateFeedbackSettings(benchmark::State& state) {
  const zelk::Logic logic;
  Bytes image = user_image();
  // Seven codes fill the batch that the report counts, and they equal those already in the image,
  // so its contents do not change between iterations.
  const std::int32_t codes[] = {1, 2, 3, 4, 5, 6, 7};
  for (auto _ : state) {
    logic.UpdateFeedbackSettings(image, codes);
    benchmark::ClobberMemory();
  }
  report(state, zelk::Vorn_Constants::MAXERRCODEBATCH, bytes_of(kUser, {"feedback_count", "feedback_codes"}));
}
BENCHMARK(BM_User_UpdateFeedbackSettings);

void BM_User_GetFeedbackSettings(benchmark::State& state) {
  const zelk::Logic logic;
  const Bytes& image = user_image();
  std::vector<std::int32_t> codes;
  for (auto _ : state) {
    logic.GetFeedbackSettings(image, codes);
    benchmark::DoNotOptimize(codes.data());
  }
  // The full batch is the right item count because user_image() stored seven codes.
  report(state, zelk::Vorn_Constants::MAXERRCODEBATCH, bytes_of(kUser, {"feedback_count", "feedback_codes"}));
}
BENCHMARK(BM_User_GetFeedbackSettings);

}  // namespace
