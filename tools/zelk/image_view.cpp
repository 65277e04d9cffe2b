#include "image_view.hpp"

namespace zelk::cli {
namespace {

Field at(std::size_t offset, FieldType type) {
  return {{}, offset, type, type == FieldType::float64 ? sizeof(double) : sizeof(float), true};
}

TableView view(bool trajectories, std::string prefix, std::size_t base, std::span<const FieldEntry> entries) {
  const FieldEntry& descriptors = entry_named(entries, trajectories ? "traj_desc" : "cam_desc");
  const FieldEntry& pool = entry_named(entries, "point_pool");
  return {trajectories,
          std::move(prefix),
          base + entry_named(entries, trajectories ? "traj_count" : "cam_count").offset,
          base + descriptors.offset,
          descriptors.stride,
          descriptors.count,
          descriptors.members,
          base + pool.offset,
          pool.count,
          pool.stride,
          pool.members.front().count};
}

[[noreturn]] void breaks(const TableView& table, const std::string& field, std::int64_t value,
                         const std::string& limit) {
  throw Error(table.prefix + field + " " + std::to_string(value) + " " + limit);
}

}  // namespace

const FieldEntry& entry_named(std::span<const FieldEntry> entries, std::string_view name) {
  for (const FieldEntry& e : entries) {
    if (e.name == name) return e;
  }
  throw Error("the layout has no entry " + std::string(name));
}

std::int32_t read_i32(std::span<const std::uint8_t> image, std::size_t offset) {
  return std::get<std::int32_t>(read_field(image, at(offset, FieldType::int32)));
}
float read_f32(std::span<const std::uint8_t> image, std::size_t offset) {
  return std::get<float>(read_field(image, at(offset, FieldType::float32)));
}
double read_f64(std::span<const std::uint8_t> image, std::size_t offset) {
  return std::get<double>(read_field(image, at(offset, FieldType::float64)));
}

std::size_t TableView::member(std::size_t index, std::string_view name) const {
  return descriptor + index * descriptor_size + entry_named(members, name).offset;
}

std::int64_t TableView::blocks_for(std::int64_t points) const {
  const auto values = static_cast<std::int64_t>(block_values);
  return (points - 1) / values + 1;
}

std::vector<TableView> tables_of(ImageKind kind) {
  const std::span<const FieldEntry> catalogue = field_catalogue(kind);
  switch (kind) {
    case ImageKind::trajectory:
      return {view(true, "", 0, catalogue)};
    case ImageKind::cam:
      return {view(false, "", 0, catalogue)};
    case ImageKind::v113: {
      const FieldEntry& traj = entry_named(catalogue, "traj_block");
      const FieldEntry& cam = entry_named(catalogue, "cam_block");
      return {view(true, "traj_block.", traj.offset, traj.members),
              view(false, "cam_block.", cam.offset, cam.members)};
    }
    case ImageKind::user:
    case ImageKind::factory:
      break;
  }
  return {};
}

std::vector<StoredEntry> stored_entries(std::span<const std::uint8_t> image, const TableView& table) {
  const std::string count_name = table.trajectories ? "traj_count" : "cam_count";
  const std::int32_t count = read_i32(image, table.count);
  if (count < 0 || static_cast<std::size_t>(count) > table.slots) {
    breaks(table, count_name, count, "lies outside 0 to " + std::to_string(table.slots));
  }
  const auto pool_values = static_cast<std::int64_t>(table.pool_values());
  const auto pool_blocks = static_cast<std::int64_t>(table.pool_blocks);
  const FieldEntry& text = entry_named(table.members, "description");
  std::vector<StoredEntry> entries(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    StoredEntry& e = entries[i];
    const std::string at_desc = (table.trajectories ? "traj_desc[" : "cam_desc[") + std::to_string(i) + "].";
    e.id = read_i32(image, table.member(i, table.trajectories ? "traj_id" : "cam_id"));
    e.points = read_i32(image, table.member(i, "point_count"));
    if (e.points < 0 || e.points > pool_values) {
      breaks(table, at_desc + "point_count", e.points, "lies outside 0 to " + std::to_string(pool_values));
    }
    e.blocks_per_run = table.blocks_for(e.points);
    e.interval = static_cast<double>(
        read_f32(image, table.member(i, table.trajectories ? "time_interval" : "pos_interval")));
    const std::size_t first = table.member(i, "description");
    e.description.assign(image.begin() + static_cast<std::ptrdiff_t>(first),
                         image.begin() + static_cast<std::ptrdiff_t>(first + text.size()));
    const auto check_run = [&](const std::string& field, std::int32_t start) {
      if (start < 0 || start + e.blocks_per_run > pool_blocks) {
        breaks(table, at_desc + field, start,
               "starts a run of " + std::to_string(e.blocks_per_run) + " blocks outside the " +
                   std::to_string(pool_blocks) + " of point_pool");
      }
    };
    if (table.trajectories) {
      const FieldEntry& axis_ids = entry_named(table.members, "axis_id");
      const auto axis_slots = static_cast<std::int32_t>(axis_ids.count);
      const std::int32_t axes = read_i32(image, table.member(i, "axis_count"));
      if (axes < 0 || axes > axis_slots) {
        breaks(table, at_desc + "axis_count", axes, "lies outside 0 to " + std::to_string(axis_slots));
      }
      for (std::size_t j = 0; j < static_cast<std::size_t>(axes); ++j) {
        const std::int32_t axis = read_i32(image, table.member(i, "axis_id") + axis_ids.stride * j);
        if (axis < 0 || axis >= axis_slots) {
          breaks(table, at_desc + "axis_id[" + std::to_string(j) + "]", axis,
                 "lies outside 0 to " + std::to_string(axis_slots - 1));
        }
        const FieldEntry& starts = entry_named(table.members, "axis_start_block");
        const std::int32_t start = read_i32(image, table.member(i, "axis_start_block") + starts.stride * j);
        check_run("axis_start_block[" + std::to_string(j) + "]", start);
        e.axes.push_back(axis);
        e.starts.push_back(start);
      }
    } else {
      const std::int32_t start = read_i32(image, table.member(i, "start_block"));
      check_run("start_block", start);
      e.starts.push_back(start);
    }
  }
  return entries;
}

}  // namespace zelk::cli
