// Reading the fields of an image through the library's field catalogue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <zelk/fields.hpp>
#include <zelk/zelk.hpp>

#include "files.hpp"

namespace zelk::cli {

// The entry called `name` among `entries`; the catalogues always hold the
// names this tool asks for.
const FieldEntry& entry_named(std::span<const FieldEntry> entries, std::string_view name);

std::int32_t read_i32(std::span<const std::uint8_t> image, std::size_t offset);
float read_f32(std::span<const std::uint8_t> image, std::size_t offset);
double read_f64(std::span<const std::uint8_t> image, std::size_t offset);

// Where one motion table lies in an image, from the catalogue.
struct TableView {
  bool trajectories;       // otherwise cams
  std::string prefix;      // "" or "traj_block." / "cam_block."
  std::size_t count;       // absolute offset of traj_count / cam_count
  std::size_t descriptor;  // absolute offset of descriptor 0
  std::size_t descriptor_size;
  std::size_t slots;  // descriptors
  std::span<const FieldEntry> members;
  std::size_t pool;  // absolute offset of block 0
  std::size_t pool_blocks;
  std::size_t block_bytes;

  [[nodiscard]] std::size_t member(std::size_t index, std::string_view name) const;
};

// The motion tables of a trajectory, cam or v1.13 image (none for the others).
std::vector<TableView> tables_of(ImageKind kind);

// One stored descriptor as the layout has it, and its runs of the pool.
struct StoredEntry {
  std::int32_t id = 0;
  std::int32_t points = 0;
  double interval = 0.0;  // time_interval or pos_interval
  std::vector<std::uint8_t> description;
  std::vector<std::int32_t> axes;    // trajectory: stored axis numbers
  std::vector<std::int32_t> starts;  // first block of each run
  std::int64_t blocks_per_run = 0;
};

// The stored count and entries, or an Error naming the field that breaks
// the layout. Reads descriptors only, never the pool.
std::vector<StoredEntry> stored_entries(std::span<const std::uint8_t> image, const TableView& table);

std::int64_t blocks_for(std::int64_t points);

// What the Gets of a user image return. The factory image gives only the
// two read-only mover limits; a zero one gives zeros there.
struct UserSettings {
  ZelkSysConfig system;
  ZelkGlidonConfig movers;
  ZelkTavelLayoutBase floor;
  std::vector<ZelkTavelGridPosition> tiles;
  std::vector<std::int32_t> feedback;
};

UserSettings read_user_settings(std::span<const std::uint8_t> image, std::span<const std::uint8_t> factory);

}  // namespace zelk::cli
