// The module's file writing: Image.save() goes through the front ends' one
// writer (zelk_support/output_file.hpp), the one that the zelk tool uses.
#pragma once

#include <pybind11/pybind11.h>

namespace zelk::python {

namespace py = pybind11;

// _write_file(path: bytes, buffer) -> None.
void define_files(py::module_& m);

}  // namespace zelk::python
