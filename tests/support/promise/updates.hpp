// The checks of every Update.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
#include <zelk/zelk.hpp>

#include "support/promise/gets.hpp"

namespace zelk::promise {

// ---------------------------------------------------------------------------
// Updates. Each runs on the caller's image and compares it, afterwards, with
// a copy taken before: unchanged after a refusal, and after a success changed
// only where the operation writes, reading back through the Get.

struct Range {
  std::size_t offset;
  std::size_t size;
};

inline void require_unchanged_outside(const char* op, Bytes before, Bytes after, std::vector<Range> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.offset < b.offset; });
  std::size_t from = 0;
  const auto compare_to = [&](std::size_t to) {
    if (to > from && std::memcmp(before.data() + from, after.data() + from, to - from) != 0) {
      std::size_t i = from;
      while (before[i] == after[i]) ++i;
      broken(std::string(op) + std::string(": byte ") + std::to_string(i) +
             " changed outside the fields it writes");
    }
  };
  for (const Range& r : ranges) {
    compare_to(r.offset);
    from = std::max(from, r.offset + r.size);
  }
  compare_to(before.size());
}

// Whether every whole number of `record` that its Update stores fits the
// layout field that holds it (an int32 value in an int16 field may not).
template <class Record>
bool fits_its_fields(const Record& record) {
  bool fits = true;
  for_each_member(record, [&](const RecordField& field, const auto& member) {
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::int32_t>) {
      if (!field.stored_by_update() || field.stored.empty()) return;
      const FieldEntry* entry = stored_entry(field.stored.substr(0, field.stored.find(' ')));
      if (entry == nullptr || entry->type == FieldType::record) return;
      const FieldTypeInfo& type = field_type_info(entry->type);
      fits = fits && (!type.is_integer() || (member >= type.minimum && member <= type.maximum));
    }
  });
  return fits;
}

// The bytes that the Update of `Record` stores its fields in, by the
// declaration: each layout field that a stored field names, in every record
// of a records entry for a member.
template <class Record>
std::vector<Range> declared_ranges() {
  std::vector<Range> ranges;
  for (const RecordField& field : record_traits<Record>::fields) {
    if (!field.stored_by_update()) continue;
    for (const std::string_view name : stored_names(field.stored)) {
      const StoredPlace place = stored_place(name);
      for (std::size_t r = 0; r < place.records; ++r) ranges.push_back({place.at(r, 0), place.entry->size()});
    }
  }
  return ranges;
}

template <class... Records>
std::vector<Range> declared_ranges_of() {
  std::vector<Range> ranges;
  (
      [&] {
        const std::vector<Range> more = declared_ranges<Records>();
        ranges.insert(ranges.end(), more.begin(), more.end());
      }(),
      ...);
  return ranges;
}

template <class T>
struct is_word_array : std::false_type {};
template <std::size_t n>
struct is_word_array<std::array<std::int32_t, n>> : std::true_type {};

// Whether `value`, a scalar of a record, lies at `offset` as its Update
// stores it in a layout field of `type`.
template <class T>
bool stored_as(const RecordField& field, const T& value, Bytes image, std::size_t offset, FieldType type) {
  if constexpr (std::is_same_v<T, std::int32_t>) {
    return whole_at(image, offset, type) == value;
  } else if constexpr (std::is_same_v<T, double>) {
    if (type == FieldType::float32) return same_f32(f32_at(image, offset), static_cast<float>(value));
    return same(f64_at(image, offset), field.transfer == RecordTransfer::per_mille ? value / 1000.0 : value);
  } else {
    return false;
  }
}

// The first field of `record` that its Update stored in one layout field
// and that does not lie there as given ("" when all do): a value in every
// slot of its field (a setting shared by all slots) or, for the `index`th
// record of a sequence, in its own slot or record; a fixed array element by
// element. Fields stored in several layout fields are checked by hand.
template <class Record>
std::string first_misstored(const Record& record, Bytes image, std::optional<std::size_t> index = {}) {
  std::string differs;
  for_each_member(record, [&](const RecordField& field, const auto& member) {
    if (!differs.empty() || !field.stored_by_update() || field.stored.empty() ||
        field.stored.find(' ') != std::string_view::npos) {
      return;
    }
    const StoredPlace place = stored_place(field.stored);
    const FieldType type = place.entry->type;
    const std::size_t record_at = index && place.records > 1 ? *index : 0;
    using T = std::decay_t<decltype(member)>;
    bool ok = true;
    if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, double>) {
      if (index && place.records == 1) {
        ok = stored_as(field, member, image, place.at(0, *index), type);
      } else {
        for (std::size_t k = 0; ok && k < place.entry->count; ++k)
          ok = stored_as(field, member, image, place.at(record_at, k), type);
      }
    } else if constexpr (is_word_array<T>::value) {
      ok = member.size() == place.entry->count;
      for (std::size_t k = 0; ok && k < member.size(); ++k)
        ok = stored_as(field, member[k], image, place.at(record_at, k), type);
    }
    if (!ok) differs = std::string(field.name);
  });
  return differs;
}

// What the Get gives back after an Update of `given`, for the fields that
// the declaration moves plainly: unchanged, per_mille and float32 as their
// round trip, read_only from the image it is read from (`user` as the Update
// found it, or `factory`), a truncated byte sequence at its extent. The
// other fields keep the given values, for the caller to set.
template <class Record>
Record expected_read_back(const Record& given, Bytes user = {}, Bytes factory = {}) {
  Record e = given;
  for_each_member(e, [&](const RecordField& field, auto& member) {
    using T = std::decay_t<decltype(member)>;
    if constexpr (std::is_same_v<T, double>) {
      constexpr double kMilli = 1000.0;
      if (field.transfer == RecordTransfer::per_mille) member = (member / kMilli) * kMilli;
      if (field.transfer == RecordTransfer::float32) member = through_f32(member);
    } else if constexpr (std::is_same_v<T, std::vector<double>>) {
      if (field.transfer == RecordTransfer::float32)
        std::transform(member.begin(), member.end(), member.begin(), through_f32);
    } else if constexpr (std::is_same_v<T, std::vector<Zelk7DofData>>) {
      if (field.transfer == RecordTransfer::float32) {
        for (Zelk7DofData& point : member)
          std::transform(point.posData.begin(), point.posData.end(), point.posData.begin(), through_f32);
      }
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
      if (field.transfer == RecordTransfer::truncated) member.resize(field.extent, 0);
    }
    if (field.transfer == RecordTransfer::read_only && is_plain(field)) {
      const StoredPlace place = stored_place(field.stored);
      const Bytes image = place.factory ? factory : user;
      if constexpr (std::is_same_v<T, std::int32_t>)
        member = whole_at(image, place.at(0, 0), place.entry->type);
      if constexpr (std::is_same_v<T, double>) {
        const std::size_t at = place.at(0, 0);
        member = place.entry->type == FieldType::float32 ? static_cast<double>(f32_at(image, at))
                                                         : f64_at(image, at);
      }
    }
  });
  return e;
}

// Runs `update` on `image`; a refusal must leave it byte for byte as it was.
template <class F>
Outcome run_update(const char* op, std::span<std::uint8_t> image, std::vector<std::uint8_t>& before,
                   F&& update) {
  // The copy must be taken before the call. It belongs to the caller, which uses it after a
  // success as the reference for untouched bytes and for the Update's inputs.
  before.assign(image.begin(), image.end());
  // An exception that outcome_of does not count as a refusal passes through here, so no image
  // comparison follows it.
  const Outcome outcome = outcome_of(op, update);
  if (outcome == Outcome::refused) {
    require(std::equal(before.begin(), before.end(), image.begin()), op,
            "a refused Update changed its image");
  }
  return outcome;
}

inline Outcome update_system_settings(const Logic& logic, std::span<std::uint8_t> user,
                                      const ZelkSysConfig& s) {
  constexpr const char* op = "UpdateSystemSettings";
  std::vector<std::uint8_t> before;
  const Outcome outcome = run_update(op, user, before, [&] { logic.UpdateSystemSettings(user, s); });
  if (outcome == Outcome::refused) {
    require(user.size() < image_size(ImageKind::user) || !fits_its_fields(s), op,
            "a whole user image was refused");
    return outcome;
  }
  require(fits_its_fields(s), op, "a value beyond its field's range was stored");
  require_unchanged_outside(op, before, user, declared_ranges<ZelkSysConfig>());
  const std::string misstored = first_misstored(s, user);
  require(misstored.empty(), op, misstored + " does not lie in the image as given");
  ZelkSysConfig expected = s;
  expected.XScanMode = 3;
  expected.EIPAddress = s.EIPAddress.size() >= 4
                            ? std::vector<std::int32_t>(s.EIPAddress.begin(), s.EIPAddress.begin() + 4)
                            : std::vector<std::int32_t>(4, 0);
  ZelkSysConfig read = s;
  logic.GetSystemSettings(user, read);
  require(same(read, expected), op, "the settings do not read back as stored");
  return outcome;
}

inline Outcome update_glidon_settings(const Logic& logic, std::span<std::uint8_t> user, Bytes factory,
                                      const ZelkGlidonConfig& g) {
  constexpr const char* op = "UpdateGlidonSettings";
  const UserLayout& l = user_layout();
  std::vector<std::uint8_t> before;
  const Outcome outcome = run_update(op, user, before, [&] { logic.UpdateGlidonSettings(user, g); });
  if (outcome == Outcome::refused) {
    require(user.size() < image_size(ImageKind::user) || !fits_its_fields(g), op,
            "a whole user image was refused");
    return outcome;
  }
  require(fits_its_fields(g), op, "a value beyond its field's range was stored");
  require_unchanged_outside(op, before, user, declared_ranges<ZelkGlidonConfig>());
  const std::string misstored = first_misstored(g, user);
  require(misstored.empty(), op, misstored + " does not lie in the image as given");
  // MaxRxySpeed, one value for both rotations, is stored for each.
  require(
      same(f64_at(user, l.max_rx_speed), g.MaxRxySpeed) && same(f64_at(user, l.max_ry_speed), g.MaxRxySpeed),
      op, "max_rx_speed or max_ry_speed differs from MaxRxySpeed");
  const ZelkGlidonConfig expected = expected_read_back(g, before, factory);
  ZelkGlidonConfig read;
  logic.GetGlidonSettings(user, factory, read);
  require(same(read, expected), op, "the settings do not read back as stored");
  return outcome;
}

inline Outcome update_tavel_layout(const Logic& logic, std::span<std::uint8_t> user,
                                   const ZelkTavelLayoutBase& base,
                                   std::span<const ZelkTavelGridPosition> tiles,
                                   std::span<const ZelkTavelLinkParams> links) {
  constexpr const char* op = "UpdateTavelLayout";
  const UserLayout& l = user_layout();
  const std::int32_t n = base.tavelCount;
  const auto count = static_cast<std::size_t>(std::max(n, 0));
  std::vector<std::uint8_t> before;
  const Outcome outcome =
      run_update(op, user, before, [&] { logic.UpdateTavelLayout(user, base, tiles, links); });
  const bool fits = user.size() >= image_size(ImageKind::user) && count <= l.tile_slots &&
                    tiles.size() >= count && links.size() >= count;
  if (outcome == Outcome::refused) {
    require(!fits, op, "a layout that fits its slots was refused");
    return outcome;
  }
  require(fits, op, "a layout beyond its slots or sequences was accepted");
  require_unchanged_outside(
      op, before, user,
      declared_ranges_of<ZelkTavelLayoutBase, ZelkTavelGridPosition, ZelkTavelLinkParams>());
  // gapXPosition is read from gap_position, which the Update leaves as it was.
  require(std::equal(before.begin() + static_cast<std::ptrdiff_t>(l.gap_position),
                     before.begin() + static_cast<std::ptrdiff_t>(l.gap_position + 4),
                     user.begin() + static_cast<std::ptrdiff_t>(l.gap_position)),
          op, "gap_position changed");
  const std::string misstored = first_misstored(base, user);
  require(misstored.empty(), op, "basicInfo: " + misstored + " does not lie in the image as given");
  for (std::size_t i = 0; i < count; ++i) {
    const std::string tile = first_misstored(tiles[i], user, i);
    require(tile.empty(), op,
            "tile " + std::to_string(i) + ": " + tile + " does not lie in the image as given");
  }
  const auto gap = static_cast<float>(base.gapXPosition);
  require(same_f32(f32_at(user, l.gap_pair), gap) && same_f32(f32_at(user, l.gap_pair + 4), gap), op,
          "gap_pair does not hold gapXPosition as float32");
  require(all_zero(user, l.tavel_grid_x + 4 * count, 4 * (l.tile_slots - count)) &&
              all_zero(user, l.tavel_grid_y + 4 * count, 4 * (l.tile_slots - count)) &&
              all_zero(user, l.link(count), l.link_size * (l.tile_slots - count)),
          op, "slots past tavelCount are not cleared");
  ZelkTavelLayoutBase read_base;
  std::vector<ZelkTavelGridPosition> read;
  if (n < 0) {
    require(outcome_of("GetTavelLayout", [&] { logic.GetTavelLayout(user, read_base, read); }) ==
                Outcome::refused,
            op, "a negative tavelCount reads back");
    return outcome;
  }
  logic.GetTavelLayout(user, read_base, read);
  ZelkTavelLayoutBase expected_base = expected_read_back(base);
  expected_base.gapXPosition = static_cast<double>(f32_at(before, l.gap_position));
  require(same(read_base, expected_base), op, "basicInfo does not read back as stored");
  require(read.size() == count, op, "the tiles do not read back as stored");
  std::int32_t master = 1;
  for (std::size_t r = 0; r < count; ++r) {
    if (links[r].nodeID == 0) {
      master = links[r].tvlID;
      break;
    }
  }
  // The word each link record stores at its zone id; a tile takes that of the
  // last record naming it.
  std::vector<std::int32_t> zones(count, 0);
  for (std::size_t r = 0; r < count; ++r) {
    std::int32_t word = links[r].data.back();
    for (std::size_t t = 0; t < count; ++t) {
      if (tiles[t].Logic_ID == links[r].tvlID) {
        word = tiles[t].ZoneXID;
        break;
      }
    }
    ZelkTavelLinkParams stored = links[r];
    stored.data.back() = word;
    const std::string link = first_misstored(stored, user, r);
    require(link.empty(), op,
            "link record " + std::to_string(r) + ": " + link + " does not lie in the image as given");
    const std::int32_t id = links[r].tvlID;
    if (id >= 1 && static_cast<std::size_t>(id) <= count) zones[static_cast<std::size_t>(id) - 1] = word;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto id = static_cast<std::int32_t>(i) + 1;
    // The fields a Get derives, by their rules; the rest as the declaration moves them.
    ZelkTavelGridPosition expected = expected_read_back(tiles[i]);
    expected.IsMasterNode = master == id;
    expected.ClusterID = 1;
    expected.Logic_ID = id;
    expected.ZoneXID = zones[i];
    require(same(read[i], expected), op,
            std::string("tile ") + std::to_string(i) + " does not read back as stored");
  }
  return outcome;
}

// Also covers an empty list, for which every code slot must be zero and the Get must return
// nothing.
inline Outcome update_feedback_settings(const Logic& logic, std::span<std::uint8_t> user,
                                        std::span<const std::int32_t> codes) {
  constexpr const char* op = "UpdateFeedbackSettings";
  const UserLayout& l = user_layout();
  std::vector<std::uint8_t> before;
  const Outcome outcome = run_update(op, user, before, [&] { logic.UpdateFeedbackSettings(user, codes); });
  const bool fits = user.size() >= image_size(ImageKind::user) && codes.size() <= l.feedback_slots;
  if (outcome == Outcome::refused) {
    require(!fits, op, "a list that fits the slots was refused");
    return outcome;
  }
  require(fits, op, "a list beyond the slots was accepted");
  // A single range spans the count and all code slots, which relies on the codes following the
  // count directly.
  require_unchanged_outside(op, before, user, {{l.feedback_count, 4 + 4 * l.feedback_slots}});
  require(all_zero(user, l.feedback_codes + 4 * codes.size(), 4 * (l.feedback_slots - codes.size())), op,
          "slots past the list are not cleared");
  std::vector<std::int32_t> read;
  logic.GetFeedbackSettings(user, read);
  // Given both ends of both sequences, std::equal also fails when the lengths differ.
  require(std::equal(read.begin(), read.end(), codes.begin(), codes.end()), op,
          "the list does not read back");
  return outcome;
}

// The Update's inputs are fields of the image itself, so the expected positions are computed from
// the copy taken before the call.
inline Outcome finalize_user_settings(const Logic& logic, std::span<std::uint8_t> user, double tavel_size) {
  constexpr const char* op = "FinalizeUserSettings";
  const UserLayout& l = user_layout();
  std::vector<std::uint8_t> before;
  const Outcome outcome = run_update(op, user, before, [&] { logic.FinalizeUserSettings(user, tavel_size); });
  // A short image is settled first because the field reads below need a whole one.
  if (user.size() < image_size(ImageKind::user)) {
    require(outcome == Outcome::refused, op, "a short user image was accepted");
    return outcome;
  }
  const std::int32_t movers = i32_at(before, l.glidon_count);
  if (outcome == Outcome::refused) {
    // The comparison is signed, so a negative mover count lies within the slots: it must be
    // accepted, and it places no mover.
    require(movers > static_cast<std::int32_t>(l.mover_slots), op,
            "a mover count within the slots was refused");
    return outcome;
  }
  require(movers <= static_cast<std::int32_t>(l.mover_slots), op,
          "a mover count beyond the slots was accepted");
  // The last range, 16 bytes per slot, covers the x and y doubles together and relies on
  // glidon_init_y following glidon_init_x directly.
  require_unchanged_outside(
      op, before, user,
      {{l.finalize_word, 4}, {l.finalize_scalar, 8}, {l.glidon_init_x, 16 * l.mover_slots}});
  require(same(f64_at(user, l.finalize_scalar), 10.0) && i32_at(user, l.finalize_word) == 0, op,
          "the fixed fields differ");
  const std::int32_t tiles = i32_at(before, l.tavel_count);
  // One mover goes on each tile only if the first glidon_type slot and operation_mode are both
  // nonzero; otherwise four share a tile.
  const bool one_per_tile = i32_at(before, l.glidon_type) != 0 && i32_at(before, l.operation_mode) != 0;
  const double near = tavel_size * 0.25;
  // The products are compared bit for bit, so the order of multiplication matters: a quarter
  // first, then times three.
  const double far = (tavel_size * 0.25) * 3.0;
  // Offsets of a tile's four movers. With a tile size of 240, near is 60 and far is 180, giving
  // (60, 60), (180, 180), (180, 60) and (60, 180) in that order.
  const std::array<double, 4> dx{near, far, far, near};
  const std::array<double, 4> dy{near, far, near, far};
  // Visits all slots: those past the mover count must hold zero positions.
  for (std::size_t i = 0; i < l.mover_slots; ++i) {
    double x = 0.0;
    double y = 0.0;
    if (static_cast<std::int64_t>(i) < movers) {
      if (!one_per_tile) {
        // Movers fill tiles in groups of four: mover 6 is on tile 1 with offsets dx[2] and dy[2].
        const std::size_t t = i / 4;
        x = static_cast<double>(i32_at(before, l.tavel_grid_x + 4 * t)) * tavel_size + dx[i % 4];
        y = static_cast<double>(i32_at(before, l.tavel_grid_y + 4 * t)) * tavel_size + dy[i % 4];
      } else if (static_cast<std::int64_t>(i) < tiles) {
        // The tile's centre: grid position 2 with a tile size of 240 gives 2 * 240 + 120 = 600.
        // Movers beyond the tile count skip this branch and stay at zero.
        x = static_cast<double>(i32_at(before, l.tavel_grid_x + 4 * i)) * tavel_size + tavel_size * 0.5;
        y = static_cast<double>(i32_at(before, l.tavel_grid_y + 4 * i)) * tavel_size + tavel_size * 0.5;
      }
    }
    require(same(f64_at(user, l.glidon_init_x + 8 * i), x) && same(f64_at(user, l.glidon_init_y + 8 * i), y),
            op, std::string("mover ") + std::to_string(i) + " is not where the tile grid puts it");
  }
  return outcome;
}

// What an Update of `records` stores: the count after the pool-full stop.
template <class Record>
std::size_t expected_stored(const TableLayout& t, std::size_t n, std::span<const Record> records) {
  // Runs over all records, since they share one pool.
  std::int64_t blocks = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Record& r = records[i];
    std::int64_t points = 0;
    std::size_t runs = 1;
    if constexpr (std::is_same_v<Record, ZelkTrajectoryData>) {
      points = static_cast<std::int64_t>(r.trajPoints.size());
      // A trajectory takes one run of blocks per active axis, so one without active axes takes
      // none. A cam always takes a single run.
      runs = static_cast<std::size_t>(std::count(r.activeAxis.begin(), r.activeAxis.end(), true));
    } else {
      points = static_cast<std::int64_t>(r.camPoints.size());
    }
    for (std::size_t k = 0; k < runs; ++k) {
      blocks += t.blocks_for(points);
      // A record that does not fit entirely is not counted, nor are those after it. In a pool of
      // 10 blocks, three cams of 4 blocks reach 4, 8 and 12, so 2 are stored; filling the pool
      // exactly still fits.
      if (blocks > static_cast<std::int64_t>(t.pool_blocks)) return i;
    }
  }
  return n;
}

// What a Get of the table gives back for a stored record: the declaration's
// round trip, and no values for the axes it does not store.
inline ZelkTrajectoryData read_back(const ZelkTrajectoryData& r) {
  ZelkTrajectoryData e = expected_read_back(r);
  for (Zelk7DofData& point : e.trajPoints) {
    for (std::size_t x = 0; x < e.activeAxis.size(); ++x) {
      if (!e.activeAxis[x]) point.posData[x] = 0.0;
    }
  }
  return e;
}

inline ZelkCamData read_back(const ZelkCamData& r) { return expected_read_back(r); }

template <class Record>
Outcome update_table(const Logic& logic, const TableLayout& t, std::span<std::uint8_t> image,
                     std::int32_t count, std::span<const Record> records) {
  const char* op = t.update_name;
  const bool v113 = t.kind == ImageKind::v113;
  std::vector<std::uint8_t> before;
  const Outcome outcome = run_update(op, image, before, [&] {
    if constexpr (std::is_same_v<Record, ZelkTrajectoryData>) {
      v113 ? logic.UpdateTrajectorySettingsV113(image, count, records)
           : logic.UpdateTrajectorySettings(image, count, records);
    } else {
      v113 ? logic.UpdateCamSettingsV113(image, count, records)
           : logic.UpdateCamSettings(image, count, records);
    }
  });
  const auto n = static_cast<std::size_t>(std::max(count, 0));
  bool fits = image.size() >= t.end && n <= t.slots && records.size() >= n;
  for (std::size_t i = 0; fits && i < n; ++i) {
    if constexpr (std::is_same_v<Record, ZelkTrajectoryData>) {
      fits = static_cast<std::int64_t>(records[i].trajPoints.size()) <= t.pool_values();
    }
  }
  if (outcome == Outcome::refused) {
    require(!fits, op, "records that fit the table were refused");
    return outcome;
  }
  require(fits, op, "records beyond the table were accepted");
  require_unchanged_outside(op, before, image, {{t.count, 4}, {t.descriptors, t.end - t.descriptors}});
  const std::size_t stored = expected_stored(t, n, records);
  const std::int32_t stored_count = i32_at(image, t.count);
  require(stored_count == (stored == n ? count : static_cast<std::int32_t>(stored)), op,
          "the stored count is not the count given, cut at the pool-full stop");
  // Past the stored records (and the one the pool-full stop left) the descriptors are clear.
  const std::size_t touched = std::min(stored + 1, std::min(n, t.slots));
  require(all_zero(image, t.descriptor(touched), t.descriptor_size * (t.slots - touched)), op,
          "descriptors past the records are not cleared");
  if (count < 0) {
    require(outcome_of(t.get_name,
                       [&] {
                         std::vector<Record> read;
                         if constexpr (std::is_same_v<Record, ZelkTrajectoryData>) {
                           v113 ? logic.GetTrajectorySettingsV113(image, read)
                                : logic.GetTrajectorySettings(image, read);
                         } else {
                           v113 ? logic.GetCamSettingsV113(image, read) : logic.GetCamSettings(image, read);
                         }
                       }) == Outcome::refused,
            op, "a negative count reads back");
    return outcome;
  }
  std::vector<Record> read;
  if constexpr (std::is_same_v<Record, ZelkTrajectoryData>) {
    v113 ? logic.GetTrajectorySettingsV113(image, read) : logic.GetTrajectorySettings(image, read);
  } else {
    v113 ? logic.GetCamSettingsV113(image, read) : logic.GetCamSettings(image, read);
  }
  require(read.size() == stored, op, "the records read back do not number those stored");
  for (std::size_t i = 0; i < stored; ++i) {
    require(same(read[i], read_back(records[i])), op,
            std::string("record ") + std::to_string(i) + " does not read back as given");
  }
  return outcome;
}

}  // namespace zelk::promise
