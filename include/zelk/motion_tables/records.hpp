// Records that carry the trajectory and cam tables.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zelk {

// One trajectory point: its value on each of the seven axes.
struct Zelk7DofData {
  std::array<double, 7> posData{};  // MAXDOF values, indexed by axis
};

struct ZelkTrajectoryData {
  std::int32_t trajID = 0;
  double timeIntervalSecs = 0.0;
  std::int32_t motionAxisMode = 0;
  std::array<bool, 7> activeAxis{};       // true: the axis's values are stored
  std::vector<std::uint8_t> description;  // at most 200 bytes are stored
  std::vector<Zelk7DofData> trajPoints;
};

struct ZelkCamData {
  std::int32_t camID = 0;
  double posIntervalm = 0.0;
  double accelFactor = 0.0;
  double velFactor = 0.0;
  std::vector<std::uint8_t> description;  // at most 200 bytes are stored
  std::vector<double> camPoints;
};

}  // namespace zelk
