// InitializeLibrary against a real loadable module: after each call the test
// asks the loader whether the file that should have been loaded is resident.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <zelk/zelk.hpp>

#include "facade/narrow_path.hpp"

namespace {

namespace fs = std::filesystem;

// Each test loads its own copy of the module, so no test sees another's load.
class NativeLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zelk-loader-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Copies the test module to `name` in the test's directory; returns its path.
  std::string module_copy(const std::string& name) const {
    const fs::path target = dir_ / name;
    fs::copy_file(ZELK_TEST_MODULE_PATH, target);
    return target.string();
  }

  static bool is_loaded(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    ::dlclose(handle);  // drops only the reference that RTLD_NOLOAD added
    return true;
  }

  static std::u16string widen(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

  fs::path dir_;
};

TEST_F(NativeLibrary, AsciiPathLoadsTheModule) {
  const std::string path = module_copy("ascii.so");
  ASSERT_FALSE(is_loaded(path));
  zelk::Logic::InitializeLibrary(widen(path));
  EXPECT_TRUE(is_loaded(path));
}

TEST_F(NativeLibrary, NonAsciiCharacterReachesTheLoaderAsQuestionMark) {
  // Only a file literally named "caf?.so" exists; the path names "café.so".
  const std::string literal = module_copy("caf?.so");
  const std::u16string path = widen(dir_.string()) + u"/caf\u00e9.so";
  zelk::Logic::InitializeLibrary(path);
  EXPECT_TRUE(is_loaded(literal));
}

TEST_F(NativeLibrary, PathEndsAtEmbeddedNul) {
  const std::string path = module_copy("cut.so");
  std::u16string text = widen(path);
  text += u'\0';
  text += u"-not-part-of-the-path";
  zelk::Logic::InitializeLibrary(std::u16string_view(text.data(), text.size()));
  EXPECT_TRUE(is_loaded(path));
}

TEST_F(NativeLibrary, SamePathTwiceReturnsNormally) {
  const std::string path = module_copy("twice.so");
  const std::u16string text = widen(path);
  zelk::Logic::InitializeLibrary(text);
  EXPECT_NO_THROW(zelk::Logic::InitializeLibrary(text.c_str()));
  EXPECT_TRUE(is_loaded(path));
}

TEST_F(NativeLibrary, MissingFileAndNonLibraryReturnNormally) {
  EXPECT_NO_THROW(zelk::Logic::InitializeLibrary(widen((dir_ / "absent.so").string())));
  const fs::path text_file = dir_ / "not-a-library.so";
  {
    std::FILE* f = std::fopen(text_file.c_str(), "w");
    std::fputs("text", f);
    std::fclose(f);
  }
  EXPECT_NO_THROW(zelk::Logic::InitializeLibrary(widen(text_file.string())));
}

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
