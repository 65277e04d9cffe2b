// `zelk diff`: the differences between two images of one kind.
//
// Fields are compared by their layout names, and every place is printed in a
// form that `get` takes. A motion table is compared by its entries, matched
// by id (the k-th entry of an id with the k-th of that id on the other side):
// each field of the record, and each stored value of each point, as
// trajectories[id=7].trajPoints[1033][2]; an entry or a value that one side
// holds and the other does not shows as absent there. Then every other byte
// of the image that differs (run starts, descriptors beyond the count, pool
// values that no entry holds, stretches that no operation interprets) by its
// layout name. The text is written as it is found, in bounded memory.

#include <algorithm>
#include <bit>
#include <map>
#include <variant>
#include <zelk/record_fields.hpp>
#include <zelk/zelk.hpp>

#include "colors.hpp"
#include "commands/command.hpp"
#include "documents/table_document.hpp"
#include "files.hpp"
#include "image_view.hpp"
#include "names/name_grammar.hpp"
#include "svg.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

struct DiffOptions {
  bool json = false;   // the differences as JSON, numbers as numbers, places as paths
  bool stat = false;   // a count per block and entry instead of each difference
  bool quiet = false;  // nothing printed; only the exit status
};

// The two sides of a difference as text: the first in the colour of what
// went, the second in the colour of what came.
std::string sides(const std::string& a, const std::string& b) {
  return painted(a, Paint::removed, Stream::output) + " -> " + painted(b, Paint::added, Stream::output);
}

// A value on one side; std::monostate where that side holds none.
using Value = std::variant<std::monostate, std::int32_t, float, double, bool, std::vector<std::uint8_t>>;

Value value_of(const FieldValue& value) {
  return std::visit([](const auto& v) { return Value(v); }, value);
}

std::string value_text(const Value& value) {
  if (std::holds_alternative<std::monostate>(value)) return "absent";
  if (const auto* i = std::get_if<std::int32_t>(&value)) return std::to_string(*i);
  if (const auto* f = std::get_if<float>(&value)) return number_text(*f);
  if (const auto* d = std::get_if<double>(&value)) return number_text(*d);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  std::string out;
  append_byte_string(out, without_padding(std::get<std::vector<std::uint8_t>>(value)));
  return out;
}

void write_value(JsonWriter& w, const Value& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    w.raw("null");
  } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
    w.value(std::int64_t{*i});
  } else if (const auto* f = std::get_if<float>(&value)) {
    w.value(*f);
  } else if (const auto* d = std::get_if<double>(&value)) {
    w.value(*d);
  } else if (const auto* b = std::get_if<bool>(&value)) {
    w.value(*b);
  } else {
    w.bytes(without_padding(std::get<std::vector<std::uint8_t>>(value)));
  }
}

// A place as a path: keys, positions, and {"id": N} for an entry by its id.
struct Step {
  std::string key;
  std::int64_t number = 0;
  enum { key_step, index_step, id_step } kind = key_step;
};
using Place = std::vector<Step>;

// The path of a layout name: "tavel_link[3].config_words[127]" is
// ["tavel_link", 3, "config_words", 127].
Place layout_place(std::string_view name) {
  Place place;
  std::size_t i = 0;
  while (i < name.size()) {
    if (name[i] == '.') {
      ++i;
      continue;
    }
    if (name[i] == '[') {
      const std::size_t close = name.find(']', i);
      place.push_back({{}, std::stoll(std::string(name.substr(i + 1, close - i - 1))), Step::index_step});
      i = close + 1;
      continue;
    }
    const std::size_t end = name.find_first_of(".[", i);
    place.push_back({std::string(name.substr(i, end - i)), 0, Step::key_step});
    i = end == std::string_view::npos ? name.size() : end;
  }
  return place;
}

void write_place(JsonWriter& w, const Place& place) {
  w.begin_array(true);
  for (const Step& step : place) {
    if (step.kind == Step::key_step) {
      w.value(step.key);
    } else if (step.kind == Step::index_step) {
      w.value(step.number);
    } else {
      w.begin_object(true);
      w.key("id");
      w.value(step.number);
      w.end_object();
    }
  }
  w.end_array();
}

// The block a layout name belongs to, for --stat: its first entry.
std::string layout_group(std::string_view name) {
  const std::size_t block =
      name.starts_with("traj_block.") || name.starts_with("cam_block.") ? name.find('.') + 1 : 0;
  return std::string(name.substr(0, name.find_first_of(".[", block)));
}

// The differences as they are found: lines, JSON, or counts per block and entry.
class Report {
 public:
  Report(const Files& files, const DiffOptions& options) : out_(files), options_(options) {
    if (options_.json) {
      json_.begin_object();
      json_.key("equal");
      json_.value(false);
      if (!options_.stat) {
        json_.key("differences");
        json_.begin_array();
      }
    }
  }

  void value(const std::string& name, const Place& place, const std::string& group, const Value& a,
             const Value& b) {
    count(group, 1, false);
    if (options_.stat) return;
    if (!options_.json) {
      out_.write(name + ": " + sides(value_text(a), value_text(b)) + "\n");
      return;
    }
    begin(name, place);
    json_.key("a");
    write_value(json_, a);
    json_.key("b");
    write_value(json_, b);
    end();
  }

  // An entry that stands at another position on the other side.
  void moved(const std::string& name, const Place& place, const std::string& group, std::size_t a,
             std::size_t b) {
    count(group, 1, false);
    if (options_.stat) return;
    if (!options_.json) {
      out_.write(name + ": " + sides("entry " + std::to_string(a), "entry " + std::to_string(b)) + "\n");
      return;
    }
    begin(name, place);
    json_.key("entry");
    json_.begin_object(true);
    json_.key("a");
    json_.value(static_cast<std::int64_t>(a));
    json_.key("b");
    json_.value(static_cast<std::int64_t>(b));
    json_.end_object();
    end();
  }

  // An entry on one side only: `summary` on that side, absent on the other.
  void entry(const std::string& name, const Place& place, const std::string& summary, bool in_a) {
    count(name, 1, false);
    if (options_.stat) return;
    if (!options_.json) {
      out_.write(name + ": " + (in_a ? sides(summary, "absent") : sides("absent", summary)) + "\n");
      return;
    }
    begin(name, place);
    for (const bool side : {true, false}) {
      json_.key(side ? "a" : "b");
      if (side == in_a) {
        json_.value(summary);
      } else {
        json_.raw("null");
      }
    }
    end();
  }

  void stretch(const std::string& name, const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
    std::size_t bytes = 0;
    for (const auto& [first, last] : ranges) bytes += last - first + 1;
    count(name, bytes, true);
    if (options_.stat) return;
    // The stretches that no operation interprets come after the fields.
    stretches_.emplace_back(name, ranges);
  }

  void finish() {
    for (const auto& [name, ranges] : stretches_) write_stretch(name, ranges);
    if (options_.stat) finish_stat();
    if (options_.json) {
      if (!options_.stat) json_.end_array();
      json_.end_object();
      out_.write(json_.drain());
    }
    out_.flush();
  }

 private:
  void write_stretch(const std::string& name,
                     const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
    std::size_t bytes = 0;
    for (const auto& [first, last] : ranges) bytes += last - first + 1;
    if (!options_.json) {
      std::string text;
      for (const auto& [first, last] : ranges) {
        text += (text.empty() ? "" : ", ") + std::to_string(first);
        if (last != first) text += "-" + std::to_string(last);
      }
      out_.write(name + " (not interpreted): bytes " + text + " (" + counted(bytes, "byte", "bytes") +
                 ") differ\n");
      return;
    }
    begin(name, layout_place(name));
    json_.key("notInterpreted");
    json_.value(true);
    json_.key("ranges");
    json_.begin_array(true);
    for (const auto& [first, last] : ranges) {
      json_.begin_array(true);
      json_.value(static_cast<std::int64_t>(first));
      json_.value(static_cast<std::int64_t>(last));
      json_.end_array();
    }
    json_.end_array();
    end();
  }

  struct Group {
    std::string name;
    std::size_t differences = 0;
    std::size_t bytes = 0;  // of stretches no operation interprets
  };

  void count(const std::string& group, std::size_t n, bool stretch) {
    if (!options_.stat) return;
    const auto [at, fresh] = group_index_.try_emplace(group, groups_.size());
    if (fresh) groups_.push_back({group, 0, 0});
    (stretch ? groups_[at->second].bytes : groups_[at->second].differences) += n;
  }

  void begin(const std::string& name, const Place& place) {
    json_.begin_object(true);
    json_.key("name");
    json_.value(name);
    json_.key("path");
    write_place(json_, place);
  }

  void end() {
    json_.end_object();
    out_.write(json_.drain());
  }

  void finish_stat() {
    std::size_t total = 0;
    std::size_t bytes = 0;
    for (const Group& g : groups_) {
      total += g.differences;
      bytes += g.bytes;
    }
    if (!options_.json) {
      for (const Group& g : groups_) {
        out_.write(g.name + ": " +
                   (g.bytes != 0 ? counted(g.bytes, "byte", "bytes") + " not interpreted"
                                 : counted(g.differences, "difference", "differences")) +
                   "\n");
      }
      out_.write(counted(groups_.size(), "block or entry", "blocks or entries") +
                 " differ: " + counted(total, "difference", "differences") +
                 (bytes != 0 ? ", " + counted(bytes, "byte", "bytes") + " not interpreted" : "") + "\n");
      return;
    }
    json_.key("stat");
    json_.begin_array();
    for (const Group& g : groups_) {
      json_.begin_object(true);
      json_.key("name");
      json_.value(g.name);
      json_.key(g.bytes != 0 ? "notInterpretedBytes" : "differences");
      json_.value(static_cast<std::int64_t>(g.bytes != 0 ? g.bytes : g.differences));
      json_.end_object();
    }
    json_.end_array();
    json_.key("differences");
    json_.value(static_cast<std::int64_t>(total));
    json_.key("notInterpretedBytes");
    json_.value(static_cast<std::int64_t>(bytes));
  }

  OutputStream out_;
  DiffOptions options_;
  JsonWriter json_;
  std::vector<Group> groups_;
  std::map<std::string, std::size_t> group_index_;
  std::vector<std::pair<std::string, std::vector<std::pair<std::size_t, std::size_t>>>> stretches_;
};

// ---------------------------------------------------------------------------
// Motion tables, entry by entry.

// One side of a table: its entries, and which entry's run holds each block.
struct TableSide {
  std::span<const std::uint8_t> image;
  const TableView& table;
  bool readable = false;  // a table that breaks its layout is compared byte by byte
  std::vector<StoredEntry> entries;
  std::vector<std::pair<std::int64_t, std::size_t>> owner;  // entry and run of each block, or -1

  TableSide(std::span<const std::uint8_t> bytes, const TableView& view) : image(bytes), table(view) {
    try {
      entries = stored_entries(image, table);
      readable = true;
    } catch (const zelk::out_of_range&) {  // the table's Get refuses it
      entries.clear();
    } catch (const zelk::negative_length&) {
      entries.clear();
    }
    owner.assign(table.pool_blocks, {-1, 0});
    for (std::size_t i = 0; i < entries.size(); ++i) {
      for (std::size_t r = 0; r < entries[i].starts.size(); ++r) {
        for (std::int64_t b = 0; b < entries[i].blocks_per_run; ++b) {
          owner[static_cast<std::size_t>(entries[i].starts[r] + b)] = {static_cast<std::int64_t>(i), r};
        }
      }
    }
  }

  // Whether slot `slot` of block `block` holds a value of an entry.
  [[nodiscard]] bool holds(std::size_t block, std::size_t slot) const {
    const auto [entry, run] = owner[block];
    if (entry < 0) return false;
    const StoredEntry& e = entries[static_cast<std::size_t>(entry)];
    const auto index =
        (static_cast<std::int64_t>(block) - e.starts[run]) * static_cast<std::int64_t>(table.block_values) +
        static_cast<std::int64_t>(slot);
    return index < e.points;
  }

  // Value `point` of run `run` of entry `entry`.
  [[nodiscard]] float value(const StoredEntry& e, std::size_t run, std::int64_t point) const {
    const auto per_block = static_cast<std::int64_t>(table.block_values);
    const auto block = static_cast<std::size_t>(e.starts[run] + point / per_block);
    const auto slot = static_cast<std::size_t>(point % per_block);
    return read_f32(image, table.pool + block * table.block_bytes + slot * sizeof(float));
  }

  [[nodiscard]] std::size_t count_of(std::int32_t id) const {
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [id](const StoredEntry& e) { return e.id == id; }));
  }
};

// The descriptor members that the records hold, which the entries are
// compared by: those that the declaration stores a field in, and the point
// count, which the length of the points is.
std::vector<std::string_view> held_members(const RecordInfo& record, std::string_view descriptor) {
  std::vector<std::string_view> held = {"point_count"};
  for (const RecordField& field : record.fields) {
    for (std::string_view rest = field.stored; !rest.empty();) {
      const std::size_t space = rest.find(' ');
      const std::string_view stored = rest.substr(0, space);
      if (stored.starts_with(descriptor) && stored.size() > descriptor.size() &&
          stored[descriptor.size()] == '.') {
        held.push_back(stored.substr(descriptor.size() + 1));
      }
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
  }
  return held;
}

class TableDiff {
 public:
  TableDiff(Report& report, const TableView& table, const TableSide& a, const TableSide& b)
      : report_(report),
        table_(table),
        a_(a),
        b_(b),
        section_(section_key(table)),
        record_(table.trajectories ? record_traits<ZelkTrajectoryData>::info
                                   : record_traits<ZelkCamData>::info) {}

  void run() {
    if (!a_.readable || !b_.readable) return;
    std::vector<bool> matched_b(b_.entries.size(), false);
    for (std::size_t i = 0; i < a_.entries.size(); ++i) {
      const std::int32_t id = a_.entries[i].id;
      // The k-th entry of an id on one side goes with the k-th on the other.
      const std::size_t k = occurrence(a_, i);
      std::size_t seen = 0;
      std::optional<std::size_t> j;
      for (std::size_t c = 0; c < b_.entries.size() && !j; ++c) {
        if (b_.entries[c].id == id && seen++ == k) j = c;
      }
      if (!j) {
        report_.entry(entry_name(i, true), entry_path(i, true), summary(a_.entries[i]), true);
        continue;
      }
      matched_b[*j] = true;
      compare(i, *j);
    }
    for (std::size_t j = 0; j < b_.entries.size(); ++j) {
      if (!matched_b[j])
        report_.entry(entry_name(j, false), entry_path(j, false), summary(b_.entries[j]), false);
    }
  }

 private:
  static std::size_t occurrence(const TableSide& side, std::size_t i) {
    return static_cast<std::size_t>(
        std::count_if(side.entries.begin(), side.entries.begin() + static_cast<std::ptrdiff_t>(i),
                      [&](const StoredEntry& e) { return e.id == side.entries[i].id; }));
  }

  // An entry by its id when that names it on both sides, else by position.
  [[nodiscard]] bool by_id(std::int32_t id) const { return a_.count_of(id) <= 1 && b_.count_of(id) <= 1; }

  [[nodiscard]] std::string entry_name(std::size_t index, bool in_a) const {
    const StoredEntry& e = (in_a ? a_ : b_).entries[index];
    return by_id(e.id) ? entry_place(section_, e.id)
                       : std::string(section_) + "[" + std::to_string(index) + "]";
  }

  [[nodiscard]] Place entry_path(std::size_t index, bool in_a) const {
    const StoredEntry& e = (in_a ? a_ : b_).entries[index];
    Place place{{section_, 0, Step::key_step}};
    if (by_id(e.id)) {
      place.push_back({{}, e.id, Step::id_step});
    } else {
      place.push_back({{}, static_cast<std::int64_t>(index), Step::index_step});
    }
    return place;
  }

  [[nodiscard]] std::string summary(const StoredEntry& e) const {
    // A stored count, which may be negative: "-1 points".
    std::string text = std::to_string(e.points) + (e.points == 1 ? " point" : " points");
    if (table_.trajectories) {
      std::string axes;
      for (const std::int32_t axis : e.axes) {
        axes += " " + (axis >= 0 && static_cast<std::size_t>(axis) < kAxisNames.size()
                           ? std::string(kAxisNames[static_cast<std::size_t>(axis)])
                           : std::to_string(axis));
      }
      text += axes.empty() ? ", no axis" : ", axes" + axes;
    }
    return text;
  }

  void compare(std::size_t i, std::size_t j) {
    const StoredEntry& ea = a_.entries[i];
    const StoredEntry& eb = b_.entries[j];
    const std::string name = entry_name(i, true);
    const Place path = entry_path(i, true);
    if (i != j) report_.moved(name, path, name, i, j);
    const std::string descriptor = table_.trajectories ? "traj_desc" : "cam_desc";
    for (const RecordField& field : record_.fields) {
      Place at = path;
      at.push_back({std::string(field.name), 0, Step::key_step});
      const std::string field_name = name + "." + std::string(field.name);
      if (field.stored == "point_pool") {
        compare_values(ea, eb, name, at);
      } else if (field.stored.find(' ') == std::string_view::npos &&
                 field.stored.starts_with(descriptor + ".")) {
        const std::string_view member = field.stored.substr(descriptor.size() + 1);
        const FieldEntry& entry = entry_named(table_.members, member);
        const Field fa{{}, table_.member(i, member), entry.type, entry.size(), true};
        const Field fb{{}, table_.member(j, member), entry.type, entry.size(), true};
        const FieldValue va = read_field(a_.image, fa);
        const FieldValue vb = read_field(b_.image, fb);
        if (!same_bits(va, vb)) report_.value(field_name, at, name, value_of(va), value_of(vb));
      } else if (field.type == RecordFieldType::booleans) {
        // The axes that the descriptor stores.
        for (std::size_t k = 0; k < field.extent; ++k) {
          const bool in_a =
              std::find(ea.axes.begin(), ea.axes.end(), static_cast<std::int32_t>(k)) != ea.axes.end();
          const bool in_b =
              std::find(eb.axes.begin(), eb.axes.end(), static_cast<std::int32_t>(k)) != eb.axes.end();
          if (in_a == in_b) continue;
          Place axis = at;
          axis.push_back({{}, static_cast<std::int64_t>(k), Step::index_step});
          report_.value(field_name + "[" + std::to_string(k) + "]", axis, name, in_a, in_b);
        }
      }
    }
  }

  static bool same_bits(const FieldValue& a, const FieldValue& b) {
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a))
      return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    if (const auto* d = std::get_if<double>(&a))
      return std::bit_cast<std::uint64_t>(*d) == std::bit_cast<std::uint64_t>(std::get<double>(b));
    return a == b;
  }

  // Each stored value of each point: of a trajectory per axis, stored on
  // either side; of a cam its one run.
  void compare_values(const StoredEntry& ea, const StoredEntry& eb, const std::string& name,
                      const Place& at) {
    const std::size_t axes = table_.trajectories ? kAxisNames.size() : 1;
    const std::string points = table_.trajectories ? ".trajPoints[" : ".camPoints[";
    for (std::size_t axis = 0; axis < axes; ++axis) {
      const auto run_of = [&](const StoredEntry& e) -> std::optional<std::size_t> {
        if (!table_.trajectories) return e.starts.empty() ? std::nullopt : std::optional<std::size_t>(0);
        const auto found = std::find(e.axes.begin(), e.axes.end(), static_cast<std::int32_t>(axis));
        if (found == e.axes.end()) return std::nullopt;
        return static_cast<std::size_t>(found - e.axes.begin());
      };
      const std::optional<std::size_t> ra = run_of(ea);
      const std::optional<std::size_t> rb = run_of(eb);
      const std::int64_t na = ra ? ea.points : 0;
      const std::int64_t nb = rb ? eb.points : 0;
      for (std::int64_t p = 0; p < std::max(na, nb); ++p) {
        const Value va = p < na ? Value(a_.value(ea, *ra, p)) : Value();
        const Value vb = p < nb ? Value(b_.value(eb, *rb, p)) : Value();
        if (p < na && p < nb &&
            std::bit_cast<std::uint32_t>(std::get<float>(va)) ==
                std::bit_cast<std::uint32_t>(std::get<float>(vb))) {
          continue;
        }
        Place place = at;
        place.push_back({{}, p, Step::index_step});
        std::string value_name = name + points + std::to_string(p) + "]";
        if (table_.trajectories) {
          place.push_back({{}, static_cast<std::int64_t>(axis), Step::index_step});
          value_name += "[" + std::to_string(axis) + "]";
        }
        report_.value(value_name, place, name, va, vb);
      }
    }
  }

  Report& report_;
  const TableView& table_;
  const TableSide& a_;
  const TableSide& b_;
  const char* section_;
  const RecordInfo& record_;
};

// Whether the byte at `offset` belongs to what the entry comparison covers:
// a held member of a descriptor in use on either side, or a pool value that
// an entry holds on either side.
class Covered {
 public:
  Covered(const TableView& table, const TableSide& a, const TableSide& b) : table_(table), a_(a), b_(b) {
    const RecordInfo& record =
        table.trajectories ? record_traits<ZelkTrajectoryData>::info : record_traits<ZelkCamData>::info;
    for (const std::string_view member :
         held_members(record, table.trajectories ? "traj_desc" : "cam_desc")) {
      held_.push_back(&entry_named(table.members, member));
    }
  }

  [[nodiscard]] bool pool(std::size_t offset) const {
    return offset >= table_.pool && offset < table_.pool + table_.pool_blocks * table_.block_bytes;
  }

  [[nodiscard]] bool covers(std::size_t offset) const {
    if (!a_.readable || !b_.readable) return false;
    if (pool(offset)) {
      const std::size_t block = (offset - table_.pool) / table_.block_bytes;
      const std::size_t slot = (offset - table_.pool) % table_.block_bytes / sizeof(float);
      return a_.holds(block, slot) || b_.holds(block, slot);
    }
    if (offset < table_.descriptor || offset >= table_.descriptor + table_.slots * table_.descriptor_size)
      return false;
    const std::size_t slot = (offset - table_.descriptor) / table_.descriptor_size;
    if (slot >= std::max(a_.entries.size(), b_.entries.size())) return false;
    const std::size_t within = (offset - table_.descriptor) % table_.descriptor_size;
    return std::any_of(held_.begin(), held_.end(), [&](const FieldEntry* m) {
      return within >= m->offset && within < m->offset + m->size();
    });
  }

 private:
  const TableView& table_;
  const TableSide& a_;
  const TableSide& b_;
  std::vector<const FieldEntry*> held_;
};

// 0 when the images are equal, 1 when they differ; every failure is an Error.
int diff(const std::string& a_path, const std::string& b_path, const DiffOptions& options) {
  Files files;
  const Image a = files.read_image(a_path);
  const Image b = files.read_image(b_path);
  if (a.kind != b.kind) {
    throw Error(in_quotes(a_path) + " is a " + kind_title(a.kind) + " image and " + in_quotes(b_path) +
                " a " + kind_title(b.kind) + " image");
  }
  if (a.bytes == b.bytes) {
    if (options.json && !options.quiet) files.print("{\n  \"equal\": true\n}\n");
    return 0;
  }
  if (options.quiet) return 1;

  Report report(files, options);
  const std::vector<TableView> tables = tables_of(a.kind);
  std::vector<TableSide> a_sides;
  std::vector<TableSide> b_sides;
  std::vector<Covered> covered;
  a_sides.reserve(tables.size());
  b_sides.reserve(tables.size());
  for (const TableView& table : tables) {
    a_sides.emplace_back(a.bytes, table);
    b_sides.emplace_back(b.bytes, table);
  }
  for (std::size_t t = 0; t < tables.size(); ++t) {
    TableDiff(report, tables[t], a_sides[t], b_sides[t]).run();
    covered.emplace_back(tables[t], a_sides[t], b_sides[t]);
  }

  // Then every other byte that differs, by its layout name.
  for (std::size_t offset = 0; offset < a.bytes.size();) {
    // Whole equal stretches are skipped without a lookup.
    const auto first = std::mismatch(a.bytes.begin() + static_cast<std::ptrdiff_t>(offset), a.bytes.end(),
                                     b.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    if (first.first == a.bytes.end()) break;
    offset = static_cast<std::size_t>(first.first - a.bytes.begin());
    const auto table =
        std::find_if(covered.begin(), covered.end(), [&](const Covered& c) { return c.covers(offset); });
    if (table != covered.end()) {
      // A pool value or held member: the entries' comparison told it; its
      // field ends at the next word.
      offset = (offset / sizeof(float) + 1) * sizeof(float);
      continue;
    }
    const Field field = field_at(a.kind, offset);
    if (!field.interpreted) {
      std::vector<std::pair<std::size_t, std::size_t>> ranges;
      for (std::size_t i = offset; i < field.offset + field.size; ++i) {
        if (a.bytes[i] == b.bytes[i]) continue;
        if (!ranges.empty() && ranges.back().second + 1 == i) {
          ranges.back().second = i;
        } else {
          ranges.emplace_back(i, i);
        }
      }
      report.stretch(field.name, ranges);
    } else {
      report.value(field.name, layout_place(field.name), layout_group(field.name),
                   value_of(read_field(a.bytes, field)), value_of(read_field(b.bytes, field)));
    }
    offset = field.offset + field.size;
  }
  report.finish();
  return 1;
}

}  // namespace

void define_diff(CLI::App& command, CommandContext& context) {
  struct Options {
    std::string a;
    std::string b;
    DiffOptions diff;
  };
  const auto o = std::make_shared<Options>();
  command.add_option("A", o->a, "First image")->required();
  command.add_option("B", o->b, "Second image")->required();
  add_json_flag(command, o->diff.json,
                "Print the differences as JSON: numbers as numbers, each place as its name and its path");
  command.add_flag("--stat", o->diff.stat, "Print how many differences each block and entry has");
  command.add_flag("-q,--quiet", o->diff.quiet, "Print nothing; the exit status tells");
  command.footer(
      "Motion tables are compared entry by entry, matched by id, and their places named as\n"
      "trajectories[id=7].trajPoints[1033][2], which `zelk get` takes.\n"
      "Exit status 0 when equal, 1 when different, 2 on error.\n"
      "Examples:\n  zelk diff old.bin new.bin\n  zelk diff --stat old-trajectories.bin new-trajectories.bin");
  command.callback([o, &context] { context.status = diff(o->a, o->b, o->diff); });
}

}  // namespace zelk::cli
