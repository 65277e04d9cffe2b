#include "buffers.hpp"

#include <array>
#include <cstring>
#include <limits>

namespace zelk::python {

namespace {

const py::detail::npy_api& numpy() { return py::detail::npy_api::get(); }

const py::dtype& doubles_dtype() {
  static auto* dtype =
      new py::dtype(py::dtype::of<double>());  // never destroyed, as the module is never unloaded
  return *dtype;
}

// A bool is a number to Python (float(True) is 1.0), as to the scalar fields.
bool is_number_kind(char kind) { return kind == 'f' || kind == 'i' || kind == 'u' || kind == 'b'; }

// Whether numpy makes an array of `value` without walking it as a sequence:
// an array, a buffer, an object that offers an array. Everything else is
// read item by item here, from a tuple of our own: numpy reads a list where
// the list is while it looks up each item's __array__ and calls its
// __float__, so an item whose hook empties the list makes numpy read freed
// memory.
bool is_array_like(py::handle value) {
  PyObject* object = value.ptr();
  if (PyList_CheckExact(object) != 0 || PyTuple_CheckExact(object) != 0) return false;
  if (numpy().PyArray_Check_(object) || PyObject_CheckBuffer(object) != 0) return true;
  for (const char* name : {"__array__", "__array_interface__", "__array_struct__"}) {
    if (PyObject_HasAttrString(object, name) != 0) return true;
  }
  return false;
}

// numpy's array of an array-like value; an array is itself, not a copy.
py::array as_array(const Where& where, py::handle value) {
  auto given =
      py::reinterpret_steal<py::array>(numpy().PyArray_FromAny_(value.ptr(), nullptr, 0, 0, 0, nullptr));
  if (!given) {
    PyErr_Clear();
    if (is_released_memoryview(value)) raise_type_error(where, "is a released memoryview");
    raise_type_error(where, "is " + type_name(value) + ", which numpy cannot turn into an array");
  }
  return given;
}

std::string dtype_of(const py::array& array) { return py::str(array.dtype()).cast<std::string>(); }

// An array as an aligned, C-contiguous array of `dtype`: the array itself
// when it already is one, otherwise numpy's conversion of it (no Python loop;
// never of an array of objects, whose conversion would call their hooks).
py::array converted(const py::array& given, const py::dtype& dtype) {
  constexpr int flags = py::detail::npy_api::NPY_ARRAY_C_CONTIGUOUS_ |
                        py::detail::npy_api::NPY_ARRAY_ALIGNED_ | py::detail::npy_api::NPY_ARRAY_FORCECAST_ |
                        py::detail::npy_api::NPY_ARRAY_ENSUREARRAY_;
  auto array = py::reinterpret_steal<py::array>(
      numpy().PyArray_FromAny_(given.ptr(), py::dtype(dtype).release().ptr(), 0, 0, flags, nullptr));
  if (!array) throw py::error_already_set();
  return array;
}

std::string shape_of(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t d = 0; d < array.ndim(); ++d) {
    text += (d > 0 ? ", " : "") + std::to_string(array.shape(d));
  }
  return text + (array.ndim() == 1 ? ",)" : ")");
}

Doubles doubles_of(const py::array& array) {
  static constexpr double kNone = 0.0;
  const auto rows = static_cast<std::size_t>(array.ndim() > 0 ? array.shape(0) : 0);
  return {array, array.size() == 0 ? &kNone : static_cast<const double*>(array.data()), rows};
}

// A float64 array in native byte order, C-contiguous and aligned, which the
// library can read where it is.
bool is_ready(py::handle value) {
  const auto& api = numpy();
  if (!api.PyArray_Check_(value.ptr())) return false;
  const auto* array = py::detail::array_proxy(value.ptr());
  constexpr int needed =
      py::detail::npy_api::NPY_ARRAY_C_CONTIGUOUS_ | py::detail::npy_api::NPY_ARRAY_ALIGNED_;
  return (array->flags & needed) == needed && api.PyArray_EquivTypes_(array->descr, doubles_dtype().ptr());
}

void require_extent(const Where& where, const py::array& array, const Extent& extent) {
  const bool shaped = extent.axes == 0
                          ? array.ndim() == 1
                          : array.ndim() == 2 && static_cast<std::size_t>(array.shape(1)) == extent.axes;
  if (!shaped) {
    raise_shape(where,
                "has shape " + shape_of(array) +
                    (extent.axes == 0 ? ", not (n,)" : ", not (n, " + std::to_string(extent.axes) + ")"));
  }
  if (static_cast<std::size_t>(array.shape(0)) > extent.limit) {
    raise_length_exceeds(where, std::to_string(array.shape(0)), extent.limit, extent.slots);
  }
}

[[noreturn]] void raise_row_length(const Where& where, const Items& row, std::size_t axes) {
  const std::string wanted = std::to_string(axes);
  const std::string held = row.whole() ? std::to_string(row.length()) : "more than " + wanted;
  raise_shape(where, "holds " + held + " values, not the " + wanted + " of a point");
}

// A sequence of numbers, or of rows of numbers, each read as a float field.
py::array doubles_from_items(const Where& where, py::handle value, const Extent& extent) {
  const Items rows = all_items(where, value, extent.limit, extent.slots);
  const std::size_t n = rows.size();
  py::array_t<double> array(
      extent.axes == 0
          ? std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)}
          : std::vector<py::ssize_t>{static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(extent.axes)});
  double* values = array.mutable_data();
  for (std::size_t r = 0; r < n; ++r) {
    const Where row_at = element(where, r);
    if (extent.axes == 0) {
      values[r] = to_double(row_at, rows[r]);
      continue;
    }
    const Items row = leading_items(row_at, rows[r], extent.axes + 1);
    if (row.size() != extent.axes) raise_row_length(row_at, row, extent.axes);
    for (std::size_t a = 0; a < extent.axes; ++a) {
      values[r * extent.axes + a] = to_double(element(row_at, a), row[a]);
    }
  }
  return array;
}

// Configuration words given as a sequence, each read as an int32 field is.
[[noreturn]] void raise_fewer_words(const Where& where, std::size_t held, std::size_t count,
                                    const char* name) {
  raise_out_of_range(where, "holds " + std::to_string(held) + " elements, fewer than the " +
                                std::to_string(count) + " words of " + name);
}

void words_from_items(const Where& where, py::handle value, std::int32_t* words, std::size_t count,
                      const char* name) {
  const Items items = leading_items(where, value, count);
  if (items.size() < count) raise_fewer_words(where, items.length(), count, name);
  for (std::size_t k = 0; k < count; ++k) words[k] = to_int32(element(where, k), items[k]);
}

}  // namespace

// Trajectory points (an (n, 7) array) or cam values (a 1-D array), checked
// against the library's limit before anything is converted: a broadcast
// view of a few bytes may stand for gigabytes of float64 values.
Doubles doubles_in(const Where& where, py::handle value, const Extent& extent) {
  if (value.is_none()) return {};
  // numpy would take a released view for an object to hold.
  if (is_released_memoryview(value)) raise_type_error(where, "is a released memoryview");
  if (is_ready(value)) {
    const auto array = py::reinterpret_borrow<py::array>(value);
    require_extent(where, array, extent);
    return doubles_of(array);
  }
  if (!is_array_like(value)) return doubles_of(doubles_from_items(where, value, extent));
  const py::array given = as_array(where, value);
  if (given.dtype().kind() == 'O') return doubles_of(doubles_from_items(where, given, extent));
  if (!is_number_kind(given.dtype().kind())) {
    raise_type_error(where, "holds " + dtype_of(given) + " values, not numbers");
  }
  require_extent(where, given, extent);
  return doubles_of(converted(given, py::dtype::of<double>()));
}

Doubles doubles_settled(const Where& where, const py::object& owner, const Extent& extent) {
  if (!owner) return {};
  if (!is_ready(owner)) {
    raise_type_error(
        where, "was changed while the records were converted: it is no longer a float64 C-contiguous array");
  }
  const auto array = py::reinterpret_borrow<py::array>(owner);
  require_extent(where, array, extent);
  return doubles_of(array);
}

// A word is an int32 as any integer field is: an array of floats is refused
// as a float is (1.9 is not stored as 1, nor nan as whatever a cast makes of
// it).
void int32_words_in(const Where& where, py::handle value, std::int32_t* words, std::size_t count,
                    const char* name) {
  if (value.is_none()) raise_missing(where);
  if (is_released_memoryview(value)) raise_type_error(where, "is a released memoryview");
  if (!is_array_like(value)) {
    words_from_items(where, value, words, count, name);
    return;
  }
  const py::array given = as_array(where, value);
  if (given.ndim() != 1)
    raise_shape(where, "has shape " + shape_of(given) + ", not (" + std::to_string(count) + ",)");
  if (static_cast<std::size_t>(given.shape(0)) < count) {
    raise_fewer_words(where, static_cast<std::size_t>(given.shape(0)), count, name);
  }
  const auto stored =
      py::reinterpret_steal<py::array>(PySequence_GetSlice(given.ptr(), 0, static_cast<Py_ssize_t>(count)));
  if (!stored) throw py::error_already_set();
  const char kind = stored.dtype().kind();
  if (kind == 'O') {
    words_from_items(where, stored, words, count, name);
    return;
  }
  if (kind != 'i' && kind != 'u' && kind != 'b') {
    const auto first = py::reinterpret_steal<py::object>(PySequence_GetItem(stored.ptr(), 0));
    if (!first) throw py::error_already_set();
    raise_type_error(element(where, 0), "is " + dtype_of(stored) + " " + text_of(first) + ", not an integer");
  }
  if (kind == 'u' && stored.dtype().itemsize() == 8) {
    // Through int64 a word above its range would wrap: check it unsigned.
    const py::array unsigned_words = converted(stored, py::dtype::of<std::uint64_t>());
    const auto* u = static_cast<const std::uint64_t*>(unsigned_words.data());
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint64_t word = u[k];
      if (word > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        raise_outside_int32(element(where, k), std::to_string(word));
      }
      words[k] = static_cast<std::int32_t>(word);
    }
    return;
  }
  const py::array wide_words = converted(stored, py::dtype::of<std::int64_t>());
  const auto* wide = static_cast<const std::int64_t*>(wide_words.data());
  // Each word read once: an int64 array is its caller's memory, which a
  // thread in a numpy call that released the GIL may be writing.
  for (std::size_t k = 0; k < count; ++k) {
    const std::int64_t word = wide[k];
    if (word < std::numeric_limits<std::int32_t>::min() || word > std::numeric_limits<std::int32_t>::max()) {
      raise_outside_int32(element(where, k), std::to_string(word));
    }
    words[k] = static_cast<std::int32_t>(word);
  }
}

py::object array_over(const double* values, const std::vector<py::ssize_t>& shape, py::capsule owner) {
  const auto& api = numpy();
  std::array<py::ssize_t, 2> strides{};
  py::ssize_t stride = sizeof(double);
  for (std::size_t d = shape.size(); d-- > 0;) {
    strides.at(d) = stride;
    stride *= shape[d];
  }
  auto array = py::reinterpret_steal<py::object>(api.PyArray_NewFromDescr_(
      api.PyArray_Type_, doubles_dtype().inc_ref().ptr(), static_cast<int>(shape.size()), shape.data(),
      strides.data(),
      const_cast<double*>(values),  // the owner's memory, which is the caller's now
      py::detail::npy_api::NPY_ARRAY_C_CONTIGUOUS_ | py::detail::npy_api::NPY_ARRAY_ALIGNED_ |
          py::detail::npy_api::NPY_ARRAY_WRITEABLE_,
      nullptr));
  if (!array) throw py::error_already_set();
  if (api.PyArray_SetBaseObject_(array.ptr(), owner.release().ptr()) != 0) throw py::error_already_set();
  return array;
}

py::array int32_array(const std::int32_t* values, std::size_t size) {
  py::array_t<std::int32_t> array(static_cast<py::ssize_t>(size));
  if (size > 0) std::memcpy(array.mutable_data(), values, size * sizeof(std::int32_t));
  return array;
}

}  // namespace zelk::python
