// Building blocks of the image layout declarations.
//
// A layout names every field by its offset and type (with a count for arrays
// and a stride for records). Field access goes through get/put, which take
// the type from the field, so no bare offset or cast appears in the code that
// transfers records. Offsets are checked for alignment where they are declared.
//
// Each layout also lists its declarations, by name, as the public field
// catalogue (zelk/fields.hpp); the coverage and alignment proofs check that
// list, so the catalogue and the offsets the operations use cannot part.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "image/byte_io.hpp"
#include "zelk/fields.hpp"

namespace zelk::detail::layout {

template <ImageScalar T>
struct Scalar {
  using type = T;
  std::size_t offset;
  static constexpr std::size_t size = sizeof(T);
};

template <ImageScalar T, std::size_t N>
struct Array {
  using type = T;
  static constexpr std::size_t count = N;
  static constexpr std::size_t stride = sizeof(T);
  static constexpr std::size_t size = N * sizeof(T);
  std::size_t offset;
  [[nodiscard]] constexpr Scalar<T> operator[](std::size_t i) const { return {offset + i * stride}; }
};

// Raw bytes: a text field, a cleared block, or a stretch no operation touches.
struct Bytes {
  std::size_t offset;
  std::size_t size;
};

// N records of Stride bytes; operator[] gives the first byte of record i, to
// which a record's own (relative) fields are added with `in`.
template <std::size_t Stride, std::size_t N>
struct Records {
  static constexpr std::size_t stride = Stride;
  static constexpr std::size_t count = N;
  static constexpr std::size_t size = N * Stride;
  std::size_t offset;
  [[nodiscard]] constexpr std::size_t operator[](std::size_t i) const { return offset + i * Stride; }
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

// ---------------------------------------------------------------------------
// Catalogue entries of the declarations above.

// The C++ type in which a field type's values are loaded and stored; bytes
// and records have none.
template <FieldType type>
struct image_scalar;
template <>
struct image_scalar<FieldType::int16> : std::type_identity<std::int16_t> {};
template <>
struct image_scalar<FieldType::int32> : std::type_identity<std::int32_t> {};
template <>
struct image_scalar<FieldType::float32> : std::type_identity<float> {};
template <>
struct image_scalar<FieldType::float64> : std::type_identity<double> {};

template <FieldType type, class T>
[[nodiscard]] constexpr bool scalar_is() {
  if constexpr (requires { typename image_scalar<type>::type; }) {
    return std::is_same_v<typename image_scalar<type>::type, T>;
  } else {
    return false;
  }
}

// The declared field type whose values are T.
template <ImageScalar T>
[[nodiscard]] constexpr FieldType field_type_of() {
  return []<std::size_t... i>(std::index_sequence<i...>) {
    FieldType found = FieldType::record;
    ((found = scalar_is<field_types[i].type, T>() ? field_types[i].type : found), ...);
    return found;
  }
  (std::make_index_sequence<field_types.size()>{});
}

// Every scalar type of the byte layer is a declared field type of its width.
static_assert(field_type_info(field_type_of<std::int16_t>()).width == sizeof(std::int16_t) &&
              field_type_info(field_type_of<std::int32_t>()).width == sizeof(std::int32_t) &&
              field_type_info(field_type_of<float>()).width == sizeof(float) &&
              field_type_info(field_type_of<double>()).width == sizeof(double));

template <ImageScalar T>
[[nodiscard]] constexpr FieldEntry entry(std::string_view name, Scalar<T> field) {
  return {name, field.offset, field_type_of<T>(), 1, sizeof(T), {}, true};
}

template <ImageScalar T, std::size_t N>
[[nodiscard]] constexpr FieldEntry entry(std::string_view name, Array<T, N> field) {
  return {name, field.offset, field_type_of<T>(), N, sizeof(T), {}, true};
}

// Bytes that an operation reads or writes, such as a description.
[[nodiscard]] constexpr FieldEntry entry(std::string_view name, Bytes field) {
  return {name, field.offset, FieldType::bytes, 1, field.size, {}, true};
}

// Bytes that no operation reads or writes.
[[nodiscard]] constexpr FieldEntry stretch(std::string_view name, Bytes field) {
  return {name, field.offset, FieldType::bytes, 1, field.size, {}, false};
}

[[nodiscard]] constexpr FieldEntry records(std::string_view name, std::size_t offset, std::size_t count,
                                           std::size_t stride, std::span<const FieldEntry> members) {
  return {name, offset, FieldType::record, count, stride, members, true};
}

template <std::size_t Stride, std::size_t N>
[[nodiscard]] constexpr FieldEntry entry(std::string_view name, Records<Stride, N> field,
                                         std::span<const FieldEntry> members) {
  return records(name, field.offset, N, Stride, members);
}

// The declaration's own name is the catalogue name.
#define ZELK_LAYOUT_FIELD(field) ::zelk::detail::layout::entry(#field, field)
#define ZELK_LAYOUT_STRETCH(field) ::zelk::detail::layout::stretch(#field, field)
#define ZELK_LAYOUT_RECORDS(field, members) ::zelk::detail::layout::entry(#field, field, members)

// A value is aligned to its width; a record to its most aligned member.
[[nodiscard]] constexpr std::size_t alignment(const FieldEntry& e) {
  if (e.type != FieldType::record) return field_type_info(e.type).width;
  std::size_t align = 1;
  for (const FieldEntry& m : e.members) align = std::max(align, alignment(m));
  return align;
}

// True when the entries, in order, tile [0, total) with no gap or overlap,
// each starts at a multiple of its alignment, every element stride keeps that
// alignment, and the members of every record tile the record in turn.
[[nodiscard]] constexpr bool tiles(std::span<const FieldEntry> entries, std::size_t total) {
  std::size_t next = 0;
  for (const FieldEntry& e : entries) {
    const std::size_t align = alignment(e);
    if (e.offset != next || e.size() == 0 || e.offset % align != 0 || e.stride % align != 0) return false;
    if (e.type == FieldType::record && !tiles(e.members, e.stride)) return false;
    next = e.offset + e.size();
  }
  return next == total;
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
