/*
 * Carries the "user" section of a document to and from a user image. Dumping runs the library's
 * Gets and writes their records, then adds the tile link records and finalize fields, which are
 * read straight from the image at their layout offsets. Reading lays the JSON over a set of
 * earlier records, so a partial document still yields complete ones. Building compares those
 * records with what the image already returns and calls an Update only for a block that differs,
 * with the finalize step last, once the blocks it works on are stored.
 */
#include "documents/user_document.hpp"

#include <algorithm>
#include <array>
#include <zelk/record_fields.hpp>

#include "documents/record_json.hpp"
#include "image_view.hpp"

namespace zelk::cli {
namespace {

// The sections, named for the parameters of the operations that take them.
constexpr std::array kSections = {
    UserSection{"sysSettings", &record_traits<ZelkSysConfig>::info, false, true},
    UserSection{"glidonSettings", &record_traits<ZelkGlidonConfig>::info, false, true},
    UserSection{"basicInfo", &record_traits<ZelkTavelLayoutBase>::info, false, true},
    UserSection{"layoutInfo", &record_traits<ZelkTavelGridPosition>::info, true, true},
    UserSection{"tavelLinkInfo", &record_traits<ZelkTavelLinkParams>::info, true, true},
    UserSection{"feedbackAry", nullptr, true, true},
    UserSection{"extVars", &record_traits<ZelkExtVars>::info, false, false},
    UserSection{"finalize", nullptr, false, false},
};

// The fields of FinalizeUserSettings, by their layout names.
constexpr std::array<std::string_view, 4> kFinalizeFields = {"glidon_init_x", "glidon_init_y",
                                                             "finalize_word", "finalize_scalar"};

// LayoutValues keeps the address of the entry returned here, so the catalogue's entries must
// outlive the records that point to them.
const FieldEntry& user_entry(std::string_view name) {
  return entry_named(field_catalogue(ImageKind::user), name);
}

// Taken from kSections, so that a section added to the table becomes a known key of read_user
// without a second list to maintain.
std::vector<std::string> section_keys() {
  std::vector<std::string> keys;
  keys.reserve(kSections.size());
  for (const UserSection& s : kSections) keys.emplace_back(s.key);
  return keys;
}

// ---------------------------------------------------------------------------
// Fields that no Get returns, read from the layout fields that the
// declaration names as where they are stored ("tavel_link.tvl_id").

std::size_t stored_offset(std::string_view stored, std::size_t record, std::size_t element) {
  // For "tavel_link.tvl_id" the dot is at 10: the first ten characters name the table, and those
  // from 11 on name the member within its record.
  const std::size_t dot = stored.find('.');
  const FieldEntry& entry = user_entry(stored.substr(0, dot));
  const FieldEntry& member = entry_named(entry.members, stored.substr(dot + 1));
  // Two strides apply: the table's steps from record to record, the member's from element to
  // element. With a table at 100 of stride 40 and a member at 8 of stride 4, element 1 of record 2
  // lies at 100 + 80 + 8 + 4 = 192.
  return entry.offset + record * entry.stride + member.offset + element * member.stride;
}

template <class Record>
Record stored_record(std::span<const std::uint8_t> image, std::size_t index) {
  Record record;
  // The member arrives with its own type, so the branch is chosen at compile time: one int32 is
  // read at element 0, an array element by element.
  for_each_member(record, [&](const RecordField& field, auto& member) {
    using T = std::decay_t<decltype(member)>;
    // Other fields keep what the record's construction gave them; only an update_only field is
    // looked up through `stored`.
    if (field.transfer != RecordTransfer::update_only) return;
    if constexpr (std::is_same_v<T, std::int32_t>) {
      member = read_i32(image, stored_offset(field.stored, index, 0));
    } else if constexpr (std::is_same_v<T, std::array<std::int32_t, std::tuple_size_v<T>>>) {
      for (std::size_t i = 0; i < member.size(); ++i)
        member[i] = read_i32(image, stored_offset(field.stored, index, i));
    }
  });
  return record;
}

std::vector<ZelkTavelLinkParams> stored_links(std::span<const std::uint8_t> image, std::size_t count) {
  // Cut to the slots of the table, since a record past the last one would be read from whatever
  // follows it in the image.
  std::vector<ZelkTavelLinkParams> links(std::min(count, user_entry("tavel_link").count));
  for (std::size_t i = 0; i < links.size(); ++i) links[i] = stored_record<ZelkTavelLinkParams>(image, i);
  return links;
}

// ---------------------------------------------------------------------------
// Layout fields held by their layout names: one value, or an array of them.

void write_layout_field(JsonWriter& w, std::span<const std::uint8_t> image, const FieldEntry& entry) {
  const auto write_one = [&](std::size_t i) {
    // A one-element field, moved on by i strides: with offset 100 and stride 4, element 2 is read
    // at 108.
    const Field field{{}, entry.offset + i * entry.stride, entry.type, entry.stride, true};
    const FieldValue value = read_field(image, field);
    // The value holds one alternative at a time, so at most one of these tests writes.
    if (const auto* n = std::get_if<std::int32_t>(&value)) w.value(std::int64_t{*n});
    if (const auto* f = std::get_if<float>(&value)) w.value(*f);
    if (const auto* d = std::get_if<double>(&value)) w.value(*d);
  };
  w.key(entry.name);
  // A single value is written bare, not as an array of one. read_layout_field makes the same test,
  // so the two must change together.
  if (entry.count == 1) {
    write_one(0);
    return;
  }
  w.begin_array(true);
  for (std::size_t i = 0; i < entry.count; ++i) write_one(i);
  w.end_array();
}

LayoutValues read_layout_field(const Reader& r, JsonValue value, const Path& path, const FieldEntry& entry) {
  LayoutValues out{&entry, {}};
  const auto read_one = [&](JsonValue v, const Path& at) {
    switch (entry.type) {
      // Both integer widths are held as int32; the entry's type stays with the value and tells
      // write_field how to store it.
      case FieldType::int16:
      case FieldType::int32:
        out.values.emplace_back(r.int32(v, at));
        break;
      case FieldType::float32:
        out.values.emplace_back(static_cast<float>(r.float32(v, at)));
        break;
      case FieldType::float64:
      case FieldType::bytes:
      case FieldType::record:
        out.values.emplace_back(r.float64(v, at));
        break;
    }
  };
  if (entry.count == 1) {
    read_one(value, path);
    return out;
  }
  std::size_t i = 0;
  // store_layout_field indexes one value for each slot of the entry, which is why entry.count is
  // passed along here.
  for (const JsonValue v : r.array(value, path, entry.count)) {
    read_one(v, path / i);
    ++i;
  }
  return out;
}

// A slot whose value prints as the one given keeps its bytes (a NaN its payload).
void store_layout_field(Bytes& image, const LayoutValues& field) {
  const FieldEntry& entry = *field.entry;
  for (std::size_t i = 0; i < entry.count; ++i) {
    const Field slot{{}, entry.offset + i * entry.stride, entry.type, entry.stride, true};
    // Compared as text because a NaN is unequal even to itself: a numeric test would rewrite such
    // a slot on each build.
    if (value_text(read_field(image, slot)) != value_text(field.values[i]))
      write_field(image, slot, field.values[i]);
  }
}

// Runs a library call; its refusal becomes an error at the record's path.
template <class F>
void at_path(const Reader& r, const Path& path, F&& call) {
  try {
    // An Error already has the tool's own form and passes unchanged; its handler stands first so
    // that the general one does not wrap it in a second path.
    call();
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    r.fail(path, e.what());
  }
}

// Whether the Get returns what `same` wants; a base whose block no Get reads
// is rewritten.
template <class F>
bool kept(F&& same) {
  try {
    return same();
  } catch (const std::exception&) {
    // A refusal counts as a difference, so the Update runs and decides whether the image can take
    // the records.
    return false;
  }
}

}  // namespace

// Nothing is caught here: the first Get that refuses its block ends the whole read, unlike in
// base_user_records.
UserSettings read_user_settings(std::span<const std::uint8_t> image, std::span<const std::uint8_t> factory) {
  const Logic logic;
  UserSettings settings;
  logic.GetSystemSettings(image, settings.system);
  logic.GetGlidonSettings(image, factory, settings.movers);
  logic.GetTavelLayout(image, settings.floor, settings.tiles);
  logic.GetFeedbackSettings(image, settings.feedback);
  return settings;
}

UserRecords user_records(std::span<const std::uint8_t> image) {
  const Bytes zero_factory(image_size(ImageKind::factory));
  UserSettings s = read_user_settings(image, zero_factory);
  UserRecords u;
  u.system = s.system;
  u.movers = s.movers;
  u.floor = s.floor;
  // Must come before the tiles are moved out below, since the number of links is taken from the
  // size of that vector.
  u.links = stored_links(image, s.tiles.size());
  u.tiles = std::move(s.tiles);
  u.feedback = std::move(s.feedback);
  std::vector<LayoutValues> finalize;
  for (const std::string_view name : kFinalizeFields) {
    const FieldEntry& entry = user_entry(name);
    LayoutValues values{&entry, {}};
    // Even a single value goes into a list here, so that store_layout_field can treat every field
    // alike.
    for (std::size_t i = 0; i < entry.count; ++i) {
      values.values.push_back(
          read_field(image, Field{{}, entry.offset + i * entry.stride, entry.type, entry.stride, true}));
    }
    finalize.push_back(std::move(values));
  }
  u.finalize = std::move(finalize);
  return u;
}

std::span<const UserSection> user_sections() { return kSections; }
std::span<const std::string_view> finalize_fields() { return kFinalizeFields; }
// The limits come from the layout's counts, so what read_user accepts follows the room that the
// image has.
std::size_t feedback_slots() { return user_entry("feedback_codes").count; }
std::size_t tile_slots() { return user_entry("tavel_grid_x").count; }
std::size_t link_slots() { return user_entry("tavel_link").count; }

void dump_user(JsonWriter& w, std::span<const std::uint8_t> image, const Bytes* factory) {
  const Logic logic;
  // Left empty when a real factory image is given, as it is then not read.
  const Bytes zero_factory(factory == nullptr ? image_size(ImageKind::factory) : 0);
  const UserSettings s = read_user_settings(image, factory == nullptr ? zero_factory : *factory);
  RecordContext context;
  context.factory = factory != nullptr;

  w.key("user");
  w.begin_object();
  w.key("sysSettings");
  write_record(w, s.system, context);
  w.key("glidonSettings");
  write_record(w, s.movers, context);
  w.key("basicInfo");
  write_record(w, s.floor, context);
  w.key("layoutInfo");
  w.begin_array();
  for (const ZelkTavelGridPosition& tile : s.tiles) write_record(w, tile, context);
  w.end_array();
  w.key("tavelLinkInfo");
  w.begin_array();
  // Bounded by the tile count as well as the slots, so link i stands beside tile i of layoutInfo
  // and unused slots are not dumped.
  for (const ZelkTavelLinkParams& link : stored_links(image, s.tiles.size())) write_record(w, link, context);
  w.end_array();
  w.key("feedbackAry");
  w.begin_array(true);
  for (const std::int32_t code : s.feedback) w.value(std::int64_t{code});
  w.end_array();
  if (factory != nullptr) {
    ZelkExtVars ext;
    logic.GetExtVars(image, *factory, ext);
    w.key("extVars");
    write_record(w, ext, context);
  }
  w.key("finalize");
  w.begin_object();
  for (const std::string_view name : kFinalizeFields) write_layout_field(w, image, user_entry(name));
  w.end_object();
  w.end_object();
}

UserRecords base_user_records(std::span<const std::uint8_t> image) {
  const Logic logic;
  const Bytes zero_factory(image_size(ImageKind::factory));
  UserRecords u;
  // A Get may have filled part of its records before it throws, so they are reset rather than left
  // half read. Each block has its own try, and one refused block does not cost the others.
  const auto or_default = [](auto&& get, auto&... records) {
    try {
      get();
    } catch (const std::exception&) {
      ((records = std::decay_t<decltype(records)>{}), ...);
    }
  };
  or_default([&] { logic.GetSystemSettings(image, u.system); }, u.system);
  or_default([&] { logic.GetGlidonSettings(image, zero_factory, u.movers); }, u.movers);
  // These three stand or fall together: the links are counted by the tiles, so they mean nothing
  // without them.
  or_default(
      [&] {
        logic.GetTavelLayout(image, u.floor, u.tiles);
        u.links = stored_links(image, u.tiles.size());
      },
      u.floor, u.tiles, u.links);
  or_default([&] { logic.GetFeedbackSettings(image, u.feedback); }, u.feedback);
  return u;
}

UserRecords read_user(const Reader& r, JsonValue value, const Path& path, bool strict,
                      const UserRecords& under) {
  static const std::vector<std::string> keys = section_keys();
  UserRecords u;
  const Object user(r, value, path, keys);
  RecordContext context;
  context.strict = strict;
  const auto given = [&](const char* key) { return user.given(key, strict); };

  // A missing key returns the earlier record whole; a present one is read over it, field by field.
  const auto record = [&]<class Record>(const char* key, const Record& was) {
    const std::optional<JsonValue> v = given(key);
    const Path at = path / key;
    return v ? read_record<Record>(r, *v, at, context, was) : was;
  };
  u.system = record("sysSettings", under.system);
  u.movers = record("glidonSettings", under.movers);
  u.floor = record("basicInfo", under.floor);

  // Each record of a list is read over the one at its place in `under`.
  const auto records = [&]<class Record>(const char* key, const std::vector<Record>& was, std::size_t slots,
                                         const char* what) {
    const std::optional<JsonValue> v = given(key);
    if (!v) return was;
    const Path at = path / key;
    std::vector<Record> out;
    std::size_t i = 0;
    // The result has the document's length, not that of `was`: a list of two over three earlier
    // tiles gives two, and the third is dropped.
    for (const JsonValue item : r.array_of_at_most(*v, at, slots, what)) {
      out.push_back(read_record<Record>(r, item, at / i, context, nth_or_default(was, i)));
      ++i;
    }
    return out;
  };
  u.tiles = records("layoutInfo", under.tiles, tile_slots(), "tile slots");
  u.links = records("tavelLinkInfo", under.links, link_slots(), "tile link records");
  // A negative count becomes 0 before the cast; -1 would otherwise turn into the largest size_t
  // and let any number of records pass.
  const std::size_t tile_count = u.floor.tavelCount > 0 ? static_cast<std::size_t>(u.floor.tavelCount) : 0;
  for (const auto& [name, size] :
       {std::pair{"layoutInfo", u.tiles.size()}, std::pair{"tavelLinkInfo", u.links.size()}}) {
    // Inherited lists are checked too: a document that lowers tavelCount to 2 and gives no
    // layoutInfo fails if `under` has five tiles. Fewer records than tavelCount pass.
    if (size > tile_count) {
      r.fail(path / name, "holds " + std::to_string(size) + " records, more than the tavelCount " +
                              std::to_string(u.floor.tavelCount) + " of basicInfo");
    }
  }

  u.feedback = under.feedback;
  if (const std::optional<JsonValue> feedback = given("feedbackAry")) {
    const Path feedback_path = path / "feedbackAry";
    // A given list replaces the earlier one whole, with no merging by place, so an empty array
    // leaves no codes.
    u.feedback.clear();
    std::size_t i = 0;
    for (const JsonValue code :
         r.array_of_at_most(*feedback, feedback_path, feedback_slots(), "feedback slots")) {
      u.feedback.push_back(r.int32(code, feedback_path / i++));
    }
  }

  // Asked for with optional(), not given(), so that strict reading does not demand the section, in
  // line with its `required` flag in kSections.
  if (const std::optional<JsonValue> ext = user.optional("extVars")) {
    u.ext = read_record<ZelkExtVars>(r, *ext, path / "extVars", context);
    // Kept apart because the record alone cannot tell a tavelSize that was given from one left at
    // its default; build_user needs to know which.
    u.ext_tile_size = ext->at_key("tavelSize").error() == simdjson::SUCCESS;
  }

  // The finalize fields that the section lacks keep the image's bytes.
  if (const std::optional<JsonValue> fin = user.optional("finalize")) {
    static const std::vector<std::string> names(kFinalizeFields.begin(), kFinalizeFields.end());
    const Path fin_path = path / "finalize";
    const Object fields(r, *fin, fin_path, names);
    std::vector<LayoutValues> values;
    values.reserve(kFinalizeFields.size());
    for (const std::string_view name : kFinalizeFields) {
      // The list may be shorter than kFinalizeFields; each item carries its own entry, so its
      // position does not matter later.
      if (const std::optional<JsonValue> v = fields.given(name, strict))
        values.push_back(read_layout_field(r, *v, fin_path / name, user_entry(name)));
    }
    u.finalize = std::move(values);
  }
  return u;
}

// Every block whose records the document leaves as the base image's Gets
// return them is left as it is, so that what no Update and Get carry back
// unchanged (the default pose's last bit, gap_pair beside gap_position,
// stretches inside a block) survives a dump and build.
void build_user(const Reader& r, const Path& path, const UserRecords& u, Bytes& image, const Bytes* factory,
                bool finalize) {
  const Logic logic;
  // base_user_records reads with the same zero factory, so movers that the document leaves alone
  // compare equal here.
  const Bytes zero_factory(image_size(ImageKind::factory));

  if (!kept([&] {
        ZelkSysConfig stored;
        logic.GetSystemSettings(image, stored);
        return same_record(stored, u.system);
      })) {
    at_path(r, path / "sysSettings", [&] { logic.UpdateSystemSettings(image, u.system); });
  }

  if (!kept([&] {
        ZelkGlidonConfig stored;
        logic.GetGlidonSettings(image, zero_factory, stored);
        return same_record(stored, u.movers);
      })) {
    at_path(r, path / "glidonSettings", [&] { logic.UpdateGlidonSettings(image, update_input(u.movers)); });
  }

  if (!kept([&] {
        ZelkTavelLayoutBase floor;
        std::vector<ZelkTavelGridPosition> tiles;
        logic.GetTavelLayout(image, floor, tiles);
        // One Update writes floor, tiles and links, so a change in a single link stores all three
        // again.
        return same_record(floor, u.floor) && same_records(tiles, u.tiles) &&
               same_records(stored_links(image, tiles.size()), u.links);
      })) {
    // A refusal is reported at basicInfo even when a tile or link caused it, since the call takes
    // them together.
    at_path(r, path / "basicInfo", [&] { logic.UpdateTavelLayout(image, u.floor, u.tiles, u.links); });
    // GetTavelLayout reads the gap from gap_position, which no Update writes:
    // store it there too, so that the image gives back the document's value.
    write_field(image, find_field(ImageKind::user, "gap_position"), static_cast<float>(u.floor.gapXPosition));
  }

  if (!kept([&] {
        std::vector<std::int32_t> feedback;
        logic.GetFeedbackSettings(image, feedback);
        return feedback == u.feedback;
      })) {
    at_path(r, path / "feedbackAry", [&] { logic.UpdateFeedbackSettings(image, u.feedback); });
  }

  // Runs after the blocks above because GetExtVars and FinalizeUserSettings read the image as it
  // now stands. A factory image takes precedence over the document's tavelSize.
  if (finalize) {
    double tavel_size = 0.0;
    if (factory != nullptr) {
      ZelkExtVars ext;
      logic.GetExtVars(image, *factory, ext);
      tavel_size = ext.tavelSize;
    } else if (u.ext && u.ext_tile_size) {
      tavel_size = u.ext->tavelSize;
    } else {
      r.fail(path, "--finalize needs the tile size: give --factory FACTORY_IMAGE or extVars.tavelSize");
    }
    at_path(r, path, [&] { logic.FinalizeUserSettings(image, tavel_size); });
  } else if (u.finalize) {
    // Reached only without `finalize`; otherwise FinalizeUserSettings writes these fields itself
    // and the document's values for them are not used.
    for (const LayoutValues& field : *u.finalize) store_layout_field(image, field);
  }
}

}  // namespace zelk::cli
