// How the field work reaches the sequences inside a record, for the C++
// records and for the C ABI's records of the same names.
//
// The operations are templates over the record type, and every field they
// transfer is named alike in both; only a sequence differs (a std::vector or
// std::array in C++, a pointer and a length or a C array in C), and these
// overloads bridge it. So the C ABI runs the very same field work, with no
// copy of the caller's records.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "image/checks.hpp"
#include "image/image_layouts.hpp"
#include "zelk/motion_tables/records.hpp"
#include "zelk/user_image/records.hpp"
#include "zelk/zelk.h"

namespace zelk::detail {

// System settings: the address entries that an Update is given, and the four
// that a Get hands out.
[[nodiscard]] inline std::span<const std::int32_t> eip_address_of(const ZelkSysConfig& settings) {
  return settings.EIPAddress;
}
[[nodiscard]] inline std::span<const std::int32_t> eip_address_of(const zelk_sys_config& settings) {
  return std::span<const std::int32_t>(settings.EIPAddress)
      .first(std::min<std::size_t>(settings.EIPAddressLength, ZELK_EIP_ADDRESS_ENTRIES));
}
inline void assign_eip_address(ZelkSysConfig& settings, std::vector<std::int32_t>&& address) noexcept {
  settings.EIPAddress = std::move(address);
}
inline void assign_eip_address(zelk_sys_config& settings, std::vector<std::int32_t>&& address) noexcept {
  std::copy_n(address.begin(), ZELK_EIP_ADDRESS_ENTRIES, settings.EIPAddress);
  settings.EIPAddressLength = ZELK_EIP_ADDRESS_ENTRIES;
}

// Extension variables: the mover sizes per shape.
inline void assign_glidon_sizes(ZelkExtVars& ext_vars, std::vector<double>&& x,
                                std::vector<double>&& y) noexcept {
  ext_vars.glidonSizeXm = std::move(x);
  ext_vars.glidonSizeYm = std::move(y);
}
inline void assign_glidon_sizes(zelk_ext_vars& ext_vars, std::vector<double>&& x,
                                std::vector<double>&& y) noexcept {
  std::copy_n(x.begin(), ZELK_MAXMOVERSHAPE, ext_vars.glidonSizeXm);
  std::copy_n(y.begin(), ZELK_MAXMOVERSHAPE, ext_vars.glidonSizeYm);
}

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

// Whether an Update's input shares a byte with the image it writes. A caller
// may legally pass such an input: its own feedback codes seen as words, a C
// record's description pointing at the stored one. std::less orders even
// pointers into unrelated objects.
template <class T>
[[nodiscard]] bool shares_bytes(std::span<const std::uint8_t> image, std::span<const T> input) {
  if (image.empty() || input.empty()) return false;
  const std::span<const std::byte> bytes = std::as_bytes(input);
  const std::less<const void*> before;
  return before(bytes.data(), image.data() + image.size()) &&
         before(image.data(), bytes.data() + bytes.size());
}

template <class T>
[[nodiscard]] bool shares_bytes(std::span<const std::uint8_t> image, const T& record) {
  return shares_bytes(image, std::span<const T>(&record, 1));
}

// A C record's sequence is looked at before the Update checks it: a NULL one,
// or one longer than the Update accepts, is refused by the Update, which then
// reads nothing of it, so it is taken to share nothing; only the `read`
// leading elements of the rest are looked at.
template <class T>
[[nodiscard]] bool shares_bytes(std::span<const std::uint8_t> image, const T* data, std::size_t length,
                                std::size_t accepted, std::size_t read) {
  if (data == nullptr || length > accepted) return false;
  return shares_bytes(image, std::span<const T>(data, std::min(length, read)));
}

inline constexpr std::size_t kAnyLength = std::numeric_limits<std::size_t>::max();
inline constexpr std::size_t kAcceptedTrajectoryPoints = kTrajPoolBlocks * kBlockValues;
// A cam longer than the pool is accepted but meets the pool-full stop, which
// stores none of its values: none is read.
inline constexpr std::size_t kStoredCamPoints = kCamPoolBlocks * kBlockValues;

// Each record with the sequences it reaches; a record without any is its own bytes.
template <class Record>
[[nodiscard]] bool views_image(std::span<const std::uint8_t> image, const Record& record) {
  return shares_bytes(image, record);
}
[[nodiscard]] inline bool views_image(std::span<const std::uint8_t> image, const ZelkSysConfig& settings) {
  return shares_bytes(image, settings) || shares_bytes(image, std::span(settings.EIPAddress));
}
[[nodiscard]] inline bool views_image(std::span<const std::uint8_t> image, const ZelkTrajectoryData& record) {
  return shares_bytes(image, record) || shares_bytes(image, std::span(record.description)) ||
         shares_bytes(image, std::span(record.trajPoints));
}
[[nodiscard]] inline bool views_image(std::span<const std::uint8_t> image, const ZelkCamData& record) {
  return shares_bytes(image, record) || shares_bytes(image, std::span(record.description)) ||
         shares_bytes(image, std::span(record.camPoints));
}
[[nodiscard]] inline bool views_image(std::span<const std::uint8_t> image,
                                      const zelk_trajectory_data& record) {
  const std::size_t points = record.trajPointsLength;
  return shares_bytes(image, record) ||
         shares_bytes(image, record.description, record.descriptionLength, kAnyLength, kDescriptionBytes) ||
         (points <= kAcceptedTrajectoryPoints &&
          shares_bytes(image, record.trajPoints, points * kPointAxes, kAnyLength, kAnyLength));
}
[[nodiscard]] inline bool views_image(std::span<const std::uint8_t> image, const zelk_cam_data& record) {
  return shares_bytes(image, record) ||
         shares_bytes(image, record.description, record.descriptionLength, kAnyLength, kDescriptionBytes) ||
         shares_bytes(image, record.camPoints, record.camPointsLength, kStoredCamPoints, kAnyLength);
}
// Records with what each reaches; callers pass only those that the Update
// will read (read_by_count).
template <class Record>
[[nodiscard]] bool views_image(std::span<const std::uint8_t> image, std::span<const Record> records) {
  return std::any_of(records.begin(), records.end(),
                     [image](const Record& record) { return views_image(image, record); });
}

// The leading elements of a caller's sequence that an Update given `count`
// reads: none for a count of 0 or below, and none when the Update refuses
// the count (above `most`, or more than the sequence holds), which it does
// before it reads any. So an overlap test never looks further than the
// Update would, however long the sequence claims to be.
template <class T, std::integral Count>
[[nodiscard]] std::span<const T> read_by_count(std::span<const T> sequence, Count count, std::size_t most) {
  if (std::cmp_less_equal(count, 0) || std::cmp_greater(count, most) || std::cmp_less(sequence.size(), count))
    return {};
  return sequence.first(static_cast<std::size_t>(count));
}

}  // namespace zelk::detail
