// System settings: modes and fieldbus parameters, passed through unchanged.
// The plain fields move as their declaration says; the address and the scan
// mode have rules of their own.

#include <vector>

#include "image/image_layouts.hpp"
#include "image/plain_fields.hpp"
#include "user_image/record_access.hpp"
#include "user_image/user_image.hpp"

namespace zelk::detail::user_image {
namespace {

using namespace user_config;
using layout::get;
using layout::put;

// XScanMode is not stored; every read reports this mode.
constexpr std::int32_t kXScanMode = 3;

}  // namespace

template <class Settings>
void update_system_settings(std::span<std::uint8_t> image, const Settings& settings) {
  plain_fields::store<ZelkSysConfig>({"UpdateSystemSettings", "sysSettings"}, image, 0, settings);
  // An address with fewer than four entries is stored as all zeros, not in part.
  const std::span<const std::int32_t> address = eip_address_of(settings);
  const bool whole_address = address.size() >= eip_address.count;
  for (std::size_t k = 0; k < eip_address.count; ++k) {
    put(image, eip_address[k], whole_address ? address[k] : 0);
  }
}

template <class Settings>
void get_system_settings(std::span<const std::uint8_t> image, Settings& settings) {
  std::vector<std::int32_t> address(eip_address.count);  // the only step that can fail
  for (std::size_t k = 0; k < eip_address.count; ++k) address[k] = get(image, eip_address[k]);

  plain_fields::load<ZelkSysConfig>(image, {}, 0, settings);
  settings.XScanMode = kXScanMode;
  assign_eip_address(settings, std::move(address));
}

template void update_system_settings(std::span<std::uint8_t>, const ZelkSysConfig&);
template void update_system_settings(std::span<std::uint8_t>, const zelk_sys_config&);
template void get_system_settings(std::span<const std::uint8_t>, ZelkSysConfig&);
template void get_system_settings(std::span<const std::uint8_t>, zelk_sys_config&);

}  // namespace zelk::detail::user_image
