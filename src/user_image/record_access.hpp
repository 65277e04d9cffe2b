// How the user image's field work reaches the sequences inside its records,
// for the C++ records and for the C ABI's records of the same names.
//
// The operations are templates over the record type, and every field they
// transfer is named alike in both; only a sequence differs (a std::vector in
// C++, a C array and a length in C), and these overloads bridge it. So the C
// ABI runs the very same field work, with no copy of the caller's records.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "zelk/user_image/records.hpp"
#include "zelk/zelk.h"

namespace zelk::detail {

// System settings: the address entries that an Update is given, and the four
// that a Get hands out.
[[nodiscard]] inline std::span<const std::int32_t> eip_address_of(const ZelkSysConfig& settings) {
  return settings.EIPAddress;
}
[[nodiscard]] inline std::span<const std::int32_t> eip_address_of(const zelk_sys_config& settings) {
  return std::span<const std::int32_t>(settings.EIPAddress)
      .first(std::min<std::size_t>(settings.EIPAddressLength, ZELK_EIP_ADDRESS_ENTRIES));
}
inline void assign_eip_address(ZelkSysConfig& settings, std::vector<std::int32_t>&& address) noexcept {
  settings.EIPAddress = std::move(address);
}
inline void assign_eip_address(zelk_sys_config& settings, std::vector<std::int32_t>&& address) noexcept {
  std::copy_n(address.begin(), ZELK_EIP_ADDRESS_ENTRIES, settings.EIPAddress);
  settings.EIPAddressLength = ZELK_EIP_ADDRESS_ENTRIES;
}

// Extension variables: the mover sizes per shape.
inline void assign_glidon_sizes(ZelkExtVars& ext_vars, std::vector<double>&& x,
                                std::vector<double>&& y) noexcept {
  ext_vars.glidonSizeXm = std::move(x);
  ext_vars.glidonSizeYm = std::move(y);
}
inline void assign_glidon_sizes(zelk_ext_vars& ext_vars, std::vector<double>&& x,
                                std::vector<double>&& y) noexcept {
  std::copy_n(x.begin(), ZELK_MAXMOVERSHAPE, ext_vars.glidonSizeXm);
  std::copy_n(y.begin(), ZELK_MAXMOVERSHAPE, ext_vars.glidonSizeYm);
}

}  // namespace zelk::detail
