// Placeholder until the cam table operations land.
#include "motion_tables/motion_tables.hpp"

#include <stdexcept>

namespace zelk::detail::motion_tables {

void update_cams(const char*, const MotionTableLayout&, std::span<std::uint8_t>, std::int32_t,
                 std::span<const ZelkCamData>) {
  throw std::logic_error("not built yet");
}
void get_cams(const char*, const MotionTableLayout&, std::span<const std::uint8_t>,
              std::vector<ZelkCamData>&) {
  throw std::logic_error("not built yet");
}

}  // namespace zelk::detail::motion_tables
