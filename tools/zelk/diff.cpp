/*
 * Compares two images of one kind and reports the differences by field rather than by byte. The
 * main loop jumps to the next differing byte, asks which field holds it, records that field once
 * and goes on after the field's end. For bytes in a value pool, two PoolOwners per table, one from
 * each image, turn the position into the name of the stored value. Differences are gathered in two
 * lists first, interpreted fields and uninterpreted stretches, and then printed as JSON or text.
 */
#include "diff.hpp"

#include <algorithm>
#include <zelk/zelk.hpp>

#include "files.hpp"
#include "image_view.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Which stored value a pool byte holds, from one image's descriptors.
class PoolOwners {
 public:
  PoolOwners(std::span<const std::uint8_t> image, const TableView& table) : table_(table) {
    try {
      entries_ = stored_entries(image, table);
    } catch (const Error&) {
      entries_.clear();  // a broken table owns no values; its descriptors differ by name
    }
    // One slot per pool block, with entry -1 for a block that no run covers. If two runs claim a
    // block, the one filled in later owns it.
    owner_.assign(table.pool_blocks, {-1, 0});
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      for (std::size_t j = 0; j < entries_[i].starts.size(); ++j) {
        for (std::int64_t b = 0; b < entries_[i].blocks_per_run; ++b) {
          owner_[static_cast<std::size_t>(entries_[i].starts[j] + b)] = {static_cast<std::int64_t>(i), j};
        }
      }
    }
  }

  // "trajectory 2 (id 7) point 1033 axis 2", or "" for a byte no value holds.
  [[nodiscard]] std::string name(std::size_t block, std::size_t slot) const {
    const auto [entry, run] = owner_[block];
    if (entry < 0) return {};
    const StoredEntry& e = entries_[static_cast<std::size_t>(entry)];
    const std::int64_t block_of_run = static_cast<std::int64_t>(block) - e.starts[run];
    // With 1024 values to a block, slot 9 in the second block of a run is index 1 * 1024 + 9 =
    // 1033.
    const std::int64_t index =
        block_of_run * static_cast<std::int64_t>(table_.block_values) + static_cast<std::int64_t>(slot);
    // The rest of a run's last block lies behind its final point and belongs to no value.
    if (index >= e.points) return {};
    std::string out = std::string(table_.trajectories ? "trajectory " : "cam ") + std::to_string(entry) +
                      " (id " + std::to_string(e.id) + ") " + (table_.trajectories ? "point " : "value ") +
                      std::to_string(index);
    if (table_.trajectories) out += " axis " + std::to_string(e.axes[run]);
    return out;
  }

 private:
  // A reference, so the vector of tables in diff must outlive the owners and must not grow while
  // they exist.
  const TableView& table_;
  std::vector<StoredEntry> entries_;
  std::vector<std::pair<std::int64_t, std::size_t>> owner_;
};

struct Difference {
  std::string name;
  std::string a;
  std::string b;
};

struct StretchDifference {
  std::string name;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;  // first and last byte
};

// {5, 5} and {8, 10} give "5, 8-10 (4 bytes)": both ends of a range are included, hence the + 1 in
// the sum.
std::string ranges_text(const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
  std::string out;
  std::size_t bytes = 0;
  for (const auto& [first, last] : ranges) {
    out += (out.empty() ? "" : ", ") + std::to_string(first);
    if (last != first) out += "-" + std::to_string(last);
    bytes += last - first + 1;
  }
  return out + " (" + std::to_string(bytes) + (bytes == 1 ? " byte)" : " bytes)");
}

}  // namespace

int diff(const std::string& a_path, const std::string& b_path, bool json) {
  Files files;
  const Image a = files.read_image(a_path);
  const Image b = files.read_image(b_path);
  // This check comes before the byte comparison because the loop below walks both images by one
  // offset and one field layout.
  if (a.kind != b.kind) {
    throw Error(quoted(a_path) + " is a " + kind_title(a.kind) + " image and " + quoted(b_path) + " a " +
                kind_title(b.kind) + " image");
  }
  if (a.bytes == b.bytes) {
    if (json) files.print("{\n  \"equal\": true\n}\n");
    return 0;
  }
  const std::vector<TableView> tables = tables_of(a.kind);
  std::vector<std::pair<PoolOwners, PoolOwners>> owners;
  owners.reserve(tables.size());
  for (const TableView& table : tables)
    owners.emplace_back(PoolOwners(a.bytes, table), PoolOwners(b.bytes, table));

  std::vector<Difference> fields_differ;
  std::vector<StretchDifference> stretches;
  // Each round starts at a field boundary, or at 0, and must end behind the field found, or the
  // same field would be reported again. std::mismatch gets no end for b, so both images must have
  // the same length.
  for (std::size_t offset = 0; offset < a.bytes.size();) {
    // Whole equal stretches are skipped without a lookup.
    const auto first = std::mismatch(a.bytes.begin() + static_cast<std::ptrdiff_t>(offset), a.bytes.end(),
                                     b.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    if (first.first == a.bytes.end()) break;
    offset = static_cast<std::size_t>(first.first - a.bytes.begin());
    const Field field = field_at(a.kind, offset);
    if (!field.interpreted) {
      StretchDifference s{field.name, {}};
      for (std::size_t i = offset; i < field.offset + field.size; ++i) {
        if (a.bytes[i] == b.bytes[i]) continue;
        // Neighbouring bytes extend the last range: differences at 5, 6, 7 and 9 become {5, 7} and
        // {9, 9}.
        if (!s.ranges.empty() && s.ranges.back().second + 1 == i) {
          s.ranges.back().second = i;
        } else {
          s.ranges.emplace_back(i, i);
        }
      }
      stretches.push_back(std::move(s));
    } else {
      std::string name = field.name;
      for (std::size_t t = 0; t < tables.size(); ++t) {
        const TableView& table = tables[t];
        if (offset < table.pool || offset >= table.pool + table.pool_blocks * table.block_bytes) continue;
        const std::size_t block = (offset - table.pool) / table.block_bytes;
        // Pool values are 4 bytes wide. With blocks of 4096 bytes, a distance of 8200 into the
        // pool is block 2, slot 2.
        const std::size_t slot = (offset - table.pool) % table.block_bytes / 4;
        std::string owner = owners[t].first.name(block, slot);
        // The first image names the value; the second is asked when the byte is unused in the
        // first, as for a record that just the second holds. With neither, the plain field name
        // stays.
        if (owner.empty()) owner = owners[t].second.name(block, slot);
        if (!owner.empty()) name = (tables.size() > 1 ? table.prefix : std::string()) + owner;
      }
      fields_differ.push_back(
          {name, value_text(read_field(a.bytes, field)), value_text(read_field(b.bytes, field))});
    }
    offset = field.offset + field.size;
  }

  if (json) {
    JsonWriter w;
    w.begin_object();
    w.key("equal");
    w.value(false);
    w.key("fields");
    w.begin_array();
    for (const Difference& d : fields_differ) {
      w.begin_object();
      w.key("name");
      w.value(d.name);
      w.key("a");
      w.value(d.a);
      w.key("b");
      w.value(d.b);
      w.end_object();
    }
    w.end_array();
    w.key("notInterpreted");
    w.begin_array();
    for (const StretchDifference& s : stretches) {
      w.begin_object();
      w.key("name");
      w.value(s.name);
      w.key("ranges");
      w.begin_array();
      for (const auto& [first, last] : s.ranges) {
        w.begin_array(true);
        w.value(static_cast<std::int64_t>(first));
        w.value(static_cast<std::int64_t>(last));
        w.end_array();
      }
      w.end_array();
      w.end_object();
    }
    w.end_array();
    w.end_object();
    files.print(w.take());
  } else {
    std::string out;
    for (const Difference& d : fields_differ) out += d.name + ": " + d.a + " -> " + d.b + "\n";
    for (const StretchDifference& s : stretches) {
      out += s.name + " (not interpreted): bytes " + ranges_text(s.ranges) + " differ\n";
    }
    files.print(out);
  }
  // Reached for differing images alone, after either form of output; equal ones returned 0 above.
  return 1;
}
}  // namespace zelk::cli
