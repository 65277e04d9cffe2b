// Input checks shared by every operation. Each raises one of the public
// failure kinds with a message naming the operation, the parameter or stored
// field, the value and the limit. They run before an operation writes
// anything, so a refused call leaves every buffer and record as it was.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "zelk/fields.hpp"

namespace zelk::detail {

// The parameter that holds every image; a stored value that breaks a layout
// is a fault of its content.
inline constexpr const char* kImageParameter = "VornUserConfig";

// The buffer must hold `needed` bytes: the whole image from byte 0 on.
void require_image(const char* operation, const char* parameter, std::size_t size, std::size_t needed,
                   const char* image);

template <class Byte>
void require_image(const char* operation, const char* parameter, std::span<Byte> buffer, std::size_t needed,
                   const char* image) {
  if (buffer.size() < needed) require_image(operation, parameter, buffer.size(), needed, image);
}

// missing_argument when a pointer the operation needs is null:
// "<op>: <parameter> is absent (NULL)", or "<op>: <parameter>[<index>].<member> ..."
// for a sequence inside element `index` of the parameter.
void require_present(const char* operation, const char* parameter, const void* pointer);
void require_present(const char* operation, const char* parameter, std::size_t index, const char* member,
                     const void* pointer);

// ...and "<op>: <name> is absent (NULL)" for a pointer that `name` reaches
// from the parameter ("trajectory.description", "axisValues[3]").
void require_present_as(const char* operation, const char* parameter, const std::string& name,
                        const void* pointer);

// out_of_range when a caller's places for a result are fewer than it needs:
// "<op>: <parameter>[<index>] has room for <room> values, fewer than the <needed> <what>".
void require_room(const char* operation, const char* parameter, std::size_t index, std::size_t room,
                  std::size_t needed, const char* what);

// out_of_range when a caller's index names no stored entry:
// "<op>: <parameter> <index> is not one of the <count> <what>".
void require_entry(const char* operation, const char* parameter, std::int64_t index, std::size_t count,
                   const char* what);

// out_of_range when value > limit: "<op>: <name> <value> exceeds the <limit> <slots>".
// `parameter` is the operation's parameter that `name` belongs to. Values and
// limits of any integer types are compared as the numbers they are, so a
// length of 2^64 - 1 is refused as that, never taken for -1.
[[noreturn]] void refuse_above(const char* operation, const char* parameter, const std::string& name,
                               const std::string& value, const std::string& limit, const char* slots);

template <std::integral Value, std::integral Limit>
void require_at_most(const char* operation, const char* parameter, const char* name, Value value, Limit limit,
                     const char* slots) {
  if (std::cmp_less_equal(value, limit)) return;
  refuse_above(operation, parameter, name, std::to_string(value), std::to_string(limit), slots);
}

// ...and for the length of a sequence inside element `index` of the parameter:
// "<op>: <parameter>[<index>].<member> length <length> exceeds the <limit> <slots>".
template <std::integral Limit>
void require_length_at_most(const char* operation, const char* parameter, std::size_t index,
                            const char* member, std::size_t length, Limit limit, const char* slots) {
  if (std::cmp_less_equal(length, limit)) return;
  refuse_above(operation, parameter,
               std::string(parameter) + "[" + std::to_string(index) + "]." + member + " length",
               std::to_string(length), std::to_string(limit), slots);
}

// out_of_range when a caller's sequence holds fewer elements than a count asks for.
void require_elements(const char* operation, const char* sequence, std::size_t size, const char* count_name,
                      std::int64_t count);

// negative_length when a count read from an image is below 0.
void require_not_negative(const char* operation, const char* parameter, const char* field,
                          std::int64_t value);

// out_of_range for an index into a list that holds nothing.
[[noreturn]] void refuse_empty(const char* operation, const char* parameter, const char* field,
                               const std::string& value);

// out_of_range when a value lies outside [low, high], compared as require_at_most does.
[[noreturn]] void refuse_outside(const char* operation, const char* parameter, const char* field,
                                 const std::string& value, const std::string& low, const std::string& high);

// out_of_range when a whole number lies outside the range of the whole-number
// field type that is to hold it: "<op>: <name> <value> lies outside <minimum>
// to <maximum>, the range of the <type> field <field>". Of any other type, nothing.
void require_fits(const char* operation, const char* parameter, const std::string& name, std::int64_t value,
                  FieldType type, std::string_view field);

template <std::integral Value, std::integral Low, std::integral High>
void require_within(const char* operation, const char* parameter, const char* field, Value value, Low low,
                    High high) {
  if (std::cmp_greater_equal(value, low) && std::cmp_less_equal(value, high)) return;
  // An index into an empty list: "0 to -1" would say nothing.
  if (std::cmp_less(high, low)) refuse_empty(operation, parameter, field, std::to_string(value));
  refuse_outside(operation, parameter, field, std::to_string(value), std::to_string(low),
                 std::to_string(high));
}

}  // namespace zelk::detail
