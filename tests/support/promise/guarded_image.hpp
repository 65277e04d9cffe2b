// Images behind a guard page, given to the Gets read-only.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
#include <zelk/zelk.hpp>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#define ZELK_PROMISE_SEALS 1
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELK_PROMISE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZELK_PROMISE_ASAN 1
#endif
#ifdef ZELK_PROMISE_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "support/promise/bytes.hpp"

namespace zelk::promise {

// ---------------------------------------------------------------------------
// An image seen through two mappings of the same memory: one writable, for
// building and patching it, and one read-only, which is what the Gets are
// given. Both end on a page boundary with an inaccessible page after them, so
// a read past the image's end or a write through the read-only view faults at
// once, and no copy needs comparing. (Under AddressSanitizer the slack before
// the image is poisoned as well.) Without Linux's memfd it is plain memory,
// and the Gets' const view is the only guard: the Linux builds check it.
class GuardedImage {
 public:
  explicit GuardedImage(std::size_t size) : size_(size) {
#ifdef ZELK_PROMISE_SEALS
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    length_ = (size + page - 1) / page * page;
    const int fd = memfd_create("zelk-image", 0);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(length_)) != 0) throw std::bad_alloc();
    writable_ = map(fd, PROT_READ | PROT_WRITE, page);
    readable_ = map(fd, PROT_READ, page);
    close(fd);
#else
    storage_.resize(size);
    writable_ = storage_.data();
    readable_ = storage_.data();
#endif
  }
  ~GuardedImage() {
#ifdef ZELK_PROMISE_SEALS
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (std::uint8_t* data : {writable_, readable_}) {
      std::uint8_t* mapping = data + size_ - length_;
#ifdef ZELK_PROMISE_ASAN
      ASAN_UNPOISON_MEMORY_REGION(mapping, length_ - size_);
#endif
      munmap(mapping, length_ + page);
    }
#endif
  }
  GuardedImage(const GuardedImage&) = delete;
  GuardedImage& operator=(const GuardedImage&) = delete;

  [[nodiscard]] std::span<std::uint8_t> bytes() { return {writable_, size_}; }
  [[nodiscard]] Bytes view() const { return {readable_, size_}; }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
#ifdef ZELK_PROMISE_SEALS
  // The file's pages, then one inaccessible page; the image ends where they do.
  std::uint8_t* map(int fd, int protection, std::size_t page) const {
    void* reserved = mmap(nullptr, length_ + page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) throw std::bad_alloc();
    if (mmap(reserved, length_, protection, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED)
      throw std::bad_alloc();
    auto* mapping = static_cast<std::uint8_t*>(reserved);
#ifdef ZELK_PROMISE_ASAN
    ASAN_POISON_MEMORY_REGION(mapping, length_ - size_);
#endif
    return mapping + (length_ - size_);
  }
  std::size_t length_ = 0;
#else
  std::vector<std::uint8_t> storage_;
#endif
  std::size_t size_;
  std::uint8_t* writable_ = nullptr;
  std::uint8_t* readable_ = nullptr;
};

}  // namespace zelk::promise
