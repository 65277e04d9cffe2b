// InitializeLibrary against a real loadable module: after each call the test
// asks the loader whether the file that should have been loaded is resident.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <zelk/zelk.hpp>

#include "facade/narrow_path.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

unsigned long process_id() {
#if defined(_WIN32)
  return ::GetCurrentProcessId();
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

bool is_loaded(const fs::path& path) {
#if defined(_WIN32)
  // Only asks: GetModuleHandle takes no reference, and loads nothing.
  return ::GetModuleHandleW(path.wstring().c_str()) != nullptr;
#else
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  ::dlclose(handle);  // drops only the reference that RTLD_NOLOAD added
  return true;
#endif
}

std::u16string widen(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// Each test loads its own copy of the module, so no test sees another's load.
class NativeLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zelk-loader-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "-" + std::to_string(process_id()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Windows refuses to delete a DLL that is loaded, and the loads last as
  // long as the process: there the directory stays behind.
#if !defined(_WIN32)
  void TearDown() override { fs::remove_all(dir_); }
#endif

  // Copies the test module to `name` plus the platform's suffix in the
  // test's directory; returns its path.
  [[nodiscard]] fs::path module_copy(const std::u16string& name) const {
    const fs::path module(ZELK_TEST_MODULE_PATH);
    fs::path target = dir_ / fs::path(name + module.extension().u16string());
    fs::copy_file(module, target);
    return target;
  }

  fs::path dir_;
};

TEST_F(NativeLibrary, AsciiPathLoadsTheModule) {
  const fs::path path = module_copy(u"ascii");
  ASSERT_FALSE(is_loaded(path));
  zelk::Logic::InitializeLibrary(widen(path.string()));
  EXPECT_TRUE(is_loaded(path));
}

#if !defined(_WIN32)
TEST_F(NativeLibrary, NonAsciiCharacterReachesTheLoaderAsQuestionMark) {
  // Only a file literally named "caf?.so" exists; the path names "café.so".
  const fs::path literal = module_copy(u"caf?");
  const std::u16string path = widen(dir_.string()) + u"/caf\u00e9" + literal.extension().u16string();
  zelk::Logic::InitializeLibrary(path);
  EXPECT_TRUE(is_loaded(literal));
}
#else
TEST_F(NativeLibrary, NonAsciiPathLoadsNothing) {
  // "?" cannot be part of a Windows file name, so the narrow path that
  // "café.dll" becomes names no file, and the module that it does name stays
  // unloaded.
  const fs::path path = module_copy(u"caf\u00e9");
  EXPECT_NO_THROW(zelk::Logic::InitializeLibrary(path.u16string()));
  EXPECT_FALSE(is_loaded(path));
}
#endif

TEST_F(NativeLibrary, PathEndsAtEmbeddedNul) {
  const fs::path path = module_copy(u"cut");
  std::u16string text = widen(path.string());
  text += u'\0';
  text += u"-not-part-of-the-path";
  zelk::Logic::InitializeLibrary(std::u16string_view(text.data(), text.size()));
  EXPECT_TRUE(is_loaded(path));
}

TEST_F(NativeLibrary, SamePathTwiceReturnsNormally) {
  const fs::path path = module_copy(u"twice");
  const std::u16string text = widen(path.string());
  zelk::Logic::InitializeLibrary(text);
  EXPECT_NO_THROW(zelk::Logic::InitializeLibrary(text.c_str()));
  EXPECT_TRUE(is_loaded(path));
}

TEST_F(NativeLibrary, MissingFileAndNonLibraryReturnNormally) {
  EXPECT_NO_THROW(zelk::Logic::InitializeLibrary(widen((dir_ / "absent.so").string())));
  const fs::path text_file = dir_ / "not-a-library.so";
  std::ofstream(text_file) << "text";
  EXPECT_NO_THROW(zelk::Logic::InitializeLibrary(widen(text_file.string())));
}

// The message of the out_of_range that InitializeLibrary(path) raises, or
// "" when it returns; a call that has not returned after a minute ends the
// test program, since a loader blocked in open() never returns.
std::string refusal(const std::u16string& path) {
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!returned.wait_for(lock, std::chrono::minutes(1), [&] { return done; })) {
      std::fputs("InitializeLibrary did not return within a minute\n", stderr);
      std::_Exit(2);
    }
  });
  std::string message;
  try {
    zelk::Logic::InitializeLibrary(path);
  } catch (const zelk::out_of_range& e) {
    message = e.what();
    EXPECT_STREQ(e.parameter(), "path");
  }
  {
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  returned.notify_one();
  watchdog.join();
  return message;
}

TEST_F(NativeLibrary, APathBeyondThePlatformsLimitIsRefusedBeforeTheLoaderSeesIt) {
  const std::size_t limit = zelk::detail::kLoaderPathLimit;
  // At the limit: a path like any other, naming no file.
  std::u16string at_limit = widen(dir_.string()) + u"/";
  at_limit.resize(limit, u'a');
  EXPECT_EQ(refusal(at_limit), "");
  // Past it, up to the 9000000 units that overflowed a loader's stack.
  for (const std::size_t length : {limit + 1, std::size_t{9000000}}) {
    std::u16string path = widen(dir_.string()) + u"/";
    path.resize(length, u'a');
    const std::string message = refusal(path);
    EXPECT_EQ(message.rfind("InitializeLibrary: path \"" + dir_.string().substr(0, 10), 0), 0U) << message;
    EXPECT_NE(
        message.find("\xe2\x80\xa6" + std::string(32, 'a') + " (" + std::to_string(length) +
                     " bytes)\" exceeds the " + std::to_string(limit) + " bytes of a path on this platform"),
        std::string::npos)
        << message;
    EXPECT_LT(message.size(), 300U);
  }
  // What the loader is given ends at the first U+0000: only that is measured.
  const fs::path module = module_copy(u"short-before-nul");
  std::u16string cut = widen(module.string());
  cut += u'\0';
  cut.resize(2 * limit, u'a');
  EXPECT_EQ(refusal(cut), "");
  EXPECT_TRUE(is_loaded(module));
}

#if !defined(_WIN32)
TEST_F(NativeLibrary, AnythingButARegularFileIsRefusedAndTheLoaderNotCalled) {
  const fs::path fifo = dir_ / "fifo.so";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link_to_fifo = dir_ / "link-to-fifo.so";
  fs::create_symlink(fifo, link_to_fifo);
  const fs::path folder = dir_ / "folder.so";
  fs::create_directory(folder);
  struct Case {
    fs::path path;
    const char* what;
  };
  const Case cases[] = {
      {fifo, "a FIFO"},
      {link_to_fifo, "a FIFO"},  // a link is followed
      {folder, "a directory"},
      {"/dev/null", "a character device"},
  };
  // (The test's directory makes a long path, which the message shortens.)
  for (const Case& c : cases) {
    const std::string message = refusal(widen(c.path.string()));
    // A path past the shown length is shortened and carries its length.
    const std::size_t length = c.path.string().size();
    const std::string shown_length =
        length > zelk::kShownTextLength ? " (" + std::to_string(length) + " bytes)" : "";
    const std::string end = c.path.filename().string() + shown_length + "\" names " + c.what +
                            ", not a regular file: only a regular file (a symbolic link's target counts) is "
                            "handed to the loader";
    EXPECT_EQ(message.rfind("InitializeLibrary: path \"/", 0), 0U) << message;
    EXPECT_TRUE(message.size() > end.size() &&
                message.compare(message.size() - end.size(), end.size(), end) == 0)
        << message;
  }
  // A control byte in the path is shown escaped.
  const fs::path odd = dir_ / "bell\a.so";
  fs::create_directory(odd);
  const std::string bell = refusal(widen(odd.string()));
  EXPECT_NE(bell.find("bell\\u0007.so"), std::string::npos) << bell;
  EXPECT_NE(bell.find("\" names a directory"), std::string::npos) << bell;
  // A link to a library loads the library.
  const fs::path module = module_copy(u"linked");
  const fs::path link = dir_ / "link.so";
  fs::create_symlink(module, link);
  EXPECT_EQ(refusal(widen(link.string())), "");
  EXPECT_TRUE(is_loaded(module));
  // A name without a directory is the loader's search, which never looks here.
  EXPECT_EQ(refusal(u"libzelk-no-such-library.so"), "");
}
#else
TEST_F(NativeLibrary, AnythingButARegularFileIsRefusedAndTheLoaderNotCalled) {
  const fs::path folder = dir_ / "folder.dll";
  fs::create_directory(folder);
  EXPECT_NE(refusal(folder.u16string()).find("names a directory, not a regular file"), std::string::npos);
}
#endif

TEST(NativeLibraryRefusals, NullAndEmptyPathsRaiseAndLoadNothing) {
  EXPECT_THROW(zelk::Logic::InitializeLibrary(static_cast<const char16_t*>(nullptr)), zelk::missing_argument);
  EXPECT_THROW(zelk::Logic::InitializeLibrary(u""), zelk::out_of_range);
  EXPECT_THROW(zelk::Logic::InitializeLibrary(std::u16string_view()), zelk::out_of_range);
  try {
    zelk::Logic::InitializeLibrary(u"");
  } catch (const zelk::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("InitializeLibrary"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("path"), std::string::npos);
  }
}

TEST(NarrowPath, KeepsAsciiAndReplacesEachOtherCodeUnit) {
  struct Case {
    std::u16string_view text;
    std::string narrow;
  };
  const Case cases[] = {
      {u"/lib/x.so", "/lib/x.so"},
      {u"\u007f\u0080", std::string("\x7f?")},
      {u"caf\u00e9", "caf?"},
      {u"\u4e2d\u6587", "??"},
      {u"\U0001F600.so", "??.so"},  // outside the BMP: two code units, two "?"
      {std::u16string_view(u"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(zelk::detail::ManagedStringToStdString(c.text), c.narrow);
  EXPECT_THROW(zelk::detail::ManagedStringToStdString(u""), zelk::out_of_range);
}

}  // namespace
