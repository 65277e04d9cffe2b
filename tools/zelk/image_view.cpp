#include "image_view.hpp"

#include <algorithm>

namespace zelk::cli {
namespace {

// Describes a single scalar so that read_field can fetch it. Anything but float64 gets 4 bytes,
// which holds for the other two types used here, int32 and float32.
Field at(std::size_t offset, FieldType type) {
  return {{}, offset, type, type == FieldType::float64 ? sizeof(double) : sizeof(float), true};
}

// Adds base to offsets that count from the start of entries, so one routine serves a table that
// fills its image and one nested in a v1.13 block.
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

// Relies on tables_of, which sets a prefix just for the two tables of a v1.13 image.
ImageKind kind_of(const TableView& table) {
  return !table.prefix.empty() ? ImageKind::v113
                               : (table.trajectories ? ImageKind::trajectory : ImageKind::cam);
}

namespace {

// The entries of `table` among the tables of its image.
std::vector<StoredEntry> entries_of(const std::vector<TableRuns>& tables, const TableView& table) {
  const TableRuns& runs = tables.size() == 1 || table.trajectories ? tables.front() : tables.back();
  std::vector<StoredEntry> entries;
  entries.reserve(runs.entries.size());
  for (const TableEntry& stored : runs.entries) {
    StoredEntry& e = entries.emplace_back();
    e.id = stored.id;
    e.points = stored.point_count;
    e.interval = static_cast<double>(stored.interval);
    e.description.assign(stored.description.begin(), stored.description.end());
    e.blocks_per_run = run_blocks(stored.point_count);
    for (const PoolRun& run : stored.runs) {
      if (table.trajectories) e.axes.push_back(run.axis);
      e.starts.push_back(run.start_block);
    }
  }
  return entries;
}

}  // namespace

// The entries as the library's own reader of a table's runs gives them, with
// the Gets' refusals: the tool accepts exactly the images that the Gets do.
std::vector<StoredEntry> stored_entries(std::span<const std::uint8_t> image, const TableView& table) {
  return entries_of({read_table_runs(kind_of(table), image, table.trajectories)}, table);
}

std::vector<double> run_values(std::span<const std::uint8_t> image, const TableView& table,
                               std::int32_t start_block, std::int32_t points) {
  const auto count = static_cast<std::size_t>(std::max(points, 0));
  std::vector<double> values;
  values.reserve(count);
  const std::size_t run = table.pool + static_cast<std::size_t>(start_block) * table.block_bytes;
  for (std::size_t p = 0; p < count; ++p)
    values.push_back(static_cast<double>(read_f32(image, run + p * sizeof(float))));
  return values;
}

std::vector<StoredEntry> described_entries(std::span<const std::uint8_t> image, const TableView& table) {
  return entries_of(read_stored_runs(kind_of(table), image), table);
}

}  // namespace zelk::cli
