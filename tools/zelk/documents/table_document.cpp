#include "documents/table_document.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <type_traits>

namespace zelk::cli {
namespace {

template <class Record>
void dump_records(JsonWriter& w, const std::vector<Record>& records, const TableView& table) {
  const RecordContext context = table_context(table);
  w.key(section_key(table));
  w.begin_array();
  for (const Record& record : records) write_record(w, record, context);
  w.end_array();
}

template <class Record>
std::vector<Record> read_records(const Reader& r, JsonValue value, const Path& path, const TableView& table,
                                 bool strict, const std::vector<Record>& under) {
  RecordContext context = table_context(table);
  context.strict = strict;
  const std::string slots = std::string(table.trajectories ? "trajectory" : "cam") + " descriptors";
  std::vector<Record> out;
  std::size_t i = 0;
  for (const JsonValue item : r.array_of_at_most(value, path, table.slots, slots)) {
    out.push_back(read_record<Record>(r, item, path / i, context, nth_or_default(under, i)));
    ++i;
  }
  return out;
}

template <class Record, class Get>
std::vector<Record> base_records(std::span<const std::uint8_t> image, Get get) {
  const Logic logic;
  std::vector<Record> records;
  try {
    (logic.*get)(image, records);
  } catch (const std::exception&) {
    records.clear();
  }
  return records;
}

std::size_t point_count(const ZelkTrajectoryData& t) { return t.trajPoints.size(); }
std::size_t point_count(const ZelkCamData& c) { return c.camPoints.size(); }

template <class Record, class Get, class Update>
void build_table(const Reader& r, const Path& path, const std::vector<Record>& records, Bytes& image,
                 const TableView& table, Get get, Update update) {
  const Logic logic;
  try {
    // The Get is asked only of a base whose entries have the records' point
    // counts: what it builds is then no more than the document holds, however
    // many points the base's counts name.
    const std::vector<StoredEntry> entries = stored_entries(image, table);
    const bool counts_match = std::equal(entries.begin(), entries.end(), records.begin(), records.end(),
                                         [](const StoredEntry& e, const Record& record) {
                                           return static_cast<std::size_t>(e.points) == point_count(record);
                                         });
    std::vector<Record> stored;
    if (counts_match) (logic.*get)(image, stored);
    if (counts_match && same_records(stored, records)) return;
  } catch (const std::exception&) {
    // a base whose table no Get reads is rewritten
  }
  try {
    (logic.*update)(image, static_cast<std::int32_t>(records.size()), records);
  } catch (const std::exception& e) {
    // A refused record is named by its path; a refused count by the table's.
    const auto too_long = std::find_if(records.begin(), records.end(), [&](const Record& record) {
      return point_count(record) > table.pool_values();
    });
    r.fail(too_long == records.end() ? path : path / static_cast<std::size_t>(too_long - records.begin()),
           e.what());
  }
  // The Update stops, without an error, at the first record that the pool
  // cannot hold; a build refuses that rather than drop records.
  const PoolFill fill = pool_fill(kind_of(table), std::span<const Record>(records));
  if (fill.stored != records.size()) {
    r.fail(path / fill.stored, "needs " + std::to_string(fill.refused) +
                                   " blocks of point_pool, but the records before it take " +
                                   std::to_string(fill.used) + " of its " + std::to_string(fill.pool_blocks));
  }
}

}  // namespace

const char* section_key(const TableView& table) { return table.trajectories ? "trajectories" : "cams"; }

RecordContext table_context(const TableView& table) {
  RecordContext context;
  context.sequence_limit = table.pool_values();
  context.sequence_slots = "values of point_pool";
  return context;
}

void dump_trajectories(JsonWriter& w, const std::vector<ZelkTrajectoryData>& records,
                       const TableView& table) {
  dump_records(w, records, table);
}
void dump_cams(JsonWriter& w, const std::vector<ZelkCamData>& records, const TableView& table) {
  dump_records(w, records, table);
}

void dump_trajectories(JsonWriter& w, std::span<const std::uint8_t> image, const TableView& table,
                       const std::vector<StoredEntry>& entries,
                       const std::function<void(std::string_view)>& put) {
  // The text is handed on every so many points; a point's line is some 30 bytes.
  constexpr std::size_t kPointsPerPiece = 4096;
  const RecordContext context = table_context(table);
  w.key(section_key(table));
  w.begin_array();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const StoredEntry& e = entries[i];
    // The record as the Get returns it, but for its points.
    ZelkTrajectoryData record;
    record.trajID = e.id;
    record.timeIntervalSecs = e.interval;
    record.motionAxisMode = read_i32(image, table.member(i, "motion_axis_mode"));
    record.description = e.description;
    // Where each stored axis's values lie; a later slot that repeats an axis
    // holds the values the Get returns for it.
    std::array<std::optional<std::size_t>, Vorn_Constants::MAXDOF> run;
    for (std::size_t r = 0; r < e.axes.size(); ++r) {
      const auto axis = static_cast<std::size_t>(e.axes[r]);
      record.activeAxis[axis] = true;
      run[axis] = table.pool + static_cast<std::size_t>(e.starts[r]) * table.block_bytes;
    }
    w.begin_object();
    for_each_member(record, [&](const RecordField& field, const auto& member) {
      if (!shown(field, context)) return;
      w.key(field.name);
      if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::vector<Zelk7DofData>>) {
        w.begin_array(field.extent != 0 || field.type == RecordFieldType::int32_list);
        for (std::size_t p = 0; p < static_cast<std::size_t>(e.points); ++p) {
          Zelk7DofData point;
          for (std::size_t a = 0; a < run.size(); ++a) {
            if (run[a]) point.posData[a] = static_cast<double>(read_f32(image, *run[a] + p * sizeof(float)));
          }
          record_json::write(w, field, point);
          if ((p + 1) % kPointsPerPiece == 0) put(w.drain());
        }
        w.end_array();
      } else {
        record_json::write(w, field, member);
      }
    });
    w.end_object();
    put(w.drain());
  }
  w.end_array();
}

std::vector<ZelkTrajectoryData> read_trajectories(const Reader& r, JsonValue value, const Path& path,
                                                  const TableView& table, bool strict,
                                                  const std::vector<ZelkTrajectoryData>& under) {
  return read_records(r, value, path, table, strict, under);
}
std::vector<ZelkCamData> read_cams(const Reader& r, JsonValue value, const Path& path, const TableView& table,
                                   bool strict, const std::vector<ZelkCamData>& under) {
  return read_records(r, value, path, table, strict, under);
}

std::vector<ZelkTrajectoryData> base_trajectories(std::span<const std::uint8_t> image, bool v113) {
  return base_records<ZelkTrajectoryData>(
      image, v113 ? &Logic::GetTrajectorySettingsV113 : &Logic::GetTrajectorySettings);
}
std::vector<ZelkCamData> base_cams(std::span<const std::uint8_t> image, bool v113) {
  return base_records<ZelkCamData>(image, v113 ? &Logic::GetCamSettingsV113 : &Logic::GetCamSettings);
}

void build_trajectories(const Reader& r, const Path& path, const std::vector<ZelkTrajectoryData>& records,
                        Bytes& image, const TableView& table, bool v113) {
  if (v113) {
    build_table(r, path, records, image, table, &Logic::GetTrajectorySettingsV113,
                &Logic::UpdateTrajectorySettingsV113);
  } else {
    build_table(r, path, records, image, table, &Logic::GetTrajectorySettings,
                &Logic::UpdateTrajectorySettings);
  }
}

void build_cams(const Reader& r, const Path& path, const std::vector<ZelkCamData>& records, Bytes& image,
                const TableView& table, bool v113) {
  if (v113) {
    build_table(r, path, records, image, table, &Logic::GetCamSettingsV113, &Logic::UpdateCamSettingsV113);
  } else {
    build_table(r, path, records, image, table, &Logic::GetCamSettings, &Logic::UpdateCamSettings);
  }
}

}  // namespace zelk::cli
