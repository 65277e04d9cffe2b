// The "trajectories" and "cams" sections of a document: the records of the
// motion tables' Gets.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>
#include <zelk/zelk.hpp>

#include "documents/json_reader.hpp"
#include "documents/record_json.hpp"
#include "files.hpp"
#include "image_view.hpp"
#include "text.hpp"

namespace zelk::cli {

// The section key of a table's records: "trajectories" or "cams".
const char* section_key(const TableView& table);

// The rules of a table's records: the pool's values bound a sequence.
RecordContext table_context(const TableView& table);

void dump_trajectories(JsonWriter& w, const std::vector<ZelkTrajectoryData>& records, const TableView& table);
void dump_cams(JsonWriter& w, const std::vector<ZelkCamData>& records, const TableView& table);
// The same text as dump_trajectories of the Get's records, from the entries
// that stored_entries gives (so of a table that its Get reads): each point is
// written from the runs as it comes, no record of every point is held, and
// the text is handed to `put` as it grows.
void dump_trajectories(JsonWriter& w, std::span<const std::uint8_t> image, const TableView& table,
                       const std::vector<StoredEntry>& entries,
                       const std::function<void(std::string_view)>& put);

// The records, each read over the record at its place in `under`: a key
// that a record lacks keeps the value that one has (refused when `strict`).
std::vector<ZelkTrajectoryData> read_trajectories(const Reader& r, JsonValue value, const Path& path,
                                                  const TableView& table, bool strict,
                                                  const std::vector<ZelkTrajectoryData>& under);
std::vector<ZelkCamData> read_cams(const Reader& r, JsonValue value, const Path& path, const TableView& table,
                                   bool strict, const std::vector<ZelkCamData>& under);

// What the table's Get returns of a base image; none when it refuses it.
std::vector<ZelkTrajectoryData> base_trajectories(std::span<const std::uint8_t> image, bool v113);
std::vector<ZelkCamData> base_cams(std::span<const std::uint8_t> image, bool v113);

// Stores the records in the table of `image` through the Update, unless its
// Get already returns them; a table that the pool cannot hold whole is
// refused, not cut. `v113` chooses the …V113 operations.
void build_trajectories(const Reader& r, const Path& path, const std::vector<ZelkTrajectoryData>& records,
                        Bytes& image, const TableView& table, bool v113);
void build_cams(const Reader& r, const Path& path, const std::vector<ZelkCamData>& records, Bytes& image,
                const TableView& table, bool v113);

}  // namespace zelk::cli
