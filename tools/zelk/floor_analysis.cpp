/*
 * Turns the raw floor input and the check's findings into a Floor that can be drawn and told in
 * text. analyse_floor drives it: it settles the scale, notes what cannot be drawn, lists the
 * movers, then hands the findings to mark for the picture and to finding_lines for the text. Both
 * match a finding to a mover by its index in the mover list, so that list must be complete before
 * either runs. Without a usable tile size the list stays empty: mover marks are dropped, while the
 * findings are still told.
 */
#include "floor_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

#include "text.hpp"

namespace zelk::cli {
namespace {

// Rules whose findings are many when a floor goes wrong as a whole, and are
// told once per rule beyond this many.
constexpr std::size_t kToldOneByOne = 3;

// Call only after on_floor has passed: a negative entry would wrap to a huge index here.
std::size_t entry_of(const CheckFinding& f) { return static_cast<std::size_t>(f.place.entry); }

bool on_floor(const CheckFinding& f) { return f.place.image == ImageKind::user && f.place.entry >= 0; }

// The marks of the picture, from the findings' places.
void mark(const std::vector<CheckFinding>& findings, Floor& floor) {
  // An index past the end is ignored. A negative related entry wraps to a huge value in the cast
  // and so fails the same test.
  const auto mark_tile = [](std::vector<bool>& marks, std::size_t tile) {
    if (tile < marks.size()) marks[tile] = true;
  };
  for (const CheckFinding& f : findings) {
    if (!on_floor(f)) continue;
    const std::size_t e = entry_of(f);
    if (f.rule == "tile-outside-layout") mark_tile(floor.tile_outside, e);
    if (f.rule == "tile-cell-taken") {
      mark_tile(floor.tile_shared, e);
      for (const std::int32_t r : f.place.related) mark_tile(floor.tile_shared, static_cast<std::size_t>(r));
    }
    // The entry counts tiles under the tile rules and movers under the mover rules, so this bound
    // must come after the tile marks: tile 40 is valid on a floor of 5 movers.
    if (e >= floor.movers.size()) continue;
    if (f.rule == "mover-off-floor") floor.movers[e].outside = true;
    if (f.rule == "mover-overlap") {
      for (const std::int32_t r : f.place.related) {
        const auto other = static_cast<std::size_t>(r);
        if (other >= floor.movers.size()) continue;
        // Entered on both sides: a finding at mover 2 related to 5 gives 2 the entry 5 and 5 the
        // entry 2.
        floor.movers[e].overlaps.push_back(other);
        floor.movers[other].overlaps.push_back(e);
      }
    }
  }
  for (MoverState& m : floor.movers) std::sort(m.overlaps.begin(), m.overlaps.end());
}

// The movers that overlap, in groups of those that overlap one another
// directly or through others, by their first mover.
std::vector<std::vector<std::size_t>> overlap_groups(const std::vector<CheckFinding>& findings,
                                                     std::size_t movers) {
  // A union-find forest: each mover starts as its own root, and each overlap joins two trees.
  std::vector<std::size_t> parent(movers);
  for (std::size_t i = 0; i < movers; ++i) parent[i] = i;
  // Halves the path while climbing: with 3->2->1->0, the search from 3 points 3 at 1, steps to 1
  // and ends at 0.
  const auto root = [&parent](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::vector<bool> overlapping(movers, false);
  for (const CheckFinding& f : findings) {
    if (f.rule != "mover-overlap" || !on_floor(f) || entry_of(f) >= movers) continue;
    overlapping[entry_of(f)] = true;
    for (const std::int32_t r : f.place.related) {
      const auto other = static_cast<std::size_t>(r);
      if (other >= movers) continue;
      overlapping[other] = true;
      parent[root(entry_of(f))] = root(other);
    }
  }
  // A root need not be its group's lowest mover: overlaps 0-4 and then 4-2 leave 2 as the root of
  // {0, 2, 4}. Walking the movers upwards still orders the groups by first mover and keeps each
  // group ascending.
  std::map<std::size_t, std::size_t> group_of_root;
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < movers; ++i) {
    if (!overlapping[i]) continue;
    const auto [at, added] = group_of_root.emplace(root(i), groups.size());
    if (added) groups.emplace_back();
    groups[at->second].push_back(i);
  }
  return groups;
}

}  // namespace

std::vector<std::string> finding_lines(const std::vector<CheckFinding>& findings,
                                       const std::vector<MoverState>& movers) {
  // Movers stacked at one place: one line for them all, where the first of
  // their findings stands.
  std::map<std::size_t, std::size_t> stack_of;  // mover -> index in stacks
  std::vector<std::string> stacks;
  for (const std::vector<std::size_t>& group : overlap_groups(findings, movers.size())) {
    const MoverState& first = movers[group.front()];
    // Positions are compared exactly, so movers that overlap but are slightly apart, or have a NaN
    // coordinate, are no stack.
    const bool one_place = std::all_of(group.begin(), group.end(), [&](std::size_t i) {
      return movers[i].x == first.x && movers[i].y == first.y;
    });
    if (group.size() < kToldOneByOne || !one_place) continue;
    for (const std::size_t i : group) stack_of[i] = stacks.size();
    stacks.push_back(std::to_string(group.size()) + " movers at (" + number_text(first.x) + ", " +
                     number_text(first.y) + ") overlap each other");
  }
  // Looking at the finding's own entry is enough, as the related movers within range are in the
  // same group.
  const auto stacked = [&](const CheckFinding& f) {
    return f.rule == "mover-overlap" && on_floor(f) && stack_of.count(entry_of(f)) != 0;
  };
  // Findings covered by a stack line are left out, so that they neither push a rule over the limit
  // nor swell its count.
  std::map<std::string_view, std::size_t> per_rule;
  for (const CheckFinding& f : findings) {
    if (!stacked(f)) ++per_rule[f.rule];
  }
  std::vector<bool> stack_told(stacks.size(), false);
  std::set<std::string_view> rule_told;
  std::vector<std::string> lines;
  for (const CheckFinding& f : findings) {
    if (stacked(f)) {
      const std::size_t s = stack_of.at(entry_of(f));
      if (!stack_told[s]) lines.push_back(stacks[s]);
      stack_told[s] = true;
      continue;
    }
    // Three findings of a rule give three lines; four give one, the first message with a count of
    // 3 more.
    const std::size_t many = per_rule[f.rule];
    if (many <= kToldOneByOne) {
      lines.push_back(f.message);
    } else if (rule_told.insert(f.rule).second) {
      const std::string more = "more " + std::string(f.rule) + " finding";
      lines.push_back(f.message + " (and " + counted(many - 1, more, more + "s") + ")");
    }
  }
  return lines;
}

Floor analyse_floor(const FloorInput& input) {
  Floor floor;
  // With no layout there is nothing to place the movers on.
  floor.in_metres = input.unreadable.empty() && input.has_factory && std::isfinite(input.ext.tavelSize) &&
                    input.ext.tavelSize > 0.0;
  // Without metres one grid step is the unit of length.
  floor.tile_size = floor.in_metres ? input.ext.tavelSize : 1.0;
  if (!input.unreadable.empty()) {
    floor.notes.push_back("The floor cannot be drawn: " + input.unreadable);
  } else if (!input.has_factory) {
    floor.notes.emplace_back(
        "No factory image gives the tile size: the tiles are drawn in grid steps and the movers are not "
        "drawn (give --factory).");
  } else if (!floor.in_metres) {
    floor.notes.push_back("The factory image's tile size is " + number_text(input.ext.tavelSize) +
                          " m: the tiles are drawn in grid steps and the movers are not drawn.");
  }
  const std::int32_t stored = input.mover_count;
  // The sign is tested before the cast, as a negative count would turn huge. A stored count of 12
  // with 10 positions gives 10 and the note below.
  const std::size_t count =
      stored <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(stored), input.init_x.size());
  if (stored > 0 && static_cast<std::size_t>(stored) > input.init_x.size()) {
    const std::string slots = std::to_string(input.init_x.size());
    floor.notes.push_back("glidon_count " + std::to_string(stored) + " exceeds the " + slots +
                          " mover positions: the first " + slots + " are shown.");
  }
  // Sized before mark runs, since it skips tiles beyond the end of these vectors.
  floor.tile_outside.assign(input.tiles.size(), false);
  floor.tile_shared.assign(input.tiles.size(), false);
  if (floor.in_metres) {
    const bool shape_known = input.mover_type >= 0 &&
                             static_cast<std::size_t>(input.mover_type) < input.ext.glidonSizeXm.size() &&
                             static_cast<std::size_t>(input.mover_type) < input.ext.glidonSizeYm.size();
    double width = 0.0;
    double height = 0.0;
    if (shape_known) {
      width = input.ext.glidonSizeXm[static_cast<std::size_t>(input.mover_type)];
      height = input.ext.glidonSizeYm[static_cast<std::size_t>(input.mover_type)];
    }
    // A size that is NaN, infinite, zero or negative counts as unknown, just like a mover type
    // outside the tables.
    const bool size_known =
        shape_known && std::isfinite(width) && std::isfinite(height) && width > 0.0 && height > 0.0;
    if (count > 0 && !size_known) {
      floor.notes.push_back("Mover type " + std::to_string(input.mover_type) +
                            " has no size in the factory image: the movers are drawn as points.");
    }
    for (std::size_t i = 0; i < count; ++i) {
      MoverState mover;
      // The slot equals the index in floor.movers, which the findings' entries rely on: skipping a
      // mover here would shift the marks of those after it.
      mover.slot = i;
      mover.x = input.init_x[i];
      mover.y = input.init_y[i];
      mover.size_known = size_known;
      mover.width = size_known ? width : 0.0;
      mover.height = size_known ? height : 0.0;
      floor.movers.push_back(mover);
    }
  }
  mark(input.findings, floor);
  floor.findings = finding_lines(input.findings, floor.movers);
  return floor;
}

}  // namespace zelk::cli
