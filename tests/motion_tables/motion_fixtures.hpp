// Test-side view of the trajectory and cam tables: where each table lies, as
// literal offsets, record builders, and a model of what an Update stores that
// works straight from the layout tables and shares no code with the library.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include <zelk/zelk.hpp>

#include "support/image_bytes.hpp"
#include "support/messages.hpp"

namespace zelk::test {

inline constexpr std::size_t kBlockBytes = 4096;  // 1024 float32 values
// Both descriptor kinds end with this field, which gives their sizes: 80 + 200 = 280 for a
// trajectory and 24 + 200 = 224 for a cam.
inline constexpr std::size_t kDescriptionBytes = 200;
inline constexpr std::int64_t kMaxTrajectoryPoints = 1835008;  // 1792 blocks of 1024

// Descriptor fields, offsets from the start of a descriptor.
namespace traj {
inline constexpr std::size_t axis_count = 0;
inline constexpr std::size_t motion_axis_mode = 4;
// The model never writes this word, so an Update is expected to leave it at the zero from
// clearing.
inline constexpr std::size_t desc_reserved = 8;
// Seven words, 12 to 39, packed from the front: entry j holds the index of the j-th active axis.
// With axes 0, 3 and 6 active, the words at 12, 16 and 20 hold 0, 3 and 6.
inline constexpr std::size_t axis_id = 12;
// Seven words, 40 to 67, parallel to axis_id: entry j is the first block of the axis named by
// entry j there.
inline constexpr std::size_t axis_start_block = 40;
inline constexpr std::size_t time_interval = 68;
inline constexpr std::size_t point_count = 72;
inline constexpr std::size_t traj_id = 76;
inline constexpr std::size_t description = 80;
}  // namespace traj

namespace cam {
// First of the cam's consecutive blocks, counted from the start of the pool.
inline constexpr std::size_t start_block = 0;
inline constexpr std::size_t pos_interval = 4;
inline constexpr std::size_t point_count = 8;
inline constexpr std::size_t cam_id = 12;
inline constexpr std::size_t vel_factor = 16;
inline constexpr std::size_t accel_factor = 20;
inline constexpr std::size_t description = 24;
}  // namespace cam

// Pointer to a const member of Logic. It lets one Table type drive the current and the V113
// operations through the same test code.
template <class Record>
using UpdateFn = std::int32_t (Logic::*)(std::span<std::uint8_t>, std::int32_t,
                                         std::span<const Record>) const;
template <class Record>
using GetFn = std::int32_t (Logic::*)(std::span<const std::uint8_t>, std::vector<Record>&) const;

// One table as the operations of one pair see it. Offsets count from byte 0 of
// the caller's buffer.
template <class Record>
struct Table {
  const char* name;
  const char* update_name;
  const char* get_name;
  UpdateFn<Record> update;
  GetFn<Record> get;
  std::size_t count;        // traj_count / cam_count
  std::size_t descriptors;  // descriptor 0; an Update clears from here ...
  std::size_t end;          // ... to the byte before this one, the table's end
  std::size_t pool;         // block 0
  std::size_t desc_size;    // 280 or 224
  std::size_t pool_blocks;  // 1792 or 256
  std::size_t image_size;   // the buffer these tests hand over
  std::size_t needed;       // the shortest buffer the operation accepts

  // Offset of descriptor i; descriptor 1 of the current trajectory table is at 8 + 280 = 288.
  // There is no bounds check: in all four tables the pool begins where descriptor 64 would.
  [[nodiscard]] std::size_t desc(std::size_t i) const { return descriptors + desc_size * i; }
  // Offset of one float32 in the pool. `slot` belongs in 0 to 1023, as slot 1024 is already slot 0
  // of the next block. Block 2, slot 5 of the current cam table is at 14344 + 8192 + 20 = 22556.
  [[nodiscard]] std::size_t value(std::size_t block, std::size_t slot) const {
    return pool + kBlockBytes * block + 4 * slot;
  }
  // Each call uses a fresh Logic, so no object state passes from one call to the next. The count
  // is separate from the span, so a test can pass one that differs from the number of records.
  std::int32_t run_update(Image& image, std::int32_t count_arg, std::span<const Record> records) const {
    return (Logic{}.*update)(image, count_arg, records);
  }
  std::int32_t run_get(const Image& image, std::vector<Record>& records) const {
    return (Logic{}.*get)(image, records);
  }
};

using TrajTable = Table<ZelkTrajectoryData>;
using CamTable = Table<ZelkCamData>;

// The offsets are literals so that a wrong layout in the library cannot also shift the
// expectation. They can be checked by sum: 8 + 64 * 280 = 17928 for the pool and 17928 + 1792 *
// 4096 = 7357960 for the end. Bytes 4 to 7, between count and descriptors, are outside the cleared
// area and must keep their pattern.
inline const TrajTable kTrajCurrent{"Current",
                                    "UpdateTrajectorySettings",
                                    "GetTrajectorySettings",
                                    &Logic::UpdateTrajectorySettings,
                                    &Logic::GetTrajectorySettings,
                                    0,
                                    8,
                                    7357960,
                                    17928,
                                    280,
                                    1792,
                                    kTrajImageSize,
                                    kTrajImageSize};
// Handed the whole combined image, so that the cam block shows as untouched.
inline const TrajTable kTrajV113{"V113",
                                 "UpdateTrajectorySettingsV113",
                                 "GetTrajectorySettingsV113",
                                 &Logic::UpdateTrajectorySettingsV113,
                                 &Logic::GetTrajectorySettingsV113,
                                 120812,
                                 120816,
                                 7478768,
                                 138736,
                                 280,
                                 1792,
                                 kV113ImageSize,
                                 7478768};
// Same shape as the trajectory table with smaller parts: 8 + 64 * 224 = 14344 for the pool and
// 14344 + 256 * 4096 = 1062920 for the end.
inline const CamTable kCamCurrent{"Current",
                                  "UpdateCamSettings",
                                  "GetCamSettings",
                                  &Logic::UpdateCamSettings,
                                  &Logic::GetCamSettings,
                                  0,
                                  8,
                                  1062920,
                                  14344,
                                  224,
                                  256,
                                  kCamImageSize,
                                  kCamImageSize};
// The count sits at 7478768, exactly where the V113 trajectory table ends, so a write one byte
// past that table would damage this one. Unlike the trajectory pair, which accepts a buffer ending
// at 7478768, this pair needs the whole combined image.
inline const CamTable kCamV113{"V113",
                               "UpdateCamSettingsV113",
                               "GetCamSettingsV113",
                               &Logic::UpdateCamSettingsV113,
                               &Logic::GetCamSettingsV113,
                               7478768,
                               7478772,
                               8541684,
                               7493108,
                               224,
                               256,
                               kV113ImageSize,
                               kV113ImageSize};

// A patterned buffer of the given size, made once and copied from then on.
inline Image patterned_image(std::size_t size) {
  // Keyed by size and shared by all tests in the process. The function returns a copy, so a test
  // that writes to its image does not change the stored one.
  static std::map<std::size_t, Image> made;
  auto it = made.find(size);
  if (it == made.end()) it = made.emplace(size, patterned(size)).first;
  return it->second;
}

// Test parameters print as the table's name.
template <class Record>
void PrintTo(const Table<Record>* table, std::ostream* os) {
  *os << table->name;
}

// Name generator for parameterised suites. GoogleTest accepts letters, digits and underscores here
// and needs the names unique within an instantiation, which limits what Table::name may hold.
template <class Record>
std::string table_name(const ::testing::TestParamInfo<const Table<Record>*>& info) {
  return info.param->name;
}

// ---------------------------------------------------------------------------
// Records.

// Distinct per point and axis, and not a float32 value, so that narrowing shows.
inline double point_value(std::size_t p, std::size_t axis) {
  // Point 3 of axis 2 gives 3000 + 1.5 + 0.1 = 3001.6. Steps of 0.5 leave room for 2000 points
  // before the next axis's thousand begins.
  return static_cast<double>(axis + 1) * 1000.0 + static_cast<double>(p) * 0.5 + 0.1;
}
// The nearest float32, widened back. The volatile keeps the narrowing: GCC 12
// at -O2 drops a vectorised pair of double-float-double round trips.
inline double widened(double v) {
  const volatile float narrowed = static_cast<float>(v);
  return static_cast<double>(narrowed);
}

// Counts up from `first` and starts again after 250 bytes. With the default the bytes run from 1
// to 250, so none is zero and the description stands out from the zero padding behind it.
inline std::vector<std::uint8_t> description_bytes(std::size_t n, std::uint8_t first = 1) {
  std::vector<std::uint8_t> d;
  d.reserve(n);
  for (std::size_t i = 0; i < n; ++i) d.push_back(static_cast<std::uint8_t>(first + i % 250));
  return d;
}

// Builds a record whose fields follow from `id`, so that mixed-up records show: id 77 gives mode
// 177 and a description of 77 % 7 + 1 = 1 byte with value 78. Ids should not be negative, because
// a remainder such as -2 becomes a huge length once cast to size_t.
inline ZelkTrajectoryData trajectory(std::int32_t id, std::initializer_list<std::size_t> axes,
                                     std::size_t points) {
  ZelkTrajectoryData t;
  t.trajID = id;
  t.timeIntervalSecs = 0.5;
  t.motionAxisMode = 100 + id;
  // at() throws for an axis index outside the array instead of writing past it.
  for (std::size_t k : axes) t.activeAxis.at(k) = true;
  t.description = description_bytes(static_cast<std::size_t>(id % 7) + 1, static_cast<std::uint8_t>(id + 1));
  t.trajPoints.resize(points);
  for (std::size_t p = 0; p < points; ++p) {
    // Inactive axes get values too. A Get that returned them, or an Update that stored the wrong
    // axis, would then differ from the model, which expects 0.0 there.
    for (std::size_t k = 0; k < 7; ++k) t.trajPoints[p].posData[k] = point_value(p, k);
  }
  return t;
}

// The three factors differ from each other, so a swap of two fields shows, and each is exactly
// representable as float32. Rounding is left to the points, which are not.
inline ZelkCamData cam_record(std::int32_t id, std::size_t points) {
  ZelkCamData c;
  c.camID = id;
  c.posIntervalm = 0.25;
  c.accelFactor = 3.0;
  c.velFactor = 2.0;
  c.description = description_bytes(static_cast<std::size_t>(id % 7) + 1, static_cast<std::uint8_t>(id + 1));
  c.camPoints.resize(points);
  for (std::size_t p = 0; p < points; ++p) c.camPoints[p] = point_value(p, 0);
  return c;
}

// ---------------------------------------------------------------------------
// Comparisons that name the first difference.

inline ::testing::AssertionResult same_bytes(const Image& expected, const Image& actual) {
  // The size check must come first: the mismatch below walks `actual` for the length of
  // `expected`.
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure() << "size " << actual.size() << ", expected " << expected.size();
  }
  if (expected == actual) return ::testing::AssertionSuccess();
  // The buffers are known to differ here, so both iterators point at a real byte and can be
  // dereferenced.
  const auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin());
  return ::testing::AssertionFailure()
         << "byte " << (e - expected.begin()) << " is " << int{*a} << ", expected " << int{*e};
}

// Bytes [first, end) may differ; every other byte must be as it was.
inline ::testing::AssertionResult unchanged_outside(const Image& before, const Image& after,
                                                    std::size_t first, std::size_t end) {
  // Starts from `after` and puts the old bytes back outside the range. The two images then differ
  // just where an outside byte changed, and the failure message gives its offset in the whole
  // buffer. Both images must have the same size.
  Image expected = after;
  std::copy(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(first), expected.begin());
  std::copy(before.begin() + static_cast<std::ptrdiff_t>(end), before.end(),
            expected.begin() + static_cast<std::ptrdiff_t>(end));
  return same_bytes(expected, after);
}

// Stricter than ==, as 0.0 and -0.0 differ, and also usable for NaN, which equals itself here when
// the bits agree.
inline bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The first argument is the expected record, the second the actual one; the messages depend on
// that order. Checking stops at the first difference.
inline ::testing::AssertionResult same_record(const ZelkTrajectoryData& e, const ZelkTrajectoryData& a) {
  if (e.trajID != a.trajID)
    return ::testing::AssertionFailure() << "trajID " << a.trajID << " vs " << e.trajID;
  if (!same_bits(e.timeIntervalSecs, a.timeIntervalSecs)) {
    return ::testing::AssertionFailure()
           << "timeIntervalSecs " << a.timeIntervalSecs << " vs " << e.timeIntervalSecs;
  }
  if (e.motionAxisMode != a.motionAxisMode) return ::testing::AssertionFailure() << "motionAxisMode";
  if (e.activeAxis != a.activeAxis) return ::testing::AssertionFailure() << "activeAxis";
  if (e.description != a.description) {
    return ::testing::AssertionFailure()
           << "description of " << a.description.size() << " bytes, expected " << e.description.size();
  }
  // Must precede the loop, which indexes both point lists by the expected length.
  if (e.trajPoints.size() != a.trajPoints.size()) {
    return ::testing::AssertionFailure()
           << a.trajPoints.size() << " points, expected " << e.trajPoints.size();
  }
  for (std::size_t p = 0; p < e.trajPoints.size(); ++p) {
    for (std::size_t k = 0; k < 7; ++k) {
      if (!same_bits(e.trajPoints[p].posData[k], a.trajPoints[p].posData[k])) {
        return ::testing::AssertionFailure()
               << "point " << p << " axis " << k << " is " << a.trajPoints[p].posData[k] << ", expected "
               << e.trajPoints[p].posData[k];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult same_record(const ZelkCamData& e, const ZelkCamData& a) {
  if (e.camID != a.camID) return ::testing::AssertionFailure() << "camID " << a.camID << " vs " << e.camID;
  // The braces form an initializer_list, so all tuples need one type: a name and two doubles. A
  // field of another type needs a check of its own.
  for (const auto& [name, ev, av] : {std::tuple{"posIntervalm", e.posIntervalm, a.posIntervalm},
                                     std::tuple{"accelFactor", e.accelFactor, a.accelFactor},
                                     std::tuple{"velFactor", e.velFactor, a.velFactor}}) {
    if (!same_bits(ev, av)) return ::testing::AssertionFailure() << name << " " << av << ", expected " << ev;
  }
  if (e.description != a.description) return ::testing::AssertionFailure() << "description";
  if (e.camPoints.size() != a.camPoints.size()) {
    return ::testing::AssertionFailure() << a.camPoints.size() << " values, expected " << e.camPoints.size();
  }
  for (std::size_t p = 0; p < e.camPoints.size(); ++p) {
    if (!same_bits(e.camPoints[p], a.camPoints[p])) {
      return ::testing::AssertionFailure()
             << "value " << p << " is " << a.camPoints[p] << ", expected " << e.camPoints[p];
    }
  }
  return ::testing::AssertionSuccess();
}

template <class Record>
::testing::AssertionResult same_records(const std::vector<Record>& expected,
                                        const std::vector<Record>& actual) {
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure() << actual.size() << " records, expected " << expected.size();
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ::testing::AssertionResult r = same_record(expected[i], actual[i]);
    // Puts the index in front of the inner message, giving for example "record 2: activeAxis".
    if (!r) return ::testing::AssertionFailure() << "record " << i << ": " << r.message();
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// The model: the image an Update should leave, and the records a Get of it
// should return, worked out from the layout tables one field at a time.

inline std::int32_t blocks_for(std::size_t points) {
  // Rounds up to whole blocks: 1024 points take (1024 + 1023) / 1024 = 1 and 1025 take 2. An empty
  // list still takes one block, so the block counter moves on for it too.
  return points == 0 ? 1 : static_cast<std::int32_t>((points + 1023) / 1024);
}

// Cuts a description at 200 bytes. A shorter one leaves the rest of the field alone, so the zero
// padding depends on clear_table having run before.
inline void store_description(Image& image, std::size_t at, const std::vector<std::uint8_t>& d) {
  const std::size_t n = std::min(d.size(), kDescriptionBytes);
  std::copy_n(d.begin(), n, image.begin() + static_cast<std::ptrdiff_t>(at));
}

// What a Get returns for `d`: exactly 200 bytes, cut or padded with zeros, since the original
// length is not stored.
inline std::vector<std::uint8_t> stored_description(const std::vector<std::uint8_t>& d) {
  std::vector<std::uint8_t> out(kDescriptionBytes, 0);
  std::copy_n(d.begin(), std::min(d.size(), kDescriptionBytes), out.begin());
  return out;
}

// Zeroes [first, end). The callers pass the descriptor start, so the count word before it is not
// cleared but written separately.
inline void clear_table(Image& image, std::size_t first, std::size_t end) {
  std::fill(image.begin() + static_cast<std::ptrdiff_t>(first),
            image.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0});
}

// Takes the image by value and returns the changed copy, so the caller's "before" image survives.
// `count` must not exceed the number of records or the table's 64 descriptors, as neither is
// checked here.
inline Image expected_update(Image image, const TrajTable& t, std::int32_t count,
                             std::span<const ZelkTrajectoryData> records) {
  clear_table(image, t.descriptors, t.end);
  // Provisional: if the pool runs out, the count is written again with the number of complete
  // trajectories.
  write_i32(image, t.count, count);
  // Next free block. It runs on across axes and trajectories, so blocks are handed out in order
  // without gaps.
  std::int32_t counter = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const ZelkTrajectoryData& r = records[static_cast<std::size_t>(i)];
    const std::size_t d = t.desc(static_cast<std::size_t>(i));
    // These fields are written before any block is claimed. A trajectory that does not fit
    // therefore still leaves its mode, interval, point count, id and description in the image,
    // although the final count excludes it.
    write_i32(image, d + traj::motion_axis_mode, r.motionAxisMode);
    write_f32(image, d + traj::time_interval, static_cast<float>(r.timeIntervalSecs));
    write_i32(image, d + traj::point_count, static_cast<std::int32_t>(r.trajPoints.size()));
    write_i32(image, d + traj::traj_id, r.trajID);
    store_description(image, d + traj::description, r.description);
    // Needed once per active axis; a trajectory with no active axis takes no block at all,
    // whatever its point count.
    const std::int32_t blocks = blocks_for(r.trajPoints.size());
    std::vector<std::size_t> axes;
    std::vector<std::size_t> starts;
    for (std::size_t k = 0; k < 7; ++k) {
      if (!r.activeAxis[k]) continue;
      // The check is made axis by axis. With 1835008 points an axis needs 1792 blocks: the first
      // fits an empty pool exactly, the second fails as 1792 + 1792 > 1792. The count becomes i,
      // while the axis entries already written stay in place, axis_count stays 0 and none of this
      // trajectory's points are stored.
      if (counter + blocks > 1792) {
        write_i32(image, t.count, i);
        return image;
      }
      // The next free entry is the number of axes taken so far, which packs the list without holes
      // for inactive axes.
      write_i32(image, d + traj::axis_id + 4 * axes.size(), static_cast<std::int32_t>(k));
      write_i32(image, d + traj::axis_start_block + 4 * axes.size(), counter);
      axes.push_back(k);
      starts.push_back(static_cast<std::size_t>(counter));
      counter += blocks;
    }
    // Written after all axes have found room, which is why a trajectory cut short shows zero axes.
    write_i32(image, d + traj::axis_count, static_cast<std::int32_t>(axes.size()));
    for (std::size_t j = 0; j < axes.size(); ++j) {
      // An axis's values run on through its consecutive blocks: point 1050 goes to the second
      // block, slot 1050 - 1024 = 26.
      for (std::size_t p = 0; p < r.trajPoints.size(); ++p) {
        write_f32(image, t.value(starts[j] + p / 1024, p % 1024),
                  static_cast<float>(r.trajPoints[p].posData[axes[j]]));
      }
    }
  }
  return image;
}

// Cam counterpart of the model above, with one value list per record and so a single claim on the
// pool. The same preconditions on `count` hold.
inline Image expected_update(Image image, const CamTable& t, std::int32_t count,
                             std::span<const ZelkCamData> records) {
  clear_table(image, t.descriptors, t.end);
  write_i32(image, t.count, count);
  std::int32_t counter = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const ZelkCamData& r = records[static_cast<std::size_t>(i)];
    const std::size_t d = t.desc(static_cast<std::size_t>(i));
    write_f32(image, d + cam::pos_interval, static_cast<float>(r.posIntervalm));
    write_i32(image, d + cam::point_count, static_cast<std::int32_t>(r.camPoints.size()));
    write_i32(image, d + cam::cam_id, r.camID);
    write_f32(image, d + cam::vel_factor, static_cast<float>(r.velFactor));
    write_f32(image, d + cam::accel_factor, static_cast<float>(r.accelFactor));
    store_description(image, d + cam::description, r.description);
    const std::int32_t blocks = blocks_for(r.camPoints.size());
    // A full pool of 256 blocks holds 262144 values, and filling it exactly is allowed. A cam that
    // does not fit leaves the fields written above, but its start block stays 0 and its values are
    // not stored.
    if (counter + blocks > 256) {
      write_i32(image, t.count, i);
      return image;
    }
    write_i32(image, d + cam::start_block, counter);
    for (std::size_t p = 0; p < r.camPoints.size(); ++p) {
      write_f32(image, t.value(static_cast<std::size_t>(counter) + p / 1024, p % 1024),
                static_cast<float>(r.camPoints[p]));
    }
    // Advances even for a cam without points, so the next cam starts one block later.
    counter += blocks;
  }
  return image;
}

// Derives the result from the input record, not from the image. Doubles pass through float32 and
// back, and the description takes its padded form.
inline ZelkTrajectoryData expected_get(const ZelkTrajectoryData& r) {
  ZelkTrajectoryData e;
  e.trajID = r.trajID;
  e.timeIntervalSecs = widened(r.timeIntervalSecs);
  e.motionAxisMode = r.motionAxisMode;
  e.activeAxis = r.activeAxis;
  e.description = stored_description(r.description);
  e.trajPoints.resize(r.trajPoints.size());
  for (std::size_t p = 0; p < r.trajPoints.size(); ++p) {
    for (std::size_t k = 0; k < 7; ++k) {
      // Inactive axes are not stored and must read as positive zero, because the comparison is by
      // bits.
      e.trajPoints[p].posData[k] = r.activeAxis[k] ? widened(r.trajPoints[p].posData[k]) : 0.0;
    }
  }
  return e;
}

// Each double, the three factors as well as the points, is narrowed as the image stores it.
inline ZelkCamData expected_get(const ZelkCamData& r) {
  ZelkCamData e;
  e.camID = r.camID;
  e.posIntervalm = widened(r.posIntervalm);
  e.accelFactor = widened(r.accelFactor);
  e.velFactor = widened(r.velFactor);
  e.description = stored_description(r.description);
  e.camPoints.resize(r.camPoints.size());
  for (std::size_t p = 0; p < r.camPoints.size(); ++p) e.camPoints[p] = widened(r.camPoints[p]);
  return e;
}

// `stored` is the count the image ends up with, which is below the number of records when the pool
// ran out. Record is not deduced from a vector, so pass a span or name the type.
template <class Record>
std::vector<Record> expected_get(std::span<const Record> records, std::int32_t stored) {
  std::vector<Record> e;
  for (std::int32_t i = 0; i < stored; ++i) e.push_back(expected_get(records[static_cast<std::size_t>(i)]));
  return e;
}

// A record a caller might hold before a Get, to show a refused Get leaves it.
inline std::vector<ZelkTrajectoryData> sentinel_trajectories() { return {trajectory(77, {1, 4}, 3)}; }
inline std::vector<ZelkCamData> sentinel_cams() { return {cam_record(77, 3)}; }

// Overloaded on the table type so that TableTest, generic in Record, gets the matching sentinel
// from its table.
inline std::vector<ZelkTrajectoryData> sentinel(const TrajTable&) { return sentinel_trajectories(); }
inline std::vector<ZelkCamData> sentinel(const CamTable&) { return sentinel_cams(); }

// Tests [first, end); an empty range counts as zero.
inline bool all_zero(const Image& image, std::size_t first, std::size_t end) {
  return std::all_of(image.begin() + static_cast<std::ptrdiff_t>(first),
                     image.begin() + static_cast<std::ptrdiff_t>(end), [](std::uint8_t b) { return b == 0; });
}

// A corrupt image: words written over a good one, and what a Get must do with it.
struct Corruption {
  const char* name;
  // With in_descriptor set, an offset of traj::point_count in the current table lands at 288 + 72
  // = 360. Several writes serve corruptions that need fields to agree with each other.
  std::vector<std::pair<std::size_t, std::int32_t>> writes;  // (offset from the field's base, value)
  // Descriptor 1 is the second record, so the good image should hold at least two for the damage
  // to fall within its count.
  bool in_descriptor;                                        // base: descriptor 1, else the count
  enum Kind { kAccepted, kOutOfRange, kNegativeLength } kind;
};

// Runs each test on every table of one kind, the current image and the v1.13 block.
template <class Record>
class TableTest : public ::testing::TestWithParam<const Table<Record>*> {
 protected:
  // `this->` is required because the base class depends on Record. The reference stays valid, as
  // the parameters point to tables that outlive the fixture.
  const Table<Record>& t = *this->GetParam();

  // Update on a patterned buffer; checks the status, that nothing outside the
  // table's count and cleared area changed, and every byte against the model.
  Image update(std::int32_t count, const std::vector<Record>& records) {
    Image image = patterned_image(t.image_size);
    // Kept for both checks below. The model also starts from it, so bytes that an Update must not
    // touch are expected to hold their pattern.
    const Image before = image;
    EXPECT_EQ(t.run_update(image, count, records), 0);
    // Works without the model, so a mistake in the model's own clearing cannot hide a write
    // outside the table.
    EXPECT_TRUE(unchanged_outside(before, image, t.count, t.end));
    EXPECT_TRUE(same_bytes(expected_update(before, t, count, records), image));
    return image;
  }

  // Get, which must leave the image as it was.
  std::vector<Record> get(const Image& image) {
    const Image before = image;
    // Starts with a record already in the vector, so a Get that appended to it would return one
    // too many.
    std::vector<Record> read = sentinel(t);
    EXPECT_EQ(t.run_get(image, read), 0);
    EXPECT_TRUE(same_bytes(before, image));
    return read;
  }
  // Applies each corruption to `good` and checks what the Get does: a refusal
  // leaves the caller's sequence as it was, and no Get writes to the image.
  void expect_get_outcomes(const Image& good, const std::vector<Corruption>& corruptions) {
    for (const Corruption& c : corruptions) {
      SCOPED_TRACE(c.name);
      Image image = good;
      for (const auto& [offset, value] : c.writes)
        write_i32(image, (c.in_descriptor ? t.desc(1) : t.count) + offset, value);
      // Taken after the damage is written, so the last check compares against exactly what the Get
      // was given.
      const Image before = image;
      std::vector<Record> read = sentinel(t);
      switch (c.kind) {
        case Corruption::kAccepted:
          EXPECT_EQ(t.run_get(image, read), 0);
          // Shows just that the Get replaced the caller's sequence; the accepted values themselves
          // are not compared here.
          EXPECT_FALSE(same_records(sentinel(t), read));
          break;
        case Corruption::kOutOfRange:
          // EXPECT_THROW fails for an exception of an unrelated type, so each kind also fixes
          // which failure is reported.
          EXPECT_THROW(t.run_get(image, read), zelk::out_of_range);
          EXPECT_TRUE(same_records(sentinel(t), read));
          break;
        case Corruption::kNegativeLength:
          EXPECT_THROW(t.run_get(image, read), zelk::negative_length);
          EXPECT_TRUE(same_records(sentinel(t), read));
          break;
      }
      // Outside the switch, so it holds for refusals as well as for accepted images.
      EXPECT_TRUE(same_bytes(before, image));
    }
  }
};

}  // namespace zelk::test
