// The module's own translation unit. The library's C ABI is what it exports
// (the link's list of exported functions pulls each in from the library);
// beside it, the one fact the package needs that the C ABI does not give: the
// byte size of each kind of image, by which a file's kind is told.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>

#include "zelk/fields.hpp"
#include "zelk/zelk.h"

static_assert(sizeof(void*) == 4 && sizeof(std::size_t) == 4,
              "the package's record marshalling reads wasm32's 4-byte pointers and lengths");

extern "C" {

// The bytes of an image of kind `kind` (ZELK_IMAGE_...), 0 for no kind.
EMSCRIPTEN_KEEPALIVE std::size_t zelk_web_image_size(std::int32_t kind) {
  if (kind < ZELK_IMAGE_USER || kind > ZELK_IMAGE_V113) return 0;
  return zelk::image_size(static_cast<zelk::ImageKind>(kind));
}

}
