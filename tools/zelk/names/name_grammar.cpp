/*
 * Takes names apart, puts them together and matches them, as plain text work that knows no image
 * or field. segments_of is the strict reader and gives nothing for a malformed name, while
 * bad_index scans the same text again to word the reason. generic_name and with_indices are a pair
 * around a search for similar names: the first blanks the indices, the second puts the typed ones
 * into the name that was found.
 */
#include "names/name_grammar.hpp"

#include <charconv>
#include <system_error>
#include <zelk/shown_text.hpp>

namespace zelk::cli {

// One pass of the outer loop reads one segment: cams[id=4].camPoints[5] gives cams with the id 4,
// then camPoints with the position 5. Index values are not checked against any range, so [-1] is
// read as well.
std::optional<std::vector<Segment>> segments_of(std::string_view text) {
  std::vector<Segment> out;
  std::size_t i = 0;
  while (true) {
    Segment segment;
    while (i < text.size() && text[i] != '.' && text[i] != '[') segment.name += text[i++];
    // Refuses an empty text, a leading or doubled dot and a bare [3]. A trailing dot ends here
    // too, since the loop comes round once more with nothing left.
    if (segment.name.empty()) return std::nullopt;
    while (i < text.size() && text[i] == '[') {
      const std::size_t close = text.find(']', i);
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view inside = text.substr(i + 1, close - i - 1);
      Index index;
      if (inside.starts_with("id=")) {
        index.by_id = true;
        inside.remove_prefix(3);
      }
      const auto [end, ec] = std::from_chars(inside.data(), inside.data() + inside.size(), index.value);
      if (ec != std::errc{} || end != inside.data() + inside.size() || inside.empty()) return std::nullopt;
      segment.indices.push_back(index);
      i = close + 1;
    }
    out.push_back(std::move(segment));
    if (i == text.size()) return out;
    // After the indices only a dot may follow, so a[1]b is no name.
    if (text[i] != '.') return std::nullopt;
    ++i;
  }
}

std::string index_text(const Index& index) {
  return "[" + std::string(index.by_id ? "id=" : "") + std::to_string(index.value) + "]";
}

std::string generic_name(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    out += name[i];
    if (name[i] != '[') continue;
    const std::size_t close = name.find(']', i);
    // An unclosed bracket is copied as typed, with the rest of the text after it.
    if (close == std::string_view::npos) continue;
    out += "i]";
    i = close;
  }
  return out;
}

// The generic name again with the indices that `typed` gave, in order.
std::string with_indices(std::string generic, std::string_view typed) {
  std::vector<std::string> given;
  for (std::size_t i = typed.find('['); i != std::string_view::npos; i = typed.find('[', i + 1)) {
    const std::size_t close = typed.find(']', i);
    if (close == std::string_view::npos) break;
    given.emplace_back(typed.substr(i, close - i + 1));
  }
  std::size_t next = 0;
  // The search resumes behind the index just inserted, so a typed [i] is not replaced a second
  // time. Surplus typed indices are dropped, and places without one keep their [i].
  for (std::size_t at = generic.find("[i]"); at != std::string::npos && next < given.size();
       at = generic.find("[i]", at + given[next - 1].size())) {
    generic.replace(at, 3, given[next++]);
  }
  return generic;
}

std::string bad_index(std::string_view name) {
  for (std::size_t at = name.find('['); at != std::string_view::npos; at = name.find('[', at + 1)) {
    const std::size_t close = name.find(']', at);
    if (close == std::string_view::npos) break;
    std::string_view inside = name.substr(at + 1, close - at - 1);
    if (inside.starts_with("id=")) inside.remove_prefix(3);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(inside.data(), inside.data() + inside.size(), value);
    if (inside.empty() || ec != std::errc{} || end != inside.data() + inside.size()) {
      return quoted_text(name.substr(at, close - at + 1)) +
             " is no index: an index is a whole number in brackets, [3], or a table entry's id, [id=7]";
    }
  }
  // Reached when each closed pair of brackets holds a valid index, as with a[3 where the bracket
  // is left open.
  return "an index is a whole number in brackets, [3], or a table entry's id, [id=7]";
}

// For trajectories[id=7].trajID=3 the sign inside the brackets is met at depth 1 and passed over,
// and 25 is returned. A bracket left open keeps the depth above 0, so no later sign counts.
std::size_t assignment_sign(std::string_view assignment) {
  int depth = 0;
  for (std::size_t i = 0; i < assignment.size(); ++i) {
    if (assignment[i] == '[') ++depth;
    if (assignment[i] == ']') --depth;
    if (assignment[i] == '=' && depth == 0) return i;
  }
  return std::string_view::npos;
}

std::string entry_place(const char* section, std::int32_t id) {
  return std::string(section) + "[id=" + std::to_string(id) + "]";
}

// Greedy matching that goes back only to the latest star, so many stars do not multiply the work.
bool name_matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for no characters; resume marks where its run ends in the name.
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the star takes one character more and the rest of the pattern starts over.
      // With *_x on a_b_x, the first underscore fails at b, and the second one matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Only stars may be left over once the name is used up, as they also match nothing.
  return p == pattern.size();
}

}  // namespace zelk::cli
