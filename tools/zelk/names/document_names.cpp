#include "names/document_names.hpp"

#include <algorithm>
#include <zelk/record_fields.hpp>
#include <zelk/shown_text.hpp>
#include <zelk/zelk.hpp>

#include "documents/json_reader.hpp"
#include "documents/record_json.hpp"
#include "documents/table_document.hpp"
#include "documents/user_document.hpp"
#include "image_view.hpp"
#include "names/name_grammar.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

// ---------------------------------------------------------------------------
// The document of each kind of image: its sections and their records.

struct SingleSection {
  const char* key;
  const RecordInfo* record;
};

// The user image's sections of one record, whose fields go by their names alone.
constexpr std::array<SingleSection, 3> kSingleSections = {
    SingleSection{"sysSettings", &record_traits<ZelkSysConfig>::info},
    SingleSection{"glidonSettings", &record_traits<ZelkGlidonConfig>::info},
    SingleSection{"basicInfo", &record_traits<ZelkTavelLayoutBase>::info}};

// ---------------------------------------------------------------------------
// One value of a record: a member, an element of it, or an axis of a point.

template <class T>
struct is_array : std::false_type {};
template <class T, std::size_t n>
struct is_array<std::array<T, n>> : std::true_type {};
template <class T>
struct is_sequence : std::false_type {};
template <class T>
struct is_sequence<std::vector<T>> : std::bool_constant<!std::is_same_v<T, std::uint8_t>> {};

// Calls `leaf` with the value that `indices` choose within `value`.
template <class T, class Leaf>
void at_indices(const std::string& place, T& value, std::span<const Index> indices, Leaf&& leaf) {
  using Plain = std::remove_const_t<T>;
  if (indices.empty()) {
    leaf(value);
    return;
  }
  if constexpr (std::is_same_v<Plain, Zelk7DofData>) {
    at_indices(place, value.posData, indices, leaf);
  } else if constexpr (is_array<Plain>::value || is_sequence<Plain>::value) {
    const Index& index = indices.front();
    if (index.by_id) throw Error(place + ": [id=N] chooses a table entry, not an element");
    if (index.value < 0 || static_cast<std::size_t>(index.value) >= value.size()) {
      throw Error(place + ": index " + std::to_string(index.value) +
                  (value.empty() ? " names no entry: the list is empty"
                                 : " names none of the " + counted(value.size(), "entry", "entries") +
                                       " (0 to " + std::to_string(value.size() - 1) + ")"));
    }
    at_indices(place, value[static_cast<std::size_t>(index.value)], indices.subspan(1), leaf);
  } else {
    throw Error(place + ": a single value takes no index");
  }
}

// Calls visit(field, member) for the member of `record` named `name`.
template <class Record, class Visit>
bool with_member(Record& record, std::string_view name, Visit&& visit) {
  bool found = false;
  for_each_member(record, [&](const RecordField& field, auto& member) {
    if (!found && field.transfer != RecordTransfer::never && field.name == name) {
      found = true;
      visit(field, member);
    }
  });
  return found;
}

// What `get` prints for a value: numbers as `get` prints any field (NaN and
// the infinities without quotes, or as JSON strings with `json`), the rest as
// the dump holds it.
template <class T>
std::string shown_value(const RecordField& field, const T& value, const RecordContext& context, bool json) {
  using Plain = std::remove_const_t<T>;
  if constexpr (std::is_same_v<Plain, double>) {
    const bool narrow = field.transfer == RecordTransfer::float32;
    if (json) {
      JsonWriter w;
      narrow ? w.value(static_cast<float>(value)) : w.value(value);
      return w.take();
    }
    return narrow ? number_text(static_cast<float>(value)) : number_text(value);
  } else if constexpr (std::is_same_v<Plain, std::int32_t>) {
    return std::to_string(value);
  } else if constexpr (std::is_same_v<Plain, bool>) {
    return value ? "true" : "false";
  } else {
    JsonWriter w;
    record_json::write(w, field, value);
    (void)context;
    return w.take();
  }
}

// A value typed on the command line as JSON; NaN, Infinity and -Infinity may
// go without their quotes.
struct TypedValue {
  std::string assignment;  // NAME=VALUE, for messages
  std::string text;
};

template <class T>
void read_typed(const TypedValue& typed, const RecordField& field, T& value, const RecordContext& context) {
  std::string text = typed.text;
  if (text == "NaN" || text == "Infinity" || text == "-Infinity") text = "\"" + text + "\"";
  ParsedDocument parsed;
  try {
    parse_document(typed.assignment, text, parsed);
  } catch (const Error&) {
    throw Error(shown_text(typed.assignment) +
                ": the value is JSON, as `get` prints it: a number, true or false, a string "
                "in quotes, or an array");
  }
  const Reader r(typed.assignment, parsed.unheld, true);
  record_json::read(r, field, parsed.root, Path{}, context, value);
}

template <class Record>
void read_typed_record(const TypedValue& typed, Record& record, const RecordContext& context) {
  ParsedDocument parsed;
  parse_document(typed.assignment, typed.text, parsed);
  const Reader r(typed.assignment, parsed.unheld, true);
  record = read_record<Record>(r, parsed.root, Path{}, context, record);
}

// Whether `set` may change the field, or why not.
void check_settable(const std::string& place, const RecordField& field) {
  const std::string what = place + ": no Update stores " + std::string(field.name) + ": ";
  switch (field.transfer) {
    case RecordTransfer::read_only:
      throw Error(what + "the Get fills it (" + std::string(field.summary) + ")");
    case RecordTransfer::get_constant:
      throw Error(what + std::string(field.summary));
    case RecordTransfer::derived:
      throw Error(what + "the Get derives it (" + std::string(field.summary) + "); set what it comes from");
    default:
      return;
  }
}

// One document place's work on the records that hold it: get or set.
struct Work {
  const std::string& place;  // the name as messages show it
  const TypedValue* value;   // set: the value; get: nullptr
  bool json = false;         // get: every value as JSON
  std::string shown;         // get: the text
  RecordContext context;

  template <class Record>
  void on_record(Record& record) {
    if (value != nullptr) {
      read_typed_record(*value, record, context);
    } else {
      JsonWriter w;
      write_record(w, record, context);
      shown = w.take();
      while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    }
  }

  template <class T>
  void on_member(const RecordField& field, T& member, std::span<const Index> indices) {
    if (value != nullptr) {
      check_settable(place, field);
    } else if (from_factory(field)) {
      throw Error(place + ": " + std::string(field.name) +
                  " comes from the factory image; `zelk dump IMAGE --factory FACTORY` shows it");
    }
    at_indices(place, member, indices, [&](auto& leaf) {
      if (value != nullptr) {
        read_typed(*value, field, leaf, context);
      } else {
        shown = shown_value(field, leaf, context, json);
      }
    });
  }

  // The member that `segment` names in `record`, or the whole record.
  template <class Record>
  bool in_record(Record& record, const Segment* segment) {
    if (segment == nullptr) {
      on_record(record);
      return true;
    }
    return with_member(record, segment->name, [&](const RecordField& field, auto& member) {
      on_member(field, member, segment->indices);
    });
  }
};

std::int32_t for_id(const ZelkTrajectoryData& t) { return t.trajID; }
std::int32_t for_id(const ZelkCamData& c) { return c.camID; }

// An entry of `records` by position or by its id.
template <class Record>
Record& entry_of(std::vector<Record>& records, const Index& index, const std::string& place, const char* what,
                 const char* many) {
  if (index.by_id) {
    for (Record& record : records) {
      if (for_id(record) == index.value) return record;
    }
    throw Error(place + ": the table holds no " + std::string(what) + " of id " +
                std::to_string(index.value));
  }
  if (index.value < 0 || static_cast<std::size_t>(index.value) >= records.size()) {
    throw Error(place + ": the table holds " + counted(records.size(), what, many) + ", so index " +
                std::to_string(index.value) + " names none");
  }
  return records[static_cast<std::size_t>(index.value)];
}

// Runs `work` on the document place `segments` of the user records; false
// if the name is no document name of the user image.
bool user_place(UserRecords& u, const std::vector<Segment>& segments, Work& work) {
  const Segment& first = segments.front();
  const Segment* rest = segments.size() > 1 ? &segments[1] : nullptr;
  if (segments.size() > 2) return false;
  const auto single = [&](auto& record, const Segment& member) { return work.in_record(record, &member); };
  if (first.indices.empty() && rest != nullptr) {
    if (first.name == "sysSettings") return single(u.system, *rest);
    if (first.name == "glidonSettings") return single(u.movers, *rest);
    if (first.name == "basicInfo") return single(u.floor, *rest);
  }
  if (rest == nullptr) {
    if (first.name == "sysSettings" && first.indices.empty()) return work.in_record(u.system, nullptr);
    if (first.name == "glidonSettings" && first.indices.empty()) return work.in_record(u.movers, nullptr);
    if (first.name == "basicInfo" && first.indices.empty()) return work.in_record(u.floor, nullptr);
    if (single(u.system, first) || single(u.movers, first) || single(u.floor, first)) return true;
    if (first.name == "feedbackAry") {
      static constexpr RecordField kCodes{
          "feedbackAry",   "", RecordFieldType::int32_list, 0, RecordTransfer::both, "feedback_codes",
          "feedback codes"};
      work.context.sequence_limit = feedback_slots();
      work.context.sequence_slots = "feedback slots";
      work.on_member(kCodes, u.feedback, first.indices);
      return true;
    }
  }
  if ((first.name == "layoutInfo" || first.name == "tavelLinkInfo") && first.indices.size() == 1) {
    const bool tiles = first.name == "layoutInfo";
    const Index& index = first.indices.front();
    const std::size_t count = tiles ? u.tiles.size() : u.links.size();
    if (index.by_id || index.value < 0 || static_cast<std::size_t>(index.value) >= count) {
      throw Error(work.place + ": the image holds " + std::to_string(count) +
                  (tiles ? " tiles" : " link records") +
                  (index.by_id ? "; they are chosen by position" : ""));
    }
    const auto i = static_cast<std::size_t>(index.value);
    return tiles ? work.in_record(u.tiles[i], rest) : work.in_record(u.links[i], rest);
  }
  return false;
}

template <class Record>
bool table_place(std::vector<Record>& records, const std::vector<Segment>& segments, Work& work,
                 const char* key, const char* what, const char* many) {
  const Segment& first = segments.front();
  if (first.name != key || first.indices.size() != 1 || segments.size() > 2) return false;
  Record& record = entry_of(records, first.indices.front(), work.place, what, many);
  return work.in_record(record, segments.size() > 1 ? &segments[1] : nullptr);
}

// A place by document name is reached through the table's Get, which builds
// every point that the counts name, stored or not. A trajectory that stores
// no axis may name the pool's points all the same, and 64 of them name
// gigabytes: such a table is read by its layout names, whose work is the
// bytes they name. A table whose every trajectory stores an axis names at
// most the pool's values.
void refuse_points_past_the_pool(const Image& image, const std::string& name, std::size_t pool_values) {
  std::size_t points = 0;
  for (const TableEntry& entry : read_table_runs(image.kind, image.bytes, true).entries) {
    points += static_cast<std::size_t>(std::max(entry.point_count, 0));
  }
  if (points <= pool_values) return;
  throw Error(shown_text(name) + ": the trajectories' point counts name " +
              counted(points, "point", "points") + ", more than the " + std::to_string(pool_values) +
              " values of the pool, which a place by document name would read in full; the layout's names "
              "(`zelk fields IMAGE`) reach every stored byte");
}

// The document place `name` of `image` with `work` done on it: false if it
// is no document name. With a value, the changed records are stored.
bool document_place(Image& image, const std::string& name, Work& work) {
  const std::optional<std::vector<Segment>> segments = segments_of(name);
  if (!segments) return false;
  const Logic logic;
  const UnheldNumbers none;
  const Reader r(work.value != nullptr ? work.value->assignment : name, none, true);
  if (image.kind == ImageKind::user) {
    UserRecords u = user_records(image.bytes);
    if (!user_place(u, *segments, work)) return false;
    if (work.value != nullptr) build_user(r, Path{}, u, image.bytes, nullptr, false);
    return true;
  }
  const bool v113 = image.kind == ImageKind::v113;
  for (const TableView& table : tables_of(image.kind)) {
    work.context = table_context(table);
    if (table.trajectories) {
      std::vector<ZelkTrajectoryData> records;
      if (segments->front().name != section_key(table)) continue;
      refuse_points_past_the_pool(image, name, table.pool_values());
      v113 ? logic.GetTrajectorySettingsV113(image.bytes, records)
           : logic.GetTrajectorySettings(image.bytes, records);
      if (!table_place(records, *segments, work, "trajectories", "trajectory", "trajectories")) return false;
      if (work.value != nullptr) build_trajectories(r, Path{}, records, image.bytes, table, v113);
    } else {
      std::vector<ZelkCamData> records;
      if (segments->front().name != section_key(table)) continue;
      v113 ? logic.GetCamSettingsV113(image.bytes, records) : logic.GetCamSettings(image.bytes, records);
      if (!table_place(records, *segments, work, "cams", "cam", "cams")) return false;
      if (work.value != nullptr) build_cams(r, Path{}, records, image.bytes, table, v113);
    }
    return true;
  }
  return false;
}

// Runs `work` on document name `name`, with the tool's words for a failure
// of the library's: false if `name` is no document name.
bool with_place(Image& image, const std::string& name, Work& work, const std::string& lead) {
  try {
    return document_place(image, name, work);
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    throw Error(lead + ": " + e.what());
  }
}

}  // namespace

std::optional<std::string> document_value(const Image& image, const std::string& name, bool json) {
  Image copy = image;
  const std::string place = shown_text(name);
  Work work{place, nullptr, json, {}, {}};
  if (!with_place(copy, name, work, place)) return std::nullopt;
  return work.shown;
}

bool set_document_value(Image& image, const std::string& assignment, const std::string& name,
                        const std::string& value) {
  const TypedValue typed{assignment, value};
  const std::string place = shown_text(name);
  Work work{place, &typed, false, {}, {}};
  return with_place(image, name, work, shown_text(assignment));
}

std::vector<std::string> document_generic_names(ImageKind kind) {
  std::vector<std::string> names;
  const auto fields_of = [&](const RecordInfo& record, const std::string& prefix) {
    for (const RecordField& field : record.fields) {
      if (field.transfer == RecordTransfer::never) continue;
      const std::string name = prefix + std::string(field.name);
      names.push_back(name);
      if (field.is_array() || field.is_sequence()) names.push_back(name + "[i]");
    }
  };
  if (kind == ImageKind::user) {
    for (const SingleSection& s : kSingleSections) fields_of(*s.record, "");
    fields_of(record_traits<ZelkTavelGridPosition>::info, "layoutInfo[i].");
    fields_of(record_traits<ZelkTavelLinkParams>::info, "tavelLinkInfo[i].");
    names.emplace_back("feedbackAry[i]");
  }
  for (const TableView& table : tables_of(kind)) {
    fields_of(table.trajectories ? record_traits<ZelkTrajectoryData>::info : record_traits<ZelkCamData>::info,
              std::string(section_key(table)) + "[i].");
  }
  return names;
}

std::string document_name_of(ImageKind kind, const std::string& layout_name) {
  // The layout name without its indices, the indices, and the block prefix
  // of a v1.13 image.
  std::string name = layout_name;
  for (const char* block : {"traj_block.", "cam_block."}) {
    if (name.starts_with(block)) name = name.substr(std::string_view(block).size());
  }
  const std::optional<std::vector<Segment>> segments = segments_of(name);
  if (!segments || segments->size() > 2) return {};
  const Segment& entry = segments->front();
  const Segment* member = segments->size() > 1 ? &segments->back() : nullptr;
  const std::string stored_name = entry.name + (member != nullptr ? "." + member->name : "");
  const std::string stored_key = kind == ImageKind::factory ? "factory:" + stored_name : stored_name;

  std::string out;
  const auto consider = [&](const RecordField& field, const std::string& section, bool many) {
    if (field.transfer == RecordTransfer::never || field.transfer == RecordTransfer::derived) return;
    if (field.type == RecordFieldType::points ||
        (field.type == RecordFieldType::float64_list && field.extent == 0)) {
      return;  // the pool: no value has a place of its own
    }
    std::vector<std::string_view> stored;
    for (std::string_view rest = field.stored; !rest.empty();) {
      const std::size_t space = rest.find(' ');
      stored.push_back(rest.substr(0, space));
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    if (std::find(stored.begin(), stored.end(), stored_key) == stored.end()) return;
    const bool one_to_one = stored.size() == 1;
    std::string document =
        many ? section + index_text(entry.indices.empty() ? Index{} : entry.indices.front()) + "."
             : std::string();
    document += field.name;
    // An element of an array field takes the element's index.
    const Segment& last = member != nullptr ? *member : entry;
    const std::size_t used = many && member == nullptr ? 1 : 0;
    if (one_to_one && (field.is_array() || field.is_sequence()) && last.indices.size() > used) {
      document += index_text(last.indices[used]);
    }
    out += (out.empty() ? "" : " ") + document;
  };
  if (kind == ImageKind::user || kind == ImageKind::factory) {
    for (const UserSection& section : user_sections()) {
      if (section.record == nullptr) continue;
      for (const RecordField& field : section.record->fields) consider(field, section.key, section.many);
    }
  }
  for (const TableView& table : tables_of(kind)) {
    if (!layout_name.starts_with(table.prefix)) continue;
    const RecordInfo& record =
        table.trajectories ? record_traits<ZelkTrajectoryData>::info : record_traits<ZelkCamData>::info;
    for (const RecordField& field : record.fields) consider(field, section_key(table), true);
  }
  return out;
}

}  // namespace zelk::cli
