// The "user" section of a document: the records of the user image's Gets,
// its tile link records and the fields that FinalizeUserSettings writes.
#pragma once

#include <optional>
#include <vector>
#include <zelk/record_fields.hpp>
#include <zelk/zelk.hpp>

#include "documents/json_reader.hpp"
#include "files.hpp"
#include "text.hpp"

namespace zelk::cli {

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

// A layout field that a section holds by its layout name, with its values.
struct LayoutValues {
  const FieldEntry* entry;
  std::vector<FieldValue> values;  // entry->count of them
};

struct UserRecords {
  ZelkSysConfig system;
  ZelkGlidonConfig movers;
  ZelkTavelLayoutBase floor;
  std::vector<ZelkTavelGridPosition> tiles;
  std::vector<ZelkTavelLinkParams> links;
  std::vector<std::int32_t> feedback;
  std::optional<ZelkExtVars> ext;                     // its tavelSize is the tile size of --finalize
  bool ext_tile_size = false;                         // whether extVars gives tavelSize
  std::optional<std::vector<LayoutValues>> finalize;  // as the image holds them
};

// The section's key and value; `factory` adds what the Gets take from it.
void dump_user(JsonWriter& w, std::span<const std::uint8_t> image, const Bytes* factory);

// The section read over `under`: a key it lacks keeps the value that
// `under` has (refused when `strict`).
UserRecords read_user(const Reader& r, JsonValue value, const Path& path, bool strict,
                      const UserRecords& under);

// The records as the image holds them: what its dump without a factory
// image would give (no extVars).
UserRecords user_records(std::span<const std::uint8_t> image);

// What the Gets of a base image return, block by block; a block whose Get
// refuses the image gives the records' defaults. No finalize fields: those
// a document lacks keep the base's bytes.
UserRecords base_user_records(std::span<const std::uint8_t> image);

// Stores the records in `image`, block by block: a block whose records the
// image's Gets already return is left as it is. With `finalize`,
// FinalizeUserSettings places the movers with the tile size of `factory` or
// of extVars.
void build_user(const Reader& r, const Path& path, const UserRecords& records, Bytes& image,
                const Bytes* factory, bool finalize);

// The parts of the section, which the reader and the schema share.
struct UserSection {
  const char* key;
  const RecordInfo* record;  // nullptr for the feedback list and the finalize fields
  bool many;                 // an array of records
  bool required;             // by --strict
};
std::span<const UserSection> user_sections();
// The layout fields of the "finalize" section.
std::span<const std::string_view> finalize_fields();
// The most feedback codes, tiles and link records of a document.
std::size_t feedback_slots();
std::size_t tile_slots();
std::size_t link_slots();

}  // namespace zelk::cli
