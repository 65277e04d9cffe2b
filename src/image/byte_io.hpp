// The one place where image bytes are read and written.
//
// Images are little-endian. Every access goes through std::memcpy, so it is
// free of alignment and aliasing assumptions, and values are byte-swapped
// only on a big-endian host. Callers check the buffer length once, up front,
// against the image size (see checks.hpp); these functions do not repeat it.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>
#include <type_traits>
#include <vector>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace zelk::detail {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "mixed-endian hosts are not supported");

template <class T>
concept ImageScalar = std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t> ||
    std::is_same_v<T, float> || std::is_same_v<T, double>;

static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559, "float must be binary32");
static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559, "double must be binary64");

namespace endian_detail {

template <class T>
using UintOf = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                  std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;

constexpr std::uint16_t byteswap(std::uint16_t v) noexcept {
  return static_cast<std::uint16_t>(((v & 0x00FFU) << 8) | ((v & 0xFF00U) >> 8));
}
constexpr std::uint32_t byteswap(std::uint32_t v) noexcept {
  return ((v & 0x000000FFU) << 24) | ((v & 0x0000FF00U) << 8) | ((v & 0x00FF0000U) >> 8) |
         ((v & 0xFF000000U) >> 24);
}
constexpr std::uint64_t byteswap(std::uint64_t v) noexcept {
  return (static_cast<std::uint64_t>(byteswap(static_cast<std::uint32_t>(v))) << 32) |
         byteswap(static_cast<std::uint32_t>(v >> 32));
}

}  // namespace endian_detail

// std::bit_cast, or the compilers' builtin behind it (GCC 11 and Clang 9 on)
// where the standard library lacks it, as the WebAssembly toolchain's does.
template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>)
    [[nodiscard]] constexpr To bit_cast(const From& from) noexcept {
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  return __builtin_bit_cast(To, from);
#endif
}

template <ImageScalar T>
[[nodiscard]] inline T load_le(const std::uint8_t* at) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
  } else {
    endian_detail::UintOf<T> raw;
    std::memcpy(&raw, at, sizeof raw);
    return bit_cast<T>(endian_detail::byteswap(raw));
  }
}

template <ImageScalar T>
inline void store_le(std::uint8_t* at, T value) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, sizeof value);
  } else {
    const auto raw = endian_detail::byteswap(bit_cast<endian_detail::UintOf<T>>(value));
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
// the compiler vectorises on a little-endian host. (A trajectory Get of
// records reads its runs value by value through load_le, as it builds each
// point from one value of each axis; a run read whole, into a vector of its
// own or into a caller's array, is load_f32_run's, below.)
//
// store_f32_run narrows value_at(i), a double, into value i of the run: the
// plain conversion, nearest under the default rounding mode. WebAssembly's
// compiler leaves that loop scalar; there four values a turn are narrowed by
// the SIMD conversion, the same rounding, and stored as one little-endian
// vector (WebAssembly is little-endian).
template <class ValueAt>
inline void store_f32_run(std::span<std::uint8_t> image, std::size_t offset, std::size_t count,
                          ValueAt&& value_at) noexcept {
  assert(offset + sizeof(float) * count <= image.size());
  std::uint8_t* out = image.data() + offset;
  std::size_t i = 0;
#if defined(__wasm_simd128__)
  for (; count - i >= 4; i += 4) {
    const v128_t low = wasm_f32x4_demote_f64x2_zero(wasm_f64x2_make(value_at(i), value_at(i + 1)));
    const v128_t high = wasm_f32x4_demote_f64x2_zero(wasm_f64x2_make(value_at(i + 2), value_at(i + 3)));
    wasm_v128_store(out + sizeof(float) * i, wasm_i64x2_shuffle(low, high, 0, 2));
  }
#endif
  for (; i < count; ++i) {
    store_le<float>(out + sizeof(float) * i, static_cast<float>(value_at(i)));
  }
}

// The values of a run, read as float64 (exactly, as every float32 is a
// double): a random-access iterator, so that a std::vector filled from a
// range of these allocates once and writes each value once, widened, with no
// zero-fill before it.
class WidenedF32 {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = double;
  using difference_type = std::ptrdiff_t;
  using pointer = const double*;
  using reference = double;

  WidenedF32() = default;
  explicit WidenedF32(const std::uint8_t* at) noexcept : at_(at) {}

  double operator*() const noexcept { return static_cast<double>(load_le<float>(at_)); }
  double operator[](difference_type n) const noexcept { return *(*this + n); }
  WidenedF32& operator++() noexcept { return *this += 1; }
  WidenedF32 operator++(int) noexcept {
    const WidenedF32 before = *this;
    ++*this;
    return before;
  }
  WidenedF32& operator--() noexcept { return *this -= 1; }
  WidenedF32 operator--(int) noexcept {
    const WidenedF32 before = *this;
    --*this;
    return before;
  }
  WidenedF32& operator+=(difference_type n) noexcept {
    at_ += n * kStep;
    return *this;
  }
  WidenedF32& operator-=(difference_type n) noexcept { return *this += -n; }
  friend WidenedF32 operator+(WidenedF32 it, difference_type n) noexcept { return it += n; }
  friend WidenedF32 operator+(difference_type n, WidenedF32 it) noexcept { return it += n; }
  friend WidenedF32 operator-(WidenedF32 it, difference_type n) noexcept { return it -= n; }
  friend difference_type operator-(WidenedF32 a, WidenedF32 b) noexcept { return (a.at_ - b.at_) / kStep; }
  friend bool operator==(WidenedF32 a, WidenedF32 b) noexcept = default;
  friend auto operator<=>(WidenedF32 a, WidenedF32 b) noexcept = default;

 private:
  static constexpr auto kStep = static_cast<difference_type>(sizeof(float));
  const std::uint8_t* at_ = nullptr;
};

static_assert(std::random_access_iterator<WidenedF32>);

namespace widen_detail {

// Kept out of line, and given a vector that already holds room for the run,
// so that the loop follows no call in its own function: where the allocation
// came first, GCC 12 kept a register of the vectorised loop on the stack
// across the call, one more store and load every four values, and the full
// cam Get took 1.2 times the plain widening loop.
[[gnu::noinline]] inline void append_f32_run(std::vector<double>& values, const std::uint8_t* run,
                                             std::size_t count) {
  const WidenedF32 first(run);
  values.insert(values.end(), first, first + static_cast<std::ptrdiff_t>(count));
}

}  // namespace widen_detail

// load_f32_run widens the run's `count` values into a vector of their own:
// one allocation, each value written once.
[[nodiscard]] inline std::vector<double> load_f32_run(std::span<const std::uint8_t> image, std::size_t offset,
                                                      std::size_t count) {
  assert(offset + sizeof(float) * count <= image.size());
  std::vector<double> values;
  values.reserve(count);
  widen_detail::append_f32_run(values, image.data() + offset, count);
  return values;
}

// ...and into out[0 .. count), an array of the caller's.
inline void load_f32_run(const std::uint8_t* run, std::size_t count, double* out) noexcept {
  const WidenedF32 first(run);
  std::copy(first, first + static_cast<std::ptrdiff_t>(count), out);
}

}  // namespace zelk::detail
