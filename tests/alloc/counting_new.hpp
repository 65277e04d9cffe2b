// A global operator new that counts, for tests that an operation allocates nothing.
#pragma once

#include <cstddef>

namespace zelk::test {

// Number of calls to any global operator new since the program started.
std::size_t allocations() noexcept;

// Counts the allocations made while an object of this type lives.
class AllocationCounter {
 public:
  AllocationCounter() noexcept : start_(allocations()) {}
  [[nodiscard]] std::size_t count() const noexcept { return allocations() - start_; }

 private:
  std::size_t start_;
};

}  // namespace zelk::test
