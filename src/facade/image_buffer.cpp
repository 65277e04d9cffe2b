#include "zelk/image_buffer.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define ZELK_HAVE_MMAP 1
#endif

namespace zelk {
namespace {

// A huge page must be aligned to its size, so a buffer that may use one is
// mapped a page larger and placed at the first boundary inside, and its last
// part is rounded up to a whole huge page too.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

constexpr std::size_t whole_huge_pages(std::size_t size) {
  return (size + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

ImageBuffer::ImageBuffer(std::size_t size) : size_(size) {
#if defined(ZELK_HAVE_MMAP)
  // Rounded up and a page added, a size this near SIZE_MAX would wrap round
  // to a small mapping under a buffer that claims the size; no mapping can
  // hold it anyway.
  if (size > std::numeric_limits<std::size_t>::max() - 2 * kHugePage) throw std::bad_alloc();
  const bool huge = size >= kHugePage;
  mapped_ = huge ? whole_huge_pages(size) + kHugePage : std::max<std::size_t>(size, 1);
  void* at = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) throw std::bad_alloc();
  mapping_ = at;
  if (huge) {
    std::size_t space = mapped_;
    std::align(kHugePage, whole_huge_pages(size), at, space);
#if defined(MADV_HUGEPAGE)
    // Only a hint: a kernel without huge pages refuses it, and the buffer
    // works as any other.
    madvise(at, whole_huge_pages(size), MADV_HUGEPAGE);
#endif
  }
  data_ = static_cast<std::uint8_t*>(at);
#else
  mapped_ = std::max<std::size_t>(size, 1);
  mapping_ = std::calloc(mapped_, 1);
  if (mapping_ == nullptr) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(mapping_);
#endif
}

ImageBuffer::~ImageBuffer() {
  if (mapping_ == nullptr) return;
#if defined(ZELK_HAVE_MMAP)
  munmap(mapping_, mapped_);
#else
  std::free(mapping_);
#endif
}

ImageBuffer::ImageBuffer(ImageBuffer&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept {
  ImageBuffer taken(std::move(other));
  std::swap(mapping_, taken.mapping_);
  std::swap(mapped_, taken.mapped_);
  std::swap(data_, taken.data_);
  std::swap(size_, taken.size_);
  return *this;
}

}  // namespace zelk
