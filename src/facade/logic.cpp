// Logic forwards each operation to the one implementation that the C ABI
// shares, and returns the status.

#include "zelk/facade/logic.hpp"

#include "facade/operations.hpp"

namespace zelk {
namespace {

// The one status used here. Nothing below catches an exception or turns a failure into another
// number: what a facade call throws goes straight to the caller, and this value is returned only
// once the call has come back.
constexpr std::int32_t kSuccess = 0;

}  // namespace

Logic::Logic() noexcept = default;
Logic::~Logic() = default;
// Releases nothing and marks nothing, so it may be called twice or not at all, and the object
// works the same afterwards.
void Logic::Dispose() noexcept {}

// Const speaks of the Logic object alone: the image is the caller's memory, and it is written in
// place through the span.
std::int32_t Logic::UpdateSystemSettings(std::span<std::uint8_t> VornUserConfig,
                                         const ZelkSysConfig& sysSettings) const {
  detail::facade::update_system_settings(VornUserConfig, sysSettings);
  return kSuccess;
}

std::int32_t Logic::GetSystemSettings(std::span<const std::uint8_t> VornUserConfig,
                                      ZelkSysConfig& sysSettings) const {
  detail::facade::get_system_settings(VornUserConfig, sysSettings);
  return kSuccess;
}

std::int32_t Logic::UpdateGlidonSettings(std::span<std::uint8_t> VornUserConfig,
                                         const ZelkGlidonConfig& glidonSettings) const {
  detail::facade::update_glidon_settings(VornUserConfig, glidonSettings);
  return kSuccess;
}

// Takes two images where UpdateGlidonSettings takes one, so a caller that reads back what it wrote
// must also have the VornFaConfig image at hand. Both are read-only here.
std::int32_t Logic::GetGlidonSettings(std::span<const std::uint8_t> VornUserConfig,
                                      std::span<const std::uint8_t> VornFaConfig,
                                      ZelkGlidonConfig& glidonSettings) const {
  detail::facade::get_glidon_settings(VornUserConfig, VornFaConfig, glidonSettings);
  return kSuccess;
}

std::int32_t Logic::GetExtVars(std::span<const std::uint8_t> VornUserConfig,
                               std::span<const std::uint8_t> VornFaConfig, ZelkExtVars& extVars) const {
  detail::facade::get_ext_vars(VornUserConfig, VornFaConfig, extVars);
  return kSuccess;
}

// The link parameters go in one direction: GetTavelLayout has no output for them, so a caller that
// needs them later must keep its own copy.
std::int32_t Logic::UpdateTavelLayout(std::span<std::uint8_t> VornUserConfig,
                                      const ZelkTavelLayoutBase& basicInfo,
                                      std::span<const ZelkTavelGridPosition> layoutInfo,
                                      std::span<const ZelkTavelLinkParams> tavelLinkInfo) const {
  detail::facade::update_tavel_layout(VornUserConfig, basicInfo, layoutInfo, tavelLinkInfo);
  return kSuccess;
}

std::int32_t Logic::GetTavelLayout(std::span<const std::uint8_t> VornUserConfig,
                                   ZelkTavelLayoutBase& basicInfo,
                                   std::vector<ZelkTavelGridPosition>& layoutInfo) const {
  detail::facade::get_tavel_layout(VornUserConfig, basicInfo, layoutInfo);
  return kSuccess;
}

std::int32_t Logic::FinalizeUserSettings(std::span<std::uint8_t> VornUserConfig, double tavelSize) const {
  detail::facade::finalize_user_settings(VornUserConfig, tavelSize);
  return kSuccess;
}

// The codes may be a view of the image being written. The span is passed on as it came, without a
// copy, so handling that overlap is left to the operation behind this call.
std::int32_t Logic::UpdateFeedbackSettings(std::span<std::uint8_t> VornUserConfig,
                                           std::span<const std::int32_t> feedbackAry) const {
  detail::facade::update_feedback_settings(VornUserConfig, feedbackAry);
  return kSuccess;
}

std::int32_t Logic::GetFeedbackSettings(std::span<const std::uint8_t> VornUserConfig,
                                        std::vector<std::int32_t>& feedbackAry) const {
  detail::facade::get_feedback_settings(VornUserConfig, feedbackAry);
  return kSuccess;
}

// The count travels apart from the records and is not compared with them here. By the rule of
// read_by_count, a count of 2 with five records looks at the first two, a count of 0 or below at
// none, and a count of 3 with two records is refused before any is read.
std::int32_t Logic::UpdateTrajectorySettings(std::span<std::uint8_t> VornUserConfig,
                                             std::int32_t trajectoryCount,
                                             std::span<const ZelkTrajectoryData> trajectoryData) const {
  detail::facade::update_trajectories(detail::facade::kTrajectories, VornUserConfig, trajectoryCount,
                                      trajectoryData);
  return kSuccess;
}

// Differs from UpdateTrajectorySettings only in the table description it hands over, so a change
// to the shared operation reaches both layouts.
std::int32_t Logic::UpdateTrajectorySettingsV113(std::span<std::uint8_t> VornUserConfig,
                                                 std::int32_t trajectoryCount,
                                                 std::span<const ZelkTrajectoryData> trajectoryData) const {
  detail::facade::update_trajectories(detail::facade::kTrajectoriesV113, VornUserConfig, trajectoryCount,
                                      trajectoryData);
  return kSuccess;
}

// The image does not choose the layout; the method does. A table written by
// UpdateTrajectorySettings is to be read here, and one written by the V113 method by its V113
// partner.
std::int32_t Logic::GetTrajectorySettings(std::span<const std::uint8_t> VornUserConfig,
                                          std::vector<ZelkTrajectoryData>& trajectoryData) const {
  detail::facade::get_trajectories(detail::facade::kTrajectories, VornUserConfig, trajectoryData);
  return kSuccess;
}

std::int32_t Logic::GetTrajectorySettingsV113(std::span<const std::uint8_t> VornUserConfig,
                                              std::vector<ZelkTrajectoryData>& trajectoryData) const {
  detail::facade::get_trajectories(detail::facade::kTrajectoriesV113, VornUserConfig, trajectoryData);
  return kSuccess;
}

// There is a span for each of the seven axes, and pointCount is given separately instead of being
// taken from their sizes; it is passed on without a comparison. No table description is handed
// over, and this class has no V113 form of the call.
std::int32_t Logic::UpdateTrajectoryAxes(std::span<std::uint8_t> VornUserConfig,
                                         const ZelkTrajectoryData& trajectory,
                                         const std::array<std::span<const double>, 7>& axisValues,
                                         std::size_t pointCount) const {
  detail::facade::update_trajectory_axes(VornUserConfig, trajectory, axisValues, pointCount);
  return kSuccess;
}

// Returns the operation's own number instead of a status, so a 0 from here must not be read as
// kSuccess. The values go into spans the caller has already sized, which cannot grow as the
// vectors of the other Gets can.
std::size_t Logic::GetTrajectoryAxes(std::span<const std::uint8_t> VornUserConfig, std::int32_t trajectory,
                                     const std::array<std::span<double>, 7>& axisValues) const {
  return detail::facade::get_trajectory_axes(VornUserConfig, trajectory, axisValues);
}

// Length is treated differently from trajectories: a cam with more points than the pool holds is
// not refused for that, but meets the pool-full stop and has none of its values stored.
std::int32_t Logic::UpdateCamSettings(std::span<std::uint8_t> VornUserConfig, std::int32_t camCount,
                                      std::span<const ZelkCamData> camData) const {
  detail::facade::update_cams(detail::facade::kCams, VornUserConfig, camCount, camData);
  return kSuccess;
}

std::int32_t Logic::UpdateCamSettingsV113(std::span<std::uint8_t> VornUserConfig, std::int32_t camCount,
                                          std::span<const ZelkCamData> camData) const {
  detail::facade::update_cams(detail::facade::kCamsV113, VornUserConfig, camCount, camData);
  return kSuccess;
}

// Shares its operation with GetCamSettingsV113; kCams alone makes it read the layout that
// UpdateCamSettings writes.
std::int32_t Logic::GetCamSettings(std::span<const std::uint8_t> VornUserConfig,
                                   std::vector<ZelkCamData>& camData) const {
  detail::facade::get_cams(detail::facade::kCams, VornUserConfig, camData);
  return kSuccess;
}

std::int32_t Logic::GetCamSettingsV113(std::span<const std::uint8_t> VornUserConfig,
                                       std::vector<ZelkCamData>& camData) const {
  detail::facade::get_cams(detail::facade::kCamsV113, VornUserConfig, camData);
  return kSuccess;
}

}  // namespace zelk
