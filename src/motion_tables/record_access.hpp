// How the motion tables' field work reaches the sequences of the records it
// stores: those inside a C++ record, or those given apart from it, as a
// pointer and a length that may be absent (the C ABI's records come so) or
// from a source of points of their own.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "image/checks.hpp"
#include "zelk/constants.hpp"
#include "zelk/motion_tables/records.hpp"

namespace zelk::detail {

// Motion tables: descriptions, cam values and trajectory points.
[[nodiscard]] inline std::span<const std::uint8_t> description_of(const ZelkTrajectoryData& record) {
  return record.description;
}
[[nodiscard]] inline std::span<const std::uint8_t> description_of(const ZelkCamData& record) {
  return record.description;
}
[[nodiscard]] inline std::span<const double> cam_points_of(const ZelkCamData& record) {
  return record.camPoints;
}

inline constexpr std::size_t kPointAxes = Vorn_Constants::MAXDOF;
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

// ...and as a caller that keeps them flat has them: seven values per point,
// point after point; absent (values null) is refused by the Update.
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
// The caller's function: fill(source, trajectory, first, points, values)
// writes `points` points from `first` of the record at place `trajectory` of
// the caller's sequence into `values`.
struct RowSource {
  void (*fill)(const void* source, std::size_t trajectory, std::size_t first, std::size_t points,
               double* values);
  const void* source;
};
struct RowPoints {
  RowSource from;
  std::size_t trajectory;  // the record's place in the caller's sequence
  std::size_t count;
  PassRows* rows;
  [[nodiscard]] std::size_t size() const { return count; }
  void pass(std::size_t first, std::size_t points) const {
    from.fill(from.source, trajectory, first, points, rows->values.data());
  }
  [[nodiscard]] double value(std::size_t point, std::size_t axis) const {
    return rows->values[(point % kPointsPerPass) * kPointAxes + axis];
  }
};

[[nodiscard]] inline RecordPoints points_of(const ZelkTrajectoryData& record) { return {record.trajPoints}; }

// A trajectory whose points come from elsewhere than its record (the array
// path, a caller's function): the record gives every other field, `source`
// the points, and the record's own points are not read.
template <class Record, class Points>
struct WithPoints {
  const Record* record;
  Points source;
};

// A trajectory in parts: `record` gives every field but its sequences (which
// are not read), `description` the description (null: absent, which the
// Update refuses), `source` the points.
template <class Points>
struct TrajectoryParts {
  const ZelkTrajectoryData* record;
  const std::uint8_t* description;
  std::size_t description_length;
  Points source;
};

// ...and a cam: its values may be absent too.
struct CamParts {
  const ZelkCamData* record;
  const std::uint8_t* description;
  std::size_t description_length;
  const double* points;
  std::size_t point_count;
};

[[nodiscard]] inline std::span<const std::uint8_t> description_of(const CamParts& cam) {
  return cam.description == nullptr ? std::span<const std::uint8_t>()
                                    : std::span(cam.description, cam.description_length);
}
[[nodiscard]] inline std::span<const double> cam_points_of(const CamParts& cam) {
  return cam.points == nullptr ? std::span<const double>() : std::span(cam.points, cam.point_count);
}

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
template <class Points>
[[nodiscard]] const ZelkTrajectoryData& fields_of(const TrajectoryParts<Points>& trajectory) {
  return *trajectory.record;
}
template <class Points>
[[nodiscard]] std::span<const std::uint8_t> description_of(const TrajectoryParts<Points>& trajectory) {
  return trajectory.description == nullptr ? std::span<const std::uint8_t>()
                                           : std::span(trajectory.description, trajectory.description_length);
}
template <class Points>
[[nodiscard]] Points points_of(const TrajectoryParts<Points>& trajectory) {
  return trajectory.source;
}
[[nodiscard]] inline const ZelkCamData& fields_of(const CamParts& cam) { return *cam.record; }

// A sequence given apart may be absent; each one that the Update will read
// must be present. C++ records always hold theirs.
inline void require_sequences(const char*, const char*, std::size_t, const ZelkTrajectoryData&) {}
inline void require_sequences(const char*, const char*, std::size_t, const ZelkCamData&) {}
template <class Points>
void require_sequences(const char*, const char*, std::size_t, const WithPoints<ZelkTrajectoryData, Points>&) {
}
// Points from a source of their own are always there; flat ones may not be.
template <class Points>
void require_points(const char*, const char*, std::size_t, const Points&) {}
inline void require_points(const char* operation, const char* parameter, std::size_t index,
                           const FlatPoints& points) {
  require_present(operation, parameter, index, "trajPoints", points.values);
}
template <class Points>
void require_sequences(const char* operation, const char* parameter, std::size_t index,
                       const TrajectoryParts<Points>& trajectory) {
  require_present(operation, parameter, index, "description", trajectory.description);
  require_points(operation, parameter, index, trajectory.source);
}
inline void require_sequences(const char* operation, const char* parameter, std::size_t index,
                              const CamParts& cam) {
  require_present(operation, parameter, index, "description", cam.description);
  require_present(operation, parameter, index, "camPoints", cam.points);
}

}  // namespace zelk::detail
