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

#include "declaration/generated_text.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::declaration {
namespace {

// The text carries no comment marks of its own. The outputs in C++, C# and JavaScript syntax get
// them through prefixed, while the Markdown page and the Python modules put it inside a comment or
// docstring that is already open. dotnet_docs words its own notice instead.
constexpr std::string_view kGenerated =
    "Written by zelk_generate_headers from zelk/operations.def: edit that and regenerate\n"
    "(cmake --build --preset default --target zelk_regenerate_headers), never this file.";

// One parameter as the list declares it. Apart from the summary, the fields are spellings turned
// into strings by read_operations, so the code below compares them as text.
struct Parameter {
  std::string_view name;
  // "in", "out" or "in_out"; validate stops the run on another value, so later code may treat what
  // is neither "in" nor "out" as "in_out".
  std::string_view direction;
  // Decides the parameter's type in each layer. validate does not check it against a fixed set:
  // the functions that map a role to a type call fail on one that they do not know.
  std::string_view role;
  // What it names depends on the role: a kind from zelk/kinds.def for an image, a record's name
  // for record, records and list, and a function type's name for function.
  std::string_view type;
  // May be empty for an image only, because parameter_summary then makes one from the kind.
  std::string_view summary;
};

struct Absence {
  std::string_view layer;
  // operations_page prints this after the layer's title and adds the full stop itself, so the text
  // should end without one.
  std::string_view why;
};

struct Operation {
  std::string_view name;
  // "status", "stored_count", "point_count" or "nothing", as validate enforces. It shapes the
  // documented result, Python's and the web's return types, and C#'s trailing pointCount.
  std::string_view result;
  std::string_view summary;
  std::string_view note;
  // In the order of the list, which is also the order of the arguments in the generated signatures
  // and calls.
  std::vector<Parameter> parameters;
  // The layers that do not offer the operation. An empty list means that all the layers in kLayers
  // offer it.
  std::vector<Absence> absent;
};

// Defines the three macros that zelk/operations.def is written in and includes it inside the
// function, so that each entry of the list becomes a push_back here, run in the order of the list.
std::vector<Operation> read_operations() {
  std::vector<Operation> operations;
#define ZELK_OPERATION(Name, result, summary, note) \
  operations.push_back({#Name, #result, summary, note, {}, {}});
// Adds to the last operation read and ignores Name. An operation's parameters and absences must
// therefore follow its own ZELK_OPERATION entry and come before the next one; back() also needs at
// least one operation to be there.
#define ZELK_OPERATION_PARAMETER(Name, parameter, direction, role, type, summary) \
  operations.back().parameters.push_back({#parameter, #direction, #role, #type, summary});
#define ZELK_OPERATION_ABSENT(Name, layer, why) operations.back().absent.push_back({#layer, why});
#include "zelk/operations.def"
  return operations;
}

// An image kind: its name is what an image parameter gives as its type, and its summary stands in
// for the parameter's own.
struct Kind {
  std::string_view name;
  std::string_view summary;
  std::string_view size;  // the size constant's name, "" for none
};

// Reads the sizes first and then the kinds, and joins the two by their summaries, since neither
// list names the other's entries here.
std::vector<Kind> read_kinds() {
  struct Size {
    std::string_view name;
    std::string_view summary;
  };
  std::vector<Size> sizes;
// Expands to nothing: a constant that is not an image size plays no part in describing a kind.
#define ZELK_CONSTANT(name, value, summary)
#define ZELK_IMAGE_SIZE(name, value, summary) sizes.push_back({#name, summary});
#include "zelk/constants.def"
  std::vector<Kind> kinds;
// The size starts empty and is filled by the loop below; the title is not used.
#define ZELK_IMAGE_KIND(kind, title, summary) kinds.push_back({#kind, summary, ""});
#include "zelk/kinds.def"
  for (Kind& kind : kinds) {
    for (const Size& size : sizes) {
      // The texts must be equal to the letter. If the wording of a kind and its size drifts apart,
      // nothing fails: the size stays empty and the parameter summaries lose their "at least ...
      // bytes". Were two sizes to share a summary, the later one would win, as the loop does not
      // stop at a match.
      if (size.summary == kind.summary) kind.size = size.name;
    }
  }
  return kinds;
}

// Ends the process at once, so a bad list yields no outputs to the caller of operation_outputs.
// Being noreturn, it can also stand as the last statement of the functions below that return a
// value, where a role has no mapping.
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
  // Whatever is not one of the four names above is titled "Web". Callers pass entries of kLayers,
  // so a layer added there needs its own line here.
  return "Web";
}

// "UpdateTrajectorySettingsV113" -> "update_trajectory_settings_v113",
// "VornUserConfig" -> "vorn_user_config".
std::string snake(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // The cast matters: the functions of <cctype> are defined only for the values of unsigned char
    // and EOF, and a plain char can be negative.
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (std::isupper(c) && i > 0) {
      const unsigned char before = static_cast<unsigned char>(name[i - 1]);
      const bool next_lower = i + 1 < name.size() && std::islower(static_cast<unsigned char>(name[i + 1]));
      // A capital starts a new word after a small letter or a digit, or when it ends a run of
      // capitals and a small letter follows. In "HTTPServer" the S comes after P and before e, so
      // the result is "http_server"; the T and P inside the run get no underscore. Digits never
      // start a word, which keeps "V113" together as "v113".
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

// Lowers the first letter alone and keeps the rest, so "UpdateTrajectorySettings" becomes
// "updateTrajectorySettings". It relies on the name being in capitalized camel case already.
std::string camel(std::string_view name) {
  std::string out(name);
  out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  return out;
}

// Maps the one name to a layer's: UpdateTrajectorySettings is zelk_update_trajectory_settings in
// C, update_trajectory_settings in Python and updateTrajectorySettings for the web, and stays as
// it is for C++ and .NET. It does not look at the absences; callers that list what a layer offers
// check those first.
std::string layer_name(const Operation& op, std::string_view layer) {
  if (layer == "c") return "zelk_" + snake(op.name);
  if (layer == "python") return snake(op.name);
  if (layer == "web") return camel(op.name);
  return std::string(op.name);
}

// A null result means that the layer offers the operation. Otherwise the pointer leads into
// op.absent, so it holds only as long as the operation is neither moved nor changed.
const Absence* absence(const Operation& op, std::string_view layer) {
  for (const Absence& a : op.absent) {
    if (a.layer == layer) return &a;
  }
  return nullptr;
}

// Runs before an output is made and stops at the first mistake. The functions below lean on it:
// result_text and direction_text let their last case stand for the one remaining value, and
// parameter_summary expects an image's kind to be known.
void validate(const std::vector<Operation>& operations, const std::vector<Kind>& kinds) {
  for (const Operation& op : operations) {
    const std::string where = "operation " + std::string(op.name);
    if (op.result != "status" && op.result != "stored_count" && op.result != "point_count" &&
        op.result != "nothing") {
      fail(where + " has the unknown result " + std::string(op.result));
    }
    for (const Absence& a : op.absent) {
      bool known = false;
      // Without this check a misspelt layer would match nothing in absence(), and the operation
      // would silently count as offered there.
      for (std::string_view layer : kLayers) known = known || layer == a.layer;
      if (!known) fail(where + " is absent from the unknown layer " + std::string(a.layer));
    }
    for (const Parameter& p : op.parameters) {
      if (p.direction != "in" && p.direction != "out" && p.direction != "in_out") {
        fail(where + ": " + std::string(p.name) + " has the unknown direction " + std::string(p.direction));
      }
      // An image may go without a summary, since its kind supplies one, but the kind must then
      // exist. Every other role needs its own text.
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
  // An image that has a summary in the list keeps it, and then the size is not added.
  if (p.role != "image" || !p.summary.empty()) return std::string(p.summary);
  for (const Kind& k : kinds) {
    if (k.name != p.type) continue;
    std::string text = "the " + std::string(k.summary);
    // Names the size constant rather than its value. python_text later finds that name in the text
    // and sets it as code.
    if (!k.size.empty()) text.append(", at least ").append(k.size).append(" bytes");
    return text;
  }
  // Not reached once validate has passed, because an image's type is then the name of a kind.
  return {};
}

std::string_view direction_text(std::string_view direction) {
  if (direction == "in") return "in";
  if (direction == "out") return "out";
  return "in, out";
}

// A sequence of records, given or received; C gives a received list as a list of its own.
bool is_records(const Parameter& p) { return p.role == "records" || p.role == "list"; }

// The type is shown for the roles where it names something a reader can look up. For the others,
// such as count or number, the role alone goes into the table.
std::string role_text(const Parameter& p) {
  if (p.role == "image") return "image (" + std::string(p.type) + ")";
  if (p.role == "record") return "record `" + std::string(p.type) + "`";
  if (p.role == "records") return "records `" + std::string(p.type) + "`";
  if (p.role == "list") return "list `" + std::string(p.type) + "`";
  if (p.role == "function") return "function `" + std::string(p.type) + "`";
  return std::string(p.role);
}

// Completes the sentence that operations_page opens with "Returns", hence the small first letters
// and the full stop inside each text.
std::string result_text(std::string_view result) {
  if (result == "status") return "0 (C: `ZELK_OK`); a failure raises (C: returns its status).";
  if (result == "stored_count") {
    return "0 (C: `ZELK_OK`); a failure raises (C: returns its status). Python returns the count the table "
           "stored, which a full point pool cuts (with a `PoolFullWarning`).";
  }
  if (result == "point_count") return "the trajectory's number of points (C: through `pointCount`).";
  return "nothing.";
}

// Goes over the operations twice: first for the table of names by layer, then for a section on
// each one, to which the table's links lead.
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
  // The separator row must have as many cells as the header: one for the operation, written above,
  // and one per layer, so 1 + 5 = 6 with the present kLayers.
  for (std::size_t i = 0; i < std::size(kLayers); ++i) out << "---|";
  out << "\n";
  for (const Operation& op : operations) {
    // The link works only while lower() gives the same anchor that the renderer makes from the "##
    // " heading written further down with the same name.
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
    // Holds back the "Not offered by" line until the first absence turns up, so an operation that
    // every layer offers gets no empty list.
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

// `text` as indented lines.
std::string wrapped(std::string_view indent, std::string_view text) {
  // The qualifier is needed: this function hides the one of the same name in the enclosing
  // namespace, so an unqualified call would see only the two-argument form.
  return declaration::wrapped(indent, text, indent);
}

// `text` as comment lines that start with `lead`, the later ones indented.
std::string comment_lines(std::string_view lead, std::string_view text) {
  // With the lead "   * " the later lines start with "   * " and two more spaces, which sets the
  // continuation of a @param apart from the next tag.
  return declaration::wrapped(lead, text, std::string(lead) + "  ");
}

// The header it makes is itself a test. Its array lists every operation, including those that C++
// or C lacks, while the using-declarations and assertions below cover just the offered ones and
// fail the test's compilation when a name is gone.
std::string cxx_list(const std::vector<Operation>& operations) {
  std::ostringstream out;
  out << "// The operations that the library lists, for the tests that hold each layer to them.\n//\n"
      << prefixed("// ", kGenerated)
      << "#pragma once\n\n#include <array>\n#include <string_view>\n#include <type_traits>\n\n"
         "#include \"zelk/facade/logic.hpp\"\n#include \"zelk/zelk.h\"\n\nnamespace zelk::listed {\n\n"
         "// An operation: its name, whether C++ offers it, its name in C where C offers it (\"\" where not) "
         "and\n"
         "// its summary.\n"
         "struct Operation {\n  std::string_view name;\n  bool cpp;\n  std::string_view c;\n"
         "  std::string_view summary;\n};\n\n"
         "// clang-format off\ninline constexpr std::array operations{\n";
  for (const Operation& op : operations) {
    // An absence is written as data here rather than skipped: false for C++ and an empty name for
    // C, so a test can also tell what a layer is meant to lack.
    out << "    Operation{\"" << op.name << "\", " << (absence(op, "cpp") == nullptr ? "true" : "false")
        << ", \"" << (absence(op, "c") == nullptr ? layer_name(op, "c") : "") << "\",\n              \""
        << op.summary << "\"},\n";
  }
  out << "};\n\n// A using-declaration of a name that is not a member of Logic does not compile.\n"
         "struct ListedMembers : zelk::Logic {\n";
  for (const Operation& op : operations) {
    // An operation marked absent from C++ must be left out, as naming it would stop the header
    // from compiling.
    if (absence(op, "cpp") == nullptr) out << "  using zelk::Logic::" << op.name << ";\n";
  }
  out << "};\n// clang-format on\n\n// Nor does a C entry point that zelk.h does not declare.\n";
  for (const Operation& op : operations) {
    if (absence(op, "c") == nullptr) {
      // decltype needs the name to be declared, and is_function_v also turns down a variable or a
      // pointer of that name. The operand is not evaluated, so the check itself calls nothing.
      out << "static_assert(std::is_function_v<decltype(" << layer_name(op, "c") << ")>);\n";
    }
  }
  out << "\n}  // namespace zelk::listed\n";
  return out.str();
}

// The operation's parameters as quoted names, in order, in snake case or as they stand.
std::string quoted_parameters(const Operation& op, bool snake_case) {
  std::string out;
  for (const Parameter& p : op.parameters) {
    // An empty result so far marks the first name, which takes no comma before it: two parameters
    // image and pointCount give "image", "point_count" in snake case. No parameters give an empty
    // string.
    out.append(out.empty() ? "\"" : ", \"")
        .append(snake_case ? snake(p.name) : std::string(p.name))
        .append("\"");
  }
  return out;
}

// Writes a dictionary from function name to a tuple of parameter names. The names go through the
// same snake() as those in python_signature, so the two agree.
std::string python_list(const std::vector<Operation>& operations) {
  std::ostringstream out;
  out << "\"\"\"The functions of the operations that the library lists for Python, each with its\n"
         "parameters in order.\n\n"
      << kGenerated << "\n\"\"\"\n\nOPERATIONS = {\n";
  for (const Operation& op : operations) {
    if (absence(op, "python") != nullptr) continue;
    out << "    \"" << layer_name(op, "python") << "\": (" << quoted_parameters(op, true)
        << (op.parameters.size() == 1 ? ",),\n" : "),\n");
  }
  out << "}\n";
  return out.str();
}

// The .NET counterpart of python_list. C# keeps the list's parameter names as they stand, so they
// are quoted without the change to snake case.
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
    out << "            { \"" << layer_name(op, "dotnet") << "\", new[] { " << quoted_parameters(op, false)
        << " } },\n";
  }
  out << "        };\n    }\n}\n";
  return out.str();
}

// Gives the names alone, without parameters, in contrast to the Python and .NET lists.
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

// ---------------------------------------------------------------------------
// Python: the functions of _operations.py and their stubs, from the list, the
// records' Python names (zelk/records.def) and the constants' names.

struct PythonNames {
  // Holds one entry per spelling. Its order has no effect on python_text, which looks for an equal
  // word; which entry gets in is settled while it is filled.
  std::vector<std::pair<std::string, std::string>> words;  // a name in the list's text -> Python's
  std::vector<std::string> shaped_records;                 // records that hold arrays of points or values
};

// Collects the names in a fixed order: fields, constants, operations, parameters. The first entry
// for a spelling stays, so a field's Python name from zelk/records.def wins over the one that
// snake() would make for a parameter spelt the same.
PythonNames read_python_names(const std::vector<Operation>& operations) {
  PythonNames names;
  // Drops a name that is already known, which is how the order of the sources below becomes a
  // priority.
  const auto add = [&](std::string from, std::string to) {
    for (const auto& [known, ignored] : names.words) {
      if (known == from) return;
    }
    names.words.emplace_back(std::move(from), std::move(to));
  };
// Runs once per field. A field of type points or float64_list marks its record as shaped;
// comparing with the last entry is enough to list a record once as long as its fields stand
// together.
#define ZELK_FIELD(Record, Member, python, type, extent, transfer, stored, summary)       \
  add(#Member, python);                                                                   \
  if (std::string_view(#type) == "points" || std::string_view(#type) == "float64_list") { \
    if (names.shaped_records.empty() || names.shaped_records.back() != #Record) {         \
      names.shaped_records.emplace_back(#Record);                                         \
    }                                                                                     \
  }
#include "zelk/records.def"
// A constant has the same name in Python. Mapping it to itself still matters, because python_text
// sets known names as code and leaves unknown ones bare.
#define ZELK_CONSTANT(name, value, summary) add(#name, #name);
#include "zelk/constants.def"
  for (const Operation& op : operations) {
    // Operations absent from Python are entered too, so a text that mentions one shows it in snake
    // case like the rest.
    add(std::string(op.name), layer_name(op, "python"));
    for (const Parameter& p : op.parameters) add(std::string(p.name), snake(p.name));
  }
  return names;
}

// The list's text as Python names it: each operation, parameter, field and
// constant that it names as Python does, in ``...``; plain words as they are.
std::string python_text(std::string_view text, const PythonNames& names) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // An underscore counts as part of a word, so ZELK_OK is looked up whole and not as ZELK and
    // OK.
    const auto word_char = [&](std::size_t k) {
      const unsigned char c = static_cast<unsigned char>(text[k]);
      return std::isalnum(c) || c == '_';
    };
    if (!word_char(i)) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && word_char(end)) ++end;
    const std::string word(text.substr(i, end - i));
    i = end;
    // A word of small letters and digits alone stays bare even if it is a known name. A parameter
    // called count would otherwise turn each ordinary "count" in a sentence into code, whereas
    // pointCount can only be meant as a name and becomes ``point_count``.
    const bool plain = std::all_of(word.begin(), word.end(), [](char c) {
      return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c));
    });
    const auto known = std::find_if(names.words.begin(), names.words.end(),
                                    [&](const auto& entry) { return entry.first == word; });
    if (plain || known == names.words.end()) {
      out += word;
    } else {
      out += "``" + known->second + "``";
    }
  }
  return out;
}

std::string capitalized(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// Turns a summary, written in the list as a phrase, into a docstring sentence: "the point pool"
// becomes "The point pool." A full stop already there is not doubled, and empty text stays empty.
std::string sentence(std::string text) {
  text = capitalized(std::move(text));
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

// True for "out" alone. An in_out parameter is the caller's own data, changed in place, so the
// layers take it as an argument and do not return it.
bool is_output(const Parameter& p) { return p.direction == "out"; }

// How a parameter is annotated when the function takes it, and how an output is when returned.
std::string python_annotation(const Parameter& p) {
  if (p.role == "image") return "Buffer";
  // An output record may be left out by the caller, which is why None is allowed; python_signature
  // adds the matching default.
  if (p.role == "record") return std::string(p.type) + (is_output(p) ? " | None" : "");
  if (is_records(p)) return "Sequence[" + std::string(p.type) + "] | None";
  if (p.role == "codes") return "Sequence[int] | npt.NDArray[np.integer[Any]]";
  if (p.role == "count" || p.role == "index" || p.role == "length") return "int";
  if (p.role == "number") return "float";
  // Reached by axes, path, function and context, among others. An operation that takes one of
  // these must be marked absent from Python in the list, or a mapping must be added here.
  fail("Python has no annotation for the role " + std::string(p.role) + " of " + std::string(p.name));
}

std::string python_returned(const Parameter& p) {
  if (p.role == "record") return std::string(p.type);
  if (is_records(p)) return "list[" + std::string(p.type) + "]";
  if (p.role == "codes") return "list[int]";
  // An output image ends here as well: python_takes refuses it as an argument, and there is no
  // type to return it as. Images are in or in_out in Python.
  fail("Python returns no " + std::string(p.role) + " (" + std::string(p.name) + ")");
}

// An output the function takes, to fill: a record. Other outputs are only returned.
bool python_takes(const Parameter& p) { return !is_output(p) || p.role == "record"; }

std::string python_doc_type(const Parameter& p) {
  if (p.role == "image") return "Buffer";
  if (p.role == "record") return std::string(p.type) + (is_output(p) ? ", optional" : "");
  if (is_records(p)) return "sequence of " + std::string(p.type) + " or None";
  if (p.role == "codes") return "sequence of int";
  if (p.role == "number") return "float";
  // Covers count, index and length. python_module builds the signature before the docstring, so a
  // role without an annotation has already stopped the run.
  return "int";
}

std::string python_returned_doc_type(const Parameter& p) {
  if (is_records(p)) return "list of " + std::string(p.type);
  if (p.role == "codes") return "list of int";
  return std::string(p.type);
}

// One pass sorts the parameters into those taken and those returned. An output record lands in
// both groups: it is an optional argument and also the result.
std::string python_signature(const Operation& op) {
  std::string parameters;
  std::vector<std::string> returned;
  for (const Parameter& p : op.parameters) {
    if (python_takes(p)) {
      if (!parameters.empty()) parameters += ", ";
      // Python allows no parameter without a default after one that has it, so in the list an
      // output record must come after the other parameters that the function takes.
      parameters += snake(p.name) + ": " + python_annotation(p) + (is_output(p) ? " = None" : "");
    }
    if (is_output(p)) returned.push_back(python_returned(p));
  }
  // The default when there are no outputs. Any output replaces it: one gives its own type, and
  // several give a tuple, for example tuple[ZelkCamData, list[int]] for a record followed by
  // codes.
  std::string result = op.result == "stored_count" ? "int" : "None";
  if (returned.size() == 1) result = returned[0];
  if (returned.size() > 1) {
    result = "tuple[";
    for (std::size_t i = 0; i < returned.size(); ++i) result += (i > 0 ? ", " : "") + returned[i];
    result += "]";
  }
  return "def " + layer_name(op, "python") + "(" + parameters + ") -> " + result;
}

// Passes the arguments by position, so it must choose and order them just as python_signature
// does; both go by python_takes.
std::string python_call(const Operation& op) {
  std::string arguments;
  for (const Parameter& p : op.parameters) {
    if (!python_takes(p)) continue;
    if (!arguments.empty()) arguments += ", ";
    arguments += snake(p.name);
  }
  return "_zelk." + layer_name(op, "python") + "(" + arguments + ")";
}

// Writes the sections in the order Parameters, Returns, Raises, Warns. The first loop writes the
// parameters and at the same time gathers the facts on which the later sections depend. The
// closing quotes are left to python_module.
std::string python_docstring(const Operation& op, const std::vector<Kind>& kinds, const PythonNames& names) {
  const auto text = [&](std::string_view t) { return python_text(t, names); };
  std::string doc = "    \"\"\"" + text(op.summary) + "\n";
  if (!op.note.empty()) doc += "\n" + wrapped("    ", text(op.note));
  doc += "\n    Parameters\n    ----------\n";
  bool image_in_out = false;
  bool records_in = false;
  bool shaped = false;
  std::size_t images = 0;
  std::vector<const Parameter*> returned;
  for (const Parameter& p : op.parameters) {
    if (p.role == "image") ++images;
    image_in_out = image_in_out || (p.role == "image" && p.direction == "in_out");
    records_in = records_in || (is_records(p) && !is_output(p));
    // Only what is passed in counts: the wrong shape of an array is an error of the caller's data,
    // not of a record to be filled.
    for (const std::string& record : names.shaped_records)
      shaped = shaped || (!is_output(p) && p.type == record);
    // Must come before the python_takes test below, whose continue would otherwise drop the
    // outputs that are returned and not taken.
    if (is_output(p)) returned.push_back(&p);
    if (!python_takes(p)) continue;
    std::string summary = text(parameter_summary(p, kinds));
    // An image that is only read may be an immutable bytes object; one that is changed must be
    // writable, which the ArgumentTypeError text below repeats.
    if (p.role == "image") summary += p.direction == "in_out" ? ", written in place" : " (bytes too)";
    if (is_records(p)) summary += "; None where none is read";
    // The list words an output as "receives ...", so the prefix makes "it receives ..." run on as
    // a sentence.
    if (is_output(p)) summary.insert(0, "A record to fill (a new one for None): it ");
    doc +=
        "    " + snake(p.name) + " : " + python_doc_type(p) + "\n" + wrapped("        ", sentence(summary));
  }
  if (!returned.empty() || op.result == "stored_count") {
    doc += "\n    Returns\n    -------\n";
    // The stored count is described only when there are no outputs, in line with python_signature,
    // where an output takes the place of int.
    if (returned.empty())
      doc += "    int\n        The count the table stored, which a full point pool cuts.\n";
    for (const Parameter* p : returned) {
      std::string summary = text(parameter_summary(*p, kinds));
      // "receives the points" reads well for a parameter but not for a result. Here it becomes
      // "the points", and sentence() makes "The points." of it.
      if (summary.starts_with("receives ")) summary = summary.substr(std::string_view("receives ").size());
      if (p->role == "record") summary += ": the record given, filled, or a new one";
      // A single result is given by its type alone; with several, each is named so that the places
      // in the tuple can be told apart.
      doc += "    " + (returned.size() > 1 ? snake(p->name) + " : " : std::string()) +
             python_returned_doc_type(*p) + "\n" + wrapped("        ", sentence(summary));
    }
  }
  const std::string image = images > 1 ? "An image" : "The image";
  std::vector<std::string> required;
  for (const Parameter& p : op.parameters) {
    // A number of None is of the wrong kind (ArgumentTypeError), not missing.
    if ((p.role == "record" || p.role == "codes") && !is_output(p))
      required.push_back("`" + snake(p.name) + "`");
  }
  std::string missing = image;
  for (std::size_t i = 0; i < required.size(); ++i) {
    // Joins the image and the required names as prose. One name gives "The image or `a`", two give
    // "The image, `a` or `b`", and the verb follows after the loop.
    missing += (i + 1 < required.size() ? ", " : " or ") + required[i];
  }
  missing += " is None";
  // A sequence is not among the required names, because None is accepted for it as long as nothing
  // has to be read from it.
  if (records_in) missing += ", or a sequence that the count needs";
  doc += "\n    Raises\n    ------\n    MissingArgumentError\n" + wrapped("        ", missing + ".") +
         "    ArgumentTypeError\n        " + image + " is no " + (image_in_out ? "writable " : "") +
         "buffer, or an argument, record or field is of the wrong kind.\n";
  if (shaped) doc += "    ShapeError\n        An array of points or values is of the wrong shape.\n";
  bool sequence_out = false;
  // Tells returned lists from returned records. A list's length comes from what the image stores,
  // hence the extra errors below about the layout and a negative count.
  for (const Parameter* p : returned) sequence_out = sequence_out || p->role != "record";
  doc += "    OutOfRangeError\n        " + image + " is too short" +
         (returned.empty() ? ", or a value is beyond its limit or its type."
                           : (sequence_out ? ", or what it stores breaks its layout." : ".")) +
         "\n";
  if (sequence_out) doc += "    NegativeLengthError\n        A stored count is below 0.\n";
  bool records_out = false;
  // Narrower than sequence_out: lists of records count, lists of codes do not.
  for (const Parameter* p : returned) records_out = records_out || is_records(*p);
  if (records_out) doc += "    OutOfMemoryError\n        Out of memory for the records.\n";
  if (op.result == "stored_count") {
    doc +=
        "\n    Warns\n    -----\n    PoolFullWarning\n        The point pool took fewer records than the "
        "count.\n";
  }
  return doc;
}

// Builds the module's source: the header and imports, __all__, the _public decorator, then one
// function per operation. _public runs when the module is imported and adds the entry from
// EXAMPLES to each docstring, so the text made here is not the last of it.
std::string python_module(const std::vector<Operation>& operations, const std::vector<Kind>& kinds) {
  const PythonNames names = read_python_names(operations);
  std::ostringstream out;
  out << "\"\"\"The library's operations, one function each, named as the operation in\n"
         "snake case (UpdateTrajectorySettings is ``update_trajectory_settings``).\n\n"
         "Each is a thin Python function over the compiled module, so that ``help()``\n"
         "and ``inspect.signature`` show its parameters and their types as the typing\n"
         "stub gives them; the compiled module converts and checks every argument, and\n"
         "releases the GIL while the library works. Their docstrings come from the\n"
         "library's list of the operations; each one's Notes and Examples, which are\n"
         "Python's own, from _operation_examples.py. The examples assume ``import numpy\n"
         "as np`` and ``import zelk``.\n\n"
      << kGenerated
      << "\n\"\"\"\n\nfrom __future__ import annotations\n\nfrom collections.abc import Sequence\n"
         "from typing import Any\n\n"
         "# The annotations are text, never evaluated at run time: numpy.typing (npt),\n"
         "# slow to import, is named in them without being imported.\n"
         "import numpy as np  # noqa: F401\n\nfrom . import _zelk\nfrom ._operation_examples import "
         "EXAMPLES\n"
         "from ._types import *  # noqa: F401,F403  the records the annotations name\n\n__all__ = [\n";
  // Must skip the same operations as the loop that writes the functions, since a star import fails
  // on a name in __all__ that the module does not define.
  for (const Operation& op : operations) {
    if (absence(op, "python") == nullptr) out << "    \"" << layer_name(op, "python") << "\",\n";
  }
  out << "]\n\n# Any C-contiguous buffer: bytearray, memoryview, numpy array, mmap (and, for\n"
         "# the Gets, bytes). The names of the annotations resolve here, so that\n"
         "# ``inspect.signature(f, eval_str=True)`` gives their objects.\nBuffer = Any\n\n\n"
         "def _public(function: Any) -> Any:\n"
         "    # Shown as zelk's own: help(zelk) lists it, its repr names zelk; with its\n"
         "    # Notes and Examples after the sections the list gives.\n"
         "    function.__module__ = \"zelk\"\n"
         "    function.__doc__ = function.__doc__.rstrip() + \"\\n\\n\" + EXAMPLES.get(function.__name__, "
         "\"\")\n"
         "    return function\n";
  for (const Operation& op : operations) {
    if (absence(op, "python") != nullptr) continue;
    std::vector<const Parameter*> returned;
    for (const Parameter& p : op.parameters) {
      if (is_output(p)) returned.push_back(&p);
    }
    const std::string signature = python_signature(op);
    out << "\n\n@_public\n" << signature << ":\n" << python_docstring(op, kinds, names) << "    \"\"\"\n";
    // The body has three forms: a local variable annotated with the result type when there are
    // outputs, a conversion to int for a stored count, and a bare call that returns None.
    if (!returned.empty()) {
      // Takes the type from the signature, so the two cannot differ. The 3 is the length of "-> ",
      // and searching from the end finds the arrow before the return type.
      out << "    result: " << signature.substr(signature.rfind("-> ") + 3) << " = " << python_call(op)
          << "\n    return result\n";
    } else if (op.result == "stored_count") {
      out << "    return int(" << python_call(op) << ")\n";
    } else {
      out << "    " << python_call(op) << "\n";
    }
  }
  return out.str();
}

// The stubs of the functions, for type checkers and IDEs: zelk/__init__.pyi re-exports them.
std::string python_operations_stub(const std::vector<Operation>& operations) {
  const PythonNames names = read_python_names(operations);
  std::ostringstream out;
  out << "\"\"\"The library's operations, for type checkers and IDEs; zelk/__init__.pyi re-exports them.\n\n"
      << kGenerated
      << "\n\"\"\"\n\nfrom __future__ import annotations\n\nfrom typing import Any, Sequence\n\n"
         "import numpy as np\nimport numpy.typing as npt\n\nfrom . import Buffer\nfrom ._declaration import "
         "(";
  // The record types that the signatures mention, each one once. They must be imported by name in
  // the stub for a type checker to resolve them.
  std::vector<std::string_view> records;
  for (const Operation& op : operations) {
    if (absence(op, "python") != nullptr) continue;
    for (const Parameter& p : op.parameters) {
      if ((p.role == "record" || is_records(p)) &&
          std::find(records.begin(), records.end(), p.type) == records.end()) {
        records.push_back(p.type);
      }
    }
  }
  // Sorting makes the import depend on which records are used and not on the order of the
  // operations, so moving one in the list leaves it unchanged.
  std::sort(records.begin(), records.end());
  for (std::string_view record : records) out << "\n    " << record << ",";
  out << "\n)\n\n__all__ = [\n";
  for (const Operation& op : operations) {
    if (absence(op, "python") == nullptr) out << "    \"" << layer_name(op, "python") << "\",\n";
  }
  out << "]\n";
  for (const Operation& op : operations) {
    if (absence(op, "python") != nullptr) continue;
    // The signature comes from the same function as the module's, which keeps stub and code alike.
    // The docstring is the summary alone and serves as the function's body.
    out << "\n" << python_signature(op) << ":\n    \"\"\"" << python_text(op.summary, names) << "\"\"\"\n";
  }
  return out.str();
}

// Looks at each input character once, so the ampersand of an entity just written is not escaped
// again: "a < b & c" gives "a &lt; b &amp; c". Quotes pass unchanged, which suits element text but
// not attribute values.
std::string xml_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

// Each operation's summary and note as XML documentation, which Logic.cs
// includes into its methods' (<include file="Operations.xml" .../>).
std::string dotnet_docs(const std::vector<Operation>& operations) {
  std::ostringstream out;
  // An XML comment holds no "--": the regeneration is named by its target.
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!--\nWritten by zelk_generate_headers from "
         "zelk/operations.def: edit that and regenerate\n(the build's target zelk_regenerate_headers), never "
         "this "
         "file.\n-->\n<operations>\n";
  for (const Operation& op : operations) {
    if (absence(op, "dotnet") != nullptr) continue;
    // The name attribute is the key by which an include in the C# source picks its entry, so it is
    // the name as it stands.
    out << "  <operation name=\"" << op.name << "\">\n    <summary>" << xml_escaped(op.summary)
        << "</summary>\n";
    // The element is left out when there is no note, so no empty remarks appear.
    if (!op.note.empty()) out << "    <remarks>" << xml_escaped(op.note) << "</remarks>\n";
    out << "  </operation>\n";
  }
  out << "</operations>\n";
  return out.str();
}

// ---------------------------------------------------------------------------
// The web package: the operations of its Zelk interface, with their
// documentation, in operations.d.ts (zelk.d.ts's Zelk extends them).

// The list's text as the web names it: each operation in camel case.
std::string web_text(std::string_view text, const std::vector<Operation>& operations) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Here an underscore ends a word, unlike in python_text: just the operations' names are
    // sought, not constants or fields.
    if (!std::isalnum(c)) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
    const std::string_view word = text.substr(i, end - i);
    i = end;
    // Compares whole words, so an operation's name that is merely the start of a longer word is
    // left alone.
    const bool operation = std::any_of(operations.begin(), operations.end(),
                                       [&](const Operation& op) { return op.name == word; });
    out += operation ? camel(word) : std::string(word);
  }
  return out;
}

// Has types for axes and path, which the Python functions lack. A function or context parameter
// stops the run, so an operation that has one must be marked absent from the web.
std::string web_parameter_type(const Parameter& p) {
  if (p.role == "image") return "Uint8Array";
  if (p.role == "record") return "RecordInput<" + std::string(p.type) + ">";
  if (is_records(p)) return "ArrayLike<RecordInput<" + std::string(p.type) + ">> | null";
  if (p.role == "codes") return "ArrayLike<number> | null";
  if (p.role == "axes") return "ArrayLike<Float64Array | null>";
  if (p.role == "path") return "string";
  if (p.role == "count" || p.role == "index" || p.role == "length" || p.role == "number") return "number";
  fail("the web has no type for the role " + std::string(p.role) + " of " + std::string(p.name));
}

std::string web_returned_type(const Parameter& p) {
  if (p.role == "record") return std::string(p.type);
  if (is_records(p)) return std::string(p.type) + "[]";
  if (p.role == "codes") return "number[]";
  if (p.role == "axes") return "Float64Array[]";
  fail("the web returns no " + std::string(p.role) + " (" + std::string(p.name) + ")");
}

// Builds for each operation a documentation block and one declaration, or two where the single
// output is axes. Parameters are split in one pass, with outputs going into the result.
std::string web_declarations(const std::vector<Operation>& operations, const std::vector<Kind>& kinds) {
  std::ostringstream out;
  // The record names in this import are fixed text, not gathered from the operations as the Python
  // stub does it. A record that a web operation newly takes or returns has to be added here too.
  out << prefixed("// ", kGenerated)
      << "import type {\n  ZelkCamData, ZelkExtVars, ZelkGlidonConfig, ZelkSysConfig, ZelkTavelGridPosition, "
         "ZelkTavelLayoutBase,\n  ZelkTavelLinkParams, ZelkTrajectoryData,\n} from \"./records.js\";\n"
         "import type { RecordInput } from \"./zelk.js\";\n\n"
         "/** The library's operations, each under its name in camel case. Images are the caller's arrays, "
         "changed in\n * place by the Updates; a Get returns what it reads. */\nexport interface Operations "
         "{\n";
  for (const Operation& op : operations) {
    if (absence(op, "web") != nullptr) continue;
    std::string doc = "  /**\n" + comment_lines("   * ", web_text(op.summary, operations));
    if (!op.note.empty()) doc += "   *\n" + comment_lines("   * ", web_text(op.note, operations));
    std::vector<std::string> taken;
    std::vector<const Parameter*> returned;
    for (const Parameter& p : op.parameters) {
      // Every output is only returned here, records included, while Python also takes an output
      // record as an argument to fill.
      if (p.direction == "out") {
        returned.push_back(&p);
        continue;
      }
      taken.push_back(std::string(p.name) + ": " + web_parameter_type(p));
      doc += comment_lines("   * ", "@param " + std::string(p.name) + " " + parameter_summary(p, kinds));
    }
    // Holds when there are no outputs. One output gives its own type, and several give an object
    // with a field for each, such as { cam: ZelkCamData; codes: number[] }.
    std::string result = op.result == "nothing" ? "void" : "number";
    if (returned.size() == 1) result = web_returned_type(*returned[0]);
    if (returned.size() > 1) {
      result = "{ ";
      for (std::size_t i = 0; i < returned.size(); ++i) {
        result +=
            (i > 0 ? "; " : "") + std::string(returned[i]->name) + ": " + web_returned_type(*returned[i]);
      }
      result += " }";
    }
    for (const Parameter* p : returned) {
      std::string summary = parameter_summary(*p, kinds);
      if (summary.starts_with("receives ")) summary = summary.substr(std::string_view("receives ").size());
      doc += comment_lines("   * ",
                           "@returns " + (returned.size() > 1 ? std::string(p->name) + ": " : "") + summary);
    }
    // Without outputs the declared type is number unless the operation returns nothing, and the
    // number is documented as 0.
    if (returned.empty() && op.result != "nothing") doc += "   * @returns 0\n";
    doc += "   */\n";
    const auto declaration = [&](const std::vector<std::string>& parameters, const std::string& type) {
      std::string line = "  " + camel(op.name) + "(";
      for (std::size_t i = 0; i < parameters.size(); ++i) line += (i > 0 ? ", " : "") + parameters[i];
      line += "): " + type + ";";
      // The 110 includes the two spaces of indentation and the semicolon but not the line break. A
      // line of exactly 110 stays whole.
      if (line.size() <= 110) return line + "\n";
      // Too long for one line: one parameter a line.
      line = "  " + camel(op.name) + "(\n";
      for (const std::string& parameter : parameters) line += "    " + parameter + ",\n";
      return line.append("  ): ").append(type).append(";\n");
    };
    out << doc << declaration(taken, result);
    // An axes output is new arrays, or the caller's own given as `into`.
    if (returned.size() == 1 && returned[0]->role == "axes") {
      std::vector<std::string> into = taken;
      into.emplace_back("into: ArrayLike<Float64Array | null>");
      out << declaration(into, "(Float64Array | null)[]");
    }
  }
  out << "}\n";
  return out.str();
}

// ---------------------------------------------------------------------------
// .NET: the C entry points of the operations as P/Invoke sees them, each with
// the forwarder through which the binding calls it (Native.cs says why).

std::string native_record(std::string_view record) {
  // The C# name is made by swapping the prefix, as in ZelkCamData to NativeCamData, so a record
  // without the prefix has nothing to swap and stops the run.
  if (!record.starts_with("Zelk")) fail("the record " + std::string(record) + " has no Native form");
  return "Native" + std::string(record.substr(std::string_view("Zelk").size()));
}

// Each C parameter of `op`, as its C# type and name.
std::vector<std::pair<std::string, std::string>> native_parameters(const Operation& op) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Parameter& p : op.parameters) {
    const std::string name(p.name);
    const bool output = is_output(p);
    // One parameter of the list can become several in C: an image is a pointer and its length in
    // bytes.
    if (p.role == "image") {
      out.emplace_back("byte*", name);
      out.emplace_back("UIntPtr", name + "Length");
    } else if (p.role == "record") {
      out.emplace_back(native_record(p.type) + "*", name);
    } else if (p.role == "records" || p.role == "codes") {
      // A given sequence becomes pointer and length. A received one becomes pointer, capacity and
      // an out length: for codes, int* codes, UIntPtr codesCapacity, out UIntPtr codesLength. The
      // order must match the C function, as P/Invoke passes arguments by position.
      out.emplace_back(p.role == "codes" ? std::string("int*") : native_record(p.type) + "*", name);
      if (output) out.emplace_back("UIntPtr", name + "Capacity");
      out.emplace_back(output ? "out UIntPtr" : "UIntPtr", name + "Length");
    } else if (p.role == "list") {
      // The caller supplies no buffer or capacity here, just a place for one handle, in contrast
      // to the records role.
      out.emplace_back("out IntPtr", name);
    } else if (p.role == "axes") {
      // An array of pointers to arrays of double. No length is added for it, so the C# caller
      // learns of none through this parameter.
      out.emplace_back("double**", name);
      if (output) out.emplace_back("UIntPtr", name + "Capacity");
    } else if (p.role == "count" || p.role == "index") {
      out.emplace_back("int", name);
    } else if (p.role == "length") {
      out.emplace_back("UIntPtr", name);
    } else if (p.role == "number") {
      out.emplace_back("double", name);
    } else if (p.role == "path") {
      out.emplace_back("char*", name);
      out.emplace_back("UIntPtr", name + "Length");
    } else if (p.role == "function") {
      // A C# delegate must be declared by hand for each C function type, and this is the one known
      // here; another type needs its own delegate and a branch.
      if (p.type != "zelk_trajectory_rows_fn") fail("no C# delegate for " + std::string(p.type));
      out.emplace_back("TrajectoryRows", name);
    } else if (p.role == "context") {
      out.emplace_back("IntPtr", name);
    } else {
      fail("C# has no type for the role " + std::string(p.role) + " of " + name);
    }
  }
  // Not a parameter in the list but a consequence of the result, so it is added after all the
  // listed ones.
  if (op.result == "point_count") out.emplace_back("out UIntPtr", "pointCount");
  return out;
}

// Writes two methods of the same name and parameters per operation: the forwarder in Native and
// the import in the nested Imports class, where the names do not clash.
std::string dotnet_native(const std::vector<Operation>& operations) {
  std::ostringstream out;
  out << prefixed("// ", kGenerated)
      << "using System;\nusing System.Runtime.CompilerServices;\nusing System.Runtime.InteropServices;\n\n"
         "namespace ZelkLib\n{\n    internal static unsafe partial class Native\n    {\n";
  // Collects the imports while the forwarders go straight to the output, so one loop over the
  // operations fills both classes.
  std::ostringstream imports;
  for (const Operation& op : operations) {
    // Goes by the C layer and not by .NET, because these are the C entry points; an operation that
    // .NET does not offer under its own name can still be declared here.
    if (absence(op, "c") != nullptr) continue;
    const std::string name = layer_name(op, "c");
    std::string parameters;
    std::string arguments;
    for (const auto& [type, parameter] : native_parameters(op)) {
      if (!parameters.empty()) parameters += ", ";
      if (!arguments.empty()) arguments += ", ";
      parameters.append(type).append(" ").append(parameter);
      // C# wants the word out at the call as well as in the declaration: the parameter "out
      // UIntPtr pointCount" is passed on as "out pointCount".
      arguments += (type.starts_with("out ") ? "out " : "") + parameter;
    }
    // NoInlining keeps the forwarder a method of its own at run time, where the JIT could
    // otherwise merge so short a body into its caller.
    out << "        [MethodImpl(MethodImplOptions.NoInlining)]\n        internal static int " << name << "("
        << parameters << ")\n        {\n            return Imports." << name << "(" << arguments
        << ");\n        }\n";
    imports << "            [DllImport(Library, CallingConvention = Cdecl)]\n            internal static "
               "extern int "
            << name << "(" << parameters << ");\n";
  }
  out << "\n        private static partial class Imports\n        {\n"
      << imports.str() << "        }\n    }\n}\n";
  return out.str();
}

}  // namespace

// Reads the lists once, checks them and returns pairs of a path and the full text for it, without
// writing a file itself. Since a failure ends the process, the caller receives either every output
// or none.
std::vector<std::pair<std::string, std::string>> operation_outputs() {
  const std::vector<Operation> operations = read_operations();
  const std::vector<Kind> kinds = read_kinds();
  // Has to stay ahead of the builders below, which take the results, directions, layers and image
  // kinds to be valid.
  validate(operations, kinds);
  return {
      {"docs/operations.md", operations_page(operations, kinds)},
      {"tests/facade/listed_operations.hpp", cxx_list(operations)},
      {"tests/python/listed_operations.py", python_list(operations)},
      {"bindings/dotnet/tests/ListedOperations.g.cs", dotnet_list(operations)},
      {"bindings/dotnet/ZelkLib/Operations.xml", dotnet_docs(operations)},
      {"bindings/dotnet/ZelkLib/NativeOperations.g.cs", dotnet_native(operations)},
      {"web/tests/listed_operations.mjs", web_list(operations)},
      {"web/package/operations.d.ts", web_declarations(operations, kinds)},
      {"python/zelk/_operations.py", python_module(operations, kinds)},
      {"python/zelk/_operations.pyi", python_operations_stub(operations)},
  };
}

}  // namespace zelk::declaration
