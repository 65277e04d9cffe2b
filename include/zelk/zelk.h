/** @file
 * ZelkLib's C ABI: every operation of zelk::Logic, for C and for bindings
 * (the .NET assembly calls these through P/Invoke). Plain C99: it includes only
 * <stddef.h>, <stdint.h> and zelk/export.h.
 *
 * @section zelk_h_status Status
 * Every function returns ZELK_OK (0) or a negative failure code, and
 * no exception ever leaves it. After a failure, zelk_last_error() gives the
 * library's message ("UpdateTavelLayout: tavelCount 201 exceeds the 200 tile
 * slots"), zelk_last_error_code() the code and zelk_last_error_parameter() the
 * name of the parameter whose value or content broke the rule. These belong
 * to the calling thread and stay valid until the next zelk_ call on it. The codes stand for the C++
 * operation's exceptions: zelk::missing_argument is ZELK_MISSING_ARGUMENT, zelk::out_of_range
 * ZELK_OUT_OF_RANGE, zelk::negative_length ZELK_NEGATIVE_LENGTH and
 * std::bad_alloc ZELK_OUT_OF_MEMORY, with the same message and parameter; the
 * parameter is named as this header names it ("VornUserConfig" also for a
 * stored value that breaks the image's layout).
 *
 * A failing call changes nothing: no image byte, no output record, no output
 * pointer. Every check runs before the first write.
 *
 * @section zelk_h_pointers Pointers and lengths
 * Every pointer parameter may be NULL. A NULL image, record,
 * sequence or output that the call needs is ZELK_MISSING_ARGUMENT; a sequence
 * of a count of 0 or below is not needed. A sequence inside a record
 * (description, trajPoints, camPoints) is needed whenever the record is: pass
 * a non-NULL pointer with length 0 for an empty one. Every length travels
 * with its pointer and counts elements, not bytes (bytes for images).
 *
 * Lengths: a call reads only the elements it uses, whatever the length says:
 * the whole image and no byte past it, the first `count` records of a
 * sequence, the first 200 bytes of a description, a path up to its U+0000.
 * A length above its limit (feedbackAryLength above ZELK_MAXERRCODEBATCH,
 * trajPointsLength and the array path's pointCount above the pool's 1835008
 * values, camPointsLength above INT32_MAX) and a count above its limit are ZELK_OUT_OF_RANGE before any
 * element is read, and compared as the numbers they are, up to SIZE_MAX.
 *
 * @section zelk_h_ownership Ownership and threads
 * The library keeps no pointer it is given beyond the call. Gets of
 * fixed-size results (settings, tile layout, feedback list) write into the
 * caller's storage. The trajectory and cam Gets hand out one list object that
 * the caller owns: its items and every array they point to stay valid, and
 * unchanged, until the caller passes the list to the matching _free, which
 * accepts NULL. A list is not tied to the image it was read from.
 *
 * The library has no state; calls on different threads may run at
 * once as long as they share no image, record or list that one of them writes.
 *
 * Calling convention: every function is __cdecl (ZELK_CALL), which only
 * 32-bit Windows distinguishes; P/Invoke names it CallingConvention.Cdecl.
 */
#ifndef ZELK_ZELK_H
#define ZELK_ZELK_H

#include <stddef.h>
#include <stdint.h>

#include "zelk/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/** The major version of this header; zelk_version() gives the library's. */
#define ZELK_VERSION_MAJOR 0
/** The minor version of this header. */
#define ZELK_VERSION_MINOR 1
/** The patch version of this header. */
#define ZELK_VERSION_PATCH 0
/** This header's version as one number: major * 10000 + minor * 100 + patch. */
#define ZELK_VERSION (ZELK_VERSION_MAJOR * 10000 + ZELK_VERSION_MINOR * 100 + ZELK_VERSION_PATCH)

/** Status: success. */
#define ZELK_OK 0
/** Status: a NULL that the call needs. */
#define ZELK_MISSING_ARGUMENT (-1)
/** Status: a short buffer or sequence, a count above a limit, a corrupt image. */
#define ZELK_OUT_OF_RANGE (-2)
/** Status: a count read from an image is below 0. */
#define ZELK_NEGATIVE_LENGTH (-3)
/** Status: a Get could not allocate its results. */
#define ZELK_OUT_OF_MEMORY (-4)
/** Status: anything else, a fault of the library. */
#define ZELK_UNEXPECTED (-5)

/* Image sizes in bytes. The v1.13 trajectory operations need the combined
 * image through its trajectory block, which ends where its cam block begins
 * (zelk_find_field(ZELK_IMAGE_V113, "cam_block.cam_count")'s offset); the
 * cam operations all of it. */
/** Bytes of the user configuration image (Vorn_Constants::ZelkUCSize). */
#define ZELK_UC_SIZE 244016
/** Bytes of the factory configuration image (Vorn_Constants::ZelkFCSize). */
#define ZELK_FC_SIZE 469704
/** Bytes of the trajectory table image (Vorn_Constants::ZelkTrajSize). */
#define ZELK_TRAJ_SIZE 7357960
/** Bytes of the cam table image (Vorn_Constants::ZelkCamSize). */
#define ZELK_CAM_SIZE 1062920
/** Bytes of the v1.13 combined image. */
#define ZELK_V113_SIZE 8541684

/* The published limits (ZELK_MAXTILE, ...) and the records (zelk_sys_config, ...),
 * written from the library's declaration of them. */
#include "zelk/zelk_records.h"

/** The version of the library that was loaded: a binding compares it with the
 * version it was built for.
 * @return ZELK_VERSION of the library */
ZELK_API int32_t ZELK_CALL zelk_version(void);

/** The message of the last failure on the calling thread.
 * @return the message, valid until the thread's next zelk_ call; "" before any failure */
ZELK_API const char* ZELK_CALL zelk_last_error(void);
/** The code of the last failure on the calling thread.
 * @return its status code; ZELK_OK before any failure */
ZELK_API int32_t ZELK_CALL zelk_last_error_code(void);
/** The parameter at fault in the last failure on the calling thread.
 * @return the parameter's name as this header spells it ("VornUserConfig",
 *         "basicInfo"), valid until the thread's next zelk_ call; "" before any
 *         failure and where no one parameter is at fault (ZELK_OUT_OF_MEMORY, ZELK_UNEXPECTED) */
ZELK_API const char* ZELK_CALL zelk_last_error_parameter(void);

/** One of the limits or image sizes of zelk::Vorn_Constants, by its name.
 * @param name the constant's name: "MAXTILE", "ZelkUCSize"
 * @param value receives its value
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL name or value;
 *         ZELK_OUT_OF_RANGE ("name") for a name it does not know */
ZELK_API int32_t ZELK_CALL zelk_constant(const char* name, int32_t* value);

/** The constant at `index` of zelk::Vorn_Constants, in declaration order. A
 * binding that lists them all stops at the first index that gives
 * ZELK_OUT_OF_RANGE.
 * @param index from 0
 * @param name receives its name, a static string
 * @param value receives its value
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL output;
 *         ZELK_OUT_OF_RANGE ("index") past the last constant */
ZELK_API int32_t ZELK_CALL zelk_constant_at(size_t index, const char** name, int32_t* value);

/* The field catalogue: where a field of an image lies, by the layout table's
 * name, with [i] for an array slot or record and .member for a member:
 * "glidon_type[3]", "tavel_link[3].config_words[127]",
 * "traj_desc[2].point_count", "point_pool[block][slot]". */
/* The image kinds (ZELK_IMAGE_USER, ...) and field types (ZELK_FIELD_INT32, ...)
 * are in zelk/zelk_records.h. */
/** One field of an image down to a value, as zelk::Field gives it. */
typedef struct zelk_field {
  size_t offset;       /**< from byte 0 of the image */
  size_t size;         /**< in bytes */
  int32_t type;        /**< ZELK_FIELD_... */
  int32_t interpreted; /**< 0 for a stretch that no operation reads or writes */
} zelk_field;

/** The field that `name` names in the catalogue of an image kind, as zelk::find_field().
 * @param kind ZELK_IMAGE_...
 * @param name the field's name: "glidon_type[3]", "tavel_link[3].config_words[127]"
 * @param field receives the field
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL name or field;
 *         ZELK_OUT_OF_RANGE for an unknown kind ("kind"), a name the catalogue
 *         does not hold or an index beyond its array */
ZELK_API int32_t ZELK_CALL zelk_find_field(int32_t kind, const char* name, zelk_field* field);

/** One member of a record struct, as zelk_record_layout() gives it. */
typedef struct zelk_member_layout {
  const char* name; /**< the member's name, a static string */
  size_t offset;    /**< its offset in the C struct, in bytes */
  size_t size;      /**< its size in the C struct, in bytes */
} zelk_member_layout;
/** The C layout of a record struct, for bindings that mirror the structs.
 * @param record the record's name: "ZelkSysConfig" for zelk_sys_config
 * @param index a declared field's place, from 0, in declaration order (a
 *        sequence's length member is not a declared field); read only with member
 * @param size receives the struct's size; may be NULL
 * @param member receives the field's name, offset and size; may be NULL
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL record; ZELK_OUT_OF_RANGE
 *         for an unknown record ("record") or, with member, an index beyond its
 *         fields ("index") */
ZELK_API int32_t ZELK_CALL zelk_record_layout(const char* record, size_t index, size_t* size,
                                              zelk_member_layout* member);

/** The result of a trajectory Get, owned by the caller until zelk_trajectory_list_free(). */
typedef struct zelk_trajectory_list zelk_trajectory_list;
/** The result of a cam Get, owned by the caller until zelk_cam_list_free(). */
typedef struct zelk_cam_list zelk_cam_list;

/* User configuration image: VornUserConfig holds at least ZELK_UC_SIZE bytes,
 * VornFaConfig (factory configuration image) at least ZELK_FC_SIZE. */
/** @copybrief zelk::Logic::UpdateSystemSettings
 * @param VornUserConfig the user configuration image
 * @param VornUserConfigLength its length in bytes, at least ZELK_UC_SIZE
 * @param sysSettings the settings; an EIPAddressLength below 4 stores four zeros, one above it the first four
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image or sysSettings; ZELK_OUT_OF_RANGE
 * ("VornUserConfig") for a short image (see @ref zelk_h_status)
 * @see zelk::Logic::UpdateSystemSettings */
ZELK_API int32_t ZELK_CALL zelk_update_system_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                       const zelk_sys_config* sysSettings);
/** @copybrief zelk::Logic::GetSystemSettings
 * @param VornUserConfig the user configuration image
 * @param VornUserConfigLength its length in bytes, at least ZELK_UC_SIZE
 * @param sysSettings receives the settings (EIPAddressLength 4)
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image or sysSettings; ZELK_OUT_OF_RANGE
 * ("VornUserConfig") for a short image (see @ref zelk_h_status)
 * @see zelk::Logic::GetSystemSettings */
ZELK_API int32_t ZELK_CALL zelk_get_system_settings(const uint8_t* VornUserConfig,
                                                    size_t VornUserConfigLength,
                                                    zelk_sys_config* sysSettings);

/** @copybrief zelk::Logic::UpdateGlidonSettings
 * @param VornUserConfig the user configuration image
 * @param VornUserConfigLength its length in bytes, at least ZELK_UC_SIZE
 * @param glidonSettings the settings
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image or glidonSettings; ZELK_OUT_OF_RANGE
 * ("VornUserConfig") for a short image (see @ref zelk_h_status)
 * @see zelk::Logic::UpdateGlidonSettings */
ZELK_API int32_t ZELK_CALL zelk_update_glidon_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                       const zelk_glidon_config* glidonSettings);
/** @copybrief zelk::Logic::GetGlidonSettings
 * @param VornUserConfig the user configuration image
 * @param VornUserConfigLength its length in bytes, at least ZELK_UC_SIZE
 * @param VornFaConfig the factory configuration image
 * @param VornFaConfigLength its length in bytes, at least ZELK_FC_SIZE
 * @param glidonSettings receives the settings
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image or glidonSettings; ZELK_OUT_OF_RANGE for a short
 * image (see @ref zelk_h_status)
 * @see zelk::Logic::GetGlidonSettings */
ZELK_API int32_t ZELK_CALL zelk_get_glidon_settings(const uint8_t* VornUserConfig,
                                                    size_t VornUserConfigLength, const uint8_t* VornFaConfig,
                                                    size_t VornFaConfigLength,
                                                    zelk_glidon_config* glidonSettings);

/** @copybrief zelk::Logic::GetExtVars
 * VornUserConfig is never read but must still hold a whole user image.
 * @param VornUserConfig the user configuration image
 * @param VornUserConfigLength its length in bytes, at least ZELK_UC_SIZE
 * @param VornFaConfig the factory configuration image
 * @param VornFaConfigLength its length in bytes, at least ZELK_FC_SIZE
 * @param extVars receives the sizes
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image or extVars; ZELK_OUT_OF_RANGE for a short image
 * (see @ref zelk_h_status)
 * @see zelk::Logic::GetExtVars */
ZELK_API int32_t ZELK_CALL zelk_get_ext_vars(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                             const uint8_t* VornFaConfig, size_t VornFaConfigLength,
                                             zelk_ext_vars* extVars);

/** @copybrief zelk::Logic::UpdateTavelLayout
 * @param VornUserConfig the user configuration image
 * @param VornUserConfigLength its length in bytes, at least ZELK_UC_SIZE
 * @param basicInfo the layout's header; tavelCount tiles, at most ZELK_MAXTILE
 * @param layoutInfo the tiles' grid positions; not read for a tavelCount of 0 or below
 * @param layoutInfoLength the number of layoutInfo, at least tavelCount
 * @param tavelLinkInfo the tiles' link records; not read for a tavelCount of 0 or below
 * @param tavelLinkInfoLength the number of tavelLinkInfo, at least tavelCount
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image, basicInfo or a needed sequence; ZELK_OUT_OF_RANGE
 * ("VornUserConfig") for a short image; ZELK_OUT_OF_RANGE for a tavelCount above ZELK_MAXTILE ("basicInfo")
 * or a sequence shorter than it (the sequence) (see @ref zelk_h_status)
 * @see zelk::Logic::UpdateTavelLayout */
ZELK_API int32_t ZELK_CALL zelk_update_tavel_layout(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                    const zelk_tavel_layout_base* basicInfo,
                                                    const zelk_tavel_grid_position* layoutInfo,
                                                    size_t layoutInfoLength,
                                                    const zelk_tavel_link_params* tavelLinkInfo,
                                                    size_t tavelLinkInfoLength);
/** @copybrief zelk::Logic::GetTavelLayout
 * Writes the stored tiles into layoutInfo and their number into *layoutInfoLength.
 * @param VornUserConfig the user configuration image
 * @param VornUserConfigLength its length in bytes, at least ZELK_UC_SIZE
 * @param basicInfo receives the header
 * @param layoutInfo receives the tiles
 * @param layoutInfoCapacity the places of layoutInfo (ZELK_MAXTILE always suffices)
 * @param layoutInfoLength receives the number of tiles
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image or output; ZELK_OUT_OF_RANGE ("VornUserConfig") for
 * a short image; ZELK_OUT_OF_RANGE ("layoutInfo") for fewer places than stored tiles; ZELK_OUT_OF_RANGE or
 * ZELK_NEGATIVE_LENGTH ("VornUserConfig") for a stored count above ZELK_MAXTILE or below 0 (see @ref
 * zelk_h_status)
 * @see zelk::Logic::GetTavelLayout */
ZELK_API int32_t ZELK_CALL zelk_get_tavel_layout(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                 zelk_tavel_layout_base* basicInfo,
                                                 zelk_tavel_grid_position* layoutInfo,
                                                 size_t layoutInfoCapacity, size_t* layoutInfoLength);

/** @copybrief zelk::Logic::FinalizeUserSettings
 * @param VornUserConfig the user configuration image
 * @param VornUserConfigLength its length in bytes, at least ZELK_UC_SIZE
 * @param tavelSize the tile size in metres (zelk_ext_vars.tavelSize of the factory image)
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image; ZELK_OUT_OF_RANGE ("VornUserConfig") for a short
 * image or a stored mover count above ZELK_MAXMOVER (see @ref zelk_h_status)
 * @see zelk::Logic::FinalizeUserSettings */
ZELK_API int32_t ZELK_CALL zelk_finalize_user_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                       double tavelSize);

/** @copybrief zelk::Logic::UpdateFeedbackSettings
 * @param VornUserConfig the user configuration image
 * @param VornUserConfigLength its length in bytes, at least ZELK_UC_SIZE
 * @param feedbackAry the codes; not read for a length of 0
 * @param feedbackAryLength the number of codes, at most ZELK_MAXERRCODEBATCH
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image or a NULL feedbackAry of a length above 0;
 * ZELK_OUT_OF_RANGE ("VornUserConfig") for a short image; ZELK_OUT_OF_RANGE ("feedbackAry") for more than
 * ZELK_MAXERRCODEBATCH codes (see @ref zelk_h_status)
 * @see zelk::Logic::UpdateFeedbackSettings */
ZELK_API int32_t ZELK_CALL zelk_update_feedback_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                         const int32_t* feedbackAry,
                                                         size_t feedbackAryLength);
/** @copybrief zelk::Logic::GetFeedbackSettings
 * Writes the stored codes into feedbackAry and their number into *feedbackAryLength.
 * @param VornUserConfig the user configuration image
 * @param VornUserConfigLength its length in bytes, at least ZELK_UC_SIZE
 * @param feedbackAry receives the codes
 * @param feedbackAryCapacity the places of feedbackAry (ZELK_MAXERRCODEBATCH always suffices)
 * @param feedbackAryLength receives the number of codes
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image or output; ZELK_OUT_OF_RANGE ("VornUserConfig") for
 * a short image; ZELK_OUT_OF_RANGE ("feedbackAry") for fewer places than stored codes; ZELK_OUT_OF_RANGE or
 * ZELK_NEGATIVE_LENGTH ("VornUserConfig") for a stored count above ZELK_MAXERRCODEBATCH or below 0 (see @ref
 * zelk_h_status)
 * @see zelk::Logic::GetFeedbackSettings */
ZELK_API int32_t ZELK_CALL zelk_get_feedback_settings(const uint8_t* VornUserConfig,
                                                      size_t VornUserConfigLength, int32_t* feedbackAry,
                                                      size_t feedbackAryCapacity, size_t* feedbackAryLength);

/* Trajectory table image (ZELK_TRAJ_SIZE bytes), or the v1.13 combined image
 * (through its trajectory block) for the _v113 operations. */
/** @copybrief zelk::Logic::UpdateTrajectorySettings
 * @param VornUserConfig the trajectory table image
 * @param VornUserConfigLength its length in bytes, at least ZELK_TRAJ_SIZE
 * @param trajectoryCount how many of trajectoryData to store, at most ZELK_MAXTRAJNUM
 * @param trajectoryData the trajectories; not read for a count of 0 or below
 * @param trajectoryDataLength the number of trajectoryData, at least trajectoryCount
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image, a needed trajectoryData or a needed sequence
 * inside a record; ZELK_OUT_OF_RANGE ("VornUserConfig") for a short image; ZELK_OUT_OF_RANGE for a count
 * above ZELK_MAXTRAJNUM, fewer records than the count ("trajectoryData") or a trajectory of more than 1835008
 * points (see @ref zelk_h_status)
 * @see zelk::Logic::UpdateTrajectorySettings */
ZELK_API int32_t ZELK_CALL zelk_update_trajectory_settings(uint8_t* VornUserConfig,
                                                           size_t VornUserConfigLength,
                                                           int32_t trajectoryCount,
                                                           const zelk_trajectory_data* trajectoryData,
                                                           size_t trajectoryDataLength);
/** @copybrief zelk::Logic::UpdateTrajectorySettingsV113
 * @param VornUserConfig the v1.13 combined image
 * @param VornUserConfigLength its length in bytes, at least through its trajectory block
 * @param trajectoryCount how many of trajectoryData to store, at most ZELK_MAXTRAJNUM
 * @param trajectoryData the trajectories; not read for a count of 0 or below
 * @param trajectoryDataLength the number of trajectoryData, at least trajectoryCount
 * @return as zelk_update_trajectory_settings()
 * @see zelk::Logic::UpdateTrajectorySettingsV113 */
ZELK_API int32_t ZELK_CALL zelk_update_trajectory_settings_v113(uint8_t* VornUserConfig,
                                                                size_t VornUserConfigLength,
                                                                int32_t trajectoryCount,
                                                                const zelk_trajectory_data* trajectoryData,
                                                                size_t trajectoryDataLength);
/** The caller's source of trajectory points for
 * zelk_update_trajectory_settings_rows(), which hands each record's points out
 * through it instead of reading its trajPoints (which is not read and may be
 * NULL; trajPointsLength still gives the number of points): so that a caller whose points lie elsewhere (one
 * object per point) needs no copy of them all. The library calls rows(context, trajectory, first, count,
 * values) for the points first .. first + count - 1 of record `trajectory` (its place in trajectoryData), in
 * ascending order and at most 256 points at a time, after every check has passed, and only for the records it
 * stores on at least one axis. The function writes the points into values[0 .. count * ZELK_MAXDOF), seven
 * values per point as trajPoints holds them; only the active axes' values are read. It cannot fail the
 * Update: a caller checks everything it could fail for before the call. It must neither read nor write the
 * image, nor call back into the library with it. A NULL rows is ZELK_MISSING_ARGUMENT. Before the first call
 * the library copies every record that it will store (and the at most 200 bytes of each description) into
 * storage of its own, checks the copies and stores from them: the function may change trajectoryData's
 * records and their descriptions, and the Update stores the records as they were when it was called. Only the
 * points come from the function.
 * @param context the context given to the Update
 * @param trajectory the record's place in trajectoryData
 * @param first the first point wanted, from 0
 * @param count the number of points wanted, 1 to 256
 * @param values receives count * ZELK_MAXDOF values */
typedef void(ZELK_CALL* zelk_trajectory_rows_fn)(void* context, size_t trajectory, size_t first, size_t count,
                                                 double* values);
/** As zelk_update_trajectory_settings(), with each record's points handed out
 * by the caller's function `rows` instead of read from its trajPoints.
 * @param VornUserConfig the trajectory table image
 * @param VornUserConfigLength its length in bytes, at least ZELK_TRAJ_SIZE
 * @param trajectoryCount how many of trajectoryData to store, at most ZELK_MAXTRAJNUM
 * @param trajectoryData the trajectories, whose trajPoints is not read
 * @param trajectoryDataLength the number of trajectoryData, at least trajectoryCount
 * @param rows the function that writes the points (see zelk_trajectory_rows_fn)
 * @param context passed to rows as it is
 * @return as zelk_update_trajectory_settings(); ZELK_MISSING_ARGUMENT ("rows") for a NULL rows */
ZELK_API int32_t ZELK_CALL zelk_update_trajectory_settings_rows(uint8_t* VornUserConfig,
                                                                size_t VornUserConfigLength,
                                                                int32_t trajectoryCount,
                                                                const zelk_trajectory_data* trajectoryData,
                                                                size_t trajectoryDataLength,
                                                                zelk_trajectory_rows_fn rows, void* context);
/** As zelk_update_trajectory_settings_rows(), into the trajectory block of a v1.13 combined image.
 * @param VornUserConfig the v1.13 combined image
 * @param VornUserConfigLength its length in bytes, at least through its trajectory block
 * @param trajectoryCount how many of trajectoryData to store, at most ZELK_MAXTRAJNUM
 * @param trajectoryData the trajectories, whose trajPoints is not read
 * @param trajectoryDataLength the number of trajectoryData, at least trajectoryCount
 * @param rows the function that writes the points (see zelk_trajectory_rows_fn)
 * @param context passed to rows as it is
 * @return as zelk_update_trajectory_settings_rows() */
ZELK_API int32_t ZELK_CALL zelk_update_trajectory_settings_rows_v113(
    uint8_t* VornUserConfig, size_t VornUserConfigLength, int32_t trajectoryCount,
    const zelk_trajectory_data* trajectoryData, size_t trajectoryDataLength, zelk_trajectory_rows_fn rows,
    void* context);
/** @copybrief zelk::Logic::GetTrajectorySettings
 * @param VornUserConfig the trajectory table image
 * @param VornUserConfigLength its length in bytes, at least ZELK_TRAJ_SIZE
 * @param trajectoryData on success receives a new list, which the caller frees with
 *        zelk_trajectory_list_free(); on failure it is left as it was
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image or trajectoryData; ZELK_OUT_OF_RANGE
 * ("VornUserConfig") for a short image or a table that breaks its layout; ZELK_NEGATIVE_LENGTH
 * ("VornUserConfig") for a stored count below 0; ZELK_OUT_OF_MEMORY when the list cannot be allocated (see
 * @ref zelk_h_status)
 * @see zelk::Logic::GetTrajectorySettings */
ZELK_API int32_t ZELK_CALL zelk_get_trajectory_settings(const uint8_t* VornUserConfig,
                                                        size_t VornUserConfigLength,
                                                        zelk_trajectory_list** trajectoryData);
/** @copybrief zelk::Logic::GetTrajectorySettingsV113
 * @param VornUserConfig the v1.13 combined image
 * @param VornUserConfigLength its length in bytes, at least through its trajectory block
 * @param trajectoryData on success receives a new list, which the caller frees with
 *        zelk_trajectory_list_free(); on failure it is left as it was
 * @return as zelk_get_trajectory_settings()
 * @see zelk::Logic::GetTrajectorySettingsV113 */
ZELK_API int32_t ZELK_CALL zelk_get_trajectory_settings_v113(const uint8_t* VornUserConfig,
                                                             size_t VornUserConfigLength,
                                                             zelk_trajectory_list** trajectoryData);
/** The records of a trajectory list, in table order; their pointers point into the list.
 * @param list a list from a trajectory Get
 * @param items receives the first record
 * @param count receives the number of records
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL list or output */
ZELK_API int32_t ZELK_CALL zelk_trajectory_list_items(const zelk_trajectory_list* list,
                                                      const zelk_trajectory_data** items, size_t* count);
/** Frees a trajectory list and everything its records point to.
 * @param list a list from a trajectory Get, or NULL (which does nothing) */
ZELK_API void ZELK_CALL zelk_trajectory_list_free(zelk_trajectory_list* list);

/* The array path, for tools that plot or analyse whole tables: one
 * trajectory of a trajectory table image (ZELK_TRAJ_SIZE bytes) as one array
 * of values per axis, with no record per point. axisValues holds ZELK_MAXDOF
 * pointers, one per axis. */
/** @copybrief zelk::Logic::UpdateTrajectoryAxes
 * The value of point p on axis a is axisValues[a][p].
 * @param VornUserConfig the trajectory table image
 * @param VornUserConfigLength its length in bytes, at least ZELK_TRAJ_SIZE
 * @param trajectory the trajectory's descriptor fields; its trajPoints is not read and may be NULL
 * @param axisValues ZELK_MAXDOF pointers, one per axis: with pointCount above 0, each active
 *        axis's must be non-NULL and hold pointCount values; the others are not read
 * @param pointCount the number of points, at most the pool's 1835008 values
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image, trajectory, axisValues or active axis's array;
 * ZELK_OUT_OF_RANGE ("VornUserConfig") for a short image; ZELK_OUT_OF_RANGE for a pointCount above 1835008,
 * before any value is read (see @ref zelk_h_status)
 * @see zelk::Logic::UpdateTrajectoryAxes */
ZELK_API int32_t ZELK_CALL zelk_update_trajectory_axes(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                       const zelk_trajectory_data* trajectory,
                                                       const double* const axisValues[ZELK_MAXDOF],
                                                       size_t pointCount);
/** @copybrief zelk::Logic::GetTrajectoryAxes
 * @param VornUserConfig the trajectory table image
 * @param VornUserConfigLength its length in bytes, at least ZELK_TRAJ_SIZE
 * @param trajectory the stored trajectory's place in the table, from 0
 * @param axisValues ZELK_MAXDOF pointers, one per axis: each non-NULL one receives the axis's
 *        value of every point (0.0 on an axis the trajectory does not store); a NULL one is
 *        skipped, so that all NULL asks for *pointCount alone
 * @param axisValuesCapacity the places of each non-NULL array
 * @param pointCount receives the trajectory's number of points
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image, axisValues or pointCount; ZELK_OUT_OF_RANGE for a
 * short image, a trajectory the table does not hold, fewer places than points or an array whose places
 * overlap the image, and then no array is written (see @ref zelk_h_status)
 * @see zelk::Logic::GetTrajectoryAxes */
ZELK_API int32_t ZELK_CALL zelk_get_trajectory_axes(const uint8_t* VornUserConfig,
                                                    size_t VornUserConfigLength, int32_t trajectory,
                                                    double* const axisValues[ZELK_MAXDOF],
                                                    size_t axisValuesCapacity, size_t* pointCount);

/* Cam table image (ZELK_CAM_SIZE bytes), or the v1.13 combined image
 * (ZELK_V113_SIZE bytes) for the _v113 operations. */
/** @copybrief zelk::Logic::UpdateCamSettings
 * @param VornUserConfig the cam table image
 * @param VornUserConfigLength its length in bytes, at least ZELK_CAM_SIZE
 * @param camCount how many of camData to store, at most ZELK_MAXTRAJNUM
 * @param camData the cams; not read for a count of 0 or below
 * @param camDataLength the number of camData, at least camCount
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image, a needed camData or a needed sequence inside a
 * record; ZELK_OUT_OF_RANGE ("VornUserConfig") for a short image; ZELK_OUT_OF_RANGE for a count above
 * ZELK_MAXTRAJNUM, fewer records than the count ("camData") or a camPointsLength above INT32_MAX (see @ref
 * zelk_h_status)
 * @see zelk::Logic::UpdateCamSettings */
ZELK_API int32_t ZELK_CALL zelk_update_cam_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                    int32_t camCount, const zelk_cam_data* camData,
                                                    size_t camDataLength);
/** @copybrief zelk::Logic::UpdateCamSettingsV113
 * @param VornUserConfig the v1.13 combined image
 * @param VornUserConfigLength its length in bytes, at least ZELK_V113_SIZE
 * @param camCount how many of camData to store, at most ZELK_MAXTRAJNUM
 * @param camData the cams; not read for a count of 0 or below
 * @param camDataLength the number of camData, at least camCount
 * @return as zelk_update_cam_settings()
 * @see zelk::Logic::UpdateCamSettingsV113 */
ZELK_API int32_t ZELK_CALL zelk_update_cam_settings_v113(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                         int32_t camCount, const zelk_cam_data* camData,
                                                         size_t camDataLength);
/** @copybrief zelk::Logic::GetCamSettings
 * @param VornUserConfig the cam table image
 * @param VornUserConfigLength its length in bytes, at least ZELK_CAM_SIZE
 * @param camData on success receives a new list, which the caller frees with
 *        zelk_cam_list_free(); on failure it is left as it was
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL image or camData; ZELK_OUT_OF_RANGE ("VornUserConfig")
 * for a short image or a table that breaks its layout; ZELK_NEGATIVE_LENGTH ("VornUserConfig") for a stored
 * count below 0; ZELK_OUT_OF_MEMORY when the list cannot be allocated (see @ref zelk_h_status)
 * @see zelk::Logic::GetCamSettings */
ZELK_API int32_t ZELK_CALL zelk_get_cam_settings(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                 zelk_cam_list** camData);
/** @copybrief zelk::Logic::GetCamSettingsV113
 * @param VornUserConfig the v1.13 combined image
 * @param VornUserConfigLength its length in bytes, at least ZELK_V113_SIZE
 * @param camData on success receives a new list, which the caller frees with
 *        zelk_cam_list_free(); on failure it is left as it was
 * @return as zelk_get_cam_settings()
 * @see zelk::Logic::GetCamSettingsV113 */
ZELK_API int32_t ZELK_CALL zelk_get_cam_settings_v113(const uint8_t* VornUserConfig,
                                                      size_t VornUserConfigLength, zelk_cam_list** camData);
/** The records of a cam list, in table order; their pointers point into the list.
 * @param list a list from a cam Get
 * @param items receives the first record
 * @param count receives the number of records
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL list or output */
ZELK_API int32_t ZELK_CALL zelk_cam_list_items(const zelk_cam_list* list, const zelk_cam_data** items,
                                               size_t* count);
/** Frees a cam list and everything its records point to.
 * @param list a list from a cam Get, or NULL (which does nothing) */
ZELK_API void ZELK_CALL zelk_cam_list_free(zelk_cam_list* list);

/* Checking a configuration (zelk/check.hpp): the images a machine has, each
 * optional, looked at together. */
/** Severity of a finding: the controller would get a configuration that
 * contradicts itself or breaks a limit (zelk::CheckSeverity::error). */
#define ZELK_SEVERITY_ERROR 0
/** Severity of a finding: the library's reading rules give the image a meaning,
 * though probably not the intended one (zelk::CheckSeverity::warning). */
#define ZELK_SEVERITY_WARNING 1

/** One thing the check found, as zelk::CheckFinding. */
typedef struct zelk_finding {
  const char* rule;    /**< stable id, e.g. "mover-overlap" */
  int32_t severity;    /**< ZELK_SEVERITY_... */
  int32_t image;       /**< ZELK_IMAGE_... */
  const char* field;   /**< as the field catalogue names it; "" for none */
  int32_t entry;       /**< slot, record, trajectory or cam from 0; -1 for none */
  int32_t hasId;       /**< 1 when id holds the entry's id */
  int32_t id;          /**< Logic_ID, tvl_id, trajID or camID */
  const char* message; /**< names the values and the limits */
} zelk_finding;

/** A rule that could not run for want of an input (no factory image, a limit of 0). */
typedef struct zelk_skipped_check {
  const char* rule;   /**< the rule's stable id */
  int32_t image;      /**< ZELK_IMAGE_... of the image it would have looked at */
  const char* reason; /**< the input it lacked */
} zelk_skipped_check;

/** The result of zelk_check_configuration(), owned by the caller until zelk_check_list_free(). */
typedef struct zelk_check_list zelk_check_list;

/** Checks the images a machine has against every rule, as zelk::check_configuration().
 * Each image is optional: NULL with length 0 for one not given. Pure: no byte of
 * them is written. An image whose content the Gets refuse is a finding, never a failure.
 * @param user the user configuration image, or NULL
 * @param userLength its length: exactly ZELK_UC_SIZE, or 0 with NULL
 * @param factory the factory configuration image, or NULL
 * @param factoryLength its length: exactly ZELK_FC_SIZE, or 0 with NULL
 * @param trajectory the trajectory table image, or NULL
 * @param trajectoryLength its length: exactly ZELK_TRAJ_SIZE, or 0 with NULL
 * @param cam the cam table image, or NULL
 * @param camLength its length: exactly ZELK_CAM_SIZE, or 0 with NULL
 * @param v113 the v1.13 combined image, or NULL
 * @param v113Length its length: exactly ZELK_V113_SIZE, or 0 with NULL
 * @param findings on success receives a new list, which the caller frees with zelk_check_list_free()
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL findings; ZELK_OUT_OF_RANGE naming the
 *         image for one of another length; ZELK_OUT_OF_MEMORY when a table cannot be read
 *         for want of memory */
ZELK_API int32_t ZELK_CALL zelk_check_configuration(const uint8_t* user, size_t userLength,
                                                    const uint8_t* factory, size_t factoryLength,
                                                    const uint8_t* trajectory, size_t trajectoryLength,
                                                    const uint8_t* cam, size_t camLength, const uint8_t* v113,
                                                    size_t v113Length, zelk_check_list** findings);
/** The findings of a check, in the order of the images and then of the rules;
 * their strings stay valid until the list is freed.
 * @param list a list from zelk_check_configuration()
 * @param items receives the first finding
 * @param count receives the number of findings
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL list or output */
ZELK_API int32_t ZELK_CALL zelk_check_list_items(const zelk_check_list* list, const zelk_finding** items,
                                                 size_t* count);
/** The rules a check could not run, with their reasons; valid until the list is freed.
 * @param list a list from zelk_check_configuration()
 * @param skipped receives the first skipped check
 * @param count receives the number of skipped checks
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL list or output */
ZELK_API int32_t ZELK_CALL zelk_check_list_skipped(const zelk_check_list* list,
                                                   const zelk_skipped_check** skipped, size_t* count);
/** The entries that share the cause of one finding (zelk::CheckPlace::related),
 * counted as its entry is: the earlier movers a mover overlaps, the tile on whose
 * cell a tile lies, ...; valid until the list is freed.
 * @param list a list from zelk_check_configuration()
 * @param index the finding's place among zelk_check_list_items(), from 0
 * @param entries receives the first entry
 * @param count receives the number of entries; 0 for none
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT for a NULL list or output;
 *         ZELK_OUT_OF_RANGE ("index") for an index past the findings */
ZELK_API int32_t ZELK_CALL zelk_check_list_related(const zelk_check_list* list, size_t index,
                                                   const int32_t** entries, size_t* count);
/** Frees a check's list and its strings.
 * @param list a list from zelk_check_configuration(), or NULL (which does nothing) */
ZELK_API void ZELK_CALL zelk_check_list_free(zelk_check_list* list);

/** Loads the native library that the UTF-16 text path[0 .. pathLength) names, as
 * zelk::Logic::InitializeLibrary does: code units outside ASCII reach the loader
 * as "?", a U+0000 ends the path (no unit after it is read), and a failed load
 * is not reported.
 * @param path the path's UTF-16 code units
 * @param pathLength the number of code units
 * @return ZELK_OK; ZELK_MISSING_ARGUMENT ("path") for a NULL path; ZELK_OUT_OF_RANGE
 *         ("path") for an empty one, one longer than the platform's paths (PATH_MAX or
 *         MAX_PATH less its terminating zero) and one that names anything but a regular
 *         file (a directory, a FIFO, a device; a symbolic link is followed), and the
 *         loader is then not called */
ZELK_API int32_t ZELK_CALL zelk_initialize_library(const uint16_t* path, size_t pathLength);

#ifdef __cplusplus
}
#endif

#endif /* ZELK_ZELK_H */
