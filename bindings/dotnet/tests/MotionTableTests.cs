// The trajectory and cam tables through the managed API, current and v1.13:
// the bytes at the layout's offsets, full pools across the boundary, and
// what null and short records get.
using System;
using System.Linq;
using NUnit.Framework;
using ZelkLib;

namespace ZelkLib.Tests
{
    // Where a table lies in its buffer, as the library's field catalogue
    // places it, and which operations reach it.
    public class TableCase
    {
        public string Name;
        public int Size;  // the buffer the operations are given
        public ImageKind Kind;
        public string Block = "";  // "traj_block." or "cam_block." in a v1.13 image
        public string Table;       // "traj" or "cam"
        public Func<Logic, byte[], int, ZelkTrajectoryData[], int> UpdateTrajectories;
        public Func<Logic, byte[], ZelkTrajectoryData[]> GetTrajectories;
        public Func<Logic, byte[], int, ZelkCamData[], int> UpdateCams;
        public Func<Logic, byte[], ZelkCamData[]> GetCams;

        public int Offset(string name) { return (int)Fields.Find(Kind, Block + name).Offset; }
        public int Start { get { return Offset(Table + "_count"); } }
        public int Descriptor(int i) { return Offset(Table + "_desc[" + i + "]." + (Table == "traj" ? "axis_count" : "start_block")); }
        public int Header { get { return Descriptor(0) - Start; } }
        public int DescriptorSize { get { return Descriptor(1) - Descriptor(0); } }
        public int Pool { get { return Offset("point_pool[0][0]"); } }
        public override string ToString() { return Name; }

        // The end of a v1.13 image's trajectory block: where its cam block starts.
        public static int V113TrajectoryBlockEnd { get { return (int)Fields.Find(ImageKind.V113, "cam_block.cam_count").Offset; } }
        public static int V113Size { get { return (int)Fields.Find(ImageKind.V113, "cam_block.point_pool[255][1023]").Offset + 4; } }
    }

    [TestFixture]
    public class TrajectoryTableTests
    {
        public static readonly TableCase[] Tables =
        {
            new TableCase
            {
                Name = "current", Size = Vorn_Constants.ZelkTrajSize, Kind = ImageKind.Trajectory, Table = "traj",
                UpdateTrajectories = (l, i, c, d) => l.UpdateTrajectorySettings(i, c, d),
                GetTrajectories = (l, i) => { ZelkTrajectoryData[] r = null; l.GetTrajectorySettings(i, ref r); return r; },
            },
            new TableCase
            {
                Name = "v1.13", Size = TableCase.V113TrajectoryBlockEnd, Kind = ImageKind.V113, Block = "traj_block.",
                Table = "traj",
                UpdateTrajectories = (l, i, c, d) => l.UpdateTrajectorySettingsV113(i, c, d),
                GetTrajectories = (l, i) => { ZelkTrajectoryData[] r = null; l.GetTrajectorySettingsV113(i, ref r); return r; },
            },
        };

        private readonly Logic logic = new Logic();

        internal static ZelkTrajectoryData Trajectory(int id, int points, params int[] axes)
        {
            var record = new ZelkTrajectoryData
            {
                trajID = id, timeIntervalSecs = 0.25, motionAxisMode = 2, activeAxis = new bool[7],
                description = new byte[] { (byte)'a', (byte)'b', (byte)'c' }, trajPoints = new Zelk7DofData[points],
            };
            foreach (int a in axes) record.activeAxis[a] = true;
            for (int p = 0; p < points; ++p)
            {
                record.trajPoints[p] = new Zelk7DofData();
                for (int a = 0; a < 7; ++a) record.trajPoints[p].posData[a] = p + 0.125 * a;
            }
            return record;
        }

        [TestCaseSource("Tables")]
        public void UpdateWritesDescriptorsAndRunsAndGetRebuildsThem(TableCase table)
        {
            byte[] image = Bytes.Patterned(table.Size);
            var records = new[] { Trajectory(7, 1500, 0, 2), Trajectory(8, 1, 6) };
            records[1].description = new byte[0];
            Assert.AreEqual(0, table.UpdateTrajectories(logic, image, 2, records));

            int d0 = table.Descriptor(0), d1 = table.Descriptor(1), pool = table.Pool;
            Assert.AreEqual(2, Bytes.I32(image, table.Start));
            Assert.AreEqual(new[] { 2, 2, 0, 2 }, new[] { Bytes.I32(image, d0), Bytes.I32(image, d0 + 4),
                                                          Bytes.I32(image, d0 + 12), Bytes.I32(image, d0 + 16) });
            Assert.AreEqual(new[] { 0, 2 }, new[] { Bytes.I32(image, d0 + 40), Bytes.I32(image, d0 + 44) });
            Assert.AreEqual(0.25f, Bytes.F32(image, d0 + 68));
            Assert.AreEqual(1500, Bytes.I32(image, d0 + 72));
            Assert.AreEqual(7, Bytes.I32(image, d0 + 76));
            Assert.AreEqual(new byte[] { 97, 98, 99, 0 }, image.Skip(d0 + 80).Take(4).ToArray());
            Assert.AreEqual(new[] { 1, 6, 4 }, new[] { Bytes.I32(image, d1), Bytes.I32(image, d1 + 12), Bytes.I32(image, d1 + 40) });
            Assert.AreEqual(1024.0f, Bytes.F32(image, pool + 4 * 1024), "axis 0, point 1024: block 1");
            Assert.AreEqual(1499.25f, Bytes.F32(image, pool + 4 * (2048 + 1499)), "axis 2 runs from block 2");
            Assert.AreEqual(0.0f, Bytes.F32(image, pool + 4 * 1500), "the rest of a run's last block is zero");
            Assert.AreEqual(0.75f, Bytes.F32(image, pool + 4 * 4096), "the second trajectory in block 4");

            ZelkTrajectoryData[] read = table.GetTrajectories(logic, image);
            Assert.AreEqual(2, read.Length);
            Assert.AreEqual(7, read[0].trajID);
            Assert.AreEqual(0.25, read[0].timeIntervalSecs);
            Assert.AreEqual(new[] { true, false, true, false, false, false, false }, read[0].activeAxis);
            Assert.AreEqual(200, read[0].description.Length);
            Assert.AreEqual(1500, read[0].trajPoints.Length);
            Assert.AreEqual(new[] { 1499.0, 0.0, 1499.25, 0, 0, 0, 0 }, read[0].trajPoints[1499].posData);
            Assert.AreEqual(0.75, read[1].trajPoints[0].posData[6]);
        }

        [TestCaseSource("Tables")]
        public void AFullPoolCrossesWhole(TableCase table)
        {
            // 262144 points on all seven axes: 7 runs of 256 blocks, the whole pool.
            const int points = 262144;
            byte[] image = new byte[table.Size];
            var record = Trajectory(1, points, 0, 1, 2, 3, 4, 5, 6);
            Assert.AreEqual(0, table.UpdateTrajectories(logic, image, 1, new[] { record }));
            int pool = table.Pool;
            for (int a = 0; a < 7; ++a)
            {
                int run = pool + 4 * 1024 * 256 * a;
                Assert.AreEqual(0.125f * a, Bytes.F32(image, run));
                Assert.AreEqual((float)(1023 + 0.125 * a), Bytes.F32(image, run + 4 * 1023));
                Assert.AreEqual((float)(1024 + 0.125 * a), Bytes.F32(image, run + 4 * 1024));
                Assert.AreEqual((float)(points - 1 + 0.125 * a), Bytes.F32(image, run + 4 * (points - 1)));
            }
            Assert.AreEqual(1, Bytes.I32(image, table.Start));

            ZelkTrajectoryData[] read = table.GetTrajectories(logic, image);
            Assert.AreEqual(points, read[0].trajPoints.Length);
            foreach (int p in new[] { 0, 1023, 1024, 131071, 131072, points - 1 })
            {
                for (int a = 0; a < 7; ++a)
                {
                    Assert.AreEqual((double)(float)(p + 0.125 * a), read[0].trajPoints[p].posData[a], "point {0} axis {1}", p, a);
                }
            }
        }

        [Test]
        public void APoolFullStopCutsTheStoredCount()
        {
            byte[] image = new byte[Vorn_Constants.ZelkTrajSize];
            var records = new[] { Trajectory(1, 262144, 0, 1, 2, 3, 4, 5, 6), Trajectory(2, 1, 0) };
            Assert.AreEqual(0, logic.UpdateTrajectorySettings(image, 2, records));
            Assert.AreEqual(1, Bytes.I32(image, At.Trajectory("traj_count")));
        }

        [Test]
        public void NullAndShortRecordsAreRefusedWithNothingChanged()
        {
            byte[] image = Bytes.Patterned(Vorn_Constants.ZelkTrajSize);
            Func<ZelkTrajectoryData> good = () => Trajectory(3, 4, 1, 3);
            Action<string, Func<ZelkTrajectoryData[]>, string> refusedNull = (message, records, _) =>
                StringAssert.StartsWith(message, Refused.Unchanged<ArgumentNullException>(image, "trajectoryData",
                    () => logic.UpdateTrajectorySettings(image, 2, records())).Message);
            Action<string, Func<ZelkTrajectoryData[]>> refusedShort = (message, records) =>
                StringAssert.StartsWith(message, Refused.Unchanged<ArgumentOutOfRangeException>(image, "trajectoryData",
                    () => logic.UpdateTrajectorySettings(image, 2, records())).Message);

            refusedNull("UpdateTrajectorySettings: trajectoryData is absent", () => null, "");
            refusedNull("UpdateTrajectorySettings: trajectoryData[1] is absent (null)", () => new[] { good(), null }, "");
            refusedNull("UpdateTrajectorySettings: trajectoryData[1].activeAxis is absent",
                () => new[] { good(), With(good(), r => r.activeAxis = null) }, "");
            refusedNull("UpdateTrajectorySettings: trajectoryData[1].description is absent",
                () => new[] { good(), With(good(), r => r.description = null) }, "");
            refusedNull("UpdateTrajectorySettings: trajectoryData[0].trajPoints is absent",
                () => new[] { With(good(), r => r.trajPoints = null), good() }, "");
            refusedNull("UpdateTrajectorySettings: trajectoryData[1].trajPoints[2] is absent",
                () => new[] { good(), With(good(), r => r.trajPoints[2] = null) }, "");
            refusedNull("UpdateTrajectorySettings: trajectoryData[1].trajPoints[3].posData is absent",
                () => new[] { good(), With(good(), r => r.trajPoints[3].posData = null) }, "");
            refusedShort("UpdateTrajectorySettings: trajectoryData[0].activeAxis holds 6 elements, fewer than the 7 axes",
                () => new[] { With(good(), r => r.activeAxis = new bool[6]), good() });
            refusedShort("UpdateTrajectorySettings: trajectoryData[1].trajPoints[0].posData holds 3 elements, fewer than the 4",
                () => new[] { good(), With(good(), r => r.trajPoints[0].posData = new double[3]) });
            refusedShort("UpdateTrajectorySettings: trajectoryData holds 1 elements, fewer than the 2 of trajectoryCount",
                () => new[] { good() });

            StringAssert.StartsWith("UpdateTrajectorySettings: trajectoryCount 65 exceeds the 64 trajectory descriptors",
                Refused.Unchanged<ArgumentOutOfRangeException>(image, "trajectoryCount",
                    () => logic.UpdateTrajectorySettings(image, 65, new ZelkTrajectoryData[65])).Message);
            Refused.Unchanged<ArgumentOutOfRangeException>(image, "VornUserConfig",
                () => logic.UpdateTrajectorySettingsV113(new byte[Vorn_Constants.ZelkTrajSize], 0, null));
            Refused.With<ArgumentNullException>("VornUserConfig", () => logic.UpdateTrajectorySettings(null, 0, null));
        }

        [Test]
        public void ShortPointsSufficeForTheActiveAxesAndLongerArraysGiveTheirFirstElements()
        {
            byte[] image = new byte[Vorn_Constants.ZelkTrajSize];
            var record = Trajectory(3, 2, 0, 1);
            record.trajPoints[0].posData = new[] { 1.5, 2.5 };
            record.trajPoints[1].posData = new[] { 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5 };
            record.activeAxis = new[] { true, true, false, false, false, false, false, true };
            Assert.AreEqual(0, logic.UpdateTrajectorySettings(image, 1, new[] { record, null }));
            TableCase table = Tables[0];
            Assert.AreEqual(2, Bytes.I32(image, table.Descriptor(0)), "two axes: the eighth activeAxis entry is not read");
            int run0 = table.Pool, run1 = table.Offset("point_pool[1][0]");
            Assert.AreEqual(new[] { 1.5f, 3.5f }, new[] { Bytes.F32(image, run0), Bytes.F32(image, run0 + 4) });
            Assert.AreEqual(new[] { 2.5f, 4.5f }, new[] { Bytes.F32(image, run1), Bytes.F32(image, run1 + 4) });
        }

        [Test]
        public void ACountOfZeroStoresNothingAndNeedsNoSequence()
        {
            byte[] image = Bytes.Patterned(Vorn_Constants.ZelkTrajSize);
            Assert.AreEqual(0, logic.UpdateTrajectorySettings(image, 0, null));
            Assert.AreEqual(0, Bytes.I32(image, At.Trajectory("traj_count")));
            Assert.AreEqual(0, logic.UpdateTrajectorySettings(image, -3, new ZelkTrajectoryData[] { null }));
            Assert.AreEqual(-3, Bytes.I32(image, At.Trajectory("traj_count")));
        }

        [Test]
        public void GetsRefuseCorruptTablesAndKeepTheCallersReference()
        {
            byte[] image = new byte[Vorn_Constants.ZelkTrajSize];
            var previous = new ZelkTrajectoryData[0];
            ZelkTrajectoryData[] read = previous;
            Bytes.PutI32(image, At.Trajectory("traj_count"), -1);
            StringAssert.StartsWith("GetTrajectorySettings: stored traj_count -1 is negative",
                Assert.Throws<OverflowException>(() => logic.GetTrajectorySettings(image, ref read)).Message);
            Bytes.PutI32(image, At.Trajectory("traj_count"), 1);
            Bytes.PutI32(image, At.Trajectory("traj_desc[0].axis_count"), 8);
            StringAssert.StartsWith("GetTrajectorySettings: stored axis_count 8 lies outside 0 to 7",
                Refused.With<ArgumentOutOfRangeException>("VornUserConfig",
                    () => logic.GetTrajectorySettings(image, ref read)).Message);
            Refused.With<ArgumentOutOfRangeException>("VornUserConfig",
                () => logic.GetTrajectorySettingsV113(new byte[100], ref read));
            Refused.With<ArgumentNullException>("VornUserConfig", () => logic.GetTrajectorySettings(null, ref read));
            Assert.AreSame(previous, read);
        }

        private static T With<T>(T record, Action<T> change)
        {
            change(record);
            return record;
        }
    }

    [TestFixture]
    public class CamTableTests
    {
        public static readonly TableCase[] Tables =
        {
            new TableCase
            {
                Name = "current", Size = Vorn_Constants.ZelkCamSize, Kind = ImageKind.Cam, Table = "cam",
                UpdateCams = (l, i, c, d) => l.UpdateCamSettings(i, c, d),
                GetCams = (l, i) => { ZelkCamData[] r = null; l.GetCamSettings(i, ref r); return r; },
            },
            new TableCase
            {
                Name = "v1.13", Size = TableCase.V113Size, Kind = ImageKind.V113, Block = "cam_block.", Table = "cam",
                UpdateCams = (l, i, c, d) => l.UpdateCamSettingsV113(i, c, d),
                GetCams = (l, i) => { ZelkCamData[] r = null; l.GetCamSettingsV113(i, ref r); return r; },
            },
        };

        private readonly Logic logic = new Logic();

        private static ZelkCamData Cam(int id, int values)
        {
            return new ZelkCamData
            {
                camID = id, posIntervalm = 0.001, accelFactor = 2.0, velFactor = 4.0,
                description = new byte[] { (byte)'c', (byte)'d' },
                camPoints = Enumerable.Range(0, values).Select(p => 0.5 * p).ToArray(),
            };
        }

        [TestCaseSource("Tables")]
        public void UpdateWritesDescriptorsAndRunsAndGetRebuildsThem(TableCase table)
        {
            byte[] image = Bytes.Patterned(table.Size);
            var records = new[] { Cam(3, 2049), Cam(4, 0) };
            Assert.AreEqual(0, table.UpdateCams(logic, image, 2, records));
            int d0 = table.Descriptor(0), d1 = table.Descriptor(1), pool = table.Pool;
            Assert.AreEqual(2, Bytes.I32(image, table.Start));
            Assert.AreEqual(0, Bytes.I32(image, d0));
            Assert.AreEqual(0.001f, Bytes.F32(image, d0 + 4));
            Assert.AreEqual(2049, Bytes.I32(image, d0 + 8));
            Assert.AreEqual(3, Bytes.I32(image, d0 + 12));
            Assert.AreEqual(4.0f, Bytes.F32(image, d0 + 16), "the velocity factor precedes the acceleration factor");
            Assert.AreEqual(2.0f, Bytes.F32(image, d0 + 20));
            Assert.AreEqual(new byte[] { 99, 100, 0 }, image.Skip(d0 + 24).Take(3).ToArray());
            Assert.AreEqual(new[] { 3, 0, 4 }, new[] { Bytes.I32(image, d1), Bytes.I32(image, d1 + 8), Bytes.I32(image, d1 + 12) });
            Assert.AreEqual(1024.0f, Bytes.F32(image, pool + 4 * 2048));
            Assert.AreEqual(0.0f, Bytes.F32(image, pool + 4 * 2049));

            ZelkCamData[] read = table.GetCams(logic, image);
            Assert.AreEqual(2, read.Length);
            Assert.AreEqual((double)0.001f, read[0].posIntervalm);
            Assert.AreEqual(4.0, read[0].velFactor);
            Assert.AreEqual(2049, read[0].camPoints.Length);
            Assert.AreEqual(1024.0, read[0].camPoints[2048]);
            Assert.AreEqual(0, read[1].camPoints.Length);
            Assert.AreEqual(200, read[1].description.Length);
        }

        [TestCaseSource("Tables")]
        public void AFullPoolCrossesWhole(TableCase table)
        {
            const int values = 262144;
            byte[] image = new byte[table.Size];
            Assert.AreEqual(0, table.UpdateCams(logic, image, 1, new[] { Cam(1, values) }));
            int pool = table.Pool;
            foreach (int p in new[] { 0, 1023, 1024, 131072, values - 1 }) Assert.AreEqual(0.5f * p, Bytes.F32(image, pool + 4 * p));
            ZelkCamData[] read = table.GetCams(logic, image);
            Assert.AreEqual(values, read[0].camPoints.Length);
            foreach (int p in new[] { 0, 1023, 1024, 131072, values - 1 }) Assert.AreEqual(0.5 * p, read[0].camPoints[p]);
        }

        [Test]
        public void NullAndShortRecordsAreRefusedWithNothingChanged()
        {
            byte[] image = Bytes.Patterned(Vorn_Constants.ZelkCamSize);
            Refused.Unchanged<ArgumentNullException>(image, "camData", () => logic.UpdateCamSettings(image, 1, null));
            Refused.Unchanged<ArgumentNullException>(image, "camData",
                () => logic.UpdateCamSettings(image, 2, new[] { Cam(1, 3), null }));
            var noValues = Cam(1, 3);
            noValues.camPoints = null;
            StringAssert.StartsWith("UpdateCamSettings: camData[0].camPoints is absent",
                Refused.Unchanged<ArgumentNullException>(image, "camData",
                    () => logic.UpdateCamSettings(image, 1, new[] { noValues })).Message);
            var noDescription = Cam(1, 3);
            noDescription.description = null;
            Refused.Unchanged<ArgumentNullException>(image, "camData",
                () => logic.UpdateCamSettings(image, 1, new[] { noDescription }));
            Refused.Unchanged<ArgumentOutOfRangeException>(image, "camData",
                () => logic.UpdateCamSettings(image, 3, new[] { Cam(1, 3) }));
            Refused.Unchanged<ArgumentOutOfRangeException>(image, "camCount",
                () => logic.UpdateCamSettings(image, 65, new ZelkCamData[0]));

            var previous = new ZelkCamData[0];
            ZelkCamData[] read = previous;
            Bytes.PutI32(image, At.Cam("cam_count"), 1);
            Bytes.PutI32(image, At.Cam("cam_desc[0].point_count"), -2);
            Assert.Throws<OverflowException>(() => logic.GetCamSettings(image, ref read));
            Refused.With<ArgumentOutOfRangeException>("VornUserConfig",
                () => logic.GetCamSettingsV113(new byte[Vorn_Constants.ZelkCamSize], ref read));
            Assert.AreSame(previous, read);
        }
    }
}
