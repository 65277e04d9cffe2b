// InitializeLibrary: have the platform loader load a library by path.

#include <string>

#include "facade/narrow_path.hpp"
#include "zelk/errors.hpp"
#include "zelk/facade/logic.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zelk {

void Logic::InitializeLibrary(std::u16string_view path) {
  const std::string narrow = detail::ManagedStringToStdString(path);
  // The library stays loaded for the life of the process: the handle is
  // deliberately dropped, and a failed load is not reported.
#if defined(_WIN32)
  static_cast<void>(::LoadLibraryA(narrow.c_str()));
#else
  static_cast<void>(::dlopen(narrow.c_str(), RTLD_NOW | RTLD_GLOBAL));
#endif
}

void Logic::InitializeLibrary(const char16_t* path) {
  if (path == nullptr) throw missing_argument("InitializeLibrary: path is absent (nullptr)", "path");
  InitializeLibrary(std::u16string_view(path));
}

}  // namespace zelk
