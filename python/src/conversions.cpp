/*
 * Checks and converts the caller's Python values, and turns each refusal into one of the exception
 * classes held by errors(). A Where built by at, member or element travels with the value, and
 * said spells it out once something has to be raised. Sequences first pass through leading_items
 * or all_items, which hand back an Items tuple; int32s then converts its items one by one. The
 * code works on Python objects throughout, so the GIL must be held, and the classes must be
 * registered before a raise function can use them.
 */
#include "conversions.hpp"

#include <algorithm>
#include <limits>

namespace zelk::python {

// The handles start out null and are filled by _register in module.cpp; raise calls them as they
// are, without a null test.
ErrorClasses& errors() {
  static auto* classes = new ErrorClasses;  // never destroyed: it outlives the interpreter's exit
  return *classes;
}

// Recurses to the outermost Where, whose container is null and which yields the bare parameter
// name, then appends one step per level on the way back: "camData", then "[3]" from element, then
// ".cam_id" from member.
std::string Where::path() const {
  if (container == nullptr) return parameter;
  std::string text = container->path();
  if (index >= 0) text += "[" + std::to_string(index) + "]";
  if (field != nullptr) text += std::string(".") + PyUnicode_AsUTF8(field);
  return text;
}

Where at(const char* operation, const char* parameter) { return {operation, parameter}; }

// Stores the address of `where` and a borrowed pointer to the str, taking no reference, so both
// must outlive the result.
Where member(const Where& where, const py::str& field) {
  return {where.operation, where.parameter, &where, -1, field.ptr()};
}

Where element(const Where& where, std::size_t index) {
  return {where.operation, where.parameter, &where, static_cast<std::ptrdiff_t>(index), nullptr};
}

// Calls the class with (message, parameter) to build the instance. The error indicator must be set
// before the throw, because error_already_set takes its exception from there.
void raise(const py::object& type, const std::string& message, const char* parameter) {
  py::object error = type(message, parameter);
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

namespace {
std::string said(const Where& where, const std::string& what) {
  return std::string(where.operation) + ": " + where.path() + " " + what;
}
}  // namespace

void raise_type_error(const Where& where, const std::string& what) {
  raise(errors().argument_type, said(where, what), where.parameter);
}

void raise_missing(const Where& where) {
  raise(errors().missing_argument, said(where, "is absent (None)"), where.parameter);
}

void raise_shape(const Where& where, const std::string& what) {
  raise(errors().shape, said(where, what), where.parameter);
}

void raise_out_of_range(const Where& where, const std::string& what) {
  raise(errors().out_of_range, said(where, what), where.parameter);
}

void raise_outside_int32(const Where& where, const std::string& value) {
  raise_out_of_range(where, value + " lies outside -2147483648 to 2147483647");
}

// The length comes as text because all_items may know no exact number, only that it is "above" the
// limit.
void raise_length_exceeds(const Where& where, const std::string& length, std::size_t limit,
                          const char* slots) {
  raise_out_of_range(where, "length " + length + " exceeds the " + std::to_string(limit) + " " + slots);
}

std::string type_name(py::handle value) { return Py_TYPE(value.ptr())->tp_name; }

bool is_released_memoryview(py::handle value) {
  if (PyMemoryView_Check(value.ptr()) == 0) return false;
  // Every attribute of a released view but its release raises ValueError.
  if (PyObject* probe = PyObject_GetAttrString(value.ptr(), "nbytes"); probe != nullptr) {
    Py_DECREF(probe);
    return false;
  }
  // The failed probe left its ValueError set; left in place, it would surface in a later,
  // unrelated Python call.
  PyErr_Clear();
  return true;
}

// A value as the caller gave it, for a message: its str(), or for an int too
// long for str() (Python caps the digits it writes) its length in bits.
std::string text_of(py::handle value) {
  if (PyObject* text = PyObject_Str(value.ptr()); text != nullptr) {
    const auto owned = py::reinterpret_steal<py::object>(text);
    // A str with a lone surrogate has no UTF-8 form and falls through to the descriptions below.
    // The returned string is copied before `owned` drops the object that the characters belong to.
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
  // Shortcut for plain ints that fit. One that does not fit, such as 2147483648, drops through to
  // the general path, which words the error; a bool is not an exact int and goes there too, True
  // becoming 1.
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
    // The value is shown for floats alone, as in "is float 2.0, not an integer"; other types are
    // named without it.
    const std::string shown = PyFloat_Check(value.ptr()) != 0 ? " " + text_of(value) : "";
    raise_type_error(where, "is " + type_name(value) + shown + ", not an integer");
  }
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  // An int beyond long long sets `overflow` and raises no Python error, so both the flag and the
  // int32 bounds have to be tested.
  if (overflow != 0 || number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max()) {
    raise_outside_int32(where, text_of(index));
  }
  return static_cast<std::int32_t>(number);
}

double to_double(const Where& where, py::handle value) {
  const double number = PyFloat_AsDouble(value.ptr());
  // -1.0 is both a valid result and the failure signal, so the error indicator decides. An int
  // such as 10**400 overflows and is reported as out of range, other failures as not a number; nan
  // and infinities pass.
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
  // Python truthiness, not a type check: 2 gives 1, and None or an empty list gives 0. It fails
  // only if the object's own truth test raises, as a numpy array of several elements does.
  const int truth = PyObject_IsTrue(value.ptr());
  if (truth < 0) {
    PyErr_Clear();
    raise_type_error(where, "is " + type_name(value) + ", not a bool");
  }
  return truth != 0 ? 1 : 0;
}

// A list or a tuple is read where it is; any other iterable is iterated no
// further than `wanted` items, so that an endless one is not an endless call.
Items leading_items(const Where& where, py::handle value, std::size_t wanted) {
  PyObject* sequence = value.ptr();
  // Both are iterable and would otherwise be read as byte values or single characters.
  if (PyBytes_Check(sequence) != 0 || PyUnicode_Check(sequence) != 0) {
    raise_type_error(where, "is " + type_name(value) + ", not a sequence");
  }
  if (is_released_memoryview(value)) raise_type_error(where, "is a released memoryview");
  // Exact types only: a subclass may define its own iteration, so it goes through the iterator
  // below.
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
    // PyList_GET_ITEM lends a reference and PyTuple_SET_ITEM steals one, hence the increment
    // between them.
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
    // A null item means either the end or an exception raised by the iterator; the latter is
    // passed on unchanged.
    if (!item) {
      if (PyErr_Occurred() != nullptr) throw py::error_already_set();
      break;
    }
    gathered.push_back(std::move(item));
  }
  // Reaching `wanted` leaves the end unseen: with 5 wanted, an iterator of exactly 5 items gives
  // false, one of 3 gives true.
  const bool whole = gathered.size() < wanted;
  py::tuple items(gathered.size());
  for (std::size_t i = 0; i < gathered.size(); ++i) {
    PyTuple_SET_ITEM(items.ptr(), static_cast<Py_ssize_t>(i), gathered[i].release().ptr());
  }
  return {std::move(items), gathered.size(), whole};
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
  // Asking for one item more than allowed exposes an iterable whose length was unknown or
  // understated: with a limit of 4, a fifth item is enough to refuse it.
  Items items = leading_items(where, value, limit + 1);
  if (items.size() > limit) raise_length_exceeds(where, "above " + std::to_string(limit), limit, slots);
  return items;
}

std::vector<std::int32_t> int32s(const Where& where, const Items& items) {
  std::vector<std::int32_t> numbers(items.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = to_int32(element(where, i), items[i]);
  return numbers;
}

// Moves the references out of `items`, which keeps its size but holds only null objects
// afterwards.
py::list list_of(std::vector<py::object>& items) {
  py::list list(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), items[i].release().ptr());
  }
  return list;
}

}  // namespace zelk::python
