// The module's calls of the library, shared by its areas.
//
// Every call converts all of its Python arguments first (under the GIL), then
// releases the GIL while the library works on the buffers, then raises the
// library's failure, if any. The image buffers are taken last, and the points
// and values of the records pointed at once more, after the last of the
// caller's Python code (an __index__, a __float__, a property) has run: such
// code may resize an array in place (numpy's resize(refcheck=False) frees its
// memory even while a view of it is held), and from the moment a pointer is
// taken to the library's call no Python code runs. The library checks
// everything before its first write, so a call that raises has changed
// nothing. Images are used in place through the buffer protocol.
//
// Updates go through the C ABI, whose records point into the caller's arrays
// and bytes objects, so that float64 C-contiguous points are read where they
// lie (a description in any other buffer is copied).
// Gets go through zelk::Logic, whose C++ records the module takes over: the
// vectors of each record become the memory of its arrays, without a copy.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "buffers.hpp"
#include "conversions.hpp"
#include "records.hpp"
#include "zelk/errors.hpp"
#include "zelk/zelk.h"
#include "zelk/zelk.hpp"

namespace zelk::python {

namespace py = pybind11;

inline constexpr const char* kImage = "VornUserConfig";
inline constexpr const char* kFactory = "VornFaConfig";

// zelk.PoolFullWarning, handed over when the package is imported.
py::object& pool_full_warning();

// The failure that the C ABI reported on this thread.
[[noreturn]] void raise_last_error(std::int32_t code);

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

// Runs one operation of zelk::Logic without the GIL and raises what it
// threw, as the C ABI reports it.
template <class Call>
void call_logic(const char* operation, Call&& call) {
  std::int32_t code = ZELK_OK;
  std::string message;
  const char* parameter = "";
  {
    const py::gil_scoped_release unlocked;
    try {
      call();
    } catch (const zelk::missing_argument& e) {
      code = ZELK_MISSING_ARGUMENT;
      message = e.what();
      parameter = e.parameter();
    } catch (const zelk::out_of_range& e) {
      code = ZELK_OUT_OF_RANGE;
      message = e.what();
      parameter = e.parameter();
    } catch (const zelk::negative_length& e) {
      code = ZELK_NEGATIVE_LENGTH;
      message = e.what();
      parameter = e.parameter();
    } catch (const std::bad_alloc&) {
      code = ZELK_OUT_OF_MEMORY;
    }
  }
  if (code == ZELK_OUT_OF_MEMORY) {
    raise(errors().out_of_memory, std::string(operation) + ": out of memory for the results", "");
  }
  if (code != ZELK_OK) {
    const py::object* type = code == ZELK_MISSING_ARGUMENT ? &errors().missing_argument
                             : code == ZELK_OUT_OF_RANGE   ? &errors().out_of_range
                                                           : &errors().negative_length;
    raise(*type, message, parameter);
  }
}

// An image that a Get reads; None is refused here, as the C ABI refuses NULL.
class ReadImage {
 public:
  ReadImage(const char* operation, const char* parameter, py::handle value)
      : image_(operation, parameter, value, false) {
    if (value.is_none()) raise_missing(at(operation, parameter));
  }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {image_.data(), image_.size()}; }

 private:
  Image image_;
};

inline const zelk::Logic logic;

// An Update's count of records, and the parameter that holds it.
struct Count {
  const char* name;       // "camCount", "tavelCount"
  const char* parameter;  // "camCount", "basicInfo"
  std::int32_t value;
};

// How many records a count makes an Update read, by the library's rule for a
// count (which it applies again): at most `limit`, none for 0 or below. It is
// checked before any record is taken or converted.
std::size_t records_wanted(const char* operation, const Count& count, std::int64_t limit, const char* slots);

// The records that a count asks for, taken before any of them is converted;
// a sequence with fewer is refused as the library refuses it. None stays
// absent: NULL, which the library refuses when the count needs records.
std::optional<Items> records_of(const Where& where, py::handle value, std::size_t wanted, const Count& count);

// Each record, converted; the C records point into what `held` keeps.
template <class Record>
std::vector<c_record_t<Record>> records_in(const Where& where, const std::optional<Items>& items,
                                           Held& held) {
  std::vector<c_record_t<Record>> records;
  if (!items) return records;
  records.reserve(items->size());
  held.arrays.reserve(items->size());
  held.descriptions.reserve(items->size());
  for (std::size_t i = 0; i < items->size(); ++i) {
    records.push_back(record_in<Record>(element(where, i), (*items)[i], held));
  }
  return records;
}

template <class C>
const C* pointer_of(const std::vector<C>& records, const std::optional<Items>& items) {
  static const C kNone{};
  if (!items) return nullptr;
  return records.empty() ? &kNone : records.data();
}

}  // namespace zelk::python
