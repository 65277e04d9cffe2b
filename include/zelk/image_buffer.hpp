// ImageBuffer: zero-filled memory for one image, quick to fill the first time.
//
// A tool that makes a fresh multi-megabyte image per file pays, on its first
// Update, a page fault for every 4 KiB page it touches: about 1800 for a
// trajectory table, which costs more than the Update itself. An ImageBuffer
// of at least 2 MiB asks the kernel for transparent huge pages, where it
// offers them (Linux with transparent_hugepage "always" or "madvise"), which
// cuts the faults to a few hundred; elsewhere it is plain zeroed memory. A
// tool that reuses one buffer for many images gains nothing from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "zelk/export.h"

namespace zelk {

class ZELK_API ImageBuffer {
 public:
  // `size` zero bytes; std::bad_alloc when they cannot be had.
  explicit ImageBuffer(std::size_t size);
  ~ImageBuffer();
  ImageBuffer(ImageBuffer&& other) noexcept;
  ImageBuffer& operator=(ImageBuffer&& other) noexcept;
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;

  [[nodiscard]] std::uint8_t* data() noexcept { return data_; }
  [[nodiscard]] const std::uint8_t* data() const noexcept { return data_; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }

  // The buffer as the operations of Logic take it.
  operator std::span<std::uint8_t>() noexcept {
    return {data_, size_};
  }                                                          // NOLINT(google-explicit-constructor)
  operator std::span<const std::uint8_t>() const noexcept {  // NOLINT(google-explicit-constructor)
    return {data_, size_};
  }

 private:
  void* mapping_ = nullptr;  // what was allocated, which data_ lies in
  std::size_t mapped_ = 0;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace zelk
