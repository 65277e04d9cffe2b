// The checks of every Get.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include <zelk/record_fields.hpp>
#include <zelk/zelk.hpp>

#include "support/promise/guarded_image.hpp"
#include "support/promise/layouts.hpp"
#include "support/promise/records.hpp"

namespace zelk::promise {

// ---------------------------------------------------------------------------
// The plain fields of a record, walked by the declaration: those that a Get
// reads from one layout field as it stands (both and read_only), multiplied
// by 1000.0 (per_mille) or widened from float32, a value, or a list of one
// entry per slot. The irregular fields (several layout fields, a constant,
// derived, a list the library completes) are checked by hand.

inline bool is_plain(const RecordField& field) {
  // These four transfers are the ones reads_as and plain_fields_match know how to compare. A field
  // with another transfer is passed over without a complaint, so a Get's own check has to cover it
  // by hand.
  const bool moved = field.transfer == RecordTransfer::both || field.transfer == RecordTransfer::per_mille ||
                     field.transfer == RecordTransfer::read_only || field.transfer == RecordTransfer::float32;
  // An empty `stored` names no layout field and a space separates several names, so either one
  // rules the field out. A dot is still allowed here: it marks a descriptor field, which
  // plain_fields_match skips and descriptor_fields_match takes.
  const bool one_place = !field.stored.empty() && field.stored.find(' ') == std::string_view::npos;
  // A list counts as plain only when its entries are moved unchanged. plain_fields_match compares
  // list entries as whole numbers, with no scaling or widening.
  const bool shape = field.type == RecordFieldType::int32 || field.type == RecordFieldType::float64 ||
                     (field.type == RecordFieldType::int32_list && field.transfer == RecordTransfer::both);
  return moved && one_place && shape;
}

// A whole number as a layout field of `type` holds it.
inline std::int32_t whole_at(Bytes image, std::size_t offset, FieldType type) {
  // There is no default label, so a compiler that warns about unhandled enumerators points here
  // when FieldType gains one. Of the types listed, int16 alone needs its own read: four bytes from
  // a two-byte field would take in its neighbour.
  switch (type) {
    case FieldType::int16:
      return i16_at(image, offset);
    case FieldType::int32:
    case FieldType::float32:
    case FieldType::float64:
    case FieldType::bytes:
    case FieldType::record:
      break;
  }
  // The remaining types are read as four bytes, which fits a field that really is an int32. The
  // caller has to pass the layout's own type, since nothing here checks it.
  return i32_at(image, offset);
}

// Whether a scalar `member` holds what a Get of `field` reads from the layout
// field of `type` at `offset`.
template <class T>
bool reads_as(const RecordField& field, const T& member, Bytes image, std::size_t offset, FieldType type) {
  // The member's C++ type picks the comparison at compile time, and the layout's type then picks
  // how the bytes are read.
  if constexpr (std::is_same_v<T, std::int32_t>) {
    return member == whole_at(image, offset, type);
  } else if constexpr (std::is_same_v<T, double>) {
    // This test comes before the per_mille one, so a float32 layout field is compared as its
    // widened value, unscaled. The comparison is on bits: a stored -0.0 read back as 0.0 counts as
    // a difference.
    if (type == FieldType::float32) return same(member, static_cast<double>(f32_at(image, offset)));
    // A value as stored is its bits: multiplying a signalling NaN by 1.0 would quieten it.
    const double value = f64_at(image, offset);
    // For per_mille, a stored 0.25 must come back as 250.0. The product is compared bit for bit
    // with no tolerance, so the Get has to reach the same rounding as one multiplication by
    // 1000.0.
    return same(member, field.transfer == RecordTransfer::per_mille ? value * 1000.0 : value);
  } else {
    // A plain field whose member is neither int32 nor double fails the check instead of passing
    // unseen. Whole-number lists at top level never get here, because plain_fields_match handles
    // them itself.
    return false;
  }
}

// Whether the plain fields of `record`, the `index`th of its Get, hold the
// values of the top-level layout fields they are read from.
template <class Record>
bool plain_fields_match(const Record& record, Bytes user, Bytes factory, std::size_t index = 0) {
  // The walk cannot be left early, so `ok` is carried through it: after the first mismatch the
  // remaining members return at once. The byte reads have no bounds check, so callers must
  // establish that the images are whole before calling this.
  bool ok = true;
  for_each_member(record, [&](const RecordField& field, const auto& member) {
    if (!ok || !is_plain(field) || field.stored.find('.') != std::string_view::npos) return;
    // The declaration's `stored` name decides which of the two images is read. A caller that
    // passes an empty `factory` therefore relies on the record having no plain field stored there.
    const StoredPlace place = stored_place(field.stored);
    const FieldEntry& entry = *place.entry;
    const Bytes image = place.factory ? factory : user;
    using T = std::decay_t<decltype(member)>;
    if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
      // The length is compared first and `ok` guards the loop, so a list that is too short is
      // reported as a mismatch and not indexed past its end.
      ok = member.size() == entry.count;
      for (std::size_t k = 0; ok && k < entry.count; ++k)
        ok = member[k] == whole_at(image, place.at(0, k), entry.type);
    } else {
      // For a scalar, `index` takes the place that `k` has for a list: record 3 of a Get is
      // compared with slot 3 of the layout field. Records that occur once leave it at 0.
      ok = reads_as(field, member, image, place.at(0, index), entry.type);
    }
  });
  return ok;
}

// Whether the plain fields of a table's record that live in its descriptor
// hold the values of the descriptor at `descriptor`.
template <class Record>
bool descriptor_fields_match(const Record& record, const TableLayout& t, Bytes image,
                             std::size_t descriptor) {
  // This is the other half of plain_fields_match: the two split the plain fields by the dot in
  // `stored`, so a table's record needs both if it also has top-level fields.
  bool ok = true;
  for_each_member(record, [&](const RecordField& field, const auto& member) {
    const std::size_t dot = field.stored.find('.');
    if (!ok || !is_plain(field) || dot == std::string_view::npos) return;
    // The part after the dot names the field within a descriptor, so "a.b" looks up "b". The
    // entry's offset is relative to the descriptor and is added to where this one starts.
    const FieldEntry& entry = entry_of(t.descriptor_fields, field.stored.substr(dot + 1));
    ok = reads_as(field, member, image, descriptor + entry.offset, entry.type);
  });
  return ok;
}

// Whether the fields that no Get fills (never) kept the caller's values.
template <class Record>
bool untouched_fields_kept(const Record& before, const Record& after) {
  // `fields` and `members()` are paired by index, so the two must list the record's members in the
  // same order. The fold stops comparing at the first difference.
  bool ok = true;
  const auto& members = record_traits<Record>::members();
  [&]<std::size_t... i>(std::index_sequence<i...>) {
    ((ok = ok && (record_traits<Record>::fields[i].transfer != RecordTransfer::never ||
                  before.*std::get<i>(members) == after.*std::get<i>(members))),
     ...);
  }
  (std::make_index_sequence<record_traits<Record>::fields.size()>{});
  return ok;
}

// ---------------------------------------------------------------------------
// Gets. Each runs on a caller's image, fills sentinel outputs, and checks the
// outcome against the stored bytes.

inline Outcome get_system_settings(const Logic& logic, Bytes user) {
  constexpr const char* op = "GetSystemSettings";
  // The output starts from recognisable values and `before` keeps a copy. One copy serves two
  // checks: the whole record after a refusal, and the fields no Get fills after a success.
  const ZelkSysConfig before = sentinel_system();
  ZelkSysConfig s = before;
  const Outcome outcome = outcome_of(op, [&] { logic.GetSystemSettings(user, s); });
  require_unchanged_on_refusal(outcome, op, before, s);
  // The size is settled before any field is compared, because the comparisons below would read
  // past the end of a short image.
  if (user.size() < image_size(ImageKind::user)) {
    require(outcome == Outcome::refused, op, "a short user image was accepted");
    return outcome;
  }
  // Size is the only ground for refusal here: whatever the bytes of a whole image hold, the Get
  // has to accept them. An image longer than needed counts as whole.
  require(outcome == Outcome::accepted, op, "a whole user image was refused");
  // XScanMode is compared with the constant 3, not with image bytes.
  require(plain_fields_match(s, user, {}) && s.XScanMode == 3, op, "a field differs from the image");
  require(s.EIPAddress.size() == 4, op, "EIPAddress does not hold 4 entries");
  require(untouched_fields_kept(before, s), op, "a field that no Get fills changed");
  return outcome;
}

// A Get of the user and factory images accepts them when both are whole and
// refuses them when either is short; true when both were whole.
inline bool read_whole_images(Outcome outcome, const char* op, Bytes user, Bytes factory) {
  // Callers return when this gives false, which keeps their field comparisons from reading a short
  // image. One short image is enough for a refusal, even if the other is whole.
  const bool whole =
      user.size() >= image_size(ImageKind::user) && factory.size() >= image_size(ImageKind::factory);
  require(outcome == (whole ? Outcome::accepted : Outcome::refused), op,
          whole ? "whole images were refused" : "a short image was accepted");
  return whole;
}

// Checks GetGlidonSettings. The two image sizes alone decide the expected outcome, and the fields
// are compared only once both images are known to be whole.
inline Outcome get_glidon_settings(const Logic& logic, Bytes user, Bytes factory) {
  constexpr const char* op = "GetGlidonSettings";
  const UserLayout& l = user_layout();
  const ZelkGlidonConfig before = sentinel_glidon();
  ZelkGlidonConfig g = before;
  const Outcome outcome = outcome_of(op, [&] { logic.GetGlidonSettings(user, factory, g); });
  require_unchanged_on_refusal(outcome, op, before, g);
  if (!read_whole_images(outcome, op, user, factory)) return outcome;
  // MaxRxySpeed, one value for both rotations, is read from the rotation about Y.
  require(plain_fields_match(g, user, factory) && same(g.MaxRxySpeed, f64_at(user, l.max_ry_speed)), op,
          "a field differs from the images");
  return outcome;
}

// Checks GetExtVars, whose two size sequences are partly compared with the image: entries 0 to 15
// are only counted, and those from 16 on are compared by value.
inline Outcome get_ext_vars(const Logic& logic, Bytes user, Bytes factory) {
  constexpr const char* op = "GetExtVars";
  const UserLayout& l = user_layout();
  const ZelkExtVars before = sentinel_ext_vars();
  ZelkExtVars e = before;
  const Outcome outcome = outcome_of(op, [&] { logic.GetExtVars(user, factory, e); });
  require_unchanged_on_refusal(outcome, op, before, e);
  if (!read_whole_images(outcome, op, user, factory)) return outcome;
  require(plain_fields_match(e, user, factory), op, "tavelSize differs from the factory image");
  // This has to come before the loop, which indexes both sequences up to mover_shapes.
  require(e.glidonSizeXm.size() == l.mover_shapes && e.glidonSizeYm.size() == l.mover_shapes, op,
          "a mover size sequence does not hold one entry per shape");
  // The first shapes come from the library's own table; the rest from the image.
  for (std::size_t i = 16; i < l.mover_shapes; ++i) {
    // The entries are float64 values 8 bytes apart, so the first one compared, i = 16, lies 128
    // bytes past the start of its array.
    require(same(e.glidonSizeXm[i], f64_at(factory, l.glidon_size_x + 8 * i)) &&
                same(e.glidonSizeYm[i], f64_at(factory, l.glidon_size_y + 8 * i)),
            op, "a mover size differs from the factory image");
  }
  return outcome;
}

// Checks GetTavelLayout, which fills two outputs. A refusal must leave both as they were, so a Get
// that writes the base and then rejects the tiles fails here. On success the expected master and
// zones are worked out again from the stored links.
inline Outcome get_tavel_layout(const Logic& logic, Bytes user) {
  constexpr const char* op = "GetTavelLayout";
  const UserLayout& l = user_layout();
  const ZelkTavelLayoutBase base_before = sentinel_base();
  const std::vector<ZelkTavelGridPosition> tiles_before = sentinel_tiles();
  ZelkTavelLayoutBase base = base_before;
  std::vector<ZelkTavelGridPosition> tiles = tiles_before;
  const Outcome outcome = outcome_of(op, [&] { logic.GetTavelLayout(user, base, tiles); });
  require_unchanged_on_refusal(outcome, op, base_before, base);
  require_unchanged_on_refusal(outcome, op, tiles_before, tiles);
  if (user.size() < image_size(ImageKind::user)) {
    require(outcome == Outcome::refused, op, "a short user image was accepted");
    return outcome;
  }
  const std::int32_t n = i32_at(user, l.tavel_count);
  // Zero tiles is valid, and so is a count equal to tile_slots; -1 and tile_slots + 1 must both be
  // refused.
  const bool valid = n >= 0 && static_cast<std::size_t>(n) <= l.tile_slots;
  if (!valid) {
    require(outcome == Outcome::refused, op, "a tavel_count outside the tile slots was accepted");
    return outcome;
  }
  require(outcome == Outcome::accepted, op, "a tavel_count within the tile slots was refused");
  // tavelCount and gapXPosition are compared by hand beside the plain fields; the gap is stored as
  // a float32 and expected back widened to double.
  require(base.tavelCount == n && plain_fields_match(base, user, {}) &&
              same(base.gapXPosition, static_cast<double>(f32_at(user, l.gap_position))),
          op, "basicInfo differs from the image");
  require(tiles.size() == static_cast<std::size_t>(n), op, "layoutInfo does not hold tavel_count tiles");
  const auto count = static_cast<std::size_t>(n);
  // Tile 1 is the expected master when no link within the count has node_id 0.
  std::int32_t master = 1;
  for (std::size_t r = 0; r < count; ++r) {
    // The first link with node_id 0 decides and later ones are ignored. Its tvl_id is taken as it
    // stands, so an id outside 1 to count leaves no tile marked as master.
    if (i32_at(user, l.link(r) + l.node_id) == 0) {
      master = i32_at(user, l.link(r) + l.tvl_id);
      break;
    }
  }
  // Stored ids count from 1. An id outside 1 to count names no tile, and filtering it here keeps
  // the index into `zones` in range.
  const auto names = [count](std::int32_t id) { return id >= 1 && static_cast<std::size_t>(id) <= count; };
  // A tile that no link names is expected to have zone 0.
  std::vector<std::int32_t> zones(count, 0);
  for (std::size_t r = 0; r < count; ++r) {
    const std::int32_t id = i32_at(user, l.link(r) + l.tvl_id);
    // Here the last link wins, unlike the master search above. With two tiles and links (tvl_id 2,
    // zone 5) then (tvl_id 2, zone 7), `zones` ends as 0, 7.
    if (names(id)) zones[static_cast<std::size_t>(id) - 1] = i32_at(user, l.link(r) + l.zone_id);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const ZelkTavelGridPosition& t = tiles[i];
    const auto id = static_cast<std::int32_t>(i) + 1;
    // Plain fields come from slot i, while the zone comes from whichever link names id i + 1, so
    // links stored in another order than the tiles are still matched. Logic_ID and ClusterID are
    // expected from position and constant, not from the image.
    require(plain_fields_match(t, user, {}, i) && t.Logic_ID == id && t.ClusterID == 1 &&
                t.IsMasterNode == (master == id) && t.ZoneXID == zones[i],
            op, std::string("tile ") + std::to_string(i) + " differs from the image");
  }
  return outcome;
}

// Checks GetFeedbackSettings: the stored count decides between refusal and success, and also the
// length of the returned list.
inline Outcome get_feedback_settings(const Logic& logic, Bytes user) {
  constexpr const char* op = "GetFeedbackSettings";
  const UserLayout& l = user_layout();
  const std::vector<std::int32_t> before = sentinel_codes();
  std::vector<std::int32_t> codes = before;
  const Outcome outcome = outcome_of(op, [&] { logic.GetFeedbackSettings(user, codes); });
  require_unchanged_on_refusal(outcome, op, before, codes);
  if (user.size() < image_size(ImageKind::user)) {
    require(outcome == Outcome::refused, op, "a short user image was accepted");
    return outcome;
  }
  const std::int32_t n = i32_at(user, l.feedback_count);
  // A count of 0 passes and must give an empty list; a count equal to feedback_slots is the
  // largest accepted.
  if (n < 0 || static_cast<std::size_t>(n) > l.feedback_slots) {
    require(outcome == Outcome::refused, op, "a feedback_count outside the slots was accepted");
    return outcome;
  }
  require(outcome == Outcome::accepted, op, "a feedback_count within the slots was refused");
  require(codes.size() == static_cast<std::size_t>(n), op, "the list does not hold feedback_count entries");
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // Entries are int32 values 4 bytes apart, so entry 2 is read 8 bytes past feedback_codes. The
    // length check above keeps `i` within the slots.
    require(codes[i] == i32_at(user, l.feedback_codes + 4 * i), op, "an entry differs from the image");
  }
  return outcome;
}

// Every Get of a user image, with its factory image.
inline void get_user_image(const Logic& logic, Bytes user, Bytes factory) {
  // The outcomes are dropped because a failed check raises. Each call builds its own sentinels, so
  // no call depends on what an earlier one returned.
  get_system_settings(logic, user);
  get_glidon_settings(logic, user, factory);
  get_ext_vars(logic, user, factory);
  get_tavel_layout(logic, user);
  get_feedback_settings(logic, user);
}

// The points that a Get of `table` would create for `image` if it accepted
// it: a fuzz target bounds its allocations by this before it calls the Get.
inline std::int64_t claimed_points(const TableLayout& t, Bytes image) {
  // An image that ends before the table does claims nothing, and this test must precede the read
  // of the count.
  if (image.size() < t.end) return 0;
  const std::int32_t n = i32_at(image, t.count);
  if (n < 0 || static_cast<std::size_t>(n) > t.slots) return 0;
  // The sum is 64-bit because many descriptors can each claim up to the whole pool. Descriptors
  // that share blocks are counted separately, so the total may exceed the pool's size.
  std::int64_t points = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    const std::int32_t p = i32_at(image, t.descriptor(i) + t.point_count);
    // A point count out of range is skipped and the rest are still added. Such a table should be
    // refused anyway, so the result may be higher than what a Get creates.
    if (p >= 0 && p <= t.pool_values()) points += p;
  }
  return points;
}

// A stored descriptor as a Get must read it; false where it breaks the layout.
struct StoredRuns {
  // Only the first `runs` entries of `axis` and `start` carry stored values. When read_runs
  // returns false, the contents may be partly filled and should not be used.
  std::int32_t point_count = 0;
  std::size_t runs = 0;
  std::array<std::int32_t, Vorn_Constants::MAXDOF> axis{};
  std::array<std::int32_t, Vorn_Constants::MAXDOF> start{};
};

// Reads the descriptor at `d` into `s`, stopping at the first value outside the layout. Repeated
// axes and overlapping runs are not rejected here.
inline bool read_runs(const TableLayout& t, Bytes image, std::size_t d, StoredRuns& s) {
  s.point_count = i32_at(image, d + t.point_count);
  // The count is bounded before blocks_for turns it into a number of blocks, which is the length
  // of each of the descriptor's runs.
  if (s.point_count < 0 || s.point_count > t.pool_values()) return false;
  const std::int64_t blocks = t.blocks_for(s.point_count);
  const auto run_fits = [&](std::int32_t start) {
    // `blocks` is 64-bit, so a start near the int32 maximum cannot overflow the sum. A run may end
    // exactly at the pool's end: with 10 pool blocks and 3 needed, start 7 fits and start 8 does
    // not.
    return start >= 0 && start + blocks <= static_cast<std::int64_t>(t.pool_blocks);
  };
  // A cam has a single run and no axis list, so it is presented as one run on axis 0, and later
  // code can use start[0].
  if (!t.trajectories) {
    s.runs = 1;
    s.axis[0] = 0;
    s.start[0] = i32_at(image, d + t.start_block);
    return run_fits(s.start[0]);
  }
  const std::int32_t axes = i32_at(image, d + t.axis_count);
  // This must come before the loop, since `axis` and `start` hold MAXDOF entries. Zero axes is
  // valid and leaves no runs.
  if (axes < 0 || axes > Vorn_Constants::MAXDOF) return false;
  s.runs = static_cast<std::size_t>(axes);
  for (std::size_t j = 0; j < s.runs; ++j) {
    s.axis[j] = i32_at(image, d + t.axis_id + 4 * j);
    s.start[j] = i32_at(image, d + t.axis_start_block + 4 * j);
    // The axis bound matters beyond this function: require_trajectories uses the value as an array
    // index.
    if (s.axis[j] < 0 || s.axis[j] >= Vorn_Constants::MAXDOF || !run_fits(s.start[j])) return false;
  }
  return true;
}

// Compares a record's description with the descriptor's raw bytes. Both lengths take part, so a
// description cut short at a zero byte would fail.
inline void require_description(const char* op, const TableLayout& t, Bytes image, std::size_t d,
                                const std::vector<std::uint8_t>& description) {
  const Bytes stored = image.subspan(d + t.description, t.description_size);
  require(std::equal(description.begin(), description.end(), stored.begin(), stored.end()), op,
          "a description differs from its 200 stored bytes");
}

// Checks an accepted trajectory table against the image, value by value.
inline void require_trajectories(const char* op, const TableLayout& t, Bytes image,
                                 const std::vector<ZelkTrajectoryData>& records) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ZelkTrajectoryData& r = records[i];
    const std::size_t d = t.descriptor(i);
    StoredRuns s;
    // The result is ignored because get_table has already required table_within_layout, which ran
    // the same read over these descriptors.
    read_runs(t, image, d, s);
    const std::string which = std::string("trajectory ") + std::to_string(i) + ": ";
    require(descriptor_fields_match(r, t, image, d), op, which + "a descriptor field differs");
    require_description(op, t, image, d, r.description);
    // The point loops below run over the record's own size, so without this check missing points
    // would go unnoticed.
    require(r.trajPoints.size() == static_cast<std::size_t>(s.point_count), op,
            which + "trajPoints does not hold point_count points");
    // A later slot naming the same axis is the one whose values the points hold.
    std::array<std::int64_t, Vorn_Constants::MAXDOF> slot_of{};
    // -1 marks an axis that no stored slot names.
    slot_of.fill(-1);
    // Slots are visited in ascending order, so a repeat overwrites: stored axes 2, 0, 2 give slot
    // 2 for axis 2, slot 1 for axis 0 and -1 for the others.
    for (std::size_t j = 0; j < s.runs; ++j)
      slot_of[static_cast<std::size_t>(s.axis[j])] = static_cast<std::int64_t>(j);
    for (std::size_t x = 0; x < slot_of.size(); ++x) {
      require(r.activeAxis[x] == (slot_of[x] >= 0), op, which + "activeAxis differs from the stored axis_id");
      for (std::size_t p = 0; p < r.trajPoints.size(); ++p) {
        // Inactive axes are checked too and must hold exactly 0.0 at every point. For an active
        // axis the slot gives the start block, and the layout turns that and the point number into
        // an offset.
        const double expected =
            slot_of[x] < 0
                ? 0.0
                : static_cast<double>(f32_at(
                      image,
                      t.value(static_cast<std::size_t>(s.start[static_cast<std::size_t>(slot_of[x])]), p)));
        // The message is put together only on a mismatch, not for each axis of each point.
        if (!same(r.trajPoints[p].posData[x], expected)) {
          broken(std::string(op) + ": " + which + std::string("point ") + std::to_string(p) + " axis " +
                 std::to_string(x) + " differs from the pool");
        }
      }
    }
  }
}

// Checks an accepted cam table in the way require_trajectories does, but each record has one run,
// so point p is compared directly with value p of the run at start[0].
inline void require_cams(const char* op, const TableLayout& t, Bytes image,
                         const std::vector<ZelkCamData>& records) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ZelkCamData& r = records[i];
    const std::size_t d = t.descriptor(i);
    StoredRuns s;
    read_runs(t, image, d, s);
    const std::string which = std::string("cam ") + std::to_string(i) + ": ";
    require(descriptor_fields_match(r, t, image, d), op, which + "a descriptor field differs");
    require_description(op, t, image, d, r.description);
    require(r.camPoints.size() == static_cast<std::size_t>(s.point_count), op,
            which + "camPoints does not hold point_count values");
    for (std::size_t p = 0; p < r.camPoints.size(); ++p) {
      if (!same(r.camPoints[p],
                static_cast<double>(f32_at(image, t.value(static_cast<std::size_t>(s.start[0]), p))))) {
        broken(std::string(op) + ": " + which + std::string("value ") + std::to_string(p) +
               " differs from the pool");
      }
    }
  }
}

// True when every stored count and run lies within the layout. A Get must
// refuse a table for which this is false; it may refuse more (runs that
// overlap, for instance).
inline bool table_within_layout(const TableLayout& t, Bytes image) {
  // The count is read with no size check, so the image must already reach t.end.
  const std::int32_t n = i32_at(image, t.count);
  if (n < 0 || static_cast<std::size_t>(n) > t.slots) return false;
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    StoredRuns s;
    if (!read_runs(t, image, t.descriptor(i), s)) return false;
  }
  return true;
}

// Runs the Get that `t` describes, one of four: trajectories or cams, each in a plain and a V113
// form. Both branches follow the same order: call, compare the outputs on refusal, then on success
// check the layout, the record count and the values.
inline Outcome get_table(const Logic& logic, const TableLayout& t, Bytes image) {
  const char* op = t.get_name;
  const bool v113 = t.kind == ImageKind::v113;
  Outcome outcome = Outcome::refused;
  // The size test comes first so that a short image is never read. This is worked out before the
  // call and independently of the Get's verdict.
  bool within = image.size() >= t.end && table_within_layout(t, image);
  if (t.trajectories) {
    const std::vector<ZelkTrajectoryData> before = sentinel_trajectories();
    std::vector<ZelkTrajectoryData> records = before;
    outcome = outcome_of(op, [&] {
      v113 ? logic.GetTrajectorySettingsV113(image, records) : logic.GetTrajectorySettings(image, records);
    });
    require_unchanged_on_refusal(outcome, op, before, records);
    if (outcome == Outcome::accepted) {
      // The rule runs one way: acceptance requires a table within its layout, but refusing one
      // that is within it raises nothing. The value checks depend on this, as they index the image
      // with the stored starts and axes.
      require(within, op, "a table outside its layout was accepted");
      // The count must match before the values are walked, since the walk goes by the number of
      // records and one too many would read a descriptor beyond the stored count.
      require(records.size() == static_cast<std::size_t>(i32_at(image, t.count)), op,
              "the records do not number traj_count");
      require_trajectories(op, t, image, records);
    }
  } else {
    const std::vector<ZelkCamData> before = sentinel_cams();
    std::vector<ZelkCamData> records = before;
    outcome = outcome_of(
        op, [&] { v113 ? logic.GetCamSettingsV113(image, records) : logic.GetCamSettings(image, records); });
    require_unchanged_on_refusal(outcome, op, before, records);
    if (outcome == Outcome::accepted) {
      // As for trajectories, this has to hold before require_cams follows the stored start blocks
      // into the pool.
      require(within, op, "a table outside its layout was accepted");
      require(records.size() == static_cast<std::size_t>(i32_at(image, t.count)), op,
              "the records do not number cam_count");
      require_cams(op, t, image, records);
    }
  }
  return outcome;
}

}  // namespace zelk::promise
