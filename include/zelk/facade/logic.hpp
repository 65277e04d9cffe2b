// Logic: the stateless facade through which every zelk operation is reached.
//
// Each operation works in place on the caller's image buffer, returns the
// status 0 and raises zelk::missing_argument, zelk::out_of_range,
// zelk::negative_length or std::bad_alloc on failure. A failing operation
// leaves every buffer and every record or sequence it was given unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "zelk/export.h"
#include "zelk/motion_tables/records.hpp"
#include "zelk/user_image/records.hpp"

namespace zelk {

class ZELK_API Logic {
 public:
  Logic() noexcept;
  ~Logic();
  Logic(const Logic&) noexcept = default;
  Logic& operator=(const Logic&) noexcept = default;

  // Releases nothing: a disposed Logic works exactly as before.
  void Dispose() noexcept;

  // Loads the native library that `path` names into the process. Characters
  // outside ASCII reach the loader as "?", and the path ends at a U+0000. A
  // failed load is not reported. An empty path, one longer than the
  // platform's (PATH_MAX or MAX_PATH less its terminating zero, in bytes) and
  // one that names no regular file (a directory, a FIFO, a device; a link is
  // followed) raise out_of_range before the loader is called.
  static void InitializeLibrary(std::u16string_view path);
  static void InitializeLibrary(const char16_t* path);  // nullptr is the absent path

  // User configuration image: VornUserConfig holds at least ZelkUCSize bytes.
  std::int32_t UpdateSystemSettings(std::span<std::uint8_t> VornUserConfig,
                                    const ZelkSysConfig& sysSettings) const;
  std::int32_t UpdateGlidonSettings(std::span<std::uint8_t> VornUserConfig,
                                    const ZelkGlidonConfig& glidonSettings) const;
  std::int32_t UpdateTavelLayout(std::span<std::uint8_t> VornUserConfig, const ZelkTavelLayoutBase& basicInfo,
                                 std::span<const ZelkTavelGridPosition> layoutInfo,
                                 std::span<const ZelkTavelLinkParams> tavelLinkInfo) const;
  std::int32_t UpdateFeedbackSettings(std::span<std::uint8_t> VornUserConfig,
                                      std::span<const std::int32_t> feedbackAry) const;
  std::int32_t FinalizeUserSettings(std::span<std::uint8_t> VornUserConfig, double tavelSize) const;

  std::int32_t GetSystemSettings(std::span<const std::uint8_t> VornUserConfig,
                                 ZelkSysConfig& sysSettings) const;
  // VornFaConfig holds at least ZelkFCSize bytes.
  std::int32_t GetGlidonSettings(std::span<const std::uint8_t> VornUserConfig,
                                 std::span<const std::uint8_t> VornFaConfig,
                                 ZelkGlidonConfig& glidonSettings) const;
  std::int32_t GetTavelLayout(std::span<const std::uint8_t> VornUserConfig, ZelkTavelLayoutBase& basicInfo,
                              std::vector<ZelkTavelGridPosition>& layoutInfo) const;
  std::int32_t GetFeedbackSettings(std::span<const std::uint8_t> VornUserConfig,
                                   std::vector<std::int32_t>& feedbackAry) const;
  // VornUserConfig is never read but must still hold a whole user image.
  std::int32_t GetExtVars(std::span<const std::uint8_t> VornUserConfig,
                          std::span<const std::uint8_t> VornFaConfig, ZelkExtVars& extVars) const;

  // Trajectory table image (ZelkTrajSize bytes), or the v1.13 combined image
  // for the V113 operations (at least through its trajectory block: up to
  // the offset of "cam_block.cam_count").
  std::int32_t UpdateTrajectorySettings(std::span<std::uint8_t> VornUserConfig, std::int32_t trajectoryCount,
                                        std::span<const ZelkTrajectoryData> trajectoryData) const;
  std::int32_t UpdateTrajectorySettingsV113(std::span<std::uint8_t> VornUserConfig,
                                            std::int32_t trajectoryCount,
                                            std::span<const ZelkTrajectoryData> trajectoryData) const;
  std::int32_t GetTrajectorySettings(std::span<const std::uint8_t> VornUserConfig,
                                     std::vector<ZelkTrajectoryData>& trajectoryData) const;
  std::int32_t GetTrajectorySettingsV113(std::span<const std::uint8_t> VornUserConfig,
                                         std::vector<ZelkTrajectoryData>& trajectoryData) const;

  // The array path, for tools that plot or analyse whole tables: one
  // trajectory of a trajectory table image as one array of values per axis
  // (axis a at index a), with no Zelk7DofData per point.
  //
  // Writes a table of the one trajectory `trajectory`, whose trajPoints is not
  // read, with pointCount points from index 0 of each active axis's array, as
  // UpdateTrajectorySettings writes it from points; the other arrays are not
  // read. A pointCount above the pool's 1835008 values, or an active axis's
  // array shorter than pointCount, raises out_of_range naming it.
  std::int32_t UpdateTrajectoryAxes(std::span<std::uint8_t> VornUserConfig,
                                    const ZelkTrajectoryData& trajectory,
                                    const std::array<std::span<const double>, 7>& axisValues,
                                    std::size_t pointCount) const;
  // Reads stored trajectory `trajectory` (from 0) into the arrays: each with
  // storage gets the axis's value of every point (0.0 on an axis that is not
  // stored) and must have room for them; one without (std::span{}) is
  // skipped. Gives the number of points. A trajectory the table does not hold,
  // an array with too little room or one that overlaps the image raises
  // out_of_range, and no array is written.
  std::size_t GetTrajectoryAxes(std::span<const std::uint8_t> VornUserConfig, std::int32_t trajectory,
                                const std::array<std::span<double>, 7>& axisValues) const;

  // Cam table image (ZelkCamSize bytes), or the v1.13 combined image for the
  // V113 operations (8541684 bytes).
  std::int32_t UpdateCamSettings(std::span<std::uint8_t> VornUserConfig, std::int32_t camCount,
                                 std::span<const ZelkCamData> camData) const;
  std::int32_t UpdateCamSettingsV113(std::span<std::uint8_t> VornUserConfig, std::int32_t camCount,
                                     std::span<const ZelkCamData> camData) const;
  std::int32_t GetCamSettings(std::span<const std::uint8_t> VornUserConfig,
                              std::vector<ZelkCamData>& camData) const;
  std::int32_t GetCamSettingsV113(std::span<const std::uint8_t> VornUserConfig,
                                  std::vector<ZelkCamData>& camData) const;
};

}  // namespace zelk
