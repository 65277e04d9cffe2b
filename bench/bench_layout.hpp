// Where the benchmarks' images keep what they measure, from the public field
// catalogue: the benchmarks see the layouts only as any tool does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <zelk/fields.hpp>

namespace zelk::bench {

struct Range {
  std::size_t offset;
  std::size_t size;
};

// A top-level entry of the kind's catalogue, all its slots or records.
inline const FieldEntry& entry(ImageKind kind, std::string_view name) {
  for (const FieldEntry& e : field_catalogue(kind)) {
    if (e.name == name) return e;
  }
  throw std::logic_error("no catalogue entry " + std::string(name));
}

// The bytes of the fields named, added up: a top-level name stands for its
// whole entry (every slot or record), a name with an index or a member for
// that one field.
inline std::int64_t bytes_of(ImageKind kind, std::initializer_list<std::string_view> names) {
  std::size_t bytes = 0;
  for (const std::string_view name : names) {
    const bool one_field = name.find_first_of("[.") != std::string_view::npos;
    bytes += one_field ? find_field(kind, name).size : entry(kind, name).size();
  }
  return static_cast<std::int64_t>(bytes);
}

// A current motion table: its descriptors, then its pool of blocks.
struct TableGeometry {
  std::size_t size;         // of the image
  std::size_t descriptors;  // the first descriptor's byte
  std::size_t pool;         // block 0's byte
  std::size_t block_bytes;

  [[nodiscard]] std::size_t block(std::size_t b) const { return pool + block_bytes * b; }
  // What an Update rewrites: everything after the header.
  [[nodiscard]] Range cleared() const { return {descriptors, size - descriptors}; }
};

inline TableGeometry table_geometry(ImageKind kind) {
  const FieldEntry& pool = entry(kind, "point_pool");
  const FieldEntry& descriptors = entry(kind, kind == ImageKind::trajectory ? "traj_desc" : "cam_desc");
  return {image_size(kind), descriptors.offset, pool.offset, pool.stride};
}

}  // namespace zelk::bench
