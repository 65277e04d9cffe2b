// How the motion tables' field work reaches the sequences inside their
// records, for the C++ records and for the C ABI's records of the same names:
// a std::vector in C++, a pointer and a length in C (as for the user image's
// records, see user_image/record_access.hpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "image/checks.hpp"
#include "zelk/motion_tables/records.hpp"
#include "zelk/zelk.h"

namespace zelk::detail {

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
