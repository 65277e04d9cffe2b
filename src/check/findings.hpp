// What the rules of the configuration check share: the rules by name, the
// list they add findings to, field reads through the catalogue, and the
// numbers and names that messages show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zelk/check.hpp"
#include "zelk/fields.hpp"

namespace zelk::detail::check {

enum class Rule : std::size_t {
#define ZELK_CHECK_RULE(name, id, severity, summary) name,
#include "check/rules.def"
};

class Findings {
 public:
  void add(Rule rule, CheckPlace place, std::string message);
  void skip(Rule rule, ImageKind image, std::string reason);
  // The findings in the order of the images, then of the rules, then as added.
  [[nodiscard]] CheckResult take();

 private:
  CheckResult result_;
};

// The entries named in one message before "and N more".
inline constexpr std::size_t kListed = 8;

// "name[i]".
std::string indexed(std::string_view name, std::size_t i);

// One image seen through its field catalogue. `prefix` leads every name: ""
// for a whole image, "traj_block." or "cam_block." for a table of a v1.13
// image. The names are the catalogue's; a name it lacks is a fault of the
// check itself, and raises as find_field does.
struct ImageFields {
  ImageKind kind;
  std::span<const std::uint8_t> bytes;
  std::string prefix;

  [[nodiscard]] std::string name(std::string_view field) const { return prefix + std::string(field); }
  [[nodiscard]] std::int32_t i32(std::string_view field) const;
  [[nodiscard]] float f32(std::string_view field) const;
  [[nodiscard]] double f64(std::string_view field) const;
};

// The shortest decimal that reads back as the same value; NaN, Infinity
// and -Infinity as the tool prints them.
std::string number(double value);
std::string number(float value);
// A computed quantity, such as a speed, to four significant digits.
std::string rounded(double value);

// A place that concerns no one entry, and one at entry `entry` (with its id).
CheckPlace whole(ImageKind image, std::string field);
CheckPlace at(ImageKind image, std::string field, std::size_t entry,
              std::optional<std::int32_t> id = std::nullopt);

// The place with the entries that share the finding's cause.
CheckPlace with_related(CheckPlace place, const std::vector<std::size_t>& related);

// count-negative for a count below 0 and count-over-limit for one above
// `limit` (no limit when `limit` is absent), `slots` naming the limit: "mover
// slots (MAXMOVER)". True when the count is neither.
bool check_count(Findings& findings, const CheckPlace& place, std::int32_t count,
                 std::optional<std::int32_t> limit, std::string_view slots);

// The first index before `i` whose element `same(index)` matches, or `i`
// when none does. The lists checked hold at most 200 elements, so a plain
// search is quick and allocates nothing.
template <class Same>
std::size_t first_before(std::size_t i, Same same) {
  for (std::size_t j = 0; j < i; ++j) {
    if (same(j)) return j;
  }
  return i;
}

}  // namespace zelk::detail::check
