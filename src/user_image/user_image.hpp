// Field work behind the user configuration image operations of Logic.
//
// The facade has already checked that every buffer holds its whole image.
// Each function checks the rest of its input before it writes its first byte
// and assigns its results to the caller's records only once nothing can fail.
//
// They work on the C++ records; a front end with records of another form
// (the C ABI) adapts them to these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zelk/user_image/records.hpp"

namespace zelk::detail::user_image {

// `address` is the address to store, the record's own EIPAddress is not
// read: a caller may hold the address apart from the record.
void update_system_settings(std::span<std::uint8_t> image, const ZelkSysConfig& settings,
                            std::span<const std::int32_t> address);
void get_system_settings(std::span<const std::uint8_t> image, ZelkSysConfig& settings);

void update_glidon_settings(std::span<std::uint8_t> image, const ZelkGlidonConfig& settings);
void get_glidon_settings(std::span<const std::uint8_t> image, std::span<const std::uint8_t> factory,
                         ZelkGlidonConfig& settings);
void get_ext_vars(std::span<const std::uint8_t> factory, ZelkExtVars& ext_vars);

// The tile links that an Update stores, read one at a time: the C++ records,
// or records of another form that `at` turns into one as each is read (a
// link record is large, and a caller's 200 of them are not copied whole).
class TileLinks {
 public:
  using At = ZelkTavelLinkParams (*)(const void* source, std::size_t index);

  explicit TileLinks(std::span<const ZelkTavelLinkParams> links) noexcept
      : TileLinks(links.data(), links.size(), sizeof(ZelkTavelLinkParams), &of_records) {}
  // `size` records of `record_size` bytes each from `source` on.
  TileLinks(const void* source, std::size_t size, std::size_t record_size, At at) noexcept
      : source_(source), size_(size), record_size_(record_size), at_(at) {}

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] ZelkTavelLinkParams operator[](std::size_t index) const { return at_(source_, index); }
  // The bytes of the leading `records` records, for an overlap test.
  [[nodiscard]] std::span<const std::byte> bytes_of_first(std::size_t records) const noexcept {
    return {static_cast<const std::byte*>(source_), records * record_size_};
  }

 private:
  static ZelkTavelLinkParams of_records(const void* source, std::size_t index) {
    return static_cast<const ZelkTavelLinkParams*>(source)[index];
  }

  const void* source_;
  std::size_t size_;
  std::size_t record_size_;
  At at_;
};

void update_tavel_layout(std::span<std::uint8_t> image, const ZelkTavelLayoutBase& basic,
                         std::span<const ZelkTavelGridPosition> tiles, const TileLinks& links);
void get_tavel_layout(std::span<const std::uint8_t> image, ZelkTavelLayoutBase& basic,
                      std::vector<ZelkTavelGridPosition>& tiles);

void finalize_user_settings(std::span<std::uint8_t> image, double tavel_size);
[[nodiscard]] bool is_finalized(std::span<const std::uint8_t> image);

void update_feedback_settings(std::span<std::uint8_t> image, std::span<const std::int32_t> codes);
void get_feedback_settings(std::span<const std::uint8_t> image, std::vector<std::int32_t>& codes);

}  // namespace zelk::detail::user_image
