// The module's calls of the library: its failures, and the records that an
// Update's count asks for.
#include "calls.hpp"

#include <string>

namespace zelk::python {

// Never destroyed, as the module is never unloaded.
py::object& pool_full_warning() {
  static auto* warning = new py::object;
  return *warning;
}

// The failure that the C ABI reported on this thread.
[[noreturn]] void raise_last_error(std::int32_t code) {
  const std::string message = zelk_last_error();
  const char* parameter = zelk_last_error_parameter();
  switch (code) {
    case ZELK_MISSING_ARGUMENT:
      raise(errors().missing_argument, message, parameter);
    case ZELK_OUT_OF_RANGE:
      raise(errors().out_of_range, message, parameter);
    case ZELK_NEGATIVE_LENGTH:
      raise(errors().negative_length, message, parameter);
    case ZELK_OUT_OF_MEMORY:
      raise(errors().out_of_memory, message, parameter);
    default:
      raise(errors().error, message, parameter);
  }
}

// How many records a count makes an Update read, by the library's rule for a
// count (which it applies again): at most `limit`, none for 0 or below. It is
// checked before any record is taken or converted.
std::size_t records_wanted(const char* operation, const Count& count, std::int64_t limit, const char* slots) {
  if (count.value > limit) {
    raise(errors().out_of_range,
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

}  // namespace zelk::python
