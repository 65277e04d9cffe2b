// zelk fields: every named field of an image, with its offset, type and value.

#include <algorithm>
#include <array>

#include "commands/command.hpp"
#include "files.hpp"
#include "image_view.hpp"
#include "names/document_names.hpp"
#include "names/name_grammar.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

// The name of the field's type, as the library's list of field types gives it.
std::string_view type_name(const Field& field) {
  for (const FieldTypeInfo& type : field_types) {
    if (type.type == field.type) return type.name;
  }
  return "bytes";
}

// A byte stretch shows its length: bytes[200].
std::string type_text(const Field& field) {
  if (field.type == FieldType::bytes) return "bytes[" + std::to_string(field.size) + "]";
  return std::string(type_name(field));
}

// What `fields` lists of one field.
struct Row {
  const Field* field = nullptr;
  enum { value, unused, pool_summary } what = value;
  std::size_t non_zero = 0;      // unused: the bytes that are not zero
  std::string pool;              // pool_summary: its name, "point_pool" or "traj_block.point_pool"
  std::size_t blocks = 0;        // pool: its blocks, of...
  std::size_t block_values = 0;  // ...float32 values each
};

// Calls `take` with each row that `pattern` chooses, in offset order. A
// pattern names the point pools' values; without one each pool is one row,
// so that a list of every field holds no row a value of the pool.
template <class Take>
void each_row(const Image& image, const std::string& pattern, Take&& take) {
  bool pool_summarised = false;
  for_each_field(image.kind, [&](const Field& field) {
    const bool in_pool = field.name.find("point_pool[") != std::string::npos;
    Row row;
    row.field = &field;
    if (pattern.empty() && in_pool) {
      if (pool_summarised && field.name.find("point_pool[0][0]") == std::string::npos) return;
      pool_summarised = true;
      row.what = Row::pool_summary;
      row.pool = field.name.substr(0, field.name.find("[0][0]"));
      for (const TableView& table : tables_of(image.kind)) {
        if (table.prefix + "point_pool" != row.pool) continue;
        row.blocks = table.pool_blocks;
        row.block_values = table.block_values;
      }
      take(row);
      return;
    }
    if (!pattern.empty() && !name_matches(pattern, field.name)) return;
    if (!field.interpreted) {
      const auto bytes = std::span(image.bytes).subspan(field.offset, field.size);
      row.what = Row::unused;
      row.non_zero = static_cast<std::size_t>(
          std::count_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; }));
    }
    take(row);
  });
}

using Columns = std::array<std::string, 5>;

Columns columns_of(const Image& image, const Row& row) {
  const Field& field = *row.field;
  switch (row.what) {
    case Row::pool_summary:
      // The hint stands last, where no column is measured after it.
      return {row.pool, std::to_string(field.offset), "float32 blocks",
              counted(row.block_values, "value", "values") + " each",
              "(a pattern such as '" + row.pool + "[0]*' lists them)"};
    case Row::unused:
      return {field.name, std::to_string(field.offset), "unused",
              counted(field.size, "byte", "bytes") + ", " + std::to_string(row.non_zero) + " not zero", ""};
    case Row::value:
      break;
  }
  return {field.name, std::to_string(field.offset), type_text(field),
          value_text(read_field(image.bytes, field)), document_name_of(image.kind, field.name)};
}

// Aligned columns under a header. The rows are made twice, first to measure
// the columns and then to write them, so that a pattern that names the whole
// point pool holds no table of its rows.
void write_text(const Files& files, const Image& image, const std::string& pattern) {
  const Columns header{"FIELD", "OFFSET", "TYPE", "VALUE", "DOCUMENT NAME"};
  std::array<std::size_t, 5> widths{};
  const auto measure = [&widths](const Columns& row) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  };
  measure(header);
  each_row(image, pattern, [&](const Row& row) { measure(columns_of(image, row)); });
  OutputStream out(files);
  const auto write = [&out, &widths](const Columns& row) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      // The offset is a number, so it stands to the right of its column.
      if (c == 1) line.append(widths[c] - row[c].size(), ' ');
      line += row[c];
      if (c + 1 < row.size()) line.append((c == 1 ? 0 : widths[c] - row[c].size()) + 2, ' ');
    }
    while (line.ends_with(' ')) line.pop_back();
    out.write(line + "\n");
  };
  write(header);
  each_row(image, pattern, [&](const Row& row) { write(columns_of(image, row)); });
  out.flush();
}

// {"file", "kind", "fields": [...]}: each field with its name, offset, size
// and type, and then its value and document names, or (unused) the bytes not
// zero, or (pool) its blocks and their values.
void write_json(const Files& files, const std::string& path, const Image& image, const std::string& pattern) {
  OutputStream out(files);
  JsonWriter w;
  w.begin_object();
  w.key("file");
  w.value(path);
  w.key("kind");
  w.value(kind_name(image.kind));
  w.key("fields");
  w.begin_array();
  each_row(image, pattern, [&](const Row& row) {
    const Field& field = *row.field;
    w.begin_object(true);
    w.key("name");
    w.value(row.what == Row::pool_summary ? std::string_view(row.pool) : std::string_view(field.name));
    w.key("offset");
    w.value(static_cast<std::int64_t>(field.offset));
    w.key("size");
    w.value(static_cast<std::int64_t>(
        row.what == Row::pool_summary ? row.blocks * row.block_values * sizeof(float) : field.size));
    switch (row.what) {
      case Row::pool_summary:
        w.key("type");
        w.value("pool");
        w.key("blocks");
        w.value(static_cast<std::int64_t>(row.blocks));
        w.key("blockValues");
        w.value(static_cast<std::int64_t>(row.block_values));
        break;
      case Row::unused:
        w.key("type");
        w.value("unused");
        w.key("nonZeroBytes");
        w.value(static_cast<std::int64_t>(row.non_zero));
        break;
      case Row::value: {
        w.key("type");
        w.value(type_name(field));
        w.key("value");
        write_field_value(w, read_field(image.bytes, field));
        w.key("documentNames");
        w.begin_array(true);
        const std::string names = document_name_of(image.kind, field.name);
        for (std::size_t at = 0; at < names.size();) {
          const std::size_t space = std::min(names.find(' ', at), names.size());
          w.value(std::string_view(names).substr(at, space - at));
          at = space + 1;
        }
        w.end_array();
        break;
      }
    }
    w.end_object();
    out.write(w.drain());
  });
  w.end_array();
  w.end_object();
  out.write(w.take());
  out.flush();
}

int fields(const std::string& image_path, const std::string& pattern, bool json) {
  Files files;
  const Image image = files.read_image(image_path);
  if (json) {
    write_json(files, image_path, image, pattern);
  } else {
    write_text(files, image, pattern);
  }
  return 0;
}

}  // namespace

void define_fields(CLI::App& command, CommandContext& context) {
  struct Options {
    std::string image;
    std::string pattern;
    bool json = false;
  };
  const auto o = std::make_shared<Options>();
  command.add_option("IMAGE", o->image, "Image file")->required();
  command.add_option(
      "PATTERN", o->pattern,
      "Only the fields whose names match; * matches any characters, ? one, brackets are literal. "
      "Point-pool slots are listed only for a pattern");
  add_json_flag(command, o->json,
                "Print the fields as JSON: each with its name, offset, size, type, value and document names");
  command.footer(
      "Examples:\n  zelk fields user.bin 'glidon_type*'\n  zelk fields traj.bin 'point_pool[3][1?]'");
  command.callback([o, &context] { context.status = fields(o->image, o->pattern, o->json); });
}

}  // namespace zelk::cli
