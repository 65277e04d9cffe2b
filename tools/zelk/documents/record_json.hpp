// The records as the documents hold them, from their one declaration
// (zelk/records.def): one rule per field type and transfer rule, never one
// per field, so that a field added to the declaration reaches the writer, the
// reader, the comparison and the schema alike.
//
//   never                     not in the document (an unknown key)
//   read_only, get_constant   shown by `dump` (the factory image's only with
//                             --factory); `build` accepts them, checks their
//                             type and builds nothing from them
//   both, derived, truncated, read and built from (derived ones only compared:
//   update_only               the Update derives nothing from them); required
//   float32                   as both, through the nearest float32
//   per_mille                 as both; the Update gets the input whose stored
//                             value the Get returns as the document's
//
// Types: int32 an integer; float64 a number ("NaN", "Infinity", "-Infinity"
// for the non-finite); boolean; a fixed-length array exactly its extent (an
// int32 array may be left out: zeros); a sequence of a declared extent
// exactly that many, one of none at most the pool's values; bytes a string
// whose characters U+0000 to U+00FF are the bytes; points arrays of one value
// per axis.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include <zelk/record_fields.hpp>

#include "documents/json_reader.hpp"
#include "text.hpp"

namespace zelk::cli {

// What the rules of a record's fields depend on beyond the declaration.
struct RecordContext {
  bool factory = false;            // a factory image was given: its read-only fields are shown
  std::size_t sequence_limit = 0;  // entries of a sequence of no declared extent: the pool's values
  std::string sequence_slots;      // what holds them, for messages: "values of point_pool"
  bool strict = false;             // a key that `build` builds from must be given
};

// Whether the field is one of the factory image's (its layout field is).
constexpr bool from_factory(const RecordField& field) { return field.from_factory(); }

// Whether `dump` writes the field.
constexpr bool shown(const RecordField& field, const RecordContext& context) {
  if (field.transfer == RecordTransfer::never) return false;
  return !from_factory(field) || context.factory;
}

// Whether `build` reads the field from the record (and so compares it with
// what the base image's Get returns before it decides to rewrite a block).
constexpr bool built_from(const RecordField& field) {
  return field.transfer != RecordTransfer::never && field.transfer != RecordTransfer::read_only &&
         field.transfer != RecordTransfer::get_constant;
}

// Whether `build` needs the key: only with --strict, and never a link
// record's words, which a document may leave out for zeros. Otherwise a key
// the document lacks keeps the value of the record it is read over (the base
// image's, or the record's default), so that a document written before a
// field existed still builds.
constexpr bool required(const RecordField& field, const RecordContext& context) {
  return context.strict && built_from(field) && field.type != RecordFieldType::int32s;
}

// The keys of a record's documents.
std::vector<std::string> document_keys(const RecordInfo& record);

// The input of an Update whose stored value the Get returns as `shown`, for
// a per_mille field: divided by 1000.0 on the way in and multiplied back on
// the way out, a value can move by its last bit. For a value the Get cannot
// return, the value itself.
double per_mille_input(double shown);

// Equal as the dump prints them: the same bits, or both NaN.
template <class F>
bool same_number(F a, F b) {
  using Bits = std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>;
  return std::bit_cast<Bits>(a) == std::bit_cast<Bits>(b) || (std::isnan(a) && std::isnan(b));
}

// ---------------------------------------------------------------------------
// One field's value, by its C++ type (which the declaration's type fixes) and
// its transfer rule.

namespace record_json {

inline bool narrowed(const RecordField& field) { return field.transfer == RecordTransfer::float32; }

// A point is its array of axis values; declared first, so that a sequence of
// points finds them.
inline void write(JsonWriter& w, const RecordField& field, const Zelk7DofData& point);
inline void read(const Reader& r, const RecordField& field, JsonValue v, const Path& p,
                 const RecordContext& c, Zelk7DofData& out);
inline bool same(const RecordField& field, const Zelk7DofData& a, const Zelk7DofData& b);

inline void write(JsonWriter& w, const RecordField&, std::int32_t value) { w.value(std::int64_t{value}); }
inline void write(JsonWriter& w, const RecordField& field, double value) {
  if (narrowed(field)) {
    w.value(static_cast<float>(value));
  } else {
    w.value(value);
  }
}
inline void write(JsonWriter& w, const RecordField&, bool value) { w.value(value); }
inline void write(JsonWriter& w, const RecordField&, const std::vector<std::uint8_t>& value) {
  w.bytes(without_padding(value));
}
template <class T, std::size_t n>
void write(JsonWriter& w, const RecordField& field, const std::array<T, n>& values) {
  w.begin_array(true);
  for (const T& v : values) write(w, field, v);
  w.end_array();
}
template <class T>
void write(JsonWriter& w, const RecordField& field, const std::vector<T>& values) {
  // A sequence of a declared extent is short and goes on one line; one that
  // can fill the pool has a line per entry.
  w.begin_array(field.extent != 0 || field.type == RecordFieldType::int32_list);
  for (const T& v : values) write(w, field, v);
  w.end_array();
}
inline void write(JsonWriter& w, const RecordField& field, const Zelk7DofData& point) {
  write(w, field, point.posData);
}

inline void read(const Reader& r, const RecordField&, JsonValue v, const Path& p, const RecordContext&,
                 std::int32_t& out) {
  out = r.int32(v, p);
}
inline void read(const Reader& r, const RecordField& field, JsonValue v, const Path& p, const RecordContext&,
                 double& out) {
  out = narrowed(field) ? r.float32(v, p) : r.float64(v, p);
}
inline void read(const Reader& r, const RecordField&, JsonValue v, const Path& p, const RecordContext&,
                 bool& out) {
  out = r.boolean(v, p);
}
inline void read(const Reader& r, const RecordField&, JsonValue v, const Path& p, const RecordContext&,
                 std::vector<std::uint8_t>& out) {
  out = r.bytes(v, p);
}
template <class T, std::size_t n>
void read(const Reader& r, const RecordField& field, JsonValue v, const Path& p, const RecordContext& c,
          std::array<T, n>& out) {
  std::size_t i = 0;
  for (const JsonValue item : r.array(v, p, n)) {
    read(r, field, item, p / i, c, out[i]);
    ++i;
  }
}
inline void read(const Reader& r, const RecordField& field, JsonValue v, const Path& p,
                 const RecordContext& c, Zelk7DofData& out) {
  read(r, field, v, p, c, out.posData);
}
template <class T>
void read(const Reader& r, const RecordField& field, JsonValue v, const Path& p, const RecordContext& c,
          std::vector<T>& out) {
  const JsonArray items = field.extent != 0 ? r.array(v, p, field.extent)
                                            : r.array_of_at_most(v, p, c.sequence_limit, c.sequence_slots);
  // Entries are kept as they are read, so that what is held grows with the
  // text read, never with a count the text only states.
  out.clear();
  std::size_t i = 0;
  for (const JsonValue item : items) {
    read(r, field, item, p / i, c, out.emplace_back());
    ++i;
  }
}

inline bool same(const RecordField& field, double a, double b) {
  return narrowed(field) ? same_number(static_cast<float>(a), static_cast<float>(b)) : same_number(a, b);
}
inline bool same(const RecordField&, std::int32_t a, std::int32_t b) { return a == b; }
inline bool same(const RecordField&, bool a, bool b) { return a == b; }
inline bool same(const RecordField& field, const std::vector<std::uint8_t>& a,
                 const std::vector<std::uint8_t>& b) {
  // A truncated field is what its first `extent` bytes store; zero bytes pad it.
  const auto stored = [&](const std::vector<std::uint8_t>& bytes) {
    const std::span<const std::uint8_t> all(bytes);
    return without_padding(field.transfer == RecordTransfer::truncated && all.size() > field.extent
                               ? all.first(field.extent)
                               : all);
  };
  const auto x = stored(a);
  const auto y = stored(b);
  return std::equal(x.begin(), x.end(), y.begin(), y.end());
}
template <class T, std::size_t n>
bool same(const RecordField& field, const std::array<T, n>& a, const std::array<T, n>& b) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!same(field, a[i], b[i])) return false;
  }
  return true;
}
template <class T>
bool same(const RecordField& field, const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same(field, a[i], b[i])) return false;
  }
  return true;
}
inline bool same(const RecordField& field, const Zelk7DofData& a, const Zelk7DofData& b) {
  return same(field, a.posData, b.posData);
}

}  // namespace record_json

// ---------------------------------------------------------------------------
// Whole records.

template <class Record>
void write_record(JsonWriter& w, const Record& record, const RecordContext& context) {
  w.begin_object();
  for_each_member(record, [&](const RecordField& field, const auto& member) {
    if (!shown(field, context)) return;
    w.key(field.name);
    record_json::write(w, field, member);
  });
  w.end_object();
}

// The record that `value` describes, read over `under`: a key the object
// lacks keeps the value `under` has.
template <class Record>
Record read_record(const Reader& r, JsonValue value, const Path& path, const RecordContext& context,
                   Record under = Record{}) {
  static const std::vector<std::string> keys = document_keys(record_traits<Record>::info);
  const Object object(r, value, path, keys);
  for_each_member(under, [&](const RecordField& field, auto& member) {
    if (field.transfer == RecordTransfer::never) return;
    if (const std::optional<JsonValue> v = object.given(field.name, required(field, context)))
      record_json::read(r, field, *v, path / field.name, context, member);
  });
  return under;
}

// The `i`th of `records`, or a record of defaults past their end.
template <class Record>
Record nth_or_default(const std::vector<Record>& records, std::size_t i) {
  return i < records.size() ? records[i] : Record{};
}

// Calls visit(field, a_member, b_member) for each declared field of two
// records of one type.
template <class Record, class Visit>
void for_each_member_pair(const Record& a, const Record& b, Visit&& visit) {
  const auto& members = record_traits<Record>::members();
  [&]<std::size_t... i>(std::index_sequence<i...>) {
    (visit(record_traits<Record>::fields[i], a.*std::get<i>(members), b.*std::get<i>(members)), ...);
  }
  (std::make_index_sequence<record_traits<Record>::fields.size()>{});
}

// Equal in every field that `build` builds from.
template <class Record>
bool same_record(const Record& a, const Record& b) {
  bool equal = true;
  for_each_member_pair(a, b, [&](const RecordField& field, const auto& x, const auto& y) {
    if (equal && built_from(field)) equal = record_json::same(field, x, y);
  });
  return equal;
}

// The record as an Update is to get it, so that its Get returns `record`.
template <class Record>
Record update_input(Record record) {
  for_each_member(record, [](const RecordField& field, auto& member) {
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, double>) {
      if (field.transfer == RecordTransfer::per_mille) member = per_mille_input(member);
    }
  });
  return record;
}

template <class Record>
bool same_records(const std::vector<Record>& a, const std::vector<Record>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const Record& x, const Record& y) { return same_record(x, y); });
}

}  // namespace zelk::cli
