// Mover settings, and the extension variables of the factory image. The plain
// fields move as their declaration says; the mover type, the rotation speed
// about X and Y, and the mover sizes have rules of their own.

#include <array>
#include <utility>
#include <vector>

#include "image/image_layouts.hpp"
#include "image/plain_fields.hpp"
#include "user_image/user_image.hpp"

namespace zelk::detail::user_image {
namespace {

namespace uc = user_config;
namespace fc = factory_config;
using layout::get;
using layout::put;

struct ShapeSize {
  double x;
  double y;
};

// Sizes in metres of the first 16 mover shapes; they take precedence over
// the factory image's entries for those shapes.
constexpr std::array<ShapeSize, 16> kBuiltInShapes{{
    {0.12, 0.12},
    {0.12, 0.12},
    {0.18, 0.12},
    {0.12, 0.18},
    {0.18, 0.12},
    {0.12, 0.18},
    {0.18, 0.18},
    {0.18, 0.18},
    {0.21, 0.18},
    {0.18, 0.21},
    {0.21, 0.18},
    {0.18, 0.21},
    {0.21, 0.21},
    {0.21, 0.21},
    {0.24, 0.24},
    {0.24, 0.24},
}};
static_assert(kBuiltInShapes.size() <= kMoverShapes);

}  // namespace

void update_glidon_settings(std::span<std::uint8_t> image, const ZelkGlidonConfig& settings) {
  plain_fields::store<ZelkGlidonConfig>({"UpdateGlidonSettings", "glidonSettings"}, image, 0, settings);
  // One record value for both rotation speeds.
  put(image, uc::max_rx_speed, settings.MaxRxySpeed);
  put(image, uc::max_ry_speed, settings.MaxRxySpeed);
  // One mover type for every slot, whatever the mover count.
  for (std::size_t k = 0; k < uc::glidon_type.count; ++k) {
    put(image, uc::glidon_type[k], settings.GlidonType);
  }
}

void get_glidon_settings(std::span<const std::uint8_t> image, std::span<const std::uint8_t> factory,
                         ZelkGlidonConfig& settings) {
  plain_fields::load<ZelkGlidonConfig>(image, factory, 0, settings);
  settings.GlidonType = get(image, uc::glidon_type[0]);
  settings.MaxRxySpeed = get(image, uc::max_ry_speed);  // max_rx_speed is not consulted
}

void get_ext_vars(std::span<const std::uint8_t> factory, ZelkExtVars& ext_vars) {
  std::vector<double> size_x(kMoverShapes);
  std::vector<double> size_y(kMoverShapes);
  for (std::size_t i = 0; i < kMoverShapes; ++i) {
    size_x[i] = get(factory, fc::glidon_size_x[i]);
    size_y[i] = get(factory, fc::glidon_size_y[i]);
  }
  for (std::size_t i = 0; i < kBuiltInShapes.size(); ++i) {
    size_x[i] = kBuiltInShapes[i].x;
    size_y[i] = kBuiltInShapes[i].y;
  }
  plain_fields::load<ZelkExtVars>({}, factory, 0, ext_vars);
  ext_vars.glidonSizeXm = std::move(size_x);
  ext_vars.glidonSizeYm = std::move(size_y);
}

}  // namespace zelk::detail::user_image
