// The pictures of images already read, as `zelk report` and `zelk plot` write
// them and the web page shows them: a self-contained HTML page of several
// images, or one picture as a standalone SVG file. They read only the bytes
// they are given, through the library's public interface.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>
#include <zelk/fields.hpp>

namespace zelk::cli {

// One image to draw: its name as the page shows it (a file name), its kind
// and its bytes, which stay the caller's.
struct PageImage {
  std::string name;
  ImageKind kind;
  std::span<const std::uint8_t> bytes;
};

// A choice that the pictures cannot follow (an entry the table does not
// hold, a table the image has not), or a failure on an image, told with its
// name: the tool reports it as any failure of a command.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The page of `images`, each drawn with `factory` (the tile size and mover
// sizes of the floor map) when given.
std::string report_page(const std::vector<PageImage>& images, const std::optional<PageImage>& factory);

// One picture: a user image's floor, or one entry of a motion table.
// `table` chooses between the two tables of a v1.13 image: "trajectory" (or
// empty, the default) or "cam".
std::string plot_picture(const PageImage& image, std::optional<long long> entry, const std::string& table,
                         const std::optional<PageImage>& factory);

// A name as messages show it: 'name'.
std::string quoted_name(const std::string& name);

}  // namespace zelk::cli
