// The operations on the user configuration image (and the factory image's
// reads). Each Python function of zelk/_operations.py calls one of them.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calls.hpp"
#include "module.hpp"

namespace zelk::python {
namespace {

// Moves user settings between Python objects and the image through two paths. An Update converts
// its Python arguments first, takes the image last and then runs the C function under
// call_library, so an argument that fails to convert raises before the image is touched. A Get
// reads its image, lets a Logic method fill fresh C++ values under call_logic, and only then
// writes Python objects. Four of the Gets can fill a record that the caller passes in, which is
// why they settle that record before reading.
template <class Record, class Update>
void update_record(const char* op, const char* parameter, Update update, py::handle image_arg,
                   py::handle record_arg) {
  // Declared before the record so that it is destroyed after it: pointers that the converters put
  // in the C struct may lead into what this holds.
  Held held;
  const auto record = record_in<Record>(at(op, parameter), record_arg, held);
  const Image image(op, kImage, image_arg, true);
  call_library([&] { return update(image.data(), image.size(), &record); });
}

// The record type is named because it cannot be deduced, while the C function's type is. A
// function that takes another struct fails to compile.
void update_system_settings(py::handle image, py::handle settings) {
  update_record<zelk::ZelkSysConfig>("UpdateSystemSettings", "sysSettings", zelk_update_system_settings,
                                     image, settings);
}

void update_glidon_settings(py::handle image, py::handle settings) {
  update_record<zelk::ZelkGlidonConfig>("UpdateGlidonSettings", "glidonSettings", zelk_update_glidon_settings,
                                        image, settings);
}

py::object get_system_settings(py::handle image_arg, py::handle settings_arg) {
  constexpr const char* op = "GetSystemSettings";
  // The caller's record is settled here but not written until record_out, so a failing read leaves
  // its fields as they were.
  py::object record =
      record_to_fill(at(op, "sysSettings"), settings_arg, record_index<zelk::ZelkSysConfig>());
  const ReadImage image(op, kImage, image_arg);
  zelk::ZelkSysConfig settings;
  call_logic(op, [&] { logic.GetSystemSettings(image.bytes(), settings); });
  // With false, fields that the Get does not fill keep the caller's values, or the class defaults
  // in a new record.
  record_out(record, settings, false);
  return record;
}

py::object get_glidon_settings(py::handle image_arg, py::handle factory_arg, py::handle settings_arg) {
  constexpr const char* op = "GetGlidonSettings";
  py::object record =
      record_to_fill(at(op, "glidonSettings"), settings_arg, record_index<zelk::ZelkGlidonConfig>());
  // The user image is taken before the factory image, so when both are bad the failure names the
  // user image.
  const ReadImage image(op, kImage, image_arg);
  const ReadImage factory(op, kFactory, factory_arg);
  zelk::ZelkGlidonConfig settings;
  call_logic(op, [&] { logic.GetGlidonSettings(image.bytes(), factory.bytes(), settings); });
  record_out(record, settings, false);
  return record;
}

py::object get_ext_vars(py::handle image_arg, py::handle factory_arg, py::handle ext_vars_arg) {
  constexpr const char* op = "GetExtVars";
  py::object record = record_to_fill(at(op, "extVars"), ext_vars_arg, record_index<zelk::ZelkExtVars>());
  const ReadImage image(op, kImage, image_arg);
  const ReadImage factory(op, kFactory, factory_arg);
  zelk::ZelkExtVars ext_vars;
  call_logic(op, [&] { logic.GetExtVars(image.bytes(), factory.bytes(), ext_vars); });
  record_out(record, ext_vars, false);
  return record;
}

void update_tavel_layout(py::handle image_arg, py::handle basic_arg, py::handle tiles_arg,
                         py::handle links_arg) {
  constexpr const char* op = "UpdateTavelLayout";
  Held held;
  const auto basic = record_in<zelk::ZelkTavelLayoutBase>(at(op, "basicInfo"), basic_arg, held);
  // The count is a field of basicInfo, not an argument of its own, so the base record has to be
  // converted before either list can be measured.
  const Count count{"tavelCount", "basicInfo", basic.tavelCount};
  const std::size_t wanted = records_wanted(op, count, zelk::Vorn_Constants::MAXTILE, "tile slots");
  const Where tiles_at = at(op, "layoutInfo");
  const Where links_at = at(op, "tavelLinkInfo");
  // Both lists are measured against the same number, and both before any of their records is
  // converted.
  const std::optional<Items> tile_items = records_of(tiles_at, tiles_arg, wanted, count);
  const std::optional<Items> link_items = records_of(links_at, links_arg, wanted, count);
  const auto tiles = records_in<zelk::ZelkTavelGridPosition>(tiles_at, tile_items, held);
  const auto links = records_in<zelk::ZelkTavelLinkParams>(links_at, link_items, held);
  const Image image(op, kImage, image_arg, true);
  call_library([&] {
    // The optional items go along with each vector because an empty vector alone cannot tell an
    // absent list from an empty one.
    return zelk_update_tavel_layout(image.data(), image.size(), &basic, pointer_of(tiles, tile_items),
                                    tiles.size(), pointer_of(links, link_items), links.size());
  });
}

// Returns the base record and the list of tiles; the links that the Update takes are not part of
// the result.
py::tuple get_tavel_layout(py::handle image_arg, py::handle basic_arg) {
  constexpr const char* op = "GetTavelLayout";
  py::object record =
      record_to_fill(at(op, "basicInfo"), basic_arg, record_index<zelk::ZelkTavelLayoutBase>());
  const ReadImage image(op, kImage, image_arg);
  zelk::ZelkTavelLayoutBase basic;
  std::vector<zelk::ZelkTavelGridPosition> tiles;
  call_logic(op, [&] { logic.GetTavelLayout(image.bytes(), basic, tiles); });
  std::vector<py::object> layout;
  layout.reserve(tiles.size());
  // Tiles are new records with every field set. They are built before record_out, so a failure
  // here leaves the caller's base record unchanged.
  for (zelk::ZelkTavelGridPosition& tile : tiles) layout.push_back(new_record_of(tile));
  record_out(record, basic, false);
  return py::make_tuple(record, list_of(layout));
}

void finalize_user_settings(py::handle image_arg, py::handle tavel_size_arg) {
  constexpr const char* op = "FinalizeUserSettings";
  // Converted before the image is taken, so a value that is not accepted raises with the image
  // untouched.
  const double tavel_size = to_double(at(op, "tavelSize"), tavel_size_arg);
  const Image image(op, kImage, image_arg, true);
  call_library([&] { return zelk_finalize_user_settings(image.data(), image.size(), tavel_size); });
}

void update_feedback_settings(py::handle image_arg, py::handle codes_arg) {
  constexpr const char* op = "UpdateFeedbackSettings";
  // None and an empty sequence reach the library differently: None as a null pointer with length
  // 0, an empty sequence as a non-null pointer with length 0. A sequence of two codes passes the
  // vector's own data with length 2.
  const bool absent = codes_arg.is_none();
  std::vector<std::int32_t> codes;
  if (!absent) {
    const Where where = at(op, "feedbackAry");
    codes =
        int32s(where, all_items(where, codes_arg, zelk::Vorn_Constants::MAXERRCODEBATCH, "feedback slots"));
  }
  const Image image(op, kImage, image_arg, true);
  const std::int32_t* first = absent ? nullptr : codes.data();
  static constexpr std::int32_t kNone = 0;
  // data() of an empty vector may be null, which would look like None. Pointing at kNone keeps the
  // two apart, and being static it outlives the call.
  if (!absent && codes.empty()) first = &kNone;
  call_library(
      [&] { return zelk_update_feedback_settings(image.data(), image.size(), first, codes.size()); });
}

py::object get_feedback_settings(py::handle image_arg) {
  constexpr const char* op = "GetFeedbackSettings";
  const ReadImage image(op, kImage, image_arg);
  std::vector<std::int32_t> codes;
  call_logic(op, [&] { logic.GetFeedbackSettings(image.bytes(), codes); });
  // The move is needed: the vector overloads of field_out bind only to rvalues.
  return field_out(std::move(codes));
}

}  // namespace

void define_user_image(py::module_& m) {
  const py::arg image("vorn_user_config");
  const py::arg factory("vorn_fa_config");
  // Makes the record to fill optional for the Gets. The Updates give no defaults, so even a None
  // for feedback_ary has to be passed explicitly.
  const auto optional = [](const char* name) { return py::arg(name) = py::none(); };
  m.def("update_system_settings", &update_system_settings, image, py::arg("sys_settings"));
  m.def("get_system_settings", &get_system_settings, image, optional("sys_settings"));
  m.def("update_glidon_settings", &update_glidon_settings, image, py::arg("glidon_settings"));
  m.def("get_glidon_settings", &get_glidon_settings, image, factory, optional("glidon_settings"));
  m.def("get_ext_vars", &get_ext_vars, image, factory, optional("ext_vars"));
  m.def("update_tavel_layout", &update_tavel_layout, image, py::arg("basic_info"), py::arg("layout_info"),
        py::arg("tavel_link_info"));
  m.def("get_tavel_layout", &get_tavel_layout, image, optional("basic_info"));
  m.def("finalize_user_settings", &finalize_user_settings, image, py::arg("tavel_size"));
  m.def("update_feedback_settings", &update_feedback_settings, image, py::arg("feedback_ary"));
  m.def("get_feedback_settings", &get_feedback_settings, image);
}

}  // namespace zelk::python
