// The module's own translation unit. The library's C ABI is what it exports
// (the link's list of exported functions pulls each in from the library);
// beside it, what the package needs that the C ABI does not give: the byte
// size of each kind of image, by which a file's kind is told, and the
// pictures of `zelk report` and `zelk plot`, drawn by the same code. The
// link's list of exported functions names these too, which keeps them in
// the module; the native build compiles this file as well, for the project's
// static analysis, and links it nowhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "report_page.hpp"
#include "text.hpp"
#include "zelk/shown_text.hpp"

#include "zelk/fields.hpp"
#include "zelk/zelk.h"

#if defined(__wasm32__)
static_assert(sizeof(void*) == 4 && sizeof(std::size_t) == 4,
              "the package's record marshalling reads wasm32's 4-byte pointers and lengths");
#endif

namespace {

// An image as the package hands it over: its name, kind and bytes.
struct WebImage {
  const char* name;
  std::int32_t kind;
  const std::uint8_t* bytes;
  std::size_t length;
};
#if defined(__wasm32__)
static_assert(sizeof(WebImage) == 16, "the package writes an image as four 4-byte words");
#endif

zelk::cli::PageImage page_image(const WebImage& image) {
  return {image.name, static_cast<zelk::ImageKind>(image.kind), {image.bytes, image.length}};
}

std::optional<zelk::cli::PageImage> factory_image(const WebImage* factory) {
  if (factory == nullptr) return std::nullopt;
  return page_image(*factory);
}

// The text, or the failure's message, in storage that the package frees:
// 0 for a picture, 1 for a message. No exception leaves the module.
template <class Draw>
std::int32_t handed_out(char** text, std::size_t* length, Draw draw) {
  std::string out;
  std::int32_t status = 0;
  try {
    out = draw();
  } catch (const std::exception& e) {
    out = e.what();
    status = 1;
  } catch (...) {
    out = "the pictures failed";
    status = 1;
  }
  *text = static_cast<char*>(std::malloc(out.size() + 1));
  if (*text == nullptr) return 2;
  std::memcpy(*text, out.c_str(), out.size() + 1);
  *length = out.size();
  return status;
}

}  // namespace

extern "C" {

// The bytes of an image of kind `kind` (ZELK_IMAGE_...), 0 for no kind.
std::size_t zelk_web_image_size(std::int32_t kind) {
  if (kind < ZELK_IMAGE_USER || kind > ZELK_IMAGE_V113) return 0;
  return zelk::image_size(static_cast<zelk::ImageKind>(kind));
}

// The page of `zelk report` for `count` images, drawn with the factory image when given.
std::int32_t zelk_web_report_page(const WebImage* images, std::size_t count, const WebImage* factory,
                                  char** text, std::size_t* length) {
  return handed_out(text, length, [&] {
    std::vector<zelk::cli::PageImage> page;
    for (std::size_t i = 0; i < count; ++i) page.push_back(page_image(images[i]));
    return zelk::cli::report_page(page, factory_image(factory));
  });
}

// The picture of `zelk plot`: a user image's floor, or entry `entry` (-1: the
// default) of a motion table, `table` "trajectory" or "cam" for a v1.13 image.
std::int32_t zelk_web_plot_picture(const WebImage* image, std::int32_t entry, const char* table,
                                   const WebImage* factory, char** text, std::size_t* length) {
  return handed_out(text, length, [&] {
    const std::optional<long long> chosen = entry < 0 ? std::nullopt : std::optional<long long>(entry);
    return zelk::cli::plot_picture(page_image(*image), chosen, table, factory_image(factory));
  });
}

// Bytes from an image (a description) as every message and the report show
// them: escaped, and shortened past zelk::kShownTextLength bytes.
std::int32_t zelk_web_shown_text(const std::uint8_t* bytes, std::size_t count, char** text,
                                 std::size_t* length) {
  return handed_out(text, length, [&] { return zelk::shown_text(std::string(bytes, bytes + count)); });
}

// The fields whose bytes differ between two images of kind `kind`, in the
// catalogue's order, as `zelk diff` compares them: one line each of the
// field's name, its value in `a` and in `b`, tab-separated, the first
// `most` of them, then a last line with the number of all.
std::int32_t zelk_web_differences(std::int32_t kind, const std::uint8_t* a, const std::uint8_t* b,
                                  std::size_t count, std::size_t most, char** text, std::size_t* length) {
  return handed_out(text, length, [&] {
    const auto image_kind = static_cast<zelk::ImageKind>(kind);
    if (count != zelk::image_size(image_kind))
      throw std::length_error("the images are not of the kind's length");
    const std::span<const std::uint8_t> first(a, count);
    const std::span<const std::uint8_t> second(b, count);
    std::string out;
    std::size_t found = 0;
    zelk::for_each_field(image_kind, [&](const zelk::Field& field) {
      if (std::memcmp(a + field.offset, b + field.offset, field.size) == 0) return;
      if (found++ >= most) return;
      out += field.name;
      out += '\t';
      out += zelk::cli::value_text(zelk::read_field(first, field));
      out += '\t';
      out += zelk::cli::value_text(zelk::read_field(second, field));
      out += '\n';
    });
    out += std::to_string(found);
    return out;
  });
}
}
