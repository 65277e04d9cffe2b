// The parts of the configuration check, one per kind of image.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "check/findings.hpp"
#include "zelk/user_image/records.hpp"

namespace zelk::detail::check {

using Bytes = std::span<const std::uint8_t>;

// A trajectory's axes by axis_id, as messages name them.
inline constexpr std::array<const char*, 7> kAxisNames{"X", "Y", "Z", "RX", "RY", "RZ", "7th"};

// One speed limit of the movers as the trajectories are checked against it:
// its value when it is set and usable, otherwise why it is not.
struct SpeedLimit {
  const char* name;  // the record field: "MaxZSpeed"
  const char* unit;  // "m/s", "rad/s"
  std::optional<double> value;
  std::string unset;  // why there is no value: "MaxZSpeed is 0 (not set)"
};

// The limits that a user image (and its factory image) set for the movers.
struct MoverLimits {
  SpeedLimit xy{"MaxXYSpeedRO", "m/s", {}, {}};
  SpeedLimit z{"MaxZSpeed", "m/s", {}, {}};
  SpeedLimit rxy{"MaxRxySpeed", "rad/s", {}, {}};
  SpeedLimit rz{"MaxRzSpeed", "rad/s", {}, {}};
};

// The factory image on its own: its tile size. Gives the sizes that
// GetExtVars reads from it.
ZelkExtVars check_factory_image(Bytes factory, Findings& findings);

// The user image, with the factory image and its sizes where there is one;
// gives the mover limits for the motion tables.
MoverLimits check_user_image(Bytes user, std::optional<Bytes> factory, const ZelkExtVars* sizes,
                             Findings& findings);

// One motion table: a trajectory or cam table image, or one block of a
// v1.13 image. `limits` are the user image's, where one was given.
void check_motion_table(const ImageFields& table, bool trajectories, const std::optional<MoverLimits>& limits,
                        Findings& findings);

// The table's block runs as the descriptors store them: runs that reach
// outside the pool, and runs inside it that share a block.
// True when the runs are sound, so that the table's Get may read it; false
// when a finding was added, and the Get is not asked.
bool check_pool_runs(const ImageFields& table, bool trajectories, Findings& findings);

}  // namespace zelk::detail::check
