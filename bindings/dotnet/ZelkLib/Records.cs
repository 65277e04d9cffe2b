// The records that carry the blocks of the images. Value records are structs
// (a default one has every number 0 and every array null); the others are
// classes whose only operation is their constructor.
using System;

namespace ZelkLib
{
    // System-wide modes and fieldbus parameters.
    public struct ZelkSysConfig
    {
        public int OperationMode;
        public int ControlMode;
        public int FieldbusType;
        public int FbDeviceName; // a code, not text
        public int[] EIPAddress; // four entries; fewer are stored as four zeros
        public int XIDMode;
        public int XScanMode; // never stored; a Get sets it to 3
        public int SysUnitType;
        public int FbInterfaceType;
        public int SystemSyncMode;
        public int SysUpdatePeriod; // never transferred
        public int nCycles; // never transferred
    }

    // Settings shared by all movers. Fields ending in RO are filled by the Get
    // and ignored by the Update. The default pose is in millimetres and
    // milliradians. (Blittable: it crosses to the native library as it is.)
    public struct ZelkGlidonConfig
    {
        public int GlidonType;
        public int GlidonCount;
        public int CGScalingFactor;
        public double DefaultZmm;
        public double DefaultRXmr;
        public double DefaultRYmr;
        public double DefaultRZmr;
        public double MaxXYSpeedRO;
        public double MaxZSpeed;
        public double MaxRxySpeed;
        public double MaxRzSpeed;
        public double MaxXYAccelRO;
        public double MaxEstopAccel;
        public double DefaultXYSpeedRO;
        public double DefaultXYAccelRO;
    }

    public struct ZelkTavelLayoutBase
    {
        public int tavelCount;
        public int layoutXSize;
        public int layoutYSize;
        public double gapXPosition;
    }

    // One tile of the layout. Logic_ID is the key by which link records name it.
    [Serializable]
    public class ZelkTavelGridPosition
    {
        public int TavelXGridPosition;
        public int TavelYGridPosition;
        public bool IsMasterNode;
        public int ClusterID;
        public int Logic_ID;
        public int ZoneXID;

        public ZelkTavelGridPosition()
        {
            ClusterID = 1;
        }
    }

    // The link record of one tile; data[127] carries the tile's zone id.
    [Serializable]
    public class ZelkTavelLinkParams
    {
        public int tvlID;
        public int clusterID;
        public int nodeID; // 0 marks the master node
        public int stepNum;
        public int[] data; // MAXTVLCONFIGSTEPS words

        public ZelkTavelLinkParams()
        {
            clusterID = 1;
            data = new int[Vorn_Constants.MAXTVLCONFIGSTEPS];
        }
    }

    // Tile size and mover sizes per shape, in metres, from the factory image.
    public class ZelkExtVars
    {
        public double tavelSize;
        public double[] glidonSizeXm;
        public double[] glidonSizeYm;
    }

    // One trajectory point: its value on each of the seven axes. Serializable
    // like the trajectory that holds it, or that trajectory could not be.
    [Serializable]
    public class Zelk7DofData
    {
        public double[] posData;

        public Zelk7DofData()
        {
            posData = new double[Vorn_Constants.MAXDOF];
        }
    }

    [Serializable]
    public class ZelkTrajectoryData
    {
        public int trajID;
        public double timeIntervalSecs;
        public int motionAxisMode;
        public bool[] activeAxis; // true: the axis's values are stored
        public byte[] description; // at most 200 bytes are stored
        public Zelk7DofData[] trajPoints;
    }

    [Serializable]
    public class ZelkCamData
    {
        public int camID;
        public double posIntervalm;
        public double accelFactor;
        public double velFactor;
        public byte[] description; // at most 200 bytes are stored
        public double[] camPoints;
    }
}
