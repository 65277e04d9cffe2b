// What the floor map shows beyond the tiles: where each mover stands, the
// configuration check's findings on the floor, and what the picture cannot
// show. The findings are the library's (zelk::check_configuration), so the
// map, the report and `zelk check` tell the same; the marks on tiles and
// movers come from the findings' places.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

namespace zelk::cli {

// The floor: the tile layout, and the movers at their initial positions.
struct FloorInput {
  ZelkTavelLayoutBase base;
  std::vector<ZelkTavelGridPosition> tiles;
  std::int32_t mover_count = 0;  // glidon_count as stored
  std::int32_t mover_type = 0;   // glidon_type slot 0
  std::vector<double> init_x;    // glidon_init_x, every slot
  std::vector<double> init_y;
  bool has_factory = false;
  ZelkExtVars ext;        // from the factory image when has_factory
  std::string id_prefix;  // of every element id, to keep ids unique in a report
  // The check's findings on the user image and its factory image, and the
  // rules it could not run on them.
  std::vector<CheckFinding> findings;
  std::vector<SkippedCheck> skipped;
  // Why the tile layout's Get refused the image (a count over its limit or
  // below 0), which leaves `base` and `tiles` empty; empty when it read.
  std::string unreadable;
};

struct MoverState {
  std::size_t slot = 0;  // index in glidon_init_x
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;  // 0 when the size is unknown
  double height = 0.0;
  bool size_known = false;
  bool outside = false;               // mover-off-floor: its centre lies on no tile
  bool far = false;                   // beyond the drawn area: marked at its edge
  std::vector<std::size_t> overlaps;  // mover-overlap: slots of the movers it overlaps, in order
};

// One line of a list of findings: the rule, whether it only warns, and what
// was found, as a sentence without its capital or full stop.
struct FindingLine {
  std::string rule;
  bool warning = false;
  std::string text;

  // "rule: text", or "rule: warning: text", as `zelk check` words it.
  [[nodiscard]] std::string worded() const;
};

struct Floor {
  double tile_size = 0.0;  // metres, or 1 grid step when no tile size is known
  bool in_metres = false;
  std::vector<MoverState> movers;  // drawn only in metres
  std::vector<std::string> notes;  // what the picture cannot show, and why
  std::vector<bool> tile_outside;  // per tile: tile-outside-layout
  std::vector<bool> tile_shared;   // per tile: tile-cell-taken, for it or on its cell
  std::vector<bool> tile_far;      // per tile: beyond the drawn area, marked at its edge
  // The drawn area in layout units: the tiles and movers, but for those far
  // from the rest (a tile at grid x 2147483647), which the notes name. Empty
  // (lo > hi) when nothing is drawn.
  double drawn_x_lo = 0.0;
  double drawn_x_hi = -1.0;
  double drawn_y_lo = 0.0;
  double drawn_y_hi = -1.0;
  // The check's findings, grouped where many share one cause ("150 movers
  // at (0, 0) overlap each other"): the one list that the map and the page
  // show.
  std::vector<FindingLine> findings;
  // The number of findings of the check, however they are grouped.
  std::size_t finding_count = 0;
  // The rules that the check skipped, with what they lacked (skipped_lines).
  std::vector<std::string> skipped;
};

Floor analyse_floor(const FloorInput& input);

// The most tiles that the drawn area spans along an axis: more than a floor
// of every tile slot in a row needs.
inline constexpr double kMostTilesAcross = 256.0;

// The check's findings as a page or a map lists them: movers of `movers`
// that overlap at one place as one line, a rule with many findings as its
// first with the count of the others, and otherwise each finding as the
// check words it.
std::vector<FindingLine> finding_lines(const std::vector<CheckFinding>& findings,
                                       const std::vector<MoverState>& movers);

// The rules that could not run, one line for each reason: "Not checked, for
// want of the tile size: positions-stale, mover-off-floor".
std::vector<std::string> skipped_lines(const std::vector<SkippedCheck>& skipped);

}  // namespace zelk::cli
