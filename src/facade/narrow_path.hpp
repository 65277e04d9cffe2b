// Conversion of a UTF-16 path into the narrow path handed to the loader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "zelk/errors.hpp"

#if !defined(_WIN32)
#include <climits>  // PATH_MAX
#endif

namespace zelk::detail {

// The most bytes of a path, before its terminating zero, that the platform's
// loader is given: a longer path names no file the platform can open, and a
// loader that copies it onto its stack (as one does) overflows the stack
// rather than fail. The one home of this limit.
#if defined(_WIN32)
// MAX_PATH - 1, as native_library.cpp asserts: this header leaves <windows.h> out.
inline constexpr std::size_t kLoaderPathLimit = 259;
inline constexpr const char* kLoaderPathLimitName = "MAX_PATH";
#else
inline constexpr std::size_t kLoaderPathLimit = PATH_MAX - 1;
inline constexpr const char* kLoaderPathLimitName = "PATH_MAX";
#endif

// Keeps every 7-bit ASCII code unit and puts "?" in place of each other one,
// so the bytes that reach the loader never depend on a code page. A character
// outside the Basic Multilingual Plane is two code units and so two "?". An
// embedded U+0000 is kept; the loader, reading a C string, stops there.
inline std::string ManagedStringToStdString(std::u16string_view str) {
  if (str.empty()) {
    throw out_of_range("InitializeLibrary: path is empty; an empty text names no library", "path");
  }
  std::string narrow(str.size(), '?');
  for (std::size_t i = 0; i < str.size(); ++i) {
    if (str[i] < 0x80) narrow[i] = static_cast<char>(str[i]);
  }
  return narrow;
}

}  // namespace zelk::detail
