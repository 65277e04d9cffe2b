// The configuration check of a user image and its factory image: counts,
// settings, the tile layout, finalizing, and the movers on the floor.
//
// Everything is read through the Gets, through FinalizeUserSettings on a
// private copy, and through the field catalogue for what no Get returns
// (the raw counts, the link records, the positions and the two fixed values
// of finalizing). The raw counts come first: a Get refuses an image whose
// count breaks its layout, and the rules that need that Get then stay unrun.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "check/findings.hpp"
#include "check/rules.hpp"
#include "image/image_layouts.hpp"
#include "user_image/rules.hpp"
#include "zelk/check.hpp"
#include "zelk/constants.hpp"
#include "zelk/facade/logic.hpp"
#include "zelk/image_queries.hpp"

namespace zelk::detail::check {
namespace {

using C = Vorn_Constants;
using user_image::kMasterNodeId;
using user_image::names_tile;

constexpr ImageKind kUser = ImageKind::user;
constexpr ImageKind kFactory = ImageKind::factory;

// Movers that only touch do not overlap, and a centre on a tile's edge lies
// on the tile: products and sums of metres carry rounding of far less.
constexpr double kTouching = 1e-9;

// Builds a catalogue name inside link record r, which counts from 0. The member may carry an index
// of its own: link_field(2, "node_id") gives "tavel_link[2].node_id", and link_field(2,
// indexed("config_words", 1)) gives "tavel_link[2].config_words[1]".
std::string link_field(std::size_t r, std::string_view member) {
  return indexed("tavel_link", r) + "." + std::string(member);
}

std::string point(double x, double y) { return "(" + number(x) + ", " + number(y) + ")"; }

// The one test for a usable length here. NaN and the infinities fail isfinite, and 0 fails the
// strict comparison, so a value that passes can serve as a tile side or a mover side.
bool positive_finite(double value) { return std::isfinite(value) && value > 0.0; }

// The tiles that GetTavelLayout gives, with the link record fields that it
// derives the master node and the zone ids from.
struct Floor {
  ZelkTavelLayoutBase base;
  std::vector<ZelkTavelGridPosition> tiles;
  // These three run in the order of the link records, not of the tiles: index r is tavel_link[r],
  // and the tile it speaks of is the one whose number stands in tvl_id[r]. They are as long as
  // tiles.
  std::vector<std::int32_t> tvl_id;
  std::vector<std::int32_t> node_id;
  std::vector<std::int32_t> zone;
};

// Call this only once tavel_count has passed check_count, since the layout Get refuses an image
// whose count breaks its layout. As many link records are read as the Get returned tiles, so one
// index bound serves all the vectors of the result.
Floor read_floor(const Logic& logic, const ImageFields& user) {
  Floor floor;
  logic.GetTavelLayout(user.bytes, floor.base, floor.tiles);
  for (std::size_t r = 0; r < floor.tiles.size(); ++r) {
    floor.tvl_id.push_back(user.i32(link_field(r, "tvl_id")));
    floor.node_id.push_back(user.i32(link_field(r, "node_id")));
    floor.zone.push_back(user.i32(link_field(r, indexed("config_words", tile_link::kZoneWord))));
  }
  return floor;
}

// The words that follow "which" in a message. A single tile gets its own wording, because "tiles 1
// to 1" would read badly. Both callers have at least one tile when they get here.
std::string none_of_the_tiles(std::size_t tiles) {
  return tiles == 1 ? "names no tile but tile 1" : "names none of tiles 1 to " + std::to_string(tiles);
}

// An octet outside the range gets a finding of its own, so one address can give several. The entry
// in the place and in the text is the index from 0.
void check_address(const ZelkSysConfig& system, Findings& findings) {
  using user_image::kOctetMax;
  using user_image::kOctetMin;
  for (std::size_t k = 0; k < system.EIPAddress.size(); ++k) {
    const std::int32_t octet = system.EIPAddress[k];
    if (octet >= kOctetMin && octet <= kOctetMax) continue;
    findings.add(Rule::address_octet, at(kUser, indexed("eip_address", k), k),
                 "EIPAddress entry " + std::to_string(k) + " is " + std::to_string(octet) +
                     ", outside the octet's " + std::to_string(kOctetMin) + " to " +
                     std::to_string(kOctetMax));
  }
}

// Judges each tile against the layout and against the tiles before it. The two rules are
// independent: a tile outside the layout is still compared for its cell, and may get both
// findings.
void check_tiles(const Floor& floor, Findings& findings) {
  const std::size_t n = floor.tiles.size();
  const std::int32_t width = floor.base.layoutXSize;
  const std::int32_t height = floor.base.layoutYSize;
  for (std::size_t i = 0; i < n; ++i) {
    const ZelkTavelGridPosition& tile = floor.tiles[i];
    const std::int32_t x = tile.TavelXGridPosition;
    const std::int32_t y = tile.TavelYGridPosition;
    const std::string tile_at = "tile " + std::to_string(tile.Logic_ID) + " at grid (" + std::to_string(x) +
                                ", " + std::to_string(y) + ")";
    // Grid positions count from 0, so with layoutXSize 4 the columns 0 to 3 are inside and 4 is
    // not. The result also picks the field to name below: tavel_grid_x when x is at fault, even if
    // y is too, and tavel_grid_y when y alone is.
    const bool x_inside = x >= 0 && x < width;
    if (!x_inside || y < 0 || y >= height) {
      findings.add(Rule::tile_outside_layout,
                   at(kUser, indexed(x_inside ? "tavel_grid_y" : "tavel_grid_x", i), i, tile.Logic_ID),
                   std::string(tile_at) + " lies outside the layout of layoutXSize " + std::to_string(width) +
                       " x layoutYSize " + std::to_string(height) + " tiles");
    }
    // The search stops at the first tile on the cell, so if tiles 1, 4 and 6 share one, tiles 4
    // and 6 are both reported against tile 1, and tile 1 itself gets no finding.
    const std::size_t taken = first_before(i, [&](std::size_t j) {
      return floor.tiles[j].TavelXGridPosition == x && floor.tiles[j].TavelYGridPosition == y;
    });
    if (taken != i) {
      findings.add(
          Rule::tile_cell_taken,
          with_related(at(kUser, indexed("tavel_grid_x", i), i, tile.Logic_ID), {taken}),
          std::string(tile_at) + " lies on the cell of tile " + std::to_string(floor.tiles[taken].Logic_ID));
    }
  }
}

// Three passes over the link records and tiles: ids carried twice, records whose zone is not the
// one read back, and tiles that no record names. A repeated id can give a finding in the first
// pass and another in the second.
void check_links(const Floor& floor, Findings& findings) {
  const std::size_t n = floor.tiles.size();
  // Makes the predicate that first_before wants: does record r carry this id? The id is captured
  // by value because the inner lambda is used after the outer call, and its parameter, are gone.
  const auto naming = [&floor](std::int32_t id) {
    return [&floor, id](std::size_t r) { return floor.tvl_id[r] == id; };
  };
  for (std::size_t r = 0; r < n; ++r) {
    const std::int32_t id = floor.tvl_id[r];
    const std::size_t earlier = first_before(r, naming(id));
    if (earlier != r) {
      findings.add(Rule::tile_id_duplicate,
                   with_related(at(kUser, link_field(r, "tvl_id"), r, id), {earlier}),
                   indexed("tavel_link", r) + " carries tvl_id " + std::to_string(id) + ", as " +
                       indexed("tavel_link", earlier) + " does");
    }
  }
  // Each record gives its zone id to the tile it names; the last record
  // naming a tile wins, and a record that names no tile gives it to none.
  for (std::size_t r = 0; r < n; ++r) {
    const std::int32_t id = floor.tvl_id[r];
    const std::int32_t zone = floor.zone[r];
    const std::string record = indexed("tavel_link", r);
    // This test must stay ahead of the lookup below, which indexes tiles with id - 1. An id of 0
    // would wrap to a huge index, and one above n would run past the end.
    if (!names_tile(id, n)) {
      findings.add(Rule::zone_id_mismatch, at(kUser, link_field(r, "tvl_id"), r, id),
                   record + " carries tvl_id " + std::to_string(id) + ", which " + none_of_the_tiles(n) +
                       ": its zone id " + std::to_string(zone) + " is read back on no tile");
      continue;
    }
    // Zones are compared by value, not by which record supplied them. Two records that name the
    // same tile with the same zone therefore give no mismatch, only the duplicate id found above.
    const std::int32_t read_back = floor.tiles[static_cast<std::size_t>(id) - 1].ZoneXID;
    if (read_back == zone) continue;
    std::size_t last = r;
    // Finds the record that won, to name it in the message. If records 0 and 2 both name tile 2
    // with zones 3 and 7, the tile reads back 7; record 0 is reported, and last ends at 2. Without
    // a later namesake it stays at r.
    for (std::size_t later = r + 1; later < n; ++later) last = floor.tvl_id[later] == id ? later : last;
    findings.add(Rule::zone_id_mismatch,
                 at(kUser, link_field(r, indexed("config_words", tile_link::kZoneWord)), r, id),
                 record + " gives tile " + std::to_string(id) + " zone " + std::to_string(zone) +
                     ", but tile " + std::to_string(id) + " reads back zone " + std::to_string(read_back) +
                     " from " + indexed("tavel_link", last));
  }
  // A tile that no record names reads back zone 0, whatever zone it was given.
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t id = floor.tiles[i].Logic_ID;
    // With n as the bound the search covers all the records, and a result of n means that none
    // carries the id. The finding below has an empty field name, as no stored field is the one at
    // fault.
    if (first_before(n, naming(id)) != n) continue;
    findings.add(Rule::zone_id_mismatch, at(kUser, "", i, id),
                 "no link record carries tvl_id " + std::to_string(id) + ": tile " + std::to_string(id) +
                     " reads back zone " + std::to_string(floor.tiles[i].ZoneXID));
  }
}

// Looks for the first record with the master's node id, then asks whether the layout Get marked a
// tile for it. Further records with that id are reported but do not end the check, so a duplicate
// and an unknown master can appear together.
void check_master_node(const Floor& floor, Findings& findings) {
  const std::size_t n = floor.tiles.size();
  // A floor without tiles has no link records to judge; without this return it would be reported
  // as lacking a master node.
  if (n == 0) return;
  // The value n stands for "none found yet", since no record has that index. Once set, master
  // keeps the first match, and later matches are reported with it as their related entry.
  std::size_t master = n;
  for (std::size_t r = 0; r < n; ++r) {
    if (floor.node_id[r] != kMasterNodeId) continue;
    if (master == n) {
      master = r;
      continue;
    }
    findings.add(Rule::master_node_duplicate,
                 with_related(at(kUser, link_field(r, "node_id"), r, floor.tvl_id[r]), {master}),
                 indexed("tavel_link", r) + " also has node_id 0; only the first, " +
                     indexed("tavel_link", master) + ", names the master node");
  }
  if (master == n) {
    findings.add(Rule::master_node_missing, whole(kUser, ""),
                 "none of the " + std::to_string(n) +
                     " link records has node_id 0: tile 1 is taken as the master node");
    return;
  }
  bool marked = false;
  // Asks whether any tile is marked, not which one. With a master record present and no tile
  // marked, the tile number that the record carries is what the finding below points at.
  for (const ZelkTavelGridPosition& tile : floor.tiles) marked = marked || tile.IsMasterNode;
  if (marked) return;
  const std::int32_t id = floor.tvl_id[master];
  findings.add(Rule::master_node_unknown, at(kUser, link_field(master, "tvl_id"), master, id),
               indexed("tavel_link", master) + " has node_id 0 and carries tvl_id " + std::to_string(id) +
                   ", which " + none_of_the_tiles(n) + ": no tile is the master node");
}

// Whether FinalizeUserSettings finds a tile for every mover.
void check_placement(user_image::Placement placement, std::size_t movers, std::size_t tiles,
                     Findings& findings) {
  // Works on counts alone and reads no positions, so it can run without a factory image and on an
  // image that was never finalized.
  const std::size_t needed = placement.tiles_for(movers);
  if (needed <= tiles) return;
  const bool one_per_tile = placement.one_per_tile();
  // The movers that the tiles can take, and so the number of the last one placed. With 3 tiles of
  // four movers each it is 12, and the message starts at mover 13. Movers are numbered from 1 in
  // messages, hence the + 1 below.
  const std::size_t placed = tiles * placement.movers_per_tile;
  // The wording above the limit is literal text, so a change of the constant must stop the build
  // until the words are changed with it.
  static_assert(user_image::kMoversPerSharedTile == 4, "the message says four");
  const char* to_a_tile = one_per_tile ? " movers, one to a tile, need " : " movers, four to a tile, need ";
  findings.add(Rule::movers_exceed_tiles, whole(kUser, "glidon_count"),
               std::to_string(movers) + to_a_tile + std::to_string(needed) + " tiles, and tavel_count is " +
                   std::to_string(tiles) + ": the movers from " + std::to_string(placed + 1) +
                   (one_per_tile ? " on get no tile and stay at (0, 0)"
                                 : " on are placed on tile slots past tavel_count"));
}

// A speed limit of the movers: 0 is not set, below 0 or NaN is broken.
SpeedLimit speed_limit(SpeedLimit limit, double value, ImageKind image, const char* field,
                       Findings& findings) {
  // NaN needs its own test: it is neither below 0 nor equal to 0, and would otherwise end in the
  // last branch as a usable limit. A broken limit leaves both value and unset empty, by which
  // check_trajectories knows that a finding exists already and skips the speed check without
  // giving a reason.
  if (std::isnan(value) || value < 0.0) {
    findings.add(Rule::mover_limit_invalid, whole(image, field),
                 std::string(limit.name) + " (" + field + ") is " + number(value) +
                     ": a speed limit is 0 (not set) or positive");
  } else if (value == 0.0) {
    // Not a finding. The text is kept and becomes the reason for the skipped speed check, given
    // when a trajectory moves that way.
    limit.unset = std::string(limit.name) + " is 0 (not set)";
  } else {
    limit.value = value;
  }
  // The limit came in by value with its name and unit filled in, and goes back with at most one of
  // value and unset added. Callers must assign the result for it to count.
  return limit;
}

// The positions as the image holds them, one per mover.
struct Positions {
  std::vector<double> x;
  std::vector<double> y;
};

// Index i holds mover i + 1. The count must have passed check_count first, because it is used
// directly to form the catalogue names.
Positions read_positions(const ImageFields& user, std::size_t movers) {
  Positions p;
  for (std::size_t i = 0; i < movers; ++i) {
    p.x.push_back(user.f64(indexed("glidon_init_x", i)));
    p.y.push_back(user.f64(indexed("glidon_init_y", i)));
  }
  return p;
}

// A mover is on the floor when its centre lies on some tile; its outline plays no part. If there
// are no tiles, every mover is reported.
void check_off_floor(const Positions& p, const Floor& floor, double tile, Findings& findings) {
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    const double x = p.x[i];
    const double y = p.y[i];
    bool on_tile = false;
    for (const ZelkTavelGridPosition& t : floor.tiles) {
      // Grid steps become metres from the tile's lower corner: with tiles of 0.24 m, grid x 2
      // covers 0.48 to 0.72 m, widened by kTouching at both ends. A NaN coordinate fails every
      // comparison, so such a mover counts as off the floor.
      const double x0 = static_cast<double>(t.TavelXGridPosition) * tile;
      const double y0 = static_cast<double>(t.TavelYGridPosition) * tile;
      on_tile = on_tile || (x >= x0 - kTouching && x <= x0 + tile + kTouching && y >= y0 - kTouching &&
                            y <= y0 + tile + kTouching);
    }
    if (on_tile) continue;
    findings.add(Rule::mover_off_floor, at(kUser, indexed("glidon_init_x", i), i),
                 "mover " + std::to_string(i + 1) + " at " + point(x, y) + " m lies on none of the " +
                     std::to_string(floor.tiles.size()) + " tiles of " + number(tile) + " m");
  }
}

// Compares each mover with those before it, so that a pair is reported once, at the later mover.
// All movers have the one shape of the image, which is why a single width and height serve both
// sides of the comparison.
void check_overlaps(const Positions& p, double width, double height, std::int32_t shape, Findings& findings) {
  for (std::size_t j = 1; j < p.x.size(); ++j) {
    std::vector<std::size_t> overlapped;
    for (std::size_t i = 0; i < j; ++i) {
      // Two equal rectangles overlap when their centres are closer than the width in X and also
      // closer than the height in Y. At 0.12 x 0.12 m, centres 0.10 m apart in X overlap there by
      // 0.02 m, but if they are 0.12 m apart in Y they only touch, and nothing is added.
      if (width - std::abs(p.x[i] - p.x[j]) > kTouching && height - std::abs(p.y[i] - p.y[j]) > kTouching) {
        overlapped.push_back(i);
      }
    }
    if (overlapped.empty()) continue;
    std::string others = overlapped.size() == 1 ? "mover " : "movers ";
    // The message names at most kListed movers and counts the rest: 11 overlaps give 8 names "and
    // 3 more". The related entries of the finding still hold all of them.
    for (std::size_t k = 0; k < overlapped.size() && k < kListed; ++k) {
      const std::size_t i = overlapped[k];
      others += (k == 0 ? "" : ", ") + std::to_string(i + 1) + " at " + point(p.x[i], p.y[i]);
    }
    if (overlapped.size() > kListed)
      others += " and " + std::to_string(overlapped.size() - kListed) + " more";
    findings.add(Rule::mover_overlap, with_related(at(kUser, indexed("glidon_init_x", j), j), overlapped),
                 "mover " + std::to_string(j + 1) + " at " + point(p.x[j], p.y[j]) + " m overlaps " + others +
                     " m; movers of shape " + std::to_string(shape) + " are " + number(width) + " x " +
                     number(height) + " m");
  }
}

// Stricter than == on zeros and looser on NaN: 0.0 and -0.0 differ, while a NaN equals another
// with the same bits. The question is whether finalizing would store something else, not whether
// the values are numerically equal.
bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// FinalizeUserSettings run now, on a copy, against the positions stored.
void check_stale(const Logic& logic, const ImageFields& user, std::size_t movers, double tile,
                 Findings& findings) {
  // Finalizing writes into the image it is given, and the caller's bytes are only a read-only
  // view. The copy must also outlive now, which looks into it.
  std::vector<std::uint8_t> copy(user.bytes.begin(), user.bytes.end());
  logic.FinalizeUserSettings(copy, tile);
  const ImageFields now{kUser, copy, ""};
  // Walks all the slots, not just those in use, because a slot past glidon_count can also hold
  // something other than what finalizing leaves there. The message for such a slot gives its index
  // from 0, while a mover is numbered from 1.
  for (std::size_t i = 0; i < C::MAXMOVER; ++i) {
    const std::string x_field = indexed("glidon_init_x", i);
    const std::string y_field = indexed("glidon_init_y", i);
    const double x = user.f64(x_field);
    const double y = user.f64(y_field);
    const double x_now = now.f64(x_field);
    const double y_now = now.f64(y_field);
    const bool x_same = same_bits(x, x_now);
    if (x_same && same_bits(y, y_now)) continue;
    const std::string what = i < movers ? "mover " + std::to_string(i + 1) + " stands at "
                                        : "mover slot " + std::to_string(i) + ", past glidon_count " +
                                              std::to_string(movers) + ", holds ";
    // One finding per slot, even when both coordinates differ: the place names the x field unless
    // x is unchanged, and the message gives both pairs.
    findings.add(Rule::positions_stale, at(kUser, x_same ? y_field : x_field, i),
                 what + point(x, y) + " m; FinalizeUserSettings computes " + point(x_now, y_now) +
                     " m for the current layout and tile size " + number(tile) + " m");
  }
}

}  // namespace

ZelkExtVars check_factory_image(Bytes factory, Findings& findings) {
  // GetExtVars never reads its user image, but wants a whole one.
  const std::vector<std::uint8_t> unread(static_cast<std::size_t>(C::ZelkUCSize));
  ZelkExtVars sizes;
  Logic().GetExtVars(unread, factory, sizes);
  // The sizes are returned even when this one is unusable. check_user_image tests the tile size
  // again and leaves out the rules that depend on it, without a second finding.
  if (!positive_finite(sizes.tavelSize)) {
    findings.add(
        Rule::tile_size_invalid, whole(kFactory, "tavel_size"),
        "tavel_size is " + number(sizes.tavelSize) + " m: a tile's side is a positive finite length");
  }
  return sizes;
}

// A broken part stops only the rules that rest on it, so one run finds as much as it can. The
// mover limits are complete before the first early return, and each return hands them on to the
// motion tables.
MoverLimits check_user_image(Bytes bytes, std::optional<Bytes> factory, const ZelkExtVars* sizes,
                             Findings& findings) {
  const Logic logic;
  const ImageFields user{kUser, bytes, ""};

  const std::int32_t movers = user.i32("glidon_count");
  const std::int32_t tiles = user.i32("tavel_count");
  // The outcome is kept instead of returning at once, so that the remaining counts and the
  // settings are still checked. Later steps ask these two flags before they use a count.
  const bool movers_ok =
      check_count(findings, whole(kUser, "glidon_count"), movers, C::MAXMOVER, "mover slots (MAXMOVER)");
  const bool tiles_ok =
      check_count(findings, whole(kUser, "tavel_count"), tiles, C::MAXTILE, "tile slots (MAXTILE)");
  // The result is dropped because no rule further down uses the feedback count.
  check_count(findings, whole(kUser, "feedback_count"), user.i32("feedback_count"), C::MAXERRCODEBATCH,
              "feedback slots (MAXERRCODEBATCH)");

  ZelkSysConfig system;
  logic.GetSystemSettings(bytes, system);
  check_address(system, findings);

  // GetGlidonSettings wants a factory image; without one its two factory
  // limits are unknown, and only they are taken from the stand-in.
  std::vector<std::uint8_t> stand_in;
  if (!factory) stand_in.resize(static_cast<std::size_t>(C::ZelkFCSize));
  ZelkGlidonConfig glidon;
  logic.GetGlidonSettings(bytes, factory ? *factory : Bytes(stand_in), glidon);

  const std::int32_t shape = glidon.GlidonType;
  // Guards the use of the shape as an index into the size arrays further down, where a negative or
  // too large value would read outside them.
  const bool shape_known = shape >= 0 && shape < C::MAXMOVERSHAPE;
  if (!shape_known) {
    findings.add(Rule::mover_type_unknown, whole(kUser, indexed("glidon_type", 0)),
                 "GlidonType " + std::to_string(shape) + " names none of the " +
                     std::to_string(C::MAXMOVERSHAPE) + " mover shapes 0 to " +
                     std::to_string(C::MAXMOVERSHAPE - 1));
  }

  MoverLimits limits;
  limits.z = speed_limit(limits.z, glidon.MaxZSpeed, kUser, "max_z_speed", findings);
  limits.rxy = speed_limit(limits.rxy, glidon.MaxRxySpeed, kUser, "max_ry_speed", findings);
  limits.rz = speed_limit(limits.rz, glidon.MaxRzSpeed, kUser, "max_rz_speed", findings);
  if (factory) {
    limits.xy = speed_limit(limits.xy, glidon.MaxXYSpeedRO, kFactory, "max_xy_speed", findings);
  } else {
    limits.xy.unset = "no factory image gives MaxXYSpeedRO";
  }

  const bool finalized = is_finalized(bytes);
  if (!finalized) {
    // The marks to name are those that the finalize step itself leaves.
    std::vector<std::uint8_t> blank(bytes.size());
    // Only the two marks are read from this blank, so the tile size passed does not matter here.
    // Taking them from a real run keeps this check in step with the finalize step, with no second
    // copy of the values.
    logic.FinalizeUserSettings(blank, 0.0);
    const ImageFields marks{kUser, blank, ""};
    const double scalar = user.f64("finalize_scalar");
    const std::int32_t word = user.i32("finalize_word");
    const double marked_scalar = marks.f64("finalize_scalar");
    findings.add(Rule::not_finalized,
                 whole(kUser, same_bits(scalar, marked_scalar) ? "finalize_word" : "finalize_scalar"),
                 "finalize_scalar is " + number(scalar) + " and finalize_word " + std::to_string(word) +
                     ", where FinalizeUserSettings stores " + number(marked_scalar) + " and " +
                     std::to_string(marks.i32("finalize_word")) + ": the image was never finalized");
  }

  // Stays empty when the tile count is broken; the later rule that reads it runs under tiles_ok as
  // well.
  Floor floor;
  if (tiles_ok) {
    floor = read_floor(logic, user);
    check_tiles(floor, findings);
    check_links(floor, findings);
    check_master_node(floor, findings);
  }

  // A negative count must not be converted, as -1 would become the largest std::size_t. The 0 only
  // fills the place of a broken count: the uses below are behind movers_ok and tiles_ok.
  const auto mover_count = movers_ok ? static_cast<std::size_t>(movers) : 0;
  const auto tile_count = tiles_ok ? static_cast<std::size_t>(tiles) : 0;
  if (movers_ok && tiles_ok) {
    // The placement as FinalizeUserSettings chooses it.
    check_placement(user_image::placement(shape, system.OperationMode), mover_count, tile_count, findings);
  }

  // The movers on the floor need the sizes of the factory image and the
  // positions of a finalized image; a broken count or size has its finding.
  if (!sizes) {
    // Recorded as skipped, so that the result can tell a rule that did not run from one that ran
    // and found nothing.
    for (const Rule rule : {Rule::positions_stale, Rule::mover_off_floor, Rule::mover_overlap}) {
      findings.skip(rule, kUser, "no factory image gives the tile size and the mover sizes");
    }
    return limits;
  }
  double width = 0.0;
  double height = 0.0;
  bool size_known = false;
  if (shape_known) {
    const auto s = static_cast<std::size_t>(shape);
    width = sizes->glidonSizeXm[s];
    height = sizes->glidonSizeYm[s];
    // Both sides must be usable before overlaps are judged. With an unknown shape this stays false
    // and no size finding is added, as the shape has its own.
    size_known = positive_finite(width) && positive_finite(height);
    if (!size_known) {
      findings.add(Rule::mover_size_invalid,
                   whole(kFactory, indexed(positive_finite(width) ? "glidon_size_y" : "glidon_size_x", s)),
                   "mover shape " + std::to_string(shape) + " (GlidonType) is " + number(width) + " x " +
                       number(height) + " m: a mover's size is a positive finite length each way");
    }
  }
  const double tile = sizes->tavelSize;
  // Stops without a skip entry, unlike the case of no factory image, because each of these causes
  // has already been reported as a finding.
  if (!finalized || !movers_ok || !positive_finite(tile)) return limits;
  const Positions positions = read_positions(user, mover_count);
  if (tiles_ok) {
    check_stale(logic, user, mover_count, tile, findings);
    check_off_floor(positions, floor, tile, findings);
  }
  // Stands outside the tiles_ok block on purpose: overlaps need the positions and the mover size
  // but no tiles, so they are checked even when tavel_count is broken.
  if (size_known) check_overlaps(positions, width, height, shape, findings);
  return limits;
}

}  // namespace zelk::detail::check
