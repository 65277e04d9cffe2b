// Records filled and compared through their declaration (records.def), for
// tests that need "every field" of a record: a field added to the
// declaration is filled and compared with no edit here or in the test.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>
#include <zelk/record_fields.hpp>

namespace zelk::test {

// Every value of a record flattened to words, reals by their bits, each
// sequence after its length, so that two records compare bit for bit (NaN
// payloads and signed zeros included).
using Words = std::vector<std::uint64_t>;

inline void add_words(Words& w, std::int32_t v) { w.push_back(static_cast<std::uint32_t>(v)); }
inline void add_words(Words& w, double v) { w.push_back(std::bit_cast<std::uint64_t>(v)); }
inline void add_words(Words& w, bool v) { w.push_back(v ? 1U : 0U); }
inline void add_words(Words& w, std::uint8_t v) { w.push_back(v); }
inline void add_words(Words& w, const Zelk7DofData& p) {
  for (const double v : p.posData) add_words(w, v);
}
template <class Sequence>
requires requires(const Sequence& s) { s.begin(); }
void add_words(Words& w, const Sequence& values) {
  w.push_back(values.size());
  for (const auto& v : values) add_words(w, v);
}

template <class Record>
void add_record_words(Words& w, const Record& record) {
  for_each_member(record, [&](const RecordField&, const auto& member) { add_words(w, member); });
}

// One value that no field holds by default, from a counter.
inline void fill_distinct(std::int32_t& v, std::int32_t& next) { v = next++; }
inline void fill_distinct(double& v, std::int32_t& next) { v = static_cast<double>(next++) + 0.5; }
inline void fill_distinct(bool& v, std::int32_t&) { v = !v; }
inline void fill_distinct(std::uint8_t& v, std::int32_t& next) { v = static_cast<std::uint8_t>(next++); }
inline void fill_distinct(Zelk7DofData& p, std::int32_t& next) {
  for (double& v : p.posData) fill_distinct(v, next);
}
template <class T, std::size_t n>
void fill_distinct(std::array<T, n>& values, std::int32_t& next) {
  for (T& v : values) fill_distinct(v, next);
}
// A sequence a few entries longer than any extent it may have.
template <class T>
void fill_distinct(std::vector<T>& values, std::int32_t& next, std::size_t length) {
  values.resize(length);
  for (T& v : values) fill_distinct(v, next);
}

// A record whose every declared field differs from its default: values
// counted up from `first`, flags inverted, sequences one entry longer than
// their extent (two entries for a sequence of none).
template <class Record>
Record distinct_record(std::int32_t first) {
  Record record;
  std::int32_t next = first;
  for_each_member(record, [&](const RecordField& field, auto& member) {
    if constexpr (requires { member.resize(0); }) {
      fill_distinct(member, next, field.extent + (field.extent == 0 ? 2 : 1));
    } else {
      fill_distinct(member, next);
    }
  });
  return record;
}

}  // namespace zelk::test
