// Writes the C# that the .NET assembly takes from the library's one
// declaration of its records (records.def), its constants (constants.def) and
// its image kinds, so that no field, constant or kind is spelled out again:
//
//   Records.g.cs    the public records' fields, each with its documentation
//   Native.g.cs     the C ABI's structs as P/Invoke sees them, and the copies
//                   of every plain field (int, double, bool) between the two
//   Constants.g.cs  Vorn_Constants
//   ImageKind.g.cs  the image kinds and field types, in the C ABI's order
//
//   zelk_generate_dotnet OUTPUT_DIRECTORY
//
// What the declaration cannot say is .NET's alone and kept here: which records
// are value records (structs), and the C# form of each declared type. The
// .NET tests check the result against the library: the structs' sizes and
// offsets against zelk_record_layout, the constants against zelk_constant_at.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "zelk/constants.hpp"
#include "zelk/fields.hpp"
#include "zelk/record_fields.hpp"
#include "zelk_support/output_file.hpp"

namespace {

using zelk::RecordField;
using zelk::RecordFieldType;
using zelk::RecordInfo;
using zelk::RecordTransfer;

constexpr std::string_view kHeader =
    "// Made by the build (bindings/dotnet/generator) from the library's declarations; do not edit.\n";

// The records that the API passes by value (ZelkSysConfig, ZelkGlidonConfig,
// ZelkTavelLayoutBase): structs in .NET, the others classes.
bool is_value_record(std::string_view record) {
  return record == "ZelkSysConfig" || record == "ZelkGlidonConfig" || record == "ZelkTavelLayoutBase";
}

bool is_plain(const RecordField& field) {
  return field.type == RecordFieldType::int32 || field.type == RecordFieldType::float64 ||
         field.type == RecordFieldType::boolean;
}

// A sequence of fixed use (the address, the mover sizes) is an array in the C
// struct; one that an Update reads also carries the number of entries given.
bool has_fixed_array(const RecordField& field) {
  return field.is_array() ||
         (field.is_sequence() && field.extent != 0 && field.type != RecordFieldType::bytes);
}

std::string public_type(const RecordField& field) {
  switch (field.type) {
    case RecordFieldType::int32:
      return "int";
    case RecordFieldType::float64:
      return "double";
    case RecordFieldType::boolean:
      return "bool";
    case RecordFieldType::int32s:
    case RecordFieldType::int32_list:
      return "int[]";
    case RecordFieldType::booleans:
      return "bool[]";
    case RecordFieldType::float64_list:
      return "double[]";
    case RecordFieldType::bytes:
      return "byte[]";
    case RecordFieldType::points:
      return "Zelk7DofData[]";
  }
  std::abort();
}

// The C element type of a field, in C#.
std::string native_element(const RecordField& field) {
  switch (field.type) {
    case RecordFieldType::int32:
    case RecordFieldType::int32s:
    case RecordFieldType::int32_list:
      return "int";
    case RecordFieldType::float64:
    case RecordFieldType::float64_list:
    case RecordFieldType::points:
      return "double";
    case RecordFieldType::boolean:
    case RecordFieldType::booleans:
    case RecordFieldType::bytes:
      return "byte";
  }
  std::abort();
}

std::string xml_escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else {
      out += c;
    }
  }
  return out;
}

// "operation mode" as a sentence: "Operation mode."
std::string sentence(std::string_view text) {
  std::string out = xml_escaped(text);
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  if (!out.empty() && out.back() != '.') out += '.';
  return out;
}

std::string transfer_text(const RecordField& field) {
  switch (field.transfer) {
    case RecordTransfer::both:
      return "The Update stores it and the Get reads it back unchanged.";
    case RecordTransfer::float32:
      return "Stored as float32: the Get gives back the nearest float32 value.";
    case RecordTransfer::per_mille:
      return "The Update stores it divided by 1000.0 and the Get reads it multiplied by 1000.0.";
    case RecordTransfer::read_only:
      return "Filled by the Get; the Update ignores it.";
    case RecordTransfer::get_constant:
    case RecordTransfer::never:
      return "";  // the summary says so
    case RecordTransfer::derived:
      return "Not stored: the Get derives it from the link records.";
    case RecordTransfer::update_only:
      return "Stored by the Update; no Get returns it.";
    case RecordTransfer::truncated:
      return "The Update stores at most its first " + std::to_string(field.extent) +
             " bytes; the Get gives all " + std::to_string(field.extent) + " bytes of the field.";
  }
  std::abort();
}

std::string extent_text(const RecordField& field) {
  if (field.extent == 0 || field.type == RecordFieldType::bytes) return "";
  if (field.is_array()) return " Holds " + std::to_string(field.extent) + " elements.";
  return " The operations use " + std::to_string(field.extent) + " elements.";
}

void write_records(std::ostream& out) {
  out << kHeader << "using System;\n\nnamespace ZelkLib\n{\n";
  bool first = true;
  for (const RecordInfo& record : zelk::declared_records) {
    if (!first) out << '\n';
    first = false;
    out << "    /// <summary>" << sentence(record.summary) << "</summary>\n";
    out << "    public partial " << (is_value_record(record.name) ? "struct " : "class ") << record.name
        << "\n    {\n";
    for (const RecordField& field : record.fields) {
      const std::string transfer = transfer_text(field);
      out << "        /// <summary>" << sentence(field.summary) << extent_text(field)
          << (transfer.empty() ? "" : " ") << transfer << "</summary>\n";
      out << "        public " << public_type(field) << ' ' << field.name << ";\n";
    }
    out << "    }\n";
  }
  out << "}\n";
}

std::string native_name(std::string_view record) {
  return "Native" + std::string(record.substr(record.starts_with("Zelk") ? 4 : 0));
}

void write_native(std::ostream& out) {
  out << kHeader << "using System;\nusing System.Runtime.InteropServices;\n\nnamespace ZelkLib\n{\n";
  for (const RecordInfo& record : zelk::declared_records) {
    out << "    // " << record.c_name << " of zelk.h: blittable, so that arrays of it cross pinned.\n";
    out << "    [StructLayout(LayoutKind.Sequential)]\n";
    out << "    internal unsafe struct " << native_name(record.name) << "\n    {\n";
    for (const RecordField& field : record.fields) {
      const std::string element = native_element(field);
      if (is_plain(field)) {
        out << "        public " << element << ' ' << field.name << ";\n";
      } else if (has_fixed_array(field)) {
        out << "        public fixed " << element << ' ' << field.name << '[' << field.extent << "];\n";
        if (field.is_sequence() && field.stored_by_update())
          out << "        public UIntPtr " << field.name << "Length;\n";
      } else {
        out << "        public " << element << "* " << field.name << ";\n";
        out << "        public UIntPtr " << field.name << "Length;\n";
      }
    }
    out << "    }\n\n";
  }

  // The plain fields' copies, both ways; arrays and sequences are converted
  // where their checks are (Logic.cs, MotionTables.cs).
  out << "    internal static unsafe partial class Convert\n    {\n";
  bool first = true;
  for (const RecordInfo& record : zelk::declared_records) {
    const std::string native = native_name(record.name);
    const std::string by = is_value_record(record.name) ? "ref " : "";
    if (!first) out << '\n';
    first = false;
    out << "        internal static void Plain(" << by << record.name << " from, " << native
        << "* to)\n        {\n";
    for (const RecordField& field : record.fields) {
      if (!is_plain(field)) continue;
      if (field.type == RecordFieldType::boolean) {
        out << "            to->" << field.name << " = (byte)(from." << field.name << " ? 1 : 0);\n";
      } else {
        out << "            to->" << field.name << " = from." << field.name << ";\n";
      }
    }
    out << "        }\n\n";
    out << "        internal static void Plain(" << native << "* from, " << by << record.name
        << " to)\n        {\n";
    for (const RecordField& field : record.fields) {
      if (!is_plain(field)) continue;
      if (field.type == RecordFieldType::boolean) {
        out << "            to." << field.name << " = from->" << field.name << " != 0;\n";
      } else {
        out << "            to." << field.name << " = from->" << field.name << ";\n";
      }
    }
    out << "        }\n";
  }
  out << "    }\n}\n";
}

void write_constants(std::ostream& out) {
  out << kHeader << "namespace ZelkLib\n{\n";
  out << "    /// <summary>The controller's published limits (compile-time constants) and the byte sizes of "
         "its\n"
         "    /// images (static values, set before the class is first used).</summary>\n";
  out << "    public static class Vorn_Constants\n    {\n";
  bool first = true;
  auto document = [&out, &first](std::string_view name, std::string_view summary, bool image) {
    if (!first) out << '\n';
    first = false;
    if (image) {
      out << "        /// <summary>The byte size of the " << xml_escaped(summary) << ".</summary>\n";
    } else if (!summary.empty()) {
      out << "        /// <summary>A limit of the controller: " << xml_escaped(summary) << ".</summary>\n";
    } else {
      out << "        /// <summary>A limit of the controller, published as " << name << ".</summary>\n";
    }
  };
#define ZELK_CONSTANT(name, value, summary) \
  document(#name, summary, false);          \
  out << "        public const int " #name " = " << (value) << ";\n";
#define ZELK_IMAGE_SIZE(name, value, summary) \
  document(#name, summary, true);             \
  out << "        public static readonly int " #name " = " << (value) << ";\n";
#include "zelk/constants.def"
  out << "    }\n}\n";
}

std::string pascal_case(std::string_view name) {
  std::string out(name);
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

void write_image_kinds(std::ostream& out) {
  out << kHeader << "namespace ZelkLib\n{\n";
  out << "    /// <summary>The kinds of image, by which the field catalogue (<see cref=\"Fields\"/>) is "
         "chosen.\n"
         "    /// Each is told by its byte size.</summary>\n";
  out << "    public enum ImageKind\n    {\n";
  for (const zelk::ImageKindInfo& kind : zelk::image_kinds) {
    out << "        /// <summary>The " << kind.summary << ", " << zelk::image_size(kind.kind)
        << " bytes.</summary>\n";
    out << "        " << pascal_case(kind.name) << " = " << static_cast<int>(kind.kind) << ",\n";
  }
  out << "    }\n\n";
  out << "    /// <summary>How a field's bytes are read.</summary>\n";
  out << "    public enum FieldType\n    {\n";
  for (const zelk::FieldTypeInfo& type : zelk::field_types) {
    out << "        /// <summary>" << pascal_case(type.summary) << ".</summary>\n";
    out << "        " << pascal_case(type.name) << " = " << static_cast<int>(type.type) << ",\n";
  }
  out << "    }\n}\n";
}

// Writes the file only when its text changes, so that the assembly is not
// rebuilt for nothing; through the front ends' writer, so that an
// interrupted build leaves the old file or the new one, never half of one.
bool write_file(const std::string& path, const std::string& text) {
  std::ifstream existing(path, std::ios::binary);
  if (existing) {
    std::stringstream old;
    old << existing.rdbuf();
    if (old.str() == text) return true;
  }
  try {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    zelk::support::write_file(path, bytes);
  } catch (const zelk::support::OutputError& error) {
    std::cerr << "zelk_generate_dotnet: " << error.what() << '\n';
    return false;
  }
  return true;
}

template <class Writer>
bool generate(const std::string& directory, const char* name, Writer writer) {
  std::ostringstream text;
  writer(text);
  return write_file(directory + "/" + name, text.str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zelk_generate_dotnet OUTPUT_DIRECTORY\n";
    return 2;
  }
  const std::string directory = argv[1];
  const bool written = generate(directory, "Records.g.cs", write_records) &&
                       generate(directory, "Native.g.cs", write_native) &&
                       generate(directory, "Constants.g.cs", write_constants) &&
                       generate(directory, "ImageKind.g.cs", write_image_kinds);
  return written ? 0 : 1;
}
