// How the motion tables' field work reaches the sequences inside their
// records, for the C++ records and for the C ABI's records of the same names:
// a std::vector in C++, a pointer and a length in C (as for the user image's
// records, see user_image/record_access.hpp).
#pragma once

#include <algorithm>
#include <array>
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
  void pass(std::size_t, std::size_t) const {}
  [[nodiscard]] double value(std::size_t point, std::size_t axis) const {
    return points[point].posData[axis];
  }
};

// ...and as the C ABI has them: seven values per point, point after point.
struct FlatPoints {
  const double* values;
  std::size_t count;
  [[nodiscard]] std::size_t size() const { return count; }
  void pass(std::size_t, std::size_t) const {}
  [[nodiscard]] double value(std::size_t point, std::size_t axis) const {
    return values[point * kPointAxes + axis];
  }
};

// ...and as the array path has them: one array per axis, point after point.
// An axis that is not stored is never read, so its pointer may be null.
struct AxisPoints {
  std::array<const double*, kPointAxes> axes;
  std::size_t count;
  [[nodiscard]] std::size_t size() const { return count; }
  void pass(std::size_t, std::size_t) const {}
  [[nodiscard]] double value(std::size_t point, std::size_t axis) const { return axes[axis][point]; }
};

// An Update converts points a pass at a time (see store_axes); every pass
// starts at a multiple of this many points.
inline constexpr std::size_t kPointsPerPass = 256;

// ...and as a caller's function hands them out, one pass at a time: it fills
// seven values per point, as FlatPoints has them, into a buffer of one pass,
// so that no more than a pass of points is ever held.
struct PassRows {
  std::array<double, kPointsPerPass * kPointAxes> values{};
};
struct RowPoints {
  zelk_trajectory_rows_fn fill;
  void* context;
  std::size_t trajectory;  // the record's place in the caller's sequence
  std::size_t count;
  PassRows* rows;
  [[nodiscard]] std::size_t size() const { return count; }
  void pass(std::size_t first, std::size_t points) const {
    fill(context, trajectory, first, points, rows->values.data());
  }
  [[nodiscard]] double value(std::size_t point, std::size_t axis) const {
    return rows->values[(point % kPointsPerPass) * kPointAxes + axis];
  }
};

[[nodiscard]] inline RecordPoints points_of(const ZelkTrajectoryData& record) { return {record.trajPoints}; }
[[nodiscard]] inline FlatPoints points_of(const zelk_trajectory_data& record) {
  return {record.trajPoints, record.trajPointsLength};
}

// A trajectory whose points come from elsewhere than its record (the array
// path, a caller's function): the record gives every other field, `source`
// the points, and the record's own points are not read.
template <class Record, class Points>
struct WithPoints {
  const Record* record;
  Points source;
};

// The fields of the descriptor, from the record that holds them.
template <class Record>
[[nodiscard]] const Record& fields_of(const Record& record) {
  return record;
}
template <class Record, class Points>
[[nodiscard]] const Record& fields_of(const WithPoints<Record, Points>& trajectory) {
  return *trajectory.record;
}
template <class Record, class Points>
[[nodiscard]] std::span<const std::uint8_t> description_of(const WithPoints<Record, Points>& trajectory) {
  return description_of(*trajectory.record);
}
template <class Record, class Points>
[[nodiscard]] Points points_of(const WithPoints<Record, Points>& trajectory) {
  return trajectory.source;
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
// ...and one whose points come from elsewhere needs only its description.
template <class Points>
void require_sequences(const char*, const char*, std::size_t, const WithPoints<ZelkTrajectoryData, Points>&) {
}
template <class Points>
void require_sequences(const char* operation, const char* parameter, std::size_t index,
                       const WithPoints<zelk_trajectory_data, Points>& trajectory) {
  require_present(operation, parameter, index, "description", trajectory.record->description);
}

}  // namespace zelk::detail
