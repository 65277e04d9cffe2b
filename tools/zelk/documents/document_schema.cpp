/*
 * Writes a JSON Schema in one forward pass through a JsonWriter, so each key call must be followed
 * by exactly one value and each begin by its end. The top level names the properties and points
 * each section at an entry of "$defs"; the sections in turn point at records, and the records at
 * scalar types. All of these entries sit side by side in the one "$defs" object, and every
 * reference is built from a bare name, so a name used in a reference needs a definition written
 * under the same name. Ranges, limits and summaries come from the field, record and table
 * declarations.
 */
#include "documents/document_schema.hpp"

#include <zelk/record_fields.hpp>

#include "documents/record_json.hpp"
#include "documents/table_document.hpp"
#include "documents/user_document.hpp"
#include "image_view.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

// The magnitudes from which a decimal rounds to infinity: halfway between the
// largest finite value and the next power of two, as exact integers, so that
// a validator compares integers and reals with them alike.
constexpr std::string_view kFloat32Beyond = "340282356779733661637539395458142568448";
// Equals 2^1024 - 2^970. The adjacent literals join into one unbroken integer, so a digit lost at
// a seam would shift the bound by a power of ten.
constexpr std::string_view kFloat64Beyond =
    "17976931348623158079372897140530341507993413271003782693617377898044496829276475094664901797758720709633"
    "028641"
    "66928879109465555478519404026306574886715058206819089020007083836762738548458177115317644757302700698555"
    "713669"
    "59622842914819860834936475292719074168444365510704342711559699508093042880177904174497792";

// A property's description, where it has one.
void describe(JsonWriter& w, std::string_view description) {
  // Lets callers pass a description unconditionally: an empty one leaves no "description" key
  // behind.
  if (description.empty()) return;
  w.key("description");
  w.value(description);
}

// The name "int32" becomes "#/$defs/int32". The 2020-12 draft lets "description" stand beside
// "$ref", so each use of a shared definition can carry its own text.
void ref(JsonWriter& w, std::string_view definition, std::string_view description = {}) {
  w.begin_object();
  describe(w, description);
  w.key("$ref");
  w.value("#/$defs/" + std::string(definition));
  w.end_object();
}

// JSON has no literal for NaN or the infinities, so the reader takes them as three exact strings,
// and the second alternative admits the same three. The bounds are exclusive because the halfway
// value itself rounds to infinity: the largest finite value has an odd significand, and a tie goes
// to the even one.
void real_definition(JsonWriter& w, std::string_view beyond, std::string_view description) {
  w.begin_object();
  w.key("description");
  w.value(description);
  w.key("anyOf");
  w.begin_array();
  w.begin_object();
  w.key("type");
  w.value("number");
  w.key("exclusiveMinimum");
  // Written raw to keep all the digits; passing through a double would round the bound.
  w.raw("-" + std::string(beyond));
  w.key("exclusiveMaximum");
  w.raw(beyond);
  w.end_object();
  w.begin_object();
  w.key("enum");
  w.begin_array(true);
  for (const char* name : {"NaN", "Infinity", "-Infinity"}) w.value(name);
  w.end_array();
  w.end_object();
  w.end_array();
  w.end_object();
}

void scalar_definitions(JsonWriter& w) {
  // Every whole-number type of the field types, with its range.
  for (const FieldTypeInfo& type : field_types) {
    // Types that are not whole numbers are skipped; the two real ones follow below in a form that
    // also admits the special strings. "int32" has to come out of this loop, since
    // integer_definition falls back on it and the feedback list refers to it.
    if (!type.is_integer()) continue;
    w.key(type.name);
    w.begin_object();
    w.key("description");
    w.value(type.summary);
    w.key("type");
    w.value("integer");
    w.key("minimum");
    w.value(static_cast<std::int64_t>(type.minimum));
    w.key("maximum");
    w.value(static_cast<std::int64_t>(type.maximum));
    w.end_object();
  }
  w.key("float64");
  real_definition(w, kFloat64Beyond, "a number, stored as a float64");
  w.key("float32");
  real_definition(w, kFloat32Beyond, "a number, stored as the nearest float32");
  w.key("boolean");
  w.begin_object();
  w.key("type");
  w.value("boolean");
  w.end_object();
  w.key("bytes");
  w.begin_object();
  w.key("description");
  w.value("bytes: each character U+0000 to U+00FF is one byte");
  w.key("type");
  w.value("string");
  w.key("pattern");
  // The anchors matter because a schema pattern otherwise matches anywhere in the string. The
  // range matches what Reader::bytes accepts: U+00E9 arrives as the UTF-8 bytes C3 A9 and becomes
  // the one byte E9.
  w.value("^[\\x00-\\xff]*$");
  w.end_object();
}

// An array of `item`, of exactly `size` entries or of at most `limit`.
template <class Item>
void array_schema(JsonWriter& w, std::size_t size, std::size_t limit, Item&& item,
                  std::string_view description = {}) {
  w.begin_object();
  describe(w, description);
  w.key("type");
  w.value("array");
  // A size of 0 means "not fixed": no minItems is written, so an empty array passes, and `limit`
  // caps it. A size of 7 gives minItems 7 and maxItems 7, and `limit` is ignored.
  if (size != 0) {
    w.key("minItems");
    w.value(static_cast<std::int64_t>(size));
  }
  w.key("maxItems");
  w.value(static_cast<std::int64_t>(size != 0 ? size : limit));
  w.key("items");
  // The callback must write exactly one value, the one that the "items" key is waiting for.
  item();
  w.end_object();
}

// The definition of a whole-number field's values: the range of the layout
// field that stores it, where that is a narrower whole-number type, else int32.
std::string_view integer_definition(const RecordField& field) {
  // Only the first word of `stored` is the layout name; without a space, find gives npos and
  // substr takes the whole text. An empty `stored` is never looked up.
  const FieldEntry* entry =
      field.stored.empty() ? nullptr : stored_entry(field.stored.substr(0, field.stored.find(' ')));
  if (entry != nullptr && entry->type != FieldType::record && field_type_info(entry->type).is_integer()) {
    return field_type_info(entry->type).name;
  }
  return "int32";
}

// The value of a field, by its declared type and transfer rule: the same
// rules by which record_json reads it.
void field_schema(JsonWriter& w, const RecordField& field, const RecordContext& context) {
  // Only the accepted range changes with this: 1e39 passes as a float64 but is refused as a
  // float32, as Reader::float32 refuses it.
  const bool narrowed = field.transfer == RecordTransfer::float32;
  const std::string_view real = narrowed ? "float32" : "float64";
  const std::string_view integer = integer_definition(field);
  const std::string_view d = field.summary;
  // There is no default case, and a type without a case would leave its key with no value; a new
  // field type needs one here.
  switch (field.type) {
    case RecordFieldType::int32:
      ref(w, integer, d);
      return;
    case RecordFieldType::float64:
      ref(w, real, d);
      return;
    case RecordFieldType::boolean:
      ref(w, "boolean", d);
      return;
    case RecordFieldType::bytes:
      ref(w, "bytes", d);
      return;
    case RecordFieldType::int32s:
    case RecordFieldType::int32_list:
      // A nonzero extent fixes the length; otherwise the context's limit applies, which depends on
      // where the record is held. The description goes on the array, and its items carry none.
      array_schema(
          w, field.extent, context.sequence_limit, [&] { ref(w, integer); }, d);
      return;
    case RecordFieldType::booleans:
      array_schema(
          w, field.extent, context.sequence_limit, [&] { ref(w, "boolean"); }, d);
      return;
    case RecordFieldType::float64_list:
      array_schema(
          w, field.extent, context.sequence_limit, [&] { ref(w, real); }, d);
      return;
    case RecordFieldType::points:
      array_schema(
          w, field.extent, context.sequence_limit,
          [&] {
            // The outer array counts points; each point is an inner array exactly as long as
            // posData, so its limit of 0 is not used.
            array_schema(w, std::tuple_size_v<decltype(Zelk7DofData::posData)>, 0, [&] { ref(w, real); });
          },
          d);
      return;
  }
}

void record_schema(JsonWriter& w, const RecordInfo& record, const RecordContext& context) {
  w.begin_object();
  w.key("description");
  w.value(std::string(record.name) + ": " + std::string(record.summary));
  w.key("type");
  w.value("object");
  w.key("properties");
  w.begin_object();
  for (const RecordField& field : record.fields) {
    // A field that is never transferred gets no property, so the closed object below refuses a
    // document that names it.
    if (field.transfer == RecordTransfer::never) continue;
    w.key(field.name);
    field_schema(w, field, context);
  }
  w.end_object();
  // Matches the reader, which refuses unknown keys. No "required" list is written, because a
  // missing key takes the base's value or the default; the schema therefore does not express what
  // --strict demands.
  w.key("additionalProperties");
  w.value(false);
  w.end_object();
}

// The "finalize" section: layout fields by their layout names.
void finalize_schema(JsonWriter& w) {
  const std::span<const FieldEntry> catalogue = field_catalogue(ImageKind::user);
  w.begin_object();
  w.key("description");
  w.value("the fields that FinalizeUserSettings writes, by their layout names, as the image holds them");
  w.key("type");
  w.value("object");
  w.key("properties");
  w.begin_object();
  for (const std::string_view name : finalize_fields()) {
    const FieldEntry& entry = entry_named(catalogue, name);
    const std::string_view type = field_type_info(entry.type).name;
    w.key(name);
    const std::string description = "the layout field " + std::string(name) + ", as the image holds it";
    // A count of 1 is a plain value, not an array of one; a count of 4 becomes an array of exactly
    // 4 entries.
    if (entry.count == 1) {
      ref(w, type, description);
    } else {
      array_schema(
          w, entry.count, 0, [&] { ref(w, type); }, description);
    }
  }
  w.end_object();
  w.key("additionalProperties");
  w.value(false);
  w.end_object();
}

void user_schema(JsonWriter& w) {
  const RecordContext context;
  w.begin_object();
  w.key("type");
  w.value("object");
  w.key("properties");
  w.begin_object();
  for (const UserSection& section : user_sections()) {
    w.key(section.key);
    // Sections without a record are described in place. Whatever is not "finalize" is written as
    // the feedback list, so another section of this sort needs its own branch.
    if (section.record == nullptr) {
      if (std::string_view(section.key) == "finalize") {
        finalize_schema(w);
      } else {
        array_schema(
            w, 0, feedback_slots(), [&] { ref(w, "int32"); }, "the feedback list's codes, in order");
      }
    } else if (section.many) {
      // Every repeated section other than "layoutInfo" takes the link record limit.
      const std::size_t limit = std::string_view(section.key) == "layoutInfo" ? tile_slots() : link_slots();
      array_schema(
          w, 0, limit, [&] { ref(w, section.record->name); },
          "one " + std::string(section.record->name) + " per tile: " + std::string(section.record->summary));
    } else {
      ref(w, section.record->name, section.record->summary);
    }
  }
  w.end_object();
  w.key("additionalProperties");
  w.value(false);
  w.end_object();
}

// The record type supplies the name and summary, the table only the slot limit. Nothing here ties
// the two together, so the caller must pair them correctly.
template <class Record>
void table_section_schema(JsonWriter& w, const TableView& table) {
  array_schema(
      w, 0, table.slots, [&] { ref(w, record_traits<Record>::info.name); },
      "the table's records, in table order: " + std::string(record_traits<Record>::info.summary));
}

std::string section_description(std::string_view section) {
  if (section == "user") return "the records of the user configuration image";
  if (section == "trajectories") return "the trajectory table";
  return "the cam table";
}

}  // namespace

std::string document_schema(DocumentKind kind) {
  const std::vector<std::string_view> sections = document_sections(kind);
  const bool machine = kind == DocumentKind::machine;
  // Both tables are looked up whatever the kind, and front() requires that each image kind has at
  // least one.
  const TableView traj_table = tables_of(ImageKind::trajectory).front();
  const TableView cam_table = tables_of(ImageKind::cam).front();

  JsonWriter w;
  w.begin_object();
  w.key("$schema");
  w.value("https://json-schema.org/draft/2020-12/schema");
  w.key("$id");
  w.value(schema_name(kind));
  w.key("title");
  w.value("zelk " + std::string(document_kind_name(kind)) + " document, version " +
          std::to_string(kDocumentVersion));
  w.key("type");
  w.value("object");
  w.key("properties");
  w.begin_object();
  // Here "$schema" is an ordinary property of the document, not the keyword written above. It must
  // be listed, or the closed top level would refuse every dump that names its schema.
  w.key("$schema");
  w.begin_object();
  describe(w, "the schema that the document follows");
  w.key("type");
  w.value("string");
  w.end_object();
  w.key("kind");
  w.begin_object();
  describe(w, "the kind of document");
  w.key("const");
  w.value(document_kind_name(kind));
  w.end_object();
  w.key("version");
  w.begin_object();
  describe(w, "the document format's version");
  w.key("const");
  w.value(std::int64_t{kDocumentVersion});
  w.end_object();
  for (const std::string_view section : sections) {
    w.key(section);
    // The section's name serves both as the property and as its definition, so the loop over the
    // same list under "$defs" must cover each one.
    ref(w, section, section_description(section));
  }
  w.end_object();
  w.key("required");
  w.begin_array(true);
  w.value("kind");
  w.value("version");
  w.end_array();
  // With "kind" and "version" alone, every alternative fails and the document is refused; "cams"
  // by itself satisfies one and is enough.
  if (machine) {
    // At least one of the sections.
    w.key("anyOf");
    w.begin_array();
    for (const std::string_view section : sections) {
      w.begin_object();
      w.key("required");
      w.begin_array(true);
      w.value(section);
      w.end_array();
      w.end_object();
    }
    w.end_array();
  }
  w.key("additionalProperties");
  w.value(false);

  w.key("$defs");
  w.begin_object();
  scalar_definitions(w);
  for (const std::string_view section : sections) {
    w.key(section);
    if (section == "user") {
      user_schema(w);
    } else if (section == "trajectories") {
      table_section_schema<ZelkTrajectoryData>(w, traj_table);
    } else {
      table_section_schema<ZelkCamData>(w, cam_table);
    }
  }
  // The records of the sections, each with the rules of its place.
  const bool user = std::find(sections.begin(), sections.end(), "user") != sections.end();
  // Tested separately rather than by kind, since one document may hold several sections.
  const bool trajectories = std::find(sections.begin(), sections.end(), "trajectories") != sections.end();
  const bool cams = std::find(sections.begin(), sections.end(), "cams") != sections.end();
  if (user) {
    for (const UserSection& section : user_sections()) {
      // These sections were written out in user_schema and have no record to define.
      if (section.record == nullptr) continue;
      w.key(section.record->name);
      record_schema(w, *section.record, RecordContext{});
    }
  }
  if (trajectories) {
    w.key(record_traits<ZelkTrajectoryData>::info.name);
    // The table's context, not the default one used for user records, sets the limits of the
    // record's sequences.
    record_schema(w, record_traits<ZelkTrajectoryData>::info, table_context(traj_table));
  }
  if (cams) {
    w.key(record_traits<ZelkCamData>::info.name);
    record_schema(w, record_traits<ZelkCamData>::info, table_context(cam_table));
  }
  w.end_object();
  w.end_object();
  return w.take();
}

}  // namespace zelk::cli
