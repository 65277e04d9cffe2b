// System settings: modes and fieldbus parameters, passed through unchanged.
// The plain fields move as their declaration says; the address and the scan
// mode have rules of their own.

#include <span>
#include <utility>
#include <vector>

#include "image/image_layouts.hpp"
#include "image/plain_fields.hpp"
#include "user_image/user_image.hpp"

namespace zelk::detail::user_image {
namespace {

using namespace user_config;
using layout::get;
using layout::put;

// XScanMode is not stored; every read reports this mode.
constexpr std::int32_t kXScanMode = 3;

}  // namespace

void update_system_settings(std::span<std::uint8_t> image, const ZelkSysConfig& settings,
                            std::span<const std::int32_t> address) {
  plain_fields::store<ZelkSysConfig>({"UpdateSystemSettings", "sysSettings"}, image, 0, settings);
  // An address with fewer than four entries is stored as all zeros, not in part.
  const bool whole_address = address.size() >= eip_address.count;
  for (std::size_t k = 0; k < eip_address.count; ++k) {
    put(image, eip_address[k], whole_address ? address[k] : 0);
  }
}

void get_system_settings(std::span<const std::uint8_t> image, ZelkSysConfig& settings) {
  std::vector<std::int32_t> address(eip_address.count);  // the only step that can fail
  for (std::size_t k = 0; k < eip_address.count; ++k) address[k] = get(image, eip_address[k]);

  plain_fields::load<ZelkSysConfig>(image, {}, 0, settings);
  settings.XScanMode = kXScanMode;
  settings.EIPAddress = std::move(address);
}

}  // namespace zelk::detail::user_image
