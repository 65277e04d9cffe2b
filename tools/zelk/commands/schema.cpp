// zelk schema: the JSON Schema of a kind of document, or the kinds.

#include <algorithm>
#include <array>
#include <optional>
#include <zelk/shown_text.hpp>

#include "commands/command.hpp"
#include "documents/document.hpp"
#include "documents/document_schema.hpp"
#include "files.hpp"
#include "suggest.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

// The kinds of document, each with the sections it holds and its schema's
// file name: aligned columns under a header, or {"version", "kinds": [...]}.
std::string kinds_listing(bool json) {
  if (json) {
    JsonWriter w;
    w.begin_object();
    w.key("version");
    w.value(std::int64_t{kDocumentVersion});
    w.key("kinds");
    w.begin_array();
    for (const DocumentKind kind : document_kinds()) {
      w.begin_object(true);
      w.key("kind");
      w.value(document_kind_name(kind));
      w.key("sections");
      w.begin_array(true);
      for (const std::string_view section : document_sections(kind)) w.value(section);
      w.end_array();
      w.key("schema");
      w.value(schema_name(kind));
      w.end_object();
    }
    w.end_array();
    w.end_object();
    return w.take();
  }
  // The header is an ordinary first row, so its words count towards the column widths as well.
  std::vector<std::array<std::string, 3>> rows{{"KIND", "SECTIONS", "SCHEMA"}};
  for (const DocumentKind kind : document_kinds()) {
    std::string sections;
    for (const std::string_view section : document_sections(kind)) {
      if (!sections.empty()) sections += ' ';
      sections += section;
    }
    // The prefix has to be in place before the row is stored, since the widths are measured on the
    // finished cells.
    if (kind == DocumentKind::machine) sections.insert(0, "any of ");
    rows.push_back({std::string(document_kind_name(kind)), sections, schema_name(kind)});
  }
  // Only the first two columns are measured. The last one is written without padding, so no line
  // ends in spaces.
  std::array<std::size_t, 2> widths{};
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < widths.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string out;
  for (const auto& row : rows) {
    // Each cell is filled up to its column's width plus two spaces: with "trajectory" (10
    // characters) as the longest kind, "cam" is followed by 10 - 3 + 2 = 9 spaces. The subtraction
    // cannot wrap, because the width is the maximum over these same rows.
    for (std::size_t c = 0; c < widths.size(); ++c)
      out += row[c] + std::string(widths[c] - row[c].size() + 2, ' ');
    out += row.back() + "\n";
  }
  return out;
}

// Looks the kind up before anything is written, so an unknown name throws and leaves an output
// file untouched. An empty kind is no error: it leaves known unset, which selects the listing.
int schema(const std::string& kind, const std::string& output, bool json) {
  std::optional<DocumentKind> known;
  if (!kind.empty()) {
    known = document_kind_named(kind);
    if (!known) {
      throw Error(quoted_text(kind) + " is no kind of document (user, trajectory, cam, v113, machine)" +
                  did_you_mean(kind, document_kind_names()));
    }
  }
  Files files;
  // The json flag matters only for the listing; with a known kind it is ignored.
  const std::string text = known ? document_schema(*known) : kinds_listing(json);
  const Bytes bytes(text.begin(), text.end());
  // "-" stands for standard output, so both destinations go through the same write call. The
  // listing can therefore be sent to a file with -o too.
  files.write({{output.empty() ? "-" : output, bytes}});
  return 0;
}

}  // namespace

void define_schema(CLI::App& command, CommandContext& context) {
  struct Options {
    std::string kind;
    std::string output;
    bool json = false;
  };
  // The callback holds a share of the options because it runs during parsing, when this function's
  // locals are gone.
  const auto o = std::make_shared<Options>();
  command.add_option("KIND", o->kind,
                     "user, trajectory, cam, v113 or machine; without it, the list of kinds");
  command.add_option("-o,--output", o->output, "Write the schema to FILE instead of standard output")
      ->type_name("FILE");
  add_json_flag(command, o->json, "Print the list of kinds as JSON (a schema is JSON already)");
  command.footer("Examples:\n  zelk schema user -o zelk-user-1.schema.json\n  zelk schema --json");
  command.callback([o, &context] { context.status = schema(o->kind, o->output, o->json); });
}

}  // namespace zelk::cli
