// zelk._zelk: the library's operations for Python, through its C ABI.
//
// Every call converts all of its Python arguments first (under the GIL), then
// releases the GIL while the library works on the buffers, then raises the
// library's failure, if any. The library checks everything before its first
// write, so a call that raises has changed nothing. Images are used in place
// through the buffer protocol; trajectory points and cam values are read where
// the caller's array holds them when it is float64, C-contiguous and aligned,
// and the arrays a Get hands out wrap the points that the library built.
//
// Converting an argument runs the caller's Python code (an __index__, a
// __float__, a property of a record subclass), which may change or empty any
// list it can reach. So every sequence is first taken into a tuple of our own
// that holds its items, and only then converted; numpy is handed arrays only,
// never a caller's list. Every count and length is checked against the
// library's limits before anything it counts is converted or copied.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zelk/constants.hpp"
#include "zelk/zelk.h"

namespace py = pybind11;

namespace {

// ---------------------------------------------------------------------------
// The library's limits, which bound what a call converts.

using Limits = zelk::Vorn_Constants;
constexpr std::size_t kAxes = Limits::MAXDOF;
constexpr std::size_t kConfigWords = Limits::MAXTVLCONFIGSTEPS;
constexpr std::size_t kFeedbackSlots = Limits::MAXERRCODEBATCH;
constexpr std::int64_t kTiles = Limits::MAXTILE;
constexpr std::int64_t kTables = Limits::MAXTRAJNUM;
// A trajectory longer than the whole pool could not be stored on even one axis.
constexpr std::size_t kTrajectoryPoints = std::size_t{Limits::MAXTRAJBUF} * Limits::MAXTRAJLEN;
// A cam's length is stored as an int32 point_count.
constexpr std::size_t kCamValues = std::numeric_limits<std::int32_t>::max();
// The C records are dimensioned by the C header's copies of the same limits.
static_assert(ZELK_MAXDOF == Limits::MAXDOF && ZELK_MAXTVLCONFIGSTEPS == Limits::MAXTVLCONFIGSTEPS &&
              ZELK_MAXERRCODEBATCH == Limits::MAXERRCODEBATCH && ZELK_MAXTILE == Limits::MAXTILE &&
              ZELK_MAXTRAJNUM == Limits::MAXTRAJNUM && ZELK_MAXMOVERSHAPE == Limits::MAXMOVERSHAPE);

// ---------------------------------------------------------------------------
// The Python types that zelk/_types.py defines, and interned field names.

struct Types {
  py::object sys_config, glidon_config, ext_vars, tavel_layout_base, tavel_grid_position, tavel_link_params,
      trajectory_data, cam_data, out_of_range, negative_length;
};

// Module state for the life of the process (the module is never unloaded).
Types* types = nullptr;

struct Names {
#define ZELK_NAME(field) py::str field = py::reinterpret_steal<py::str>(PyUnicode_InternFromString(#field));
  ZELK_NAME(operation_mode)
  ZELK_NAME(control_mode)
  ZELK_NAME(fieldbus_type)
  ZELK_NAME(fb_device_name)
  ZELK_NAME(eip_address)
  ZELK_NAME(xid_mode)
  ZELK_NAME(x_scan_mode)
  ZELK_NAME(sys_unit_type)
  ZELK_NAME(fb_interface_type)
  ZELK_NAME(system_sync_mode)
  ZELK_NAME(sys_update_period)
  ZELK_NAME(n_cycles)
  ZELK_NAME(glidon_type)
  ZELK_NAME(glidon_count)
  ZELK_NAME(cg_scaling_factor)
  ZELK_NAME(default_z_mm)
  ZELK_NAME(default_rx_mr)
  ZELK_NAME(default_ry_mr)
  ZELK_NAME(default_rz_mr)
  ZELK_NAME(max_xy_speed_ro)
  ZELK_NAME(max_z_speed)
  ZELK_NAME(max_rxy_speed)
  ZELK_NAME(max_rz_speed)
  ZELK_NAME(max_xy_accel_ro)
  ZELK_NAME(max_estop_accel)
  ZELK_NAME(default_xy_speed_ro)
  ZELK_NAME(default_xy_accel_ro)
  ZELK_NAME(tavel_size)
  ZELK_NAME(glidon_size_x_m)
  ZELK_NAME(glidon_size_y_m)
  ZELK_NAME(tavel_count)
  ZELK_NAME(layout_x_size)
  ZELK_NAME(layout_y_size)
  ZELK_NAME(gap_x_position)
  ZELK_NAME(tavel_x_grid_position)
  ZELK_NAME(tavel_y_grid_position)
  ZELK_NAME(is_master_node)
  ZELK_NAME(cluster_id)
  ZELK_NAME(logic_id)
  ZELK_NAME(zone_x_id)
  ZELK_NAME(tvl_id)
  ZELK_NAME(node_id)
  ZELK_NAME(step_num)
  ZELK_NAME(data)
  ZELK_NAME(traj_id)
  ZELK_NAME(time_interval_secs)
  ZELK_NAME(motion_axis_mode)
  ZELK_NAME(active_axis)
  ZELK_NAME(description)
  ZELK_NAME(traj_points)
  ZELK_NAME(cam_id)
  ZELK_NAME(pos_interval_m)
  ZELK_NAME(accel_factor)
  ZELK_NAME(vel_factor)
  ZELK_NAME(cam_points)
#undef ZELK_NAME
};

Names* names = nullptr;
py::dtype* doubles_type = nullptr;

// ---------------------------------------------------------------------------
// Failures.

// Where a value sits among an operation's arguments: "camData[3].cam_id".
// `parameter` is the library's name of the argument, which the exceptions
// carry. The path is spelled out only for a failure: a Where refers to the
// Where of its container, which outlives it.
struct Where {
  const char* operation = nullptr;
  const char* parameter = nullptr;
  const Where* container = nullptr;
  std::ptrdiff_t index = -1;  // "[index]" after the container's path
  PyObject* field = nullptr;  // ".field" after the container's path

  [[nodiscard]] std::string path() const {
    if (container == nullptr) return parameter;
    std::string text = container->path();
    if (index >= 0) text += "[" + std::to_string(index) + "]";
    if (field != nullptr) text += std::string(".") + PyUnicode_AsUTF8(field);
    return text;
  }
};

Where at(const char* operation, const char* parameter) { return {operation, parameter}; }

Where member(const Where& where, const py::str& field) {
  return {where.operation, where.parameter, &where, -1, field.ptr()};
}

Where element(const Where& where, std::size_t index) {
  return {where.operation, where.parameter, &where, static_cast<std::ptrdiff_t>(index), nullptr};
}

[[noreturn]] void raise(const py::object& type, const std::string& message, const char* parameter) {
  py::object error = type(message, parameter);
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

[[noreturn]] void raise_type_error(const Where& where, const std::string& what) {
  throw py::type_error(std::string(where.operation) + ": " + where.path() + " " + what);
}

[[noreturn]] void raise_out_of_range(const Where& where, const std::string& what) {
  raise(types->out_of_range, std::string(where.operation) + ": " + where.path() + " " + what,
        where.parameter);
}

[[noreturn]] void raise_outside_int32(const Where& where, const std::string& value) {
  raise_out_of_range(where, value + " lies outside -2147483648 to 2147483647");
}

std::string type_name(py::handle value) { return Py_TYPE(value.ptr())->tp_name; }

// The failure that the library reported on this thread.
[[noreturn]] void raise_last_error(std::int32_t code) {
  const std::string message = zelk_last_error();
  const char* parameter = zelk_last_error_parameter();
  switch (code) {
    case ZELK_MISSING_ARGUMENT:
      throw py::type_error(message);
    case ZELK_OUT_OF_RANGE:
      raise(types->out_of_range, message, parameter);
    case ZELK_NEGATIVE_LENGTH:
      raise(types->negative_length, message, parameter);
    case ZELK_OUT_OF_MEMORY:
      PyErr_SetString(PyExc_MemoryError, message.c_str());
      throw py::error_already_set();
    default:
      throw std::runtime_error(message);
  }
}

// Runs one call of the C ABI without the GIL and raises what it reports.
template <class Call>
void call_library(Call&& call) {
  std::int32_t status = ZELK_OK;
  {
    const py::gil_scoped_release unlocked;
    status = call();
  }
  if (status != ZELK_OK) raise_last_error(status);
}

// ---------------------------------------------------------------------------
// Scalars, checked against the record field's C type.

// A value as the caller gave it, for a message: its str(), or for an int too
// long for str() (Python caps the digits it writes) its length in bits.
std::string text_of(py::handle value) {
  if (PyObject* text = PyObject_Str(value.ptr()); text != nullptr) {
    const auto owned = py::reinterpret_steal<py::object>(text);
    if (const char* utf8 = PyUnicode_AsUTF8(text); utf8 != nullptr) return utf8;
  }
  PyErr_Clear();
  if (PyLong_Check(value.ptr()) != 0) {
    if (PyObject* bits = PyObject_CallMethod(value.ptr(), "bit_length", nullptr); bits != nullptr) {
      const auto owned = py::reinterpret_steal<py::object>(bits);
      const std::size_t count = PyLong_AsSize_t(bits);
      if (!PyErr_Occurred()) return "an integer of " + std::to_string(count) + " bits";
    }
    PyErr_Clear();
  }
  return "a " + type_name(value);
}

// An integer field takes what an int32 can hold and nothing else: a float is
// refused whatever its value (1.9, 2.0, nan), never truncated.
std::int32_t to_int32(const Where& where, py::handle value) {
  if (PyLong_CheckExact(value.ptr()) != 0) {
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow == 0 && number >= std::numeric_limits<std::int32_t>::min() &&
        number <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<std::int32_t>(number);
    }
  }
  const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) {
    PyErr_Clear();
    const std::string shown = PyFloat_Check(value.ptr()) != 0 ? " " + text_of(value) : "";
    raise_type_error(where, "is " + type_name(value) + shown + ", not an integer");
  }
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow != 0 || number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max()) {
    raise_outside_int32(where, text_of(index));
  }
  return static_cast<std::int32_t>(number);
}

double to_double(const Where& where, py::handle value) {
  const double number = PyFloat_AsDouble(value.ptr());
  if (number == -1.0 && PyErr_Occurred() != nullptr) {
    if (PyErr_ExceptionMatches(PyExc_OverflowError) != 0) {
      PyErr_Clear();
      raise_out_of_range(where, text_of(value) + " lies outside the float64 range");
    }
    PyErr_Clear();
    raise_type_error(where, "is " + type_name(value) + ", not a number");
  }
  return number;
}

std::uint8_t to_flag(const Where& where, py::handle value) {
  const int truth = PyObject_IsTrue(value.ptr());
  if (truth < 0) {
    PyErr_Clear();
    raise_type_error(where, "is " + type_name(value) + ", not a bool");
  }
  return truth != 0 ? 1 : 0;
}

py::object field_of(py::handle record, const py::str& name) {
  PyObject* value = PyObject_GetAttr(record.ptr(), name.ptr());
  if (value == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(value);
}

std::int32_t int32_field(const Where& where, py::handle record, const py::str& name) {
  return to_int32(member(where, name), field_of(record, name));
}

double double_field(const Where& where, py::handle record, const py::str& name) {
  return to_double(member(where, name), field_of(record, name));
}

// ---------------------------------------------------------------------------
// Records in and out. Every field of a record is converted and handed to the
// library, which ignores those that an operation does not store.

// A record of the expected class; a subclass is welcome.
void require_record(const Where& where, py::handle record, const py::object& type, const char* type_label) {
  if (static_cast<void*>(Py_TYPE(record.ptr())) == static_cast<void*>(type.ptr())) return;
  if (record.is_none()) raise_type_error(where, "is absent (None)");
  const int is = PyObject_IsInstance(record.ptr(), type.ptr());
  if (is < 0) throw py::error_already_set();
  if (is == 0) raise_type_error(where, "is " + type_name(record) + ", not a " + type_label);
}

// A new record without running __init__: every field is set here.
py::object new_record(const py::object& type) {
  // NOLINTNEXTLINE(*-reinterpret-cast): a class is a type object
  auto* cls = reinterpret_cast<PyTypeObject*>(type.ptr());
  const py::tuple no_arguments;
  PyObject* record = cls->tp_new(cls, no_arguments.ptr(), nullptr);
  if (record == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(record);
}

void set_field(py::handle record, const py::str& name, py::handle value) {
  if (PyObject_SetAttr(record.ptr(), name.ptr(), value.ptr()) != 0) throw py::error_already_set();
}

void set_field(py::handle record, const py::str& name, std::int32_t value) {
  set_field(record, name, py::int_(value));
}

void set_field(py::handle record, const py::str& name, double value) {
  set_field(record, name, py::float_(value));
}

void set_field(py::handle record, const py::str& name, bool value) {
  set_field(record, name, py::bool_(value));
}

// The items of a sequence argument, taken into a tuple of our own before any
// of them is converted: the tuple holds each item, so Python code that a
// conversion runs may change or empty the caller's list, or drop the last
// reference to one of its items, without changing what is read here.
class Items {
 public:
  Items(py::tuple items, std::size_t length, bool whole)
      : items_(std::move(items)), length_(length), whole_(whole) {}

  [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(PyTuple_GET_SIZE(items_.ptr())); }
  [[nodiscard]] py::handle operator[](std::size_t index) const {
    return PyTuple_GET_ITEM(items_.ptr(), static_cast<Py_ssize_t>(index));
  }
  // The caller's length: a list's or tuple's whole length, else how many
  // items the iterator gave; `whole` is false when it may have more.
  [[nodiscard]] std::size_t length() const { return length_; }
  [[nodiscard]] bool whole() const { return whole_; }

 private:
  py::tuple items_;
  std::size_t length_;
  bool whole_;
};

// The first `wanted` items of a sequence (all of a shorter one). A list or a
// tuple is read where it is; any other iterable is iterated no further than
// `wanted` items, so that an endless one is not an endless call.
Items leading_items(const Where& where, py::handle value, std::size_t wanted) {
  PyObject* sequence = value.ptr();
  if (PyBytes_Check(sequence) != 0 || PyUnicode_Check(sequence) != 0) {
    raise_type_error(where, "is " + type_name(value) + ", not a sequence");
  }
  if (PyList_CheckExact(sequence) != 0 || PyTuple_CheckExact(sequence) != 0) {
    const auto length = static_cast<std::size_t>(Py_SIZE(sequence));
    const auto taken = static_cast<Py_ssize_t>(std::min(length, wanted));
    if (PyTuple_CheckExact(sequence) != 0) {
      auto items = py::reinterpret_steal<py::tuple>(PyTuple_GetSlice(sequence, 0, taken));
      if (!items) throw py::error_already_set();
      return {std::move(items), length, true};
    }
    py::tuple items(taken);
    // The allocation may have run a finalizer that changed the list; from
    // here to the last item held no Python code runs.
    if (Py_SIZE(sequence) != static_cast<Py_ssize_t>(length)) return leading_items(where, value, wanted);
    for (Py_ssize_t i = 0; i < taken; ++i) {
      PyObject* item = PyList_GET_ITEM(sequence, i);
      Py_INCREF(item);
      PyTuple_SET_ITEM(items.ptr(), i, item);
    }
    return {std::move(items), length, true};
  }
  const auto iterator = py::reinterpret_steal<py::object>(PyObject_GetIter(sequence));
  if (!iterator) {
    PyErr_Clear();
    raise_type_error(where, "is " + type_name(value) + ", not a sequence");
  }
  std::vector<py::object> gathered;
  while (gathered.size() < wanted) {
    auto item = py::reinterpret_steal<py::object>(PyIter_Next(iterator.ptr()));
    if (!item) {
      if (PyErr_Occurred() != nullptr) throw py::error_already_set();
      break;
    }
    gathered.push_back(std::move(item));
  }
  const bool whole = gathered.size() < wanted;
  py::tuple items(gathered.size());
  for (std::size_t i = 0; i < gathered.size(); ++i) {
    PyTuple_SET_ITEM(items.ptr(), static_cast<Py_ssize_t>(i), gathered[i].release().ptr());
  }
  return {std::move(items), gathered.size(), whole};
}

[[noreturn]] void raise_length_exceeds(const Where& where, const std::string& length, std::size_t limit,
                                       const char* slots) {
  raise_out_of_range(where, "length " + length + " exceeds the " + std::to_string(limit) + " " + slots);
}

// Every item of a sequence that may hold at most `limit`, refused by its
// length before any item is taken when it is longer.
Items all_items(const Where& where, py::handle value, std::size_t limit, const char* slots) {
  PyObject* sequence = value.ptr();
  const bool sized = PyList_CheckExact(sequence) != 0 || PyTuple_CheckExact(sequence) != 0;
  const Py_ssize_t length = sized ? Py_SIZE(sequence) : PyObject_Size(sequence);
  if (length < 0) PyErr_Clear();  // an iterable without a length: its iterator tells
  if (length > 0 && static_cast<std::size_t>(length) > limit) {
    raise_length_exceeds(where, std::to_string(length), limit, slots);
  }
  Items items = leading_items(where, value, limit + 1);
  if (items.size() > limit) raise_length_exceeds(where, "above " + std::to_string(limit), limit, slots);
  return items;
}

// ---------------------------------------------------------------------------
// Buffers.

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

// Description bytes: any bytes-like object, read in place. None passes NULL.
class Bytes {
 public:
  Bytes(const Where& where, py::handle value) {
    if (value.is_none()) return;
    if (PyBytes_Check(value.ptr()) != 0) {
      // NOLINTNEXTLINE(*-reinterpret-cast): the bytes of a bytes object
      data_ = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(value.ptr()));
      size_ = static_cast<std::size_t>(PyBytes_GET_SIZE(value.ptr()));
      owner_ = py::reinterpret_borrow<py::object>(value);
      return;
    }
    if (PyObject_CheckBuffer(value.ptr()) == 0 ||
        PyObject_GetBuffer(value.ptr(), &view_, PyBUF_SIMPLE) != 0) {
      PyErr_Clear();
      raise_type_error(where, "is " + type_name(value) + ", not bytes");
    }
    held_ = true;
    data_ = static_cast<const std::uint8_t*>(view_.buf);
    size_ = static_cast<std::size_t>(view_.len);
  }
  Bytes(Bytes&& other) noexcept
      : view_(other.view_),
        held_(std::exchange(other.held_, false)),
        data_(other.data_),
        size_(other.size_),
        owner_(std::move(other.owner_)) {}
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  Bytes& operator=(Bytes&&) = delete;
  ~Bytes() {
    if (held_) PyBuffer_Release(&view_);
  }

  // A present but empty description still needs a non-NULL pointer.
  [[nodiscard]] const std::uint8_t* data() const {
    static constexpr std::uint8_t kEmpty = 0;
    if (data_ == nullptr && (held_ || owner_)) return &kEmpty;
    return data_;
  }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  Py_buffer view_{};
  bool held_ = false;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  py::object owner_;
};

// ---------------------------------------------------------------------------
// Arrays.

const py::detail::npy_api& numpy() { return py::detail::npy_api::get(); }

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

// Float64 values for the library, and the array that holds them through the
// call. An absent sequence (None) is NULL, which the library refuses.
struct Doubles {
  py::object owner;
  const double* data = nullptr;
  std::size_t rows = 0;
};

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
  return (array->flags & needed) == needed && api.PyArray_EquivTypes_(array->descr, doubles_type->ptr());
}

// What the values of a trajectory or a cam must be: rows of `axes` values
// (a 1-D array when `axes` is 0), at most `limit` of them.
struct Extent {
  std::size_t axes;
  std::size_t limit;
  const char* slots;
};

constexpr Extent kPoints{kAxes, kTrajectoryPoints, "values of point_pool"};
constexpr Extent kCamPoints{0, kCamValues, "values that point_count can hold"};

void require_extent(const Where& where, const py::array& array, const Extent& extent) {
  const bool shaped = extent.axes == 0
                          ? array.ndim() == 1
                          : array.ndim() == 2 && static_cast<std::size_t>(array.shape(1)) == extent.axes;
  if (!shaped) {
    raise_type_error(where,
                     "has shape " + shape_of(array) + (extent.axes == 0 ? ", not (n,)" : ", not (n, 7)"));
  }
  if (static_cast<std::size_t>(array.shape(0)) > extent.limit) {
    raise_length_exceeds(where, std::to_string(array.shape(0)), extent.limit, extent.slots);
  }
}

[[noreturn]] void raise_row_length(const Where& where, const Items& row, std::size_t axes) {
  const std::string wanted = std::to_string(axes);
  const std::string held = row.whole() ? std::to_string(row.length()) : "more than " + wanted;
  raise_type_error(where, "holds " + held + " values, not the " + wanted + " of a point");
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

// Trajectory points (an (n, 7) array) or cam values (a 1-D array), checked
// against the library's limit before anything is converted: a broadcast
// view of a few bytes may stand for gigabytes of float64 values.
Doubles doubles_in(const Where& where, py::handle value, const Extent& extent) {
  if (value.is_none()) return {};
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

// A sequence of int32 values (the address, the feedback list), each checked.
std::vector<std::int32_t> int32s(const Where& where, const Items& items) {
  std::vector<std::int32_t> numbers(items.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = to_int32(element(where, i), items[i]);
  return numbers;
}

// A list of records made one by one: each is whole before the list exists,
// so that Python code run by setting a field (a setter of a patched class)
// never meets a list with empty slots.
py::list list_of(std::vector<py::object>& items) {
  py::list list(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), items[i].release().ptr());
  }
  return list;
}

py::list int32_list_of(const std::int32_t* numbers, std::size_t size) {
  py::list list(size);
  for (std::size_t i = 0; i < size; ++i)
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), py::int_(numbers[i]).release().ptr());
  return list;
}

// ---------------------------------------------------------------------------
// System settings.

zelk_sys_config sys_config_in(const Where& where, py::handle record) {
  require_record(where, record, types->sys_config, "ZelkSysConfig");
  const Names& n = *names;
  zelk_sys_config c{};
  c.OperationMode = int32_field(where, record, n.operation_mode);
  c.ControlMode = int32_field(where, record, n.control_mode);
  c.FieldbusType = int32_field(where, record, n.fieldbus_type);
  c.FbDeviceName = int32_field(where, record, n.fb_device_name);
  const py::object address = field_of(record, n.eip_address);
  const Where address_at = member(where, n.eip_address);
  if (address.is_none()) raise_type_error(address_at, "is absent (None)");
  // Fewer than four entries are stored as four zeros: none of them is used.
  const Items entries = leading_items(address_at, address, ZELK_EIP_ADDRESS_ENTRIES);
  c.EIPAddressLength = entries.length();
  if (entries.size() == ZELK_EIP_ADDRESS_ENTRIES) {
    const std::vector<std::int32_t> numbers = int32s(address_at, entries);
    std::copy(numbers.begin(), numbers.end(), std::begin(c.EIPAddress));
  }
  c.XIDMode = int32_field(where, record, n.xid_mode);
  c.XScanMode = int32_field(where, record, n.x_scan_mode);
  c.SysUnitType = int32_field(where, record, n.sys_unit_type);
  c.FbInterfaceType = int32_field(where, record, n.fb_interface_type);
  c.SystemSyncMode = int32_field(where, record, n.system_sync_mode);
  c.SysUpdatePeriod = int32_field(where, record, n.sys_update_period);
  c.nCycles = int32_field(where, record, n.n_cycles);
  return c;
}

void sys_config_out(py::handle record, const zelk_sys_config& c) {
  const Names& n = *names;
  set_field(record, n.operation_mode, c.OperationMode);
  set_field(record, n.control_mode, c.ControlMode);
  set_field(record, n.fieldbus_type, c.FieldbusType);
  set_field(record, n.fb_device_name, c.FbDeviceName);
  set_field(record, n.eip_address, int32_list_of(c.EIPAddress, c.EIPAddressLength));
  set_field(record, n.xid_mode, c.XIDMode);
  set_field(record, n.x_scan_mode, c.XScanMode);
  set_field(record, n.sys_unit_type, c.SysUnitType);
  set_field(record, n.fb_interface_type, c.FbInterfaceType);
  set_field(record, n.system_sync_mode, c.SystemSyncMode);
}

// The record a Get fills: the caller's, or a new one (whose fields that the
// Get does not fill take the class's defaults).
py::object record_to_fill(const Where& where, py::handle given, const py::object& type, const char* label) {
  if (given.is_none()) return type();
  require_record(where, given, type, label);
  return py::reinterpret_borrow<py::object>(given);
}

void update_system_settings(py::handle image_arg, py::handle settings_arg) {
  constexpr const char* op = "UpdateSystemSettings";
  const Image image(op, "VornUserConfig", image_arg, true);
  const zelk_sys_config settings = sys_config_in(at(op, "sysSettings"), settings_arg);
  call_library([&] { return zelk_update_system_settings(image.data(), image.size(), &settings); });
}

py::object get_system_settings(py::handle image_arg, py::handle settings_arg) {
  constexpr const char* op = "GetSystemSettings";
  const Image image(op, "VornUserConfig", image_arg, false);
  py::object record = record_to_fill(at(op, "sysSettings"), settings_arg, types->sys_config, "ZelkSysConfig");
  zelk_sys_config settings{};
  call_library([&] { return zelk_get_system_settings(image.data(), image.size(), &settings); });
  sys_config_out(record, settings);
  return record;
}

// ---------------------------------------------------------------------------
// Mover settings and extension variables.

zelk_glidon_config glidon_config_in(const Where& where, py::handle record) {
  require_record(where, record, types->glidon_config, "ZelkGlidonConfig");
  const Names& n = *names;
  zelk_glidon_config c{};
  c.GlidonType = int32_field(where, record, n.glidon_type);
  c.GlidonCount = int32_field(where, record, n.glidon_count);
  c.CGScalingFactor = int32_field(where, record, n.cg_scaling_factor);
  c.DefaultZmm = double_field(where, record, n.default_z_mm);
  c.DefaultRXmr = double_field(where, record, n.default_rx_mr);
  c.DefaultRYmr = double_field(where, record, n.default_ry_mr);
  c.DefaultRZmr = double_field(where, record, n.default_rz_mr);
  c.MaxXYSpeedRO = double_field(where, record, n.max_xy_speed_ro);
  c.MaxZSpeed = double_field(where, record, n.max_z_speed);
  c.MaxRxySpeed = double_field(where, record, n.max_rxy_speed);
  c.MaxRzSpeed = double_field(where, record, n.max_rz_speed);
  c.MaxXYAccelRO = double_field(where, record, n.max_xy_accel_ro);
  c.MaxEstopAccel = double_field(where, record, n.max_estop_accel);
  c.DefaultXYSpeedRO = double_field(where, record, n.default_xy_speed_ro);
  c.DefaultXYAccelRO = double_field(where, record, n.default_xy_accel_ro);
  return c;
}

void glidon_config_out(py::handle record, const zelk_glidon_config& c) {
  const Names& n = *names;
  set_field(record, n.glidon_type, c.GlidonType);
  set_field(record, n.glidon_count, c.GlidonCount);
  set_field(record, n.cg_scaling_factor, c.CGScalingFactor);
  set_field(record, n.default_z_mm, c.DefaultZmm);
  set_field(record, n.default_rx_mr, c.DefaultRXmr);
  set_field(record, n.default_ry_mr, c.DefaultRYmr);
  set_field(record, n.default_rz_mr, c.DefaultRZmr);
  set_field(record, n.max_xy_speed_ro, c.MaxXYSpeedRO);
  set_field(record, n.max_z_speed, c.MaxZSpeed);
  set_field(record, n.max_rxy_speed, c.MaxRxySpeed);
  set_field(record, n.max_rz_speed, c.MaxRzSpeed);
  set_field(record, n.max_xy_accel_ro, c.MaxXYAccelRO);
  set_field(record, n.max_estop_accel, c.MaxEstopAccel);
  set_field(record, n.default_xy_speed_ro, c.DefaultXYSpeedRO);
  set_field(record, n.default_xy_accel_ro, c.DefaultXYAccelRO);
}

void update_glidon_settings(py::handle image_arg, py::handle settings_arg) {
  constexpr const char* op = "UpdateGlidonSettings";
  const Image image(op, "VornUserConfig", image_arg, true);
  const zelk_glidon_config settings = glidon_config_in(at(op, "glidonSettings"), settings_arg);
  call_library([&] { return zelk_update_glidon_settings(image.data(), image.size(), &settings); });
}

py::object get_glidon_settings(py::handle image_arg, py::handle factory_arg, py::handle settings_arg) {
  constexpr const char* op = "GetGlidonSettings";
  const Image image(op, "VornUserConfig", image_arg, false);
  const Image factory(op, "VornFaConfig", factory_arg, false);
  py::object record =
      record_to_fill(at(op, "glidonSettings"), settings_arg, types->glidon_config, "ZelkGlidonConfig");
  zelk_glidon_config settings{};
  call_library([&] {
    return zelk_get_glidon_settings(image.data(), image.size(), factory.data(), factory.size(), &settings);
  });
  glidon_config_out(record, settings);
  return record;
}

py::array doubles_copy(const double* values, std::size_t size) {
  py::array_t<double> array(static_cast<py::ssize_t>(size));
  std::memcpy(array.mutable_data(), values, size * sizeof(double));
  return array;
}

py::object get_ext_vars(py::handle image_arg, py::handle factory_arg, py::handle ext_vars_arg) {
  constexpr const char* op = "GetExtVars";
  const Image image(op, "VornUserConfig", image_arg, false);
  const Image factory(op, "VornFaConfig", factory_arg, false);
  py::object record = record_to_fill(at(op, "extVars"), ext_vars_arg, types->ext_vars, "ZelkExtVars");
  zelk_ext_vars ext_vars{};
  call_library([&] {
    return zelk_get_ext_vars(image.data(), image.size(), factory.data(), factory.size(), &ext_vars);
  });
  py::array x = doubles_copy(ext_vars.glidonSizeXm, ZELK_MAXMOVERSHAPE);
  py::array y = doubles_copy(ext_vars.glidonSizeYm, ZELK_MAXMOVERSHAPE);
  set_field(record, names->tavel_size, ext_vars.tavelSize);
  set_field(record, names->glidon_size_x_m, x);
  set_field(record, names->glidon_size_y_m, y);
  return record;
}

// ---------------------------------------------------------------------------
// Tile layout, finalize, feedback list.

zelk_tavel_layout_base layout_base_in(const Where& where, py::handle record) {
  require_record(where, record, types->tavel_layout_base, "ZelkTavelLayoutBase");
  const Names& n = *names;
  zelk_tavel_layout_base c{};
  c.tavelCount = int32_field(where, record, n.tavel_count);
  c.layoutXSize = int32_field(where, record, n.layout_x_size);
  c.layoutYSize = int32_field(where, record, n.layout_y_size);
  c.gapXPosition = double_field(where, record, n.gap_x_position);
  return c;
}

zelk_tavel_grid_position grid_position_in(const Where& where, py::handle record) {
  const Names& n = *names;
  zelk_tavel_grid_position c{};
  c.TavelXGridPosition = int32_field(where, record, n.tavel_x_grid_position);
  c.TavelYGridPosition = int32_field(where, record, n.tavel_y_grid_position);
  c.IsMasterNode = to_flag(member(where, n.is_master_node), field_of(record, n.is_master_node));
  c.ClusterID = int32_field(where, record, n.cluster_id);
  c.Logic_ID = int32_field(where, record, n.logic_id);
  c.ZoneXID = int32_field(where, record, n.zone_x_id);
  return c;
}

// Configuration words given as a sequence, each read as an int32 field is.
void words_from_items(const Where& where, py::handle value, std::int32_t* words) {
  const Items items = leading_items(where, value, kConfigWords);
  if (items.size() < kConfigWords) {
    raise_out_of_range(where, "holds " + std::to_string(items.length()) + " elements, fewer than the " +
                                  std::to_string(kConfigWords) + " configuration words");
  }
  for (std::size_t k = 0; k < kConfigWords; ++k) words[k] = to_int32(element(where, k), items[k]);
}

// The 128 configuration words; longer sequences give their first 128, and
// only those are converted. A word is an int32 as any integer field is: an
// array of floats is refused as a float is (1.9 is not stored as 1, nor nan
// as whatever a cast makes of it).
void link_data_in(const Where& where, py::handle value, std::int32_t* words) {
  if (value.is_none()) raise_type_error(where, "is absent (None)");
  if (!is_array_like(value)) {
    words_from_items(where, value, words);
    return;
  }
  const py::array given = as_array(where, value);
  if (given.ndim() != 1) raise_type_error(where, "has shape " + shape_of(given) + ", not (128,)");
  if (static_cast<std::size_t>(given.shape(0)) < kConfigWords) {
    raise_out_of_range(where, "holds " + std::to_string(given.shape(0)) + " elements, fewer than the " +
                                  std::to_string(kConfigWords) + " configuration words");
  }
  const auto stored = py::reinterpret_steal<py::array>(
      PySequence_GetSlice(given.ptr(), 0, static_cast<Py_ssize_t>(kConfigWords)));
  if (!stored) throw py::error_already_set();
  const char kind = stored.dtype().kind();
  if (kind == 'O') {
    words_from_items(where, stored, words);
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
    for (std::size_t k = 0; k < kConfigWords; ++k) {
      if (u[k] > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        raise_outside_int32(element(where, k), std::to_string(u[k]));
      }
    }
  }
  const py::array wide_words = converted(stored, py::dtype::of<std::int64_t>());
  const auto* wide = static_cast<const std::int64_t*>(wide_words.data());
  for (std::size_t k = 0; k < kConfigWords; ++k) {
    if (wide[k] < std::numeric_limits<std::int32_t>::min() ||
        wide[k] > std::numeric_limits<std::int32_t>::max()) {
      raise_outside_int32(element(where, k), std::to_string(wide[k]));
    }
    words[k] = static_cast<std::int32_t>(wide[k]);
  }
}

zelk_tavel_link_params link_params_in(const Where& where, py::handle record) {
  const Names& n = *names;
  zelk_tavel_link_params c{};
  c.tvlID = int32_field(where, record, n.tvl_id);
  c.clusterID = int32_field(where, record, n.cluster_id);
  c.nodeID = int32_field(where, record, n.node_id);
  c.stepNum = int32_field(where, record, n.step_num);
  link_data_in(member(where, n.data), field_of(record, n.data), c.data);
  return c;
}

// An Update's count of records, and the parameter that holds it.
struct Count {
  const char* name;       // "camCount", "tavelCount"
  const char* parameter;  // "camCount", "basicInfo"
  std::int32_t value;
};

// How many records a count makes an Update read, by the library's rule for a
// count (which it applies again): at most `limit`, none for 0 or below. It is
// checked before any record is taken or converted.
std::size_t records_wanted(const char* operation, const Count& count, std::int64_t limit, const char* slots) {
  if (count.value > limit) {
    raise(types->out_of_range,
          std::string(operation) + ": " + count.name + " " + std::to_string(count.value) + " exceeds the " +
              std::to_string(limit) + " " + slots,
          count.parameter);
  }
  return count.value > 0 ? static_cast<std::size_t>(count.value) : 0;
}

// The records that a count asks for, taken before any of them is converted;
// a sequence with fewer is refused as the library refuses it. None stays
// absent: NULL, which the library refuses when the count needs records.
std::optional<Items> records_of(const Where& where, py::handle value, std::size_t wanted,
                                const Count& count) {
  if (value.is_none()) return std::nullopt;
  Items items = leading_items(where, value, wanted);
  if (items.size() < wanted) {
    raise_out_of_range(where, "holds " + std::to_string(items.length()) + " elements, fewer than the " +
                                  std::to_string(count.value) + " of " + count.name);
  }
  return items;
}

// Each record of class `type` (a subclass is welcome), converted.
template <class C, class Convert>
std::vector<C> records_in(const Where& where, const std::optional<Items>& items, const py::object& type,
                          const char* label, Convert convert) {
  std::vector<C> records;
  if (!items) return records;
  records.reserve(items->size());
  for (std::size_t i = 0; i < items->size(); ++i) {
    const py::handle item = (*items)[i];
    const Where item_at = element(where, i);
    require_record(item_at, item, type, label);
    records.push_back(convert(item_at, item));
  }
  return records;
}

template <class C>
const C* pointer_of(const std::vector<C>& records, const std::optional<Items>& items) {
  static const C kNone{};
  if (!items) return nullptr;
  return records.empty() ? &kNone : records.data();
}

void update_tavel_layout(py::handle image_arg, py::handle basic_arg, py::handle tiles_arg,
                         py::handle links_arg) {
  constexpr const char* op = "UpdateTavelLayout";
  const Image image(op, "VornUserConfig", image_arg, true);
  const zelk_tavel_layout_base basic = layout_base_in(at(op, "basicInfo"), basic_arg);
  const Count count{"tavelCount", "basicInfo", basic.tavelCount};
  const std::size_t wanted = records_wanted(op, count, kTiles, "tile slots");
  const Where tiles_at = at(op, "layoutInfo");
  const Where links_at = at(op, "tavelLinkInfo");
  const std::optional<Items> tile_items = records_of(tiles_at, tiles_arg, wanted, count);
  const std::optional<Items> link_items = records_of(links_at, links_arg, wanted, count);
  const auto tiles = records_in<zelk_tavel_grid_position>(tiles_at, tile_items, types->tavel_grid_position,
                                                          "ZelkTavelGridPosition", grid_position_in);
  const auto links = records_in<zelk_tavel_link_params>(links_at, link_items, types->tavel_link_params,
                                                        "ZelkTavelLinkParams", link_params_in);
  call_library([&] {
    return zelk_update_tavel_layout(image.data(), image.size(), &basic, pointer_of(tiles, tile_items),
                                    tiles.size(), pointer_of(links, link_items), links.size());
  });
}

py::tuple get_tavel_layout(py::handle image_arg, py::handle basic_arg) {
  constexpr const char* op = "GetTavelLayout";
  const Image image(op, "VornUserConfig", image_arg, false);
  py::object record =
      record_to_fill(at(op, "basicInfo"), basic_arg, types->tavel_layout_base, "ZelkTavelLayoutBase");
  zelk_tavel_layout_base basic{};
  std::array<zelk_tavel_grid_position, ZELK_MAXTILE> tiles{};
  std::size_t tile_count = 0;
  call_library([&] {
    return zelk_get_tavel_layout(image.data(), image.size(), &basic, tiles.data(), tiles.size(), &tile_count);
  });
  const Names& n = *names;
  std::vector<py::object> layout(tile_count);
  for (std::size_t i = 0; i < tile_count; ++i) {
    const zelk_tavel_grid_position& c = tiles[i];
    py::object& tile = layout[i] = new_record(types->tavel_grid_position);
    set_field(tile, n.tavel_x_grid_position, c.TavelXGridPosition);
    set_field(tile, n.tavel_y_grid_position, c.TavelYGridPosition);
    set_field(tile, n.is_master_node, c.IsMasterNode != 0);
    set_field(tile, n.cluster_id, c.ClusterID);
    set_field(tile, n.logic_id, c.Logic_ID);
    set_field(tile, n.zone_x_id, c.ZoneXID);
  }
  set_field(record, n.tavel_count, basic.tavelCount);
  set_field(record, n.layout_x_size, basic.layoutXSize);
  set_field(record, n.layout_y_size, basic.layoutYSize);
  set_field(record, n.gap_x_position, basic.gapXPosition);
  return py::make_tuple(record, list_of(layout));
}

void finalize_user_settings(py::handle image_arg, py::handle tavel_size_arg) {
  constexpr const char* op = "FinalizeUserSettings";
  const Image image(op, "VornUserConfig", image_arg, true);
  const double tavel_size = to_double(at(op, "tavelSize"), tavel_size_arg);
  call_library([&] { return zelk_finalize_user_settings(image.data(), image.size(), tavel_size); });
}

void update_feedback_settings(py::handle image_arg, py::handle codes_arg) {
  constexpr const char* op = "UpdateFeedbackSettings";
  const Image image(op, "VornUserConfig", image_arg, true);
  const bool absent = codes_arg.is_none();
  std::vector<std::int32_t> codes;
  if (!absent) {
    const Where where = at(op, "feedbackAry");
    codes = int32s(where, all_items(where, codes_arg, kFeedbackSlots, "feedback slots"));
  }
  const std::int32_t* first = absent ? nullptr : codes.data();
  static constexpr std::int32_t kNone = 0;
  if (!absent && codes.empty()) first = &kNone;
  call_library(
      [&] { return zelk_update_feedback_settings(image.data(), image.size(), first, codes.size()); });
}

py::list get_feedback_settings(py::handle image_arg) {
  constexpr const char* op = "GetFeedbackSettings";
  const Image image(op, "VornUserConfig", image_arg, false);
  std::array<std::int32_t, ZELK_MAXERRCODEBATCH> codes{};
  std::size_t count = 0;
  call_library([&] {
    return zelk_get_feedback_settings(image.data(), image.size(), codes.data(), codes.size(), &count);
  });
  return int32_list_of(codes.data(), count);
}

// ---------------------------------------------------------------------------
// Trajectory and cam tables.

// What an Update's records point into, kept alive through the call.
struct Held {
  std::vector<py::object> arrays;
  std::vector<Bytes> descriptions;
};

std::int32_t count_in(const char* operation, const char* parameter, py::handle value) {
  return to_int32(at(operation, parameter), value);
}

zelk_trajectory_data trajectory_in(const Where& where, py::handle record, Held& held) {
  const Names& n = *names;
  zelk_trajectory_data c{};
  c.trajID = int32_field(where, record, n.traj_id);
  c.timeIntervalSecs = double_field(where, record, n.time_interval_secs);
  c.motionAxisMode = int32_field(where, record, n.motion_axis_mode);
  const Where axes_at = member(where, n.active_axis);
  const py::object axes = field_of(record, n.active_axis);
  if (axes.is_none()) raise_type_error(axes_at, "is absent (None)");
  const Items flags = leading_items(axes_at, axes, kAxes);
  if (flags.size() < kAxes) {
    raise_out_of_range(axes_at, "holds " + std::to_string(flags.length()) + " flags, fewer than the " +
                                    std::to_string(kAxes) + " axes");
  }
  for (std::size_t a = 0; a < kAxes; ++a) c.activeAxis[a] = to_flag(element(axes_at, a), flags[a]);
  const Bytes& description =
      held.descriptions.emplace_back(member(where, n.description), field_of(record, n.description));
  c.description = description.data();
  c.descriptionLength = description.size();
  const Doubles points = doubles_in(member(where, n.traj_points), field_of(record, n.traj_points), kPoints);
  held.arrays.push_back(points.owner);
  c.trajPoints = points.data;
  c.trajPointsLength = points.rows;
  return c;
}

zelk_cam_data cam_in(const Where& where, py::handle record, Held& held) {
  const Names& n = *names;
  zelk_cam_data c{};
  c.camID = int32_field(where, record, n.cam_id);
  c.posIntervalm = double_field(where, record, n.pos_interval_m);
  c.accelFactor = double_field(where, record, n.accel_factor);
  c.velFactor = double_field(where, record, n.vel_factor);
  const Bytes& description =
      held.descriptions.emplace_back(member(where, n.description), field_of(record, n.description));
  c.description = description.data();
  c.descriptionLength = description.size();
  const Doubles values = doubles_in(member(where, n.cam_points), field_of(record, n.cam_points), kCamPoints);
  held.arrays.push_back(values.owner);
  c.camPoints = values.data;
  c.camPointsLength = values.rows;
  return c;
}

using TrajectoryUpdate = std::int32_t (*)(std::uint8_t*, std::size_t, std::int32_t,
                                          const zelk_trajectory_data*, std::size_t);
using CamUpdate = std::int32_t (*)(std::uint8_t*, std::size_t, std::int32_t, const zelk_cam_data*,
                                   std::size_t);

// The names and limits of one kind of table.
struct Table {
  const char* count;    // "trajectoryCount"
  const char* records;  // "trajectoryData"
  const char* slots;    // "trajectory descriptors"
};

constexpr Table kTrajectoryTable{"trajectoryCount", "trajectoryData", "trajectory descriptors"};
constexpr Table kCamTable{"camCount", "camData", "cam descriptors"};

template <class C, class Update, class Convert>
void update_table(const char* op, const Table& table, Update update, const py::object& type,
                  const char* label, Convert convert, py::handle image_arg, py::handle count_arg,
                  py::handle records_arg) {
  const Image image(op, "VornUserConfig", image_arg, true);
  const Count count{table.count, table.count, count_in(op, table.count, count_arg)};
  const std::size_t wanted = records_wanted(op, count, kTables, table.slots);
  const Where records_at = at(op, table.records);
  const std::optional<Items> items = records_of(records_at, records_arg, wanted, count);
  Held held;
  held.arrays.reserve(wanted);
  held.descriptions.reserve(wanted);  // Bytes stay where they are: the records point into them
  const auto records =
      records_in<C>(records_at, items, type, label,
                    [&](const Where& where, py::handle record) { return convert(where, record, held); });
  call_library([&] {
    return update(image.data(), image.size(), count.value, pointer_of(records, items), records.size());
  });
}

void update_trajectories(const char* op, TrajectoryUpdate update, py::handle image_arg, py::handle count_arg,
                         py::handle records_arg) {
  update_table<zelk_trajectory_data>(op, kTrajectoryTable, update, types->trajectory_data,
                                     "ZelkTrajectoryData", trajectory_in, image_arg, count_arg, records_arg);
}

void update_cams(const char* op, CamUpdate update, py::handle image_arg, py::handle count_arg,
                 py::handle records_arg) {
  update_table<zelk_cam_data>(op, kCamTable, update, types->cam_data, "ZelkCamData", cam_in, image_arg,
                              count_arg, records_arg);
}

// The arrays a Get hands out point into the list that the library built; the
// capsule frees the list when the last of them is gone.
template <class List, void (*Free)(List*)>
py::capsule owner_of(List* list) {
  return py::capsule(list, [](void* pointer) { Free(static_cast<List*>(pointer)); });
}

py::object wrap(const double* values, int dimensions, const py::ssize_t* shape, const py::capsule& owner) {
  const auto& api = py::detail::npy_api::get();
  std::array<py::ssize_t, 2> strides{};
  py::ssize_t stride = sizeof(double);
  for (int d = dimensions; d-- > 0;) {
    strides[static_cast<std::size_t>(d)] = stride;
    stride *= shape[d];
  }
  auto array = py::reinterpret_steal<py::object>(api.PyArray_NewFromDescr_(
      api.PyArray_Type_, doubles_type->inc_ref().ptr(), dimensions, shape, strides.data(),
      const_cast<double*>(values),  // the list's own memory, which is the caller's now
      py::detail::npy_api::NPY_ARRAY_C_CONTIGUOUS_ | py::detail::npy_api::NPY_ARRAY_ALIGNED_ |
          py::detail::npy_api::NPY_ARRAY_WRITEABLE_,
      nullptr));
  if (!array) throw py::error_already_set();
  if (api.PyArray_SetBaseObject_(array.ptr(), owner.inc_ref().ptr()) != 0) throw py::error_already_set();
  return array;
}

py::list flags_of(const std::uint8_t* flags) {
  py::list list(kAxes);
  for (std::size_t a = 0; a < kAxes; ++a) {
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(a), py::bool_(flags[a] != 0).release().ptr());
  }
  return list;
}

py::bytes bytes_of(const std::uint8_t* data, std::size_t size) {
  // NOLINTNEXTLINE(*-reinterpret-cast): bytes are chars to Python
  return {reinterpret_cast<const char*>(data), size};
}

using TrajectoryGet = std::int32_t (*)(const std::uint8_t*, std::size_t, zelk_trajectory_list**);
using CamGet = std::int32_t (*)(const std::uint8_t*, std::size_t, zelk_cam_list**);

py::list get_trajectories(const char* op, TrajectoryGet get, py::handle image_arg) {
  const Image image(op, "VornUserConfig", image_arg, false);
  zelk_trajectory_list* list = nullptr;
  call_library([&] { return get(image.data(), image.size(), &list); });
  const py::capsule owner = owner_of<zelk_trajectory_list, zelk_trajectory_list_free>(list);
  const zelk_trajectory_data* items = nullptr;
  std::size_t count = 0;
  if (const std::int32_t status = zelk_trajectory_list_items(list, &items, &count); status != ZELK_OK) {
    raise_last_error(status);
  }
  const Names& n = *names;
  std::vector<py::object> records(count);
  for (std::size_t i = 0; i < count; ++i) {
    const zelk_trajectory_data& c = items[i];
    py::object& record = records[i] = new_record(types->trajectory_data);
    set_field(record, n.traj_id, c.trajID);
    set_field(record, n.time_interval_secs, c.timeIntervalSecs);
    set_field(record, n.motion_axis_mode, c.motionAxisMode);
    set_field(record, n.active_axis, flags_of(c.activeAxis));
    set_field(record, n.description, bytes_of(c.description, c.descriptionLength));
    const std::array<py::ssize_t, 2> shape{static_cast<py::ssize_t>(c.trajPointsLength),
                                           static_cast<py::ssize_t>(kAxes)};
    set_field(record, n.traj_points, wrap(c.trajPoints, 2, shape.data(), owner));
  }
  return list_of(records);
}

py::list get_cams(const char* op, CamGet get, py::handle image_arg) {
  const Image image(op, "VornUserConfig", image_arg, false);
  zelk_cam_list* list = nullptr;
  call_library([&] { return get(image.data(), image.size(), &list); });
  const py::capsule owner = owner_of<zelk_cam_list, zelk_cam_list_free>(list);
  const zelk_cam_data* items = nullptr;
  std::size_t count = 0;
  if (const std::int32_t status = zelk_cam_list_items(list, &items, &count); status != ZELK_OK) {
    raise_last_error(status);
  }
  const Names& n = *names;
  std::vector<py::object> records(count);
  for (std::size_t i = 0; i < count; ++i) {
    const zelk_cam_data& c = items[i];
    py::object& record = records[i] = new_record(types->cam_data);
    set_field(record, n.cam_id, c.camID);
    set_field(record, n.pos_interval_m, c.posIntervalm);
    set_field(record, n.accel_factor, c.accelFactor);
    set_field(record, n.vel_factor, c.velFactor);
    set_field(record, n.description, bytes_of(c.description, c.descriptionLength));
    const std::array<py::ssize_t, 1> shape{static_cast<py::ssize_t>(c.camPointsLength)};
    set_field(record, n.cam_points, wrap(c.camPoints, 1, shape.data(), owner));
  }
  return list_of(records);
}

// ---------------------------------------------------------------------------
// Constants: the library's own values, by name.

constexpr std::array kConstantNames{
    "MAXWFSTEPS",
    "MAXWSPSTEP",
    "MAXMOVER",
    "MAXTILE",
    "MAXFOOTPRINT",
    "MAXTRAFFICROAD",
    "MAXCARRIER",
    "MAXWSNUM",
    "MAXRESTZONENUM",
    "MAXSHORTAXES",
    "MAXDOF",
    "MAXTCCTRLPARAMS",
    "MAXTCCALIBPARAMS",
    "MAXTCFLASHBUFFER",
    "MAXTCINFOLEN",
    "MAXDSABUFFER",
    "MAXFBAXIS",
    "MAXCTRLAXIS",
    "MAXTRAJLEN",
    "MAXTRAJBUF",
    "MAXCAMTRAJBUF",
    "MAXDEMOTRAJBUF",
    "MAXMOVERSHAPE",
    "MAXSYNGLIDONNUM",
    "MAXTRAJNUM",
    "MAXDEMOTRAJNUM",
    "MAXERRCODEBATCH",
    "MAXTRJLABELSIZE",
    "MAXGROUPNUM",
    "MAXMACRONUM",
    "MAXMACRODATASIZE",
    "MAXMACROBUFFERSIZE",
    "MAXTVLCONFIGSTEPS",
    "MAXDOCONFIGNUM",
    "MAXDICONFIGNUM",
    "MAXEXTDIONUM",
    "MAXGLIDONSETTINGNUM",
    "MAXMOVERPROPERTYCOUNT",
    "MAXSTMGLIDONNUM",
    "MAXTRACEBUF",
    "MAXTVLCONFIGWORDS",
    "MAXFIRMWBUFSIZE",
    "MAXLANEMOVERS",
    "MAXROADMOVERS",
    "ZelkUCSize",
    "ZelkFCSize",
    "ZelkTrajSize",
    "ZelkCamSize",
};

}  // namespace

PYBIND11_MODULE(_zelk, m) {
  m.doc() = "The zelk library's operations; import them from the zelk package.";

  if (zelk_version() != ZELK_VERSION) {
    throw std::runtime_error("zelk: the loaded library is version " + std::to_string(zelk_version()) +
                             ", this module was built for " + std::to_string(ZELK_VERSION));
  }

  const py::module_ declared = py::module_::import("zelk._types");
  types = new Types{declared.attr("ZelkSysConfig"),         declared.attr("ZelkGlidonConfig"),
                    declared.attr("ZelkExtVars"),           declared.attr("ZelkTavelLayoutBase"),
                    declared.attr("ZelkTavelGridPosition"), declared.attr("ZelkTavelLinkParams"),
                    declared.attr("ZelkTrajectoryData"),    declared.attr("ZelkCamData"),
                    declared.attr("OutOfRangeError"),       declared.attr("NegativeLengthError")};
  names = new Names;
  doubles_type = new py::dtype(py::dtype::of<double>());

  for (const char* name : kConstantNames) {
    std::int32_t value = 0;
    if (zelk_constant(name, &value) != ZELK_OK) throw std::runtime_error(zelk_last_error());
    m.attr(name) = value;
  }
  m.attr("__version__") = std::to_string(ZELK_VERSION_MAJOR) + "." + std::to_string(ZELK_VERSION_MINOR) +
                          "." + std::to_string(ZELK_VERSION_PATCH);
  m.attr("V113_TRAJ_SIZE") = ZELK_V113_TRAJ_SIZE;
  m.attr("V113_SIZE") = ZELK_V113_SIZE;

  const auto image = py::arg("vorn_user_config");
  const auto factory = py::arg("vorn_fa_config");

  // The field catalogue; zelk.find_field gives it its Python face.
  m.def(
      "_find_field",
      [](std::int32_t kind, const std::string& name) {
        // The C ABI takes the name up to its first NUL: "glidon_type[3]\0x"
        // would be found as "glidon_type[3]".
        if (name.find('\0') != std::string::npos) {
          std::string shown;
          for (const char c : name) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
          raise(types->out_of_range,
                "find_field: \"" + shown + "\" names no field: a field name holds no NUL character", "name");
        }
        zelk_field field{};
        const std::int32_t status = zelk_find_field(kind, name.c_str(), &field);
        if (status != ZELK_OK) raise_last_error(status);
        return py::make_tuple(field.offset, field.size, field.type, field.interpreted != 0);
      },
      py::arg("kind"), py::arg("name"));

  m.def("update_system_settings", &update_system_settings, image, py::arg("sys_settings"),
        "UpdateSystemSettings: writes the system settings into a user configuration image in place.");
  m.def("get_system_settings", &get_system_settings, image, py::arg("sys_settings") = py::none(),
        "GetSystemSettings: reads the system settings of a user configuration image. Fills and returns\n"
        "sys_settings when given (its sys_update_period and n_cycles are kept), else a new record.");
  m.def("update_glidon_settings", &update_glidon_settings, image, py::arg("glidon_settings"),
        "UpdateGlidonSettings: writes the mover settings into a user configuration image in place;\n"
        "the _ro fields are ignored.");
  m.def("get_glidon_settings", &get_glidon_settings, image, factory, py::arg("glidon_settings") = py::none(),
        "GetGlidonSettings: reads the mover settings of a user configuration image, two _ro limits from\n"
        "the factory configuration image. Fills and returns glidon_settings when given, else a new record.");
  m.def("get_ext_vars", &get_ext_vars, image, factory, py::arg("ext_vars") = py::none(),
        "GetExtVars: the tile size and the mover sizes of the 26 shapes from the factory configuration\n"
        "image. The user configuration image is not read but must be a whole one. Fills and returns\n"
        "ext_vars when given, else a new record.");
  m.def("update_tavel_layout", &update_tavel_layout, image, py::arg("basic_info"), py::arg("layout_info"),
        py::arg("tavel_link_info"),
        "UpdateTavelLayout: writes the tile layout (basic_info.tavel_count tiles, at most MAXTILE) and\n"
        "the link records into a user configuration image in place. A count of 0 or below looks at\n"
        "neither sequence, so both may be None.");
  m.def("get_tavel_layout", &get_tavel_layout, image, py::arg("basic_info") = py::none(),
        "GetTavelLayout: reads the tile layout of a user configuration image. Returns (basic_info,\n"
        "layout_info): basic_info filled (the given record, or a new one) and a new list of tiles with\n"
        "the master node and zone ids derived from the link records.");
  m.def("finalize_user_settings", &finalize_user_settings, image, py::arg("tavel_size"),
        "FinalizeUserSettings: computes the initial mover positions of a user configuration image from\n"
        "its tile grid, with tiles of tavel_size (see get_ext_vars), in place.");
  m.def("update_feedback_settings", &update_feedback_settings, image, py::arg("feedback_ary"),
        "UpdateFeedbackSettings: writes a feedback list of at most MAXERRCODEBATCH int32 codes into a\n"
        "user configuration image in place.");
  m.def("get_feedback_settings", &get_feedback_settings, image,
        "GetFeedbackSettings: the feedback list of a user configuration image, as a new list of ints.");

  m.def(
      "update_trajectory_settings",
      [](py::handle buffer, py::handle count, py::handle records) {
        update_trajectories("UpdateTrajectorySettings", zelk_update_trajectory_settings, buffer, count,
                            records);
      },
      image, py::arg("trajectory_count"), py::arg("trajectory_data"),
      "UpdateTrajectorySettings: rebuilds a trajectory table image in place from the first\n"
      "trajectory_count records (at most MAXTRAJNUM). When the point pool fills up, the stored count is\n"
      "cut to the records that fit: read it back to see the cut.");
  m.def(
      "update_trajectory_settings_v113",
      [](py::handle buffer, py::handle count, py::handle records) {
        update_trajectories("UpdateTrajectorySettingsV113", zelk_update_trajectory_settings_v113, buffer,
                            count, records);
      },
      image, py::arg("trajectory_count"), py::arg("trajectory_data"),
      "UpdateTrajectorySettingsV113: as update_trajectory_settings, on the trajectory block of a v1.13\n"
      "combined image (at least V113_TRAJ_SIZE bytes).");
  m.def(
      "get_trajectory_settings",
      [](py::handle buffer) {
        return get_trajectories("GetTrajectorySettings", zelk_get_trajectory_settings, buffer);
      },
      image,
      "GetTrajectorySettings: the trajectories of a trajectory table image, as a new list of records\n"
      "whose traj_points arrays hold the points the library read, without a copy.");
  m.def(
      "get_trajectory_settings_v113",
      [](py::handle buffer) {
        return get_trajectories("GetTrajectorySettingsV113", zelk_get_trajectory_settings_v113, buffer);
      },
      image, "GetTrajectorySettingsV113: as get_trajectory_settings, on a v1.13 combined image.");
  m.def(
      "update_cam_settings",
      [](py::handle buffer, py::handle count, py::handle records) {
        update_cams("UpdateCamSettings", zelk_update_cam_settings, buffer, count, records);
      },
      image, py::arg("cam_count"), py::arg("cam_data"),
      "UpdateCamSettings: rebuilds a cam table image in place from the first cam_count records (at\n"
      "most MAXTRAJNUM). When the point pool fills up, the stored count is cut to the cams that fit.");
  m.def(
      "update_cam_settings_v113",
      [](py::handle buffer, py::handle count, py::handle records) {
        update_cams("UpdateCamSettingsV113", zelk_update_cam_settings_v113, buffer, count, records);
      },
      image, py::arg("cam_count"), py::arg("cam_data"),
      "UpdateCamSettingsV113: as update_cam_settings, on the cam block of a v1.13 combined image\n"
      "(V113_SIZE bytes).");
  m.def(
      "get_cam_settings",
      [](py::handle buffer) { return get_cams("GetCamSettings", zelk_get_cam_settings, buffer); }, image,
      "GetCamSettings: the cams of a cam table image, as a new list of records whose cam_points arrays\n"
      "hold the values the library read, without a copy.");
  m.def(
      "get_cam_settings_v113",
      [](py::handle buffer) { return get_cams("GetCamSettingsV113", zelk_get_cam_settings_v113, buffer); },
      image, "GetCamSettingsV113: as get_cam_settings, on a v1.13 combined image.");
}
