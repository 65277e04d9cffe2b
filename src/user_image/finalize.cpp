// Initial mover positions from the tile grid, computed before an image is stored.

#include "image/checks.hpp"
#include "image/image_layouts.hpp"
#include "user_image/rules.hpp"
#include "user_image/user_image.hpp"

namespace zelk::detail::user_image {
namespace {

using namespace user_config;
using layout::clear;
using layout::get;
using layout::put;

constexpr double kFinalizeScalar = 10.0;
constexpr std::int32_t kFinalizeWord = 0;

// A coordinate is the grid index times the tile size plus an offset inside the
// tile, in binary64 in exactly this order: a product, then a sum.
double coordinate(std::int32_t grid, double tavel_size, double offset) {
  const double corner = static_cast<double>(grid) * tavel_size;
  return corner + offset;
}

}  // namespace

bool is_finalized(std::span<const std::uint8_t> image) {
  // Exactly what FinalizeUserSettings stores; a NaN there is not its mark.
  return get(image, finalize_scalar) == kFinalizeScalar && get(image, finalize_word) == kFinalizeWord;
}

void finalize_user_settings(std::span<std::uint8_t> image, double tavel_size) {
  constexpr const char* op = "FinalizeUserSettings";
  const std::int32_t movers = get(image, glidon_count);
  require_at_most(op, kImageParameter, "stored glidon_count", movers,
                  static_cast<std::int64_t>(glidon_init_x.count), "mover slots");
  const std::int32_t tiles = get(image, tavel_count);
  const bool one_per_tile = placement(get(image, glidon_type[0]), get(image, operation_mode)).one_per_tile();

  put(image, finalize_scalar, kFinalizeScalar);
  clear(image, glidon_init_block);

  const std::size_t count = movers > 0 ? static_cast<std::size_t>(movers) : 0;
  if (one_per_tile) {
    // Mover i at the centre of tile i; movers beyond the tile count stay at the origin.
    const double half = tavel_size * 0.5;
    for (std::size_t i = 0; i < count && static_cast<std::int64_t>(i) < tiles; ++i) {
      put(image, glidon_init_x[i], coordinate(get(image, tavel_grid_x[i]), tavel_size, half));
      put(image, glidon_init_y[i], coordinate(get(image, tavel_grid_y[i]), tavel_size, half));
    }
  } else {
    // Four movers share tile i / 4, at the centres of its quarters: the first
    // two on one diagonal, the last two on the other. The tile count is not consulted.
    const double near = tavel_size * 0.25;
    const double far = (tavel_size * 0.25) * 3.0;
    const double dx[kMoversPerSharedTile] = {near, far, far, near};
    const double dy[kMoversPerSharedTile] = {near, far, near, far};
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t t = i / kMoversPerSharedTile;
      const std::size_t q = i % kMoversPerSharedTile;
      put(image, glidon_init_x[i], coordinate(get(image, tavel_grid_x[t]), tavel_size, dx[q]));
      put(image, glidon_init_y[i], coordinate(get(image, tavel_grid_y[t]), tavel_size, dy[q]));
    }
  }

  put(image, finalize_word, kFinalizeWord);
}

}  // namespace zelk::detail::user_image
