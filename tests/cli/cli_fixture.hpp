// Runs the zelk executable on real files in a temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/image_bytes.hpp"

namespace zelk::test {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class Cli : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelk-cli-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  [[nodiscard]] std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // The arguments are quoted for the shell one by one.
  Outcome zelk(const std::vector<std::string>& args) const {
    std::string command = "'" ZELK_EXECUTABLE "'";
    for (const std::string& arg : args) {
      command += " '";
      for (const char c : arg) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
      command += "'";
    }
    command += " >'" + path(".out") + "' 2>'" + path(".err") + "'";
    const int raw = std::system(command.c_str());
    Outcome run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text(path(".out")), read_text(path(".err"))};
    std::filesystem::remove(path(".out"));
    std::filesystem::remove(path(".err"));
    return run;
  }

  static std::string read_text(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  void write_text(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }

  [[nodiscard]] Image load(const std::string& name) const {
    const std::string text = read_text(path(name));
    return {text.begin(), text.end()};
  }

  void save(const std::string& name, const Image& image) const {
    std::FILE* file = std::fopen(path(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fwrite(image.data(), 1, image.size(), file), image.size());
    std::fclose(file);
  }

  // Every file of the directory with its contents, to show that a failing
  // command left it as it was.
  [[nodiscard]] std::map<std::string, std::string> listing() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      files[entry.path().filename().string()] =
          entry.is_directory() ? "(directory)" : read_text(entry.path().string());
    }
    return files;
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace zelk::test
