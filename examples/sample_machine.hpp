// The sample machine: a floor of 4 x 3 tiles in two zones with 8 movers, two
// circles and two ramps. save_user_image saves it, examples/machine.json
// describes the same user image, and the tests start from it; its records
// are written here once.
#pragma once

#include <zelk/zelk.hpp>

#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace sample_machine {

// The tile size of the stand-in factory image, metres.
inline constexpr double kTileSize = 0.24;

inline zelk::ZelkSysConfig system_settings() {
  zelk::ZelkSysConfig system;
  system.OperationMode = 1;
  system.EIPAddress = {192, 168, 1, 20};
  return system;
}

inline zelk::ZelkGlidonConfig mover_settings() {
  zelk::ZelkGlidonConfig movers;
  movers.GlidonType = 1;  // with a nonzero operation mode: one mover per tile
  movers.GlidonCount = 8;
  movers.DefaultZmm = 2.0;
  movers.MaxZSpeed = 0.01;
  return movers;
}

struct Floor {
  zelk::ZelkTavelLayoutBase base;
  std::vector<zelk::ZelkTavelGridPosition> tiles;
  std::vector<zelk::ZelkTavelLinkParams> links;
};

// Tiles numbered 1 to 12 in row order, the first six in zone 1 and the rest
// in zone 2; tile 1 is the master node.
inline Floor floor() {
  Floor floor;
  floor.base.tavelCount = 12;
  floor.base.layoutXSize = 4;
  floor.base.layoutYSize = 3;
  floor.tiles.resize(12);
  floor.links.resize(12);
  for (std::int32_t i = 0; i < 12; ++i) {
    auto& tile = floor.tiles[static_cast<std::size_t>(i)];
    tile.TavelXGridPosition = i % 4;
    tile.TavelYGridPosition = i / 4;
    tile.Logic_ID = i + 1;
    tile.ZoneXID = 1 + i / 6;
    auto& link = floor.links[static_cast<std::size_t>(i)];
    link.tvlID = i + 1;
    link.nodeID = i;
  }
  return floor;
}

inline std::vector<std::int32_t> feedback() { return {3, 5}; }

// Stores the user records in `image` (a user image's bytes) and places the
// movers on tiles of `tile_size` metres.
inline void store_user(const zelk::Logic& logic, std::span<std::uint8_t> image, double tile_size) {
  logic.UpdateSystemSettings(image, system_settings());
  logic.UpdateGlidonSettings(image, mover_settings());
  const Floor f = floor();
  logic.UpdateTavelLayout(image, f.base, f.tiles, f.links);
  logic.UpdateFeedbackSettings(image, feedback());
  logic.FinalizeUserSettings(image, tile_size);
}

// cos and sin of an angle in [0, pi/2] from their Taylor series, nested as
// 1 - x^2/(1*2) * (1 - x^2/(3*4) * (...)): only the basic operations, which are
// exact to the last bit everywhere, where the C runtimes' std::cos and
// std::sin differ in theirs. The sample's images are the same bytes on
// every platform. Nine terms leave an error below 1e-12 at pi/2.
inline double cos_series(double x) {
  double sum = 1.0;
  for (int k = 18; k > 0; k -= 2) sum = 1.0 - x * x / (k * (k - 1)) * sum;
  return sum;
}

inline double sin_series(double x) {
  double sum = 1.0;
  for (int k = 19; k > 1; k -= 2) sum = 1.0 - x * x / (k * (k - 1)) * sum;
  return x * sum;
}

struct Point {
  double x;
  double y;
};

// The point at `turn` (0 to 1) of the way round a circle of radius `radius`:
// each quarter turn from the quarter's own angle, by symmetry.
inline Point on_circle(double radius, double turn) {
  const double quarters = 4.0 * turn;
  const int quarter = static_cast<int>(quarters);
  const double angle = (quarters - quarter) * (std::numbers::pi / 2);
  const double c = radius * cos_series(angle);
  const double s = radius * sin_series(angle);
  switch (quarter % 4) {
    case 0:
      return {c, s};
    case 1:
      return {-s, c};
    case 2:
      return {-c, -s};
    default:
      return {s, -c};
  }
}

// A circle of radius 0.1 m in X and Y, turning once about Z, one point a millisecond.
inline zelk::ZelkTrajectoryData circle_trajectory(std::int32_t id, std::size_t points) {
  zelk::ZelkTrajectoryData trajectory;
  trajectory.trajID = id;
  trajectory.timeIntervalSecs = 0.001;
  trajectory.activeAxis = {true, true, false, false, false, true, false};  // X, Y and Rz
  const std::string label = "circle " + std::to_string(id);
  trajectory.description.assign(label.begin(), label.end());
  trajectory.trajPoints.resize(points);
  for (std::size_t p = 0; p < points; ++p) {
    const double turn = static_cast<double>(p) / static_cast<double>(points);
    const Point at = on_circle(0.1, turn);
    trajectory.trajPoints[p].posData = {at.x, at.y, 0, 0, 0, 2.0 * std::numbers::pi * turn, 0};
  }
  return trajectory;
}

// A ramp from 0 towards 1, one value a millimetre.
inline zelk::ZelkCamData ramp_cam(std::int32_t id, std::size_t values) {
  zelk::ZelkCamData cam;
  cam.camID = id;
  cam.posIntervalm = 0.001;
  cam.velFactor = 1.0;
  cam.accelFactor = 0.5;
  const std::string label = "ramp " + std::to_string(id);
  cam.description.assign(label.begin(), label.end());
  cam.camPoints.resize(values);
  for (std::size_t p = 0; p < values; ++p)
    cam.camPoints[p] = static_cast<double>(p) / static_cast<double>(values);
  return cam;
}

inline std::vector<zelk::ZelkTrajectoryData> trajectories() {
  return {circle_trajectory(1, 5000), circle_trajectory(2, 1024)};
}

inline std::vector<zelk::ZelkCamData> cams() { return {ramp_cam(1, 2000), ramp_cam(2, 10)}; }

}  // namespace sample_machine
