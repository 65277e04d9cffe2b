// The areas of the module, each defined in its own file: the user
// configuration image, the trajectory and cam tables, the configuration check.
#pragma once

#include <pybind11/pybind11.h>

namespace zelk::python {

namespace py = pybind11;

// The operations on the user and factory configuration images.
void define_user_image(py::module_& m);

// The operations on the trajectory and cam tables, and the helpers' reads of
// their records and entries (_record_values, _table_entries).
void define_tables(py::module_& m);

// _check_configuration and _check_rules.
void define_check(py::module_& m);

}  // namespace zelk::python
