// Converting the caller's Python values: where a value sits among the
// arguments (for messages), the module's failures, scalars checked against
// their C type, and snapshots of sequences.
//
// Converting an argument runs the caller's Python code (an __index__, a
// __float__, a property of a record subclass), which may change or empty any
// list it can reach. So every sequence is first taken into a tuple of our own
// that holds its items, and only then converted; numpy is handed arrays only,
// never a caller's list. Every count and length is checked against the
// library's limits before anything it counts is converted or copied.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zelk::python {

namespace py = pybind11;

// ---------------------------------------------------------------------------
// Failures: the classes that zelk/_types.py defines, handed to the module
// when the package is imported.

struct ErrorClasses {
  py::object error;             // zelk.Error: any other failure of the library
  py::object out_of_range;      // OutOfRangeError (ValueError, IndexError)
  py::object negative_length;   // NegativeLengthError (ValueError)
  py::object argument_type;     // ArgumentTypeError (TypeError)
  py::object missing_argument;  // MissingArgumentError (ArgumentTypeError)
  py::object shape;             // ShapeError (ArgumentTypeError, ValueError)
  py::object out_of_memory;     // OutOfMemoryError (MemoryError)
};

// Module state for the life of the process (the module is never unloaded).
ErrorClasses& errors();

// Where a value sits among an operation's arguments: "camData[3].cam_id".
// `parameter` is the library's name of the argument, which the exceptions
// carry. The path is spelled out only for a failure: a Where refers to the
// Where of its container, which outlives it.
struct Where {
  const char* operation = nullptr;
  const char* parameter = nullptr;
  const Where* container = nullptr;
  std::ptrdiff_t index = -1;  // "[index]" after the container's path
  PyObject* field = nullptr;  // ".field" after the container's path (an interned str)

  [[nodiscard]] std::string path() const;
};

Where at(const char* operation, const char* parameter);
Where member(const Where& where, const py::str& field);
Where element(const Where& where, std::size_t index);

[[noreturn]] void raise(const py::object& type, const std::string& message, const char* parameter);
// The argument is of the wrong kind (ArgumentTypeError, a TypeError).
[[noreturn]] void raise_type_error(const Where& where, const std::string& what);
// The argument is None where a value is needed (MissingArgumentError).
[[noreturn]] void raise_missing(const Where& where);
// An array of the wrong shape (ShapeError: a ValueError, as numpy has it, and a TypeError).
[[noreturn]] void raise_shape(const Where& where, const std::string& what);
[[noreturn]] void raise_out_of_range(const Where& where, const std::string& what);
[[noreturn]] void raise_outside_int32(const Where& where, const std::string& value);
[[noreturn]] void raise_length_exceeds(const Where& where, const std::string& length, std::size_t limit,
                                       const char* slots);

std::string type_name(py::handle value);
// Whether `value` is a memoryview that was released: it has no memory at all,
// and to call it "not contiguous" or "not a sequence" would send the caller
// to look at its layout. Call it with no error set.
bool is_released_memoryview(py::handle value);
// A value as the caller gave it, for a message.
std::string text_of(py::handle value);

// ---------------------------------------------------------------------------
// Scalars, checked against the record field's C type.

// An integer field takes what an int32 can hold and nothing else: a float is
// refused whatever its value (1.9, 2.0, nan), never truncated.
std::int32_t to_int32(const Where& where, py::handle value);
double to_double(const Where& where, py::handle value);
std::uint8_t to_flag(const Where& where, py::handle value);

// ---------------------------------------------------------------------------
// Sequences.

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
Items leading_items(const Where& where, py::handle value, std::size_t wanted);

// Every item of a sequence that may hold at most `limit`, refused by its
// length before any item is taken when it is longer.
Items all_items(const Where& where, py::handle value, std::size_t limit, const char* slots);

// A sequence of int32 values (the address, the feedback list), each checked.
std::vector<std::int32_t> int32s(const Where& where, const Items& items);

// A list of objects made one by one: each is whole before the list exists,
// so that Python code run by setting a field (a setter of a patched class)
// never meets a list with empty slots.
py::list list_of(std::vector<py::object>& items);

}  // namespace zelk::python
