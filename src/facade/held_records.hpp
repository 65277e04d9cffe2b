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
// saw.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "image/image_layouts.hpp"
#include "zelk/zelk.h"

namespace zelk::detail::facade {

template <class Record>
class HeldRecords {
 public:
  // The records that an Update given `count` may read: the leading
  // min(count, records.size()) for a count within the descriptors, none for
  // any other count (which the Update refuses, or stores nothing for, before
  // it reads a record). A shorter sequence stays shorter, so the Update still
  // refuses it for its length.
  HeldRecords(std::span<const Record> records, std::int32_t count) {
    const bool counted = count > 0 && std::cmp_less_equal(count, kMaxTables);
    size_ = counted ? std::min(records.size(), static_cast<std::size_t>(count)) : 0;
    for (std::size_t i = 0; i < size_; ++i) {
      Record& held = records_[i];
      held = records[i];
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

  [[nodiscard]] std::span<const Record> records() const { return {records_.data(), size_}; }

 private:
  std::array<Record, kMaxTables> records_{};
  std::array<std::array<std::uint8_t, kDescriptionBytes>, kMaxTables> descriptions_{};
  std::size_t size_ = 0;
};

}  // namespace zelk::detail::facade
