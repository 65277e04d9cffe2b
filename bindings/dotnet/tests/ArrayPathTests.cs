// The array path beside the operations it stands for: the same bytes written,
// the same values read, and refusals that write nothing.
using System;
using System.Linq;
using NUnit.Framework;
using ZelkLib;

namespace ZelkLib.Tests
{
    [TestFixture]
    public class ArrayPathTests
    {
        private readonly Logic logic = new Logic();

        [Test]
        public void AxesWriteTheBytesOfTheirPointsAndReadBackWhatTheGetGives()
        {
            ZelkTrajectoryData record = TrajectoryTableTests.Trajectory(5, 1500, 0, 3, 6);
            var axes = new double[7][];
            for (int a = 0; a < 7; ++a) axes[a] = record.trajPoints.Select(p => p.posData[a]).ToArray();
            axes[1] = null; // not active: not read
            byte[] byPoints = Bytes.Patterned(Vorn_Constants.ZelkTrajSize);
            byte[] byAxes = Bytes.Patterned(Vorn_Constants.ZelkTrajSize);
            logic.UpdateTrajectorySettings(byPoints, 1, new[] { record });
            Assert.AreEqual(0, logic.UpdateTrajectoryAxes(byAxes, record, axes, 1500));
            Bytes.AssertSame(byPoints, byAxes, "the array path wrote other bytes");

            ZelkTrajectoryData[] read = null;
            logic.GetTrajectorySettings(byPoints, ref read);
            var into = new double[7][];
            for (int a = 0; a < 7; ++a) into[a] = Enumerable.Repeat(-1.0, 1600).ToArray();
            into[4] = null; // skipped
            Assert.AreEqual(1500, logic.GetTrajectoryAxes(byAxes, 0, into));
            for (int a = 0; a < 7; ++a)
            {
                if (into[a] == null) continue;
                Assert.AreEqual(read[0].trajPoints.Select(p => p.posData[a]).ToArray(), into[a].Take(1500).ToArray(),
                                "axis " + a);
                Assert.AreEqual(-1.0, into[a][1500], "a value past the points was written");
            }
        }

        [Test]
        public void RefusalsNameTheirParameterAndWriteNothing()
        {
            byte[] image = new byte[Vorn_Constants.ZelkTrajSize];
            ZelkTrajectoryData record = TrajectoryTableTests.Trajectory(5, 10, 0);
            var axes = new double[7][];
            axes[0] = new double[10];
            logic.UpdateTrajectoryAxes(image, record, axes, 10);
            Refused.Unchanged<ArgumentOutOfRangeException>(image, "axisValues",
                () => logic.UpdateTrajectoryAxes(image, record, axes, 11));
            Refused.Unchanged<ArgumentOutOfRangeException>(image, "pointCount",
                () => logic.UpdateTrajectoryAxes(image, record, axes, -1));
            Refused.Unchanged<ArgumentNullException>(image, "axisValues",
                () => logic.UpdateTrajectoryAxes(image, record, new double[7][], 1));
            Refused.Unchanged<ArgumentNullException>(image, "trajectory",
                () => logic.UpdateTrajectoryAxes(image, null, axes, 1));

            var shortAxis = new double[7][];
            shortAxis[0] = new[] { 7.0 };
            Refused.With<ArgumentOutOfRangeException>("axisValues", () => logic.GetTrajectoryAxes(image, 0, shortAxis));
            Assert.AreEqual(7.0, shortAxis[0][0], "a refused Get wrote into an array");
            shortAxis[0] = new double[10];
            shortAxis[5] = new[] { 7.0, 7.0 };
            StringAssert.StartsWith("GetTrajectoryAxes: axisValues[5] holds 2 elements, fewer than the 10 points",
                Refused.With<ArgumentOutOfRangeException>("axisValues", () => logic.GetTrajectoryAxes(image, 0, shortAxis)).Message);
            Assert.AreEqual(0.0, shortAxis[0][0] + shortAxis[0][9], "a refused Get wrote into an array");
            Assert.AreEqual(7.0, shortAxis[5][0], "a refused Get wrote into an array");
            Assert.AreEqual(10, logic.GetTrajectoryAxes(image, 0, new double[7][]), "no arrays: the point count alone");
            Refused.With<ArgumentOutOfRangeException>("trajectory", () => logic.GetTrajectoryAxes(image, 1, axes));
            Refused.With<ArgumentOutOfRangeException>("axisValues", () => logic.GetTrajectoryAxes(image, 0, new double[6][]));
            Refused.With<ArgumentNullException>("VornUserConfig", () => logic.GetTrajectoryAxes(null, 0, axes));
        }
    }
}
