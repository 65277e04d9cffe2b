// Where the motion tables lie in an image, and the runs of the pool that each
// stored entry claims: what `info`, `report`, `plot` and `diff` need of a
// table beyond its records. The rest of the tool reaches a table's bytes only
// through this interface.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <zelk/fields.hpp>
#include <zelk/image_queries.hpp>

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
  std::size_t block_values;  // float32 slots of a block

  // The absolute offset of member `name` of descriptor `index`.
  [[nodiscard]] std::size_t member(std::size_t index, std::string_view name) const;
  [[nodiscard]] std::size_t pool_values() const { return pool_blocks * block_values; }
};

// The motion tables of a trajectory, cam or v1.13 image (none for the others).
std::vector<TableView> tables_of(ImageKind kind);
// The kind of image that holds `table`.
ImageKind kind_of(const TableView& table);

// One stored descriptor's identity and its runs of the pool.
struct StoredEntry {
  std::int32_t id = 0;
  std::int32_t points = 0;
  double interval = 0.0;  // time_interval or pos_interval
  std::vector<std::uint8_t> description;
  std::vector<std::int32_t> axes;    // trajectory: stored axis numbers
  std::vector<std::int32_t> starts;  // first block of each run
  std::int64_t blocks_per_run = 0;

  [[nodiscard]] std::int64_t blocks() const {
    return blocks_per_run * static_cast<std::int64_t>(starts.size());
  }
};

// The stored entries, read by the library's reader of a table's runs
// (zelk::read_table_runs): an image that the table's own Get refuses raises
// that Get's failure (the other table of a v1.13 image plays no part). Reads
// descriptors only, never the pool.
std::vector<StoredEntry> stored_entries(std::span<const std::uint8_t> image, const TableView& table);
// The values of the run of `points` values that starts at `start_block`, as
// a Get widens them: for an entry that stored_entries gave, whose runs lie in
// the pool.
std::vector<double> run_values(std::span<const std::uint8_t> image, const TableView& table,
                               std::int32_t start_block, std::int32_t points);
// The same entries as the descriptors store them, checked for nothing
// (zelk::read_stored_runs): for a table that its own Get has read, while the
// other table of a v1.13 image may be one that its Get refuses.
std::vector<StoredEntry> described_entries(std::span<const std::uint8_t> image, const TableView& table);

}  // namespace zelk::cli
