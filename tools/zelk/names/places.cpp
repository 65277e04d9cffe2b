#include "places.hpp"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <zelk/record_fields.hpp>
#include <zelk/zelk.hpp>

#include <zelk/shown_text.hpp>
#include "image_view.hpp"
#include "json_reader.hpp"
#include "record_json.hpp"
#include "suggest.hpp"
#include "table_document.hpp"
#include "text.hpp"
#include "user_document.hpp"

namespace zelk::cli {
namespace {

// ---------------------------------------------------------------------------
// Names as segments: name[index]... separated by dots; an index is a
// position or, for a table entry, id=N.

struct Index {
  bool by_id = false;
  std::int64_t value = 0;
};

struct Segment {
  std::string name;
  std::vector<Index> indices;
};

std::optional<std::vector<Segment>> segments_of(std::string_view text) {
  std::vector<Segment> out;
  std::size_t i = 0;
  while (true) {
    Segment segment;
    while (i < text.size() && text[i] != '.' && text[i] != '[') segment.name += text[i++];
    if (segment.name.empty()) return std::nullopt;
    while (i < text.size() && text[i] == '[') {
      const std::size_t close = text.find(']', i);
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view inside = text.substr(i + 1, close - i - 1);
      Index index;
      if (inside.starts_with("id=")) {
        index.by_id = true;
        inside.remove_prefix(3);
      }
      const auto [end, ec] = std::from_chars(inside.data(), inside.data() + inside.size(), index.value);
      if (ec != std::errc{} || end != inside.data() + inside.size() || inside.empty()) return std::nullopt;
      segment.indices.push_back(index);
      i = close + 1;
    }
    out.push_back(std::move(segment));
    if (i == text.size()) return out;
    if (text[i] != '.') return std::nullopt;
    ++i;
  }
}

std::string index_text(const Index& index) {
  return "[" + std::string(index.by_id ? "id=" : "") + std::to_string(index.value) + "]";
}

// A name with each index as [i], for finding the nearest known name.
std::string generic_name(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    out += name[i];
    if (name[i] != '[') continue;
    const std::size_t close = name.find(']', i);
    if (close == std::string_view::npos) continue;
    out += "i]";
    i = close;
  }
  return out;
}

// The generic name again with the indices that `typed` gave, in order.
std::string with_indices(std::string generic, std::string_view typed) {
  std::vector<std::string> given;
  for (std::size_t i = typed.find('['); i != std::string_view::npos; i = typed.find('[', i + 1)) {
    const std::size_t close = typed.find(']', i);
    if (close == std::string_view::npos) break;
    given.emplace_back(typed.substr(i, close - i + 1));
  }
  std::size_t next = 0;
  for (std::size_t at = generic.find("[i]"); at != std::string::npos && next < given.size();
       at = generic.find("[i]", at + given[next - 1].size())) {
    generic.replace(at, 3, given[next++]);
  }
  return generic;
}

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

std::vector<std::string> layout_generic_names(ImageKind kind) {
  std::vector<std::string> names;
  const auto walk = [&](auto&& self, std::span<const FieldEntry> entries, const std::string& prefix) -> void {
    for (const FieldEntry& entry : entries) {
      const std::string name = prefix + std::string(entry.name) + (entry.count > 1 ? "[i]" : "");
      if (entry.name.empty()) {
        names.push_back(prefix.substr(0, prefix.size() - 1) + "[i]");  // a pool block's slots
        continue;
      }
      if (entry.members.empty()) {
        names.push_back(name);
      } else {
        self(self, entry.members, name + ".");
      }
    }
  };
  walk(walk, field_catalogue(kind), "");
  // A pool's slots: point_pool[i][i].
  for (std::string& name : names) {
    if (name.ends_with("point_pool[i].[i]")) name.replace(name.size() - 5, 5, "[i]");
  }
  return names;
}

// Why the first index of `name` that is none is not one.
std::string bad_index(std::string_view name) {
  for (std::size_t at = name.find('['); at != std::string_view::npos; at = name.find('[', at + 1)) {
    const std::size_t close = name.find(']', at);
    if (close == std::string_view::npos) break;
    std::string_view inside = name.substr(at + 1, close - at - 1);
    if (inside.starts_with("id=")) inside.remove_prefix(3);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(inside.data(), inside.data() + inside.size(), value);
    if (inside.empty() || ec != std::errc{} || end != inside.data() + inside.size()) {
      return quoted_text(name.substr(at, close - at + 1)) +
             " is no index: an index is a whole number in brackets, [3], or a table entry's id, [id=7]";
    }
  }
  return "an index is a whole number in brackets, [3], or a table entry's id, [id=7]";
}

[[noreturn]] void no_such_place(ImageKind kind, const std::string& name, const std::string& why) {
  std::vector<std::string> known = layout_generic_names(kind);
  for (std::string& n : document_generic_names(kind)) known.push_back(std::move(n));
  // Compared without their indices, so that glidon_typo finds glidon_type[i].
  const auto bare = [](std::string text) {
    for (std::size_t at = text.find("[i]"); at != std::string::npos; at = text.find("[i]")) text.erase(at, 3);
    return text;
  };
  std::vector<std::string> bare_known;
  bare_known.reserve(known.size());
  for (const std::string& n : known) bare_known.push_back(bare(n));
  // The name of a field with an index that is none (trajectories[id=1e0]):
  // the index is at fault, and the nearest other name would mislead.
  const std::string generic = generic_name(name);
  if (std::find(known.begin(), known.end(), generic) != known.end()) {
    throw Error(quoted_text(name) + " names no field of the " + kind_title(kind) +
                " image: " + (why.empty() ? bad_index(name) : why));
  }
  std::vector<std::string> nearest;
  for (const std::string& n : closest_names(bare(generic_name(name)), bare_known)) {
    const auto full = std::find(bare_known.begin(), bare_known.end(), n) - bare_known.begin();
    const std::string candidate = with_indices(known[static_cast<std::size_t>(full)], name);
    if (std::find(nearest.begin(), nearest.end(), candidate) == nearest.end()) nearest.push_back(candidate);
  }
  throw Error(quoted_text(name) + " names no field of the " + kind_title(kind) + " image" +
              (why.empty() ? "" : ": " + why) + did_you_mean(nearest));
}

// The library's reason why a layout name names no field, in the tool's words.
std::optional<Field> layout_field(ImageKind kind, const std::string& name, std::string& why) {
  try {
    return find_field(kind, name);
  } catch (const zelk::out_of_range& e) {
    const std::string message = e.what();
    const std::string lead =
        quoted_text(name) + " names no field of the " + std::string(kind_name(kind)) + " image: ";
    const std::size_t at = message.find(lead);
    why = at == std::string::npos ? message : message.substr(at + lead.size());
    if (why == "no such field") why.clear();
    return std::nullopt;
  }
}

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
// the infinities without quotes), the rest as the dump holds it.
template <class T>
std::string shown_value(const RecordField& field, const T& value, const RecordContext& context) {
  using Plain = std::remove_const_t<T>;
  if constexpr (std::is_same_v<Plain, double>) {
    return field.transfer == RecordTransfer::float32 ? number_text(static_cast<float>(value))
                                                     : number_text(value);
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

// Where NAME=VALUE divides: the first '=' outside brackets ([id=7] is part of the name).
std::size_t assignment_sign(std::string_view assignment) {
  int depth = 0;
  for (std::size_t i = 0; i < assignment.size(); ++i) {
    if (assignment[i] == '[') ++depth;
    if (assignment[i] == ']') --depth;
    if (assignment[i] == '=' && depth == 0) return i;
  }
  return std::string_view::npos;
}

// One document place's work on the records that hold it: get or set.
struct Work {
  const std::string& place;  // the name as messages show it
  const TypedValue* value;   // set: the value; get: nullptr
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
        shown = shown_value(field, leaf, context);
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

// ---------------------------------------------------------------------------
// Layout values typed on the command line.

// A value is read as the nearest float64, and a float32 value narrowed by
// the rule that a document's float32 values follow, so that a value is
// stored alike by either name of its field, or refused alike.
template <class F>
F parse_real(const std::string& name, const std::string& text) {
  if (text == "NaN") return std::numeric_limits<F>::quiet_NaN();
  if (text == "Infinity") return std::numeric_limits<F>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<F>::infinity();
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  const char* type = sizeof(F) == 4 ? "float32" : "float64";
  const std::string assignment = shown_text(name + "=" + text);
  if (ec != std::errc{} && ec != std::errc::result_out_of_range) {
    throw Error(assignment + ": the " + type + " field " + name +
                " takes a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
  }
  if (end != text.data() + text.size()) {
    throw Error(assignment + ": the " + type + " field " + name +
                " takes a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
  }
  if (ec == std::errc::result_out_of_range) {
    // Beyond float64 (refused), or nearer 0 than any float64 but 0, which
    // is its nearest, as a document's value would be.
    value = std::strtod(text.c_str(), nullptr);
    if (std::isinf(value)) throw Error(assignment + ": " + shown_text(text) + " " + too_large_for(type));
  }
  if constexpr (sizeof(F) == 4) {
    std::string why;
    const float narrowed = float32_of(value, why);
    if (!why.empty()) throw Error(assignment + ": " + shown_text(text) + " " + why);
    return narrowed;
  } else {
    return value;
  }
}

FieldValue parse_value(const Field& field, const std::string& text) {
  switch (field.type) {
    case FieldType::int32: {
      long long value = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (ec == std::errc{} && end == text.data() + text.size() &&
          value >= std::numeric_limits<std::int32_t>::min() &&
          value <= std::numeric_limits<std::int32_t>::max()) {
        return static_cast<std::int32_t>(value);
      }
      throw Error(shown_text(field.name + "=" + text) + ": the int32 field " + field.name +
                  " takes a whole number from -2147483648 to 2147483647");
    }
    case FieldType::float32:
      return parse_real<float>(field.name, text);
    case FieldType::float64:
      return parse_real<double>(field.name, text);
    case FieldType::bytes:
    case FieldType::record:
      break;
  }
  // Bytes are a JSON string, as `get` prints them.
  const simdjson::padded_string padded(text);
  simdjson::dom::parser parser;
  std::string_view string;
  if (parser.parse(padded).get_string().get(string) != simdjson::SUCCESS) {
    throw Error(shown_text(field.name + "=" + text) + ": the bytes of " + field.name +
                " are a JSON string in quotes, each character U+0000 to U+00FF one byte");
  }
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < string.size(); ++i) {
    const auto lead = static_cast<std::uint8_t>(string[i]);
    if (lead < 0x80) {
      bytes.push_back(lead);
    } else if ((lead & 0xFE) == 0xC2 && i + 1 < string.size()) {
      bytes.push_back(
          static_cast<std::uint8_t>(((lead & 0x03) << 6) | (static_cast<std::uint8_t>(string[++i]) & 0x3F)));
    } else {
      throw Error(shown_text(field.name + "=" + text) +
                  ": a character lies beyond U+00FF; each stands for one byte");
    }
  }
  if (bytes.size() > field.size) {
    throw Error(shown_text(field.name + "=" + text) + ": " + std::to_string(bytes.size()) +
                " bytes exceed the " + std::to_string(field.size) + " of " + field.name);
  }
  return bytes;
}

}  // namespace

std::string value_at(const Image& image, const std::string& name) {
  std::string why;
  if (const std::optional<Field> field = layout_field(image.kind, name, why)) {
    return value_text(read_field(image.bytes, *field));
  }
  Image copy = image;
  const std::string place = shown_text(name);
  Work work{place, nullptr, {}, {}};
  try {
    if (document_place(copy, name, work)) return work.shown;
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    throw Error(shown_text(name) + ": " + e.what());
  }
  no_such_place(image.kind, name, why);
}

void assign(Image& image, const std::vector<std::string>& assignments) {
  Bytes bytes = image.bytes;
  std::vector<std::pair<Field, FieldValue>> writes;
  std::vector<TypedValue> documents;
  for (const std::string& assignment : assignments) {
    const std::size_t eq = assignment_sign(assignment);
    if (eq == std::string::npos) throw Error("'" + shown_text(assignment) + "': expected NAME=VALUE");
    const std::string name = assignment.substr(0, eq);
    std::string why;
    if (const std::optional<Field> field = layout_field(image.kind, name, why)) {
      writes.emplace_back(*field, parse_value(*field, assignment.substr(eq + 1)));
    } else {
      documents.push_back({assignment, assignment.substr(eq + 1)});
      // A name that is neither is refused before anything is stored.
      Image probe{image.path, image.kind, image.bytes};
      const std::string place = shown_text(name);
      Work look{place, nullptr, {}, {}};
      try {
        if (!document_place(probe, name, look)) no_such_place(image.kind, name, why);
      } catch (const Error&) {
        throw;
      } catch (const std::exception& e) {
        throw Error(shown_text(name) + ": " + e.what());
      }
    }
  }
  for (const auto& [field, value] : writes) {
    // A value that prints as the field already does keeps its bytes, so that
    // setting what `get` printed changes nothing (a NaN keeps its payload).
    if (value_text(read_field(bytes, field)) == value_text(value)) continue;
    write_field(bytes, field, value);
  }
  Image patched{image.path, image.kind, std::move(bytes)};
  for (const TypedValue& typed : documents) {
    const std::string name = typed.assignment.substr(0, assignment_sign(typed.assignment));
    const std::string place = shown_text(name);
    Work work{place, &typed, {}, {}};
    try {
      document_place(patched, name, work);
    } catch (const Error&) {
      throw;
    } catch (const std::exception& e) {
      throw Error(shown_text(typed.assignment) + ": " + e.what());
    }
  }
  image.bytes = std::move(patched.bytes);
}

std::string entry_place(const char* section, std::int32_t id) {
  return std::string(section) + "[id=" + std::to_string(id) + "]";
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
