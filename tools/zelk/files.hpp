// Reading inputs and writing outputs.
//
// Inputs are read as streams (a pipe, a FIFO or standard input as "-" reads
// as well as a file) and never beyond the most that the input may hold.
//
// Outputs are written by the front ends' one writer (zelk_support/
// output_file.hpp): a regular file, or a path where nothing is yet, is
// replaced atomically; a symlink's target is replaced; a character device or
// a FIFO is written through (-o /dev/null); anything else is refused. The
// tool adds its own: a file open as standard output or error is written
// there (-o /dev/stdout >> log), and "-" is standard output. A command's
// outputs are committed together: a failure, or SIGINT, SIGTERM, SIGHUP or
// SIGPIPE, before the last of them is in place leaves every replaced file as
// it was and no temporary file behind. A single output is committed by its
// rename: a signal after it keeps the new file. No output may be one of the
// command's inputs unless the command changes that input in place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <zelk/fields.hpp>

namespace zelk::cli {

// Any failure the command reports on one line and exits with status 2.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Bytes = std::vector<std::uint8_t>;

// The most bytes a document may hold. The dump of a full trajectory pool
// takes 78 MB, and 226 MB as jq prints it, one value a line.
inline constexpr std::size_t kDocumentLimit = std::size_t{256} << 20;

struct Image {
  std::filesystem::path path;
  ImageKind kind;
  Bytes bytes;
};

// The display name of a kind: "user", "factory", "trajectory", "cam", "v1.13".
std::string kind_title(ImageKind kind);
// A file name as messages show it: 'name'.
std::string in_quotes(const std::string& path);

// One output of a command: its path as given ("-" for standard output) and
// its bytes. An output `in_place` replaces the input of that path, and only
// such an output may.
struct Output {
  // Hands an output's bytes to `put` piece by piece.
  using Pieces = std::function<void(const std::function<void(std::string_view)>& put)>;

  std::string path;
  std::span<const std::uint8_t> bytes;
  bool in_place = false;
  // In place of `bytes`, for an output too long to hold whole: called once,
  // as the output is written, and every piece is written as it comes. A
  // command checks what can fail before, so that only a write fails here.
  Pieces pieces = {};
};

// The files of one command. Each input read through it is remembered by its
// identity (device and inode), so that write() refuses an output that is one
// of them, by whatever path, symlink or hard link it is named.
class Files {
 public:
  // A file of a known image length.
  Image read_image(const std::string& path);
  // A JSON document of at most kDocumentLimit bytes.
  std::string read_document(const std::string& path);
  // Every output, all or nothing.
  void write(const std::vector<Output>& outputs) const;
  // Text for standard output, which must not be one of the inputs either.
  void print(std::string_view text) const;
  // Refuses standard output if it is one of the inputs, before a command
  // starts to stream its text there.
  void check_standard_output() const;

  struct Input {
    std::string path;
    std::uint64_t device;
    std::uint64_t inode;
  };

 private:
  // At most `limit` bytes; more is refused with "more than LIMIT bytes" and `too_long`.
  template <class Buffer>
  Buffer read(const std::string& path, std::size_t limit, const std::string& too_long);

  std::vector<Input> inputs_;
  bool read_standard_input_ = false;
};

// One line on standard error: "zelk COMMAND: MESSAGE", or "zelk: MESSAGE"
// for no command; its lead in the colour of an error where --color says so.
void print_error(std::string_view command, std::string_view message);

// Text streamed to standard output in pieces, so that what a command prints
// need not be held whole; every write is checked.
class OutputStream {
 public:
  explicit OutputStream(const Files& files) { files.check_standard_output(); }
  void write(std::string_view text);
  void flush();

 private:
  std::string pending_;
};

// Standard output, every write checked: a failure is an Error.
void write_standard_output(std::string_view text);

// Closes standard output, which reports a write error that showed only
// there; an Error if it fails.
void close_standard_output();

// SIGXFSZ is ignored, so that a write beyond the file size limit fails and is
// reported; SIGINT, SIGTERM, SIGHUP and SIGPIPE first take back what a
// command has written so far, then end the process as they would have.
void clean_up_on_signals();

}  // namespace zelk::cli
