// Building blocks of the image layout declarations.
//
// A layout names every field by its offset and type (with a count for arrays
// and a stride for records). Field access goes through get/put, which take
// the type from the field, so no bare offset or cast appears in the code that
// transfers records. Offsets are checked for alignment where they are declared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "image/byte_io.hpp"

namespace zelk::detail::layout {

// An extent of bytes with the alignment its contents need, for the coverage
// and alignment proofs below.
struct Extent {
  std::size_t offset;
  std::size_t size;
  std::size_t align;
};

template <ImageScalar T>
struct Scalar {
  using type = T;
  std::size_t offset;
  static constexpr std::size_t size = sizeof(T);
  [[nodiscard]] constexpr Extent extent() const { return {offset, size, sizeof(T)}; }
};

template <ImageScalar T, std::size_t N>
struct Array {
  using type = T;
  static constexpr std::size_t count = N;
  static constexpr std::size_t stride = sizeof(T);
  static constexpr std::size_t size = N * sizeof(T);
  std::size_t offset;
  [[nodiscard]] constexpr Scalar<T> operator[](std::size_t i) const { return {offset + i * stride}; }
  [[nodiscard]] constexpr Extent extent() const { return {offset, size, sizeof(T)}; }
};

// Raw bytes: a text field, a cleared block, or a stretch no operation touches.
struct Bytes {
  std::size_t offset;
  std::size_t size;
  [[nodiscard]] constexpr Extent extent() const { return {offset, size, 1}; }
};

// N records of Stride bytes; operator[] gives the first byte of record i, to
// which a record's own (relative) fields are added with `in`.
template <std::size_t Stride, std::size_t N, std::size_t Align = 4>
struct Records {
  static constexpr std::size_t stride = Stride;
  static constexpr std::size_t count = N;
  static constexpr std::size_t size = N * Stride;
  std::size_t offset;
  [[nodiscard]] constexpr std::size_t operator[](std::size_t i) const { return offset + i * Stride; }
  [[nodiscard]] constexpr Extent extent() const { return {offset, size, Align}; }
  [[nodiscard]] constexpr Bytes bytes() const { return {offset, size}; }
};

// A record-relative field placed at `base`.
template <class Field>
[[nodiscard]] constexpr Field in(std::size_t base, Field field) {
  field.offset += base;
  return field;
}

// The bytes from the first byte of `first` to the last byte of `last`.
template <class First, class Last>
[[nodiscard]] constexpr Bytes span_of(First first, Last last) {
  return {first.offset, last.offset + last.size - first.offset};
}

// True when the extents, in order, tile [0, total) with no gap or overlap and
// each starts at a multiple of its alignment.
template <std::size_t N>
[[nodiscard]] constexpr bool tiles(const std::array<Extent, N>& extents, std::size_t total) {
  std::size_t next = 0;
  for (const Extent& e : extents) {
    if (e.offset != next || e.size == 0 || e.offset % e.align != 0) return false;
    next = e.offset + e.size;
  }
  return next == total;
}

template <class... Fields>
[[nodiscard]] constexpr std::array<Extent, sizeof...(Fields)> extents(Fields... fields) {
  return {fields.extent()...};
}

template <ImageScalar T>
[[nodiscard]] inline T get(std::span<const std::uint8_t> image, Scalar<T> field) noexcept {
  return load<T>(image, field.offset);
}

template <ImageScalar T>
inline void put(std::span<std::uint8_t> image, Scalar<T> field, std::type_identity_t<T> value) noexcept {
  store<T>(image, field.offset, value);
}

inline void clear(std::span<std::uint8_t> image, Bytes block) noexcept {
  zero_fill(image, block.offset, block.size);
}

}  // namespace zelk::detail::layout
