// InitializeLibrary: have the platform loader load a library by path.

#include <cstddef>
#include <string>
#include <string_view>

#include "facade/narrow_path.hpp"
#include "zelk/errors.hpp"
#include "zelk/facade/logic.hpp"
#include "zelk/shown_text.hpp"

#if defined(_WIN32)
#include <sys/stat.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#endif

#if defined(_WIN32)
static_assert(zelk::detail::kLoaderPathLimit == MAX_PATH - 1);
#else
static_assert(zelk::detail::kLoaderPathLimit == PATH_MAX - 1);
#endif

namespace zelk {
namespace {

constexpr const char* kOperation = "InitializeLibrary";

// The path as a message shows it: in quotes, through the one escaping of
// shown text (a backslash stands as it is, so a Windows path reads as one).
std::string shown_path(std::string_view path) { return "\"" + shown_text(path) + "\""; }

[[noreturn]] void refuse(std::string_view path, const std::string& reason) {
  throw out_of_range(std::string(kOperation) + ": path " + shown_path(path) + " " + reason, "path");
}

// A longer path than the loader takes is refused before it is looked at.
void require_within_limit(std::string_view path) {
  if (path.size() <= detail::kLoaderPathLimit) return;
  // The shown path is shortened, and carries its length.
  refuse(path, "exceeds the " + std::to_string(detail::kLoaderPathLimit) +
                   " bytes of a path on this platform (" + detail::kLoaderPathLimitName +
                   " with its terminating zero)");
}

// What the path names, its links followed.
enum class Names { regular_file, no_file, other };

struct Looked {
  Names names;
  const char* what;  // for other: what it is instead of a regular file
};

#if defined(_WIN32)
// A name with no directory part is searched for, the current directory among
// the places; it is looked at there like any other path.
constexpr bool kSearchedNameSkipsCheck = false;
bool has_directory(std::string_view path) { return path.find_first_of("/\\:") != std::string_view::npos; }

Looked look_at(const std::string& path) {
  struct _stat64 status {};
  if (::_stat64(path.c_str(), &status) != 0) return {Names::no_file, ""};
  switch (status.st_mode & _S_IFMT) {
    case _S_IFREG:
      return {Names::regular_file, ""};
    case _S_IFDIR:
      return {Names::other, "a directory"};
    case _S_IFCHR:
      return {Names::other, "a device"};
    default:
      return {Names::other, "something else"};
  }
}
#else
// A name with no "/" is searched for in the loader's directories, never in
// the current one, so there is no file of that name here to look at.
constexpr bool kSearchedNameSkipsCheck = true;
bool has_directory(std::string_view path) { return path.find('/') != std::string_view::npos; }

Looked look_at(const std::string& path) {
  // stat opens nothing, so a FIFO does not block it, as it blocks the
  // loader's open.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {Names::no_file, ""};
  if (S_ISREG(status.st_mode)) return {Names::regular_file, ""};
  if (S_ISDIR(status.st_mode)) return {Names::other, "a directory"};
  if (S_ISFIFO(status.st_mode)) return {Names::other, "a FIFO"};
  if (S_ISCHR(status.st_mode)) return {Names::other, "a character device"};
  if (S_ISBLK(status.st_mode)) return {Names::other, "a block device"};
  if (S_ISSOCK(status.st_mode)) return {Names::other, "a socket"};
  return {Names::other, "something else"};
}
#endif

void load(const std::string& path) {
  // The library stays loaded for the life of the process: the handle is
  // deliberately dropped, and a failed load is not reported.
#if defined(_WIN32)
  static_cast<void>(::LoadLibraryA(path.c_str()));
#else
  static_cast<void>(::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL));
#endif
}

}  // namespace

void Logic::InitializeLibrary(std::u16string_view path) {
  std::string narrow = detail::ManagedStringToStdString(path);
  // The loader reads up to the first zero byte: that is the path it is given
  // and the path that is checked.
  narrow.resize(std::string_view(narrow.c_str()).size());
  require_within_limit(narrow);
  if (kSearchedNameSkipsCheck && !has_directory(narrow)) {
    load(narrow);
    return;
  }
  const Looked looked = look_at(narrow);
  switch (looked.names) {
    case Names::regular_file:
      // Between the look and the load the file is the caller's, as the path is.
      load(narrow);
      return;
    case Names::no_file:
      // No file there (or none this process may look at): the loader would
      // load nothing either. A name that is searched for still is.
      if (!has_directory(narrow)) load(narrow);
      return;
    case Names::other:
      refuse(narrow, std::string("names ") + looked.what + ", not a regular file: only a regular file (a " +
                         "symbolic link's target counts) is handed to the loader");
  }
}

void Logic::InitializeLibrary(const char16_t* path) {
  if (path == nullptr) throw missing_argument("InitializeLibrary: path is absent (nullptr)", "path");
  InitializeLibrary(std::u16string_view(path));
}

}  // namespace zelk
