#include "suggest.hpp"

#include <algorithm>
#include <cctype>
#include <zelk/shown_text.hpp>

namespace zelk::cli {
namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits (insert, delete, substitute, swap two neighbours) from a to b, case
// aside; a change of case alone counts as a tenth of an edit, so that
// "glidoncount" finds "GlidonCount" first. Three rows of b's length at a
// time, and given up (as more than `limit`) as soon as a whole row exceeds
// `limit`, for no later row can come below it.
double distance(std::string_view a, std::string_view b, double limit) {
  const std::size_t m = b.size();
  std::vector<double> before(m + 1, 0.0);  // row i - 2
  std::vector<double> last(m + 1, 0.0);    // row i - 1
  std::vector<double> row(m + 1, 0.0);     // row i
  for (std::size_t j = 0; j <= m; ++j) last[j] = static_cast<double>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = static_cast<double>(i);
    double least = row[0];
    for (std::size_t j = 1; j <= m; ++j) {
      const double change = a[i - 1] == b[j - 1] ? 0.0 : lower(a[i - 1]) == lower(b[j - 1]) ? 0.1 : 1.0;
      row[j] = std::min({last[j] + 1.0, row[j - 1] + 1.0, last[j - 1] + change});
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1])) {
        row[j] = std::min(row[j], before[j - 2] + 1.0);
      }
      least = std::min(least, row[j]);
    }
    if (least > limit) return least;
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[m];
}

// A slip is at most a third of the word's letters, and at least one.
double slips_allowed(std::size_t length) { return std::max(1.0, static_cast<double>(length) / 3.0) + 0.35; }

}  // namespace

std::vector<std::string> closest_names(std::string_view word, const std::vector<std::string>& candidates) {
  const double near_enough = slips_allowed(word.size());
  std::vector<std::pair<double, std::size_t>> scored;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i] == word) continue;
    // The lengths alone differ by more edits than a slip makes: a word far
    // longer than every name (a key of megabytes) is compared with none.
    const std::size_t length = candidates[i].size();
    const std::size_t apart = word.size() > length ? word.size() - length : length - word.size();
    if (static_cast<double>(apart) > near_enough) continue;
    const double d = distance(word, candidates[i], near_enough);
    if (d <= near_enough) scored.emplace_back(d, i);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> out;
  for (const auto& [d, i] : scored) {
    // Only the nearest: a worse one beside a much better one is noise.
    if (!out.empty() && d > scored.front().first + 1.0) break;
    if (std::find(out.begin(), out.end(), candidates[i]) != out.end()) continue;
    out.push_back(candidates[i]);
    if (out.size() == 3) break;
  }
  return out;
}

std::string did_you_mean(std::string_view word, const std::vector<std::string>& candidates) {
  return did_you_mean(closest_names(word, candidates));
}

std::string did_you_mean(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::string out = "; did you mean ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out += quoted_text(names[i]);
  }
  return out + "?";
}

}  // namespace zelk::cli
