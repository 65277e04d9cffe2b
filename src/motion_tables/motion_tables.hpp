// Field work behind the trajectory and cam table operations of Logic.
//
// One implementation serves the current images and the blocks of the v1.13
// combined image; the MotionTableLayout says where the table lies. The facade
// has already checked that the buffer holds layout.buffer_size bytes. The
// Updates serve the C++ records and the C ABI's records alike.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/image_layouts.hpp"
#include "zelk/motion_tables/records.hpp"

namespace zelk::detail::motion_tables {

template <class Record>
void update_trajectories(const char* operation, const MotionTableLayout& table, std::span<std::uint8_t> image,
                         std::int32_t count, std::span<const Record> records);
void get_trajectories(const char* operation, const MotionTableLayout& table,
                      std::span<const std::uint8_t> image, std::vector<ZelkTrajectoryData>& records);

template <class Record>
void update_cams(const char* operation, const MotionTableLayout& table, std::span<std::uint8_t> image,
                 std::int32_t count, std::span<const Record> records);
void get_cams(const char* operation, const MotionTableLayout& table, std::span<const std::uint8_t> image,
              std::vector<ZelkCamData>& records);

}  // namespace zelk::detail::motion_tables
