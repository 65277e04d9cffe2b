// Writes, from the one list of the operations (zelk/operations.def), with the
// image kinds (zelk/kinds.def) and sizes (zelk/constants.def) that describe
// their image parameters:
//
//   docs/operations.md                          every operation in every layer
//   tests/facade/listed_operations.hpp          the list for the C++ tests, with
//                                               compile-time checks that each listed
//                                               operation is a member of zelk::Logic
//                                               and a declared C entry point
//   tests/python/listed_operations.py           the Python functions the list names
//   bindings/dotnet/tests/ListedOperations.g.cs the .NET methods the list names
//   web/tests/listed_operations.mjs             the web package's functions
//
// Each layer's name of an operation is made here from its one name.
#include "declaration/operation_outputs.hpp"

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::declaration {
namespace {

constexpr std::string_view kGenerated =
    "Written by zelk_generate_headers from zelk/operations.def: edit that and regenerate\n"
    "(cmake --build --preset default --target zelk_regenerate_headers), never this file.";

struct Parameter {
  std::string_view name;
  std::string_view direction;
  std::string_view role;
  std::string_view type;
  std::string_view summary;
};

struct Absence {
  std::string_view layer;
  std::string_view why;
};

struct Operation {
  std::string_view name;
  std::string_view result;
  std::string_view summary;
  std::string_view note;
  std::vector<Parameter> parameters;
  std::vector<Absence> absent;
};

std::vector<Operation> read_operations() {
  std::vector<Operation> operations;
#define ZELK_OPERATION(Name, result, summary, note) \
  operations.push_back({#Name, #result, summary, note, {}, {}});
#define ZELK_OPERATION_PARAMETER(Name, parameter, direction, role, type, summary) \
  operations.back().parameters.push_back({#parameter, #direction, #role, #type, summary});
#define ZELK_OPERATION_ABSENT(Name, layer, why) operations.back().absent.push_back({#layer, why});
#include "zelk/operations.def"
  return operations;
}

struct Kind {
  std::string_view name;
  std::string_view summary;
  std::string_view size;  // the size constant's name, "" for none
};

std::vector<Kind> read_kinds() {
  struct Size {
    std::string_view name;
    std::string_view summary;
  };
  std::vector<Size> sizes;
#define ZELK_CONSTANT(name, value, summary)
#define ZELK_IMAGE_SIZE(name, value, summary) sizes.push_back({#name, summary});
#include "zelk/constants.def"
  std::vector<Kind> kinds;
#define ZELK_IMAGE_KIND(kind, title, summary) kinds.push_back({#kind, summary, ""});
#include "zelk/kinds.def"
  for (Kind& kind : kinds) {
    for (const Size& size : sizes) {
      if (size.summary == kind.summary) kind.size = size.name;
    }
  }
  return kinds;
}

[[noreturn]] void fail(std::string_view what) {
  std::cerr << "zelk_generate_headers: " << what << "\n";
  std::exit(EXIT_FAILURE);
}

// The layers, in the order the page shows them.
constexpr std::string_view kLayers[] = {"cpp", "c", "dotnet", "python", "web"};

std::string_view layer_title(std::string_view layer) {
  if (layer == "cpp") return "C++";
  if (layer == "c") return "C";
  if (layer == "dotnet") return ".NET";
  if (layer == "python") return "Python";
  return "Web";
}

// "UpdateTrajectorySettingsV113" -> "update_trajectory_settings_v113",
// "VornUserConfig" -> "vorn_user_config".
std::string snake(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (std::isupper(c) && i > 0) {
      const unsigned char before = static_cast<unsigned char>(name[i - 1]);
      const bool next_lower = i + 1 < name.size() && std::islower(static_cast<unsigned char>(name[i + 1]));
      if (std::islower(before) || std::isdigit(before) || (std::isupper(before) && next_lower)) out += '_';
    }
    out += static_cast<char>(std::tolower(c));
  }
  return out;
}

// A heading's anchor, as the Markdown renderers make it from a bare name.
std::string lower(std::string_view name) {
  std::string out;
  for (const char c : name) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string camel(std::string_view name) {
  std::string out(name);
  out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  return out;
}

std::string layer_name(const Operation& op, std::string_view layer) {
  if (layer == "c") return "zelk_" + snake(op.name);
  if (layer == "python") return snake(op.name);
  if (layer == "web") return camel(op.name);
  return std::string(op.name);
}

const Absence* absence(const Operation& op, std::string_view layer) {
  for (const Absence& a : op.absent) {
    if (a.layer == layer) return &a;
  }
  return nullptr;
}

void validate(const std::vector<Operation>& operations, const std::vector<Kind>& kinds) {
  for (const Operation& op : operations) {
    const std::string where = "operation " + std::string(op.name);
    if (op.result != "status" && op.result != "stored_count" && op.result != "point_count" &&
        op.result != "nothing") {
      fail(where + " has the unknown result " + std::string(op.result));
    }
    for (const Absence& a : op.absent) {
      bool known = false;
      for (std::string_view layer : kLayers) known = known || layer == a.layer;
      if (!known) fail(where + " is absent from the unknown layer " + std::string(a.layer));
    }
    for (const Parameter& p : op.parameters) {
      if (p.direction != "in" && p.direction != "out" && p.direction != "in_out") {
        fail(where + ": " + std::string(p.name) + " has the unknown direction " + std::string(p.direction));
      }
      if (p.role == "image") {
        bool known = false;
        for (const Kind& k : kinds) known = known || k.name == p.type;
        if (!known)
          fail(where + ": " + std::string(p.name) + " is an image of the unknown kind " +
               std::string(p.type));
      } else if (p.summary.empty()) {
        fail(where + ": " + std::string(p.name) + " has no summary");
      }
    }
  }
}

// An image parameter's summary is its kind's, with its size where the kind has one.
std::string parameter_summary(const Parameter& p, const std::vector<Kind>& kinds) {
  if (p.role != "image" || !p.summary.empty()) return std::string(p.summary);
  for (const Kind& k : kinds) {
    if (k.name != p.type) continue;
    std::string text = "the " + std::string(k.summary);
    if (!k.size.empty()) text.append(", at least ").append(k.size).append(" bytes");
    return text;
  }
  return {};
}

std::string_view direction_text(std::string_view direction) {
  if (direction == "in") return "in";
  if (direction == "out") return "out";
  return "in, out";
}

std::string role_text(const Parameter& p) {
  if (p.role == "image") return "image (" + std::string(p.type) + ")";
  if (p.role == "record") return "record `" + std::string(p.type) + "`";
  if (p.role == "records") return "records `" + std::string(p.type) + "`";
  if (p.role == "function") return "function `" + std::string(p.type) + "`";
  return std::string(p.role);
}

std::string result_text(std::string_view result) {
  if (result == "status") return "0 (C: `ZELK_OK`); a failure raises (C: returns its status).";
  if (result == "stored_count") {
    return "0 (C: `ZELK_OK`); a failure raises (C: returns its status). Python returns the count the table "
           "stored, which a full point pool cuts (with a `PoolFullWarning`).";
  }
  if (result == "point_count") return "the trajectory's number of points (C: through `pointCount`).";
  return "nothing.";
}

std::string operations_page(const std::vector<Operation>& operations, const std::vector<Kind>& kinds) {
  std::ostringstream out;
  out << "# Operations\n\n<!-- " << kGenerated << " -->\n\n"
      << "Every operation of the library, in every layer that offers it, from its one declaration in "
         "`include/zelk/operations.def`. Each layer's tests hold what it offers against this list: an "
         "operation added to a layer and not to the list, or to the list and not to the layer, fails "
         "them.\n\n"
         "A layer names an operation after its one name: C++ (`zelk::Logic`) and .NET (`ZelkLib.Logic`) "
         "as it stands, C as `zelk_` and the name in snake case, Python (`zelk`) in snake case, the web "
         "package in camel case. The parameters keep their names (Python's in snake case). Each operation "
         "works in place on the caller's buffers; a failure changes nothing of them. In Python and the web "
         "package the parameters marked out are the function's result instead; in C a sequence comes with "
         "its length (and an output with its capacity). The layers' own pages give their calling "
         "conventions: [C++](cpp.md), [C](c.md), [.NET](dotnet.md), [Python](python.md), [web](web.md).\n\n"
         "| Operation |";
  for (std::string_view layer : kLayers) out << " " << layer_title(layer) << " |";
  out << "\n|---|";
  for (std::size_t i = 0; i < std::size(kLayers); ++i) out << "---|";
  out << "\n";
  for (const Operation& op : operations) {
    out << "| [" << op.name << "](#" << lower(op.name) << ") |";
    for (std::string_view layer : kLayers) {
      if (absence(op, layer) != nullptr) {
        out << " — |";
      } else {
        out << " `" << layer_name(op, layer) << "` |";
      }
    }
    out << "\n";
  }
  for (const Operation& op : operations) {
    out << "\n## " << op.name << "\n\n" << op.summary << "\n";
    if (!op.note.empty()) out << "\n" << op.note << "\n";
    out << "\n| Parameter | Direction | Role | Summary |\n|---|---|---|---|\n";
    for (const Parameter& p : op.parameters) {
      out << "| `" << p.name << "` | " << direction_text(p.direction) << " | " << role_text(p) << " | "
          << parameter_summary(p, kinds) << " |\n";
    }
    out << "\nReturns " << result_text(op.result) << "\n";
    bool any = false;
    for (std::string_view layer : kLayers) {
      const Absence* a = absence(op, layer);
      if (a == nullptr) continue;
      out << (any ? "" : "\nNot offered by:\n\n") << "- " << layer_title(layer) << ": " << a->why << ".\n";
      any = true;
    }
  }
  return out.str();
}

std::string prefixed(std::string_view prefix, std::string_view text) {
  std::string out;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) out.append(prefix).append(line).append("\n");
  return out;
}

std::string cxx_list(const std::vector<Operation>& operations) {
  std::ostringstream out;
  out << "// The operations that the library lists, for the tests that hold each layer to them.\n//\n"
      << prefixed("// ", kGenerated)
      << "#pragma once\n\n#include <array>\n#include <string_view>\n#include <type_traits>\n\n"
         "#include \"zelk/facade/logic.hpp\"\n#include \"zelk/zelk.h\"\n\nnamespace zelk::listed {\n\n"
         "// An operation: its name, and its name in C where C offers it (\"\" where not).\n"
         "struct Operation {\n  std::string_view name;\n  bool cpp;\n  std::string_view c;\n};\n\n"
         "inline constexpr std::array operations{\n";
  for (const Operation& op : operations) {
    out << "    Operation{\"" << op.name << "\", " << (absence(op, "cpp") == nullptr ? "true" : "false")
        << ", \"" << (absence(op, "c") == nullptr ? layer_name(op, "c") : "") << "\"},\n";
  }
  out << "};\n\n// A using-declaration of a name that is not a member of Logic does not compile.\n"
         "// clang-format off\nstruct ListedMembers : zelk::Logic {\n";
  for (const Operation& op : operations) {
    if (absence(op, "cpp") == nullptr) out << "  using zelk::Logic::" << op.name << ";\n";
  }
  out << "};\n// clang-format on\n\n// Nor does a C entry point that zelk.h does not declare.\n";
  for (const Operation& op : operations) {
    if (absence(op, "c") == nullptr) {
      out << "static_assert(std::is_function_v<decltype(" << layer_name(op, "c") << ")>);\n";
    }
  }
  out << "\n}  // namespace zelk::listed\n";
  return out.str();
}

std::string python_list(const std::vector<Operation>& operations) {
  std::ostringstream out;
  out << "\"\"\"The functions of the operations that the library lists for Python, each with its\n"
         "parameters in order.\n\n"
      << kGenerated << "\n\"\"\"\n\nOPERATIONS = {\n";
  for (const Operation& op : operations) {
    if (absence(op, "python") != nullptr) continue;
    out << "    \"" << layer_name(op, "python") << "\": (";
    for (std::size_t i = 0; i < op.parameters.size(); ++i) {
      out << (i > 0 ? ", \"" : "\"") << snake(op.parameters[i].name) << "\"";
    }
    out << (op.parameters.size() == 1 ? ",),\n" : "),\n");
  }
  out << "}\n";
  return out.str();
}

std::string dotnet_list(const std::vector<Operation>& operations) {
  std::ostringstream out;
  out << prefixed("// ", kGenerated)
      << "using System.Collections.Generic;\n\nnamespace ZelkLib.Tests\n{\n"
         "    /// <summary>The operations that the library lists for .NET, each with its parameters in "
         "order.</summary>\n"
         "    internal static class ListedOperations\n    {\n"
         "        internal static readonly Dictionary<string, string[]> Parameters = new Dictionary<string, "
         "string[]>\n        {\n";
  for (const Operation& op : operations) {
    if (absence(op, "dotnet") != nullptr) continue;
    out << "            { \"" << layer_name(op, "dotnet") << "\", new[] { ";
    for (std::size_t i = 0; i < op.parameters.size(); ++i) {
      out << (i > 0 ? ", \"" : "\"") << op.parameters[i].name << "\"";
    }
    out << " } },\n";
  }
  out << "        };\n    }\n}\n";
  return out.str();
}

std::string web_list(const std::vector<Operation>& operations) {
  std::ostringstream out;
  out << prefixed("// ", kGenerated)
      << "\n// The functions of the operations that the library lists for the web package.\n"
         "export const operations = [\n";
  for (const Operation& op : operations) {
    if (absence(op, "web") == nullptr) out << "  \"" << layer_name(op, "web") << "\",\n";
  }
  out << "];\n";
  return out.str();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> operation_outputs() {
  const std::vector<Operation> operations = read_operations();
  const std::vector<Kind> kinds = read_kinds();
  validate(operations, kinds);
  return {
      {"docs/operations.md", operations_page(operations, kinds)},
      {"tests/facade/listed_operations.hpp", cxx_list(operations)},
      {"tests/python/listed_operations.py", python_list(operations)},
      {"bindings/dotnet/tests/ListedOperations.g.cs", dotnet_list(operations)},
      {"web/tests/listed_operations.mjs", web_list(operations)},
  };
}

}  // namespace zelk::declaration
