// The user configuration image operations, on a laid-out floor of 200 tiles
// and 150 movers. Items are the records or elements that one call transfers;
// bytes are the image bytes of the fields that it writes or reads, summed
// from the layout declarations.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/image_layouts.hpp"
#include "zelk/zelk.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace uc = zelk::detail::user_config;
namespace fc = zelk::detail::factory_config;

constexpr std::int32_t kTiles = 200;
constexpr std::int32_t kMovers = 150;
constexpr double kTavelSize = 0.24;

template <class... Fields>
constexpr std::int64_t bytes_of(Fields... fields) {
  return static_cast<std::int64_t>((fields.size + ... + 0));
}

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
  floor.tiles.resize(kTiles);
  floor.links.resize(kTiles);
  for (std::int32_t i = 0; i < kTiles; ++i) {
    zelk::ZelkTavelGridPosition& tile = floor.tiles[static_cast<std::size_t>(i)];
    tile.TavelXGridPosition = i % 20;
    tile.TavelYGridPosition = i / 20;
    tile.Logic_ID = i + 1;
    tile.ZoneXID = 1 + i / 50;
    zelk::ZelkTavelLinkParams& link = floor.links[static_cast<std::size_t>(i)];
    link.tvlID = i + 1;
    link.nodeID = i;
    link.stepNum = 4;
    for (std::size_t w = 0; w < link.data.size(); ++w) link.data[w] = static_cast<std::int32_t>(w);
  }
  return floor;
}

const Floor& floor_200() {
  static const Floor floor = make_floor();
  return floor;
}

// A user image with every block written and finalized, and a factory image.
const Bytes& user_image() {
  static const Bytes image = [] {
    const zelk::Logic logic;
    Bytes bytes(zelk::Vorn_Constants::ZelkUCSize);
    logic.UpdateSystemSettings(bytes, system_settings());
    logic.UpdateGlidonSettings(bytes, glidon_settings());
    const Floor& floor = floor_200();
    logic.UpdateTavelLayout(bytes, floor.basic, floor.tiles, floor.links);
    const std::int32_t feedback[] = {1, 2, 3, 4, 5, 6, 7};
    logic.UpdateFeedbackSettings(bytes, feedback);
    logic.FinalizeUserSettings(bytes, kTavelSize);
    return bytes;
  }();
  return image;
}

const Bytes& factory_image() {
  static const Bytes image(zelk::Vorn_Constants::ZelkFCSize);
  return image;
}

void BM_User_UpdateSystemSettings(benchmark::State& state) {
  const zelk::Logic logic;
  Bytes image = user_image();
  const zelk::ZelkSysConfig settings = system_settings();
  for (auto _ : state) {
    logic.UpdateSystemSettings(image, settings);
    benchmark::ClobberMemory();
  }
  report(
      state, 1,
      bytes_of(uc::operation_mode, uc::control_mode, uc::fieldbus_type, uc::system_sync_mode,
               uc::fb_interface_type, uc::fb_device_name, uc::xid_mode, uc::sys_unit_type, uc::eip_address));
}
BENCHMARK(BM_User_UpdateSystemSettings);

void BM_User_GetSystemSettings(benchmark::State& state) {
  const zelk::Logic logic;
  const Bytes& image = user_image();
  zelk::ZelkSysConfig settings;
  for (auto _ : state) {
    logic.GetSystemSettings(image, settings);
    benchmark::DoNotOptimize(settings);
  }
  report(
      state, 1,
      bytes_of(uc::operation_mode, uc::control_mode, uc::fieldbus_type, uc::system_sync_mode,
               uc::fb_interface_type, uc::fb_device_name, uc::xid_mode, uc::sys_unit_type, uc::eip_address));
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
  report(state, 1,
         bytes_of(uc::glidon_count, uc::max_z_speed, uc::max_rx_speed, uc::max_ry_speed, uc::max_rz_speed,
                  uc::default_z, uc::default_rx, uc::default_ry, uc::default_rz, uc::cg_scaling_factor,
                  uc::max_estop_accel, uc::glidon_type));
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
  report(state, 1,
         bytes_of(uc::glidon_count, uc::glidon_type[0], uc::max_z_speed, uc::max_ry_speed, uc::max_rz_speed,
                  uc::default_z, uc::default_rx, uc::default_ry, uc::default_rz, uc::cg_scaling_factor,
                  uc::max_estop_accel, uc::default_xy_accel, uc::default_xy_speed, fc::max_xy_accel,
                  fc::max_xy_speed));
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
  report(state, static_cast<std::int64_t>(fc::glidon_size_x.count),
         bytes_of(fc::tavel_size, fc::glidon_size_x, fc::glidon_size_y));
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
         bytes_of(uc::tavel_count, uc::layout_x_size, uc::layout_y_size, uc::gap_pair, uc::tavel_grid_block,
                  uc::tavel_link_block));
}
BENCHMARK(BM_User_UpdateTavelLayout);

void BM_User_GetTavelLayout(benchmark::State& state) {
  const zelk::Logic logic;
  const Bytes& image = user_image();
  zelk::ZelkTavelLayoutBase basic;
  std::vector<zelk::ZelkTavelGridPosition> tiles;
  for (auto _ : state) {
    logic.GetTavelLayout(image, basic, tiles);
    benchmark::DoNotOptimize(tiles.data());
  }
  // The grid, and the ids and zone word of each link record.
  report(state, kTiles,
         bytes_of(uc::tavel_count, uc::layout_x_size, uc::layout_y_size, uc::gap_position,
                  uc::tavel_grid_block) +
             kTiles * bytes_of(zelk::detail::tile_link::tvl_id, zelk::detail::tile_link::node_id,
                               zelk::detail::tile_link::zone_id));
}
BENCHMARK(BM_User_GetTavelLayout);

void BM_User_FinalizeUserSettings(benchmark::State& state) {
  const zelk::Logic logic;
  Bytes image = user_image();
  for (auto _ : state) {
    logic.FinalizeUserSettings(image, kTavelSize);
    benchmark::ClobberMemory();
  }
  report(state, kMovers,
         bytes_of(uc::glidon_count, uc::tavel_count, uc::glidon_type[0], uc::operation_mode,
                  uc::finalize_scalar, uc::finalize_word, uc::glidon_init_block) +
             kMovers * bytes_of(uc::tavel_grid_x[0], uc::tavel_grid_y[0]));
}
BENCHMARK(BM_User_FinalizeUserSettings);

void BM_User_UpdateFeedbackSettings(benchmark::State& state) {
  const zelk::Logic logic;
  Bytes image = user_image();
  const std::int32_t codes[] = {1, 2, 3, 4, 5, 6, 7};
  for (auto _ : state) {
    logic.UpdateFeedbackSettings(image, codes);
    benchmark::ClobberMemory();
  }
  report(state, 7, bytes_of(uc::feedback_count, uc::feedback_block));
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
  report(state, 7, bytes_of(uc::feedback_count, uc::feedback_block));
}
BENCHMARK(BM_User_GetFeedbackSettings);

}  // namespace
