// The C ABI's records (zelk.h) against their one declaration (records.def):
// each declared field is a member of the C struct of the same name, in the
// declared order, with the C form of its declared type; and their fields
// moved to and from the C++ records that the operations take.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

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

// Moving the fields that are no sequence between a C record and its C++
// record: values and arrays alike, a C flag (any byte but 0 is true) as a
// bool and back as 1 or 0. Sequences differ in form (a pointer and a length,
// a C array beside its length) and are moved by the entry points.
template <class To, class From>
void move_value(const From& from, To& to) {
  if constexpr (std::is_same_v<To, bool>) {
    to = from != 0;
  } else if constexpr (std::is_same_v<From, bool>) {
    to = static_cast<To>(from ? 1 : 0);
  } else {
    to = from;
  }
}

// Calls each(std::integral_constant<i>) for every field i of Record that is
// no sequence (and, with `filled`, that a Get fills).
template <class Record, bool filled, class Each>
void for_each_fixed_field(Each&& each) {
  [&]<std::size_t... i>(std::index_sequence<i...>) {
    (
        [&] {
          constexpr RecordField field = record_traits<Record>::fields[i];
          if constexpr (!field.is_sequence() && (!filled || field.filled_by_get()))
            each(std::integral_constant<std::size_t, i>{});
        }(),
        ...);
  }
  (std::make_index_sequence<record_traits<Record>::fields.size()>{});
}

template <class To, class From>
void move_field(const From& from, To& to) {
  if constexpr (std::is_array_v<From>) {
    for (std::size_t k = 0; k < std::extent_v<From>; ++k) move_value(from[k], to[k]);
  } else if constexpr (std::is_array_v<To>) {
    for (std::size_t k = 0; k < std::extent_v<To>; ++k) move_value(from[k], to[k]);
  } else {
    move_value(from, to);
  }
}

// Every field of `c` that is no sequence into `record`, as an Update reads them.
template <class Record>
void from_c(const typename c_record_of<Record>::type& c, Record& record) {
  using CRecord = typename c_record_of<Record>::type;
  [[maybe_unused]] static constexpr auto c_members =
      record_members_of(std::type_identity<Record>{}, std::type_identity<CRecord>{});
  const auto& members = record_traits<Record>::members();
  for_each_fixed_field<Record, false>([&]<std::size_t i>(std::integral_constant<std::size_t, i>) {
    move_field(c.*std::get<i>(c_members), record.*std::get<i>(members));
  });
}

// The fields of `record` that a Get fills and that are no sequence into
// `c`; every other field of `c` stays as it is.
template <class Record>
void to_c(const Record& record, typename c_record_of<Record>::type& c) {
  using CRecord = typename c_record_of<Record>::type;
  [[maybe_unused]] static constexpr auto c_members =
      record_members_of(std::type_identity<Record>{}, std::type_identity<CRecord>{});
  const auto& members = record_traits<Record>::members();
  for_each_fixed_field<Record, true>([&]<std::size_t i>(std::integral_constant<std::size_t, i>) {
    move_field(record.*std::get<i>(members), c.*std::get<i>(c_members));
  });
}

}  // namespace zelk::detail::c_records
