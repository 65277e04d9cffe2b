// `zelk report` and `zelk plot`: the images as a self-contained HTML page, or
// one of its pictures as a standalone SVG file (pictures/report_page.hpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelk::cli {

int report(const std::vector<std::string>& images, const std::string& factory, const std::string& output);

// `table` chooses between the two tables of a v1.13 image: "trajectory" (or
// empty, the default) or "cam".
int plot(const std::string& image, std::optional<long long> entry, const std::string& table,
         const std::string& factory, const std::string& output);

}  // namespace zelk::cli
