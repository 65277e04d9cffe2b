#include "names/places.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <zelk/shown_text.hpp>
#include <zelk/zelk.hpp>

#include "names/document_names.hpp"
#include "names/layout_values.hpp"
#include "names/name_grammar.hpp"
#include "suggest.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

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

}  // namespace

std::string value_at(const Image& image, const std::string& name, bool json) {
  std::string why;
  if (const std::optional<Field> field = layout_field(image.kind, name, why)) {
    const FieldValue value = read_field(image.bytes, *field);
    if (!json) return value_text(value);
    JsonWriter w;
    write_field_value(w, value);
    return w.take();
  }
  if (std::optional<std::string> value = document_value(image, name, json)) return *std::move(value);
  no_such_place(image.kind, name, why);
}

void assign(Image& image, const std::vector<std::string>& assignments) {
  Bytes bytes = image.bytes;
  std::vector<std::pair<Field, FieldValue>> writes;
  // The assignments by document name: NAME=VALUE, NAME and VALUE.
  std::vector<std::array<std::string, 3>> documents;
  for (const std::string& assignment : assignments) {
    const std::size_t eq = assignment_sign(assignment);
    if (eq == std::string::npos) throw Error("'" + shown_text(assignment) + "': expected NAME=VALUE");
    const std::string name = assignment.substr(0, eq);
    std::string why;
    if (const std::optional<Field> field = layout_field(image.kind, name, why)) {
      writes.emplace_back(*field, parse_field_value(*field, assignment.substr(eq + 1)));
    } else {
      // A name that is neither is refused before anything is stored.
      if (!document_value(image, name, false)) no_such_place(image.kind, name, why);
      documents.push_back({assignment, name, assignment.substr(eq + 1)});
    }
  }
  for (const auto& [field, value] : writes) {
    // A value that prints as the field already does keeps its bytes, so that
    // setting what `get` printed changes nothing (a NaN keeps its payload).
    if (value_text(read_field(bytes, field)) == value_text(value)) continue;
    write_field(bytes, field, value);
  }
  Image patched{image.path, image.kind, std::move(bytes)};
  for (const auto& [assignment, name, value] : documents)
    set_document_value(patched, assignment, name, value);
  image.bytes = std::move(patched.bytes);
}

}  // namespace zelk::cli
