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
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "colors.hpp"
#include "zelk_support/output_file.hpp"

namespace zelk::cli {
namespace {

namespace fs = std::filesystem;
using support::Descriptor;

[[noreturn]] void fail(const std::string& path, const std::string& what, int error) {
  throw Error(in_quotes(path) + ": " + what + std::strerror(error));
}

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

std::size_t longest_image() {
  std::size_t longest = 0;
  for (const ImageKindInfo& kind : image_kinds) longest = std::max(longest, image_size(kind.kind));
  return longest;
}

std::string image_lengths() {
  std::string out;
  for (const ImageKindInfo& kind : image_kinds) {
    out += (out.empty() ? "(" : ", ") + std::to_string(image_size(kind.kind)) + " " + std::string(kind.title);
  }
  return out + ")";
}

// ---------------------------------------------------------------------------
// What a signal handler takes back. A slot is one output being replaced: its
// temporary file, the old file linked aside while several outputs are
// committed together, and whether the target has been replaced yet. A single
// output is committed by its rename, and then nothing of it is taken back;
// outputs committed together are committed only once all of them are in
// place. Slots change only while the signals below are blocked, so the
// handler never sees one half-changed; it touches nothing but these buffers.

constexpr std::array kCleanupSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr std::size_t kMostOutputs = 8;
constexpr const char* kAsideSuffix = ".old";

struct Slot {
  char temporary[PATH_MAX];
  char target[PATH_MAX];
  char aside[PATH_MAX];
  bool has_temporary;
  bool has_aside;
  bool replaced;  // and not yet committed
  bool new_file;  // a replaced target where there was no file: taken back, it goes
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

// Takes back every slot, the last first: a replaced target that is not yet
// committed gets its old file back (or goes, if there was none), and the
// temporary and aside files are removed. An old file that cannot be put back
// is kept where it lies rather than lost. Only rename and unlink: safe in a
// signal handler. False if an old file could not be put back.
bool take_back() noexcept {
  bool all_back = true;
  for (std::size_t i = slots_used; i-- > 0;) {
    Slot& slot = slots[i];
    if (slot.replaced) {
      if (slot.has_aside) {
        if (::rename(slot.aside, slot.target) == 0) {
          slot.has_aside = false;
        } else {
          all_back = false;
          slot.has_aside = false;  // the only copy of the old file: kept
        }
      } else if (slot.new_file) {
        ::unlink(slot.target);
      }
    }
    if (slot.has_temporary) ::unlink(slot.temporary);
    if (slot.has_aside) ::unlink(slot.aside);
    slot.has_temporary = false;
    slot.has_aside = false;
    slot.replaced = false;
    slot.new_file = false;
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
// Where an output goes: the writer's routes, and one of the tool's own, the
// descriptors it was started with.

enum class Route { replace, through, descriptor };

struct Target {
  support::OutputTarget out;
  Route route = Route::replace;
  int descriptor = -1;  // standard output or error
  bool in_place = false;
  std::span<const std::uint8_t> bytes;
  const Output::Pieces* pieces = nullptr;

  [[nodiscard]] const std::string& name() const { return out.name; }

  // The output's bytes, or its pieces as they come, for the writer.
  [[nodiscard]] support::Pieces content() const {
    if (pieces == nullptr) return [bytes = bytes](const auto& put) { put(std::as_bytes(bytes)); };
    return [pieces = pieces](const auto& put) {
      (*pieces)(
          [&put](std::string_view piece) { put(std::as_bytes(std::span(piece.data(), piece.size()))); });
    };
  }
};

std::string shown(const std::string& path, const char* stream) {
  return path == "-" ? "'-' (standard " + std::string(stream) + ")" : in_quotes(path);
}

Target resolve(const Output& output) {
  Target t;
  t.out.name = output.path;
  t.in_place = output.in_place;
  t.bytes = output.bytes;
  if (output.pieces) t.pieces = &output.pieces;
  struct stat status {};
  if (t.name() == "-") {
    if (::fstat(STDOUT_FILENO, &status) != 0) {
      throw Error(std::string("standard output: cannot write: ") + std::strerror(errno));
    }
    t.route = Route::descriptor;
    t.descriptor = STDOUT_FILENO;
  } else if (!t.name().empty() && ::stat(t.name().c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    // A file already open as standard output or error (-o /dev/stdout, when
    // standard output is redirected to a file) is written there, so that
    // `>>` appends as it would for any other output of the shell.
    for (const int descriptor : {STDOUT_FILENO, STDERR_FILENO}) {
      struct stat open {};
      if (::fstat(descriptor, &open) == 0 && open.st_dev == status.st_dev && open.st_ino == status.st_ino) {
        t.route = Route::descriptor;
        t.descriptor = descriptor;
      }
    }
  }
  if (t.route == Route::descriptor) {
    t.out.exists = true;
    t.out.device = status.st_dev;
    t.out.inode = status.st_ino;
    return t;
  }
  try {
    t.out = support::resolve_output(output.path);
  } catch (const support::OutputError& error) {
    throw Error(error.what());
  }
  t.route = t.out.route == support::OutputRoute::replace ? Route::replace : Route::through;
  return t;
}

// An output may be an input only in place, and then only a file it replaces.
void refuse_inputs(const Target& t, const std::vector<Files::Input>& inputs) {
  const auto is = [&t](const Files::Input& input) {
    return t.out.exists && input.device == t.out.device && input.inode == t.out.inode;
  };
  if (t.in_place) {
    if (t.route != Route::replace || std::none_of(inputs.begin(), inputs.end(), is)) {
      throw Error(in_quotes(t.name()) + ": --in-place replaces the regular file that was read");
    }
    return;
  }
  for (const Files::Input& input : inputs) {
    if (is(input)) {
      throw Error(shown(t.name(), "output") + ": the output would replace the input " +
                  shown(input.path, "input") + "; an input changes only with --in-place");
    }
  }
}

bool one_file(const Target& a, const Target& b) {
  if (a.out.exists != b.out.exists) return false;
  if (a.out.exists) return a.out.device == b.out.device && a.out.inode == b.out.inode;
  std::error_code ea;
  std::error_code eb;
  const fs::path pa = fs::weakly_canonical(fs::absolute(a.out.file, ea), ea);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b.out.file, eb), eb);
  return ea || eb ? a.out.file == b.out.file : pa == pb;
}

// The outputs of one write, committed together through the slots, each
// written by the writer's steps.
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
    {
      const SignalsBlocked blocked;
      replacements_.push_back(std::make_unique<support::Replacement>(t.out));
      const support::Replacement& made = *replacements_.back();
      Slot& slot = slots[slots_used];
      copy_path(slot.temporary, made.temporary());
      copy_path(slot.target, made.target());
      copy_path(slot.aside, made.temporary() + kAsideSuffix);
      slot.has_temporary = true;
      ++slots_used;
    }
    replacements_.back()->write(t.content());
    names_.push_back(t.name());
  }

  // Every prepared target replaced. Alone, an output is committed by its
  // rename. With `together`, each old file is linked aside first, so that a
  // later failure or signal can put it back, until settle().
  void replace_all(bool together) {
    const SignalsBlocked blocked;
    for (std::size_t i = 0; i < slots_used; ++i) {
      Slot& slot = slots[i];
      if (together) {
        if (::link(slot.target, slot.aside) == 0) {
          slot.has_aside = true;
        } else if (errno == ENOENT) {
          slot.new_file = true;
        } else {
          fail(names_[i], "cannot keep the old file aside while the outputs are committed together: ", errno);
        }
      }
      replacements_[i]->replace();
      slot.has_temporary = false;
      slot.replaced = together;
    }
  }

  // Keeps what was written; the old files go.
  void settle() {
    {
      const SignalsBlocked blocked;
      for (std::size_t i = 0; i < slots_used; ++i) {
        Slot& slot = slots[i];
        if (slot.has_aside) ::unlink(slot.aside);
        slot.has_aside = false;
        slot.replaced = false;
        slot.new_file = false;
      }
      slots_used = 0;
      settled_ = true;
    }
    for (const auto& replacement : replacements_) support::sync_directory_of(replacement->target());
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
  std::vector<std::unique_ptr<support::Replacement>> replacements_;
  std::vector<std::string> names_;
  bool settled_ = false;
};

void write_through(const Target& t) {
  if (t.route == Route::descriptor) {
    // The first write that fails stops the pieces.
    struct Failed {
      int error;
    };
    int error = 0;
    try {
      t.content()([&t](std::span<const std::byte> piece) {
        if (const int failed = write_fully(t.descriptor, piece.data(), piece.size())) throw Failed{failed};
      });
    } catch (const Failed& failed) {
      error = failed.error;
    }
    if (error != 0) {
      throw Error(std::string(t.descriptor == STDOUT_FILENO ? "standard output" : "standard error") +
                  ": cannot write: " + std::strerror(error));
    }
    return;
  }
  support::write_through(t.out, t.content());
}

}  // namespace

std::string kind_title(ImageKind kind) {
  for (const ImageKindInfo& info : image_kinds) {
    if (info.kind == kind) return std::string(info.title);
  }
  return std::string(kind_name(kind));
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
        throw Error(shown(targets[j].name(), "output") + " and " + shown(targets[i].name(), "output") +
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
  } catch (const support::OutputError& error) {
    commit.abandon(Error(error.what()));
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
  const std::string lead = "zelk" + (command.empty() ? "" : " " + std::string(command)) + ":";
  const std::string line = painted(lead, Paint::error, Stream::error) + " " + std::string(message) + "\n";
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
