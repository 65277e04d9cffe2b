#include "zelk_support/output_file.hpp"

#include <zelk/shown_text.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

namespace zelk::support {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMarker = ".zelk-";
constexpr std::size_t kRandomLetters = 6;
// Room left in a path for the suffixes that a front end adds to a temporary
// file's name (the tool's ".old" for a file kept aside).
constexpr std::size_t kSuffixRoom = 8;

// A path as messages show it: in quotes, through the one escaping of shown text.
std::string quoted(const std::string& path) {
  std::string out(1, '\'');
  out += shown_text(path);
  out += '\'';
  return out;
}

}  // namespace

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& what, int error) {
  throw OutputError(quoted(path) + ": " + what + std::strerror(error), error);
}

[[noreturn]] void stopped(const std::string& path) {
  throw OutputError(quoted(path) + ": not written: stopped", EINTR);
}

bool asked_to_stop(const StopCheck& stop) { return stop && stop(); }

// Every byte; a write that a signal interrupts goes on unless `stop` says not.
void write_fully(int fd, std::span<const std::byte> bytes, const std::string& name, const StopCheck& stop) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      if (asked_to_stop(stop)) stopped(name);
      continue;
    }
    if (n < 0) fail(name, "cannot write: ", errno);
    done += static_cast<std::size_t>(n);
  }
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` still names the file open as `fd`.
bool names(const std::string& path, int fd) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && same_file(open, named);
}

// The path that a chain of symlinks ends at: the file to replace, or where a
// dangling link points, which is then created.
std::string follow_links(const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) fail(name, "cannot write: ", errno);
    if (static_cast<std::size_t>(n) >= link.size()) fail(name, "cannot write: ", ENAMETOOLONG);
    link.resize(static_cast<std::size_t>(n));
    path = fs::path(link).is_absolute() ? link : (fs::path(path).parent_path() / link).string();
  }
  fail(name, "cannot write: ", ELOOP);
}

std::string directory_of(const std::string& file) {
  const fs::path path(file);
  return path.has_parent_path() ? path.parent_path().string() : ".";
}

// ".NAME.zelk-": the name is cut so that the whole stays within NAME_MAX.
std::string name_prefix(const std::string& file) {
  std::string base = fs::path(file).filename().string();
  base.resize(std::min<std::size_t>(base.size(), 200));
  return "." + base + kMarker;
}

bool is_temporary_name(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kRandomLetters || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Removes the temporary files of a target that no writer holds locked: those
// of writers that were killed. A file that cannot be opened, locked or is not
// a regular file is left alone; so is one that another writer holds.
void remove_abandoned(const std::string& directory, const std::string& prefix) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return;
  const int dir_fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(static_cast<const char*>(entry->d_name));
    if (!is_temporary_name(name, prefix)) continue;
    const Descriptor fd(
        ::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat open {};
    struct stat named {};
    if (fd.get() < 0 || ::fstat(fd.get(), &open) != 0 || !S_ISREG(open.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (::fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(open, named)) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

std::string random_letters() {
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device source;
  std::string letters(kRandomLetters, 'a');
  for (char& c : letters) c = kLetters[source() % kLetters.size()];
  return letters;
}

}  // namespace

OutputTarget resolve_output(const std::string& path) {
  if (path.empty()) throw OutputError("an output path is empty", EINVAL);
  // The system would take the path only up to its first NUL: another file.
  if (path.find('\0') != std::string::npos) {
    throw OutputError(quoted(path) + ": a path holds no NUL character", EINVAL);
  }
  OutputTarget t;
  t.name = path;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) fail(path, "cannot write: ", errno);
    t.file = follow_links(path);
    return t;
  }
  t.exists = true;
  t.device = status.st_dev;
  t.inode = status.st_ino;
  t.mode = status.st_mode;
  t.owner = status.st_uid;
  t.group = status.st_gid;
  const mode_t mode = status.st_mode;
  if (S_ISCHR(mode) || S_ISFIFO(mode)) {
    t.route = OutputRoute::write_through;
    t.file = path;
    return t;
  }
  if (S_ISDIR(mode)) throw OutputError(quoted(path) + ": is a directory, not a file", EISDIR);
  if (!S_ISREG(mode)) {
    const char* kind = S_ISBLK(mode) ? "a block device" : S_ISSOCK(mode) ? "a socket" : "a special file";
    throw OutputError(
        quoted(path) + ": is " + kind + "; zelk writes regular files, character devices and FIFOs", EINVAL);
  }
  t.file = follow_links(path);
  struct stat end {};
  if (::lstat(t.file.c_str(), &end) != 0 || !same_file(end, status)) {
    throw OutputError(quoted(path) + ": the file it names has no path of its own to be replaced by", EINVAL);
  }
  return t;
}

Replacement::Replacement(const OutputTarget& target) : target_(target) {
  const std::string directory = directory_of(target_.file);
  const std::string prefix = name_prefix(target_.file);
  const std::string stem = (fs::path(directory) / prefix).string();
  if (stem.size() + kRandomLetters + kSuffixRoom >= PATH_MAX || target_.file.size() >= PATH_MAX) {
    fail(target_.name, "cannot write: ", ENAMETOOLONG);
  }
  remove_abandoned(directory, prefix);
  // A new file gets the usual permissions (0666 less the umask, as the
  // system gives them); a replacement those of the old file, given once it
  // is written, and none wider meanwhile.
  const mode_t permissions = target_.exists ? 0600 : 0666;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem + random_letters();
    const int fd =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, permissions);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) fail(target_.name, "cannot write: ", errno);
    Descriptor created(fd);
    // The lock tells a later writer that this file is in use. Between its
    // creation and the lock another writer may take it for abandoned and
    // remove it: then it is made again under another name. A file system
    // without locks has files that no writer removes.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!locked && errno == EWOULDBLOCK) continue;
    if (!names(name, fd)) continue;
    temporary_ = std::move(name);
    fd_ = created.release();
    return;
  }
  fail(target_.name, "cannot write: ", EEXIST);
}

Replacement::~Replacement() {
  if (fd_ < 0) return;
  // Only the file this writer made: a signal handler may have removed it already.
  if (!replaced_ && names(temporary_, fd_)) ::unlink(temporary_.c_str());
  ::close(fd_);
}

// NOLINTNEXTLINE(readability-make-member-function-const): it writes the file that it owns
void Replacement::write(std::span<const std::uint8_t> bytes, const StopCheck& stop) {
  write([bytes](const auto& put) { put(std::as_bytes(bytes)); }, stop);
}

// NOLINTNEXTLINE(readability-make-member-function-const): it writes the file that it owns
void Replacement::write(const Pieces& pieces, const StopCheck& stop) {
  pieces([&](std::span<const std::byte> piece) { write_fully(fd_, piece, target_.name, stop); });
  if (target_.exists) {
    mode_t mode = target_.mode & 07777;
    // An existing output keeps its owner, as far as this process may give
    // it; never a set-id bit on a file of another owner.
    if ((target_.owner != ::geteuid() || target_.group != ::getegid()) &&
        ::fchown(fd_, target_.owner, target_.group) != 0) {
      mode &= 0777;
    }
    if (::fchmod(fd_, mode) != 0) fail(target_.name, "cannot write: ", errno);
  }
  while (::fsync(fd_) != 0) {
    if (errno != EINTR) fail(target_.name, "cannot write: ", errno);
  }
  if (asked_to_stop(stop)) stopped(target_.name);
}

void Replacement::replace() {
  if (::rename(temporary_.c_str(), target_.file.c_str()) != 0) fail(target_.name, "cannot write: ", errno);
  replaced_ = true;
  // The bytes were synced: closing reports nothing more, and the rename is done.
  ::close(std::exchange(fd_, -1));
}

void write_through(const OutputTarget& target, std::span<const std::uint8_t> bytes, const StopCheck& stop) {
  write_through(
      target, [bytes](const auto& put) { put(std::as_bytes(bytes)); }, stop);
}

void write_through(const OutputTarget& target, const Pieces& pieces, const StopCheck& stop) {
  int opened = -1;
  // Opening a FIFO waits for its reader.
  while ((opened = ::open(target.file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)) < 0) {
    if (errno != EINTR) fail(target.name, "cannot write: ", errno);
    if (asked_to_stop(stop)) stopped(target.name);
  }
  Descriptor fd(opened);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) fail(target.name, "cannot write: ", errno);
  if (status.st_dev != target.device || status.st_ino != target.inode) {
    throw OutputError(quoted(target.name) + ": was replaced by another file before it was written", EINVAL);
  }
  pieces([&](std::span<const std::byte> piece) { write_fully(fd.get(), piece, target.name, stop); });
  if (::close(fd.release()) != 0 && errno != EINTR) fail(target.name, "cannot write: ", errno);
}

void sync_directory_of(const std::string& file) {
  const Descriptor fd(::open(directory_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

void write_file(const std::string& path, std::span<const std::uint8_t> bytes, const StopCheck& stop) {
  const OutputTarget target = resolve_output(path);
  if (target.route == OutputRoute::write_through) {
    write_through(target, bytes, stop);
    return;
  }
  Replacement replacement(target);
  replacement.write(bytes, stop);
  replacement.replace();
  sync_directory_of(target.file);
}

std::string temporary_prefix(const std::string& file) {
  return (fs::path(directory_of(file)) / name_prefix(file)).string();
}

}  // namespace zelk::support
