// The files written from the one list of the operations (zelk/operations.def):
// the operations page and each layer's list of its operations, which that
// layer's tests hold against what it offers.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zelk::declaration {

// Each file as its path under the source directory and its text.
std::vector<std::pair<std::string, std::string>> operation_outputs();

}  // namespace zelk::declaration
