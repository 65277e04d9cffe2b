// Published limits of the controller and the byte sizes of its images.
namespace ZelkLib
{
    public static class Vorn_Constants
    {
        public const int MAXWFSTEPS = 1000;
        public const int MAXWSPSTEP = 4;
        public const int MAXMOVER = 150; // mover slots of the user image
        public const int MAXTILE = 200; // tile slots of the user image
        public const int MAXFOOTPRINT = 500;
        public const int MAXTRAFFICROAD = 1000;
        public const int MAXCARRIER = 32;
        public const int MAXWSNUM = 50;
        public const int MAXRESTZONENUM = 10;
        public const int MAXSHORTAXES = 5;
        public const int MAXDOF = 7; // axes of a trajectory point
        public const int MAXTCCTRLPARAMS = 384;
        public const int MAXTCCALIBPARAMS = 2048;
        public const int MAXTCFLASHBUFFER = 65540;
        public const int MAXTCINFOLEN = 16384;
        public const int MAXDSABUFFER = 20000;
        public const int MAXFBAXIS = 70;
        public const int MAXCTRLAXIS = 448;
        public const int MAXTRAJLEN = 1024; // values per point-pool block
        public const int MAXTRAJBUF = 1792; // blocks of the trajectory pool
        public const int MAXCAMTRAJBUF = 256; // blocks of the cam pool
        public const int MAXDEMOTRAJBUF = 112;
        public const int MAXMOVERSHAPE = 26; // mover shapes of the factory image
        public const int MAXSYNGLIDONNUM = 4;
        public const int MAXTRAJNUM = 64; // trajectory and cam descriptors
        public const int MAXDEMOTRAJNUM = 4;
        public const int MAXERRCODEBATCH = 7;
        public const int MAXTRJLABELSIZE = 200; // description bytes of a descriptor
        public const int MAXGROUPNUM = 50;
        public const int MAXMACRONUM = 64;
        public const int MAXMACRODATASIZE = 128;
        public const int MAXMACROBUFFERSIZE = 200;
        public const int MAXTVLCONFIGSTEPS = 128; // configuration words of a tile link
        public const int MAXDOCONFIGNUM = 5;
        public const int MAXDICONFIGNUM = 22;
        public const int MAXEXTDIONUM = 32;
        public const int MAXGLIDONSETTINGNUM = 14;
        public const int MAXMOVERPROPERTYCOUNT = 8;
        public const int MAXSTMGLIDONNUM = 8;
        public const int MAXTRACEBUF = 20000;
        public const int MAXTVLCONFIGWORDS = 32;
        public const int MAXFIRMWBUFSIZE = 4865408;
        public const int MAXLANEMOVERS = 128;
        public const int MAXROADMOVERS = 128; // Byte sizes of the images; the library's layout declarations assert that

        // Byte sizes of the images; the tests check them, and every limit,
        // against the native library's own.
        public static readonly int ZelkUCSize = 244016; // user configuration image
        public static readonly int ZelkFCSize = 469704; // factory configuration image
        public static readonly int ZelkTrajSize = 7357960; // trajectory table image
        public static readonly int ZelkCamSize = 1062920; // cam table image
    }
}
