// Valid images made by the library itself, for the fuzz targets and the
// corruption sweep to start from: every count, descriptor and link record
// holds what an Update stores, so that a single changed byte is the only fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>
#include <zelk/zelk.hpp>

namespace zelk::sample {

// A factory image with a tile size, mover sizes and the two XY limits.
inline void fill_factory(std::span<std::uint8_t> factory) {
  write_field(factory, find_field(ImageKind::factory, "tavel_size"), 0.24);
  write_field(factory, find_field(ImageKind::factory, "max_xy_accel"), 20.0);
  write_field(factory, find_field(ImageKind::factory, "max_xy_speed"), 2.5);
  for (int i = 0; i < Vorn_Constants::MAXMOVERSHAPE; ++i) {
    const std::string index = std::string("[") + std::to_string(i) + "]";
    write_field(factory, find_field(ImageKind::factory, "glidon_size_x" + index), 0.1 + 0.01 * i);
    write_field(factory, find_field(ImageKind::factory, "glidon_size_y" + index), 0.2 + 0.01 * i);
  }
}

// A finalized user image: system settings, eight movers of one type, a floor
// of `tiles` tiles whose link records name them (tile 3 the master node), and
// a feedback list of three codes.
inline void fill_user(const Logic& logic, std::span<std::uint8_t> user, std::span<const std::uint8_t> factory,
                      std::int32_t tiles = 12) {
  ZelkSysConfig system;
  system.OperationMode = 1;
  system.ControlMode = 2;
  system.FieldbusType = 3;
  system.FbDeviceName = 4;
  system.EIPAddress = {192, 168, 1, 20};
  system.XIDMode = 5;
  system.SysUnitType = 6;
  system.FbInterfaceType = 7;
  system.SystemSyncMode = 8;
  logic.UpdateSystemSettings(user, system);

  ZelkGlidonConfig movers;
  movers.GlidonType = 1;
  movers.GlidonCount = 8;
  movers.CGScalingFactor = 3;
  movers.DefaultZmm = 2.5;
  movers.DefaultRXmr = 1.25;
  movers.MaxZSpeed = 0.5;
  movers.MaxRxySpeed = 0.75;
  movers.MaxRzSpeed = 1.5;
  movers.MaxEstopAccel = 30.0;
  logic.UpdateGlidonSettings(user, movers);

  ZelkTavelLayoutBase floor{tiles, 4, 3, 0.5};
  std::vector<ZelkTavelGridPosition> grid(static_cast<std::size_t>(tiles));
  std::vector<ZelkTavelLinkParams> links(static_cast<std::size_t>(tiles));
  for (std::int32_t i = 0; i < tiles; ++i) {
    auto& tile = grid[static_cast<std::size_t>(i)];
    tile.TavelXGridPosition = i % 4;
    tile.TavelYGridPosition = i / 4;
    tile.Logic_ID = i + 1;
    tile.ZoneXID = 10 + i % 3;
    auto& link = links[static_cast<std::size_t>(i)];
    link.tvlID = i + 1;
    link.clusterID = 1;
    link.nodeID = i == 2 ? 0 : i + 1;
    link.stepNum = i;
    for (std::size_t w = 0; w < link.data.size(); ++w) link.data[w] = static_cast<std::int32_t>(w) * (i + 1);
  }
  logic.UpdateTavelLayout(user, floor, grid, links);

  const std::vector<std::int32_t> feedback{11, -12, 13};
  logic.UpdateFeedbackSettings(user, feedback);

  ZelkExtVars ext;
  logic.GetExtVars(user, factory, ext);
  logic.FinalizeUserSettings(user, ext.tavelSize);
}

inline std::vector<std::uint8_t> text(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

inline ZelkTrajectoryData trajectory(std::int32_t id, std::size_t points, std::array<bool, 7> axes,
                                     std::size_t description = 5) {
  ZelkTrajectoryData t;
  t.trajID = id;
  t.timeIntervalSecs = 0.001 * id;
  t.motionAxisMode = 100 + id;
  t.activeAxis = axes;
  t.description = text(description, static_cast<std::uint8_t>('a' + id));
  t.trajPoints.resize(points);
  for (std::size_t p = 0; p < points; ++p) {
    for (std::size_t a = 0; a < 7; ++a)
      t.trajPoints[p].posData[a] = static_cast<double>(p) * 0.5 + static_cast<double>(a) + id * 0.125;
  }
  return t;
}

inline ZelkCamData cam(std::int32_t id, std::size_t values, std::size_t description = 5) {
  ZelkCamData c;
  c.camID = id;
  c.posIntervalm = 0.1 * id;
  c.accelFactor = 2.0 + id;
  c.velFactor = 3.0 + id;
  c.description = text(description, static_cast<std::uint8_t>('A' + id));
  c.camPoints.resize(values);
  for (std::size_t p = 0; p < values; ++p) c.camPoints[p] = static_cast<double>(p) * 0.25 - id;
  return c;
}

// A few small trajectories: runs of one and two blocks, a trajectory of no
// points, one with no stored axis, and one with every axis and a full description.
inline std::vector<ZelkTrajectoryData> trajectories() {
  return {trajectory(1, 3, {true, false, true, false, false, false, false}),
          trajectory(2, 1025, {false, true, false, false, false, false, false}),
          trajectory(3, 0, {false, false, false, true, true, false, false}), trajectory(4, 10, {}),
          trajectory(5, 2, {true, true, true, true, true, true, true}, 200)};
}

// Runs that end exactly at the pool's last block (7 x 255, 3 x 1, 4 x 1),
// then a trajectory that the pool-full stop leaves in its descriptor.
inline std::vector<ZelkTrajectoryData> boundary_trajectories() {
  return {trajectory(1, std::size_t{255} * 1024, {true, true, true, true, true, true, true}),
          trajectory(2, 1024, {true, false, true, false, true, false, false}),
          trajectory(3, 1, {true, true, true, true, false, false, false}),
          trajectory(4, 1, {false, true, false, false, false, true, false})};
}

inline std::vector<ZelkCamData> cams() { return {cam(1, 1024), cam(2, 1025), cam(3, 0), cam(4, 5, 200)}; }

// Cams that fill the pool to its last block, then one the pool-full stop leaves.
inline std::vector<ZelkCamData> boundary_cams() {
  return {cam(1, std::size_t{200} * 1024), cam(2, std::size_t{55} * 1024 + 1), cam(3, 1)};
}

}  // namespace zelk::sample
