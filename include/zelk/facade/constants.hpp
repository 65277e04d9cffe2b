// Published limits of the controller and the byte sizes of its images.
#pragma once

#include <cstdint>

namespace zelk {

struct Vorn_Constants {
  static constexpr std::int32_t MAXWFSTEPS = 1000;
  static constexpr std::int32_t MAXWSPSTEP = 4;
  static constexpr std::int32_t MAXMOVER = 150;  // mover slots of the user image
  static constexpr std::int32_t MAXTILE = 200;   // tile slots of the user image
  static constexpr std::int32_t MAXFOOTPRINT = 500;
  static constexpr std::int32_t MAXTRAFFICROAD = 1000;
  static constexpr std::int32_t MAXCARRIER = 32;
  static constexpr std::int32_t MAXWSNUM = 50;
  static constexpr std::int32_t MAXRESTZONENUM = 10;
  static constexpr std::int32_t MAXSHORTAXES = 5;
  static constexpr std::int32_t MAXDOF = 7;  // axes of a trajectory point
  static constexpr std::int32_t MAXTCCTRLPARAMS = 384;
  static constexpr std::int32_t MAXTCCALIBPARAMS = 2048;
  static constexpr std::int32_t MAXTCFLASHBUFFER = 65540;
  static constexpr std::int32_t MAXTCINFOLEN = 16384;
  static constexpr std::int32_t MAXDSABUFFER = 20000;
  static constexpr std::int32_t MAXFBAXIS = 70;
  static constexpr std::int32_t MAXCTRLAXIS = 448;
  static constexpr std::int32_t MAXTRAJLEN = 1024;    // values per point-pool block
  static constexpr std::int32_t MAXTRAJBUF = 1792;    // blocks of the trajectory pool
  static constexpr std::int32_t MAXCAMTRAJBUF = 256;  // blocks of the cam pool
  static constexpr std::int32_t MAXDEMOTRAJBUF = 112;
  static constexpr std::int32_t MAXMOVERSHAPE = 26;  // mover shapes of the factory image
  static constexpr std::int32_t MAXSYNGLIDONNUM = 4;
  static constexpr std::int32_t MAXTRAJNUM = 64;  // trajectory and cam descriptors
  static constexpr std::int32_t MAXDEMOTRAJNUM = 4;
  static constexpr std::int32_t MAXERRCODEBATCH = 7;
  static constexpr std::int32_t MAXTRJLABELSIZE = 200;  // description bytes of a descriptor
  static constexpr std::int32_t MAXGROUPNUM = 50;
  static constexpr std::int32_t MAXMACRONUM = 64;
  static constexpr std::int32_t MAXMACRODATASIZE = 128;
  static constexpr std::int32_t MAXMACROBUFFERSIZE = 200;
  static constexpr std::int32_t MAXTVLCONFIGSTEPS = 128;  // configuration words of a tile link
  static constexpr std::int32_t MAXDOCONFIGNUM = 5;
  static constexpr std::int32_t MAXDICONFIGNUM = 22;
  static constexpr std::int32_t MAXEXTDIONUM = 32;
  static constexpr std::int32_t MAXGLIDONSETTINGNUM = 14;
  static constexpr std::int32_t MAXMOVERPROPERTYCOUNT = 8;
  static constexpr std::int32_t MAXSTMGLIDONNUM = 8;
  static constexpr std::int32_t MAXTRACEBUF = 20000;
  static constexpr std::int32_t MAXTVLCONFIGWORDS = 32;
  static constexpr std::int32_t MAXFIRMWBUFSIZE = 4865408;
  static constexpr std::int32_t MAXLANEMOVERS = 128;
  static constexpr std::int32_t MAXROADMOVERS = 128;

  // Byte sizes of the images; the library's layout declarations assert that
  // each equals the size of its layout.
  static constexpr std::int32_t ZelkUCSize = 244016;     // user configuration image
  static constexpr std::int32_t ZelkFCSize = 469704;     // factory configuration image
  static constexpr std::int32_t ZelkTrajSize = 7357960;  // trajectory table image
  static constexpr std::int32_t ZelkCamSize = 1062920;   // cam table image
};

}  // namespace zelk
