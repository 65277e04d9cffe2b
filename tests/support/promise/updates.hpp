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

// The bytes of the user image that the Update of a value record stores its
// fields in, by the declaration.
template <class Record>
std::vector<Range> declared_ranges() {
  std::vector<Range> ranges;
  for (const RecordField& field : record_traits<Record>::fields) {
    if (!field.stored_by_update()) continue;
    for (std::string_view rest = field.stored; !rest.empty();) {
      const std::size_t space = rest.find(' ');
      const FieldEntry* entry = stored_entry(rest.substr(0, space));
      if (entry != nullptr) ranges.push_back({entry->offset, entry->size()});
      rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    }
  }
  return ranges;
}

// Runs `update` on `image`; a refusal must leave it byte for byte as it was.
template <class F>
Outcome run_update(const char* op, std::span<std::uint8_t> image, std::vector<std::uint8_t>& before,
                   F&& update) {
  before.assign(image.begin(), image.end());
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
  require_unchanged_outside(op, before, user,
                            {{l.glidon_count, 4},
                             {l.glidon_type, 4 * l.mover_slots},
                             {l.default_z, 32},
                             {l.max_z_speed, 32},
                             {l.cg_scaling_factor, 4},
                             {l.max_estop_accel, 8}});
  for (std::size_t k = 0; k < l.mover_slots; ++k) {
    require(i32_at(user, l.glidon_type + 4 * k) == g.GlidonType, op, "a glidon_type slot differs");
  }
  require(same(f64_at(user, l.max_rx_speed), g.MaxRxySpeed), op, "max_rx_speed differs from MaxRxySpeed");
  constexpr double kMilli = 1000.0;
  ZelkGlidonConfig expected = g;
  expected.DefaultZmm = (g.DefaultZmm / kMilli) * kMilli;
  expected.DefaultRXmr = (g.DefaultRXmr / kMilli) * kMilli;
  expected.DefaultRYmr = (g.DefaultRYmr / kMilli) * kMilli;
  expected.DefaultRZmr = (g.DefaultRZmr / kMilli) * kMilli;
  expected.DefaultXYAccelRO = f64_at(before, l.default_xy_accel);
  expected.DefaultXYSpeedRO = f64_at(before, l.default_xy_speed);
  expected.MaxXYAccelRO = f64_at(factory, l.max_xy_accel);
  expected.MaxXYSpeedRO = f64_at(factory, l.max_xy_speed);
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
  const std::size_t grid_bytes = 4 * l.tile_slots;
  require_unchanged_outside(op, before, user,
                            {{l.tavel_count, 4},
                             {l.layout_x_size, 8},
                             {l.tavel_grid_x, grid_bytes},
                             {l.tavel_grid_y, grid_bytes},
                             {l.tavel_link, l.link_size * l.tile_slots},
                             {l.gap_pair, 8}});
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
  require(read_base.tavelCount == n && read_base.layoutXSize == base.layoutXSize &&
              read_base.layoutYSize == base.layoutYSize &&
              same(read_base.gapXPosition, static_cast<double>(f32_at(before, l.gap_position))),
          op, "basicInfo does not read back as stored");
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
    require(i32_at(user, l.link(r) + l.zone_id) == word, op, "a link record's zone id differs");
    const std::int32_t id = links[r].tvlID;
    if (id >= 1 && static_cast<std::size_t>(id) <= count) zones[static_cast<std::size_t>(id) - 1] = word;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto id = static_cast<std::int32_t>(i) + 1;
    const ZelkTavelGridPosition expected{
        tiles[i].TavelXGridPosition, tiles[i].TavelYGridPosition, master == id, 1, id, zones[i]};
    require(same(read[i], expected), op,
            std::string("tile ") + std::to_string(i) + " does not read back as stored");
  }
  return outcome;
}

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
  require_unchanged_outside(op, before, user, {{l.feedback_count, 4 + 4 * l.feedback_slots}});
  require(all_zero(user, l.feedback_codes + 4 * codes.size(), 4 * (l.feedback_slots - codes.size())), op,
          "slots past the list are not cleared");
  std::vector<std::int32_t> read;
  logic.GetFeedbackSettings(user, read);
  require(std::equal(read.begin(), read.end(), codes.begin(), codes.end()), op,
          "the list does not read back");
  return outcome;
}

inline Outcome finalize_user_settings(const Logic& logic, std::span<std::uint8_t> user, double tavel_size) {
  constexpr const char* op = "FinalizeUserSettings";
  const UserLayout& l = user_layout();
  std::vector<std::uint8_t> before;
  const Outcome outcome = run_update(op, user, before, [&] { logic.FinalizeUserSettings(user, tavel_size); });
  if (user.size() < image_size(ImageKind::user)) {
    require(outcome == Outcome::refused, op, "a short user image was accepted");
    return outcome;
  }
  const std::int32_t movers = i32_at(before, l.glidon_count);
  if (outcome == Outcome::refused) {
    require(movers > static_cast<std::int32_t>(l.mover_slots), op,
            "a mover count within the slots was refused");
    return outcome;
  }
  require(movers <= static_cast<std::int32_t>(l.mover_slots), op,
          "a mover count beyond the slots was accepted");
  require_unchanged_outside(
      op, before, user,
      {{l.finalize_word, 4}, {l.finalize_scalar, 8}, {l.glidon_init_x, 16 * l.mover_slots}});
  require(same(f64_at(user, l.finalize_scalar), 10.0) && i32_at(user, l.finalize_word) == 0, op,
          "the fixed fields differ");
  const std::int32_t tiles = i32_at(before, l.tavel_count);
  const bool one_per_tile = i32_at(before, l.glidon_type) != 0 && i32_at(before, l.operation_mode) != 0;
  const double near = tavel_size * 0.25;
  const double far = (tavel_size * 0.25) * 3.0;
  const std::array<double, 4> dx{near, far, far, near};
  const std::array<double, 4> dy{near, far, near, far};
  for (std::size_t i = 0; i < l.mover_slots; ++i) {
    double x = 0.0;
    double y = 0.0;
    if (static_cast<std::int64_t>(i) < movers) {
      if (!one_per_tile) {
        const std::size_t t = i / 4;
        x = static_cast<double>(i32_at(before, l.tavel_grid_x + 4 * t)) * tavel_size + dx[i % 4];
        y = static_cast<double>(i32_at(before, l.tavel_grid_y + 4 * t)) * tavel_size + dy[i % 4];
      } else if (static_cast<std::int64_t>(i) < tiles) {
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
  std::int64_t blocks = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Record& r = records[i];
    std::int64_t points = 0;
    std::size_t runs = 1;
    if constexpr (std::is_same_v<Record, ZelkTrajectoryData>) {
      points = static_cast<std::int64_t>(r.trajPoints.size());
      runs = static_cast<std::size_t>(std::count(r.activeAxis.begin(), r.activeAxis.end(), true));
    } else {
      points = static_cast<std::int64_t>(r.camPoints.size());
    }
    for (std::size_t k = 0; k < runs; ++k) {
      blocks += t.blocks_for(points);
      if (blocks > static_cast<std::int64_t>(t.pool_blocks)) return i;
    }
  }
  return n;
}

inline std::vector<std::uint8_t> stored_description(const TableLayout& t,
                                                    const std::vector<std::uint8_t>& given) {
  std::vector<std::uint8_t> d(t.description_size, 0);
  std::copy_n(given.begin(), std::min(given.size(), d.size()), d.begin());
  return d;
}

inline ZelkTrajectoryData read_back(const TableLayout& t, const ZelkTrajectoryData& r) {
  ZelkTrajectoryData e;
  e.trajID = r.trajID;
  e.timeIntervalSecs = through_f32(r.timeIntervalSecs);
  e.motionAxisMode = r.motionAxisMode;
  e.activeAxis = r.activeAxis;
  e.description = stored_description(t, r.description);
  e.trajPoints.resize(r.trajPoints.size());
  for (std::size_t p = 0; p < r.trajPoints.size(); ++p) {
    for (std::size_t x = 0; x < e.activeAxis.size(); ++x) {
      if (e.activeAxis[x]) e.trajPoints[p].posData[x] = through_f32(r.trajPoints[p].posData[x]);
    }
  }
  return e;
}

inline ZelkCamData read_back(const TableLayout& t, const ZelkCamData& r) {
  ZelkCamData e;
  e.camID = r.camID;
  e.posIntervalm = through_f32(r.posIntervalm);
  e.accelFactor = through_f32(r.accelFactor);
  e.velFactor = through_f32(r.velFactor);
  e.description = stored_description(t, r.description);
  e.camPoints.resize(r.camPoints.size());
  std::transform(r.camPoints.begin(), r.camPoints.end(), e.camPoints.begin(), through_f32);
  return e;
}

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
    require(same(read[i], read_back(t, records[i])), op,
            std::string("record ") + std::to_string(i) + " does not read back as given");
  }
  return outcome;
}

}  // namespace zelk::promise
