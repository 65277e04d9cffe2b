// Mover settings, and the extension variables of the factory image.

#include <array>
#include <vector>

#include "image/image_layouts.hpp"
#include "user_image/record_access.hpp"
#include "user_image/user_image.hpp"

namespace zelk::detail::user_image {
namespace {

namespace uc = user_config;
namespace fc = factory_config;
using layout::get;
using layout::put;

// The default pose is in millimetres and milliradians in the record, metres
// and radians in the image: one binary64 division on the way in, one
// multiplication on the way out (never a multiplication by 0.001).
constexpr double kMilli = 1000.0;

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

template <class Settings>
void update_glidon_settings(std::span<std::uint8_t> image, const Settings& settings) {
  put(image, uc::glidon_count, settings.GlidonCount);
  put(image, uc::max_z_speed, settings.MaxZSpeed);
  // One record value for both rotation speeds.
  put(image, uc::max_rx_speed, settings.MaxRxySpeed);
  put(image, uc::max_ry_speed, settings.MaxRxySpeed);
  put(image, uc::max_rz_speed, settings.MaxRzSpeed);
  put(image, uc::default_z, settings.DefaultZmm / kMilli);
  put(image, uc::default_rx, settings.DefaultRXmr / kMilli);
  put(image, uc::default_ry, settings.DefaultRYmr / kMilli);
  put(image, uc::default_rz, settings.DefaultRZmr / kMilli);
  put(image, uc::cg_scaling_factor, settings.CGScalingFactor);
  put(image, uc::max_estop_accel, settings.MaxEstopAccel);
  // One mover type for every slot, whatever the mover count.
  for (std::size_t k = 0; k < uc::glidon_type.count; ++k) {
    put(image, uc::glidon_type[k], settings.GlidonType);
  }
}

template <class Settings>
void get_glidon_settings(std::span<const std::uint8_t> image, std::span<const std::uint8_t> factory,
                         Settings& settings) {
  settings.GlidonCount = get(image, uc::glidon_count);
  settings.GlidonType = get(image, uc::glidon_type[0]);
  settings.MaxZSpeed = get(image, uc::max_z_speed);
  settings.MaxRxySpeed = get(image, uc::max_ry_speed);  // max_rx_speed is not consulted
  settings.MaxRzSpeed = get(image, uc::max_rz_speed);
  settings.DefaultZmm = get(image, uc::default_z) * kMilli;
  settings.DefaultRXmr = get(image, uc::default_rx) * kMilli;
  settings.DefaultRYmr = get(image, uc::default_ry) * kMilli;
  settings.DefaultRZmr = get(image, uc::default_rz) * kMilli;
  settings.CGScalingFactor = get(image, uc::cg_scaling_factor);
  settings.MaxEstopAccel = get(image, uc::max_estop_accel);
  settings.DefaultXYAccelRO = get(image, uc::default_xy_accel);
  settings.DefaultXYSpeedRO = get(image, uc::default_xy_speed);
  settings.MaxXYAccelRO = get(factory, fc::max_xy_accel);
  settings.MaxXYSpeedRO = get(factory, fc::max_xy_speed);
}

template <class ExtVars>
void get_ext_vars(std::span<const std::uint8_t> factory, ExtVars& ext_vars) {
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
  ext_vars.tavelSize = get(factory, fc::tavel_size);
  assign_glidon_sizes(ext_vars, std::move(size_x), std::move(size_y));
}

template void update_glidon_settings(std::span<std::uint8_t>, const ZelkGlidonConfig&);
template void update_glidon_settings(std::span<std::uint8_t>, const zelk_glidon_config&);
template void get_glidon_settings(std::span<const std::uint8_t>, std::span<const std::uint8_t>,
                                  ZelkGlidonConfig&);
template void get_glidon_settings(std::span<const std::uint8_t>, std::span<const std::uint8_t>,
                                  zelk_glidon_config&);
template void get_ext_vars(std::span<const std::uint8_t>, ZelkExtVars&);
template void get_ext_vars(std::span<const std::uint8_t>, zelk_ext_vars&);

}  // namespace zelk::detail::user_image
