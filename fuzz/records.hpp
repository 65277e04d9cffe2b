// Records built from the fuzzer's input for the Update targets: counts at and
// past each limit, sequences shorter and longer than their counts, and reals
// that are NaN with payloads, infinite, denormal or beyond float32.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>
#include <zelk/record_fields.hpp>

#include "fuzz_input.hpp"

namespace zelk::fuzz {

// A count near `limit`: from -1 to limit + 1 mostly, else any edge word.
inline std::int32_t count_near(Input& in, std::int32_t limit) {
  const std::uint8_t mode = in.byte();
  if (mode % 8 == 0) return in.word();
  return static_cast<std::int32_t>(in.below(static_cast<std::size_t>(limit) + 3)) - 1;
}

// A sequence length for a count: the count itself, one less or one more.
inline std::size_t length_for(Input& in, std::int32_t count, std::size_t most) {
  const auto n = static_cast<std::int64_t>(std::max(count, 0));
  const std::int64_t length = n + static_cast<std::int64_t>(in.below(3)) - 1;
  return static_cast<std::size_t>(std::clamp<std::int64_t>(length, 0, static_cast<std::int64_t>(most)));
}

inline std::vector<std::uint8_t> description(Input& in) {
  static constexpr std::array<std::size_t, 8> kLengths{0, 1, 5, 199, 200, 201, 250, 0};
  const std::uint8_t mode = in.byte();
  const std::size_t n = mode % 2 == 0 ? kLengths[(mode / 2) % kLengths.size()] : in.below(256);
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(in.byte() + i);
  return bytes;
}

// A value for one field by its declared type: a word, a real, a flag; an
// array's flags from one byte, or its words with one drawn at a place the
// input chooses and the last; a sequence of its extent's length, a few
// entries shorter or longer. A sequence of no extent (the points) is left to
// the table's records, which bound their memory.
inline void fill_value(Input& in, const RecordField&, std::int32_t& value) { value = in.word(); }
inline void fill_value(Input& in, const RecordField&, double& value) { value = in.real(); }
inline void fill_value(Input& in, const RecordField&, bool& value) { value = in.byte() % 2 == 0; }
inline void fill_value(Input& in, const RecordField&, std::vector<std::uint8_t>& value) {
  value = description(in);
}
template <std::size_t n>
void fill_value(Input& in, const RecordField&, std::array<bool, n>& flags) {
  const std::uint8_t bits = in.byte();
  for (std::size_t i = 0; i < n; ++i) flags[i] = (bits >> (i % 8) & 1U) != 0;
}
template <std::size_t n>
void fill_value(Input& in, const RecordField&, std::array<std::int32_t, n>& words) {
  words[in.below(n)] = in.word();
  words.back() = in.word();
}
inline void fill_value(Input& in, const RecordField&, Zelk7DofData& point) {
  for (double& value : point.posData) value = in.real();
}
template <class T>
void fill_value(Input& in, const RecordField& field, std::vector<T>& values) {
  if (field.extent == 0) return;
  values.resize(in.below(field.extent + 3));
  for (T& value : values) fill_value(in, field, value);
}

// Every field of the record from the input, by the declaration, so that a
// field added there is fuzzed too; the callers then set the counts and ids
// that must lie near a limit or name each other.
template <class Record>
void fill_fields(Input& in, Record& record) {
  for_each_member(record, [&](const RecordField& field, auto& member) { fill_value(in, field, member); });
}

// Point counts around block and pool boundaries.
inline std::size_t point_count(Input& in) {
  constexpr auto kPool = static_cast<std::size_t>(C::MAXTRAJBUF) * C::MAXTRAJLEN;
  constexpr auto kCamPool = static_cast<std::size_t>(C::MAXCAMTRAJBUF) * C::MAXTRAJLEN;
  static constexpr std::array<std::size_t, 16> kCounts{
      0,         1,         1023,         1024,      1025,
      2048,      2049,      kCamPool / 2, kCamPool,  kCamPool + 1,
      kPool / 7, kPool - 1, kPool,        kPool + 1, 3 * 1024 + 1,
      255 * 1024};
  const std::uint8_t mode = in.byte();
  if (mode % 2 == 0) return in.below(40);
  return kCounts[(mode / 2) % kCounts.size()];
}

// Values for `n` points: a few drawn from the input, repeated.
inline std::vector<double> values(Input& in, std::size_t n) {
  std::array<double, 8> drawn{};
  const std::size_t k = 1 + in.below(drawn.size());
  for (std::size_t i = 0; i < k; ++i) drawn[i] = in.real();
  std::vector<double> out(n);
  for (std::size_t p = 0; p < n; ++p) out[p] = drawn[p % k];
  return out;
}

// All points of one Update together stay below this, to bound its memory:
// enough for one record past the pool and a full table besides.
inline constexpr std::size_t kMaxRecordPoints =
    2 * static_cast<std::size_t>(C::MAXTRAJBUF) * C::MAXTRAJLEN + 1;

inline std::vector<ZelkTrajectoryData> trajectory_records(Input& in, std::size_t n) {
  std::vector<ZelkTrajectoryData> records(n);
  std::size_t budget = kMaxRecordPoints;
  for (ZelkTrajectoryData& t : records) {
    fill_fields(in, t);
    const std::size_t points = std::min(point_count(in), budget);
    budget -= points;
    const std::vector<double> v = values(in, 7 * std::min<std::size_t>(points, 64));
    t.trajPoints.resize(points);
    for (std::size_t p = 0; p < points; ++p) {
      for (std::size_t a = 0; a < 7; ++a) t.trajPoints[p].posData[a] = v[(7 * p + a) % v.size()];
    }
  }
  return records;
}

inline std::vector<ZelkCamData> cam_records(Input& in, std::size_t n) {
  std::vector<ZelkCamData> records(n);
  std::size_t budget = kMaxRecordPoints;
  for (ZelkCamData& c : records) {
    fill_fields(in, c);
    const std::size_t points = std::min(point_count(in), budget);
    budget -= points;
    c.camPoints = values(in, points);
  }
  return records;
}

}  // namespace zelk::fuzz
