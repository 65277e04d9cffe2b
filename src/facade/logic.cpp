// Logic forwards each operation to its subsystem after the calling contract's
// first step: every image buffer must hold its whole image.

#include "zelk/facade/logic.hpp"

#include "image/checks.hpp"
#include "image/image_layouts.hpp"
#include "motion_tables/motion_tables.hpp"
#include "user_image/user_image.hpp"

namespace zelk {
namespace {

constexpr std::int32_t kSuccess = 0;
constexpr const char* kImage = detail::kImageParameter;
constexpr const char* kFactory = "VornFaConfig";

template <class Byte>
void require_user_image(const char* operation, std::span<Byte> image) {
  detail::require_image(operation, kImage, image, detail::user_config::size, "a user configuration image");
}

template <class Byte>
void require_factory_image(const char* operation, std::span<Byte> image) {
  detail::require_image(operation, kFactory, image, detail::factory_config::size,
                        "a factory configuration image");
}

template <class Byte>
void require_table(const char* operation, std::span<Byte> image, const detail::MotionTableLayout& table,
                   const char* what) {
  detail::require_image(operation, kImage, image, table.buffer_size, what);
}

constexpr const char* kTrajImage = "a trajectory table image";
constexpr const char* kCamImage = "a cam table image";
constexpr const char* kV113TrajImage = "a v1.13 combined image through its trajectory block";
constexpr const char* kV113Image = "a v1.13 combined image";

}  // namespace

Logic::Logic() noexcept = default;
Logic::~Logic() = default;
void Logic::Dispose() noexcept {}

std::int32_t Logic::UpdateSystemSettings(std::span<std::uint8_t> VornUserConfig,
                                         const ZelkSysConfig& sysSettings) const {
  require_user_image("UpdateSystemSettings", VornUserConfig);
  detail::user_image::update_system_settings(VornUserConfig, sysSettings);
  return kSuccess;
}

std::int32_t Logic::GetSystemSettings(std::span<const std::uint8_t> VornUserConfig,
                                      ZelkSysConfig& sysSettings) const {
  require_user_image("GetSystemSettings", VornUserConfig);
  detail::user_image::get_system_settings(VornUserConfig, sysSettings);
  return kSuccess;
}

std::int32_t Logic::UpdateGlidonSettings(std::span<std::uint8_t> VornUserConfig,
                                         const ZelkGlidonConfig& glidonSettings) const {
  require_user_image("UpdateGlidonSettings", VornUserConfig);
  detail::user_image::update_glidon_settings(VornUserConfig, glidonSettings);
  return kSuccess;
}

std::int32_t Logic::GetGlidonSettings(std::span<const std::uint8_t> VornUserConfig,
                                      std::span<const std::uint8_t> VornFaConfig,
                                      ZelkGlidonConfig& glidonSettings) const {
  require_user_image("GetGlidonSettings", VornUserConfig);
  require_factory_image("GetGlidonSettings", VornFaConfig);
  detail::user_image::get_glidon_settings(VornUserConfig, VornFaConfig, glidonSettings);
  return kSuccess;
}

std::int32_t Logic::GetExtVars(std::span<const std::uint8_t> VornUserConfig,
                               std::span<const std::uint8_t> VornFaConfig, ZelkExtVars& extVars) const {
  // The user image is not read, but a caller who passes a short one has a bug.
  require_user_image("GetExtVars", VornUserConfig);
  require_factory_image("GetExtVars", VornFaConfig);
  detail::user_image::get_ext_vars(VornFaConfig, extVars);
  return kSuccess;
}

std::int32_t Logic::UpdateTavelLayout(std::span<std::uint8_t> VornUserConfig,
                                      const ZelkTavelLayoutBase& basicInfo,
                                      std::span<const ZelkTavelGridPosition> layoutInfo,
                                      std::span<const ZelkTavelLinkParams> tavelLinkInfo) const {
  require_user_image("UpdateTavelLayout", VornUserConfig);
  detail::user_image::update_tavel_layout(VornUserConfig, basicInfo, layoutInfo, tavelLinkInfo);
  return kSuccess;
}

std::int32_t Logic::GetTavelLayout(std::span<const std::uint8_t> VornUserConfig,
                                   ZelkTavelLayoutBase& basicInfo,
                                   std::vector<ZelkTavelGridPosition>& layoutInfo) const {
  require_user_image("GetTavelLayout", VornUserConfig);
  detail::user_image::get_tavel_layout(VornUserConfig, basicInfo, layoutInfo);
  return kSuccess;
}

std::int32_t Logic::FinalizeUserSettings(std::span<std::uint8_t> VornUserConfig, double tavelSize) const {
  require_user_image("FinalizeUserSettings", VornUserConfig);
  detail::user_image::finalize_user_settings(VornUserConfig, tavelSize);
  return kSuccess;
}

std::int32_t Logic::UpdateFeedbackSettings(std::span<std::uint8_t> VornUserConfig,
                                           std::span<const std::int32_t> feedbackAry) const {
  require_user_image("UpdateFeedbackSettings", VornUserConfig);
  detail::user_image::update_feedback_settings(VornUserConfig, feedbackAry);
  return kSuccess;
}

std::int32_t Logic::GetFeedbackSettings(std::span<const std::uint8_t> VornUserConfig,
                                        std::vector<std::int32_t>& feedbackAry) const {
  require_user_image("GetFeedbackSettings", VornUserConfig);
  detail::user_image::get_feedback_settings(VornUserConfig, feedbackAry);
  return kSuccess;
}

std::int32_t Logic::UpdateTrajectorySettings(std::span<std::uint8_t> VornUserConfig,
                                             std::int32_t trajectoryCount,
                                             std::span<const ZelkTrajectoryData> trajectoryData) const {
  constexpr const char* op = "UpdateTrajectorySettings";
  require_table(op, VornUserConfig, detail::traj_table, kTrajImage);
  detail::motion_tables::update_trajectories(op, detail::traj_table, VornUserConfig, trajectoryCount,
                                             trajectoryData);
  return kSuccess;
}

std::int32_t Logic::UpdateTrajectorySettingsV113(std::span<std::uint8_t> VornUserConfig,
                                                 std::int32_t trajectoryCount,
                                                 std::span<const ZelkTrajectoryData> trajectoryData) const {
  constexpr const char* op = "UpdateTrajectorySettingsV113";
  require_table(op, VornUserConfig, detail::traj_table_v113, kV113TrajImage);
  detail::motion_tables::update_trajectories(op, detail::traj_table_v113, VornUserConfig, trajectoryCount,
                                             trajectoryData);
  return kSuccess;
}

std::int32_t Logic::GetTrajectorySettings(std::span<const std::uint8_t> VornUserConfig,
                                          std::vector<ZelkTrajectoryData>& trajectoryData) const {
  constexpr const char* op = "GetTrajectorySettings";
  require_table(op, VornUserConfig, detail::traj_table, kTrajImage);
  detail::motion_tables::get_trajectories(op, detail::traj_table, VornUserConfig, trajectoryData);
  return kSuccess;
}

std::int32_t Logic::GetTrajectorySettingsV113(std::span<const std::uint8_t> VornUserConfig,
                                              std::vector<ZelkTrajectoryData>& trajectoryData) const {
  constexpr const char* op = "GetTrajectorySettingsV113";
  require_table(op, VornUserConfig, detail::traj_table_v113, kV113TrajImage);
  detail::motion_tables::get_trajectories(op, detail::traj_table_v113, VornUserConfig, trajectoryData);
  return kSuccess;
}

std::int32_t Logic::UpdateCamSettings(std::span<std::uint8_t> VornUserConfig, std::int32_t camCount,
                                      std::span<const ZelkCamData> camData) const {
  constexpr const char* op = "UpdateCamSettings";
  require_table(op, VornUserConfig, detail::cam_table, kCamImage);
  detail::motion_tables::update_cams(op, detail::cam_table, VornUserConfig, camCount, camData);
  return kSuccess;
}

std::int32_t Logic::UpdateCamSettingsV113(std::span<std::uint8_t> VornUserConfig, std::int32_t camCount,
                                          std::span<const ZelkCamData> camData) const {
  constexpr const char* op = "UpdateCamSettingsV113";
  require_table(op, VornUserConfig, detail::cam_table_v113, kV113Image);
  detail::motion_tables::update_cams(op, detail::cam_table_v113, VornUserConfig, camCount, camData);
  return kSuccess;
}

std::int32_t Logic::GetCamSettings(std::span<const std::uint8_t> VornUserConfig,
                                   std::vector<ZelkCamData>& camData) const {
  constexpr const char* op = "GetCamSettings";
  require_table(op, VornUserConfig, detail::cam_table, kCamImage);
  detail::motion_tables::get_cams(op, detail::cam_table, VornUserConfig, camData);
  return kSuccess;
}

std::int32_t Logic::GetCamSettingsV113(std::span<const std::uint8_t> VornUserConfig,
                                       std::vector<ZelkCamData>& camData) const {
  constexpr const char* op = "GetCamSettingsV113";
  require_table(op, VornUserConfig, detail::cam_table_v113, kV113Image);
  detail::motion_tables::get_cams(op, detail::cam_table_v113, VornUserConfig, camData);
  return kSuccess;
}

}  // namespace zelk
