// Published limits of the controller and the byte sizes of its images, from
// their one declaration in constants.def.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zelk {

struct Vorn_Constants {
#define ZELK_CONSTANT(name, value, summary) static constexpr std::int32_t name = value;
#include "zelk/constants.def"
};

// Every published constant by name, in declaration order: what a binding
// offers under the same names.
struct PublishedConstant {
  std::string_view name;
  std::int32_t value;
  std::string_view summary;  // empty where the name says it all
};

inline constexpr std::array published_constants{
#define ZELK_CONSTANT(name, value, summary) PublishedConstant{#name, Vorn_Constants::name, summary},
#include "zelk/constants.def"
};

}  // namespace zelk
