// The promise's verdict: a broken promise, and a call run to its outcome.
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

namespace zelk::promise {

class Broken : public std::exception {
 public:
  explicit Broken(std::string what) : what_(std::move(what)) {}
  [[nodiscard]] const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

[[noreturn]] inline void broken(const std::string& what) { throw Broken(what); }

inline void require(bool holds, const char* operation, const std::string& what) {
  if (!holds) broken(std::string(operation) + ": " + what);
}

enum class Outcome { accepted, refused };

// Runs `call`. A failure of the library's kinds whose message names the
// operation is a refusal; any other exception escapes as a fault.
template <class F>
Outcome outcome_of(const char* operation, F&& call) {
  const auto named = [operation](const std::exception& e) {
    const std::string_view message = e.what();
    require(message.starts_with(operation), operation,
            "the failure's message does not name the operation: \"" + std::string(message) + "\"");
  };
  try {
    call();
    return Outcome::accepted;
  } catch (const zelk::missing_argument& e) {
    named(e);
  } catch (const zelk::out_of_range& e) {
    named(e);
  } catch (const zelk::negative_length& e) {
    named(e);
  } catch (const std::bad_alloc&) {
  }
  return Outcome::refused;
}

}  // namespace zelk::promise
