// Writes the public headers that hold the records and the C ABI's limits,
// from the one declaration of the records (zelk/records.def) and of the
// constants (zelk/constants.def), each field with its summary as its
// documentation:
//
//   zelk/user_image/records.hpp     the C++ records of the user and factory images
//   zelk/motion_tables/records.hpp  the C++ records of the motion tables
//   zelk/zelk_records.h             the C ABI's records, limits, image kinds and field
//                                   types (zelk.h includes it)
//
//   docs/records.md                 the reference of every record's fields
//   docs/check-rules.md             the configuration check's rules, from
//                                   src/check/rules.def
//   python/zelk/_declaration.pyi    the Python records, constants, image kinds and field types,
//                                   for type checkers and IDEs (zelk/__init__.pyi re-exports them)
//
//   and what generate_operations.cpp writes from the operations (zelk/operations.def)
//
//   zelk_generate_headers SOURCE_DIRECTORY
//
// The headers are committed, so that readers, IDEs and every build find them
// where they are included from; a test regenerates them and compares. This
// program reads the declaration through its macros alone, never through the
// headers it writes, so that it still builds when they are out of date.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "declaration/generated_text.hpp"
#include "declaration/operation_outputs.hpp"
#include "user_image/rules.hpp"

namespace {

using zelk::declaration::kColumns;
using zelk::declaration::prefixed;
using zelk::declaration::wrapped;

struct Field {
  std::string_view member;
  std::string_view python;
  std::string_view type;
  std::string_view extent;  // "none" for none
  std::string_view transfer;
  std::string_view stored;
  std::string_view summary;
  std::string_view default_value;  // "" for the type's zero
};

struct Record {
  std::string_view name;
  std::string_view c_name;
  std::string_view python;
  std::string_view summary;
  std::string_view group;
  std::vector<Field> fields;
};

struct Group {
  std::string_view name;
  std::string_view summary;
};

struct Constant {
  std::string_view name;
  std::string_view value;
  std::string_view summary;
};

struct Declaration {
  std::vector<Group> groups;
  std::vector<Record> records;
  std::vector<Constant> extents;  // published limits, then the declaration's own lengths
};

Declaration read_declaration() {
  Declaration d;
  std::string_view group;
#define ZELK_RECORD_GROUP(name, summary) \
  group = #name;                         \
  d.groups.push_back({#name, summary});
#define ZELK_RECORD(Record, CRecord, python, summary) \
  d.records.push_back({#Record, #CRecord, python, summary, group, {}});
#define ZELK_FIELD(Record, Member, python, type, extent, transfer, stored, summary) \
  d.records.back().fields.push_back({#Member, python, #type, #extent, #transfer, stored, summary, ""});
#define ZELK_FIELD_DEFAULT(Record, Member, value)              \
  for (Field & field : d.records.back().fields) {              \
    if (field.member == #Member) field.default_value = #value; \
  }
#define ZELK_EXTENT(name, value, summary) d.extents.push_back({#name, #value, summary});
#include "zelk/records.def"
  return d;
}

std::vector<Constant> read_constants() {
  std::vector<Constant> constants;
#define ZELK_CONSTANT(name, value, summary) constants.push_back({#name, #value, summary});
#define ZELK_IMAGE_SIZE(name, value, summary)
#include "zelk/constants.def"
  return constants;
}

std::vector<Constant> read_image_sizes() {
  std::vector<Constant> sizes;
#define ZELK_CONSTANT(name, value, summary)
#define ZELK_IMAGE_SIZE(name, value, summary) sizes.push_back({#name, #value, summary});
#include "zelk/constants.def"
  return sizes;
}

// `text` as comment lines that start with `lead` and fit the line length.
std::string comment(std::string_view indent, std::string_view lead, std::string_view text,
                    std::string_view tail = "") {
  const std::string first = std::string(indent) + std::string(lead);
  const std::string later = std::string(indent) + std::string(lead.starts_with("/*") ? " * " : lead);
  return wrapped(first, text, later, tail);
}

std::string cxx_comment(std::string_view indent, std::string_view text) {
  return comment(indent, "/// ", text);
}

// A field's summary, with what its transfer adds that a caller must know:
// `extent` is the length's name in the header's language.
std::string field_summary(const Field& f, std::string_view extent) {
  std::string text(f.summary);
  if (f.transfer == "truncated") text += "; at most " + std::string(extent) + " bytes are stored";
  return text;
}

std::string c_comment(std::string_view indent, std::string_view text) {
  return comment(indent, "/** ", text, " */");
}

std::string extent_name(const Field& field) { return "Vorn_Constants::" + std::string(field.extent); }

std::string cxx_member(const Field& f) {
  const std::string name(f.member);
  const auto zero = [&](std::string_view zero_value) {
    return name + " = " + std::string(f.default_value.empty() ? zero_value : f.default_value) + ";";
  };
  if (f.type == "int32") return "std::int32_t " + zero("0");
  if (f.type == "float64") return "double " + zero("0.0");
  if (f.type == "boolean") return "bool " + zero("false");
  if (f.type == "int32s") return "std::array<std::int32_t, " + extent_name(f) + "> " + name + "{};";
  if (f.type == "booleans") return "std::array<bool, " + extent_name(f) + "> " + name + "{};";
  if (f.type == "int32_list") return "std::vector<std::int32_t> " + name + ";";
  if (f.type == "float64_list") return "std::vector<double> " + name + ";";
  if (f.type == "bytes") return "std::vector<std::uint8_t> " + name + ";";
  if (f.type == "points") return "std::vector<Zelk7DofData> " + name + ";";
  std::cerr << "zelk_generate_headers: " << f.member << " has the unknown type " << f.type << "\n";
  std::exit(EXIT_FAILURE);
}

constexpr std::string_view kGenerated =
    "Written by zelk_generate_headers from zelk/records.def and zelk/constants.def: edit those and\n"
    "regenerate (cmake --build --preset default --target zelk_regenerate_headers), never this file.";

std::string cxx_header(const Declaration& d, const Group& group) {
  std::ostringstream out;
  out << comment("", "// ", group.summary) << "//\n" << prefixed("// ", kGenerated);
  out << "#pragma once\n\n#include <array>\n#include <cstdint>\n#include <vector>\n\n"
         "#include \"zelk/constants.hpp\"\n\nnamespace zelk {\n";
  bool points_declared = false;
  for (const Record& record : d.records) {
    if (record.group != group.name) continue;
    for (const Field& f : record.fields) {
      if (f.type != "points" || points_declared) continue;
      points_declared = true;
      out << "\n/// One trajectory point: its value on each axis.\nstruct Zelk7DofData {\n"
             "  /// the point's value on each axis, indexed by axis\n"
             "  std::array<double, Vorn_Constants::MAXDOF> posData{};\n};\n";
    }
    out << "\n" << cxx_comment("", record.summary) << "struct " << record.name << " {\n";
    for (const Field& f : record.fields) {
      out << cxx_comment("  ", field_summary(f, "Vorn_Constants::" + std::string(f.extent))) << "  "
          << cxx_member(f) << "\n";
    }
    out << "};\n";
  }
  out << "\n}  // namespace zelk\n";
  return out.str();
}

// A sequence of fixed use is an array in C; one that an Update reads carries
// the number of entries given beside it. Any other sequence is a pointer to
// const elements beside its length.
std::string c_members(const Field& f) {
  const std::string name(f.member);
  const std::string extent = "ZELK_" + std::string(f.extent);
  const bool read_by_update = f.transfer == "both" || f.transfer == "float32" || f.transfer == "per_mille" ||
                              f.transfer == "update_only" || f.transfer == "truncated";
  const auto length = [&](std::string_view what) {
    return c_comment("  ", what) + "  size_t " + name + "Length;\n";
  };
  if (f.type == "int32") return "  int32_t " + name + ";\n";
  if (f.type == "float64") return "  double " + name + ";\n";
  if (f.type == "boolean") return "  uint8_t " + name + ";\n";
  if (f.type == "int32s") return "  int32_t " + name + "[" + extent + "];\n";
  if (f.type == "booleans") return "  uint8_t " + name + "[" + extent + "];\n";
  if ((f.type == "int32_list" || f.type == "float64_list") && f.extent != "none") {
    std::string out =
        "  " + std::string(f.type == "int32_list" ? "int32_t " : "double ") + name + "[" + extent + "];\n";
    if (read_by_update) {
      out += length("Update: how many entries of " + name + " are given. Get: " + extent + ".");
    }
    return out;
  }
  const std::string of =
      f.type == "points"
          ? "the number of points of " + name +
                ", ZELK_MAXDOF values each: the value of point p on axis a is " + name +
                "[p * ZELK_MAXDOF + a]"
          : "the number of " + std::string(f.type == "bytes" ? "bytes" : "values") + " of " + name;
  if (f.type == "float64_list") return "  const double* " + name + ";\n" + length(of);
  if (f.type == "bytes") return "  const uint8_t* " + name + ";\n" + length(of);
  if (f.type == "points") return "  const double* " + name + ";\n" + length(of);
  std::cerr << "zelk_generate_headers: " << f.member << " has the unknown type " << f.type << "\n";
  std::exit(EXIT_FAILURE);
}

// The kinds of image and the types of their fields, with their summaries.
std::vector<Constant> read_image_kinds() {
  std::vector<Constant> kinds;
#define ZELK_IMAGE_KIND(kind, title, summary) kinds.push_back({#kind, "", summary});
#include "zelk/kinds.def"
  return kinds;
}

std::vector<Constant> read_field_types() {
  std::vector<Constant> types;
#define ZELK_FIELD_TYPE(type, width, minimum, maximum, unit, summary) types.push_back({#type, "", summary});
#include "zelk/kinds.def"
  return types;
}

std::string upper(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The C codes of a list: PREFIX_NAME 0, 1, ... in its order.
std::string c_codes(std::string_view prefix, const std::vector<Constant>& list) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    out += c_comment("", list[i].summary);
    out += "#define " + std::string(prefix) + upper(list[i].name) + " " + std::to_string(i) + "\n";
  }
  return out;
}

std::string c_header(const Declaration& d, const std::vector<Constant>& constants) {
  std::ostringstream out;
  out << "/* The C ABI's records and limits, included by zelk/zelk.h.\n *\n"
      << prefixed(" * ", kGenerated) << " */\n"
      << "#ifndef ZELK_ZELK_RECORDS_H\n#define ZELK_ZELK_RECORDS_H\n\n"
         "#include <stddef.h>\n#include <stdint.h>\n\n"
         "/* The published limits, as Vorn_Constants names them; zelk_constant() gives them at run\n"
         " * time. */\n";
  // A limit without a summary is one the controller publishes and no layout
  // of this library has as a dimension; the reference says so.
  const auto define = [&](const Constant& c) {
    const std::string line = "#define ZELK_" + std::string(c.name) + " " + std::string(c.value);
    const std::string summary = c.summary.empty() ? "published limit " + std::string(c.name) +
                                                        "; no layout of this library has it as a dimension"
                                                  : std::string(c.summary);
    out << c_comment("", summary) << line << "\n";
  };
  for (const Constant& c : constants) define(c);
  std::size_t image_sizes = 0;
#define ZELK_CONSTANT(name, value, summary)
#define ZELK_IMAGE_SIZE(name, value, summary) ++image_sizes;
#include "zelk/constants.def"
  out << "/** How many constants zelk_constant_at() numbers: the limits above, then the image sizes. */\n"
      << "#define ZELK_CONSTANT_COUNT " << constants.size() + image_sizes << "\n";
  for (const Constant& c : d.extents) define(c);
  out << "\n/* The kinds of image (ZELK_IMAGE_...), by which the field catalogue is chosen. */\n"
      << c_codes("ZELK_IMAGE_", read_image_kinds())
      << "/** How many kinds of image there are, coded from 0. */\n#define ZELK_IMAGE_KIND_COUNT "
      << read_image_kinds().size() << "\n"
      << "\n/* The types of the catalogue's fields (ZELK_FIELD_...). */\n"
      << c_codes("ZELK_FIELD_", read_field_types())
      << "/** How many types of field there are, coded from 0. */\n#define ZELK_FIELD_TYPE_COUNT "
      << read_field_types().size() << "\n";
  out << "\n/* Records. Field names are those of the C++ records; a std::vector there is a pointer and a\n"
         " * length here (an array where its use fixes its length), a fixed-size std::array a C\n"
         " * array, bool uint8_t (0 false, anything else true on input; 0 or 1 on output). */\n";
  for (const Record& record : d.records) {
    out << "\n" << c_comment("", record.summary) << "typedef struct " << record.c_name << " {\n";
    for (const Field& f : record.fields) {
      out << c_comment("  ", field_summary(f, "ZELK_" + std::string(f.extent))) << c_members(f);
    }
    out << "} " << record.c_name << ";\n";
  }
  out << "\n#endif /* ZELK_ZELK_RECORDS_H */\n";
  return out.str();
}

// What an Update and a Get do with a field of each transfer.
std::string_view transfer_text(std::string_view transfer) {
  if (transfer == "both") return "stored, read back";
  if (transfer == "float32") return "stored, read back through the nearest float32";
  if (transfer == "per_mille") return "stored divided by 1000, read back multiplied by 1000";
  if (transfer == "read_only") return "read by the Get only";
  if (transfer == "get_constant") return "never stored; the Get sets a constant";
  if (transfer == "never") return "neither stored nor read";
  if (transfer == "derived") return "not stored; the Get derives it";
  if (transfer == "update_only") return "stored by the Update only";
  if (transfer == "truncated") return "stored up to its length, read back";
  std::cerr << "zelk_generate_headers: unknown transfer " << transfer << "\n";
  std::exit(EXIT_FAILURE);
}

std::string code_list(std::string_view names) {
  std::string out;
  std::istringstream words{std::string(names)};
  std::string word;
  while (words >> word) out += (out.empty() ? "`" : ", `") + word + "`";
  return out;
}

// The reference of every record's fields, for the documentation.
std::string fields_page(const Declaration& d, const std::vector<Constant>& constants,
                        const std::vector<Constant>& sizes) {
  std::ostringstream out;
  out << "# The records' fields\n\n"
         "Every field of every record, as `include/zelk/records.def` declares it: its name in C++, C\n"
         "and .NET, its Python name, its type, what an Update and a Get do with it, and the layout\n"
         "fields (as the field catalogue names them) that hold it. The limits that give the lengths are\n"
         "`Vorn_Constants`.\n\n"
         "<!-- Written by zelk_generate_headers from include/zelk/records.def: edit that and regenerate\n"
         "(cmake --build --preset default --target zelk_regenerate_headers), never this file. -->\n";
  for (const Record& record : d.records) {
    out << "\n## " << record.name << "\n\n"
        << record.summary << " C: `" << record.c_name << "`; Python: `zelk." << record.python << "`.\n\n"
        << "| Field | Python | Type | Update and Get | Stored in | Meaning |\n|---|---|---|---|---|---|\n";
    for (const Field& f : record.fields) {
      std::string type(f.type);
      if (f.extent != "none") type += " of " + std::string(f.extent);
      out << "| `" << f.member << "` | `" << f.python << "` | " << type << " | " << transfer_text(f.transfer)
          << " | " << code_list(f.stored) << " | " << f.summary << " |\n";
    }
  }
  // The limits and sizes, so that a page that needs a number links here
  // rather than restating it.
  out << "\n## The published constants\n\n"
         "The controller's limits and the byte sizes of its images, as `include/zelk/constants.def`\n"
         "declares them (`Vorn_Constants` in C++ and .NET, `ZELK_*` macros in C, module constants in\n"
         "Python). A limit with no meaning given is published but shapes no layout of this library.\n\n"
         "| Name | Value | Meaning |\n|---|---:|---|\n";
  for (const std::vector<Constant>* list : {&sizes, &constants}) {
    for (const Constant& c : *list) {
      out << "| `" << c.name << "` | " << c.value << " | " << c.summary << " |\n";
    }
  }
  return out.str();
}

struct CheckRule {
  std::string_view id;
  std::string_view severity;
  std::string_view summary;
  std::string_view details;
  std::string_view example;
};

std::vector<CheckRule> read_check_rules() {
  std::vector<CheckRule> rules;
#define ZELK_CHECK_RULE(name, id, severity, summary) rules.push_back({id, #severity, summary, "", ""});
#define ZELK_CHECK_RULE_DOC(name, more, image) \
  rules.back().details = more;                 \
  rules.back().example = image;
#include "check/rules.def"
  return rules;
}

// `text` with each {NAME}, {NAME+1} and {NAME-1} replaced by the value of the
// published limit NAME or of one of the user image's reading rules, plus or
// minus one.
std::string with_values(std::string_view text, const std::vector<Constant>& constants) {
  namespace rules = zelk::detail::user_image;
  const std::vector<std::pair<std::string_view, long long>> reading_rules{
      {"octet_min", rules::kOctetMin},
      {"octet_max", rules::kOctetMax},
      {"movers_per_shared_tile", static_cast<long long>(rules::kMoversPerSharedTile)},
  };
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find('{', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open);
    std::string_view name = text.substr(open + 1, close == std::string_view::npos ? 0 : close - open - 1);
    long long offset = 0;
    if (name.ends_with("+1") || name.ends_with("-1")) {
      offset = name.ends_with("+1") ? 1 : -1;
      name.remove_suffix(2);
    }
    std::optional<long long> value;
    for (const Constant& c : constants) {
      if (c.name == name) value = std::stoll(std::string(c.value));
    }
    for (const auto& [rule, v] : reading_rules) {
      if (rule == name) value = v;
    }
    if (close == std::string_view::npos || !value) {
      std::cerr << "zelk_generate_headers: rules.def names no limit " << text.substr(open) << "\n";
      std::exit(EXIT_FAILURE);
    }
    out.append(text.substr(at, open - at)).append(std::to_string(*value + offset));
    at = close + 1;
  }
  return out.append(text.substr(at));
}

// The configuration check's rules, for the documentation.
std::string check_rules_page(const std::vector<Constant>& constants) {
  std::ostringstream out;
  out << "# The configuration check's rules\n\n"
         "Every rule of `zelk::check_configuration` (`zelk check`, `zelk.check_configuration`,\n"
         "`ConfigurationCheck.Run`), in the order in which findings are given, as\n"
         "`src/check/rules.def` declares it: its id, which tools and scripts match on, its severity, what\n"
         "breaking it means (the first sentence is the summary that `check_rules()` gives), and an image\n"
         "that breaks it. The tests in `tests/check/` build each of those images and check that it gives\n"
         "exactly its findings.\n\n"
         "<!-- Written by zelk_generate_headers from src/check/rules.def: edit that and regenerate\n"
         "(cmake --build --preset default --target zelk_regenerate_headers), never this file. -->\n\n"
         "| Rule | Severity | What it means | An image that breaks it |\n|---|---|---|---|\n";
  for (const CheckRule& rule : read_check_rules()) {
    std::string meaning(rule.summary);
    if (!rule.details.empty()) meaning.append(" ").append(rule.details);
    out << "| `" << rule.id << "` | " << rule.severity << " | " << with_values(meaning, constants) << " | "
        << with_values(rule.example, constants) << " |\n";
  }
  return out.str();
}

// `text` as a docstring at `indent` that fits the line length; the
// declaration's texts are printable ASCII, of which a backslash and a quote
// are escaped.
std::string docstring(std::string_view indent, std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return comment(indent, "", "\"\"\"" + escaped + "\"\"\"");
}

// A Python line at `indent`: `head`, the `items` separated by commas and
// `tail`, broken between items where it passes the line length, the next
// lines indented once more.
std::string python_line(std::string_view indent, const std::string& head,
                        const std::vector<std::string>& items, std::string_view tail) {
  std::string out;
  std::string line = std::string(indent) + head;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string item = items[i] + (i + 1 < items.size() ? "," : std::string(tail));
    if (i > 0 && line.size() + 1 + item.size() > kColumns) {
      out += line + "\n";
      line = std::string(indent) + "    " + item;
    } else {
      line += (i > 0 ? " " : "") + item;
    }
  }
  return out + line + "\n";
}

// How the stub types a field: as a Get gives it, and as a record's keyword
// takes it (an array field takes anything numpy converts).
struct PythonType {
  std::string_view attribute;
  std::string_view keyword;
};

PythonType python_type(const Field& f) {
  if (f.type == "int32") return {"int", "int"};
  if (f.type == "float64") return {"float", "float"};
  if (f.type == "boolean") return {"bool", "bool"};
  if (f.type == "int32s") return {"npt.NDArray[np.int32]", "npt.ArrayLike"};
  if (f.type == "booleans") return {"list[bool]", "Sequence[bool] | npt.NDArray[np.bool_]"};
  if (f.type == "int32_list") return {"list[int]", "Sequence[int] | npt.NDArray[np.integer[Any]]"};
  if (f.type == "float64_list") return {"npt.NDArray[np.float64]", "npt.ArrayLike"};
  if (f.type == "bytes") return {"bytes", "bytes"};
  if (f.type == "points") return {"npt.NDArray[np.float64]", "npt.ArrayLike"};
  std::cerr << "zelk_generate_headers: " << f.member << " has the unknown type " << f.type << "\n";
  std::exit(EXIT_FAILURE);
}

// The typing stub of what the Python module builds from the declaration at
// import: the image kinds, the field types, the constants and the record
// classes, each with its summary as its docstring.
std::string python_stub(const Declaration& d) {
  std::ostringstream out;
  out << "\"\"\"The records, constants, image kinds and field types of zelk, as the library declares them,\n"
         "for type checkers and IDEs; zelk/__init__.pyi re-exports them. At run time the module builds\n"
         "them from the same declaration.\n\n"
      << kGenerated << "\n\"\"\"\n\n"
      << "from __future__ import annotations\n\nimport enum\nimport typing\nfrom typing import Any, "
         "Sequence\n\nimport pandas\n\nimport numpy as np\nimport numpy.typing as npt\n\n"
         "class ImageKind(str, enum.Enum):\n"
         "    \"\"\"What a buffer holds, told by its length (see ``detect_kind``): the library's kind "
         "names.\"\"\"\n";
  for (const Constant& kind : read_image_kinds()) {
    out << "    " << upper(kind.name) << " = \"" << kind.name << "\"\n" << docstring("    ", kind.summary);
  }
  out << "\n# The types of the field catalogue's fields (Field.type):\n";
  std::string types;
  for (const Constant& type : read_field_types()) {
    out << comment("", "#   ", std::string(type.name) + ": " + std::string(type.summary));
    types.append(types.empty() ? "\"" : ", \"").append(type.name).append("\"");
  }
  out << "_FieldType = typing.Literal[" << types
      << "]\n\n# The image sizes in bytes, and the controller's limits.\n";
  for (const Constant& c : read_image_sizes()) {
    out << c.name << ": typing.Final[int]\n"
        << docstring("", std::string(c.value) + ": the bytes of the " + std::string(c.summary));
  }
  for (const Constant& c : read_constants()) {
    const std::string summary = c.summary.empty() ? "published limit " + std::string(c.name) +
                                                        "; no layout of this library has it as a dimension"
                                                  : std::string(c.summary);
    out << c.name << ": typing.Final[int]\n" << docstring("", std::string(c.value) + ": " + summary);
  }
  for (const Record& record : d.records) {
    std::vector<std::string> names;
    std::vector<std::string> keywords{"self", "*"};
    for (const Field& f : record.fields) {
      names.push_back(std::string("\"").append(f.python).append("\""));
      keywords.push_back(std::string(f.python) + ": " + std::string(python_type(f).keyword) + " = ...");
    }
    out << "\nclass " << record.python << ":\n"
        << docstring("    ", record.summary)
        << python_line("    ", "__match_args__ = (", names, names.size() == 1 ? ",)" : ")");
    bool points = false;
    for (const Field& f : record.fields) {
      out << "    " << f.python << ": " << python_type(f).attribute << "\n"
          << docstring("    ", field_summary(f, f.extent));
      // A description has a text view beside its exact bytes.
      if (f.python == "description") {
        out << "    @property\n    def description_text(self) -> str:\n"
            << docstring("        ",
                         "The description as text: its bytes up to the first zero byte, each byte the "
                         "character of that number; ``description`` keeps the exact bytes.");
      }
      points = points || f.type == "points";
    }
    out << python_line("    ", "def __init__(", keywords, ") -> None: ...")
        << "    def __eq__(self, other: object) -> bool: ...\n";
    // Points have a DataFrame view (zelk.to_frame, zelk.from_frame).
    if (points) {
      out << "    def to_frame(self) -> pandas.DataFrame: ...\n    @staticmethod\n"
          << "    def from_frame(frame: pandas.DataFrame, **fields: Any) -> " << record.python << ": ...\n";
    }
  }
  return out.str();
}

bool write(const std::string& path, const std::string& text) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream old;
  old << in.rdbuf();
  if (in && old.str() == text) return true;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    std::cerr << "zelk_generate_headers: cannot write " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zelk_generate_headers SOURCE_DIRECTORY\n";
    return EXIT_FAILURE;
  }
  const std::string root = std::string(argv[1]) + "/include/zelk/";
  const Declaration d = read_declaration();
  bool ok = true;
  for (const Group& group : d.groups) {
    ok = write(root + std::string(group.name) + "/records.hpp", cxx_header(d, group)) && ok;
  }
  ok = write(root + "zelk_records.h", c_header(d, read_constants())) && ok;
  ok = write(std::string(argv[1]) + "/docs/records.md",
             fields_page(d, read_constants(), read_image_sizes())) &&
       ok;
  ok = write(std::string(argv[1]) + "/docs/check-rules.md", check_rules_page(read_constants())) && ok;
  ok = write(std::string(argv[1]) + "/python/zelk/_declaration.pyi", python_stub(d)) && ok;
  for (const auto& [path, text] : zelk::declaration::operation_outputs()) {
    ok = write(std::string(argv[1]) + "/" + path, text) && ok;
  }
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
