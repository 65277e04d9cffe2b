// What the trajectory and cam tables share besides their block runs: the
// record count of an Update, the stored count of a Get, and the description.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/byte_io.hpp"
#include "image/checks.hpp"
#include "image/image_layouts.hpp"

namespace zelk::detail::motion_tables {

constexpr auto kDescriptorSlots = static_cast<std::int64_t>(kMaxTables);
// The limit that an Update's record count and a Get's stored count are held to.
constexpr const char* kTrajectoryDescriptors = "trajectory descriptors";
constexpr const char* kCamDescriptors = "cam descriptors";

// Update: a count must fit the descriptors and a positive count needs as many
// records. Gives the number of records to store; a count of 0 or below stores
// none, though the table is still cleared and the count kept as given.
inline std::size_t records_to_store(const char* operation, const char* count_name, std::int32_t count,
                                    const char* records_name, std::size_t records, const char* slots) {
  require_at_most(operation, count_name, count_name, count, kDescriptorSlots, slots);
  require_elements(operation, records_name, records, count_name, count);
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// Get: the stored count, below 0 a negative length, above the descriptors out of range.
inline void require_stored_count(const char* operation, const char* field, std::int32_t count,
                                 const char* slots) {
  require_not_negative(operation, kImageParameter, field, count);
  require_at_most(operation, kImageParameter, field, count, kDescriptorSlots, slots);
}

// Update: at most the field's 200 bytes, in one block copy. The table was
// cleared, so the rest of the field is zero; no terminating zero is added.
inline void store_description(std::span<std::uint8_t> image, layout::Bytes field,
                              std::span<const std::uint8_t> description) {
  copy_bytes(image, field.offset, description.first(std::min(description.size(), field.size)));
}

// Get: all 200 bytes of the field, zeros included.
[[nodiscard]] inline std::vector<std::uint8_t> load_description(std::span<const std::uint8_t> image,
                                                                layout::Bytes field) {
  const std::span<const std::uint8_t> bytes = bytes_at(image, field.offset, field.size);
  return {bytes.begin(), bytes.end()};
}

}  // namespace zelk::detail::motion_tables
