// The text helpers of the generators: lines fitted to the project's line
// length, and lines given a prefix.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>

namespace zelk::declaration {

inline constexpr std::size_t kColumns = 110;  // the project's line length

// `text` as lines that start with `lead`, the second and later with
// `continuation`, each of at most kColumns with room left on every line for
// `tail`, which ends the last.
inline std::string wrapped(std::string_view lead, std::string_view text, std::string_view continuation,
                           std::string_view tail = "") {
  std::string out;
  std::string line(lead);
  const std::size_t bare = line.size();
  std::istringstream words{std::string(text)};
  std::string word;
  while (words >> word) {
    if (line.size() > bare && line.size() + 1 + word.size() + tail.size() > kColumns) {
      out.append(line).append("\n");
      line = std::string(continuation);
    }
    if (line.size() > bare && line.back() != ' ') line += ' ';
    line += word;
  }
  return out.append(line).append(tail).append("\n");
}

// Each line of `text` after `prefix`.
inline std::string prefixed(std::string_view prefix, std::string_view text) {
  std::string out;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) out.append(prefix).append(line).append("\n");
  return out;
}

}  // namespace zelk::declaration
