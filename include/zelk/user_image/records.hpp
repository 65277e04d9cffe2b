// Records that carry the blocks of the user configuration image and the extension variables of the factory
// configuration image.
//
// Written by zelk_generate_headers from zelk/records.def and zelk/constants.def: edit those and
// regenerate (cmake --build --preset default --target zelk_regenerate_headers), never this file.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zelk/constants.hpp"

namespace zelk {

/// System-wide modes and fieldbus parameters.
struct ZelkSysConfig {
  /// operation mode
  std::int32_t OperationMode = 0;
  /// control mode
  std::int32_t ControlMode = 0;
  /// fieldbus type
  std::int32_t FieldbusType = 0;
  /// fieldbus device, a code, not text
  std::int32_t FbDeviceName = 0;
  /// IPv4 address, four entries; fewer are stored as four zeros
  std::vector<std::int32_t> EIPAddress;
  /// XID mode
  std::int32_t XIDMode = 0;
  /// never stored; a Get sets it to 3
  std::int32_t XScanMode = 0;
  /// unit type
  std::int32_t SysUnitType = 0;
  /// fieldbus interface type
  std::int32_t FbInterfaceType = 0;
  /// synchronisation mode
  std::int32_t SystemSyncMode = 0;
  /// never transferred
  std::int32_t SysUpdatePeriod = 0;
  /// never transferred
  std::int32_t nCycles = 0;
};

/// Settings shared by all movers; fields ending in RO are filled by the Get and ignored by the Update.
struct ZelkGlidonConfig {
  /// mover type, one for all movers; stored in every slot, read from slot 0
  std::int32_t GlidonType = 0;
  /// number of movers
  std::int32_t GlidonCount = 0;
  /// CG scaling factor
  std::int32_t CGScalingFactor = 0;
  /// default Z position, millimetres (metres in the image)
  double DefaultZmm = 0.0;
  /// default rotation about X, milliradians (radians in the image)
  double DefaultRXmr = 0.0;
  /// default rotation about Y, milliradians (radians in the image)
  double DefaultRYmr = 0.0;
  /// default rotation about Z, milliradians (radians in the image)
  double DefaultRZmr = 0.0;
  /// maximum XY speed, from the factory image
  double MaxXYSpeedRO = 0.0;
  /// maximum speed along Z
  double MaxZSpeed = 0.0;
  /// maximum rotation speed about X and about Y, one value for both
  double MaxRxySpeed = 0.0;
  /// maximum rotation speed about Z
  double MaxRzSpeed = 0.0;
  /// maximum XY acceleration, from the factory image
  double MaxXYAccelRO = 0.0;
  /// maximum emergency-stop acceleration
  double MaxEstopAccel = 0.0;
  /// default XY speed
  double DefaultXYSpeedRO = 0.0;
  /// default XY acceleration
  double DefaultXYAccelRO = 0.0;
};

/// Tile size and mover sizes per shape, in metres, from the factory image.
struct ZelkExtVars {
  /// tile size, metres
  double tavelSize = 0.0;
  /// mover size along X per shape, metres
  std::vector<double> glidonSizeXm;
  /// mover size along Y per shape, metres
  std::vector<double> glidonSizeYm;
};

/// The tile layout's header.
struct ZelkTavelLayoutBase {
  /// number of tiles
  std::int32_t tavelCount = 0;
  /// size of the layout along X
  std::int32_t layoutXSize = 0;
  /// size of the layout along Y
  std::int32_t layoutYSize = 0;
  /// gap X position; stored in both entries of gap_pair, read from gap_position
  double gapXPosition = 0.0;
};

/// One tile of the layout; Logic_ID is the key by which link records name it.
struct ZelkTavelGridPosition {
  /// X grid position, in whole tiles
  std::int32_t TavelXGridPosition = 0;
  /// Y grid position, in whole tiles
  std::int32_t TavelYGridPosition = 0;
  /// true for the master node: the tile whose link record has node id 0
  bool IsMasterNode = false;
  /// cluster id; a Get gives 1
  std::int32_t ClusterID = 1;
  /// logical id; a Get gives the tile's number, from 1
  std::int32_t Logic_ID = 0;
  /// zone id: the last configuration word of the link record that names the tile
  std::int32_t ZoneXID = 0;
};

/// The link record of one tile; data[127] carries the tile's zone id.
struct ZelkTavelLinkParams {
  /// logical id of the tile the record belongs to
  std::int32_t tvlID = 0;
  /// cluster id
  std::int32_t clusterID = 1;
  /// node id; 0 marks the master node
  std::int32_t nodeID = 0;
  /// step number
  std::int32_t stepNum = 0;
  /// configuration words; the last is the zone id
  std::array<std::int32_t, Vorn_Constants::MAXTVLCONFIGSTEPS> data{};
};

}  // namespace zelk
