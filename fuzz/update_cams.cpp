// Fuzz target: UpdateCamSettings and UpdateCamSettingsV113.
#include "update_tables.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first input and kept; run() refills the chosen image before each use.
  static zelk::fuzz::TableUpdates target(zelk::ImageKind::cam, false);
  return zelk::fuzz::checked([&] { return target.run(data, size); });
}
