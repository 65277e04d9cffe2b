// The one place where image bytes are read and written.
//
// Images are little-endian. Every access goes through std::memcpy, so it is
// free of alignment and aliasing assumptions, and values are byte-swapped
// only on a big-endian host. Callers check the buffer length once, up front,
// against the image size (see checks.hpp); these functions do not repeat it.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>

namespace zelk::detail {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "mixed-endian hosts are not supported");

template <class T>
concept ImageScalar =
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, float> || std::is_same_v<T, double>;

static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559, "float must be binary32");
static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559, "double must be binary64");

namespace endian_detail {

template <class T>
using UintOf = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;

constexpr std::uint32_t byteswap(std::uint32_t v) noexcept {
  return ((v & 0x000000FFU) << 24) | ((v & 0x0000FF00U) << 8) | ((v & 0x00FF0000U) >> 8) |
         ((v & 0xFF000000U) >> 24);
}
constexpr std::uint64_t byteswap(std::uint64_t v) noexcept {
  return (static_cast<std::uint64_t>(byteswap(static_cast<std::uint32_t>(v))) << 32) |
         byteswap(static_cast<std::uint32_t>(v >> 32));
}

}  // namespace endian_detail

template <ImageScalar T>
[[nodiscard]] inline T load_le(const std::uint8_t* at) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
  } else {
    endian_detail::UintOf<T> raw;
    std::memcpy(&raw, at, sizeof raw);
    return std::bit_cast<T>(endian_detail::byteswap(raw));
  }
}

template <ImageScalar T>
inline void store_le(std::uint8_t* at, T value) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, sizeof value);
  } else {
    const auto raw = endian_detail::byteswap(std::bit_cast<endian_detail::UintOf<T>>(value));
    std::memcpy(at, &raw, sizeof raw);
  }
}

template <ImageScalar T>
[[nodiscard]] inline T load(std::span<const std::uint8_t> image, std::size_t offset) noexcept {
  assert(offset + sizeof(T) <= image.size());
  return load_le<T>(image.data() + offset);
}

template <ImageScalar T>
inline void store(std::span<std::uint8_t> image, std::size_t offset, T value) noexcept {
  assert(offset + sizeof(T) <= image.size());
  store_le<T>(image.data() + offset, value);
}

inline void zero_fill(std::span<std::uint8_t> image, std::size_t offset, std::size_t size) noexcept {
  assert(offset + size <= image.size());
  std::memset(image.data() + offset, 0, size);
}

inline void copy_bytes(std::span<std::uint8_t> image, std::size_t offset,
                       std::span<const std::uint8_t> bytes) noexcept {
  assert(offset + bytes.size() <= image.size());
  if (!bytes.empty()) std::memcpy(image.data() + offset, bytes.data(), bytes.size());
}

// A view of `size` raw bytes of the image, such as a text field.
[[nodiscard]] inline std::span<const std::uint8_t> bytes_at(std::span<const std::uint8_t> image,
                                                            std::size_t offset, std::size_t size) noexcept {
  assert(offset + size <= image.size());
  return image.subspan(offset, size);
}

// Runs of float32 values: the point pools of the motion tables. The caller's
// values are reached by index, so they may lie strided inside records; the
// run itself is contiguous. A plain loop over contiguous image bytes, which
// the compiler vectorises on a little-endian host. (The Gets that build
// records read their runs value by value through load_le, as they build each
// result element; load_f32_run widens a whole run into a caller's array.)
//
// store_f32_run narrows value_at(i), a double, into value i of the run: the
// plain conversion, nearest under the default rounding mode.
template <class ValueAt>
inline void store_f32_run(std::span<std::uint8_t> image, std::size_t offset, std::size_t count,
                          ValueAt&& value_at) noexcept {
  assert(offset + sizeof(float) * count <= image.size());
  std::uint8_t* out = image.data() + offset;
  for (std::size_t i = 0; i < count; ++i) {
    store_le<float>(out + sizeof(float) * i, static_cast<float>(value_at(i)));
  }
}

// load_f32_run widens the `count` values of the run at `run` into out[0 .. count).
inline void load_f32_run(const std::uint8_t* run, std::size_t count, double* out) noexcept {
  for (std::size_t i = 0; i < count; ++i)
    out[i] = static_cast<double>(load_le<float>(run + sizeof(float) * i));
}

}  // namespace zelk::detail
