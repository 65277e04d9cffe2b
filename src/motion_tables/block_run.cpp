#include "motion_tables/block_run.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <tuple>

#include "zelk/facade/errors.hpp"

namespace zelk::detail::motion_tables {

void StoredRuns::require_disjoint(const char* operation) {
  const auto runs = std::span(runs_).first(count_);
  // Ties broken by entry and axis, so that the message names the same pair every time.
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
    return std::tie(a.first, a.entry, a.axis) < std::tie(b.first, b.entry, b.axis);
  });
  // Sorted by first block, two runs share a block only if some run reaches
  // into the one after it.
  for (std::size_t i = 1; i < runs.size(); ++i) {
    if (runs[i - 1].end > runs[i].first) refuse(operation, runs[i - 1], runs[i]);
  }
}

void StoredRuns::refuse(const char* operation, const Run& earlier, const Run& later) const {
  const auto name = [this](const Run& run) {
    std::string text = std::string(entry_) + " " + std::to_string(run.entry);
    if (run.axis != kNoAxis) text += " axis " + std::to_string(run.axis);
    return text;
  };
  throw out_of_range(std::string(operation) + ": the run of " + name(later) + " (blocks " +
                         std::to_string(later.first) + " to " + std::to_string(later.end - 1) +
                         ") overlaps the run of " + name(earlier) + " (blocks " +
                         std::to_string(earlier.first) + " to " + std::to_string(earlier.end - 1) +
                         "): runs of point_pool share no block",
                     kImageParameter);
}

}  // namespace zelk::detail::motion_tables
