// The front ends' one writer of output files, on real files, links, FIFOs
// and device nodes. Every node is the test's own, made in its temporary
// folder, except /dev/null, which is only ever written through.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/file_nodes.hpp"
#include "zelk_support/output_file.hpp"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;
using zelk::support::OutputError;

using Bytes = std::vector<std::uint8_t>;

// Checks what write_file does to each kind of path, and what a failed, stopped or killed write
// leaves behind. Tests build their nodes in a folder that SetUp makes and TearDown removes, so
// comparing listing() before and after shows a changed target as well as a leftover file. Expected
// errors come through failure(), while resolve_output and Replacement are used directly where a
// temporary file must be seen while it exists. Some tests change the umask, signal handlers, a
// resource limit or a timer; these belong to the whole process and have to be put back for the
// tests that follow.
const Bytes kNew = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

class OutputFile : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's in place, so the pattern has to be a
    // writable string and is read back afterwards as the folder's path.
    std::string pattern = (fs::temp_directory_path() / "zelk-output-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  [[nodiscard]] std::string path(const std::string& name) const { return (dir_ / name).string(); }

  void write_text(const std::string& name, const std::string& text) const {
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // the next step looks at it. An existing file is truncated in place and keeps its inode.
    std::ofstream(path(name), std::ios::binary) << text;
  }
  // Reads to the end of the file. On a FIFO that means waiting for a writer to open it and then
  // until the writer closes it, which the reader thread in the FIFO test relies on.
  static std::string read_text(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void make_node(const std::string& name, mode_t type, unsigned major = 0, unsigned minor = 0) const {
    zelk::test::make_node(path(name), type, major, minor);
  }

  // What each entry of the folder is, with a regular file's contents.
  [[nodiscard]] std::map<std::string, std::string> listing() const {
    // A sorted map, so that two listings compare equal whatever order the folder is walked in.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      // lstat describes a link itself, so a dangling one is listed too. Only regular files are
      // opened for their contents: opening a FIFO here would wait for a writer.
      struct stat status {};
      ::lstat(entry.path().c_str(), &status);
      const std::string name = entry.path().lexically_relative(dir_).string();
      if (S_ISREG(status.st_mode)) {
        entries[name] = read_text(entry.path().string());
      } else if (S_ISLNK(status.st_mode)) {
        entries[name] = "(symlink to " + fs::read_symlink(entry.path()).string() + ")";
      } else if (S_ISCHR(status.st_mode)) {
        entries[name] = "(character device " + std::to_string(major(status.st_rdev)) + "," +
                        std::to_string(minor(status.st_rdev)) + ")";
      } else {
        entries[name] = S_ISDIR(status.st_mode)    ? "(directory)"
                        : S_ISFIFO(status.st_mode) ? "(FIFO)"
                        : S_ISBLK(status.st_mode)  ? "(block device)"
                                                   : "(socket)";
      }
    }
    return entries;
  }

  [[nodiscard]] std::vector<std::string> hidden_files() const {
    std::vector<std::string> hidden;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      // A writer's temporary file has a name with a leading dot and lies beside its target, hence
      // the walk through subfolders as well.
      if (entry.path().filename().string().starts_with(".")) hidden.push_back(entry.path().string());
    }
    return hidden;
  }

  // The failure of writing `bytes` to `name`, which must be one.
  [[nodiscard]] OutputError failure(const std::string& name, const Bytes& bytes = kNew,
                                    const zelk::support::StopCheck& stop = {}) const {
    try {
      zelk::support::write_file(path(name), bytes, stop);
    } catch (const OutputError& error) {
      return error;
    }
    // ADD_FAILURE records the failure without leaving the function, so something must still be
    // returned; code 0 matches none of the errors the callers expect.
    ADD_FAILURE() << name << " was written";
    return {"", 0};
  }

  fs::path dir_;
};

// Gives the type bits together with the permissions, of a link itself and not of its target.
// Callers mask with 07777 or use the S_IS macros.
mode_t mode_of(const std::string& file) {
  struct stat status {};
  EXPECT_EQ(::lstat(file.c_str(), &status), 0) << file;
  return status.st_mode;
}

// ---------------------------------------------------------------------------
// What each kind of path gets

TEST_F(OutputFile, ARegularFileIsReplacedKeepingItsPermissionsAndOtherNamesTheOldBytes) {
  write_text("out.bin", "old");
  ASSERT_EQ(::chmod(path("out.bin").c_str(), 0640), 0);
  fs::create_hard_link(path("out.bin"), path("other-name"));
  zelk::support::write_file(path("out.bin"), kNew);
  EXPECT_EQ(read_text(path("out.bin")), "new bytes");
  EXPECT_EQ(mode_of(path("out.bin")) & 07777, 0640U);
  // Both names shared one inode before the write. Writing in place would have changed the bytes
  // under this name too; a rename over out.bin leaves them alone.
  EXPECT_EQ(read_text(path("other-name")), "old");  // replaced, not overwritten
  EXPECT_THAT(hidden_files(), IsEmpty());

  // A new file gets the usual permissions: 0666 less the umask.
  const mode_t mask = ::umask(027);
  zelk::support::write_file(path("new.bin"), kNew);
  ::umask(mask);
  // 0666 with the bits of 027 cleared is 0640: the group loses write, others lose everything.
  EXPECT_EQ(mode_of(path("new.bin")) & 07777, 0640U);
  EXPECT_EQ(read_text(path("new.bin")), "new bytes");
}

TEST_F(OutputFile, ASymlinkStaysALinkAndItsTargetIsReplaced) {
  fs::create_directory(path("sub"));
  write_text("sub/target.bin", "old");
  // The link texts are relative and resolve from the folder that holds the link, not from the
  // working directory of the test.
  fs::create_symlink("sub/target.bin", path("link"));
  fs::create_symlink("link", path("link-to-link"));
  fs::create_symlink("sub/new.bin", path("dangling"));
  for (const char* name : {"link", "link-to-link"}) {
    // Put back on each pass, so that the second link cannot pass on the bytes written through the
    // first.
    write_text("sub/target.bin", "old");
    zelk::support::write_file(path(name), kNew);
    EXPECT_EQ(read_text(path("sub/target.bin")), "new bytes") << name;
  }
  zelk::support::write_file(path("dangling"), kNew);
  const auto after = listing();
  EXPECT_EQ(after.at("sub/new.bin"), "new bytes");  // a dangling link's target is made
  EXPECT_EQ(after.at("link"), "(symlink to sub/target.bin)");
  EXPECT_EQ(after.at("link-to-link"), "(symlink to link)");
  EXPECT_EQ(after.at("dangling"), "(symlink to sub/new.bin)");
  EXPECT_THAT(hidden_files(), IsEmpty());
}

TEST_F(OutputFile, AFifoIsWrittenThroughToItsReader) {
  make_node("fifo", S_IFIFO);
  std::string got;
  // Opening a FIFO blocks until its other end is opened as well, so reader and writer need a
  // thread each. The join comes before got is read, which makes the thread's assignment visible
  // here.
  std::thread reader([&] { got = read_text(path("fifo")); });
  zelk::support::write_file(path("fifo"), kNew);
  reader.join();
  EXPECT_EQ(got, "new bytes");
  EXPECT_TRUE(S_ISFIFO(mode_of(path("fifo"))));
  EXPECT_THAT(hidden_files(), IsEmpty());
}

TEST_F(OutputFile, ACharacterDeviceIsWrittenThroughAndStaysADevice) {
  // Device 1,3 is the null device on Linux. Were the node replaced instead of written through, the
  // listing would show a regular file with the new bytes.
  make_node("null", S_IFCHR, 1, 3);
  zelk::support::write_file(path("null"), kNew);
  EXPECT_EQ(listing().at("null"), "(character device 1,3)");
  // The system's own null device, only ever written through.
  ASSERT_TRUE(S_ISCHR(mode_of("/dev/null"))) << "/dev/null is no device here";
  zelk::support::write_file("/dev/null", kNew);
  EXPECT_TRUE(S_ISCHR(mode_of("/dev/null")));
  EXPECT_THAT(hidden_files(), IsEmpty());
}

TEST_F(OutputFile, OtherKindsOfPathAreRefusedBeforeAnythingIsWritten) {
  fs::create_directory(path("directory"));
  make_node("block", S_IFBLK, 7, 0);  // never opened: its kind is enough
  zelk::test::make_socket(path("socket"));
  fs::create_symlink("directory", path("link-to-directory"));
  const auto before = listing();
  struct Case {
    const char* name;
    int code;
    std::string message;
  };
  for (const Case& c : {Case{"directory", EISDIR, "directory': is a directory, not a file"},
                        Case{"link-to-directory", EISDIR, "link-to-directory': is a directory, not a file"},
                        Case{"block", EINVAL, "block': is a block device; zelk writes regular files"},
                        Case{"socket", EINVAL, "socket': is a socket; zelk writes regular files"}}) {
    const OutputError error = failure(c.name);
    EXPECT_EQ(error.code(), c.code) << c.name;
    EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.name;
  }
  EXPECT_THROW(zelk::support::write_file("", kNew), OutputError);
  // Cut at its NUL, the path would name another file: "directory".
  const std::string with_nul = path("directory") + std::string(1, '\0') + "/out.bin";
  try {
    zelk::support::write_file(with_nul, kNew);
    ADD_FAILURE() << "a path with a NUL was written";
  } catch (const OutputError& error) {
    EXPECT_EQ(error.code(), EINVAL);
    // The NUL is spelled out as an escape in the message; a raw one would end the C string that
    // what() returns.
    EXPECT_THAT(error.what(), HasSubstr("directory\\u0000/out.bin': a path holds no NUL character"));
  }
  EXPECT_EQ(listing(), before);
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(OutputFile, AFailedWriteLeavesTheTargetAsItWasAndNoTemporaryFile) {
  write_text("out.bin", "old");
  write_text("a-file", "");
  // Device 1,7 is Linux's full device, where a write fails with ENOSPC.
  make_node("full", S_IFCHR, 1, 7);
  const auto before = listing();
  EXPECT_EQ(failure("missing/out.bin").code(), ENOENT);
  EXPECT_EQ(failure("a-file/out.bin").code(), ENOTDIR);
  const OutputError full = failure("full");
  EXPECT_EQ(full.code(), ENOSPC);
  EXPECT_THAT(full.what(), HasSubstr("full': cannot write: No space left on device"));

  // Beyond the file size limit, with SIGXFSZ ignored so that the write fails.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit small = limit;
  // Four bytes are fewer than the nine of kNew. Only the soft limit is lowered: an unprivileged
  // process may raise it again up to the hard limit, but could not raise a lowered hard limit.
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const OutputError too_large = failure("out.bin");
  // Restored before the results are checked, because the limit holds for any file this process
  // writes, not just the target.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(too_large.code(), EFBIG);
  EXPECT_THAT(too_large.what(), HasSubstr("out.bin': cannot write: File too large"));

  // A folder where no file may be made: by permissions, which root passes,
  // or else by the immutable attribute, where the file system has it.
  fs::create_directory(path("locked"));
  write_text("locked/out.bin", "old");
  // The file itself stays writable; it is the folder without write permission that refuses a new
  // temporary file beside it.
  ASSERT_EQ(::chmod(path("locked").c_str(), 0555), 0);
  if (::geteuid() != 0) {
    EXPECT_EQ(failure("locked/out.bin").code(), EACCES);
  } else if (zelk::test::set_immutable(path("locked"), true)) {
    EXPECT_EQ(failure("locked/out.bin").code(), EPERM);
    // The attribute has to go before the folder's mode can be changed and its contents removed
    // below.
    EXPECT_TRUE(zelk::test::set_immutable(path("locked"), false));
  }
  EXPECT_EQ(read_text(path("locked/out.bin")), "old");
  ASSERT_EQ(::chmod(path("locked").c_str(), 0755), 0);
  // The folder was made after the first listing was taken, so it must be gone before the two are
  // compared.
  fs::remove_all(path("locked"));
  EXPECT_EQ(listing(), before);
  EXPECT_THAT(hidden_files(), IsEmpty());
}

TEST_F(OutputFile, AReplacementNotRenamedIsRemovedAndItsTargetKept) {
  write_text("out.bin", "old");
  const zelk::support::OutputTarget target = zelk::support::resolve_output(path("out.bin"));
  {
    // The temporary file lives as long as this object. Leaving the block without a rename destroys
    // it, and the exact listing below shows that only the old target remains.
    zelk::support::Replacement replacement(target);
    EXPECT_TRUE(replacement.temporary().starts_with(zelk::support::temporary_prefix(path("out.bin"))));
    replacement.write(kNew);
    EXPECT_EQ(read_text(replacement.temporary()), "new bytes");
  }
  EXPECT_EQ(listing(), (std::map<std::string, std::string>{{"out.bin", "old"}}));
}

// A stop asked for before the rename, or while a FIFO waits for its reader,
// ends the write with the target as it was.
TEST_F(OutputFile, AStopLeavesTheTargetAsItWas) {
  write_text("out.bin", "old");
  make_node("fifo", S_IFIFO);
  const auto before = listing();
  int asked = 0;
  // The check says stop at its first call, and the count of 1 below shows that it was not asked
  // again after that.
  const OutputError stopped = failure("out.bin", kNew, [&asked] { return ++asked > 0; });
  EXPECT_EQ(stopped.code(), EINTR);
  EXPECT_EQ(asked, 1);

  // A FIFO that no one reads: its open waits until a signal (with a handler,
  // and no restart) interrupts it.
  struct sigaction wake {};
  struct sigaction previous {};
  // An empty handler is needed: an ignored signal would not interrupt the open, and the default
  // action of SIGALRM would end the process. sa_flags stays zero, so without SA_RESTART the open
  // returns EINTR.
  wake.sa_handler = [](int) {};
  sigemptyset(&wake.sa_mask);
  ASSERT_EQ(::sigaction(SIGALRM, &wake, &previous), 0);
  // Fires after 20 ms and every 20 ms from then on. A single signal could arrive before the open
  // begins to wait and be lost, and the third call of the check needs further ones anyway.
  itimerval every{{0, 20000}, {0, 20000}};
  ASSERT_EQ(::setitimer(ITIMER_REAL, &every, nullptr), 0);
  asked = 0;
  const OutputError waiting = failure("fifo", kNew, [&asked] { return ++asked == 3; });
  // A zero value disarms the timer. This comes before the old handler returns, since a late
  // SIGALRM under the default action would kill the test process.
  itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  EXPECT_EQ(waiting.code(), EINTR);
  EXPECT_EQ(asked, 3);  // the first two went on waiting
  EXPECT_EQ(listing(), before);
  EXPECT_THAT(hidden_files(), IsEmpty());
}

// ---------------------------------------------------------------------------
// Temporary files that killed writers left

TEST_F(OutputFile, TheNextWriteRemovesTheTemporaryFilesOfWritersThatAreGone) {
  write_text("out.bin", "old");
  const std::string prefix = fs::path(zelk::support::temporary_prefix(path("out.bin"))).filename().string();
  ASSERT_EQ(prefix, ".out.bin.zelk-");
  // Of the files made here only Gone01 and Gone02 may go: they have the prefix, a bare suffix and
  // no lock. The others differ in one respect each: a lock, a further extension, no zelk part or
  // another target's name.
  write_text(prefix + "Gone01", "a killed writer's");
  write_text(prefix + "Gone02", "another's");
  write_text(prefix + "Alive1", "a running writer's");
  write_text(prefix + "Gone01.old", "the tool's old file kept aside");
  write_text(".out.bin.backup", "the user's own");
  write_text(".other.bin.zelk-Gone03", "another target's");
  // A running writer holds its file locked.
  const int held = ::open(path(prefix + "Alive1").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // flock locks belong to the open file description, so a lock taken through this descriptor also
  // conflicts with one tried through another open in the same process. That lets the test play the
  // second writer without a fork.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // A replacement holds its own while it exists.
  {
    const zelk::support::Replacement running(zelk::support::resolve_output(path("out.bin")));
    const int other = ::open(running.temporary().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // LOCK_NB makes the attempt fail at once instead of waiting for the replacement to let go,
    // which would never happen inside this block.
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
  }
  zelk::support::write_file(path("out.bin"), kNew);
  EXPECT_EQ(listing(), (std::map<std::string, std::string>{
                           {"out.bin", "new bytes"},
                           {prefix + "Alive1", "a running writer's"},
                           {prefix + "Gone01.old", "the tool's old file kept aside"},
                           {".out.bin.backup", "the user's own"},
                           {".other.bin.zelk-Gone03", "another target's"},
                       }));
  ::close(held);
  // Closing the descriptor released the lock, so Alive1 now looks like the file of a writer that
  // is gone, and this write removes it.
  zelk::support::write_file(path("out.bin"), kNew);
  EXPECT_EQ(listing().count(prefix + "Alive1"), 0U);
}

}  // namespace
