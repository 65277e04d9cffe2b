/// @file
/// Published limits of the controller and the byte sizes of its images, from
/// their one declaration in constants.def.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zelk {

/// The controller's published limits (MAXTILE, MAXDOF, ...) and the byte sizes of its
/// four images (ZelkUCSize, ZelkFCSize, ZelkTrajSize, ZelkCamSize), each a
/// `static constexpr std::int32_t` of the name and value that constants.def and
/// the C ABI's ZELK_ macros give.
struct Vorn_Constants {
#define ZELK_CONSTANT(name, value, summary) static constexpr std::int32_t name = value;
#include "zelk/constants.def"
};

/// Every published constant by name, in declaration order: what a binding
/// offers under the same names.
struct PublishedConstant {
  std::string_view name;     ///< as Vorn_Constants names it: "MAXTILE", "ZelkUCSize"
  std::int32_t value;        ///< its value
  std::string_view summary;  ///< empty where the name says it all
};

/// Every member of Vorn_Constants, in declaration order: the limits, then the image sizes.
inline constexpr std::array published_constants{
#define ZELK_CONSTANT(name, value, summary) PublishedConstant{#name, Vorn_Constants::name, summary},
#include "zelk/constants.def"
};

}  // namespace zelk
