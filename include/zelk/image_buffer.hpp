/// @file
/// ImageBuffer: zero-filled memory for one image, quick to fill the first time.
///
/// A tool that makes a fresh multi-megabyte image per file pays, on its first
/// Update, a page fault for every 4 KiB page it touches: about 1800 for a
/// trajectory table, which costs more than the Update itself. An ImageBuffer
/// of at least 2 MiB asks the kernel for transparent huge pages, where it
/// offers them (Linux with transparent_hugepage "always" or "madvise"), which
/// cuts the faults to a few hundred; elsewhere it is plain zeroed memory. A
/// tool that reuses one buffer for many images gains nothing from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "zelk/export.h"

namespace zelk {

/// Zero-filled memory for one image, owned and released by the buffer;
/// movable, not copyable.
class ZELK_API ImageBuffer {
 public:
  /// `size` zero bytes.
  /// @param size the image's length in bytes (0 gives an empty buffer)
  /// @throws std::bad_alloc when they cannot be had
  explicit ImageBuffer(std::size_t size);
  /// Releases the memory.
  ~ImageBuffer();
  /// Takes over the memory of `other`, which is left empty (size() 0, data() null).
  /// @param other the buffer to take from
  ImageBuffer(ImageBuffer&& other) noexcept;
  /// Releases this buffer's memory and takes over that of `other`, which is left empty.
  /// @param other the buffer to take from
  /// @return this buffer
  ImageBuffer& operator=(ImageBuffer&& other) noexcept;
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;

  /// @return the first byte of the image; null for an empty or moved-from buffer
  [[nodiscard]] std::uint8_t* data() noexcept { return data_; }
  /// @return the first byte of the image; null for an empty or moved-from buffer
  [[nodiscard]] const std::uint8_t* data() const noexcept { return data_; }
  /// @return the image's length in bytes, as constructed; 0 once moved from
  [[nodiscard]] std::size_t size() const noexcept { return size_; }

  /// The buffer as the operations of Logic take it.
  /// @return the whole image, writable
  operator std::span<std::uint8_t>() noexcept {
    return {data_, size_};
  }  // NOLINT(google-explicit-constructor)
  /// The buffer as the Gets take it.
  /// @return the whole image, read-only
  operator std::span<const std::uint8_t>() const noexcept {  // NOLINT(google-explicit-constructor)
    return {data_, size_};
  }

 private:
  void* mapping_ = nullptr;  ///< what was allocated, which data_ lies in
  std::size_t mapped_ = 0;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace zelk
