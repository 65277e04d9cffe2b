// Reading inputs and writing outputs so that a failing command leaves no
// partial file behind and never touches an existing one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>
#include <zelk/fields.hpp>

namespace zelk::cli {

// Any failure the command reports on one line and exits with status 2.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Bytes = std::vector<std::uint8_t>;

// The whole file, or an Error naming it and the reason.
Bytes read_file(const std::filesystem::path& path);

struct Image {
  std::filesystem::path path;
  ImageKind kind;
  Bytes bytes;
};

// A file of a known image length.
Image read_image(const std::filesystem::path& path);

// The display name of a kind: "user", "factory", "trajectory", "cam", "v1.13".
std::string kind_title(ImageKind kind);

// An output written to a temporary file beside its target and renamed into
// place by commit(); until then, and if commit() is never reached, the target
// is untouched and the temporary file is removed.
class PendingFile {
 public:
  PendingFile(std::filesystem::path target, std::span<const std::uint8_t> bytes);
  PendingFile(PendingFile&&) noexcept;
  PendingFile& operator=(PendingFile&&) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  void commit();
  [[nodiscard]] const std::filesystem::path& target() const { return target_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
};

// Writes every output, then renames all of them into place; a failure before
// the renames leaves every target as it was.
void write_all(std::vector<std::pair<std::filesystem::path, const Bytes*>> outputs);

}  // namespace zelk::cli
