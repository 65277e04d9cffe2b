// Fuzz target: a v1.13 combined image: GetTrajectorySettingsV113 and GetCamSettingsV113 on its two blocks.
#include "table_gets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zelk::fuzz::table_gets(zelk::ImageKind::v113, data, size);
}
