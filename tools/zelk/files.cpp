#include "files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zelk/shown_text.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

namespace zelk::cli {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& path, const std::string& what, int error) {
  throw Error(in_quotes(path) + ": " + what + std::strerror(error));
}

// Closes a descriptor on every path out of a scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Writes every byte; 0, or the errno of the write that failed.
int write_fully(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

constexpr std::array kImageKinds = {ImageKind::user, ImageKind::factory, ImageKind::trajectory,
                                    ImageKind::cam, ImageKind::v113};

std::size_t longest_image() {
  std::size_t longest = 0;
  for (const ImageKind kind : kImageKinds) longest = std::max(longest, image_size(kind));
  return longest;
}

std::string image_lengths() {
  std::string out;
  for (const ImageKind kind : kImageKinds) {
    out += (out.empty() ? "(" : ", ") + std::to_string(image_size(kind)) + " " + kind_title(kind);
  }
  return out + ")";
}

// ---------------------------------------------------------------------------
// What a signal handler takes back. A slot is one output being replaced: its
// temporary file, the old file linked aside while several outputs are
// committed together, and whether the target has been replaced yet. Slots
// change only while the signals below are blocked, so the handler never
// sees one half-changed; it touches nothing but these buffers.

constexpr std::array kCleanupSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr std::size_t kMostOutputs = 8;
constexpr const char* kAsideSuffix = ".old";

struct Slot {
  char temporary[PATH_MAX];
  char target[PATH_MAX];
  char aside[PATH_MAX];
  bool has_temporary;
  bool has_aside;
  bool replaced;
};

Slot slots[kMostOutputs];
std::size_t slots_used = 0;

class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kCleanupSignals) sigaddset(&set, signal);
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;
  ~SignalsBlocked() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t previous_{};
};

// Takes back every slot, the last first: a replaced target gets its old file
// back (or goes, if there was none), and the temporary and aside files are
// removed. An old file that cannot be put back is kept where it lies rather
// than lost. Only rename and unlink: safe in a signal handler. False if an
// old file could not be put back.
bool take_back() noexcept {
  bool all_back = true;
  for (std::size_t i = slots_used; i-- > 0;) {
    Slot& slot = slots[i];
    if (slot.replaced) {
      if (!slot.has_aside) {
        ::unlink(slot.target);
      } else if (::rename(slot.aside, slot.target) == 0) {
        slot.has_aside = false;
      } else {
        all_back = false;
        slot.has_aside = false;  // the only copy of the old file: kept
      }
    }
    if (slot.has_temporary) ::unlink(slot.temporary);
    if (slot.has_aside) ::unlink(slot.aside);
    slot.has_temporary = false;
    slot.has_aside = false;
    slot.replaced = false;
  }
  slots_used = 0;
  return all_back;
}

void take_back_and_end(int signal) {
  take_back();
  // SA_RESETHAND restored the default action, and SA_NODEFER lets it act now.
  ::raise(signal);
}

// Paths are checked to fit before they are made.
void copy_path(char (&to)[PATH_MAX], const std::string& from) {
  const std::size_t size = std::min<std::size_t>(from.size(), PATH_MAX - 1);
  std::memcpy(to, from.c_str(), size);
  to[size] = '\0';
}

// ---------------------------------------------------------------------------
// Where an output goes.

// Replaced by a rename, written through by opening it, or written to one
// of the descriptors the tool was started with.
enum class Route { replace, through, descriptor };

struct Target {
  std::string name;  // as given
  Route route = Route::replace;
  std::string file;     // the file replaced (symlinks followed) or opened
  int descriptor = -1;  // standard output or error
  bool exists = false;
  struct stat status {};
  bool in_place = false;
  std::span<const std::uint8_t> bytes;
};

std::string shown(const std::string& path, const char* stream) {
  return path == "-" ? "'-' (standard " + std::string(stream) + ")" : in_quotes(path);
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

Target resolve(const Output& output) {
  Target t;
  t.name = output.path;
  t.in_place = output.in_place;
  t.bytes = output.bytes;
  if (t.name == "-") {
    if (::fstat(STDOUT_FILENO, &t.status) != 0) {
      throw Error(std::string("standard output: cannot write: ") + std::strerror(errno));
    }
    t.route = Route::descriptor;
    t.descriptor = STDOUT_FILENO;
    t.exists = true;
    return t;
  }
  if (t.name.empty()) throw Error("an output path is empty");
  if (::stat(t.name.c_str(), &t.status) != 0) {
    if (errno != ENOENT) fail(t.name, "cannot write: ", errno);
    t.file = follow_links(t.name);
    return t;
  }
  t.exists = true;
  const mode_t mode = t.status.st_mode;
  if (S_ISCHR(mode) || S_ISFIFO(mode)) {
    t.route = Route::through;
    t.file = t.name;
    return t;
  }
  if (S_ISDIR(mode)) throw Error(in_quotes(t.name) + ": is a directory, not a file");
  if (!S_ISREG(mode)) {
    const char* kind = S_ISBLK(mode) ? "a block device" : S_ISSOCK(mode) ? "a socket" : "a special file";
    throw Error(in_quotes(t.name) + ": is " + kind +
                "; zelk writes regular files, character devices, FIFOs and standard output");
  }
  // A file already open as standard output or error (-o /dev/stdout, when
  // standard output is redirected to a file) is written there, so that
  // `>>` appends as it would for any other output of the shell.
  for (const int descriptor : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open {};
    if (::fstat(descriptor, &open) == 0 && open.st_dev == t.status.st_dev && open.st_ino == t.status.st_ino) {
      t.route = Route::descriptor;
      t.descriptor = descriptor;
      return t;
    }
  }
  t.file = follow_links(t.name);
  struct stat end {};
  if (::lstat(t.file.c_str(), &end) != 0 || end.st_dev != t.status.st_dev || end.st_ino != t.status.st_ino) {
    throw Error(in_quotes(t.name) + ": the file it names has no path of its own to be replaced by");
  }
  return t;
}

// An output may be an input only in place, and then only a file it replaces.
void refuse_inputs(const Target& t, const std::vector<Files::Input>& inputs) {
  const auto is = [&t](const Files::Input& input) {
    return t.exists && input.device == t.status.st_dev && input.inode == t.status.st_ino;
  };
  if (t.in_place) {
    if (t.route != Route::replace || std::none_of(inputs.begin(), inputs.end(), is)) {
      throw Error(in_quotes(t.name) + ": --in-place replaces the regular file that was read");
    }
    return;
  }
  for (const Files::Input& input : inputs) {
    if (is(input)) {
      throw Error(shown(t.name, "output") + ": the output would replace the input " +
                  shown(input.path, "input") + "; an input changes only with --in-place");
    }
  }
}

bool one_file(const Target& a, const Target& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.status.st_dev == b.status.st_dev && a.status.st_ino == b.status.st_ino;
  std::error_code ea;
  std::error_code eb;
  const fs::path pa = fs::weakly_canonical(fs::absolute(a.file, ea), ea);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b.file, eb), eb);
  return ea || eb ? a.file == b.file : pa == pb;
}

// The outputs of one write, committed together through the slots.
class Commit {
 public:
  Commit() = default;
  Commit(const Commit&) = delete;
  Commit& operator=(const Commit&) = delete;
  ~Commit() {
    if (settled_) return;
    const SignalsBlocked blocked;
    take_back();
  }

  // The temporary file beside the target, complete and synced.
  void prepare(const Target& t) {
    if (slots_used == kMostOutputs) throw Error("more than " + std::to_string(kMostOutputs) + " outputs");
    const fs::path file(t.file);
    std::string base = file.filename().string();
    base.resize(std::min<std::size_t>(base.size(), 200));  // room for the suffixes within NAME_MAX
    std::string pattern =
        ((file.has_parent_path() ? file.parent_path() : fs::path(".")) / ("." + base + ".XXXXXX")).string();
    if (pattern.size() + std::strlen(kAsideSuffix) >= PATH_MAX || t.file.size() >= PATH_MAX) {
      fail(t.name, "cannot write: ", ENAMETOOLONG);
    }
    std::optional<Descriptor> fd;
    {
      const SignalsBlocked blocked;
      const int created = ::mkstemp(pattern.data());
      if (created < 0) fail(t.name, "cannot write: ", errno);
      fd.emplace(created);
      Slot& slot = slots[slots_used];
      copy_path(slot.temporary, pattern);
      copy_path(slot.target, t.file);
      copy_path(slot.aside, pattern + kAsideSuffix);
      slot.has_temporary = true;
      ++slots_used;
    }
    // An existing output keeps its owner, as far as this process may give
    // it, and its permissions; a new one gets the usual permissions.
    mode_t mode = 0;
    if (t.exists) {
      mode = t.status.st_mode & 07777;
      if ((t.status.st_uid != ::geteuid() || t.status.st_gid != ::getegid()) &&
          ::fchown(fd->get(), t.status.st_uid, t.status.st_gid) != 0) {
        mode &= 0777;  // never a set-id bit on a file of another owner
      }
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (const int error = write_fully(fd->get(), t.bytes.data(), t.bytes.size())) {
      fail(t.name, "cannot write: ", error);
    }
    if (::fchmod(fd->get(), mode) != 0 || ::fsync(fd->get()) != 0) fail(t.name, "cannot write: ", errno);
    if (::close(fd->release()) != 0) fail(t.name, "cannot write: ", errno);
    names_.push_back(t.name);
    existed_.push_back(t.exists);
  }

  // Every prepared target replaced; with `keep_aside`, each old file is
  // linked aside first, so that a later failure can put it back.
  void replace_all(bool keep_aside) {
    const SignalsBlocked blocked;
    for (std::size_t i = 0; i < slots_used; ++i) {
      Slot& slot = slots[i];
      if (keep_aside && existed_[i]) {
        if (::link(slot.target, slot.aside) != 0) {
          fail(names_[i], "cannot keep the old file aside while the outputs are committed together: ", errno);
        }
        slot.has_aside = true;
      }
      if (::rename(slot.temporary, slot.target) != 0) fail(names_[i], "cannot write: ", errno);
      slot.has_temporary = false;
      slot.replaced = true;
    }
  }

  // Keeps what was written; the old files go.
  void settle() {
    std::vector<std::string> directories;
    {
      const SignalsBlocked blocked;
      for (std::size_t i = 0; i < slots_used; ++i) {
        Slot& slot = slots[i];
        if (slot.has_aside) ::unlink(slot.aside);
        slot.has_aside = false;
        slot.replaced = false;
        const fs::path target(slot.target);
        directories.push_back(target.has_parent_path() ? target.parent_path().string() : ".");
      }
      slots_used = 0;
      settled_ = true;
    }
    // The renames last through a power cut once their directories are synced;
    // a file system that cannot sync a directory has nothing to sync.
    for (const std::string& directory : directories) {
      const Descriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (fd.get() >= 0) ::fsync(fd.get());
    }
  }

  // After a failure: takes everything back, and says so if an old file
  // could not be put back.
  void abandon(const Error& error) {
    bool all_back = true;
    {
      const SignalsBlocked blocked;
      all_back = take_back();
      settled_ = true;
    }
    if (all_back) throw error;
    throw Error(std::string(error.what()) +
                "; an output already replaced could not get its old file back, which is kept beside it as "
                "a hidden file ending in " +
                kAsideSuffix);
  }

 private:
  std::vector<std::string> names_;
  std::vector<bool> existed_;
  bool settled_ = false;
};

void write_through(const Target& t) {
  if (t.route == Route::descriptor) {
    if (const int error = write_fully(t.descriptor, t.bytes.data(), t.bytes.size())) {
      throw Error(std::string(t.descriptor == STDOUT_FILENO ? "standard output" : "standard error") +
                  ": cannot write: " + std::strerror(error));
    }
    return;
  }
  Descriptor fd(::open(t.file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) fail(t.name, "cannot write: ", errno);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) fail(t.name, "cannot write: ", errno);
  if (status.st_dev != t.status.st_dev || status.st_ino != t.status.st_ino) {
    throw Error(in_quotes(t.name) + ": was replaced by another file while zelk worked");
  }
  if (const int error = write_fully(fd.get(), t.bytes.data(), t.bytes.size())) {
    fail(t.name, "cannot write: ", error);
  }
  if (::close(fd.release()) != 0) fail(t.name, "cannot write: ", errno);
}

}  // namespace

std::string kind_title(ImageKind kind) {
  return kind == ImageKind::v113 ? "v1.13" : std::string(kind_name(kind));
}

std::string in_quotes(const std::string& path) { return "'" + shown_text(path) + "'"; }

template <class Buffer>
Buffer Files::read(const std::string& path, std::size_t limit, const std::string& too_long) {
  int fd = STDIN_FILENO;
  std::optional<Descriptor> owned;
  if (path == "-") {
    if (read_standard_input_) throw Error("'-': standard input can be only one of the inputs");
    read_standard_input_ = true;
  } else {
    fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fail(path, "cannot read: ", errno);
    owned.emplace(fd);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) fail(path, "cannot read: ", errno);
  if (S_ISDIR(status.st_mode)) throw Error(in_quotes(path) + ": is a directory, not a file");
  inputs_.push_back({path, status.st_dev, status.st_ino});

  // The size a file states is only a first guess at the room needed: a pipe
  // or a file of /proc states none, and a file may grow while it is read.
  constexpr std::size_t kChunk = std::size_t{64} << 10;
  std::size_t room = kChunk;
  if (S_ISREG(status.st_mode) && status.st_size > 0) room = static_cast<std::size_t>(status.st_size) + 1;
  Buffer bytes(std::min(room, limit + 1), 0);
  std::size_t done = 0;
  while (done <= limit) {
    if (done == bytes.size()) bytes.resize(std::min(std::max(2 * bytes.size(), kChunk), limit + 1));
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path, "cannot read: ", errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done > limit)
    throw Error(in_quotes(path) + ": more than " + std::to_string(limit) + " bytes" + too_long);
  bytes.resize(done);
  return bytes;
}

Image Files::read_image(const std::string& path) {
  const std::string lengths = " is no known image length " + image_lengths();
  Bytes bytes = read<Bytes>(path, longest_image(), lengths);
  ImageKind kind{};
  try {
    kind = image_kind_of_size(bytes.size());
  } catch (const std::exception&) {
    throw Error(in_quotes(path) + ": " + std::to_string(bytes.size()) + " bytes" + lengths);
  }
  return {path, kind, std::move(bytes)};
}

std::string Files::read_document(const std::string& path) {
  return read<std::string>(path, kDocumentLimit, ", more than a document may hold");
}

void Files::write(const std::vector<Output>& outputs) const {
  std::vector<Target> targets;
  targets.reserve(outputs.size());
  for (const Output& output : outputs) targets.push_back(resolve(output));

  for (const Target& t : targets) refuse_inputs(t, inputs_);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (one_file(targets[i], targets[j])) {
        throw Error(shown(targets[j].name, "output") + " and " + shown(targets[i].name, "output") +
                    " are one file, named for two outputs");
      }
    }
  }

  Commit commit;
  try {
    for (const Target& t : targets) {
      if (t.route == Route::replace) commit.prepare(t);
    }
    // Files are replaced before anything is written through, since only they
    // can be taken back if a later write fails.
    commit.replace_all(targets.size() > 1);
    for (const Target& t : targets) {
      if (t.route != Route::replace) write_through(t);
    }
  } catch (const Error& error) {
    commit.abandon(error);
  }
  commit.settle();
}

void Files::print(std::string_view text) const {
  check_standard_output();
  write_standard_output(text);
}

void Files::check_standard_output() const { refuse_inputs(resolve({"-", {}}), inputs_); }

void OutputStream::write(std::string_view text) {
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  pending_ += text;
  if (pending_.size() >= kPiece) flush();
}

void OutputStream::flush() {
  write_standard_output(pending_);
  pending_.clear();
}

void print_error(std::string_view command, std::string_view message) {
  const std::string line = "zelk " + std::string(command) + ": " + std::string(message) + "\n";
  (void)write_fully(STDERR_FILENO, line.data(), line.size());
}

void write_standard_output(std::string_view text) {
  if (const int error = write_fully(STDOUT_FILENO, text.data(), text.size())) {
    throw Error(std::string("standard output: cannot write: ") + std::strerror(error));
  }
}

void close_standard_output() {
  // Nothing written and nothing open is no failure.
  if (::close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR) {
    throw Error(std::string("standard output: cannot write: ") + std::strerror(errno));
  }
}

void clean_up_on_signals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
  for (const int signal : kCleanupSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // as whoever started zelk wants (nohup)
    struct sigaction action {};
    action.sa_handler = take_back_and_end;
    sigemptyset(&action.sa_mask);
    for (const int other : kCleanupSignals) {
      if (other != signal) sigaddset(&action.sa_mask, other);  // one handler at a time
    }
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace zelk::cli
