// A C caller's motion-table records, read once into the library's own
// storage before an Update checks them.
//
// The records and the bytes their pointers reach are the caller's memory:
// another thread, or the caller's function that the rows Update calls between
// passes, may change them at any moment. An Update that checked a record and
// then read it again could use a pointer or a length that it never checked
// (a description set to NULL, or pointed into the image after the overlap
// test). So each record, and the bytes of its description that an Update can
// store, are copied here first; the Update checks these copies and reads
// nothing else of the records. Only the points stay where the caller has
// them: they are too many to copy (an Update allocates nothing), and the
// pointer and length that reach them are those of the copy, which the checks
// saw. Each copy's other fields are also moved into a C++ record, which is
// what the operations read.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "c_api/c_records.hpp"
#include "image/image_layouts.hpp"
#include "zelk/zelk.h"

namespace zelk::detail::c_records {

// `Record` is the C++ record, CRecord the caller's.
template <class Record, class CRecord = typename c_record_of<Record>::type>
class HeldRecords {
 public:
  // The records that an Update given `count` may read: the leading
  // min(count, records.size()) for a count within the descriptors, none for
  // any other count (which the Update refuses, or stores nothing for, before
  // it reads a record). A shorter sequence stays shorter, so the Update still
  // refuses it for its length.
  HeldRecords(std::span<const CRecord> records, std::int32_t count) {
    const bool counted = count > 0 && std::cmp_less_equal(count, kMaxTables);
    size_ = counted ? std::min(records.size(), static_cast<std::size_t>(count)) : 0;
    for (std::size_t i = 0; i < size_; ++i) {
      CRecord& held = records_[i];
      held = records[i];
      from_c(held, fields_[i]);
      // A NULL description stays NULL, for the Update to refuse.
      if (held.description == nullptr) continue;
      const std::size_t length = std::min(held.descriptionLength, kDescriptionBytes);
      std::copy_n(held.description, length, descriptions_[i].begin());
      held.description = descriptions_[i].data();
      held.descriptionLength = length;
    }
  }

  HeldRecords(const HeldRecords&) = delete;
  HeldRecords& operator=(const HeldRecords&) = delete;
  HeldRecords(HeldRecords&&) = delete;
  HeldRecords& operator=(HeldRecords&&) = delete;
  ~HeldRecords() = default;

  [[nodiscard]] std::size_t size() const { return size_; }
  // The copy of the caller's record `i`, and its fields as the C++ record.
  [[nodiscard]] const CRecord& record(std::size_t i) const { return records_[i]; }
  [[nodiscard]] const Record& fields(std::size_t i) const { return fields_[i]; }

 private:
  std::array<CRecord, kMaxTables> records_{};
  std::array<Record, kMaxTables> fields_{};
  std::array<std::array<std::uint8_t, kDescriptionBytes>, kMaxTables> descriptions_{};
  std::size_t size_ = 0;
};

}  // namespace zelk::detail::c_records
