/* ZelkLib's C ABI: every operation of zelk::Logic, for C and for bindings
 * (the .NET assembly calls these through P/Invoke).
 *
 * Status: every function returns ZELK_OK (0) or a negative failure code, and
 * no exception ever leaves it. After a failure, zelk_last_error() gives the
 * library's message ("UpdateTavelLayout: tavelCount 201 exceeds the 200 tile
 * slots"), zelk_last_error_code() the code and zelk_last_error_parameter() the
 * name of the parameter whose value or content broke the rule. These belong
 * to the calling thread and stay valid until the next zelk_ call on it.
 *
 * A failing call changes nothing: no image byte, no output record, no output
 * pointer. Every check runs before the first write.
 *
 * Pointers: every pointer parameter may be NULL. A NULL image, record,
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
 * Ownership: the library keeps no pointer it is given beyond the call. Gets of
 * fixed-size results (settings, tile layout, feedback list) write into the
 * caller's storage. The trajectory and cam Gets hand out one list object that
 * the caller owns: its items and every array they point to stay valid, and
 * unchanged, until the caller passes the list to the matching _free, which
 * accepts NULL. A list is not tied to the image it was read from.
 *
 * Threads: the library has no state; calls on different threads may run at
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

/* The version of this header; zelk_version() gives the library's. */
#define ZELK_VERSION_MAJOR 0
#define ZELK_VERSION_MINOR 1
#define ZELK_VERSION_PATCH 0
#define ZELK_VERSION (ZELK_VERSION_MAJOR * 10000 + ZELK_VERSION_MINOR * 100 + ZELK_VERSION_PATCH)

/* Status codes. */
#define ZELK_OK 0
#define ZELK_MISSING_ARGUMENT (-1) /* a NULL that the call needs */
#define ZELK_OUT_OF_RANGE (-2)     /* a short buffer or sequence, a count above a limit, a corrupt image */
#define ZELK_NEGATIVE_LENGTH (-3)  /* a count read from an image is below 0 */
#define ZELK_OUT_OF_MEMORY (-4)    /* a Get could not allocate its results */
#define ZELK_UNEXPECTED (-5)       /* anything else: a fault of the library */

/* Image sizes in bytes. The v1.13 trajectory operations need the combined
 * image through its trajectory block, which ends where its cam block begins
 * (zelk_find_field(ZELK_IMAGE_V113, "cam_block.cam_count")'s offset); the
 * cam operations all of it. */
#define ZELK_UC_SIZE 244016
#define ZELK_FC_SIZE 469704
#define ZELK_TRAJ_SIZE 7357960
#define ZELK_CAM_SIZE 1062920
#define ZELK_V113_SIZE 8541684

/* The published limits (ZELK_MAXTILE, ...) and the records (zelk_sys_config, ...),
 * written from the library's declaration of them. */
#include "zelk/zelk_records.h"

/* ZELK_VERSION of the library that was loaded: a binding compares it with the
 * version it was built for. */
ZELK_API int32_t ZELK_CALL zelk_version(void);

/* The last failure on the calling thread; "" and ZELK_OK before any. */
ZELK_API const char* ZELK_CALL zelk_last_error(void);
ZELK_API int32_t ZELK_CALL zelk_last_error_code(void);
ZELK_API const char* ZELK_CALL zelk_last_error_parameter(void);

/* One of the limits or image sizes of Vorn_Constants by its name ("MAXTILE",
 * "ZelkUCSize"); ZELK_OUT_OF_RANGE for a name it does not know. */
ZELK_API int32_t ZELK_CALL zelk_constant(const char* name, int32_t* value);

/* The constant at `index` (from 0) of Vorn_Constants, in declaration order:
 * its name, a static string, and its value. A binding that lists them all
 * stops at the first index that gives ZELK_OUT_OF_RANGE. */
ZELK_API int32_t ZELK_CALL zelk_constant_at(size_t index, const char** name, int32_t* value);

/* The field catalogue: where a field of an image lies, by the layout table's
 * name, with [i] for an array slot or record and .member for a member:
 * "glidon_type[3]", "tavel_link[3].config_words[127]",
 * "traj_desc[2].point_count", "point_pool[block][slot]". */
/* The image kinds (ZELK_IMAGE_USER, ...) and field types (ZELK_FIELD_INT32, ...)
 * are in zelk/zelk_records.h. */
typedef struct zelk_field {
  size_t offset;       /* from byte 0 of the image */
  size_t size;         /* in bytes */
  int32_t type;        /* ZELK_FIELD_... */
  int32_t interpreted; /* 0 for a stretch that no operation reads or writes */
} zelk_field;

/* The field that `name` names in the catalogue of image `kind` (ZELK_IMAGE_...);
 * ZELK_OUT_OF_RANGE for an unknown kind or name, or an index beyond its array. */
ZELK_API int32_t ZELK_CALL zelk_find_field(int32_t kind, const char* name, zelk_field* field);

/* The C layout of a record struct, named by its record ("ZelkSysConfig" for
 * zelk_sys_config), for bindings that mirror the structs: *size gets its size,
 * and *member the name, offset and size of its declared field `index` (in
 * declaration order; a sequence's length member is not a declared field).
 * Either output may be NULL; ZELK_OUT_OF_RANGE for an unknown record or, with
 * member, an index beyond its fields. */
typedef struct zelk_member_layout {
  const char* name; /* a static string */
  size_t offset;
  size_t size;
} zelk_member_layout;
ZELK_API int32_t ZELK_CALL zelk_record_layout(const char* record, size_t index, size_t* size,
                                              zelk_member_layout* member);

/* Results of the trajectory and cam Gets, owned by the caller. */
typedef struct zelk_trajectory_list zelk_trajectory_list;
typedef struct zelk_cam_list zelk_cam_list;

/* User configuration image: VornUserConfig holds at least ZELK_UC_SIZE bytes,
 * VornFaConfig (factory configuration image) at least ZELK_FC_SIZE. */
ZELK_API int32_t ZELK_CALL zelk_update_system_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                       const zelk_sys_config* sysSettings);
ZELK_API int32_t ZELK_CALL zelk_get_system_settings(const uint8_t* VornUserConfig,
                                                    size_t VornUserConfigLength,
                                                    zelk_sys_config* sysSettings);

ZELK_API int32_t ZELK_CALL zelk_update_glidon_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                       const zelk_glidon_config* glidonSettings);
ZELK_API int32_t ZELK_CALL zelk_get_glidon_settings(const uint8_t* VornUserConfig,
                                                    size_t VornUserConfigLength, const uint8_t* VornFaConfig,
                                                    size_t VornFaConfigLength,
                                                    zelk_glidon_config* glidonSettings);

/* VornUserConfig is never read but must still hold a whole user image. */
ZELK_API int32_t ZELK_CALL zelk_get_ext_vars(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                             const uint8_t* VornFaConfig, size_t VornFaConfigLength,
                                             zelk_ext_vars* extVars);

ZELK_API int32_t ZELK_CALL zelk_update_tavel_layout(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                    const zelk_tavel_layout_base* basicInfo,
                                                    const zelk_tavel_grid_position* layoutInfo,
                                                    size_t layoutInfoLength,
                                                    const zelk_tavel_link_params* tavelLinkInfo,
                                                    size_t tavelLinkInfoLength);
/* Writes the stored tiles into layoutInfo, which has room for
 * layoutInfoCapacity of them (ZELK_MAXTILE always suffices), and their number
 * into *layoutInfoLength. Fewer places than stored tiles is ZELK_OUT_OF_RANGE. */
ZELK_API int32_t ZELK_CALL zelk_get_tavel_layout(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                 zelk_tavel_layout_base* basicInfo,
                                                 zelk_tavel_grid_position* layoutInfo,
                                                 size_t layoutInfoCapacity, size_t* layoutInfoLength);

ZELK_API int32_t ZELK_CALL zelk_finalize_user_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                       double tavelSize);

ZELK_API int32_t ZELK_CALL zelk_update_feedback_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                         const int32_t* feedbackAry,
                                                         size_t feedbackAryLength);
/* As zelk_get_tavel_layout; ZELK_MAXERRCODEBATCH places always suffice. */
ZELK_API int32_t ZELK_CALL zelk_get_feedback_settings(const uint8_t* VornUserConfig,
                                                      size_t VornUserConfigLength, int32_t* feedbackAry,
                                                      size_t feedbackAryCapacity, size_t* feedbackAryLength);

/* Trajectory table image (ZELK_TRAJ_SIZE bytes), or the v1.13 combined image
 * (through its trajectory block) for the _v113 operations. */
ZELK_API int32_t ZELK_CALL zelk_update_trajectory_settings(uint8_t* VornUserConfig,
                                                           size_t VornUserConfigLength,
                                                           int32_t trajectoryCount,
                                                           const zelk_trajectory_data* trajectoryData,
                                                           size_t trajectoryDataLength);
ZELK_API int32_t ZELK_CALL zelk_update_trajectory_settings_v113(uint8_t* VornUserConfig,
                                                                size_t VornUserConfigLength,
                                                                int32_t trajectoryCount,
                                                                const zelk_trajectory_data* trajectoryData,
                                                                size_t trajectoryDataLength);
/* As zelk_update_trajectory_settings, with each record's points handed out
 * by the caller's function `rows` instead of read from its trajPoints (which
 * is not read and may be NULL; trajPointsLength still gives the number of
 * points): so that a caller whose points lie elsewhere (one object per point)
 * needs no copy of them all. The library calls rows(context, trajectory,
 * first, count, values) for the points first .. first + count - 1 of record
 * `trajectory` (its place in trajectoryData), in ascending order and at most
 * 256 points at a time, after every check has passed, and only for the
 * records it stores on at least one axis. The function writes the points into values[0 .. count *
 * ZELK_MAXDOF), seven values per point as trajPoints holds them; only the
 * active axes' values are read. It cannot fail the Update: a caller checks
 * everything it could fail for before the call. It must neither read nor
 * write the image, nor call back into the library with it. A NULL rows is
 * ZELK_MISSING_ARGUMENT. Before the first call the library copies every
 * record that it will store (and the at most 200 bytes of each description)
 * into storage of its own, checks the copies and stores from them: the
 * function may change trajectoryData's records and their descriptions, and
 * the Update stores the records as they were when it was called. Only the
 * points come from the function. */
typedef void(ZELK_CALL* zelk_trajectory_rows_fn)(void* context, size_t trajectory, size_t first, size_t count,
                                                 double* values);
ZELK_API int32_t ZELK_CALL zelk_update_trajectory_settings_rows(uint8_t* VornUserConfig,
                                                                size_t VornUserConfigLength,
                                                                int32_t trajectoryCount,
                                                                const zelk_trajectory_data* trajectoryData,
                                                                size_t trajectoryDataLength,
                                                                zelk_trajectory_rows_fn rows, void* context);
ZELK_API int32_t ZELK_CALL zelk_update_trajectory_settings_rows_v113(
    uint8_t* VornUserConfig, size_t VornUserConfigLength, int32_t trajectoryCount,
    const zelk_trajectory_data* trajectoryData, size_t trajectoryDataLength, zelk_trajectory_rows_fn rows,
    void* context);
/* On success *trajectoryData is a new list; on failure it is left as it was. */
ZELK_API int32_t ZELK_CALL zelk_get_trajectory_settings(const uint8_t* VornUserConfig,
                                                        size_t VornUserConfigLength,
                                                        zelk_trajectory_list** trajectoryData);
ZELK_API int32_t ZELK_CALL zelk_get_trajectory_settings_v113(const uint8_t* VornUserConfig,
                                                             size_t VornUserConfigLength,
                                                             zelk_trajectory_list** trajectoryData);
/* The list's records, in table order; their pointers point into the list. */
ZELK_API int32_t ZELK_CALL zelk_trajectory_list_items(const zelk_trajectory_list* list,
                                                      const zelk_trajectory_data** items, size_t* count);
ZELK_API void ZELK_CALL zelk_trajectory_list_free(zelk_trajectory_list* list);

/* The array path, for tools that plot or analyse whole tables: one
 * trajectory of a trajectory table image (ZELK_TRAJ_SIZE bytes) as one array
 * of values per axis, with no record per point. axisValues holds ZELK_MAXDOF
 * pointers, one per axis.
 *
 * Update: writes a table of the one trajectory *trajectory (its trajPoints is
 * not read and may be NULL) with pointCount points, as
 * zelk_update_trajectory_settings would from its points: the value of point
 * p on axis a is axisValues[a][p]. With pointCount above 0, each active
 * axis's pointer must be non-NULL and hold pointCount values; the others are
 * not read. A pointCount above the pool's 1835008 values is ZELK_OUT_OF_RANGE
 * before any value is read. */
ZELK_API int32_t ZELK_CALL zelk_update_trajectory_axes(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                       const zelk_trajectory_data* trajectory,
                                                       const double* const axisValues[ZELK_MAXDOF],
                                                       size_t pointCount);
/* Get: stored trajectory `trajectory` (from 0) into the arrays: each non-NULL
 * pointer of axisValues has room for axisValuesCapacity values and receives
 * the axis's value of every point (0.0 on an axis the trajectory does not
 * store); a NULL one is skipped, so that all NULL asks for *pointCount alone.
 * *pointCount gets the trajectory's number of points. A trajectory the table
 * does not hold, fewer places than points, or an array whose places overlap
 * the image is ZELK_OUT_OF_RANGE, and no array is written. */
ZELK_API int32_t ZELK_CALL zelk_get_trajectory_axes(const uint8_t* VornUserConfig,
                                                    size_t VornUserConfigLength, int32_t trajectory,
                                                    double* const axisValues[ZELK_MAXDOF],
                                                    size_t axisValuesCapacity, size_t* pointCount);

/* Cam table image (ZELK_CAM_SIZE bytes), or the v1.13 combined image
 * (ZELK_V113_SIZE bytes) for the _v113 operations. */
ZELK_API int32_t ZELK_CALL zelk_update_cam_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                    int32_t camCount, const zelk_cam_data* camData,
                                                    size_t camDataLength);
ZELK_API int32_t ZELK_CALL zelk_update_cam_settings_v113(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                         int32_t camCount, const zelk_cam_data* camData,
                                                         size_t camDataLength);
ZELK_API int32_t ZELK_CALL zelk_get_cam_settings(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                 zelk_cam_list** camData);
ZELK_API int32_t ZELK_CALL zelk_get_cam_settings_v113(const uint8_t* VornUserConfig,
                                                      size_t VornUserConfigLength, zelk_cam_list** camData);
ZELK_API int32_t ZELK_CALL zelk_cam_list_items(const zelk_cam_list* list, const zelk_cam_data** items,
                                               size_t* count);
ZELK_API void ZELK_CALL zelk_cam_list_free(zelk_cam_list* list);

/* Checking a configuration (zelk/check.hpp): the images a machine has, each
 * optional (NULL with length 0 for one not given; one given must be exactly
 * its image's length, else ZELK_OUT_OF_RANGE naming it), looked at together.
 * Pure: no byte of them is written. On success *findings is a new list that
 * the caller frees with zelk_check_list_free; an image whose content the
 * Gets refuse is a finding, never a failure. */
#define ZELK_SEVERITY_ERROR 0
#define ZELK_SEVERITY_WARNING 1

typedef struct zelk_finding {
  const char* rule;    /* stable id, e.g. "mover-overlap" */
  int32_t severity;    /* ZELK_SEVERITY_... */
  int32_t image;       /* ZELK_IMAGE_... */
  const char* field;   /* as the field catalogue names it; "" for none */
  int32_t entry;       /* slot, record, trajectory or cam from 0; -1 for none */
  int32_t hasId;       /* 1 when id holds the entry's id */
  int32_t id;          /* Logic_ID, tvl_id, trajID or camID */
  const char* message; /* names the values and the limits */
} zelk_finding;

/* A rule that could not run for want of an input (no factory image, a limit of 0). */
typedef struct zelk_skipped_check {
  const char* rule;
  int32_t image;
  const char* reason;
} zelk_skipped_check;

typedef struct zelk_check_list zelk_check_list;

ZELK_API int32_t ZELK_CALL zelk_check_configuration(const uint8_t* user, size_t userLength,
                                                    const uint8_t* factory, size_t factoryLength,
                                                    const uint8_t* trajectory, size_t trajectoryLength,
                                                    const uint8_t* cam, size_t camLength, const uint8_t* v113,
                                                    size_t v113Length, zelk_check_list** findings);
/* The findings, in the order of the images and then of the rules, and the
 * checks skipped; their strings stay valid until the list is freed. */
ZELK_API int32_t ZELK_CALL zelk_check_list_items(const zelk_check_list* list, const zelk_finding** items,
                                                 size_t* count);
ZELK_API int32_t ZELK_CALL zelk_check_list_skipped(const zelk_check_list* list,
                                                   const zelk_skipped_check** skipped, size_t* count);
/* The entries that share the cause of finding `index` (counted as entry is:
 * the earlier movers a mover overlaps, the tile on whose cell a tile lies,
 * ...; zelk::CheckPlace::related), valid until the list is freed; *count is 0
 * for none. ZELK_OUT_OF_RANGE for an index past the findings. */
ZELK_API int32_t ZELK_CALL zelk_check_list_related(const zelk_check_list* list, size_t index,
                                                   const int32_t** entries, size_t* count);
ZELK_API void ZELK_CALL zelk_check_list_free(zelk_check_list* list);

/* Loads the native library that the UTF-16 text path[0 .. pathLength) names,
 * as Logic::InitializeLibrary does: code units outside ASCII reach the loader
 * as "?", a U+0000 ends the path (no unit after it is read), and a failed
 * load is not reported. A NULL path is ZELK_MISSING_ARGUMENT; an empty one,
 * one longer than the platform's paths (PATH_MAX or MAX_PATH less its
 * terminating zero) and one that names anything but a regular file (a
 * directory, a FIFO, a device; a symbolic link is followed) are
 * ZELK_OUT_OF_RANGE, and the loader is not called. */
ZELK_API int32_t ZELK_CALL zelk_initialize_library(const uint16_t* path, size_t pathLength);

#ifdef __cplusplus
}
#endif

#endif /* ZELK_ZELK_H */
