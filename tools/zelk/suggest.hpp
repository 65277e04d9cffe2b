// "Did you mean ...": the names closest to a misspelt one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelk::cli {

// The candidates nearest to `word` (edits of letters, case aside), at most
// three, when any is near enough to be a likely slip; otherwise none.
std::vector<std::string> closest_names(std::string_view word, const std::vector<std::string>& candidates);

// "; did you mean \"a\" or \"b\"?" for those names, or "" for none.
std::string did_you_mean(std::string_view word, const std::vector<std::string>& candidates);
// The same for names already chosen.
std::string did_you_mean(const std::vector<std::string>& names);

}  // namespace zelk::cli
