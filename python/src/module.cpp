// zelk._zelk: the library's operations for Python, which the zelk package
// wraps. This file makes the module of its areas (module.hpp) and publishes
// the library's constants, image kinds and field catalogue; calls.hpp says
// how every call goes to the library.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "calls.hpp"
#include "files.hpp"
#include "module.hpp"
#include "records.hpp"
#include "zelk/constants.hpp"
#include "zelk/fields.hpp"
#include "zelk/zelk.h"

namespace py = pybind11;
using namespace zelk::python;  // NOLINT(google-build-using-namespace): this file is the module's face

namespace {

// ---------------------------------------------------------------------------
// What the library publishes: its constants, its image kinds and the field
// catalogue.

void define_library_facts(py::module_& m) {
  py::list constants;
  for (const zelk::PublishedConstant& constant : zelk::published_constants) {
    const std::string name(constant.name);
    m.attr(name.c_str()) = constant.value;
    constants.append(py::make_tuple(name, constant.value, std::string(constant.summary)));
  }
  m.attr("_constants") = py::tuple(constants);
  // The trajectory operations need the combined image up to its cam block.
  m.attr("V113_TRAJ_SIZE") = zelk::find_field(zelk::ImageKind::v113, "cam_block.cam_count").offset;
  m.attr("V113_SIZE") = zelk::image_size(zelk::ImageKind::v113);

  // The kinds in the order of zelk::ImageKind, which the C ABI numbers.
  py::list kinds;
  for (std::int32_t k = ZELK_IMAGE_USER; k <= ZELK_IMAGE_V113; ++k) {
    const auto kind = static_cast<zelk::ImageKind>(k);
    kinds.append(py::make_tuple(std::string(zelk::kind_name(kind)), zelk::image_size(kind)));
  }
  m.attr("_kinds") = py::tuple(kinds);

  // The field types' names in the order of zelk::FieldType, which the C ABI numbers.
  py::list field_types;
  for (const zelk::FieldTypeInfo& type : zelk::field_types) field_types.append(std::string(type.name));
  m.attr("_field_types") = py::tuple(field_types);

  m.def(
      "_find_field",
      [](std::int32_t kind, const std::string& name) {
        // A name with a NUL would be shown cut short at it.
        if (name.find('\0') != std::string::npos) {
          std::string shown;
          for (const char c : name) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
          raise(errors().out_of_range,
                "find_field: \"" + shown + "\" names no field: a field name holds no NUL character", "name");
        }
        zelk_field field{};
        const std::int32_t status = zelk_find_field(kind, name.c_str(), &field);
        if (status != ZELK_OK) raise_last_error(status);
        return py::make_tuple(field.offset, field.size, field.type, field.interpreted != 0);
      },
      py::arg("kind"), py::arg("name"));
}

}  // namespace

PYBIND11_MODULE(_zelk, m) {
  m.doc() = "The zelk library's operations; import them from the zelk package.";

  if (zelk_version() != ZELK_VERSION) {
    throw std::runtime_error("zelk: the loaded library is version " + std::to_string(zelk_version()) +
                             ", this module was built for " + std::to_string(ZELK_VERSION));
  }
  m.attr("__version__") = std::to_string(ZELK_VERSION_MAJOR) + "." + std::to_string(ZELK_VERSION_MINOR) +
                          "." + std::to_string(ZELK_VERSION_PATCH);

  define_library_facts(m);
  m.def("_declaration", &declaration);
  define_check(m);
  // A caller's text as every message shows it: the library's one escaping.
  m.def("_quoted_text", [](const std::string& utf8) { return zelk::quoted_text(utf8); });
  define_files(m);
  m.def(
      "_register",
      [](const py::sequence& classes, const py::dict& failures, const py::object& pool_full) {
        register_classes(classes);
        ErrorClasses& e = errors();
        e.error = failures["Error"];
        e.out_of_range = failures["OutOfRangeError"];
        e.negative_length = failures["NegativeLengthError"];
        e.argument_type = failures["ArgumentTypeError"];
        e.missing_argument = failures["MissingArgumentError"];
        e.shape = failures["ShapeError"];
        e.out_of_memory = failures["OutOfMemoryError"];
        pool_full_warning() = pool_full;
      },
      py::arg("classes"), py::arg("failures"), py::arg("pool_full_warning"));

  // The operations' signatures and documentation are those of zelk/_operations.py.
  py::options options;
  options.disable_function_signatures();
  define_user_image(m);
  define_tables(m);
}
