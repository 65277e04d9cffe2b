// Feedback list: a count and seven int32 slots, passed through unchanged.

#include <vector>

#include "image/checks.hpp"
#include "image/image_layouts.hpp"
#include "user_image/user_image.hpp"

namespace zelk::detail::user_image {
namespace {

using namespace user_config;
using layout::clear;
using layout::get;
using layout::put;

constexpr std::size_t kSlots = feedback_codes.count;
constexpr const char* kFeedbackSlots = "feedback slots";

}  // namespace

void update_feedback_settings(std::span<std::uint8_t> image, std::span<const std::int32_t> codes) {
  require_at_most("UpdateFeedbackSettings", "feedbackAry", "feedbackAry length", codes.size(), kSlots,
                  kFeedbackSlots);
  put(image, feedback_count, static_cast<std::int32_t>(codes.size()));
  // Clearing before the loop drops codes left from a longer list: after five codes, storing two
  // leaves none of the old ones in slots 2 to 4.
  clear(image, feedback_block);
  for (std::size_t i = 0; i < codes.size(); ++i) put(image, feedback_codes[i], codes[i]);
}

void get_feedback_settings(std::span<const std::uint8_t> image, std::vector<std::int32_t>& codes) {
  constexpr const char* op = "GetFeedbackSettings";
  const std::int32_t n = get(image, feedback_count);
  // The stored count is signed and comes from the image, so both ends are checked before the cast
  // below, where -1 would turn into a huge vector size.
  require_not_negative(op, kImageParameter, "stored feedback_count", n);
  require_at_most(op, kImageParameter, "stored feedback_count", n, kSlots, kFeedbackSlots);
  // Filling a local vector first means a failed allocation leaves the caller's codes as they were.
  std::vector<std::int32_t> result(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = get(image, feedback_codes[i]);
  codes = std::move(result);
}

}  // namespace zelk::detail::user_image
