// Records that carry the trajectory and cam tables.
//
// Written by zelk_generate_headers from zelk/records.def and zelk/constants.def: edit those and
// regenerate (cmake --build --preset default --target zelk_regenerate_headers), never this file.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zelk/constants.hpp"

namespace zelk {

/// One trajectory point: its value on each axis.
struct Zelk7DofData {
  /// the point's value on each axis, indexed by axis
  std::array<double, Vorn_Constants::MAXDOF> posData{};
};

/// One trajectory: points at a fixed time interval, with the values of its active axes stored.
struct ZelkTrajectoryData {
  /// the trajectory's identifier
  std::int32_t trajID = 0;
  /// time between consecutive points, seconds
  double timeIntervalSecs = 0.0;
  /// mode word
  std::int32_t motionAxisMode = 0;
  /// one flag per axis; true: the axis's values are stored
  std::array<bool, Vorn_Constants::MAXDOF> activeAxis{};
  /// description bytes; at most Vorn_Constants::MAXTRJLABELSIZE bytes are stored
  std::vector<std::uint8_t> description;
  /// the points in time order, one value per axis
  std::vector<Zelk7DofData> trajPoints;
};

/// One cam: values at a fixed position step.
struct ZelkCamData {
  /// the cam's identifier
  std::int32_t camID = 0;
  /// position step between consecutive values, metres
  double posIntervalm = 0.0;
  /// acceleration factor
  double accelFactor = 0.0;
  /// velocity factor
  double velFactor = 0.0;
  /// description bytes; at most Vorn_Constants::MAXTRJLABELSIZE bytes are stored
  std::vector<std::uint8_t> description;
  /// the cam's values, one per position step
  std::vector<double> camPoints;
};

}  // namespace zelk
