#include "floor_analysis.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string_view>

#include "text.hpp"

namespace zelk::cli {
namespace {

// Rules whose findings are many when a floor goes wrong as a whole, and are
// told once per rule beyond this many.
constexpr std::size_t kToldOneByOne = 3;

std::size_t entry_of(const CheckFinding& f) { return static_cast<std::size_t>(f.place.entry); }

bool on_floor(const CheckFinding& f) { return f.place.image == ImageKind::user && f.place.entry >= 0; }

// The marks of the picture, from the findings' places.
void mark(const std::vector<CheckFinding>& findings, Floor& floor) {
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
    if (e >= floor.movers.size()) continue;
    if (f.rule == "mover-off-floor") floor.movers[e].outside = true;
    if (f.rule == "mover-overlap") {
      for (const std::int32_t r : f.place.related) {
        const auto other = static_cast<std::size_t>(r);
        if (other >= floor.movers.size()) continue;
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
  std::vector<std::size_t> parent(movers);
  for (std::size_t i = 0; i < movers; ++i) parent[i] = i;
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

// The names of the far tiles and movers that the notes list one by one.
constexpr std::size_t kFarNamed = 6;

// Where along one axis the drawn area starts, in tiles: the start of the
// window kMostTilesAcross wide that holds the most weight, `spots` being
// (place in tiles, weight) and sorted by place. One pass of two ends.
double window_start(const std::vector<std::pair<double, double>>& spots) {
  double best_start = spots.front().first;
  double best = -1.0;
  double held = 0.0;
  std::size_t end = 0;
  for (std::size_t first = 0; first < spots.size(); ++first) {
    while (end < spots.size() && spots[end].first - spots[first].first <= kMostTilesAcross) {
      held += spots[end++].second;
    }
    if (held > best) {
      best = held;
      best_start = spots[first].first;
    }
    held -= spots[first].second;
  }
  return best_start;
}

// The drawn area, and the tiles and movers beyond it, which the notes name.
// A floor whose tiles and movers lie within kMostTilesAcross tiles of each
// other along both axes is drawn whole. Otherwise the window of that width
// along X that holds the most tiles (then movers) is drawn, and within it
// along Y the same: a tile outweighs every mover, for the tiles are the
// floor. The work is a sort of the tiles and movers.
void find_drawn_area(const FloorInput& input, Floor& floor) {
  const double s = floor.tile_size;
  const double tile_weight = static_cast<double>(floor.movers.size()) + 1.0;
  // Centres in tiles: exact for a tile, whatever its grid position.
  std::vector<double> cx;
  std::vector<double> cy;
  std::vector<double> weight;
  for (const ZelkTavelGridPosition& tile : input.tiles) {
    cx.push_back(tile.TavelXGridPosition + 0.5);
    cy.push_back(tile.TavelYGridPosition + 0.5);
    weight.push_back(tile_weight);
  }
  for (const MoverState& m : floor.movers) {
    cx.push_back(m.x / s);
    cy.push_back(m.y / s);
    weight.push_back(1.0);
  }
  const std::size_t n = cx.size();
  std::vector<bool> near(n, false);
  const auto choose = [&](const std::vector<double>& c) {
    std::vector<std::pair<double, double>> spots;
    for (std::size_t i = 0; i < n; ++i) {
      if (near[i] && std::isfinite(c[i])) spots.emplace_back(c[i], weight[i]);
    }
    if (spots.empty()) return;
    std::sort(spots.begin(), spots.end());
    const double start = window_start(spots);
    for (std::size_t i = 0; i < n; ++i) {
      near[i] = near[i] && std::isfinite(c[i]) && c[i] >= start && c[i] - start <= kMostTilesAcross;
    }
  };
  near.assign(n, true);
  choose(cx);
  choose(cy);
  // The extents of what is drawn, as far as half a window beyond its centres
  // (a mover the size of a city is cut there).
  double x_lo = std::numeric_limits<double>::infinity();
  double x_hi = -x_lo;
  double y_lo = x_lo;
  double y_hi = -x_lo;
  double cx_lo = x_lo;
  double cy_lo = x_lo;
  const auto add = [](double& lo, double& hi, double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return;
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (!near[i]) continue;
    cx_lo = std::min(cx_lo, cx[i]);
    cy_lo = std::min(cy_lo, cy[i]);
    if (i < input.tiles.size()) {
      const ZelkTavelGridPosition& tile = input.tiles[i];
      add(x_lo, x_hi, tile.TavelXGridPosition * s, (tile.TavelXGridPosition + 1.0) * s);
      add(y_lo, y_hi, tile.TavelYGridPosition * s, (tile.TavelYGridPosition + 1.0) * s);
    } else {
      const MoverState& m = floor.movers[i - input.tiles.size()];
      add(x_lo, x_hi, m.x - m.width / 2.0, m.x + m.width / 2.0);
      add(y_lo, y_hi, m.y - m.height / 2.0, m.y + m.height / 2.0);
    }
  }
  if (x_lo <= x_hi && y_lo <= y_hi) {
    const double margin = kMostTilesAcross / 2.0;
    floor.drawn_x_lo = std::max(x_lo, (cx_lo - margin) * s);
    floor.drawn_x_hi = std::min(x_hi, (cx_lo + kMostTilesAcross + margin) * s);
    floor.drawn_y_lo = std::max(y_lo, (cy_lo - margin) * s);
    floor.drawn_y_hi = std::min(y_hi, (cy_lo + kMostTilesAcross + margin) * s);
  }

  floor.tile_far.assign(input.tiles.size(), false);
  std::vector<std::string> named;
  std::size_t far = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (near[i]) continue;
    // A mover at NaN or an infinity is not drawn at all; its finding names it.
    if (i >= input.tiles.size() && !(std::isfinite(floor.movers[i - input.tiles.size()].x) &&
                                     std::isfinite(floor.movers[i - input.tiles.size()].y))) {
      continue;
    }
    ++far;
    std::string name;
    if (i < input.tiles.size()) {
      floor.tile_far[i] = true;
      const ZelkTavelGridPosition& tile = input.tiles[i];
      name = "tile " + std::to_string(tile.Logic_ID) + " at grid (" +
             std::to_string(tile.TavelXGridPosition) + ", " + std::to_string(tile.TavelYGridPosition) + ")";
    } else {
      MoverState& m = floor.movers[i - input.tiles.size()];
      m.far = true;
      name = "mover " + std::to_string(m.slot + 1) + " at (" + number_text(m.x) + ", " + number_text(m.y) +
             ") m";
    }
    if (named.size() < kFarNamed) named.push_back(std::move(name));
  }
  for (std::string& name : named) {
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    floor.notes.push_back(name + " lies outside the drawn area, far from the floor: marked at its edge.");
  }
  if (far > named.size()) {
    floor.notes.push_back("And " +
                          counted(far - named.size(), "more tile or mover", "more tiles and movers") +
                          " outside the drawn area, each marked at its edge.");
  }
}

}  // namespace

std::string FindingLine::worded() const {
  std::string out = rule;
  out += ": ";
  if (warning) out += "warning: ";
  out += text;
  return out;
}

std::vector<FindingLine> finding_lines(const std::vector<CheckFinding>& findings,
                                       const std::vector<MoverState>& movers) {
  // Movers stacked at one place: one line for them all, where the first of
  // their findings stands.
  std::map<std::size_t, std::size_t> stack_of;  // mover -> index in stacks
  std::vector<std::string> stacks;
  for (const std::vector<std::size_t>& group : overlap_groups(findings, movers.size())) {
    const MoverState& first = movers[group.front()];
    const bool one_place = std::all_of(group.begin(), group.end(), [&](std::size_t i) {
      return movers[i].x == first.x && movers[i].y == first.y;
    });
    if (group.size() < kToldOneByOne || !one_place) continue;
    for (const std::size_t i : group) stack_of[i] = stacks.size();
    stacks.push_back(std::to_string(group.size()) + " movers at (" + number_text(first.x) + ", " +
                     number_text(first.y) + ") overlap each other");
  }
  const auto stacked = [&](const CheckFinding& f) {
    return f.rule == "mover-overlap" && on_floor(f) && stack_of.count(entry_of(f)) != 0;
  };
  std::map<std::string_view, std::size_t> per_rule;
  for (const CheckFinding& f : findings) {
    if (!stacked(f)) ++per_rule[f.rule];
  }
  std::vector<bool> stack_told(stacks.size(), false);
  std::set<std::string_view> rule_told;
  std::vector<FindingLine> lines;
  const auto line = [](const CheckFinding& f, std::string text) {
    return FindingLine{std::string(f.rule), f.severity == CheckSeverity::warning, std::move(text)};
  };
  for (const CheckFinding& f : findings) {
    if (stacked(f)) {
      const std::size_t s = stack_of.at(entry_of(f));
      if (!stack_told[s]) lines.push_back(line(f, stacks[s]));
      stack_told[s] = true;
      continue;
    }
    const std::size_t many = per_rule[f.rule];
    if (many <= kToldOneByOne) {
      lines.push_back(line(f, f.message));
    } else if (rule_told.insert(f.rule).second) {
      const std::string more = "more " + std::string(f.rule) + " finding";
      lines.push_back(line(f, f.message + " (and " + counted(many - 1, more, more + "s") + ")"));
    }
  }
  return lines;
}

std::vector<std::string> skipped_lines(const std::vector<SkippedCheck>& skipped) {
  // The reasons in the order of their first rule, each rule named once.
  std::vector<std::pair<std::string, std::vector<std::string_view>>> reasons;
  for (const SkippedCheck& s : skipped) {
    auto it =
        std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) { return r.first == s.reason; });
    if (it == reasons.end()) it = reasons.insert(reasons.end(), {s.reason, {}});
    if (std::find(it->second.begin(), it->second.end(), s.rule) == it->second.end())
      it->second.push_back(s.rule);
  }
  std::vector<std::string> lines;
  for (const auto& [reason, rules] : reasons) {
    std::string text = "Not checked: ";
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (i > 0) text += ", ";
      text += rules[i];
    }
    text += " (";
    text += reason;
    text += ")";
    lines.push_back(std::move(text));
  }
  return lines;
}

Floor analyse_floor(const FloorInput& input) {
  Floor floor;
  // With no layout there is nothing to place the movers on.
  // A tile size that no picture can hold (a tile of 1e-320 m takes more
  // pixels per metre than a float64 holds, and a floor of 1e300 m tiles more
  // metres) is drawn as an unknown one.
  const double tile_size = input.ext.tavelSize;
  floor.in_metres = input.unreadable.empty() && input.has_factory && std::isfinite(tile_size) &&
                    tile_size > 0.0 && std::isfinite(1e3 / tile_size) && std::isfinite(tile_size * 1e12);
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
  const std::size_t count =
      stored <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(stored), input.init_x.size());
  if (stored > 0 && static_cast<std::size_t>(stored) > input.init_x.size()) {
    const std::string slots = std::to_string(input.init_x.size());
    floor.notes.push_back("glidon_count " + std::to_string(stored) + " exceeds the " + slots +
                          " mover positions: the first " + slots + " are shown.");
  }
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
    const bool size_known =
        shape_known && std::isfinite(width) && std::isfinite(height) && width > 0.0 && height > 0.0;
    if (count > 0 && !size_known) {
      floor.notes.push_back("Mover type " + std::to_string(input.mover_type) +
                            " has no size in the factory image: the movers are drawn as points.");
    }
    for (std::size_t i = 0; i < count; ++i) {
      MoverState mover;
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
  floor.finding_count = input.findings.size();
  floor.skipped = skipped_lines(input.skipped);
  find_drawn_area(input, floor);
  return floor;
}

}  // namespace zelk::cli
