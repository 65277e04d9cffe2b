// Records that carry the blocks of the user configuration image and the
// extension variables of the factory configuration image.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zelk {

// System-wide modes and fieldbus parameters.
struct ZelkSysConfig {
  std::int32_t OperationMode = 0;
  std::int32_t ControlMode = 0;
  std::int32_t FieldbusType = 0;
  std::int32_t FbDeviceName = 0;         // a code, not text
  std::vector<std::int32_t> EIPAddress;  // four entries; fewer are stored as four zeros
  std::int32_t XIDMode = 0;
  std::int32_t XScanMode = 0;  // never stored; a Get sets it to 3
  std::int32_t SysUnitType = 0;
  std::int32_t FbInterfaceType = 0;
  std::int32_t SystemSyncMode = 0;
  std::int32_t SysUpdatePeriod = 0;  // never transferred
  std::int32_t nCycles = 0;          // never transferred
};

// Settings shared by all movers. Fields ending in RO are filled by the Get and
// ignored by the Update. The default pose is in millimetres and milliradians.
struct ZelkGlidonConfig {
  std::int32_t GlidonType = 0;
  std::int32_t GlidonCount = 0;
  std::int32_t CGScalingFactor = 0;
  double DefaultZmm = 0.0;
  double DefaultRXmr = 0.0;
  double DefaultRYmr = 0.0;
  double DefaultRZmr = 0.0;
  double MaxXYSpeedRO = 0.0;
  double MaxZSpeed = 0.0;
  double MaxRxySpeed = 0.0;
  double MaxRzSpeed = 0.0;
  double MaxXYAccelRO = 0.0;
  double MaxEstopAccel = 0.0;
  double DefaultXYSpeedRO = 0.0;
  double DefaultXYAccelRO = 0.0;
};

// Tile size and mover sizes per shape, in metres, from the factory image.
struct ZelkExtVars {
  double tavelSize = 0.0;
  std::vector<double> glidonSizeXm;
  std::vector<double> glidonSizeYm;
};

struct ZelkTavelLayoutBase {
  std::int32_t tavelCount = 0;
  std::int32_t layoutXSize = 0;
  std::int32_t layoutYSize = 0;
  double gapXPosition = 0.0;
};

// One tile of the layout. Logic_ID is the key by which link records name it.
struct ZelkTavelGridPosition {
  std::int32_t TavelXGridPosition = 0;
  std::int32_t TavelYGridPosition = 0;
  bool IsMasterNode = false;
  std::int32_t ClusterID = 1;
  std::int32_t Logic_ID = 0;
  std::int32_t ZoneXID = 0;
};

// The link record of one tile; data[127] carries the tile's zone id.
struct ZelkTavelLinkParams {
  std::int32_t tvlID = 0;
  std::int32_t clusterID = 1;
  std::int32_t nodeID = 0;  // 0 marks the master node
  std::int32_t stepNum = 0;
  std::array<std::int32_t, 128> data{};  // MAXTVLCONFIGSTEPS words
};

}  // namespace zelk
