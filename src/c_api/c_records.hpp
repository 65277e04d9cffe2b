// The C ABI's records (zelk.h) against their one declaration (records.def):
// each declared field is a member of the C struct of the same name, in the
// declared order, with the C form of its declared type.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "zelk/record_fields.hpp"
#include "zelk/zelk.h"

namespace zelk::detail::c_records {

template <class Record>
struct c_record_of;
#define ZELK_RECORD(Record, CRecord, python, summary) \
  template <>                                         \
  struct c_record_of<Record> : std::type_identity<CRecord> {};
#include "zelk/records.def"

// The C form of a declared type: an array stays an array of the same length,
// a bool is a uint8_t, a sequence of fixed use (the address, the mover sizes)
// is an array of that length, any other sequence a pointer to const elements
// beside its length.
template <RecordFieldType type, std::size_t extent>
struct c_field;
template <std::size_t n>
struct c_field<RecordFieldType::int32, n> : std::type_identity<std::int32_t> {};
template <std::size_t n>
struct c_field<RecordFieldType::float64, n> : std::type_identity<double> {};
template <std::size_t n>
struct c_field<RecordFieldType::boolean, n> : std::type_identity<std::uint8_t> {};
template <std::size_t n>
struct c_field<RecordFieldType::int32s, n> : std::type_identity<std::int32_t[n]> {};
template <std::size_t n>
struct c_field<RecordFieldType::booleans, n> : std::type_identity<std::uint8_t[n]> {};
template <std::size_t n>
struct c_field<RecordFieldType::int32_list, n> : std::type_identity<std::int32_t[n]> {};
template <std::size_t n>
struct c_field<RecordFieldType::float64_list, n> : std::type_identity<double[n]> {};
template <>
struct c_field<RecordFieldType::float64_list, 0> : std::type_identity<const double*> {};
template <std::size_t n>
struct c_field<RecordFieldType::bytes, n> : std::type_identity<const std::uint8_t*> {};
template <std::size_t n>
struct c_field<RecordFieldType::points, n> : std::type_identity<const double*> {};

#define ZELK_FIELD(Record, Member, python, held, extent, transfer, stored, summary)          \
  static_assert(std::is_same_v<decltype(c_record_of<Record>::type::Member),                  \
                               c_field<RecordFieldType::held, RecordExtents::extent>::type>, \
                "the C record of " #Record "::" #Member " has another type than its declaration");
#include "zelk/records.def"

// The layout of each C struct: its size and each declared field's place, in
// declaration order, as the C ABI reports it to bindings that mirror the
// structs (zelk_record_layout).
struct CMemberLayout {
  std::string_view name;
  std::size_t offset;
  std::size_t size;
};
struct CRecordLayout {
  std::string_view record;  // the C++ record's name, which every layer shares
  std::size_t size;
  std::span<const CMemberLayout> members;
};

#define ZELK_RECORD(Record, CRecord, python, summary) inline constexpr std::array Record##_members {
#define ZELK_FIELD(Record, Member, python, held, extent, transfer, stored, summary) \
  CMemberLayout{#Member, offsetof(c_record_of<Record>::type, Member),               \
                sizeof(c_record_of<Record>::type::Member)},
#define ZELK_RECORD_END(Record)                                                                           \
  }                                                                                                       \
  ;                                                                                                       \
  static_assert(                                                                                          \
      std::is_sorted(Record##_members.begin(), Record##_members.end(),                                    \
                     [](const CMemberLayout& a, const CMemberLayout& b) { return a.offset < b.offset; }), \
      "the C record of " #Record " holds its fields in another order than its declaration");
#include "zelk/records.def"

inline constexpr std::array c_record_layouts{
#define ZELK_RECORD(Record, CRecord, python, summary) \
  CRecordLayout{#Record, sizeof(CRecord), Record##_members},
#include "zelk/records.def"
};

}  // namespace zelk::detail::c_records
