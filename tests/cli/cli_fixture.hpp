// Runs the zelk executable on real files in a temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

#include "support/file_nodes.hpp"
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

  static std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }

  // The arguments are quoted for the shell one by one.
  Outcome zelk(const std::vector<std::string>& args) const {
    std::string command = shell_quoted(ZELK_EXECUTABLE);
    for (const std::string& arg : args) {
      command += ' ';
      command += shell_quoted(arg);
    }
    return run(command);
  }

  // A bash script run in the directory, in which $ZELK is the tool. A status
  // of 128 + N tells that signal N ended the script's last command.
  Outcome bash(const std::string& script) const {
    return run("cd " + shell_quoted(dir_.string()) + " && ZELK=" + shell_quoted(ZELK_EXECUTABLE) +
               " bash -c " + shell_quoted(script));
  }

  // A character device or FIFO of the directory's own (never one of the
  // system's): a device of the kernel's memory driver, such as 1,3 (a null
  // device), 1,5 (zeros) or 1,7 (full).
  void make_node(const std::string& name, mode_t type, unsigned major = 0, unsigned minor = 0) const {
    zelk::test::make_node(path(name), type, major, minor);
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

  // Every file of the directory with its contents, and what each other
  // entry is, to show that a failing command left it as it was.
  [[nodiscard]] std::map<std::string, std::string> listing() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      struct stat status {};
      ::lstat(entry.path().c_str(), &status);
      const auto device = [&](const char* kind) {
        return std::string(kind) + " " + std::to_string(major(status.st_rdev)) + "," +
               std::to_string(minor(status.st_rdev));
      };
      if (S_ISREG(status.st_mode)) {
        files[name] = read_text(entry.path().string());
      } else if (S_ISLNK(status.st_mode)) {
        files[name] = "(symlink to " + std::filesystem::read_symlink(entry.path()).string() + ")";
      } else if (S_ISDIR(status.st_mode)) {
        files[name] = "(directory)";
      } else if (S_ISFIFO(status.st_mode)) {
        files[name] = "(FIFO)";
      } else if (S_ISCHR(status.st_mode)) {
        files[name] = device("(character device") + ")";
      } else if (S_ISBLK(status.st_mode)) {
        files[name] = device("(block device") + ")";
      } else {
        files[name] = "(socket)";
      }
    }
    return files;
  }

  // The hidden entries of the directory: temporary files an output left.
  [[nodiscard]] std::vector<std::string> hidden_files() const {
    std::vector<std::string> hidden;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".")) hidden.push_back(name);
    }
    return hidden;
  }

 private:
  Outcome run(const std::string& command) const {
    const std::string out = (dir_.parent_path() / (dir_.filename().string() + ".out")).string();
    const std::string err = (dir_.parent_path() / (dir_.filename().string() + ".err")).string();
    const int raw = std::system((command + " >" + shell_quoted(out) + " 2>" + shell_quoted(err)).c_str());
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text(out), read_text(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return outcome;
  }

  std::filesystem::path dir_;
};

}  // namespace zelk::test
