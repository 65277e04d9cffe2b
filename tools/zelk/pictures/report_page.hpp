// `zelk report` and `zelk plot`: the images as a self-contained HTML page, or
// one of its pictures as a standalone SVG file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files.hpp"

namespace zelk::cli {

int report(const std::vector<std::string>& images, const std::string& factory, const std::string& output);
// The page that `report` writes of images already read.
std::string report_page(const std::vector<Image>& images, const std::optional<Image>& factory);

// `table` chooses between the two tables of a v1.13 image: "trajectory" (or
// empty, the default) or "cam".
int plot(const std::string& image, std::optional<long long> entry, const std::string& table,
         const std::string& factory, const std::string& output);
// The picture that `plot` writes of an image already read.
std::string plot_picture(const Image& image, std::optional<long long> entry, const std::string& table,
                         const std::optional<Image>& factory);

}  // namespace zelk::cli
