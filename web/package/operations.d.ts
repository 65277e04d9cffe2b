// Written by zelk_generate_headers from zelk/operations.def: edit that and regenerate
// (cmake --build --preset default --target zelk_regenerate_headers), never this file.
import type {
  ZelkCamData, ZelkExtVars, ZelkGlidonConfig, ZelkSysConfig, ZelkTavelGridPosition, ZelkTavelLayoutBase,
  ZelkTavelLinkParams, ZelkTrajectoryData,
} from "./records.js";
import type { RecordInput } from "./zelk.js";

/** The library's operations, each under its name in camel case. Images are the caller's arrays, changed in
 * place by the Updates; a Get returns what it reads. */
export interface Operations {
  /**
   * Stores the system settings in the user configuration image.
   *
   * XScanMode, SysUpdatePeriod and nCycles are not stored; an EIPAddress of fewer than four entries is stored
   *   as four zeros, one of more as its first four.
   * @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
   * @param sysSettings the settings
   * @returns 0
   */
  updateSystemSettings(VornUserConfig: Uint8Array, sysSettings: RecordInput<ZelkSysConfig>): number;
  /**
   * Reads the system settings of the user configuration image.
   *
   * XScanMode is set to 3; SysUpdatePeriod and nCycles keep the values they had.
   * @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
   * @returns the settings
   */
  getSystemSettings(VornUserConfig: Uint8Array): ZelkSysConfig;
  /**
   * Stores the settings shared by all movers in the user configuration image.
   *
   * GlidonType goes into every mover slot; the read-only fields (MaxXYSpeedRO, MaxXYAccelRO,
   *   DefaultXYSpeedRO, DefaultXYAccelRO) are not read.
   * @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
   * @param glidonSettings the settings
   * @returns 0
   */
  updateGlidonSettings(VornUserConfig: Uint8Array, glidonSettings: RecordInput<ZelkGlidonConfig>): number;
  /**
   * Reads the settings shared by all movers, with the limits that the factory image gives.
   *
   * MaxXYSpeedRO and MaxXYAccelRO come from the factory image.
   * @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
   * @param VornFaConfig the factory configuration image, at least ZelkFCSize bytes
   * @returns the settings
   */
  getGlidonSettings(VornUserConfig: Uint8Array, VornFaConfig: Uint8Array): ZelkGlidonConfig;
  /**
   * Reads the tile size and the mover sizes per shape from the factory image.
   *
   * VornUserConfig is never read but must still hold a whole user image.
   * @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
   * @param VornFaConfig the factory configuration image, at least ZelkFCSize bytes
   * @returns the sizes
   */
  getExtVars(VornUserConfig: Uint8Array, VornFaConfig: Uint8Array): ZelkExtVars;
  /**
   * Stores the tile layout: its header, each tile's grid position and each tile's link record.
   *
   * A tavelCount of 0 or below stores the count, clears the grid and the link records and reads neither
   *   sequence.
   * @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
   * @param basicInfo the layout's header; tavelCount tiles, at most MAXTILE
   * @param layoutInfo the tiles' grid positions, at least tavelCount of them
   * @param tavelLinkInfo the tiles' link records, at least tavelCount of them
   * @returns 0
   */
  updateTavelLayout(
    VornUserConfig: Uint8Array,
    basicInfo: RecordInput<ZelkTavelLayoutBase>,
    layoutInfo: ArrayLike<RecordInput<ZelkTavelGridPosition>> | null,
    tavelLinkInfo: ArrayLike<RecordInput<ZelkTavelLinkParams>> | null,
  ): number;
  /**
   * Reads the tile layout: its header and one grid position per stored tile.
   *
   * Each tile's master node and zone ids are derived from the link records.
   * @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
   * @returns basicInfo: the header
   * @returns layoutInfo: the stored tiles
   */
  getTavelLayout(
    VornUserConfig: Uint8Array,
  ): { basicInfo: ZelkTavelLayoutBase; layoutInfo: ZelkTavelGridPosition[] };
  /**
   * Computes and stores the movers' initial positions from the tile layout, the stored movers and the tile
   *   size, and marks the image finalized.
   *
   * One mover per tile, or four per tile; a stored mover count of 0 or below places nothing.
   * @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
   * @param tavelSize the tile size in metres (tavelSize of GetExtVars)
   * @returns 0
   */
  finalizeUserSettings(VornUserConfig: Uint8Array, tavelSize: number): number;
  /**
   * Stores the feedback list: its codes and their number.
   * @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
   * @param feedbackAry the codes, at most MAXERRCODEBATCH
   * @returns 0
   */
  updateFeedbackSettings(VornUserConfig: Uint8Array, feedbackAry: ArrayLike<number> | null): number;
  /**
   * Reads the feedback list.
   * @param VornUserConfig the user configuration image, at least ZelkUCSize bytes
   * @returns the stored codes
   */
  getFeedbackSettings(VornUserConfig: Uint8Array): number[];
  /**
   * Writes a trajectory table: the count, one descriptor per trajectory and each active axis's values in the
   *   point pool.
   *
   * A count of 0 or below stores no record. A full pool is not an error: the stored count is cut to the
   *   records that fit.
   * @param VornUserConfig the trajectory table image, at least ZelkTrajSize bytes
   * @param trajectoryCount how many of trajectoryData to store, at most MAXTRAJNUM
   * @param trajectoryData the trajectories, at least trajectoryCount of them
   * @returns 0
   */
  updateTrajectorySettings(
    VornUserConfig: Uint8Array,
    trajectoryCount: number,
    trajectoryData: ArrayLike<RecordInput<ZelkTrajectoryData>> | null,
  ): number;
  /**
   * As updateTrajectorySettings, into the trajectory block of a v1.13 combined image.
   *
   * The image must hold at least its trajectory block.
   * @param VornUserConfig the v1.13 combined image: a leading block, a trajectory table and a cam table
   * @param trajectoryCount how many of trajectoryData to store, at most MAXTRAJNUM
   * @param trajectoryData the trajectories, at least trajectoryCount of them
   * @returns 0
   */
  updateTrajectorySettingsV113(
    VornUserConfig: Uint8Array,
    trajectoryCount: number,
    trajectoryData: ArrayLike<RecordInput<ZelkTrajectoryData>> | null,
  ): number;
  /**
   * Reads every stored trajectory, its points from the pool, in table order.
   *
   * A table that breaks its layout (a count outside 0 to MAXTRAJNUM, a block run outside the pool, two runs
   *   that share a block, ...) is refused before anything is allocated.
   * @param VornUserConfig the trajectory table image, at least ZelkTrajSize bytes
   * @returns new records, in table order
   */
  getTrajectorySettings(VornUserConfig: Uint8Array): ZelkTrajectoryData[];
  /**
   * As getTrajectorySettings, from the trajectory block of a v1.13 combined image.
   *
   * The image must hold at least its trajectory block.
   * @param VornUserConfig the v1.13 combined image: a leading block, a trajectory table and a cam table
   * @returns new records, in table order
   */
  getTrajectorySettingsV113(VornUserConfig: Uint8Array): ZelkTrajectoryData[];
  /**
   * Writes a cam table: the count, one descriptor per cam and its values in the point pool.
   *
   * The count and a full pool are treated as by updateTrajectorySettings.
   * @param VornUserConfig the cam table image, at least ZelkCamSize bytes
   * @param camCount how many of camData to store, at most MAXTRAJNUM
   * @param camData the cams, at least camCount of them
   * @returns 0
   */
  updateCamSettings(
    VornUserConfig: Uint8Array,
    camCount: number,
    camData: ArrayLike<RecordInput<ZelkCamData>> | null,
  ): number;
  /**
   * As updateCamSettings, into the cam block of a v1.13 combined image.
   * @param VornUserConfig the v1.13 combined image: a leading block, a trajectory table and a cam table
   * @param camCount how many of camData to store, at most MAXTRAJNUM
   * @param camData the cams, at least camCount of them
   * @returns 0
   */
  updateCamSettingsV113(
    VornUserConfig: Uint8Array,
    camCount: number,
    camData: ArrayLike<RecordInput<ZelkCamData>> | null,
  ): number;
  /**
   * Reads every stored cam, its values from the pool, in table order.
   *
   * A table that breaks its layout is refused before anything is allocated.
   * @param VornUserConfig the cam table image, at least ZelkCamSize bytes
   * @returns new records, in table order
   */
  getCamSettings(VornUserConfig: Uint8Array): ZelkCamData[];
  /**
   * As getCamSettings, from the cam block of a v1.13 combined image.
   * @param VornUserConfig the v1.13 combined image: a leading block, a trajectory table and a cam table
   * @returns new records, in table order
   */
  getCamSettingsV113(VornUserConfig: Uint8Array): ZelkCamData[];
  /**
   * Writes a table of one trajectory whose points come as one array per axis.
   *
   * The array path, for tools that plot or analyse whole tables: the trajectory's trajPoints and the inactive
   *   axes' arrays are not read.
   * @param VornUserConfig the trajectory table image, at least ZelkTrajSize bytes
   * @param trajectory the trajectory's descriptor fields (trajPoints not read)
   * @param axisValues one array per axis, axis a at index a, each active one of at least pointCount values
   * @param pointCount the number of points, at most the pool's values
   * @returns 0
   */
  updateTrajectoryAxes(
    VornUserConfig: Uint8Array,
    trajectory: RecordInput<ZelkTrajectoryData>,
    axisValues: ArrayLike<Float64Array | null>,
    pointCount: number,
  ): number;
  /**
   * Reads one stored trajectory into one array per axis.
   *
   * An axis the trajectory does not store reads as 0.0; an array left out is skipped; on failure no array is
   *   written.
   * @param VornUserConfig the trajectory table image, at least ZelkTrajSize bytes
   * @param trajectory the trajectory's place in the table, from 0
   * @returns one array per axis, axis a at index a, each left out or with room for every point
   */
  getTrajectoryAxes(VornUserConfig: Uint8Array, trajectory: number): Float64Array[];
  getTrajectoryAxes(
    VornUserConfig: Uint8Array,
    trajectory: number,
    into: ArrayLike<Float64Array | null>,
  ): (Float64Array | null)[];
  /**
   * Loads the native library that a path names into the process.
   *
   * Characters outside ASCII reach the loader as ?; a path that names no regular file is refused before the
   *   loader is called; a failed load is not reported.
   * @param path the library's path
   */
  initializeLibrary(path: string): void;
}
