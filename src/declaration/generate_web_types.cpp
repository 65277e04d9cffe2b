// Writes the web package's view of the declaration: the records, their
// fields with their summaries, the published limits and the image kinds,
// read from the same lists as the C++ and C headers (zelk/records.def,
// zelk/constants.def, zelk/kinds.def):
//
//   declaration.mjs  the records' fields, types and extents, the limits and
//                    the kinds, which the package's marshalling reads
//   records.d.ts     the records as TypeScript interfaces, each field's
//                    summary as its documentation, and the limits' types
//
//   zelk_generate_web_types OUTPUT_DIRECTORY
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Field {
  std::string_view member;
  std::string_view type;
  std::string_view extent;
  std::string_view transfer;
  std::string_view summary;
};

struct Record {
  std::string_view name;
  std::string_view c_name;
  std::string_view summary;
  std::vector<Field> fields;
};

struct Named {
  std::string_view name;
  std::string_view value;
  std::string_view summary;
};

struct Declaration {
  std::vector<Record> records;
  std::vector<Named> constants;
  std::vector<Named> extents;
  std::vector<Named> kinds;  // kind, title, summary
};

Declaration read_declaration() {
  Declaration d;
#define ZELK_RECORD(Record, CRecord, python, summary) d.records.push_back({#Record, #CRecord, summary, {}});
#define ZELK_FIELD(Record, Member, python, type, extent, transfer, stored, summary) \
  d.records.back().fields.push_back({#Member, #type, #extent, #transfer, summary});
#define ZELK_EXTENT(name, value, summary) d.extents.push_back({#name, #value, summary});
#include "zelk/records.def"
#define ZELK_CONSTANT(name, value, summary) d.constants.push_back({#name, #value, summary});
#include "zelk/constants.def"
#define ZELK_IMAGE_KIND(kind, title, summary) d.kinds.push_back({#kind, title, summary});
#include "zelk/kinds.def"
  return d;
}

std::string js_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// A summary inside a /** */ comment: a "*/" in it would end the comment.
std::string doc_text(std::string_view text) {
  std::string out(text);
  for (std::size_t at = out.find("*/"); at != std::string::npos; at = out.find("*/", at))
    out.replace(at, 2, "*\\/");
  return out;
}

std::string ts_type(const Field& f) {
  const std::string_view t = f.type;
  if (t == "int32" || t == "float64") return "number";
  if (t == "boolean") return "boolean";
  if (t == "int32s" || t == "int32_list" || t == "float64_list") return "number[]";
  if (t == "booleans") return "boolean[]";
  if (t == "bytes") return "Uint8Array";
  if (t == "points") return "Zelk7DofData[]";
  std::cerr << "zelk_generate_web_types: no TypeScript type for " << t << "\n";
  std::exit(1);
}

std::string declaration_module(const Declaration& d) {
  std::ostringstream out;
  out << "// Written by zelk_generate_web_types from the library's declaration; do not edit.\n\n";
  out << "/** The published limits and image sizes. */\nexport const constants = Object.freeze({\n";
  for (const Named& c : d.constants) out << "  " << c.name << ": " << c.value << ",\n";
  out << "});\n\n/** The lengths that records use beside the published limits. */\nexport const extents = "
         "Object.freeze({\n";
  for (const Named& e : d.extents) out << "  " << e.name << ": " << e.value << ",\n";
  out << "});\n\n/** The kinds of image, in the order of their codes. */\nexport const imageKinds = "
         "Object.freeze([\n";
  for (const Named& k : d.kinds) {
    out << "  { kind: " << js_string(k.name) << ", title: " << js_string(k.value)
        << ", summary: " << js_string(k.summary) << " },\n";
  }
  out << "]);\n\n/** Every record: its C struct, summary and fields in declaration order. */\nexport const "
         "records "
         "= Object.freeze({\n";
  for (const Record& r : d.records) {
    out << "  " << r.name << ": { cName: " << js_string(r.c_name) << ", summary: " << js_string(r.summary)
        << ", fields: [\n";
    for (const Field& f : r.fields) {
      out << "    { name: " << js_string(f.member) << ", type: " << js_string(f.type)
          << ", extent: " << (f.extent == "none" ? std::string("null") : js_string(f.extent))
          << ", transfer: " << js_string(f.transfer) << ", summary: " << js_string(f.summary) << " },\n";
    }
    out << "  ] },\n";
  }
  out << "});\n";
  return out.str();
}

std::string records_declarations(const Declaration& d) {
  std::ostringstream out;
  out << "// Written by zelk_generate_web_types from the library's declaration; do not edit.\n\n";
  out << "/** One trajectory point: the value of each of its MAXDOF axes. */\n"
         "export interface Zelk7DofData {\n  /** the axes' values, MAXDOF of them */\n  posData: "
         "number[];\n}\n";
  for (const Record& r : d.records) {
    out << "\n/** " << doc_text(r.summary) << " */\nexport interface " << r.name << " {\n";
    for (const Field& f : r.fields) {
      out << "  /** " << doc_text(f.summary);
      if (f.extent != "none") out << " (" << f.extent << " entries)";
      out << " */\n  " << f.member << ": " << ts_type(f) << ";\n";
    }
    out << "}\n";
  }
  out << "\n/** The published limits and image sizes. */\nexport interface Constants {\n";
  for (const Named& c : d.constants) {
    if (!c.summary.empty()) out << "  /** " << doc_text(c.summary) << " */\n";
    out << "  readonly " << c.name << ": " << c.value << ";\n";
  }
  out << "}\n\n/** The kinds of image. */\nexport type ImageKind =";
  for (const Named& k : d.kinds) out << "\n  | " << js_string(k.name);
  out << ";\n";
  return out.str();
}

void write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  file.close();
  if (!file) {
    std::cerr << "zelk_generate_web_types: cannot write " << path.string() << "\n";
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zelk_generate_web_types OUTPUT_DIRECTORY\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  const Declaration d = read_declaration();
  write(dir / "declaration.mjs", declaration_module(d));
  write(dir / "records.d.ts", records_declarations(d));
  return 0;
}
