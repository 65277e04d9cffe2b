// Input checks shared by every operation. Each raises one of the public
// failure kinds with a message naming the operation, the parameter or stored
// field, the value and the limit. They run before an operation writes
// anything, so a refused call leaves every buffer and record as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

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

// out_of_range when value > limit: "<op>: <name> <value> exceeds the <limit> <slots>".
// `parameter` is the operation's parameter that `name` belongs to.
void require_at_most(const char* operation, const char* parameter, const char* name, std::int64_t value,
                     std::int64_t limit, const char* slots);

// out_of_range when a caller's sequence holds fewer elements than a count asks for.
void require_elements(const char* operation, const char* sequence, std::size_t size, const char* count_name,
                      std::int64_t count);

// negative_length when a count read from an image is below 0.
void require_not_negative(const char* operation, const char* parameter, const char* field,
                          std::int64_t value);

// out_of_range when a value read from an image lies outside [low, high].
void require_within(const char* operation, const char* parameter, const char* field, std::int64_t value,
                    std::int64_t low, std::int64_t high);

}  // namespace zelk::detail
