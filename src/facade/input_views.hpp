// Whether an Update's inputs view the image it writes, looking only at what
// the Update will read; the operations then write through a copy.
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

#include "image/image_layouts.hpp"
#include "motion_tables/record_access.hpp"
#include "zelk/motion_tables/records.hpp"
#include "zelk/user_image/records.hpp"

namespace zelk::detail {

// Whether an Update's input shares a byte with the image it writes. A caller
// may legally pass such an input: its own feedback codes seen as words, a
// description given apart pointing at the stored one. std::less orders even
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

// A sequence given apart is looked at before the Update checks it: a null one,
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
[[nodiscard]] inline bool views_image(std::span<const std::uint8_t> image, const CamParts& cam) {
  return shares_bytes(image, *cam.record) ||
         shares_bytes(image, cam.description, cam.description_length, kAnyLength, kDescriptionBytes) ||
         shares_bytes(image, cam.points, cam.point_count, kStoredCamPoints, kAnyLength);
}
// A trajectory whose points come from elsewhere: its record's bytes and
// description (the record's own points are not read), and its source of
// points: the flat values, each array of the array path (the front end sets
// only the active axes').
[[nodiscard]] inline bool description_views_image(std::span<const std::uint8_t> image,
                                                  const ZelkTrajectoryData& record) {
  return shares_bytes(image, std::span(record.description));
}
[[nodiscard]] inline bool source_views_image(std::span<const std::uint8_t> image, const FlatPoints& points) {
  return points.count <= kAcceptedTrajectoryPoints &&
         shares_bytes(image, points.values, points.count * kPointAxes, kAnyLength, kAnyLength);
}
[[nodiscard]] inline bool source_views_image(std::span<const std::uint8_t> image, const AxisPoints& points) {
  return std::any_of(points.axes.begin(), points.axes.end(), [&](const double* axis) {
    return axis != nullptr && shares_bytes(image, std::span(axis, points.count));
  });
}
// The rows lie in the library's own buffer.
[[nodiscard]] inline bool source_views_image(std::span<const std::uint8_t>, const RowPoints&) {
  return false;
}
template <class Record, class Points>
[[nodiscard]] bool views_image(std::span<const std::uint8_t> image,
                               const WithPoints<Record, Points>& trajectory) {
  return shares_bytes(image, *trajectory.record) || description_views_image(image, *trajectory.record) ||
         source_views_image(image, trajectory.source);
}
template <class Points>
[[nodiscard]] bool views_image(std::span<const std::uint8_t> image,
                               const TrajectoryParts<Points>& trajectory) {
  return shares_bytes(image, *trajectory.record) ||
         shares_bytes(image, trajectory.description, trajectory.description_length, kAnyLength,
                      kDescriptionBytes) ||
         source_views_image(image, trajectory.source);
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
template <std::integral Count>
[[nodiscard]] std::size_t read_by_count(std::size_t size, Count count, std::size_t most) {
  if (std::cmp_less_equal(count, 0) || std::cmp_greater(count, most) || std::cmp_less(size, count)) return 0;
  return static_cast<std::size_t>(count);
}
template <class T, std::integral Count>
[[nodiscard]] std::span<const T> read_by_count(std::span<const T> sequence, Count count, std::size_t most) {
  return sequence.first(read_by_count(sequence.size(), count, most));
}

}  // namespace zelk::detail
