// Image bytes as the checks read them: little-endian, byte by byte.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
#include <zelk/zelk.hpp>

#include "support/promise/outcome.hpp"

namespace zelk::promise {

// ---------------------------------------------------------------------------
// Image bytes, little-endian, assembled byte by byte.

using Bytes = std::span<const std::uint8_t>;

inline std::uint32_t u32_at(Bytes image, std::size_t offset) {
  return static_cast<std::uint32_t>(image[offset]) | static_cast<std::uint32_t>(image[offset + 1]) << 8 |
         static_cast<std::uint32_t>(image[offset + 2]) << 16 |
         static_cast<std::uint32_t>(image[offset + 3]) << 24;
}
inline std::uint64_t u64_at(Bytes image, std::size_t offset) {
  return static_cast<std::uint64_t>(u32_at(image, offset)) |
         static_cast<std::uint64_t>(u32_at(image, offset + 4)) << 32;
}
inline std::int32_t i32_at(Bytes image, std::size_t offset) {
  return static_cast<std::int32_t>(u32_at(image, offset));
}
inline std::int16_t i16_at(Bytes image, std::size_t offset) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(image[offset] | image[offset + 1] << 8));
}
inline float f32_at(Bytes image, std::size_t offset) { return std::bit_cast<float>(u32_at(image, offset)); }
inline double f64_at(Bytes image, std::size_t offset) { return std::bit_cast<double>(u64_at(image, offset)); }

// Equal bit for bit, so that NaN payloads and signed zeros count.
inline bool same(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
inline bool same_f32(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// What a float32 field gives back for a record value: narrowed, then widened.
// The narrowed value is kept in memory on its way: GCC 12 at -O2, vectorizing
// the round trip of two adjacent record fields, has been seen to drop it.
inline double through_f32(double value) {
  const volatile float narrowed = static_cast<float>(value);
  return static_cast<double>(narrowed);
}

inline bool all_zero(Bytes image, std::size_t offset, std::size_t size) {
  const Bytes bytes = image.subspan(offset, size);
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace zelk::promise
