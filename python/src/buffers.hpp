// The buffers the module reads and writes in place: images (any
// C-contiguous buffer), description bytes, and numpy arrays of points and
// values, on the way in (read where they lie when they are float64,
// C-contiguous and aligned) and on the way out (arrays over memory that a
// Get's record owned).
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "conversions.hpp"

namespace zelk::python {

// The caller's image, in place. None passes NULL, which the library refuses
// with its own message.
class Image {
 public:
  Image(const char* operation, const char* parameter, py::handle value, bool writable) {
    if (value.is_none()) return;
    const Where where = at(operation, parameter);
    if (PyObject_CheckBuffer(value.ptr()) == 0) {
      raise_type_error(
          where, "is " + type_name(value) + ", not a buffer (bytearray, memoryview, numpy array, mmap)");
    }
    if (PyObject_GetBuffer(value.ptr(), &view_, PyBUF_ANY_CONTIGUOUS | (writable ? PyBUF_WRITABLE : 0)) !=
        0) {
      PyErr_Clear();
      if (is_released_memoryview(value)) raise_type_error(where, "is a released memoryview");
      Py_buffer probe{};
      if (writable && PyObject_GetBuffer(value.ptr(), &probe, PyBUF_ANY_CONTIGUOUS) == 0) {
        PyBuffer_Release(&probe);
        raise_type_error(where, "is a read-only " + type_name(value) +
                                    " buffer; an Update writes the image in place and needs a writable one");
      }
      PyErr_Clear();
      raise_type_error(where, "is a " + type_name(value) + " buffer that is not contiguous");
    }
    // An image is a run of bytes: a Fortran-ordered array is contiguous only
    // when it has one dimension (or one row).
    if (PyBuffer_IsContiguous(&view_, 'C') == 0) {
      PyBuffer_Release(&view_);
      raise_type_error(where, "is a " + type_name(value) + " buffer that is not C-contiguous");
    }
    held_ = true;
  }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image() {
    if (held_) PyBuffer_Release(&view_);
  }

  [[nodiscard]] std::uint8_t* data() const { return held_ ? static_cast<std::uint8_t*>(view_.buf) : nullptr; }
  [[nodiscard]] std::size_t size() const { return held_ ? static_cast<std::size_t>(view_.len) : 0; }

 private:
  Py_buffer view_{};
  bool held_ = false;
};

// Description bytes: any bytes-like object, of which an operation reads the
// first `keep` bytes (a description's field). A bytes object is immutable and
// read in place; any other buffer is copied here, those bytes only, when it
// is converted: Python code that a later conversion runs may resize its
// exporter in place (numpy's resize(refcheck=False) frees an array's memory
// even while a view of it is held). None passes NULL.
class Bytes {
 public:
  Bytes(const Where& where, py::handle value, std::size_t keep) {
    if (value.is_none()) return;
    present_ = true;
    if (PyBytes_Check(value.ptr()) != 0) {
      // NOLINTNEXTLINE(*-reinterpret-cast): the bytes of a bytes object
      data_ = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(value.ptr()));
      size_ = std::min(static_cast<std::size_t>(PyBytes_GET_SIZE(value.ptr())), keep);
      owner_ = py::reinterpret_borrow<py::object>(value);
      return;
    }
    Py_buffer view{};
    if (PyObject_CheckBuffer(value.ptr()) == 0 || PyObject_GetBuffer(value.ptr(), &view, PyBUF_SIMPLE) != 0) {
      PyErr_Clear();
      if (is_released_memoryview(value)) raise_type_error(where, "is a released memoryview");
      raise_type_error(where, "is " + type_name(value) + ", not bytes");
    }
    const auto* first = static_cast<const std::uint8_t*>(view.buf);
    copy_.assign(first, first + std::min(static_cast<std::size_t>(view.len), keep));
    PyBuffer_Release(&view);
    data_ = copy_.data();
    size_ = copy_.size();
  }

  // A present but empty description still needs a non-NULL pointer.
  [[nodiscard]] const std::uint8_t* data() const {
    static constexpr std::uint8_t kEmpty = 0;
    if (present_ && size_ == 0) return &kEmpty;
    return data_;
  }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  bool present_ = false;
  const std::uint8_t* data_ = nullptr;  // into owner_ or copy_, which stay where they are when moved
  std::size_t size_ = 0;
  py::object owner_;
  std::vector<std::uint8_t> copy_;
};

// Float64 values for the library, and the array that holds them through the
// call. An absent sequence (None) is NULL, which the library refuses.
struct Doubles {
  py::object owner;
  const double* data = nullptr;
  std::size_t rows = 0;
};

// What the values of a trajectory or a cam must be: rows of `axes` values
// (a 1-D array when `axes` is 0), at most `limit` of them.
struct Extent {
  std::size_t axes;
  std::size_t limit;
  const char* slots;
};

// Trajectory points (an (n, axes) array) or cam values (a 1-D array), checked
// against the library's limit before anything is converted: a broadcast
// view of a few bytes may stand for gigabytes of float64 values.
Doubles doubles_in(const Where& where, py::handle value, const Extent& extent);

// The values of an array that doubles_in gave, read again once the last of
// the caller's Python code has run: an __index__ or __float__ converted after
// the array was taken may have resized it (numpy's resize(refcheck=False)
// frees its memory), reshaped it or cast its dtype in place. Its shape is
// checked again, as doubles_in checked it; no Python code runs here.
Doubles doubles_settled(const Where& where, const py::object& owner, const Extent& extent);

// Exactly `count` int32 words (longer sequences give their first `count`,
// and only those are converted); `name` is the library's name of the field.
void int32_words_in(const Where& where, py::handle value, std::int32_t* words, std::size_t count,
                    const char* name);

// A float64 array of `shape` over memory that `owner` keeps alive: the array
// is the only reference to the owner, which frees the memory with the array.
py::object array_over(const double* values, const std::vector<py::ssize_t>& shape, py::capsule owner);

py::array int32_array(const std::int32_t* values, std::size_t size);

}  // namespace zelk::python
