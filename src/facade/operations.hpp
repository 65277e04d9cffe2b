// The operations behind zelk::Logic and the C ABI: each one's name, the
// calling contract's first step (every image buffer must hold its whole
// image), then the subsystem's field work. Templates over the record type, so
// that both front ends run exactly this.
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

template <class Settings>
void update_system_settings(std::span<std::uint8_t> image, const Settings& settings) {
  require_user_image("UpdateSystemSettings", image);
  update_apart_from_inputs(
      image, user_config::size, any_views_image(image, user_config::size, settings),
      [&](std::span<std::uint8_t> target) { user_image::update_system_settings(target, settings); });
}

template <class Settings>
void get_system_settings(std::span<const std::uint8_t> image, Settings& settings) {
  require_user_image("GetSystemSettings", image);
  user_image::get_system_settings(image, settings);
}

template <class Settings>
void update_glidon_settings(std::span<std::uint8_t> image, const Settings& settings) {
  require_user_image("UpdateGlidonSettings", image);
  update_apart_from_inputs(
      image, user_config::size, any_views_image(image, user_config::size, settings),
      [&](std::span<std::uint8_t> target) { user_image::update_glidon_settings(target, settings); });
}

template <class Settings>
void get_glidon_settings(std::span<const std::uint8_t> image, std::span<const std::uint8_t> factory,
                         Settings& settings) {
  require_user_image("GetGlidonSettings", image);
  require_factory_image("GetGlidonSettings", factory);
  user_image::get_glidon_settings(image, factory, settings);
}

template <class ExtVars>
void get_ext_vars(std::span<const std::uint8_t> image, std::span<const std::uint8_t> factory,
                  ExtVars& ext_vars) {
  // The user image is not read, but a caller who passes a short one has a bug.
  require_user_image("GetExtVars", image);
  require_factory_image("GetExtVars", factory);
  user_image::get_ext_vars(factory, ext_vars);
}

template <class Base, class Tile, class Link>
void update_tavel_layout(std::span<std::uint8_t> image, const Base& basic, std::span<const Tile> tiles,
                         std::span<const Link> links) {
  require_user_image("UpdateTavelLayout", image);
  update_apart_from_inputs(
      image, user_config::size,
      any_views_image(image, user_config::size, basic,
                      read_by_count(tiles, basic.tavelCount, user_config::tavel_link.count),
                      read_by_count(links, basic.tavelCount, user_config::tavel_link.count)),
      [&](std::span<std::uint8_t> target) { user_image::update_tavel_layout(target, basic, tiles, links); });
}

template <class Base, class Tile>
void get_tavel_layout(std::span<const std::uint8_t> image, Base& basic, std::vector<Tile>& tiles) {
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

// ...the same with each record's points handed out, a pass at a time, by a
// caller's function (the C ABI's records, whose trajPoints is then not read).
inline void update_trajectories_by_rows(const TableOperations& table, std::span<std::uint8_t> image,
                                        std::int32_t count, std::span<const zelk_trajectory_data> records,
                                        zelk_trajectory_rows_fn fill, void* context) {
  PassRows rows;
  std::array<WithPoints<zelk_trajectory_data, RowPoints>, kMaxTables> sourced{};
  // Only the records that the Update will read are looked at: none for a
  // count of 0 or below or one above the descriptors (which is refused), and
  // for a sequence shorter than the count only its own (it is refused for
  // its length).
  const bool counted = count > 0 && std::cmp_less_equal(count, kMaxTables);
  const std::size_t n = counted ? std::min(records.size(), static_cast<std::size_t>(count)) : 0;
  for (std::size_t i = 0; i < n; ++i)
    sourced[i] = {&records[i], RowPoints{fill, context, i, records[i].trajPointsLength, &rows}};
  update_trajectories(table, image, count,
                      std::span<const WithPoints<zelk_trajectory_data, RowPoints>>(sourced.data(), n));
}

// The array path: one trajectory of a trajectory table image as one array
// per axis, with no record per point.
inline constexpr const char* kUpdateAxes = "UpdateTrajectoryAxes";
inline constexpr const char* kGetAxes = "GetTrajectoryAxes";

// A table of the one trajectory `record` (its own points not read) whose
// point_count points come from the arrays of its active axes. The count is
// refused above the pool before any array is looked at.
template <class Record>
void update_trajectory_axes(std::span<std::uint8_t> image, const Record& record,
                            const std::array<std::span<const double>, kAxes>& axes, std::size_t point_count) {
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
  const WithPoints<Record, AxisPoints> trajectory{&record, points};
  const std::size_t size = traj_table.buffer_size;
  update_apart_from_inputs(
      image, size, views_image(image.first(size), trajectory), [&](std::span<std::uint8_t> target) {
        motion_tables::update_trajectories(kUpdateAxes, traj_table, target, 1, std::span(&trajectory, 1));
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
