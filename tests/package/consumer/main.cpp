/*
 * Round-trips a settings record through an image buffer and exits with 0 only if the values return
 * and an empty image is refused with the library's out_of_range.
 */
#include <zelk/zelk.hpp>

#include <cstdio>
#include <vector>

int main() {
  std::vector<std::uint8_t> image(zelk::Vorn_Constants::ZelkUCSize);
  zelk::ZelkSysConfig settings;
  settings.OperationMode = 7;
  const zelk::Logic logic;
  logic.UpdateSystemSettings(image, settings);
  zelk::ZelkSysConfig read;
  logic.GetSystemSettings(image, read);
  try {
    logic.GetSystemSettings(std::span<const std::uint8_t>(), read);
    // Reached only when the empty span was accepted without an exception.
    return 1;
  } catch (const zelk::out_of_range&) {
  }
  std::printf("OperationMode %d\n", read.OperationMode);
  return read.OperationMode == 7 && read.XScanMode == 3 ? 0 : 1;
}
