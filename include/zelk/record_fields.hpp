/// @file
/// The records' one declaration (records.def) as C++: each record's fields with
/// what the layers need to know of them, and a walk over a record's members.
///
/// A layer that converts, writes, reads or compares whole records walks them
/// here instead of naming their fields again, so a field added to the
/// declaration reaches every layer:
///
/// @code
///   zelk::for_each_member(settings, [&](const zelk::RecordField& field, auto& value) {
///     document.key(field.name);
///     document.value(value);
///   });
/// @endcode
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelk/constants.hpp"
#include "zelk/motion_tables/records.hpp"
#include "zelk/user_image/records.hpp"

namespace zelk {

/// How a field is held: a value, a fixed-length array, or a sequence whose
/// length the caller chooses.
enum class RecordFieldType {
  int32,         ///< std::int32_t
  float64,       ///< double
  boolean,       ///< bool
  int32s,        ///< std::array<std::int32_t, extent>
  booleans,      ///< std::array<bool, extent>
  int32_list,    ///< std::vector<std::int32_t>
  float64_list,  ///< std::vector<double>
  bytes,         ///< std::vector<std::uint8_t>
  points,        ///< std::vector<Zelk7DofData>
};

/// How an Update and a Get move a field between the record and the image.
enum class RecordTransfer {
  both,          ///< stored and read back unchanged
  float32,       ///< stored and read back through the nearest float32
  per_mille,     ///< stored divided by 1000.0, read multiplied by 1000.0
  read_only,     ///< filled by the Get, ignored by the Update
  get_constant,  ///< never stored; the Get sets a constant
  never,         ///< neither stored nor read
  derived,       ///< not stored; the Get derives it from other fields
  update_only,   ///< stored by the Update; no Get returns it
  truncated,     ///< stored up to `extent` bytes; the Get gives all of those
};

/// The lengths that the declaration names: the published limits and its own.
struct RecordExtents : Vorn_Constants {
  static constexpr std::int32_t none = 0;  ///< the extent of a field that has none
#define ZELK_EXTENT(name, value, summary) static constexpr std::int32_t name = value;
#include "zelk/records.def"
};

/// One field of a record, as records.def declares it.
struct RecordField {
  std::string_view name;     ///< the C++ and C member, and the key of the tool's documents
  std::string_view python;   ///< the Python attribute
  RecordFieldType type;      ///< how the field is held
  std::size_t extent;        ///< of an array, its length; of a sequence, the elements used (0: all)
  RecordTransfer transfer;   ///< how an Update and a Get move it
  std::string_view stored;   ///< the layout fields it lives in, space-separated; "" for none
  std::string_view summary;  ///< what the field holds, in a few words

  /// @return whether the field lives in the factory image, not the user image
  [[nodiscard]] constexpr bool from_factory() const { return stored.starts_with("factory:"); }
  /// @return whether the field is a sequence whose length the caller chooses
  [[nodiscard]] constexpr bool is_sequence() const {
    return type == RecordFieldType::int32_list || type == RecordFieldType::float64_list ||
           type == RecordFieldType::bytes || type == RecordFieldType::points;
  }
  /// @return whether the field is a fixed-length array
  [[nodiscard]] constexpr bool is_array() const {
    return type == RecordFieldType::int32s || type == RecordFieldType::booleans;
  }
  /// @return whether an Update reads the field from the record
  [[nodiscard]] constexpr bool stored_by_update() const {
    return transfer == RecordTransfer::both || transfer == RecordTransfer::float32 ||
           transfer == RecordTransfer::per_mille || transfer == RecordTransfer::update_only ||
           transfer == RecordTransfer::truncated;
  }
  /// @return whether a Get fills the field
  [[nodiscard]] constexpr bool filled_by_get() const {
    return transfer != RecordTransfer::never && transfer != RecordTransfer::update_only;
  }
};

/// One record, as records.def declares it.
struct RecordInfo {
  std::string_view name;                ///< the C++ record, also the .NET class
  std::string_view c_name;              ///< the C ABI's struct
  std::string_view python;              ///< the Python class
  std::string_view summary;             ///< what the record carries
  std::span<const RecordField> fields;  ///< its fields, in declaration order
};

/// record_traits<Record>: `info` and `members` (pointers to the members, in
/// the order of info.fields). Defined for each declared record.
template <class Record>
struct record_traits;

#define ZELK_RECORD(Record, CRecord, python_name, summary_text) \
  template <>                                                   \
  struct record_traits<Record> {                                \
    static constexpr std::string_view name = #Record;           \
    static constexpr std::string_view c_name = #CRecord;        \
    static constexpr std::string_view python = python_name;     \
    static constexpr std::string_view summary = summary_text;   \
    static constexpr std::array fields {
#define ZELK_FIELD(Record, Member, python_name, type, extent, transfer, stored, summary) \
  RecordField{#Member,                                                                   \
              python_name,                                                               \
              RecordFieldType::type,                                                     \
              std::size_t{RecordExtents::extent},                                        \
              RecordTransfer::transfer,                                                  \
              stored,                                                                    \
              summary},
#define ZELK_RECORD_END(Record)                                            \
  }                                                                        \
  ;                                                                        \
  static constexpr RecordInfo info{name, c_name, python, summary, fields}; \
  static const auto& members();                                            \
  }                                                                        \
  ;
#include "zelk/records.def"

#define ZELK_RECORD(Record, CRecord, python, summary)   \
  inline const auto& record_traits<Record>::members() { \
    static constexpr std::tuple all {
#define ZELK_FIELD(Record, Member, python, type, extent, transfer, stored, summary) &Record::Member,
#define ZELK_RECORD_END(Record) \
  }                             \
  ;                             \
  return all;                   \
  }
#include "zelk/records.def"

/// record_members_of(std::type_identity<Record>{}, std::type_identity<Struct>{}):
/// pointers to the members of Struct that carry the names of Record's fields,
/// in their order, for any struct that names its members as the declaration
/// does (the C ABI's struct of the record does).
#define ZELK_RECORD(Record, CRecord, python, summary)                                        \
  template <class Struct>                                                                    \
  constexpr auto record_members_of(std::type_identity<Record>, std::type_identity<Struct>) { \
    return std::tuple {
#define ZELK_FIELD(Record, Member, python, type, extent, transfer, stored, summary) &Struct::Member,
#define ZELK_RECORD_END(Record) \
  }                             \
  ;                             \
  }
#include "zelk/records.def"

/// Every declared record, in declaration order.
inline constexpr std::array declared_records{
#define ZELK_RECORD(Record, CRecord, python, summary) record_traits<Record>::info,
#include "zelk/records.def"
};

/// The C++ type that a field of `type` (and `extent`) has.
template <RecordFieldType type, std::size_t extent>
struct record_field_cxx;
template <std::size_t n>
struct record_field_cxx<RecordFieldType::int32, n> : std::type_identity<std::int32_t> {};
template <std::size_t n>
struct record_field_cxx<RecordFieldType::float64, n> : std::type_identity<double> {};
template <std::size_t n>
struct record_field_cxx<RecordFieldType::boolean, n> : std::type_identity<bool> {};
template <std::size_t n>
struct record_field_cxx<RecordFieldType::int32s, n> : std::type_identity<std::array<std::int32_t, n>> {};
template <std::size_t n>
struct record_field_cxx<RecordFieldType::booleans, n> : std::type_identity<std::array<bool, n>> {};
template <std::size_t n>
struct record_field_cxx<RecordFieldType::int32_list, n> : std::type_identity<std::vector<std::int32_t>> {};
template <std::size_t n>
struct record_field_cxx<RecordFieldType::float64_list, n> : std::type_identity<std::vector<double>> {};
template <std::size_t n>
struct record_field_cxx<RecordFieldType::bytes, n> : std::type_identity<std::vector<std::uint8_t>> {};
template <std::size_t n>
struct record_field_cxx<RecordFieldType::points, n> : std::type_identity<std::vector<Zelk7DofData>> {};

/// Each member of the C++ records has the type that its declaration gives.
#define ZELK_FIELD(Record, Member, python, held, extent, transfer, stored, summary)                   \
  static_assert(std::is_same_v<decltype(Record::Member),                                              \
                               record_field_cxx<RecordFieldType::held, RecordExtents::extent>::type>, \
                #Record "::" #Member " has another type than its declaration");
#include "zelk/records.def"

/// Calls visit(field, member) for each declared field of `record`, in order;
/// `member` is a reference to the record's member (const where the record is).
/// @tparam Record a declared record, const or not
/// @tparam Visit callable as visit(const RecordField&, member&) for every member type
/// @param record the record whose members are visited
/// @param visit called once per field
template <class Record, class Visit>
void for_each_member(Record& record, Visit&& visit) {
  using Plain = std::remove_const_t<Record>;
  const auto& members = record_traits<Plain>::members();
  [&]<std::size_t... i>(std::index_sequence<i...>) {
    (visit(record_traits<Plain>::fields[i], record.*std::get<i>(members)), ...);
  }
  (std::make_index_sequence<record_traits<Plain>::fields.size()>{});
}

/// The declaration of a record's field by name; nullptr for a name it lacks.
/// @param record a record of declared_records
/// @param name the field's C++ name
/// @return the field's declaration, or nullptr
[[nodiscard]] constexpr const RecordField* find_record_field(const RecordInfo& record,
                                                             std::string_view name) {
  for (const RecordField& field : record.fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

}  // namespace zelk
