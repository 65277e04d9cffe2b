// Test-side access to image bytes at literal offsets.
//
// Deliberately independent of the library's own byte layer and layout
// declarations, so that an offset wrong on both the write and the read side of
// the library still fails a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace zelk::test {

using Image = std::vector<std::uint8_t>;

inline constexpr std::size_t kUserImageSize = 244016;
inline constexpr std::size_t kFactoryImageSize = 469704;
inline constexpr std::size_t kTrajImageSize = 7357960;
inline constexpr std::size_t kCamImageSize = 1062920;
inline constexpr std::size_t kV113TrajBlock = 120812;
inline constexpr std::size_t kV113CamBlock = 7478768;
inline constexpr std::size_t kV113ImageSize = 8541684;

// Little-endian reads and writes assembled byte by byte.
inline std::uint32_t read_u32(const Image& image, std::size_t offset) {
  return static_cast<std::uint32_t>(image.at(offset)) |
         static_cast<std::uint32_t>(image.at(offset + 1)) << 8 |
         static_cast<std::uint32_t>(image.at(offset + 2)) << 16 |
         static_cast<std::uint32_t>(image.at(offset + 3)) << 24;
}
inline std::uint64_t read_u64(const Image& image, std::size_t offset) {
  return static_cast<std::uint64_t>(read_u32(image, offset)) |
         static_cast<std::uint64_t>(read_u32(image, offset + 4)) << 32;
}
inline std::int32_t read_i32(const Image& image, std::size_t offset) {
  return static_cast<std::int32_t>(read_u32(image, offset));
}
inline float read_f32(const Image& image, std::size_t offset) {
  const std::uint32_t bits = read_u32(image, offset);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
inline double read_f64(const Image& image, std::size_t offset) {
  const std::uint64_t bits = read_u64(image, offset);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline void write_u32(Image& image, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) image.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void write_u64(Image& image, std::size_t offset, std::uint64_t value) {
  write_u32(image, offset, static_cast<std::uint32_t>(value));
  write_u32(image, offset + 4, static_cast<std::uint32_t>(value >> 32));
}
inline void write_i32(Image& image, std::size_t offset, std::int32_t value) {
  write_u32(image, offset, static_cast<std::uint32_t>(value));
}
inline void write_f32(Image& image, std::size_t offset, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  write_u32(image, offset, bits);
}
inline void write_f64(Image& image, std::size_t offset, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  write_u64(image, offset, bits);
}

// A buffer whose every byte differs from its neighbours' and is never zero, so
// that a stray write or clear shows as a changed byte.
inline Image patterned(std::size_t size, std::uint8_t seed = 0x5A) {
  Image image(size);
  for (std::size_t i = 0; i < size; ++i) {
    image[i] = static_cast<std::uint8_t>(((i * 131U) + seed) % 255U + 1U);
  }
  return image;
}

// The byte ranges [first, last] (inclusive) that a call may change.
struct ByteRange {
  std::size_t first;
  std::size_t last;
};

// The offsets at which `after` differs from `before` outside `allowed`.
inline std::vector<std::size_t> changed_outside(const Image& before, const Image& after,
                                                std::initializer_list<ByteRange> allowed) {
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    bool inside = false;
    for (const ByteRange& r : allowed) inside = inside || (i >= r.first && i <= r.last);
    if (!inside) changed.push_back(i);
  }
  return changed;
}

}  // namespace zelk::test
