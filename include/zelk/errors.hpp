/// @file
/// The failure kinds that zelk operations raise. Out of memory is std::bad_alloc.
///
/// Every message names the operation, the parameter or stored field, the value
/// and the limit it broke, for example
/// "UpdateTavelLayout: tavelCount 201 exceeds the 200 tile slots".
/// parameter() names the operation's parameter whose value or content broke the
/// rule ("basicInfo" there; "VornUserConfig" for a stored value that breaks a
/// layout), so that a binding can report it without reading the message.
#pragma once

#include <stdexcept>
#include <string>

#include "zelk/export.h"

namespace zelk {

/// The library's own workings, which callers reach only through the names built on them.
namespace detail {

/// The common part of the failure kinds: a standard exception of kind `Base`
/// that also names the parameter at fault.
/// @tparam Base the standard exception it derives from, which catch clauses for it still match
template <class Base>
class parameter_error : public Base {
 public:
  using Base::Base;
  /// @param message what() of the exception: the operation, the parameter, the value and the limit
  /// @param parameter the parameter's name; it must outlive the exception (the library passes
  ///        string literals)
  parameter_error(const std::string& message, const char* parameter) : Base(message), parameter_(parameter) {}

  /// @return the name of the operation's parameter whose value or content broke the rule;
  ///         "" when the exception was made from a message alone
  [[nodiscard]] const char* parameter() const noexcept { return parameter_; }

 private:
  const char* parameter_ = "";
};

}  // namespace detail

/// A required argument is absent (a null path, or a null pointer given to the C ABI).
class ZELK_API missing_argument : public detail::parameter_error<std::invalid_argument> {
 public:
  using parameter_error::parameter_error;
};

/// A buffer too short for its image, a count above a layout's slots, a sequence
/// shorter than the count given with it, or a stored value that breaks a layout.
class ZELK_API out_of_range : public detail::parameter_error<std::out_of_range> {
 public:
  using parameter_error::parameter_error;
};

/// A count read from an image is below zero where a sequence of that length
/// would have to be created.
class ZELK_API negative_length : public detail::parameter_error<std::length_error> {
 public:
  using parameter_error::parameter_error;
};

}  // namespace zelk
