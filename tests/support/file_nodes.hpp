// The kinds of file that an output must not become or must be written
// through, made for tests: device nodes, FIFOs and a listening socket's path;
// and a file that even root cannot replace.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace zelk::test {

// A node of `type` (S_IFIFO, S_IFCHR, S_IFBLK) at `path`; a character device
// of the kernel's memory driver, such as 1,3 (a null device), 1,5 (zeros) or
// 1,7 (full), behaves as the system's own.
inline void make_node(const std::string& path, mode_t type, unsigned major = 0, unsigned minor = 0) {
  ASSERT_EQ(::mknod(path.c_str(), type | 0666, makedev(major, minor)), 0) << path;
}

// A Unix socket bound to `path`, then closed: the path stays a socket.
inline void make_socket(const std::string& path) {
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): bind takes every family as sockaddr
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(sock);
}

// Sets or clears the immutable attribute, which stops even root from
// replacing, linking or making a file in a folder; false where the file
// system has none.
inline bool set_immutable(const std::string& file, bool on) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

}  // namespace zelk::test
