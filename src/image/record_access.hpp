// How the field work reaches the sequences inside a record, for the C++
// records and for the C ABI's records of the same names.
//
// The operations are templates over the record type, and every field they
// transfer is named alike in both; only a sequence differs (a std::vector or
// std::array in C++, a pointer and a length or a C array in C), and these
// overloads bridge it. So the C ABI runs the very same field work, with no
// copy of the caller's records.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "image/checks.hpp"
#include "zelk/motion_tables/records.hpp"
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

// Motion tables: descriptions, cam values and trajectory points.
[[nodiscard]] inline std::span<const std::uint8_t> description_of(const ZelkTrajectoryData& record) {
  return record.description;
}
[[nodiscard]] inline std::span<const std::uint8_t> description_of(const ZelkCamData& record) {
  return record.description;
}
[[nodiscard]] inline std::span<const std::uint8_t> description_of(const zelk_trajectory_data& record) {
  return {record.description, record.descriptionLength};
}
[[nodiscard]] inline std::span<const std::uint8_t> description_of(const zelk_cam_data& record) {
  return {record.description, record.descriptionLength};
}

[[nodiscard]] inline std::span<const double> cam_points_of(const ZelkCamData& record) {
  return record.camPoints;
}
[[nodiscard]] inline std::span<const double> cam_points_of(const zelk_cam_data& record) {
  return {record.camPoints, record.camPointsLength};
}

inline constexpr std::size_t kPointAxes = ZELK_MAXDOF;
static_assert(std::tuple_size_v<decltype(Zelk7DofData::posData)> == kPointAxes);

// Trajectory points as the C++ records hold them: one record per point.
struct RecordPoints {
  std::span<const Zelk7DofData> points;
  [[nodiscard]] std::size_t size() const { return points.size(); }
  [[nodiscard]] double value(std::size_t point, std::size_t axis) const {
    return points[point].posData[axis];
  }
};

// ...and as the C ABI has them: seven values per point, point after point.
struct FlatPoints {
  const double* values;
  std::size_t count;
  [[nodiscard]] std::size_t size() const { return count; }
  [[nodiscard]] double value(std::size_t point, std::size_t axis) const {
    return values[point * kPointAxes + axis];
  }
};

[[nodiscard]] inline RecordPoints points_of(const ZelkTrajectoryData& record) { return {record.trajPoints}; }
[[nodiscard]] inline FlatPoints points_of(const zelk_trajectory_data& record) {
  return {record.trajPoints, record.trajPointsLength};
}

// A C record's sequences may be NULL; each one that the Update will read
// must be present. C++ records always hold theirs.
inline void require_sequences(const char*, const char*, std::size_t, const ZelkTrajectoryData&) {}
inline void require_sequences(const char*, const char*, std::size_t, const ZelkCamData&) {}
inline void require_sequences(const char* operation, const char* parameter, std::size_t index,
                              const zelk_trajectory_data& record) {
  require_present(operation, parameter, index, "description", record.description);
  require_present(operation, parameter, index, "trajPoints", record.trajPoints);
}
inline void require_sequences(const char* operation, const char* parameter, std::size_t index,
                              const zelk_cam_data& record) {
  require_present(operation, parameter, index, "description", record.description);
  require_present(operation, parameter, index, "camPoints", record.camPoints);
}

}  // namespace zelk::detail
