/*
 * Reads image files, turns them into the PageImage form that the page code takes, and writes the
 * HTML page or SVG picture it returns. Both commands go through one Files object per call and
 * write last, so an exception while reading or drawing leaves before the output is written.
 */
#include "report.hpp"

#include <zelk/zelk.hpp>

#include "files.hpp"
#include "report_page.hpp"

namespace zelk::cli {
namespace {

Bytes text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

PageImage page_image(const Image& image) { return {image.path.string(), image.kind, image.bytes}; }

// An empty path means that no factory image was given. The kind is known only once the file is
// read, so the check comes after it.
std::optional<Image> read_factory(Files& files, const std::string& path) {
  if (path.empty()) return std::nullopt;
  Image image = files.read_image(path);
  if (image.kind != ImageKind::factory) {
    throw Error(in_quotes(path) + ": --factory takes a factory image (" +
                std::to_string(image_size(ImageKind::factory)) + " bytes), not a " + kind_title(image.kind) +
                " image");
  }
  return image;
}

std::optional<PageImage> page_factory(const std::optional<Image>& factory) {
  if (!factory) return std::nullopt;
  return page_image(*factory);
}

}  // namespace

int report(const std::vector<std::string>& images, const std::string& factory_path,
           const std::string& output) {
  Files files;
  // Read first, so that a factory file of the wrong kind ends the command before the other images
  // are read.
  const std::optional<Image> factory = read_factory(files, factory_path);
  std::vector<Image> read;
  read.reserve(images.size());
  for (const std::string& path : images) read.push_back(files.read_image(path));
  std::vector<PageImage> pages;
  pages.reserve(read.size());
  for (const Image& image : read) pages.push_back(page_image(image));
  const Bytes bytes = text_bytes(report_page(pages, page_factory(factory)));
  files.write({{output, bytes}});
  return 0;
}

int plot(const std::string& image_path, std::optional<long long> entry, const std::string& table_name,
         const std::string& factory_path, const std::string& output) {
  Files files;
  const std::optional<Image> factory = read_factory(files, factory_path);
  const Image image = files.read_image(image_path);
  // The entry and table name are passed on unchecked; choosing the picture is left to
  // plot_picture.
  const Bytes bytes = text_bytes(plot_picture(page_image(image), entry, table_name, page_factory(factory)));
  files.write({{output, bytes}});
  return 0;
}

}  // namespace zelk::cli
