// Read-only questions about an image that no Get answers, for tools that
// show, check or compare images. Each answers from the same declarations and
// rules as the operations, so a tool never restates them.
#pragma once

#include <cstdint>
#include <span>

#include "zelk/export.hpp"

namespace zelk {

// Whether the user configuration image holds the marks that
// Logic::FinalizeUserSettings leaves (its two fixed fields); the initial
// positions may still be stale. A buffer shorter than the image raises
// zelk::out_of_range naming VornUserConfig.
ZELK_API bool is_finalized(std::span<const std::uint8_t> VornUserConfig);

}  // namespace zelk
