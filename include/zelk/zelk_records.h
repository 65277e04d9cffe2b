/* The C ABI's records and limits, included by zelk/zelk.h.
 *
 * Written by zelk_generate_headers from zelk/records.def and zelk/constants.def: edit those and
 * regenerate (cmake --build --preset default --target zelk_regenerate_headers), never this file.
 */
#ifndef ZELK_ZELK_RECORDS_H
#define ZELK_ZELK_RECORDS_H

#include <stddef.h>
#include <stdint.h>

/* The published limits, as Vorn_Constants names them; zelk_constant() gives them at run
 * time. */
/** published limit MAXWFSTEPS; no layout of this library has it as a dimension */
#define ZELK_MAXWFSTEPS 1000
/** published limit MAXWSPSTEP; no layout of this library has it as a dimension */
#define ZELK_MAXWSPSTEP 4
/** mover slots of the user image */
#define ZELK_MAXMOVER 150
/** tile slots of the user image */
#define ZELK_MAXTILE 200
/** published limit MAXFOOTPRINT; no layout of this library has it as a dimension */
#define ZELK_MAXFOOTPRINT 500
/** published limit MAXTRAFFICROAD; no layout of this library has it as a dimension */
#define ZELK_MAXTRAFFICROAD 1000
/** published limit MAXCARRIER; no layout of this library has it as a dimension */
#define ZELK_MAXCARRIER 32
/** published limit MAXWSNUM; no layout of this library has it as a dimension */
#define ZELK_MAXWSNUM 50
/** published limit MAXRESTZONENUM; no layout of this library has it as a dimension */
#define ZELK_MAXRESTZONENUM 10
/** published limit MAXSHORTAXES; no layout of this library has it as a dimension */
#define ZELK_MAXSHORTAXES 5
/** axes of a trajectory point */
#define ZELK_MAXDOF 7
/** published limit MAXTCCTRLPARAMS; no layout of this library has it as a dimension */
#define ZELK_MAXTCCTRLPARAMS 384
/** published limit MAXTCCALIBPARAMS; no layout of this library has it as a dimension */
#define ZELK_MAXTCCALIBPARAMS 2048
/** published limit MAXTCFLASHBUFFER; no layout of this library has it as a dimension */
#define ZELK_MAXTCFLASHBUFFER 65540
/** published limit MAXTCINFOLEN; no layout of this library has it as a dimension */
#define ZELK_MAXTCINFOLEN 16384
/** published limit MAXDSABUFFER; no layout of this library has it as a dimension */
#define ZELK_MAXDSABUFFER 20000
/** published limit MAXFBAXIS; no layout of this library has it as a dimension */
#define ZELK_MAXFBAXIS 70
/** published limit MAXCTRLAXIS; no layout of this library has it as a dimension */
#define ZELK_MAXCTRLAXIS 448
/** values per point-pool block */
#define ZELK_MAXTRAJLEN 1024
/** blocks of the trajectory pool */
#define ZELK_MAXTRAJBUF 1792
/** blocks of the cam pool */
#define ZELK_MAXCAMTRAJBUF 256
/** published limit MAXDEMOTRAJBUF; no layout of this library has it as a dimension */
#define ZELK_MAXDEMOTRAJBUF 112
/** mover shapes of the factory image */
#define ZELK_MAXMOVERSHAPE 26
/** published limit MAXSYNGLIDONNUM; no layout of this library has it as a dimension */
#define ZELK_MAXSYNGLIDONNUM 4
/** trajectory and cam descriptors */
#define ZELK_MAXTRAJNUM 64
/** published limit MAXDEMOTRAJNUM; no layout of this library has it as a dimension */
#define ZELK_MAXDEMOTRAJNUM 4
/** codes of the feedback list */
#define ZELK_MAXERRCODEBATCH 7
/** description bytes of a descriptor */
#define ZELK_MAXTRJLABELSIZE 200
/** published limit MAXGROUPNUM; no layout of this library has it as a dimension */
#define ZELK_MAXGROUPNUM 50
/** published limit MAXMACRONUM; no layout of this library has it as a dimension */
#define ZELK_MAXMACRONUM 64
/** published limit MAXMACRODATASIZE; no layout of this library has it as a dimension */
#define ZELK_MAXMACRODATASIZE 128
/** published limit MAXMACROBUFFERSIZE; no layout of this library has it as a dimension */
#define ZELK_MAXMACROBUFFERSIZE 200
/** configuration words of a tile link */
#define ZELK_MAXTVLCONFIGSTEPS 128
/** published limit MAXDOCONFIGNUM; no layout of this library has it as a dimension */
#define ZELK_MAXDOCONFIGNUM 5
/** published limit MAXDICONFIGNUM; no layout of this library has it as a dimension */
#define ZELK_MAXDICONFIGNUM 22
/** published limit MAXEXTDIONUM; no layout of this library has it as a dimension */
#define ZELK_MAXEXTDIONUM 32
/** published limit MAXGLIDONSETTINGNUM; no layout of this library has it as a dimension */
#define ZELK_MAXGLIDONSETTINGNUM 14
/** published limit MAXMOVERPROPERTYCOUNT; no layout of this library has it as a dimension */
#define ZELK_MAXMOVERPROPERTYCOUNT 8
/** published limit MAXSTMGLIDONNUM; no layout of this library has it as a dimension */
#define ZELK_MAXSTMGLIDONNUM 8
/** published limit MAXTRACEBUF; no layout of this library has it as a dimension */
#define ZELK_MAXTRACEBUF 20000
/** published limit MAXTVLCONFIGWORDS; no layout of this library has it as a dimension */
#define ZELK_MAXTVLCONFIGWORDS 32
/** published limit MAXFIRMWBUFSIZE; no layout of this library has it as a dimension */
#define ZELK_MAXFIRMWBUFSIZE 4865408
/** published limit MAXLANEMOVERS; no layout of this library has it as a dimension */
#define ZELK_MAXLANEMOVERS 128
/** published limit MAXROADMOVERS; no layout of this library has it as a dimension */
#define ZELK_MAXROADMOVERS 128
/** How many constants zelk_constant_at() numbers: the limits above, then the image sizes. */
#define ZELK_CONSTANT_COUNT 48
/** entries of an IPv4 address */
#define ZELK_EIP_ADDRESS_ENTRIES 4

/* The kinds of image (ZELK_IMAGE_...), by which the field catalogue is chosen. */
/** user configuration image */
#define ZELK_IMAGE_USER 0
/** factory configuration image */
#define ZELK_IMAGE_FACTORY 1
/** trajectory table image */
#define ZELK_IMAGE_TRAJECTORY 2
/** cam table image */
#define ZELK_IMAGE_CAM 3
/** v1.13 combined image: a leading block, a trajectory table and a cam table */
#define ZELK_IMAGE_V113 4
/** How many kinds of image there are, coded from 0. */
#define ZELK_IMAGE_KIND_COUNT 5

/* The types of the catalogue's fields (ZELK_FIELD_...). */
/** a little-endian 32-bit signed integer */
#define ZELK_FIELD_INT32 0
/** a little-endian IEEE 754 binary32 value */
#define ZELK_FIELD_FLOAT32 1
/** a little-endian IEEE 754 binary64 value */
#define ZELK_FIELD_FLOAT64 2
/** raw bytes: a description, or a stretch that no operation interprets */
#define ZELK_FIELD_BYTES 3
/** a little-endian 16-bit signed integer */
#define ZELK_FIELD_INT16 4
/** How many types of field there are, coded from 0. */
#define ZELK_FIELD_TYPE_COUNT 5

/* Records. Field names are those of the C++ records; a std::vector there is a pointer and a
 * length here (an array where its use fixes its length), a fixed-size std::array a C
 * array, bool uint8_t (0 false, anything else true on input; 0 or 1 on output). */

/** System-wide modes and fieldbus parameters. */
typedef struct zelk_sys_config {
  /** operation mode */
  int32_t OperationMode;
  /** control mode */
  int32_t ControlMode;
  /** fieldbus type */
  int32_t FieldbusType;
  /** fieldbus device, a code, not text */
  int32_t FbDeviceName;
  /** IPv4 address, four entries; fewer are stored as four zeros */
  int32_t EIPAddress[ZELK_EIP_ADDRESS_ENTRIES];
  /** Update: how many entries of EIPAddress are given. Get: ZELK_EIP_ADDRESS_ENTRIES. */
  size_t EIPAddressLength;
  /** XID mode */
  int32_t XIDMode;
  /** never stored; a Get sets it to 3 */
  int32_t XScanMode;
  /** unit type */
  int32_t SysUnitType;
  /** fieldbus interface type */
  int32_t FbInterfaceType;
  /** synchronisation mode */
  int32_t SystemSyncMode;
  /** never transferred */
  int32_t SysUpdatePeriod;
  /** never transferred */
  int32_t nCycles;
} zelk_sys_config;

/** Settings shared by all movers; fields ending in RO are filled by the Get and ignored by the Update. */
typedef struct zelk_glidon_config {
  /** mover type, one for all movers; stored in every slot, read from slot 0 */
  int32_t GlidonType;
  /** number of movers */
  int32_t GlidonCount;
  /** CG scaling factor */
  int32_t CGScalingFactor;
  /** default Z position, millimetres (metres in the image) */
  double DefaultZmm;
  /** default rotation about X, milliradians (radians in the image) */
  double DefaultRXmr;
  /** default rotation about Y, milliradians (radians in the image) */
  double DefaultRYmr;
  /** default rotation about Z, milliradians (radians in the image) */
  double DefaultRZmr;
  /** maximum XY speed, from the factory image */
  double MaxXYSpeedRO;
  /** maximum speed along Z */
  double MaxZSpeed;
  /** maximum rotation speed about X and about Y, one value for both */
  double MaxRxySpeed;
  /** maximum rotation speed about Z */
  double MaxRzSpeed;
  /** maximum XY acceleration, from the factory image */
  double MaxXYAccelRO;
  /** maximum emergency-stop acceleration */
  double MaxEstopAccel;
  /** default XY speed */
  double DefaultXYSpeedRO;
  /** default XY acceleration */
  double DefaultXYAccelRO;
} zelk_glidon_config;

/** Tile size and mover sizes per shape, in metres, from the factory image. */
typedef struct zelk_ext_vars {
  /** tile size, metres */
  double tavelSize;
  /** mover size along X per shape, metres */
  double glidonSizeXm[ZELK_MAXMOVERSHAPE];
  /** mover size along Y per shape, metres */
  double glidonSizeYm[ZELK_MAXMOVERSHAPE];
} zelk_ext_vars;

/** The tile layout's header. */
typedef struct zelk_tavel_layout_base {
  /** number of tiles */
  int32_t tavelCount;
  /** size of the layout along X */
  int32_t layoutXSize;
  /** size of the layout along Y */
  int32_t layoutYSize;
  /** gap X position; stored in both entries of gap_pair, read from gap_position */
  double gapXPosition;
} zelk_tavel_layout_base;

/** One tile of the layout; Logic_ID is the key by which link records name it. */
typedef struct zelk_tavel_grid_position {
  /** X grid position, in whole tiles */
  int32_t TavelXGridPosition;
  /** Y grid position, in whole tiles */
  int32_t TavelYGridPosition;
  /** true for the master node: the tile whose link record has node id 0 */
  uint8_t IsMasterNode;
  /** cluster id; a Get gives 1 */
  int32_t ClusterID;
  /** logical id; a Get gives the tile's number, from 1 */
  int32_t Logic_ID;
  /** zone id: the last configuration word of the link record that names the tile */
  int32_t ZoneXID;
} zelk_tavel_grid_position;

/** The link record of one tile; data[127] carries the tile's zone id. */
typedef struct zelk_tavel_link_params {
  /** logical id of the tile the record belongs to */
  int32_t tvlID;
  /** cluster id */
  int32_t clusterID;
  /** node id; 0 marks the master node */
  int32_t nodeID;
  /** step number */
  int32_t stepNum;
  /** configuration words; the last is the zone id */
  int32_t data[ZELK_MAXTVLCONFIGSTEPS];
} zelk_tavel_link_params;

/** One trajectory: points at a fixed time interval, with the values of its active axes stored. */
typedef struct zelk_trajectory_data {
  /** the trajectory's identifier */
  int32_t trajID;
  /** time between consecutive points, seconds */
  double timeIntervalSecs;
  /** mode word */
  int32_t motionAxisMode;
  /** one flag per axis; true: the axis's values are stored */
  uint8_t activeAxis[ZELK_MAXDOF];
  /** description bytes; at most ZELK_MAXTRJLABELSIZE bytes are stored */
  const uint8_t* description;
  /** the number of bytes of description */
  size_t descriptionLength;
  /** the points in time order, one value per axis */
  const double* trajPoints;
  /** the number of points of trajPoints, ZELK_MAXDOF values each: the value of point p on axis a is
   * trajPoints[p * ZELK_MAXDOF + a] */
  size_t trajPointsLength;
} zelk_trajectory_data;

/** One cam: values at a fixed position step. */
typedef struct zelk_cam_data {
  /** the cam's identifier */
  int32_t camID;
  /** position step between consecutive values, metres */
  double posIntervalm;
  /** acceleration factor */
  double accelFactor;
  /** velocity factor */
  double velFactor;
  /** description bytes; at most ZELK_MAXTRJLABELSIZE bytes are stored */
  const uint8_t* description;
  /** the number of bytes of description */
  size_t descriptionLength;
  /** the cam's values, one per position step */
  const double* camPoints;
  /** the number of values of camPoints */
  size_t camPointsLength;
} zelk_cam_data;

#endif /* ZELK_ZELK_RECORDS_H */
