// Tests that hold a command or a call to bounded memory cap its address
// space. AddressSanitizer reserves more address space than any such cap
// allows, so under it the commands run uncapped, for what they give.
#pragma once

#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define ZELK_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELK_TEST_UNDER_ASAN 1
#endif
#endif

namespace zelk::test {

inline constexpr bool kUnderAddressSanitizer =
#ifdef ZELK_TEST_UNDER_ASAN
    true;
#else
    false;
#endif

// "ulimit -v KILOBYTES; " before a shell command, or nothing under the sanitizer.
inline std::string address_cap(const char* kilobytes) {
  return kUnderAddressSanitizer ? std::string() : std::string("ulimit -v ") + kilobytes + "; ";
}

}  // namespace zelk::test
