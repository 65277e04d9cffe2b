#include "files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zelk::cli {
namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

[[noreturn]] void fail(const fs::path& path, const std::string& what, int error) {
  throw Error(quoted(path) + ": " + what + std::strerror(error));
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

}  // namespace

Bytes read_file(const fs::path& path) {
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) fail(path, "cannot read: ", errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail(path, "cannot read: ", errno);
  if (S_ISDIR(st.st_mode)) throw Error(quoted(path) + ": is a directory, not a file");
  Bytes bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path, "cannot read: ", errno);
    if (n == 0) throw Error(quoted(path) + ": cannot read: the file shrank while it was read");
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

std::string kind_title(ImageKind kind) {
  return kind == ImageKind::v113 ? "v1.13" : std::string(kind_name(kind));
}

Image read_image(const fs::path& path) {
  Bytes bytes = read_file(path);
  ImageKind kind{};
  try {
    kind = image_kind_of_size(bytes.size());
  } catch (const std::exception&) {
    throw Error(
        quoted(path) + ": " + std::to_string(bytes.size()) +
        " bytes is no known image length (244016 user, 469704 factory, 7357960 trajectory, 1062920 cam, "
        "8541684 v1.13)");
  }
  return {path, kind, std::move(bytes)};
}

PendingFile::PendingFile(fs::path target, std::span<const std::uint8_t> bytes) : target_(std::move(target)) {
  struct stat existing {};
  const bool exists = ::stat(target_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) throw Error(quoted(target_) + ": is a directory, not a file");
  const fs::path dir = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  std::string pattern = (dir / ("." + target_.filename().string() + ".XXXXXX")).string();
  Descriptor fd(::mkstemp(pattern.data()));
  if (fd.get() < 0) fail(target_, "cannot write: ", errno);
  temporary_ = pattern;
  // An existing output keeps its permissions; a new one gets the usual ones.
  mode_t mode = 0;
  if (exists) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(target_, "cannot write: ", errno);
    done += static_cast<std::size_t>(n);
  }
  if (::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0) fail(target_, "cannot write: ", errno);
  if (::close(fd.release()) != 0) fail(target_, "cannot write: ", errno);
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : target_(std::move(other.target_)), temporary_(std::exchange(other.temporary_, {})) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  std::swap(target_, other.target_);
  std::swap(temporary_, other.temporary_);
  return *this;
}

PendingFile::~PendingFile() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void PendingFile::commit() {
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(target_, "cannot write: ", errno);
  temporary_.clear();
}

void write_all(std::vector<std::pair<fs::path, const Bytes*>> outputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (fs::absolute(outputs[i].first).lexically_normal() ==
          fs::absolute(outputs[j].first).lexically_normal()) {
        throw Error(quoted(outputs[i].first) + ": named for two outputs");
      }
    }
  }
  std::vector<PendingFile> pending;
  pending.reserve(outputs.size());
  for (const auto& [path, bytes] : outputs) pending.emplace_back(path, *bytes);
  for (PendingFile& file : pending) file.commit();
}

}  // namespace zelk::cli
