// A motion table's stored entries and runs, as the Gets read and check them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/image_layouts.hpp"
#include "zelk/inspect.hpp"

namespace zelk::detail::motion_tables {

// The failures are those of the Get named `operation`.
std::vector<TableEntry> trajectory_runs(const char* operation, const MotionTableLayout& table,
                                        std::span<const std::uint8_t> image);
std::vector<TableEntry> cam_runs(const char* operation, const MotionTableLayout& table,
                                 std::span<const std::uint8_t> image);

}  // namespace zelk::detail::motion_tables
