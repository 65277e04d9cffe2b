// System settings: modes and fieldbus parameters, passed through unchanged.

#include <vector>

#include "image/image_layouts.hpp"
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
  // XScanMode is not read from the record here, so a caller who passes 1 gets 3 back from
  // get_system_settings.
  put(image, operation_mode, settings.OperationMode);
  put(image, control_mode, settings.ControlMode);
  put(image, fieldbus_type, settings.FieldbusType);
  put(image, system_sync_mode, settings.SystemSyncMode);
  put(image, fb_interface_type, settings.FbInterfaceType);
  put(image, fb_device_name, settings.FbDeviceName);
  put(image, xid_mode, settings.XIDMode);
  put(image, sys_unit_type, settings.SysUnitType);
  // An address with fewer than four entries is stored as all zeros, not in part.
  const std::span<const std::int32_t> address = eip_address_of(settings);
  // Three entries give four zeros, while five give the first four. For the C record,
  // eip_address_of has already cut the length to ZELK_EIP_ADDRESS_ENTRIES, so a larger
  // EIPAddressLength cannot carry the span past the array.
  const bool whole_address = address.size() >= eip_address.count;
  for (std::size_t k = 0; k < eip_address.count; ++k) {
    put(image, eip_address[k], whole_address ? address[k] : 0);
  }
}

template <class Settings>
void get_system_settings(std::span<const std::uint8_t> image, Settings& settings) {
  std::vector<std::int32_t> address(eip_address.count);  // the only step that can fail
  // Four entries come back even when the update was given a short address, which therefore reads
  // as zeros with its original length lost.
  for (std::size_t k = 0; k < eip_address.count; ++k) address[k] = get(image, eip_address[k]);

  settings.OperationMode = get(image, operation_mode);
  settings.ControlMode = get(image, control_mode);
  settings.FieldbusType = get(image, fieldbus_type);
  settings.SystemSyncMode = get(image, system_sync_mode);
  settings.FbInterfaceType = get(image, fb_interface_type);
  settings.FbDeviceName = get(image, fb_device_name);
  settings.XIDMode = get(image, xid_mode);
  settings.XScanMode = kXScanMode;
  settings.SysUnitType = get(image, sys_unit_type);
  // Both overloads are noexcept. The C one copies ZELK_EIP_ADDRESS_ENTRIES values, so the vector
  // must hold at least that many.
  assign_eip_address(settings, std::move(address));
}

// The template bodies are defined in this source file, so a further record type needs its own
// instantiations here or its callers fail to link.
template void update_system_settings(std::span<std::uint8_t>, const ZelkSysConfig&);
template void update_system_settings(std::span<std::uint8_t>, const zelk_sys_config&);
template void get_system_settings(std::span<const std::uint8_t>, ZelkSysConfig&);
template void get_system_settings(std::span<const std::uint8_t>, zelk_sys_config&);

}  // namespace zelk::detail::user_image
