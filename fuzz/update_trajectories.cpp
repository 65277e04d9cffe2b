// Fuzz target: UpdateTrajectorySettings and UpdateTrajectorySettingsV113.
#include "update_tables.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // True selects trajectory layouts and records for both images; the patterns are computed only
  // once.
  static zelk::fuzz::TableUpdates target(zelk::ImageKind::trajectory, true);
  return zelk::fuzz::checked([&] { return target.run(data, size); });
}
