// The failure kinds that zelk operations raise. Out of memory is std::bad_alloc.
//
// Every message names the operation, the parameter or stored field, the value
// and the limit it broke, for example
// "UpdateTavelLayout: tavelCount 201 exceeds the 200 tile slots".
#pragma once

#include <stdexcept>

#include "zelk/export.hpp"

namespace zelk {

// A required argument is absent (a null path).
class ZELK_API missing_argument : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A buffer too short for its image, a count above a layout's slots, a sequence
// shorter than the count given with it, or a stored value that breaks a layout.
class ZELK_API out_of_range : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// A count read from an image is below zero where a sequence of that length
// would have to be created.
class ZELK_API negative_length : public std::length_error {
 public:
  using std::length_error::length_error;
};

}  // namespace zelk
