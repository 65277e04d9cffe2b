#include "files.hpp"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "zelk_support/output_file.hpp"

namespace zelk::python {
namespace {

// The bytes of any contiguous buffer, held until the write is done.
class HeldBuffer {
 public:
  explicit HeldBuffer(py::handle value) {
    if (PyObject_GetBuffer(value.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
  }
  HeldBuffer(const HeldBuffer&) = delete;
  HeldBuffer& operator=(const HeldBuffer&) = delete;
  ~HeldBuffer() { PyBuffer_Release(&view_); }

  [[nodiscard]] std::span<const std::uint8_t> bytes() const {
    return {static_cast<const std::uint8_t*>(view_.buf), static_cast<std::size_t>(view_.len)};
  }

 private:
  Py_buffer view_{};
};

// The writer's failure as the OSError of its errno (OSError picks the
// subclass: IsADirectoryError, PermissionError, ...).
[[noreturn]] void raise_os_error(const zelk::support::OutputError& failure) {
  const py::object error = py::reinterpret_borrow<py::object>(PyExc_OSError)(failure.code(), failure.what());
  PyErr_SetObject(py::type::handle_of(error).ptr(), error.ptr());
  throw py::error_already_set();
}

// Writes without the GIL. A signal that interrupts a wait (a FIFO that no
// one reads yet), or that came before the rename, runs its Python handler;
// if the handler raises (KeyboardInterrupt for SIGINT), the write stops,
// leaves the target as it was and removes its temporary file, and the
// handler's exception is raised.
void write_file(const py::bytes& path, py::handle buffer) {
  const std::string target = path;
  const HeldBuffer held(buffer);
  std::optional<py::error_already_set> raised;
  std::optional<zelk::support::OutputError> failure;
  const zelk::support::StopCheck stop = [&raised] {
    const py::gil_scoped_acquire locked;
    if (PyErr_CheckSignals() == 0) return false;
    raised.emplace();
    return true;
  };
  {
    const py::gil_scoped_release unlocked;
    try {
      zelk::support::write_file(target, held.bytes(), stop);
    } catch (const zelk::support::OutputError& error) {
      failure.emplace(error);
    }
  }
  if (raised) throw std::move(*raised);
  if (failure) raise_os_error(*failure);
}

}  // namespace

void define_files(py::module_& m) {
  m.def("_write_file", &write_file, py::arg("path"), py::arg("buffer"),
        "Writes the buffer to the path (bytes, as os.fsencode gives it) as the zelk tool writes its "
        "outputs: a regular file replaced atomically, a symlink's target replaced, a device or FIFO "
        "written through, anything else refused with an OSError.");
}

}  // namespace zelk::python
