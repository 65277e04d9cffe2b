/// @file
/// Logic: the stateless facade through which every zelk operation is reached.
///
/// Each operation works in place on the caller's image buffer, returns the
/// status 0 and raises zelk::missing_argument, zelk::out_of_range,
/// zelk::negative_length or std::bad_alloc on failure. A failing operation
/// leaves every buffer and every record or sequence it was given unchanged.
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

/// The facade of every operation on the images. It has no state: one Logic,
/// or many, may serve any number of images, and its operations are const.
///
/// Each operation returns the status 0 or raises; a failure leaves every image
/// and every record or sequence given unchanged. The exceptions' parameter()
/// names the parameter at fault ("VornUserConfig" also for a stored value
/// that breaks the image's layout). An image shorter than the whole image
/// (empty included) raises zelk::out_of_range naming it before any byte is
/// read or written.
class ZELK_API Logic {
 public:
  /// Makes a facade; there is nothing to set up.
  Logic() noexcept;
  /// Releases nothing: there is nothing to release.
  ~Logic();
  /// Copies the facade, which has no state to copy.
  Logic(const Logic&) noexcept = default;
  /// Copies the facade, which has no state to copy.
  /// @return this facade
  Logic& operator=(const Logic&) noexcept = default;

  /// Releases nothing: a disposed Logic works exactly as before.
  void Dispose() noexcept;

  /// Loads the native library that a path names into the process. Characters
  /// outside ASCII reach the loader as "?", and the path ends at a U+0000. A
  /// failed load is not reported.
  /// @param path the library's path
  /// @throws zelk::out_of_range for an empty path, one longer than the
  ///         platform's (PATH_MAX or MAX_PATH less its terminating zero, in
  ///         bytes) and one that names no regular file (a directory, a FIFO, a
  ///         device; a link is followed), before the loader is called
  static void InitializeLibrary(std::u16string_view path);
  /// @copybrief InitializeLibrary(std::u16string_view)
  /// As InitializeLibrary(std::u16string_view), for a zero-terminated path.
  /// @param path the library's path, ending at its U+0000
  /// @throws zelk::missing_argument for a null path
  /// @throws zelk::out_of_range as InitializeLibrary(std::u16string_view) raises it
  static void InitializeLibrary(const char16_t* path);

  /// Stores the system settings in the user configuration image.
  /// @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
  /// @param sysSettings the settings; an EIPAddress of fewer than four entries is stored as four
  ///        zeros, one of more as its first four
  /// @return 0
  /// @throws zelk::out_of_range for a short image
  std::int32_t UpdateSystemSettings(std::span<std::uint8_t> VornUserConfig,
                                    const ZelkSysConfig& sysSettings) const;
  /// Stores the settings shared by all movers in the user configuration image. The
  /// ...RO fields are not read.
  /// @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
  /// @param glidonSettings the settings; GlidonType goes into every mover slot
  /// @return 0
  /// @throws zelk::out_of_range for a short image
  std::int32_t UpdateGlidonSettings(std::span<std::uint8_t> VornUserConfig,
                                    const ZelkGlidonConfig& glidonSettings) const;
  /// Stores the tile layout: its header, each tile's grid position and each tile's link
  /// record. A basicInfo.tavelCount of 0 or below stores the count, clears the grid and the
  /// link records and reads neither sequence.
  /// @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
  /// @param basicInfo the layout's header; tavelCount tiles, at most MAXTILE (200)
  /// @param layoutInfo the tiles' grid positions, at least tavelCount of them
  /// @param tavelLinkInfo the tiles' link records, at least tavelCount of them
  /// @return 0
  /// @throws zelk::out_of_range for a short image, a tavelCount above 200, or a sequence
  ///         shorter than tavelCount
  std::int32_t UpdateTavelLayout(std::span<std::uint8_t> VornUserConfig, const ZelkTavelLayoutBase& basicInfo,
                                 std::span<const ZelkTavelGridPosition> layoutInfo,
                                 std::span<const ZelkTavelLinkParams> tavelLinkInfo) const;
  /// Stores the feedback list: its codes and their number.
  /// @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
  /// @param feedbackAry the codes, at most MAXERRCODEBATCH (7)
  /// @return 0
  /// @throws zelk::out_of_range for a short image or more than 7 codes
  std::int32_t UpdateFeedbackSettings(std::span<std::uint8_t> VornUserConfig,
                                      std::span<const std::int32_t> feedbackAry) const;
  /// Computes and stores the movers' initial positions from the tile layout, the
  /// stored movers and the tile size, and marks the image finalized. It places one mover
  /// per tile, or four per tile, and sets the marks that is_finalized() reads. A stored
  /// mover count of 0 or below places nothing.
  /// @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
  /// @param tavelSize the tile size in metres (ZelkExtVars::tavelSize of the factory image)
  /// @return 0
  /// @throws zelk::out_of_range for a short image or a stored mover count above MAXMOVER (150)
  std::int32_t FinalizeUserSettings(std::span<std::uint8_t> VornUserConfig, double tavelSize) const;

  /// Reads the system settings of the user configuration image. XScanMode is set to
  /// 3, SysUpdatePeriod and nCycles are left as they were.
  /// @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
  /// @param sysSettings receives the settings
  /// @return 0
  /// @throws zelk::out_of_range for a short image
  /// @throws std::bad_alloc when EIPAddress cannot be allocated
  std::int32_t GetSystemSettings(std::span<const std::uint8_t> VornUserConfig,
                                 ZelkSysConfig& sysSettings) const;
  /// Reads the settings shared by all movers, with the limits that the factory image gives.
  /// The ...RO fields come with them, two of which (MaxXYSpeedRO, MaxXYAccelRO) come
  /// from the factory image.
  /// @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
  /// @param VornFaConfig the factory configuration image, at least ZelkFCSize bytes
  /// @param glidonSettings receives the settings
  /// @return 0
  /// @throws zelk::out_of_range for a short image
  std::int32_t GetGlidonSettings(std::span<const std::uint8_t> VornUserConfig,
                                 std::span<const std::uint8_t> VornFaConfig,
                                 ZelkGlidonConfig& glidonSettings) const;
  /// Reads the tile layout: its header and one grid position per stored tile. The master
  /// node and zone ids are derived from the link records.
  /// @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
  /// @param basicInfo receives the header
  /// @param layoutInfo replaced by a new sequence of the stored tiles
  /// @return 0
  /// @throws zelk::out_of_range for a short image or a stored tile count above 200
  /// @throws zelk::negative_length for a stored tile count below 0
  /// @throws std::bad_alloc when the sequence cannot be allocated
  std::int32_t GetTavelLayout(std::span<const std::uint8_t> VornUserConfig, ZelkTavelLayoutBase& basicInfo,
                              std::vector<ZelkTavelGridPosition>& layoutInfo) const;
  /// Reads the feedback list.
  /// @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
  /// @param feedbackAry replaced by a new sequence of the stored codes
  /// @return 0
  /// @throws zelk::out_of_range for a short image or a stored count above 7
  /// @throws zelk::negative_length for a stored count below 0
  /// @throws std::bad_alloc when the sequence cannot be allocated
  std::int32_t GetFeedbackSettings(std::span<const std::uint8_t> VornUserConfig,
                                   std::vector<std::int32_t>& feedbackAry) const;
  /// Reads the tile size and the mover sizes per shape from the factory image.
  /// VornUserConfig is never read but must still hold a whole user image.
  /// @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
  /// @param VornFaConfig the factory configuration image, at least ZelkFCSize bytes
  /// @param extVars receives the sizes
  /// @return 0
  /// @throws zelk::out_of_range for a short image
  std::int32_t GetExtVars(std::span<const std::uint8_t> VornUserConfig,
                          std::span<const std::uint8_t> VornFaConfig, ZelkExtVars& extVars) const;

  /// Writes a trajectory table: the count, one descriptor per trajectory and each
  /// active axis's values in the point pool. A count of 0 or below stores no record (a
  /// negative count is stored as given). A full pool is not an error: the stored count
  /// is cut to the records that fit.
  /// @param VornUserConfig the trajectory table image, ZelkTrajSize bytes
  /// @param trajectoryCount how many of trajectoryData to store, at most MAXTRAJNUM (64)
  /// @param trajectoryData the trajectories, at least trajectoryCount of them
  /// @return 0
  /// @throws zelk::out_of_range for a short image, a count above 64, fewer records than
  ///         the count, or a trajectory of more than 1835008 points, before the table is touched
  std::int32_t UpdateTrajectorySettings(std::span<std::uint8_t> VornUserConfig, std::int32_t trajectoryCount,
                                        std::span<const ZelkTrajectoryData> trajectoryData) const;
  /// As UpdateTrajectorySettings, into the trajectory block of a v1.13 combined image.
  /// @param VornUserConfig the v1.13 combined image, at least through its trajectory block
  ///        (up to the offset of "cam_block.cam_count")
  /// @param trajectoryCount how many of trajectoryData to store, at most 64
  /// @param trajectoryData the trajectories, at least trajectoryCount of them
  /// @return 0
  /// @throws zelk::out_of_range as UpdateTrajectorySettings raises it
  std::int32_t UpdateTrajectorySettingsV113(std::span<std::uint8_t> VornUserConfig,
                                            std::int32_t trajectoryCount,
                                            std::span<const ZelkTrajectoryData> trajectoryData) const;
  /// Reads every stored trajectory, its points from the pool, in table order. A table that breaks its
  /// layout (a count outside 0 to 64, an axis outside 0 to 6, a block run outside the
  /// pool, two runs that share a block, ...) is refused before anything is allocated.
  /// @param VornUserConfig the trajectory table image, ZelkTrajSize bytes
  /// @param trajectoryData replaced by a new sequence of new records, in table order
  /// @return 0
  /// @throws zelk::out_of_range for a short image or a table that breaks its layout
  /// @throws zelk::negative_length for a stored count below 0
  /// @throws std::bad_alloc when the records cannot be allocated
  std::int32_t GetTrajectorySettings(std::span<const std::uint8_t> VornUserConfig,
                                     std::vector<ZelkTrajectoryData>& trajectoryData) const;
  /// As GetTrajectorySettings, from the trajectory block of a v1.13 combined image.
  /// @param VornUserConfig the v1.13 combined image, at least through its trajectory block
  /// @param trajectoryData replaced by a new sequence of new records, in table order
  /// @return 0
  /// @throws zelk::out_of_range, zelk::negative_length, std::bad_alloc as GetTrajectorySettings
  std::int32_t GetTrajectorySettingsV113(std::span<const std::uint8_t> VornUserConfig,
                                         std::vector<ZelkTrajectoryData>& trajectoryData) const;

  /// Writes a table of one trajectory whose points come as one array per axis.
  /// The array path, for tools that plot or analyse whole tables: writes a table of
  /// the one trajectory `trajectory`, whose trajPoints is not read, with pointCount
  /// points from index 0 of each active axis's array (axis a at index a), as
  /// UpdateTrajectorySettings writes it from points; the other arrays are not read.
  /// @param VornUserConfig the trajectory table image, ZelkTrajSize bytes
  /// @param trajectory the trajectory's descriptor fields (trajPoints ignored)
  /// @param axisValues one array per axis
  /// @param pointCount the number of points
  /// @return 0
  /// @throws zelk::out_of_range for a short image, a pointCount above the pool's 1835008
  ///         values, or an active axis's array shorter than pointCount, naming it
  std::int32_t UpdateTrajectoryAxes(std::span<std::uint8_t> VornUserConfig,
                                    const ZelkTrajectoryData& trajectory,
                                    const std::array<std::span<const double>, 7>& axisValues,
                                    std::size_t pointCount) const;
  /// Reads one stored trajectory into one array per axis. Stored trajectory
  /// `trajectory` is read into the arrays: each with storage gets the
  /// axis's value of every point (0.0 on an axis that is not stored); one without
  /// (std::span{}) is skipped. On failure no array is written.
  /// @param VornUserConfig the trajectory table image, ZelkTrajSize bytes
  /// @param trajectory the trajectory's place in the table, from 0
  /// @param axisValues one array per axis (axis a at index a), each empty or with room for
  ///        every point
  /// @return the trajectory's number of points
  /// @throws zelk::out_of_range for a short image, a trajectory the table does not hold, an
  ///         array with too little room or one that overlaps the image
  std::size_t GetTrajectoryAxes(std::span<const std::uint8_t> VornUserConfig, std::int32_t trajectory,
                                const std::array<std::span<double>, 7>& axisValues) const;

  /// Writes a cam table: the count, one descriptor per cam and its values in the point
  /// pool. The count and the full pool are treated as by UpdateTrajectorySettings.
  /// @param VornUserConfig the cam table image, ZelkCamSize bytes
  /// @param camCount how many of camData to store, at most MAXTRAJNUM (64)
  /// @param camData the cams, at least camCount of them
  /// @return 0
  /// @throws zelk::out_of_range for a short image, a count above 64 or fewer records than
  ///         the count, before the table is touched
  std::int32_t UpdateCamSettings(std::span<std::uint8_t> VornUserConfig, std::int32_t camCount,
                                 std::span<const ZelkCamData> camData) const;
  /// As UpdateCamSettings, into the cam block of a v1.13 combined image.
  /// @param VornUserConfig the v1.13 combined image, 8541684 bytes
  /// @param camCount how many of camData to store, at most 64
  /// @param camData the cams, at least camCount of them
  /// @return 0
  /// @throws zelk::out_of_range as UpdateCamSettings raises it
  std::int32_t UpdateCamSettingsV113(std::span<std::uint8_t> VornUserConfig, std::int32_t camCount,
                                     std::span<const ZelkCamData> camData) const;
  /// Reads every stored cam, its values from the pool, in table order. A table that breaks
  /// its layout is refused before anything is allocated.
  /// @param VornUserConfig the cam table image, ZelkCamSize bytes
  /// @param camData replaced by a new sequence of new records, in table order
  /// @return 0
  /// @throws zelk::out_of_range for a short image or a table that breaks its layout
  /// @throws zelk::negative_length for a stored count below 0
  /// @throws std::bad_alloc when the records cannot be allocated
  std::int32_t GetCamSettings(std::span<const std::uint8_t> VornUserConfig,
                              std::vector<ZelkCamData>& camData) const;
  /// As GetCamSettings, from the cam block of a v1.13 combined image.
  /// @param VornUserConfig the v1.13 combined image, 8541684 bytes
  /// @param camData replaced by a new sequence of new records, in table order
  /// @return 0
  /// @throws zelk::out_of_range, zelk::negative_length, std::bad_alloc as GetCamSettings
  std::int32_t GetCamSettingsV113(std::span<const std::uint8_t> VornUserConfig,
                                  std::vector<ZelkCamData>& camData) const;
};

}  // namespace zelk
