// The configuration check, its results as plain tuples for zelk/_check.py.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "calls.hpp"
#include "module.hpp"
#include "zelk/check.hpp"
#include "zelk/fields.hpp"

namespace zelk::python {
namespace {

// An image that the check may be given: None is absent; a buffer of any
// length is present (the check refuses a wrong length, naming the keyword).
struct CheckedImage {
  CheckedImage(const char* parameter, py::handle value)
      : image("check_configuration", parameter, value, false), given(!value.is_none()) {}
  [[nodiscard]] std::optional<std::span<const std::uint8_t>> bytes() const {
    if (!given) return std::nullopt;
    return std::span<const std::uint8_t>(image.data(), image.size());
  }
  Image image;
  bool given;
};

const char* severity_name(zelk::CheckSeverity severity) {
  return severity == zelk::CheckSeverity::error ? "error" : "warning";
}

py::str text(std::string_view value) { return {value.data(), value.size()}; }

// (findings, skipped) as tuples of plain values, which zelk/_check.py makes
// into its frozen records: (rule, severity, image, field, entry, id, message)
// and (rule, image, reason), the entry -1 of "none" given as None.
py::tuple check_configuration(py::handle user, py::handle factory, py::handle trajectory, py::handle cam,
                              py::handle v113) {
  const CheckedImage user_image("user", user);
  const CheckedImage factory_image("factory", factory);
  const CheckedImage trajectory_image("trajectory", trajectory);
  const CheckedImage cam_image("cam", cam);
  const CheckedImage v113_image("v113", v113);
  zelk::MachineImages machine;
  machine.user = user_image.bytes();
  machine.factory = factory_image.bytes();
  machine.trajectory = trajectory_image.bytes();
  machine.cam = cam_image.bytes();
  machine.v113 = v113_image.bytes();
  zelk::CheckResult result;
  call_logic("check_configuration", [&] { result = zelk::check_configuration(machine); });

  py::list findings;
  for (const zelk::CheckFinding& f : result.findings) {
    const py::object entry = f.place.entry < 0 ? py::none() : py::object(py::int_(f.place.entry));
    const py::object id = f.place.id ? py::object(py::int_(*f.place.id)) : py::none();
    py::list related;
    for (const std::int32_t r : f.place.related) related.append(py::int_(r));
    findings.append(py::make_tuple(text(f.rule), severity_name(f.severity),
                                   text(zelk::kind_name(f.place.image)), f.place.field, entry, id, f.message,
                                   py::tuple(related)));
  }
  py::list skipped;
  for (const zelk::SkippedCheck& s : result.skipped) {
    skipped.append(py::make_tuple(text(s.rule), text(zelk::kind_name(s.image)), s.reason));
  }
  return py::make_tuple(py::tuple(findings), py::tuple(skipped));
}

py::tuple check_rules() {
  py::list rules;
  for (const zelk::CheckRule& rule : zelk::check_rules()) {
    rules.append(py::make_tuple(text(rule.id), severity_name(rule.severity), text(rule.summary)));
  }
  return py::tuple(rules);
}

}  // namespace

void define_check(py::module_& m) {
  m.def("_check_configuration", &check_configuration, py::arg("user"), py::arg("factory"),
        py::arg("trajectory"), py::arg("cam"), py::arg("v113"));
  m.def("_check_rules", &check_rules);
}

}  // namespace zelk::python
