// The one writer of output files, which every front end (the zelk tool, the
// Python module) uses; the library itself writes no files.
//
// What a path gets depends on what it is:
// - a regular file, or a path where nothing is yet, is replaced atomically:
//   the bytes go to a hidden temporary file beside it, which takes the old
//   file's permissions (and owner, as far as this process may give it), is
//   synced and then renamed over it. Once renamed, the new file is the
//   result; before that, a failure leaves the target as it was and removes
//   the temporary file;
// - a symlink is followed and its target replaced, so the link stays a link
//   (a dangling one gets its target created);
// - a character device or a FIFO is written through (/dev/null stays a
//   device, a FIFO's reader gets the bytes);
// - anything else (a directory, a block device, a socket) is refused before
//   anything is written.
//
// A temporary file is named .NAME.zelk-XXXXXX beside the target NAME and is
// locked by its writer for as long as it exists. A process that is killed
// (SIGKILL, or a signal whose action ends it) cannot remove its temporary
// file; the next replacement of the same target removes every such file that
// no live writer holds. A library installs no signal handlers (the
// application owns its signals), so this is how its own files are cleaned up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

namespace zelk::support {

// Closes a file descriptor on every path out of a scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  [[nodiscard]] int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A failure to write an output: the message names the path as given and says
// why; code() is the errno that fits it (EISDIR for a directory, EINVAL for
// another kind of file that is not written, EINTR when a StopCheck stopped it).
class OutputError : public std::runtime_error {
 public:
  OutputError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
  [[nodiscard]] int code() const { return code_; }

 private:
  int code_;
};

// Asked while a step waits (a FIFO that no one reads yet, a write interrupted
// by a signal) and before a replacement is renamed into place: true stops the
// write, which then removes its temporary file and throws an OutputError of
// code EINTR. An application that turns a signal into an exception (Python's
// KeyboardInterrupt) stops a write with it.
using StopCheck = std::function<bool()>;

// Content made as it is written: the function calls `put` with each piece in
// turn. A write that fails throws from `put`, which stops the pieces there.
using Pieces = std::function<void(const std::function<void(std::span<const std::byte>)>& put)>;

enum class OutputRoute { replace, write_through };

// What a path is as an output, found before anything is written.
struct OutputTarget {
  std::string name;  // as given, for messages
  OutputRoute route = OutputRoute::replace;
  std::string file;  // the file replaced (symlinks followed), or the node written through
  bool exists = false;
  // What exists at `file`: identity, permissions and owner.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

// Refuses a directory, a block device, a socket or any other kind of file
// that is not written, and an empty path.
OutputTarget resolve_output(const std::string& path);

// The new version of a regular file while it is written: a temporary file
// beside the target, removed on destruction unless it was renamed into place.
class Replacement {
 public:
  // Creates the empty temporary file, first removing those of the same
  // target that writers which are gone left behind.
  explicit Replacement(const OutputTarget& target);
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();

  [[nodiscard]] const std::string& temporary() const { return temporary_; }
  [[nodiscard]] const std::string& target() const { return target_.file; }

  // Every byte, the target's permissions and owner, then synced.
  void write(std::span<const std::uint8_t> bytes, const StopCheck& stop = {});
  void write(const Pieces& pieces, const StopCheck& stop = {});
  // Renames the temporary file over the target: from here on the new file is
  // the result, and nothing is removed on destruction.
  void replace();

 private:
  OutputTarget target_;
  std::string temporary_;
  int fd_ = -1;  // open, and locked, until the rename
  bool replaced_ = false;
};

// Writes the bytes through a device or FIFO (opened anew, and refused if it
// is no longer the node that was resolved).
void write_through(const OutputTarget& target, std::span<const std::uint8_t> bytes,
                   const StopCheck& stop = {});
void write_through(const OutputTarget& target, const Pieces& pieces, const StopCheck& stop = {});

// Syncs the directory of a replaced file, so that the rename lasts through a
// power cut; a file system that cannot sync a directory has nothing to sync.
void sync_directory_of(const std::string& file);

// One output, whole: resolved, then replaced (and its directory synced) or
// written through.
void write_file(const std::string& path, std::span<const std::uint8_t> bytes, const StopCheck& stop = {});

// The prefix of the temporary files of `file` (".NAME.zelk-"), for tests.
std::string temporary_prefix(const std::string& file);

}  // namespace zelk::support
