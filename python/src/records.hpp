// The records between Python and the library, walked over their one
// declaration (zelk/records.def) with one converter per field type, so that
// no field is named here:
//
// - in: a Python record into the C ABI's struct of the same fields, whose
//   sequences point into the caller's objects (no copy of points or values);
// - out: a C++ record that a Get filled into a Python record, its vectors
//   moved into the arrays that it hands out (each record owns its memory).
//
// The Python classes are made by zelk/_types.py from the same declaration,
// which the module exports (declaration()), and handed back to the module
// when the package is imported (register_classes()).
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "buffers.hpp"
#include "conversions.hpp"
#include "zelk/record_fields.hpp"
#include "zelk/zelk.h"

namespace zelk::python {

// ---------------------------------------------------------------------------
// The Python classes of the records.

// The position of a record in the declaration.
template <class Record>
constexpr std::size_t record_index() {
  for (std::size_t i = 0; i < declared_records.size(); ++i) {
    if (declared_records[i].name == record_traits<Record>::name) return i;
  }
  return declared_records.size();
}

struct RecordClass {
  py::object type;
  std::vector<py::str> attributes;  // the fields' Python names, interned, in declared order
};

RecordClass& record_class(std::size_t index);

template <class Record>
RecordClass& record_class() {
  static_assert(record_index<Record>() < declared_records.size());
  return record_class(record_index<Record>());
}

// A record of the expected class; a subclass is welcome.
void require_record(const Where& where, py::handle record, std::size_t index);

// A new record without running __init__: every field is set by the caller.
py::object new_record(std::size_t index);

void set_field(py::handle record, const py::str& name, py::handle value);
py::object field_of(py::handle record, const py::str& name);

// The record a Get fills: the caller's, or a new one (whose fields that the
// Get does not fill take the class's defaults).
py::object record_to_fill(const Where& where, py::handle given, std::size_t index);

// ---------------------------------------------------------------------------
// In: Python record → C struct.

template <class Record>
struct c_record;
#define ZELK_RECORD(Record, CRecord, python, summary) \
  template <>                                         \
  struct c_record<Record> : std::type_identity<CRecord> {};
#include "zelk/records.def"

template <class Record>
using c_record_t = typename c_record<Record>::type;

// The length member that the C struct keeps beside a sequence (descriptionLength
// beside description), or nullptr for a field without one.
template <class C, class Member>
std::size_t* length_member(C& record, Member get) {
  if constexpr (std::is_invocable_v<Member, C&>) {
    return get(record);
  } else {
    return nullptr;
  }
}

template <RecordFieldType type>
using field_type_tag = std::integral_constant<RecordFieldType, type>;

// Calls visit(field, type tag, member, length member or nullptr) for each
// declared field of a C record, in declared order.
#define ZELK_RECORD(Record, CRecord, python, summary)                                          \
  template <class Visit>                                                                       \
  void for_each_c_member(CRecord& c, Visit&& visit) { /* NOLINT(bugprone-macro-parentheses) */ \
    const auto& fields = record_traits<Record>::fields;                                        \
    std::size_t index = 0;
#define ZELK_FIELD(Record, Member, python, type, extent, transfer, stored, summary) \
  visit(fields.at(index++), field_type_tag<RecordFieldType::type>{}, c.Member,      \
        length_member(                                                              \
            c, [](auto& record) -> decltype(&record.Member##Length) { return &record.Member##Length; }));
#define ZELK_RECORD_END(Record) }
#include "zelk/records.def"

// What an Update's C records point into, kept alive through the call.
struct Held {
  std::vector<py::object> arrays;
  std::vector<Bytes> descriptions;
};

// The field converters, one per field type.
void field_in(const Where& where, const RecordField& field, field_type_tag<RecordFieldType::int32>,
              py::handle value, std::int32_t& out, std::size_t* length, Held& held);
void field_in(const Where& where, const RecordField& field, field_type_tag<RecordFieldType::float64>,
              py::handle value, double& out, std::size_t* length, Held& held);
void field_in(const Where& where, const RecordField& field, field_type_tag<RecordFieldType::boolean>,
              py::handle value, std::uint8_t& out, std::size_t* length, Held& held);
void field_in(const Where& where, const RecordField& field, field_type_tag<RecordFieldType::bytes>,
              py::handle value, const std::uint8_t*& out, std::size_t* length, Held& held);
void field_in(const Where& where, const RecordField& field, field_type_tag<RecordFieldType::points>,
              py::handle value, const double*& out, std::size_t* length, Held& held);
// A sequence whose length the caller chooses (cam values).
void field_in(const Where& where, const RecordField& field, field_type_tag<RecordFieldType::float64_list>,
              py::handle value, const double*& out, std::size_t* length, Held& held);

void int32s_in(const Where& where, const RecordField& field, py::handle value, std::int32_t* out,
               std::size_t count);
void flags_in(const Where& where, const RecordField& field, py::handle value, std::uint8_t* out,
              std::size_t count);
// The first `count` entries of a sequence that the library takes with its length (the address).
void int32_list_in(const Where& where, py::handle value, std::int32_t* out, std::size_t count,
                   std::size_t& length);

template <std::size_t n>
void field_in(const Where& where, const RecordField& field, field_type_tag<RecordFieldType::int32s>,
              py::handle value, std::int32_t (&out)[n], std::size_t* /*length*/, Held& /*held*/) {
  int32s_in(where, field, value, out, n);
}
template <std::size_t n>
void field_in(const Where& where, const RecordField& field, field_type_tag<RecordFieldType::booleans>,
              py::handle value, std::uint8_t (&out)[n], std::size_t* /*length*/, Held& /*held*/) {
  flags_in(where, field, value, out, n);
}
template <std::size_t n>
void field_in(const Where& where, const RecordField& /*field*/, field_type_tag<RecordFieldType::int32_list>,
              py::handle value, std::int32_t (&out)[n], std::size_t* length, Held& /*held*/) {
  int32_list_in(where, value, out, n, *length);
}

// A Python record of the class of `Record` as the C struct, every declared
// field converted in declared order; the library ignores those that the
// operation does not store.
template <class Record>
c_record_t<Record> record_in(const Where& where, py::handle record, Held& held) {
  constexpr std::size_t index = record_index<Record>();
  require_record(where, record, index);
  const RecordClass& cls = record_class(index);
  c_record_t<Record> c{};
  std::size_t position = 0;
  for_each_c_member(c, [&](const RecordField& field, auto type, auto& out, std::size_t* length) {
    const py::str& name = cls.attributes[position++];
    field_in(member(where, name), field, type, field_of(record, name), out, length, held);
  });
  return c;
}

// Points or values (`type`) of a record converted before the last of the
// caller's Python code ran, pointed at where their array now is (see
// doubles_settled).
void settle_doubles(const Where& where, RecordFieldType type, const py::object& owner, const double*& out,
                    std::size_t* length);

// Every record's points and values settled, in the order in which they were
// converted (records, then fields): after the last conversion, before the
// library reads them, with no Python code in between.
template <class Record>
void settle_records(const Where& where, std::vector<c_record_t<Record>>& records, const Held& held) {
  const RecordClass& cls = record_class<Record>();
  std::size_t arrays = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Where at_record = element(where, i);
    std::size_t position = 0;
    for_each_c_member(
        records[i], [&](const RecordField& /*field*/, auto type, auto& out, std::size_t* length) {
          const py::str& name = cls.attributes[position++];
          constexpr RecordFieldType kind = decltype(type)::value;
          if constexpr (kind == RecordFieldType::points || kind == RecordFieldType::float64_list) {
            settle_doubles(member(at_record, name), kind, held.arrays.at(arrays++), out, length);
          }
        });
  }
}

// A record's fields as an Update reads them, each read once and checked as
// the Update checks it, given back as Python values (int, float, bool, a list
// of flags, bytes, the float64 array of its points or values), for the
// helpers that look at a record without storing it. An absent sequence is
// refused here, as the Update refuses it.
template <class Record>
py::tuple record_values(const Where& where, py::handle record) {
  Held held;
  auto c = record_in<Record>(where, record, held);
  const RecordClass& cls = record_class<Record>();
  py::list values;
  std::size_t position = 0;
  std::size_t arrays = 0;
  for_each_c_member(c, [&](const RecordField& /*field*/, auto type, auto& value, std::size_t* length) {
    const Where at_field = member(where, cls.attributes[position++]);
    constexpr RecordFieldType kind = decltype(type)::value;
    if constexpr (kind == RecordFieldType::int32) {
      values.append(py::int_(value));
    } else if constexpr (kind == RecordFieldType::float64) {
      values.append(py::float_(value));
    } else if constexpr (kind == RecordFieldType::booleans) {
      py::list flags;
      for (const std::uint8_t flag : value) flags.append(py::bool_(flag != 0));
      values.append(flags);
    } else if constexpr (kind == RecordFieldType::bytes) {
      if (value == nullptr) raise_missing(at_field);
      // NOLINTNEXTLINE(*-reinterpret-cast): bytes are chars to Python
      values.append(py::bytes(reinterpret_cast<const char*>(value), *length));
    } else if constexpr (kind == RecordFieldType::points || kind == RecordFieldType::float64_list) {
      const py::object& array = held.arrays.at(arrays++);
      if (value == nullptr) raise_missing(at_field);
      values.append(array);
    } else {
      static_assert(sizeof(value) == 0, "a field type that no helper reads");
    }
  });
  return py::tuple(values);
}

// ---------------------------------------------------------------------------
// Out: C++ record → Python.

py::object field_out(std::int32_t value);
py::object field_out(double value);
py::object field_out(bool value);
py::object field_out(std::vector<std::int32_t>&& values);
py::object field_out(std::vector<double>&& values);
py::object field_out(std::vector<std::uint8_t>&& bytes);
py::object field_out(std::vector<Zelk7DofData>&& points);
py::object int32s_out(const std::int32_t* values, std::size_t size);
py::object flags_out(const bool* flags, std::size_t size);

template <std::size_t n>
py::object field_out(std::array<std::int32_t, n>&& values) {
  return int32s_out(values.data(), n);
}
template <std::size_t n>
py::object field_out(std::array<bool, n>&& flags) {
  return flags_out(flags.data(), n);
}

// Sets the fields of `target` from `record`, whose vectors it takes: every
// field, or (for a record the caller gave a Get to fill) those that a Get fills.
template <class Record>
void record_out(py::handle target, Record& record, bool every_field) {
  const RecordClass& cls = record_class<Record>();
  std::size_t position = 0;
  for_each_member(record, [&](const RecordField& field, auto& value) {
    const py::str& name = cls.attributes[position++];
    if (every_field || field.filled_by_get()) set_field(target, name, field_out(std::move(value)));
  });
}

// A new Python record of what a Get gave.
template <class Record>
py::object new_record_of(Record& record) {
  py::object made = new_record(record_index<Record>());
  record_out(made, record, true);
  return made;
}

// ---------------------------------------------------------------------------
// The declaration, for zelk/_types.py: per record (name, C name, Python name,
// summary, fields), per field (name, Python name, type, extent, extent's name,
// transfer, stored, summary, default), the default from a default-constructed
// C++ record.
py::tuple declaration();

// Takes the classes that zelk/_types.py made, in declared order.
void register_classes(const py::sequence& classes);

}  // namespace zelk::python
