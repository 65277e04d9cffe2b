// A motion table's stored entries and runs, as the Gets read them: checked
// as the Gets check them, or as the descriptors store them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/image_layouts.hpp"
#include "zelk/table_entries.hpp"

namespace zelk::detail::motion_tables {

// `operation` names the Get whose checks the runs pass, and whose failures
// refuse them; nullptr for none, so that a table the Get refuses can be
// looked at (zelk::read_stored_runs).
std::vector<TableEntry> trajectory_runs(const char* operation, const MotionTableLayout& table,
                                        std::span<const std::uint8_t> image);
std::vector<TableEntry> cam_runs(const char* operation, const MotionTableLayout& table,
                                 std::span<const std::uint8_t> image);

}  // namespace zelk::detail::motion_tables
