// Where the fields the checks read lie, from the public field catalogue.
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

#include "support/promise/bytes.hpp"

namespace zelk::promise {

// ---------------------------------------------------------------------------
// Where the fields lie, from the public catalogue.

inline std::size_t at(ImageKind kind, const std::string& name) { return find_field(kind, name).offset; }

// Searches one level of entries by exact name and returns the first match, so a field inside a
// block or record is found only when that entry's own members are passed. The reference points
// into the entries behind the span and is good only while they live. A missing name ends in
// broken(), which throws, so nothing is returned after the loop.
inline const FieldEntry& entry_of(std::span<const FieldEntry> entries, std::string_view name) {
  for (const FieldEntry& e : entries) {
    if (e.name == name) return e;
  }
  broken("the field catalogue has no entry \"" + std::string(name) + "\"");
}

// ---------------------------------------------------------------------------
// Where a record field lives, from its declaration (records.def's `stored`).

// The layout names that a field's `stored` lists, in order.
inline std::vector<std::string_view> stored_names(std::string_view stored) {
  std::vector<std::string_view> names;
  while (!stored.empty()) {
    const std::size_t space = stored.find(' ');
    names.push_back(stored.substr(0, space));
    stored = space == std::string_view::npos ? std::string_view{} : stored.substr(space + 1);
  }
  return names;
}

// One stored name's bytes in its image: the field `entry` (its type and its
// elements) in each of `records` records `record_stride` bytes apart from
// `offset`. A top-level field is one record; a member ("tavel_link.node_id")
// lies in every record of its records entry.
struct StoredPlace {
  const FieldEntry* entry = nullptr;
  bool factory = false;
  std::size_t offset = 0;
  std::size_t records = 1;
  std::size_t record_stride = 0;

  // The first byte of element `k` of record `r`.
  [[nodiscard]] std::size_t at(std::size_t r, std::size_t k) const {
    return offset + record_stride * r + entry->stride * k;
  }
};

inline StoredPlace stored_place(std::string_view name) {
  StoredPlace place;
  place.factory = name.starts_with("factory:");
  place.entry = stored_entry(name);
  if (place.entry == nullptr) broken("no layout holds the stored name \"" + std::string(name) + "\"");
  place.offset = place.entry->offset;
  const std::size_t dot = name.find('.');
  if (dot != std::string_view::npos) {
    const FieldEntry* parent = stored_entry(name.substr(0, dot));
    if (parent == nullptr) broken("no layout holds the records of \"" + std::string(name) + "\"");
    place.offset += parent->offset;
    place.records = parent->count;
    place.record_stride = parent->stride;
  }
  return place;
}

// One motion table: the current trajectory or cam table, or a block of the
// v1.13 combined image. Offsets are absolute; descriptor members relative.
struct TableLayout {
  ImageKind kind;
  bool trajectories;
  const char* get_name;
  const char* update_name;
  std::string prefix;  // "" or "traj_block." / "cam_block."
  std::size_t begin;   // first byte of the table
  std::size_t end;     // one past its last byte: the buffer the operations need
  std::size_t count;   // traj_count / cam_count
  std::size_t descriptors;
  std::size_t descriptor_size;
  std::span<const FieldEntry> descriptor_fields;  // a descriptor's members, offsets relative to it
  std::size_t slots;
  std::size_t pool;
  std::size_t pool_blocks;
  std::size_t block_values;
  std::size_t description;
  std::size_t description_size;
  // The descriptor members that place a record's values in the pool; the
  // record's own fields are found through its declaration.
  std::size_t point_count;
  std::size_t axis_count = 0;        // trajectory
  std::size_t axis_id = 0;           // trajectory
  std::size_t axis_start_block = 0;  // trajectory
  std::size_t start_block = 0;       // cam

  // Passing i equal to slots gives the end of the descriptor array, which the cleared-slot check
  // uses for an empty tail.
  [[nodiscard]] std::size_t descriptor(std::size_t i) const { return descriptors + descriptor_size * i; }
  // Takes a block index and a point index. A run is contiguous from its start block, so p may pass
  // block_values: with 8 values to a block, value(2, 9) is pool + 4 * 25.
  [[nodiscard]] std::size_t value(std::size_t start, std::size_t p) const {
    return pool + sizeof(float) * (start * block_values + p);
  }
  // Signed, so that it compares directly with signed point counts.
  [[nodiscard]] std::int64_t pool_values() const {
    return static_cast<std::int64_t>(pool_blocks * block_values);
  }
  // Rounds up to whole blocks. With 8 values to a block, 8 points take 1 block and 9 take 2; 0
  // points also take 1, since -1 / 8 truncates to 0. The cast keeps the division signed, without
  // which that -1 would wrap to a huge number.
  [[nodiscard]] std::int64_t blocks_for(std::int64_t points) const {
    return (points - 1) / static_cast<std::int64_t>(block_values) + 1;
  }
};

inline TableLayout table_layout(ImageKind kind, bool trajectories) {
  const bool v113 = kind == ImageKind::v113;
  TableLayout t{};
  t.kind = kind;
  t.trajectories = trajectories;
  t.get_name = trajectories ? (v113 ? "GetTrajectorySettingsV113" : "GetTrajectorySettings")
                            : (v113 ? "GetCamSettingsV113" : "GetCamSettings");
  t.update_name = trajectories ? (v113 ? "UpdateTrajectorySettingsV113" : "UpdateTrajectorySettings")
                               : (v113 ? "UpdateCamSettingsV113" : "UpdateCamSettings");
  std::span<const FieldEntry> entries = field_catalogue(kind);
  if (v113) {
    t.prefix = trajectories ? "traj_block." : "cam_block.";
    const FieldEntry& block = entry_of(entries, trajectories ? "traj_block" : "cam_block");
    t.begin = block.offset;
    t.end = block.offset + block.size();
    entries = block.members;
  } else {
    t.begin = 0;
    t.end = image_size(kind);
  }
  const std::string desc = t.prefix + (trajectories ? "traj_desc" : "cam_desc");
  t.count = at(kind, t.prefix + (trajectories ? "traj_count" : "cam_count"));
  const FieldEntry& descriptors = entry_of(entries, trajectories ? "traj_desc" : "cam_desc");
  t.descriptors = t.begin + descriptors.offset;
  t.descriptor_size = descriptors.stride;
  t.descriptor_fields = descriptors.members;
  t.slots = descriptors.count;
  const FieldEntry& pool = entry_of(entries, "point_pool");
  t.pool = t.begin + pool.offset;
  t.pool_blocks = pool.count;
  t.block_values = pool.members.front().count;
  const auto member = [&](const char* name) { return at(kind, desc + "[0]." + name) - t.descriptors; };
  const FieldEntry& description = entry_of(descriptors.members, "description");
  t.description = description.offset;
  t.description_size = description.size();
  t.point_count = member("point_count");
  if (trajectories) {
    t.axis_count = member("axis_count");
    t.axis_id = member("axis_id[0]");
    t.axis_start_block = member("axis_start_block[0]");
  } else {
    t.start_block = member("start_block");
  }
  return t;
}

// The user image fields that the Gets read and the Updates write.
struct UserLayout {
  std::size_t operation_mode, control_mode, tavel_count, glidon_count, xid_mode, sys_unit_type, fieldbus_type,
      system_sync_mode, fb_interface_type, fb_device_name, eip_address, finalize_word, glidon_type,
      glidon_init_x, glidon_init_y, default_z, default_rx, default_ry, default_rz, default_xy_accel,
      default_xy_speed, finalize_scalar, max_z_speed, max_rx_speed, max_ry_speed, max_rz_speed,
      cg_scaling_factor, max_estop_accel, layout_x_size, layout_y_size, tavel_grid_x, tavel_grid_y,
      tavel_link, gap_position, gap_pair, feedback_count, feedback_codes;
  std::size_t link_size, tvl_id, node_id, zone_id;  // within a tile link record
  // Element counts, unlike the offsets around them.
  std::size_t tile_slots, mover_slots, feedback_slots, config_words;
  // Factory image.
  std::size_t tavel_size, glidon_size_x, glidon_size_y, max_xy_accel, max_xy_speed, mover_shapes;

  // Passing tile_slots gives the end of the link array.
  [[nodiscard]] std::size_t link(std::size_t i) const { return tavel_link + link_size * i; }
};

// The catalogue is searched on the first call only; later calls return the same object, which
// lives until the program ends. If a lookup throws, the static stays uninitialised and the next
// call tries again.
inline const UserLayout& user_layout() {
  static const UserLayout layout = [] {
    constexpr ImageKind u = ImageKind::user;
    const auto entries = field_catalogue(u);
    const FieldEntry& link = entry_of(entries, "tavel_link");
    const FieldEntry& words = entry_of(link.members, "config_words");
    UserLayout l{};
    l.operation_mode = at(u, "operation_mode");
    l.control_mode = at(u, "control_mode");
    l.tavel_count = at(u, "tavel_count");
    l.glidon_count = at(u, "glidon_count");
    l.xid_mode = at(u, "xid_mode");
    l.sys_unit_type = at(u, "sys_unit_type");
    l.fieldbus_type = at(u, "fieldbus_type");
    l.system_sync_mode = at(u, "system_sync_mode");
    l.fb_interface_type = at(u, "fb_interface_type");
    l.fb_device_name = at(u, "fb_device_name");
    l.eip_address = at(u, "eip_address[0]");
    l.finalize_word = at(u, "finalize_word");
    l.glidon_type = at(u, "glidon_type[0]");
    l.glidon_init_x = at(u, "glidon_init_x[0]");
    l.glidon_init_y = at(u, "glidon_init_y[0]");
    l.default_z = at(u, "default_z");
    l.default_rx = at(u, "default_rx");
    l.default_ry = at(u, "default_ry");
    l.default_rz = at(u, "default_rz");
    l.default_xy_accel = at(u, "default_xy_accel");
    l.default_xy_speed = at(u, "default_xy_speed");
    l.finalize_scalar = at(u, "finalize_scalar");
    l.max_z_speed = at(u, "max_z_speed");
    l.max_rx_speed = at(u, "max_rx_speed");
    l.max_ry_speed = at(u, "max_ry_speed");
    l.max_rz_speed = at(u, "max_rz_speed");
    l.cg_scaling_factor = at(u, "cg_scaling_factor");
    l.max_estop_accel = at(u, "max_estop_accel");
    l.layout_x_size = at(u, "layout_x_size");
    l.layout_y_size = at(u, "layout_y_size");
    l.tavel_grid_x = at(u, "tavel_grid_x[0]");
    l.tavel_grid_y = at(u, "tavel_grid_y[0]");
    l.tavel_link = link.offset;
    l.gap_position = at(u, "gap_position");
    l.gap_pair = at(u, "gap_pair[0]");
    l.feedback_count = at(u, "feedback_count");
    l.feedback_codes = at(u, "feedback_codes[0]");
    l.link_size = link.stride;
    l.tvl_id = entry_of(link.members, "tvl_id").offset;
    l.node_id = entry_of(link.members, "node_id").offset;
    l.config_words = words.count;
    // The zone id is the last config word: with 3 words of stride 4 it lies 8 bytes past the
    // first. The count must be at least 1, or the subtraction wraps.
    l.zone_id = words.offset + words.stride * (words.count - 1);
    l.tile_slots = link.count;
    l.mover_slots = entry_of(entries, "glidon_type").count;
    l.feedback_slots = entry_of(entries, "feedback_codes").count;
    // The offsets from here on apply to the factory image and mean nothing in a user image.
    constexpr ImageKind f = ImageKind::factory;
    l.tavel_size = at(f, "tavel_size");
    l.glidon_size_x = at(f, "glidon_size_x[0]");
    l.glidon_size_y = at(f, "glidon_size_y[0]");
    l.max_xy_accel = at(f, "max_xy_accel");
    l.max_xy_speed = at(f, "max_xy_speed");
    l.mover_shapes = entry_of(field_catalogue(f), "glidon_size_x").count;
    return l;
  }();
  return layout;
}

}  // namespace zelk::promise
