// The user and factory configuration images through the managed API: each
// operation's bytes at the layout's offsets, its refusals, and what null and
// short inputs get.
using System;
using System.Linq;
using NUnit.Framework;
using ZelkLib;

namespace ZelkLib.Tests
{
    [TestFixture]
    public class SystemSettingsTests
    {
        private readonly Logic logic = new Logic();

        private static ZelkSysConfig Settings()
        {
            return new ZelkSysConfig
            {
                OperationMode = 2, ControlMode = -5, FieldbusType = 7, FbDeviceName = 11,
                EIPAddress = new[] { 192, 168, 1, 20, 99 }, XIDMode = 13, SysUnitType = 17,
                FbInterfaceType = 19, SystemSyncMode = 23, SysUpdatePeriod = 5, nCycles = 6,
            };
        }

        [Test]
        public void UpdateWritesTheFieldsAtTheirOffsetsAndNothingElse()
        {
            byte[] image = Bytes.Patterned(Vorn_Constants.ZelkUCSize);
            byte[] before = (byte[])image.Clone();
            Assert.AreEqual(0, logic.UpdateSystemSettings(image, Settings()));
            Assert.AreEqual(new[] { 2, -5, 13, 17, 7, 23, 19, 11 },
                            new[] { Bytes.I32(image, At.User("operation_mode")), Bytes.I32(image, At.User("control_mode")), Bytes.I32(image, At.User("xid_mode")),
                                    Bytes.I32(image, At.User("sys_unit_type")), Bytes.I32(image, At.User("fieldbus_type")), Bytes.I32(image, At.User("system_sync_mode")),
                                    Bytes.I32(image, At.User("fb_interface_type")), Bytes.I32(image, At.User("fb_device_name")) });
            Assert.AreEqual(new[] { 192, 168, 1, 20 },
                            new[] { Bytes.I32(image, At.User("eip_address[0]")), Bytes.I32(image, At.User("eip_address[1]")), Bytes.I32(image, At.User("eip_address[2]")), Bytes.I32(image, At.User("eip_address[3]")) });
            int[] written = new[] { "operation_mode", "control_mode", "xid_mode", "sys_unit_type", "fieldbus_type",
                                    "system_sync_mode", "fb_interface_type", "fb_device_name", "eip_address[0]",
                                    "eip_address[1]", "eip_address[2]", "eip_address[3]" }.Select(At.User).ToArray();
            for (int i = 0; i < image.Length; ++i)
            {
                if (Array.IndexOf(written, i & ~3) < 0 && image[i] != before[i]) Assert.Fail("byte {0} changed", i);
            }
        }

        [Test]
        public void GetFillsTheRecordAndKeepsWhatIsNeverTransferred()
        {
            byte[] image = new byte[Vorn_Constants.ZelkUCSize];
            logic.UpdateSystemSettings(image, Settings());
            var read = new ZelkSysConfig { EIPAddress = new int[9], SysUpdatePeriod = 77, nCycles = 88, XScanMode = 1 };
            int[] previous = read.EIPAddress;
            Assert.AreEqual(0, logic.GetSystemSettings(image, ref read));
            Assert.AreEqual(2, read.OperationMode);
            Assert.AreEqual(23, read.SystemSyncMode);
            Assert.AreEqual(3, read.XScanMode);
            Assert.AreEqual(new[] { 192, 168, 1, 20 }, read.EIPAddress);
            Assert.AreEqual(77, read.SysUpdatePeriod);
            Assert.AreEqual(88, read.nCycles);
            Assert.AreEqual(new int[9], previous, "the caller's former address array is not modified");
        }

        [TestCase(0)]
        [TestCase(3)]
        public void AnAddressOfFewerThanFourEntriesIsStoredAsZeros(int entries)
        {
            byte[] image = Bytes.Patterned(Vorn_Constants.ZelkUCSize);
            ZelkSysConfig settings = Settings();
            settings.EIPAddress = new[] { 1, 2, 3 }.Prefix(entries);
            logic.UpdateSystemSettings(image, settings);
            for (int k = 0; k < 4; ++k) Assert.AreEqual(0, Bytes.I32(image, At.User("eip_address[" + k + "]")));
        }

        [Test]
        public void NullAndShortInputsAreRefusedWithNothingChanged()
        {
            byte[] image = Bytes.Patterned(Vorn_Constants.ZelkUCSize);
            ZelkSysConfig noAddress = Settings();
            noAddress.EIPAddress = null;
            StringAssert.StartsWith("UpdateSystemSettings: sysSettings.EIPAddress is absent",
                Refused.Unchanged<ArgumentNullException>(image, "sysSettings",
                    () => logic.UpdateSystemSettings(image, noAddress)).Message);
            Refused.With<ArgumentNullException>("VornUserConfig", () => logic.UpdateSystemSettings(null, Settings()));
            var e = Refused.With<ArgumentOutOfRangeException>("VornUserConfig",
                () => logic.UpdateSystemSettings(new byte[0], Settings()));
            StringAssert.StartsWith(
                "UpdateSystemSettings: VornUserConfig holds 0 bytes, fewer than the 244016 of a user configuration image",
                e.Message);

            ZelkSysConfig kept = Settings();
            Refused.With<ArgumentOutOfRangeException>("VornUserConfig",
                () => logic.GetSystemSettings(new byte[Vorn_Constants.ZelkUCSize - 1], ref kept));
            Refused.With<ArgumentNullException>("VornUserConfig", () => logic.GetSystemSettings(null, ref kept));
            Assert.AreEqual(Settings().EIPAddress, kept.EIPAddress);
            Assert.AreEqual(2, kept.OperationMode);
        }
    }

    internal static class ArrayTake
    {
        public static int[] Prefix(this int[] values, int count)
        {
            var result = new int[count];
            Array.Copy(values, result, count);
            return result;
        }
    }

    [TestFixture]
    public class GlidonSettingsTests
    {
        private readonly Logic logic = new Logic();

        private static byte[] Factory()
        {
            var factory = new byte[Vorn_Constants.ZelkFCSize];
            Bytes.PutF64(factory, 32, 0.24);           // tavel_size
            Bytes.PutF64(factory, 112 + 8 * 20, 0.33); // glidon_size_x[20]
            Bytes.PutF64(factory, 320 + 8 * 25, 0.44); // glidon_size_y[25]
            Bytes.PutF64(factory, 3632, 20.5);         // max_xy_accel
            Bytes.PutF64(factory, 3640, 2.5);          // max_xy_speed
            return factory;
        }

        [Test]
        public void UpdateAndGetCrossTheDefaultPoseAndTheFactoryLimits()
        {
            byte[] image = Bytes.Patterned(Vorn_Constants.ZelkUCSize);
            var settings = new ZelkGlidonConfig
            {
                GlidonType = 3, GlidonCount = 8, CGScalingFactor = 4, DefaultZmm = 1500.0, DefaultRZmr = -250.0,
                MaxZSpeed = 0.5, MaxRxySpeed = 0.75, MaxRzSpeed = 1.25, MaxEstopAccel = 9.0, MaxXYSpeedRO = 123.0,
            };
            Assert.AreEqual(0, logic.UpdateGlidonSettings(image, settings));
            Assert.AreEqual(8, Bytes.I32(image, At.User("glidon_count")));
            Assert.AreEqual(3, Bytes.I32(image, At.User("glidon_type[0]")));
            Assert.AreEqual(3, Bytes.I32(image, At.User("glidon_type[149]")));
            Assert.AreEqual(1.5, Bytes.F64(image, At.User("default_z")));
            Assert.AreEqual(-0.25, Bytes.F64(image, At.User("default_rz")));
            Assert.AreEqual(0.75, Bytes.F64(image, At.User("max_rx_speed")));
            Assert.AreEqual(0.75, Bytes.F64(image, At.User("max_ry_speed")));
            Assert.AreEqual(4, Bytes.I32(image, At.User("cg_scaling_factor")));
            Assert.AreEqual(9.0, Bytes.F64(image, At.User("max_estop_accel")));

            var read = new ZelkGlidonConfig();
            Assert.AreEqual(0, logic.GetGlidonSettings(image, Factory(), ref read));
            Assert.AreEqual(3, read.GlidonType);
            Assert.AreEqual(1500.0, read.DefaultZmm);
            Assert.AreEqual(0.75, read.MaxRxySpeed);
            Assert.AreEqual(2.5, read.MaxXYSpeedRO);
            Assert.AreEqual(20.5, read.MaxXYAccelRO);
        }

        [Test]
        public void ExtVarsComeFromTheFactoryImage()
        {
            var ext = new ZelkExtVars();
            Assert.AreEqual(0, logic.GetExtVars(new byte[Vorn_Constants.ZelkUCSize], Factory(), ext));
            Assert.AreEqual(0.24, ext.tavelSize);
            Assert.AreEqual(Vorn_Constants.MAXMOVERSHAPE, ext.glidonSizeXm.Length);
            Assert.AreEqual(0.33, ext.glidonSizeXm[20]);
            Assert.AreEqual(0.44, ext.glidonSizeYm[25]);
            Assert.AreEqual(0.12, ext.glidonSizeXm[0]); // a built-in shape
        }

        [Test]
        public void NullAndShortBuffersAreRefusedWithNothingChanged()
        {
            byte[] image = new byte[Vorn_Constants.ZelkUCSize];
            var kept = new ZelkGlidonConfig { GlidonCount = 5 };
            Refused.With<ArgumentNullException>("VornFaConfig", () => logic.GetGlidonSettings(image, null, ref kept));
            Refused.With<ArgumentOutOfRangeException>("VornFaConfig",
                () => logic.GetGlidonSettings(image, new byte[10], ref kept));
            Refused.With<ArgumentOutOfRangeException>("VornUserConfig",
                () => logic.GetGlidonSettings(new byte[1], Factory(), ref kept));
            Assert.AreEqual(5, kept.GlidonCount);

            var ext = new ZelkExtVars { tavelSize = 7.0 };
            Refused.With<ArgumentNullException>("extVars", () => logic.GetExtVars(image, Factory(), null));
            Refused.With<ArgumentOutOfRangeException>("VornUserConfig", () => logic.GetExtVars(new byte[0], Factory(), ext));
            Refused.With<ArgumentNullException>("VornFaConfig", () => logic.GetExtVars(image, null, ext));
            Assert.AreEqual(7.0, ext.tavelSize);
            Assert.IsNull(ext.glidonSizeXm);

            Refused.With<ArgumentNullException>("VornUserConfig", () => logic.UpdateGlidonSettings(null, kept));
        }
    }

    [TestFixture]
    public class TavelLayoutTests
    {
        private readonly Logic logic = new Logic();

        private static ZelkTavelGridPosition Tile(int x, int y, int id, int zone)
        {
            return new ZelkTavelGridPosition { TavelXGridPosition = x, TavelYGridPosition = y, Logic_ID = id, ZoneXID = zone };
        }

        private static ZelkTavelLinkParams Link(int id, int node)
        {
            var link = new ZelkTavelLinkParams { tvlID = id, nodeID = node, stepNum = 9 };
            link.data[3] = 33;
            return link;
        }

        private static readonly ZelkTavelLayoutBase Two = new ZelkTavelLayoutBase
        {
            tavelCount = 2, layoutXSize = 2, layoutYSize = 1, gapXPosition = 0.5,
        };

        [Test]
        public void UpdateWritesTilesAndLinksAndGetDerivesMasterAndZones()
        {
            byte[] image = Bytes.Patterned(Vorn_Constants.ZelkUCSize);
            var tiles = new[] { Tile(0, 0, 1, 4), Tile(1, 0, 2, 5), null }; // elements past the count are not read
            var links = new[] { Link(2, 1), Link(1, 0) };
            Assert.AreEqual(0, logic.UpdateTavelLayout(image, Two, tiles, links));
            Assert.AreEqual(2, Bytes.I32(image, At.User("tavel_count")));
            Assert.AreEqual(2, Bytes.I32(image, At.User("layout_x_size")));
            Assert.AreEqual(1, Bytes.I32(image, At.User("tavel_grid_x[1]")));
            Assert.AreEqual(0, Bytes.I32(image, At.User("tavel_grid_x[2]")), "the grid block is cleared past the tiles");
            Assert.AreEqual(0.5f, Bytes.F32(image, At.User("gap_pair[0]")));
            Assert.AreEqual(0.5f, Bytes.F32(image, At.User("gap_pair[1]")));
            Assert.AreEqual(2, Bytes.I32(image, At.User("tavel_link[0].tvl_id")));
            Assert.AreEqual(1, Bytes.I32(image, At.User("tavel_link[0].cluster_id")));
            Assert.AreEqual(9, Bytes.I32(image, At.User("tavel_link[0].step_num")));
            Assert.AreEqual(33, Bytes.I32(image, At.User("tavel_link[0].config_words[3]")));
            Assert.AreEqual(5, Bytes.I32(image, At.User("tavel_link[0].config_words[127]")), "link 0 names tile 2, of zone 5");
            Assert.AreEqual(4, Bytes.I32(image, At.User("tavel_link[1].config_words[127]")));

            var basic = new ZelkTavelLayoutBase();
            ZelkTavelGridPosition[] read = null;
            Assert.AreEqual(0, logic.GetTavelLayout(image, ref basic, ref read));
            Assert.AreEqual(2, basic.tavelCount);
            Assert.AreEqual(2, read.Length);
            Assert.IsTrue(read[0].IsMasterNode);
            Assert.IsFalse(read[1].IsMasterNode);
            Assert.AreEqual(new[] { 4, 5 }, new[] { read[0].ZoneXID, read[1].ZoneXID });
            Assert.AreEqual(new[] { 1, 2 }, new[] { read[0].Logic_ID, read[1].Logic_ID });
            Assert.AreEqual(1, read[1].TavelXGridPosition);
        }

        [Test]
        public void ACountOfZeroLooksAtNeitherSequence()
        {
            byte[] image = Bytes.Patterned(Vorn_Constants.ZelkUCSize);
            var none = new ZelkTavelLayoutBase { tavelCount = 0, layoutXSize = 3 };
            Assert.AreEqual(0, logic.UpdateTavelLayout(image, none, null, null));
            Assert.AreEqual(0, Bytes.I32(image, At.User("tavel_count")));
            Assert.AreEqual(0, Bytes.I32(image, At.User("tavel_link[0].tvl_id")));
        }

        [Test]
        public void NullAndShortInputsAreRefusedWithNothingChanged()
        {
            byte[] image = Bytes.Patterned(Vorn_Constants.ZelkUCSize);
            var tiles = new[] { Tile(0, 0, 1, 4), Tile(1, 0, 2, 5) };
            var links = new[] { Link(1, 0), Link(2, 1) };
            Refused.Unchanged<ArgumentNullException>(image, "layoutInfo", () => logic.UpdateTavelLayout(image, Two, null, links));
            Refused.Unchanged<ArgumentNullException>(image, "tavelLinkInfo", () => logic.UpdateTavelLayout(image, Two, tiles, null));
            Refused.Unchanged<ArgumentNullException>(image, "layoutInfo",
                () => logic.UpdateTavelLayout(image, Two, new[] { tiles[0], null }, links));
            Refused.Unchanged<ArgumentNullException>(image, "tavelLinkInfo",
                () => logic.UpdateTavelLayout(image, Two, tiles, new[] { links[0], null }));
            var shortData = Link(2, 1);
            shortData.data = new int[127];
            StringAssert.StartsWith("UpdateTavelLayout: tavelLinkInfo[1].data holds 127 elements, fewer than the 128",
                Refused.Unchanged<ArgumentOutOfRangeException>(image, "tavelLinkInfo",
                    () => logic.UpdateTavelLayout(image, Two, tiles, new[] { links[0], shortData })).Message);
            shortData.data = null;
            Refused.Unchanged<ArgumentNullException>(image, "tavelLinkInfo",
                () => logic.UpdateTavelLayout(image, Two, tiles, new[] { links[0], shortData }));
            StringAssert.StartsWith("UpdateTavelLayout: layoutInfo holds 1 elements, fewer than the 2 of tavelCount",
                Refused.Unchanged<ArgumentOutOfRangeException>(image, "layoutInfo",
                    () => logic.UpdateTavelLayout(image, Two, new[] { tiles[0] }, links)).Message);
            var tooMany = new ZelkTavelLayoutBase { tavelCount = 201 };
            StringAssert.StartsWith("UpdateTavelLayout: tavelCount 201 exceeds the 200 tile slots",
                Refused.Unchanged<ArgumentOutOfRangeException>(image, "basicInfo",
                    () => logic.UpdateTavelLayout(image, tooMany, tiles, links)).Message);

            // A longer data array gives its first 128 words.
            var longData = Link(2, 1);
            longData.data = new int[200];
            longData.data[127] = 8;
            longData.data[128] = 9;
            Assert.AreEqual(0, logic.UpdateTavelLayout(image, Two, tiles, new[] { links[0], longData }));
        }

        [Test]
        public void GetRefusesACorruptCountAndKeepsTheCallersReferences()
        {
            byte[] image = new byte[Vorn_Constants.ZelkUCSize];
            var basic = new ZelkTavelLayoutBase { tavelCount = 42 };
            var previous = new ZelkTavelGridPosition[1];
            ZelkTavelGridPosition[] read = previous;
            Bytes.PutI32(image, At.User("tavel_count"), -1);
            StringAssert.StartsWith("GetTavelLayout: stored tavel_count -1 is negative",
                Assert.Throws<OverflowException>(() => logic.GetTavelLayout(image, ref basic, ref read)).Message);
            Bytes.PutI32(image, At.User("tavel_count"), 201);
            Refused.With<ArgumentOutOfRangeException>("VornUserConfig", () => logic.GetTavelLayout(image, ref basic, ref read));
            Refused.With<ArgumentNullException>("VornUserConfig", () => logic.GetTavelLayout(null, ref basic, ref read));
            Assert.AreSame(previous, read);
            Assert.AreEqual(42, basic.tavelCount);
        }

        [Test]
        public void FinalizePlacesMoversAndRefusesAStoredCountAboveTheSlots()
        {
            byte[] image = new byte[Vorn_Constants.ZelkUCSize];
            logic.UpdateTavelLayout(image, Two, new[] { Tile(0, 0, 1, 4), Tile(1, 0, 2, 5) },
                                    new[] { Link(1, 0), Link(2, 1) });
            logic.UpdateGlidonSettings(image, new ZelkGlidonConfig { GlidonCount = 2 });
            Assert.AreEqual(0, logic.FinalizeUserSettings(image, 0.24));
            Assert.AreNotEqual(Bytes.F64(image, At.User("glidon_init_x[0]")), Bytes.F64(image, At.User("glidon_init_x[1]")));

            Bytes.PutI32(image, At.User("glidon_count"), 151);
            StringAssert.StartsWith("FinalizeUserSettings: stored glidon_count 151 exceeds",
                Refused.Unchanged<ArgumentOutOfRangeException>(image, "VornUserConfig",
                    () => logic.FinalizeUserSettings(image, 0.24)).Message);
            Refused.With<ArgumentNullException>("VornUserConfig", () => logic.FinalizeUserSettings(null, 0.24));
        }
    }

    [TestFixture]
    public class FeedbackTests
    {
        private readonly Logic logic = new Logic();

        [Test]
        public void UpdateAndGetCrossTheCodes()
        {
            byte[] image = Bytes.Patterned(Vorn_Constants.ZelkUCSize);
            Assert.AreEqual(0, logic.UpdateFeedbackSettings(image, new[] { 5, -6, 7 }));
            Assert.AreEqual(3, Bytes.I32(image, At.User("feedback_count")));
            Assert.AreEqual(new[] { 5, -6, 7, 0, 0, 0, 0 },
                            new[] { 0, 1, 2, 3, 4, 5, 6 }.Select(k => Bytes.I32(image, At.User("feedback_codes[" + k + "]"))));
            int[] read = null;
            Assert.AreEqual(0, logic.GetFeedbackSettings(image, ref read));
            Assert.AreEqual(new[] { 5, -6, 7 }, read);

            Assert.AreEqual(0, logic.UpdateFeedbackSettings(image, new int[0]));
            Assert.AreEqual(0, logic.GetFeedbackSettings(image, ref read));
            Assert.AreEqual(0, read.Length);
        }

        [Test]
        public void RefusalsChangeNothing()
        {
            byte[] image = Bytes.Patterned(Vorn_Constants.ZelkUCSize);
            logic.UpdateFeedbackSettings(image, new[] { 1 });
            Refused.Unchanged<ArgumentNullException>(image, "feedbackAry", () => logic.UpdateFeedbackSettings(image, null));
            StringAssert.StartsWith("UpdateFeedbackSettings: feedbackAry length 8 exceeds the 7 feedback slots",
                Refused.Unchanged<ArgumentOutOfRangeException>(image, "feedbackAry",
                    () => logic.UpdateFeedbackSettings(image, new int[8])).Message);
            int[] previous = { 42 };
            int[] read = previous;
            Bytes.PutI32(image, At.User("feedback_count"), -1);
            Assert.Throws<OverflowException>(() => logic.GetFeedbackSettings(image, ref read));
            Bytes.PutI32(image, At.User("feedback_count"), 8);
            Refused.With<ArgumentOutOfRangeException>("VornUserConfig", () => logic.GetFeedbackSettings(image, ref read));
            Assert.AreSame(previous, read);
        }
    }
}
