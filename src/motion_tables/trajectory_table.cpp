// Placeholder until the trajectory table operations land.
#include "motion_tables/motion_tables.hpp"

#include <stdexcept>

namespace zelk::detail::motion_tables {

void update_trajectories(const char*, const MotionTableLayout&, std::span<std::uint8_t>, std::int32_t,
                         std::span<const ZelkTrajectoryData>) {
  throw std::logic_error("not built yet");
}
void get_trajectories(const char*, const MotionTableLayout&, std::span<const std::uint8_t>,
                      std::vector<ZelkTrajectoryData>&) {
  throw std::logic_error("not built yet");
}

}  // namespace zelk::detail::motion_tables
