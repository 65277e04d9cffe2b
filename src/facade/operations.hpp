// The operations behind zelk::Logic and the C ABI: each one's name, the
// calling contract's first step (every image buffer must hold its whole
// image), then the subsystem's field work, on the C++ records. The C ABI
// hands its records over in the forms of motion_tables/record_access.hpp
// and user_image.hpp (a record with its sequences apart), so that both front
// ends run exactly this.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "facade/input_views.hpp"
#include "image/checks.hpp"
#include "image/image_layouts.hpp"
#include "motion_tables/motion_tables.hpp"
#include "user_image/user_image.hpp"
#include "zelk/errors.hpp"

namespace zelk::detail::facade {

inline constexpr const char* kFactoryParameter = "VornFaConfig";

template <class Byte>
void require_user_image(const char* operation, std::span<Byte> image) {
  require_image(operation, kImageParameter, image, user_config::size, "a user configuration image");
}

template <class Byte>
void require_factory_image(const char* operation, std::span<Byte> image) {
  require_image(operation, kFactoryParameter, image, factory_config::size, "a factory configuration image");
}

// The Updates clear a block and then copy into it, so an input that views
// the image would be read after it was overwritten. When an input shares a
// byte with the `size` bytes an Update writes, the Update writes into a copy
// of them instead, which leaves the inputs intact, and the copy then replaces
// them: the image ends as a copy of the inputs would leave it, and a failure
// still leaves it untouched. Inputs apart from the image, the usual case,
// cost the overlap test only.
template <class Update>
void update_apart_from_inputs(std::span<std::uint8_t> image, std::size_t size, bool inputs_view_image,
                              Update&& update) {
  if (!inputs_view_image) {
    update(image);
    return;
  }
  const std::span<std::uint8_t> written = image.first(size);
  std::vector<std::uint8_t> scratch(written.begin(), written.end());
  update(std::span<std::uint8_t>(scratch));
  std::copy(scratch.begin(), scratch.end(), written.begin());
}

template <class... Inputs>
[[nodiscard]] bool any_views_image(std::span<const std::uint8_t> image, std::size_t size,
                                   const Inputs&... inputs) {
  return (views_image(image.first(size), inputs) || ...);
}

// The settings with the address apart from them (their own EIPAddress is not read).
inline void update_system_settings(std::span<std::uint8_t> image, const ZelkSysConfig& settings,
                                   std::span<const std::int32_t> address) {
  require_user_image("UpdateSystemSettings", image);
  update_apart_from_inputs(
      image, user_config::size, any_views_image(image, user_config::size, settings, address),
      [&](std::span<std::uint8_t> target) { user_image::update_system_settings(target, settings, address); });
}

inline void update_system_settings(std::span<std::uint8_t> image, const ZelkSysConfig& settings) {
  update_system_settings(image, settings, settings.EIPAddress);
}

inline void get_system_settings(std::span<const std::uint8_t> image, ZelkSysConfig& settings) {
  require_user_image("GetSystemSettings", image);
  user_image::get_system_settings(image, settings);
}

inline void update_glidon_settings(std::span<std::uint8_t> image, const ZelkGlidonConfig& settings) {
  require_user_image("UpdateGlidonSettings", image);
  update_apart_from_inputs(
      image, user_config::size, any_views_image(image, user_config::size, settings),
      [&](std::span<std::uint8_t> target) { user_image::update_glidon_settings(target, settings); });
}

inline void get_glidon_settings(std::span<const std::uint8_t> image, std::span<const std::uint8_t> factory,
                                ZelkGlidonConfig& settings) {
  require_user_image("GetGlidonSettings", image);
  require_factory_image("GetGlidonSettings", factory);
  user_image::get_glidon_settings(image, factory, settings);
}

inline void get_ext_vars(std::span<const std::uint8_t> image, std::span<const std::uint8_t> factory,
                         ZelkExtVars& ext_vars) {
  // The user image is not read, but a caller who passes a short one has a bug.
  require_user_image("GetExtVars", image);
  require_factory_image("GetExtVars", factory);
  user_image::get_ext_vars(factory, ext_vars);
}

inline void update_tavel_layout(std::span<std::uint8_t> image, const ZelkTavelLayoutBase& basic,
                                std::span<const ZelkTavelGridPosition> tiles,
                                const user_image::TileLinks& links) {
  require_user_image("UpdateTavelLayout", image);
  const std::size_t read_links = read_by_count(links.size(), basic.tavelCount, user_config::tavel_link.count);
  update_apart_from_inputs(
      image, user_config::size,
      any_views_image(image, user_config::size, basic,
                      read_by_count(tiles, basic.tavelCount, user_config::tavel_link.count)) ||
          shares_bytes(image.first(user_config::size), links.bytes_of_first(read_links)),
      [&](std::span<std::uint8_t> target) { user_image::update_tavel_layout(target, basic, tiles, links); });
}

inline void update_tavel_layout(std::span<std::uint8_t> image, const ZelkTavelLayoutBase& basic,
                                std::span<const ZelkTavelGridPosition> tiles,
                                std::span<const ZelkTavelLinkParams> links) {
  facade::update_tavel_layout(image, basic, tiles, user_image::TileLinks(links));
}

inline void get_tavel_layout(std::span<const std::uint8_t> image, ZelkTavelLayoutBase& basic,
                             std::vector<ZelkTavelGridPosition>& tiles) {
  require_user_image("GetTavelLayout", image);
  user_image::get_tavel_layout(image, basic, tiles);
}

inline void finalize_user_settings(std::span<std::uint8_t> image, double tavel_size) {
  require_user_image("FinalizeUserSettings", image);
  user_image::finalize_user_settings(image, tavel_size);
}

inline void update_feedback_settings(std::span<std::uint8_t> image, std::span<const std::int32_t> codes) {
  require_user_image("UpdateFeedbackSettings", image);
  update_apart_from_inputs(
      image, user_config::size,
      any_views_image(image, user_config::size,
                      read_by_count(codes, codes.size(), user_config::feedback_codes.count)),
      [&](std::span<std::uint8_t> target) { user_image::update_feedback_settings(target, codes); });
}

inline void get_feedback_settings(std::span<const std::uint8_t> image, std::vector<std::int32_t>& codes) {
  require_user_image("GetFeedbackSettings", image);
  user_image::get_feedback_settings(image, codes);
}

// The four motion-table variants: the current trajectory and cam tables and
// their blocks of the v1.13 combined image.
struct TableOperations {
  const char* update;
  const char* get;
  const MotionTableLayout& table;
  const char* image;  // what the buffer must hold
};

inline constexpr TableOperations kTrajectories{"UpdateTrajectorySettings", "GetTrajectorySettings",
                                               traj_table, "a trajectory table image"};
inline constexpr TableOperations kTrajectoriesV113{"UpdateTrajectorySettingsV113",
                                                   "GetTrajectorySettingsV113", traj_table_v113,
                                                   "a v1.13 combined image through its trajectory block"};
inline constexpr TableOperations kCams{"UpdateCamSettings", "GetCamSettings", cam_table, "a cam table image"};
inline constexpr TableOperations kCamsV113{"UpdateCamSettingsV113", "GetCamSettingsV113", cam_table_v113,
                                           "a v1.13 combined image"};

template <class Byte>
void require_table(const char* operation, const TableOperations& table, std::span<Byte> image) {
  require_image(operation, kImageParameter, image, table.table.buffer_size, table.image);
}

template <class Record>
void update_trajectories(const TableOperations& table, std::span<std::uint8_t> image, std::int32_t count,
                         std::span<const Record> records) {
  require_table(table.update, table, image);
  const std::size_t size = table.table.buffer_size;
  update_apart_from_inputs(
      image, size, any_views_image(image, size, read_by_count(records, count, kMaxTables)),
      [&](std::span<std::uint8_t> target) {
        motion_tables::update_trajectories(table.update, table.table, target, count, records);
      });
}

inline void get_trajectories(const TableOperations& table, std::span<const std::uint8_t> image,
                             std::vector<ZelkTrajectoryData>& records) {
  require_table(table.get, table, image);
  motion_tables::get_trajectories(table.get, table.table, image, records);
}

// The array path: one trajectory of a trajectory table image as one array
// per axis, with no record per point.
inline constexpr const char* kUpdateAxes = "UpdateTrajectoryAxes";
inline constexpr const char* kGetAxes = "GetTrajectoryAxes";

// A table of the one trajectory `record` (its own points not read) whose
// point_count points come from the arrays of its active axes; `trajectory`
// makes the Update's record of those points. The count is refused above the
// pool before any array is looked at.
template <class Trajectory>
void update_trajectory_axes_as(std::span<std::uint8_t> image, const ZelkTrajectoryData& record,
                               const std::array<std::span<const double>, kAxes>& axes,
                               std::size_t point_count, Trajectory&& trajectory_of) {
  require_table(kUpdateAxes, kTrajectories, image);
  require_at_most(kUpdateAxes, "pointCount", "pointCount", point_count, kAcceptedTrajectoryPoints,
                  "values of point_pool");
  AxisPoints points{{}, point_count};
  for (std::size_t a = 0; a < kAxes && point_count > 0; ++a) {
    if (!record.activeAxis[a]) continue;
    const std::string name = std::string("axisValues[") + std::to_string(a) + "]";
    require_present_as(kUpdateAxes, "axisValues", name, axes[a].data());
    require_room(kUpdateAxes, "axisValues", a, axes[a].size(), point_count, "points given");
    points.axes[a] = axes[a].data();
  }
  const auto trajectory = trajectory_of(points);
  const std::size_t size = traj_table.buffer_size;
  update_apart_from_inputs(
      image, size, views_image(image.first(size), trajectory), [&](std::span<std::uint8_t> target) {
        motion_tables::update_trajectories(kUpdateAxes, traj_table, target, 1, std::span(&trajectory, 1));
      });
}

inline void update_trajectory_axes(std::span<std::uint8_t> image, const ZelkTrajectoryData& record,
                                   const std::array<std::span<const double>, kAxes>& axes,
                                   std::size_t point_count) {
  update_trajectory_axes_as(image, record, axes, point_count, [&record](const AxisPoints& points) {
    return WithPoints<ZelkTrajectoryData, AxisPoints>{&record, points};
  });
}

// ...with the description apart from the record (null: absent, refused).
inline void update_trajectory_axes(std::span<std::uint8_t> image, const ZelkTrajectoryData& record,
                                   const std::uint8_t* description, std::size_t description_length,
                                   const std::array<std::span<const double>, kAxes>& axes,
                                   std::size_t point_count) {
  update_trajectory_axes_as(image, record, axes, point_count, [&](const AxisPoints& points) {
    return TrajectoryParts<AxisPoints>{&record, description, description_length, points};
  });
}

// Stored trajectory `trajectory` into one array per axis (see
// motion_tables::StoredAxes): an array without storage is skipped, and each
// other must have room for the points; one whose places for them overlap the
// image is refused, since it would be written while the image is read.
inline std::size_t get_trajectory_axes(std::span<const std::uint8_t> image, std::int32_t trajectory,
                                       const std::array<std::span<double>, kAxes>& axes) {
  require_table(kGetAxes, kTrajectories, image);
  const motion_tables::StoredAxes stored(kGetAxes, traj_table, image, trajectory);
  const std::size_t points = stored.points();
  for (std::size_t a = 0; a < kAxes; ++a) {
    if (axes[a].data() == nullptr) continue;
    require_room(kGetAxes, "axisValues", a, axes[a].size(), points, "points of the trajectory");
    if (shares_bytes(image.first(traj_table.buffer_size), std::span<const double>(axes[a].first(points)))) {
      throw out_of_range(std::string(kGetAxes) + ": axisValues[" + std::to_string(a) +
                             "] overlaps the image it is read from",
                         "axisValues");
    }
  }
  stored.write(axes);
  return points;
}

template <class Record>
void update_cams(const TableOperations& table, std::span<std::uint8_t> image, std::int32_t count,
                 std::span<const Record> records) {
  require_table(table.update, table, image);
  const std::size_t size = table.table.buffer_size;
  update_apart_from_inputs(image, size,
                           any_views_image(image, size, read_by_count(records, count, kMaxTables)),
                           [&](std::span<std::uint8_t> target) {
                             motion_tables::update_cams(table.update, table.table, target, count, records);
                           });
}

inline void get_cams(const TableOperations& table, std::span<const std::uint8_t> image,
                     std::vector<ZelkCamData>& records) {
  require_table(table.get, table, image);
  motion_tables::get_cams(table.get, table.table, image, records);
}

}  // namespace zelk::detail::facade
