// Field work behind the trajectory and cam table operations of Logic.
//
// One implementation serves the current images and the blocks of the v1.13
// combined image; the MotionTableLayout says where the table lies. The facade
// has already checked that the buffer holds layout.buffer_size bytes. The
// Updates take the C++ records, or records with their sequences apart
// (record_access.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/image_layouts.hpp"
#include "motion_tables/block_run.hpp"
#include "zelk/motion_tables/records.hpp"

namespace zelk::detail::motion_tables {

template <class Record>
void update_trajectories(const char* operation, const MotionTableLayout& table, std::span<std::uint8_t> image,
                         std::int32_t count, std::span<const Record> records);
void get_trajectories(const char* operation, const MotionTableLayout& table,
                      std::span<const std::uint8_t> image, std::vector<ZelkTrajectoryData>& records);

// The array path's Get, in two steps, so that the caller's arrays are
// checked against the trajectory's points before any is written: the table
// is read and checked as the Get of records checks it, and stored trajectory
// `trajectory` (from 0) must be one it holds; then write() widens each stored
// axis's run into its array and gives 0.0 on an axis that is not stored.
class StoredAxes {
 public:
  StoredAxes(const char* operation, const MotionTableLayout& table, std::span<const std::uint8_t> image,
             std::int32_t trajectory);
  [[nodiscard]] std::size_t points() const { return static_cast<std::size_t>(entry_.point_count); }
  // Each array with storage (data() not null) holds at least points() values.
  void write(std::span<const std::span<double>, kAxes> axes) const;

 private:
  const MotionTableLayout* table_;
  std::span<const std::uint8_t> image_;
  StoredTrajectory entry_;
};

template <class Record>
void update_cams(const char* operation, const MotionTableLayout& table, std::span<std::uint8_t> image,
                 std::int32_t count, std::span<const Record> records);
void get_cams(const char* operation, const MotionTableLayout& table, std::span<const std::uint8_t> image,
              std::vector<ZelkCamData>& records);

}  // namespace zelk::detail::motion_tables
