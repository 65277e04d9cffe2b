// Fuzz target: a cam table image: GetCamSettings.
#include "table_gets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zelk::fuzz::table_gets(zelk::ImageKind::cam, data, size);
}
