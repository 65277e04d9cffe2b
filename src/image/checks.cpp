/*
 * Turns a failed precondition into an exception whose message names the operation, the parameter
 * or field and the numbers involved. The require functions return silently when their condition
 * holds and throw otherwise. The refuse functions throw unconditionally, because the comparison
 * has already been made by their caller; they take values as text, so one body serves every
 * integer type the header's templates accept. No state is kept and no buffer is touched, so the
 * checks may run in whatever order gives the most useful message.
 */
#include "image/checks.hpp"

#include <string>
#include <utility>

#include "zelk/errors.hpp"

namespace zelk::detail {
namespace {

// Wrapping the first operand in std::string makes each + a concatenation rather than pointer
// arithmetic. The trailing space lets callers append directly: "write_field" and "value" give
// "write_field: value ".
std::string prefix(const char* operation, const char* name) {
  return std::string(operation) + ": " + name + " ";
}

}  // namespace

void require_image(const char* operation, const char* parameter, std::size_t size, std::size_t needed,
                   const char* image) {
  // A buffer longer than needed passes; the excess is not an error.
  if (size >= needed) return;
  throw out_of_range(prefix(operation, parameter) + "holds " + std::to_string(size) +
                         " bytes, fewer than the " + std::to_string(needed) + " of " + image,
                     parameter);
}

void require_present(const char* operation, const char* parameter, const void* pointer) {
  if (pointer != nullptr) return;
  throw missing_argument(prefix(operation, parameter) + "is absent (NULL)", parameter);
}

// The message points at the exact member, as in "points[2].x", while the exception itself carries
// the bare parameter name.
void require_present(const char* operation, const char* parameter, std::size_t index, const char* member,
                     const void* pointer) {
  if (pointer != nullptr) return;
  throw missing_argument(std::string(operation) + ": " + parameter + "[" + std::to_string(index) + "]." +
                             member + " is absent (NULL)",
                         parameter);
}

void require_present_as(const char* operation, const char* parameter, const std::string& name,
                        const void* pointer) {
  if (pointer != nullptr) return;
  throw missing_argument(std::string(operation) + ": " + name + " is absent (NULL)", parameter);
}

void require_room(const char* operation, const char* parameter, std::size_t index, std::size_t room,
                  std::size_t needed, const char* what) {
  if (room >= needed) return;
  throw out_of_range(std::string(operation) + ": " + parameter + "[" + std::to_string(index) +
                         "] has room for " + std::to_string(room) + " values, fewer than the " +
                         std::to_string(needed) + " " + what,
                     parameter);
}

void require_entry(const char* operation, const char* parameter, std::int64_t index, std::size_t count,
                   const char* what) {
  // std::cmp_less compares true values, so -1 would count as less than any count; the separate
  // test against 0 is what refuses it. With a count of 5, indexes 0 to 4 pass; with a count of 0,
  // none does.
  if (index >= 0 && std::cmp_less(index, count)) return;
  throw out_of_range(prefix(operation, parameter) + std::to_string(index) + " is not one of the " +
                         std::to_string(count) + " " + what,
                     parameter);
}

void refuse_above(const char* operation, const char* parameter, const std::string& name,
                  const std::string& value, const std::string& limit, const char* slots) {
  throw out_of_range(
      std::string(operation) + ": " + name + " " + value + " exceeds the " + limit + " " + slots, parameter);
}

void require_elements(const char* operation, const char* sequence, std::size_t size, const char* count_name,
                      std::int64_t count) {
  // A count of 0 or less asks for no elements, so even an empty sequence satisfies it. Rejecting a
  // negative count is the job of require_not_negative.
  if (count <= 0 || std::cmp_greater_equal(size, count)) return;
  throw out_of_range(prefix(operation, sequence) + "holds " + std::to_string(size) +
                         " elements, fewer than the " + std::to_string(count) + " of " + count_name,
                     sequence);
}

void require_not_negative(const char* operation, const char* parameter, const char* field,
                          std::int64_t value) {
  if (value >= 0) return;
  throw negative_length(prefix(operation, field) + std::to_string(value) +
                            " is negative: a sequence's length must be at least 0",
                        parameter);
}

// require_within comes here when its upper bound lies below its lower one; the value arrives as
// text and is not tested again.
void refuse_empty(const char* operation, const char* parameter, const char* field, const std::string& value) {
  throw out_of_range(prefix(operation, field) + value + " names no entry: the list is empty", parameter);
}

void require_fits(const char* operation, const char* parameter, const std::string& name, std::int64_t value,
                  FieldType type, std::string_view field) {
  // The record test comes first so that field_type_info is not consulted for a record. Types that
  // are not whole numbers have no range to enforce here.
  if (type == FieldType::record || !field_type_info(type).is_integer()) return;
  const FieldTypeInfo& info = field_type_info(type);
  const auto low = static_cast<std::int64_t>(info.minimum);
  const auto high = static_cast<std::int64_t>(info.maximum);
  if (value >= low && value <= high) return;
  // refuse_outside ends its message with the upper bound, so the explanation of where the range
  // comes from is attached to that bound and closes the sentence.
  std::string limit = std::to_string(high);
  limit.append(", the range of the ").append(info.name).append(" field ").append(field);
  refuse_outside(operation, parameter, name.c_str(), std::to_string(value), std::to_string(low), limit);
}

void refuse_outside(const char* operation, const char* parameter, const char* field, const std::string& value,
                    const std::string& low, const std::string& high) {
  throw out_of_range(prefix(operation, field) + value + " lies outside " + low + " to " + high, parameter);
}

}  // namespace zelk::detail
