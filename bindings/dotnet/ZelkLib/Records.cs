// What the records have beyond their declared fields (Records.g.cs, made from
// the library's declaration): the defaults of their constructors, and the
// point of a trajectory, which the declaration names as a field's type.
using System;

namespace ZelkLib
{
    [Serializable]
    public partial class ZelkTavelGridPosition
    {
        /// <summary>A tile at grid position (0, 0) of cluster 1.</summary>
        public ZelkTavelGridPosition()
        {
            ClusterID = 1;
        }
    }

    [Serializable]
    public partial class ZelkTavelLinkParams
    {
        /// <summary>A link record of cluster 1 with <see cref="Vorn_Constants.MAXTVLCONFIGSTEPS"/> zero
        /// configuration words.</summary>
        public ZelkTavelLinkParams()
        {
            clusterID = 1;
            data = new int[Vorn_Constants.MAXTVLCONFIGSTEPS];
        }
    }

    /// <summary>One trajectory point: its value on each of the <see cref="Vorn_Constants.MAXDOF"/> axes
    /// (X, Y, Z, RX, RY, RZ and the seventh). Serializable like the trajectory that holds it.</summary>
    [Serializable]
    public class Zelk7DofData
    {
        /// <summary>The value on each axis, indexed by axis; an Update reads the values of the trajectory's
        /// active axes, so the array must reach the last of them.</summary>
        public double[] posData;

        /// <summary>A point whose <see cref="posData"/> is <see cref="Vorn_Constants.MAXDOF"/> zeros.</summary>
        public Zelk7DofData()
        {
            posData = new double[Vorn_Constants.MAXDOF];
        }
    }

    [Serializable]
    public partial class ZelkTrajectoryData
    {
    }

    [Serializable]
    public partial class ZelkCamData
    {
    }
}
