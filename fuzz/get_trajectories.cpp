// Fuzz target: a trajectory table image: GetTrajectorySettings.
#include "table_gets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zelk::fuzz::table_gets(zelk::ImageKind::trajectory, data, size);
}
