// `zelk diff`: the differences between two images of one kind.
#pragma once

#include <string>

namespace zelk::cli {

// 0 when the images are equal, 1 when they differ; every failure is an Error.
int diff(const std::string& a, const std::string& b, bool json);

}  // namespace zelk::cli
