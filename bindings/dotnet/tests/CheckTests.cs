// The configuration check through the managed API, on the machines of the C++
// suite (tests/check/check_fixtures.hpp) built here through the assembly's
// own Updates: the findings, skipped checks and refusals that the C++
// operation gives on the same images (zelk_check_reference prints those), the
// images untouched, wrong lengths refused as the assembly refuses them, and
// the native structs of the findings laid out as C lays them out.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Runtime.InteropServices;
using System.Text;
using NUnit.Framework;
using ZelkLib;

namespace ZelkLib.Tests
{
    // One struct or member of the C compiler's layout (NativeLayout.g.cs, made
    // by native_layout.c): Member is empty for the struct itself.
    internal struct NativeLayoutEntry
    {
        public readonly string Struct;
        public readonly string Member;
        public readonly long Offset;
        public readonly long Size;

        public NativeLayoutEntry(string type, string member, long offset, long size)
        {
            Struct = type;
            Member = member;
            Offset = offset;
            Size = size;
        }
    }

    // The samples' machine of the C++ suite: a finalized user image of 12 tiles
    // and 8 movers, its factory image, and tables of three slow trajectories and
    // two cams, stored in the current images and in a v1.13 image alike; it
    // breaks no rule. The flags choose which images the check is given.
    public sealed class CheckMachine
    {
        // The v1.13 combined image's length, as the check documents it.
        public const int V113Size = 8541684;

        public readonly Logic Logic = new Logic();
        public readonly byte[] User = new byte[Vorn_Constants.ZelkUCSize];
        public readonly byte[] Factory = new byte[Vorn_Constants.ZelkFCSize];
        public readonly byte[] Trajectory = new byte[Vorn_Constants.ZelkTrajSize];
        public readonly byte[] Cam = new byte[Vorn_Constants.ZelkCamSize];
        public readonly byte[] V113 = new byte[V113Size];
        public readonly ZelkTrajectoryData[] Trajectories = { SlowTrajectory(1), SlowTrajectory(2), SlowTrajectory(3) };
        public readonly ZelkCamData[] Cams = { SmallCam(1), SmallCam(2) };
        public bool WithUser = true, WithFactory = true, WithTrajectory = true, WithCam = true, WithV113;

        public CheckMachine()
        {
            FillFactory(Factory);
            Logic.UpdateSystemSettings(User, new ZelkSysConfig
            {
                OperationMode = 1, ControlMode = 2, FieldbusType = 3, FbDeviceName = 4,
                EIPAddress = new[] { 192, 168, 1, 20 }, XIDMode = 5, SysUnitType = 6, FbInterfaceType = 7,
                SystemSyncMode = 8,
            });
            Logic.UpdateGlidonSettings(User, new ZelkGlidonConfig
            {
                GlidonType = 1, GlidonCount = 8, CGScalingFactor = 3, DefaultZmm = 2.5, DefaultRXmr = 1.25,
                MaxZSpeed = 0.5, MaxRxySpeed = 0.75, MaxRzSpeed = 1.5, MaxEstopAccel = 30.0,
            });
            Store(new Floor());
            Logic.UpdateFeedbackSettings(User, new[] { 11, -12, 13 });
            FinalizeUser();
            StoreTables();
        }

        // A factory image with a tile size, mover sizes and the two XY limits.
        public static void FillFactory(byte[] factory)
        {
            Set(factory, ImageKind.Factory, "tavel_size", 0.24);
            Set(factory, ImageKind.Factory, "max_xy_accel", 20.0);
            Set(factory, ImageKind.Factory, "max_xy_speed", 2.5);
            for (int i = 0; i < Vorn_Constants.MAXMOVERSHAPE; ++i)
            {
                Set(factory, ImageKind.Factory, "glidon_size_x[" + i + "]", 0.1 + 0.01 * i);
                Set(factory, ImageKind.Factory, "glidon_size_y[" + i + "]", 0.2 + 0.01 * i);
            }
        }

        // A field that no Update writes, at the catalogue's offset, by its type.
        public static void Set(byte[] image, ImageKind kind, string name, double value)
        {
            Field field = Fields.Find(kind, name);
            int at = (int)field.Offset;
            switch (field.Type)
            {
                case FieldType.Int16: Buffer.BlockCopy(BitConverter.GetBytes(checked((short)value)), 0, image, at, 2); break;
                case FieldType.Int32: Bytes.PutI32(image, at, (int)value); break;
                case FieldType.Float32: Buffer.BlockCopy(BitConverter.GetBytes((float)value), 0, image, at, 4); break;
                case FieldType.Float64: Bytes.PutF64(image, at, value); break;
                default: Assert.Fail("{0} is not a number", name); break;
            }
        }

        // The samples' floor as records, to edit and store again: 12 tiles on
        // a 4 x 3 layout, tile i at grid (i % 4, i / 4) with Logic_ID and tvlID
        // i + 1, link record 2 the master node.
        public sealed class Floor
        {
            public ZelkTavelLayoutBase Base = new ZelkTavelLayoutBase
            {
                tavelCount = 12, layoutXSize = 4, layoutYSize = 3, gapXPosition = 0.5,
            };
            public readonly ZelkTavelGridPosition[] Tiles = new ZelkTavelGridPosition[12];
            public readonly ZelkTavelLinkParams[] Links = new ZelkTavelLinkParams[12];

            public Floor()
            {
                for (int i = 0; i < 12; ++i)
                {
                    Tiles[i] = new ZelkTavelGridPosition
                    {
                        TavelXGridPosition = i % 4, TavelYGridPosition = i / 4, Logic_ID = i + 1, ZoneXID = 10 + i % 3,
                    };
                    Links[i] = new ZelkTavelLinkParams { tvlID = i + 1, clusterID = 1, nodeID = i == 2 ? 0 : i + 1, stepNum = i };
                    for (int w = 0; w < Links[i].data.Length; ++w) Links[i].data[w] = w * (i + 1);
                }
            }
        }

        public ZelkSysConfig SystemSettings()
        {
            var settings = new ZelkSysConfig();
            Logic.GetSystemSettings(User, ref settings);
            return settings;
        }

        public void Store(ZelkSysConfig settings) { Logic.UpdateSystemSettings(User, settings); }
        public void Store(Floor floor) { Logic.UpdateTavelLayout(User, floor.Base, floor.Tiles, floor.Links); }

        public void FinalizeUser()
        {
            var ext = new ZelkExtVars();
            Logic.GetExtVars(User, Factory, ext);
            Logic.FinalizeUserSettings(User, ext.tavelSize);
        }

        // The records above into all three table images.
        public void StoreTables()
        {
            Logic.UpdateTrajectorySettings(Trajectory, Trajectories.Length, Trajectories);
            Logic.UpdateCamSettings(Cam, Cams.Length, Cams);
            Logic.UpdateTrajectorySettingsV113(V113, Trajectories.Length, Trajectories);
            Logic.UpdateCamSettingsV113(V113, Cams.Length, Cams);
        }

        public CheckResult Check()
        {
            return ConfigurationCheck.Run(WithUser ? User : null, WithFactory ? Factory : null,
                                          WithTrajectory ? Trajectory : null, WithCam ? Cam : null,
                                          WithV113 ? V113 : null);
        }

        // The images the check is given, by the names of its parameters.
        public Dictionary<string, byte[]> Given()
        {
            var given = new Dictionary<string, byte[]>();
            if (WithUser) given["user"] = User;
            if (WithFactory) given["factory"] = Factory;
            if (WithTrajectory) given["trajectory"] = Trajectory;
            if (WithCam) given["cam"] = Cam;
            if (WithV113) given["v113"] = V113;
            return given;
        }

        // The assembly's findings and skipped checks are the C++ operation's on the same images.
        public CheckResult ExpectTheCppResult()
        {
            CheckResult result = Check();
            Assert.AreEqual(CppReference.Run(Given()), CppReference.Lines(result));
            return result;
        }

        // Well inside the samples' mover limits (XY 2.5 m/s, Z 0.5 m/s, RZ 1.5
        // rad/s): X at 1 m/s, Z at 0.1 m/s, RZ at 1 rad/s, points 0.01 s apart.
        private static ZelkTrajectoryData SlowTrajectory(int id)
        {
            var points = new Zelk7DofData[6];
            for (int p = 0; p < points.Length; ++p)
            {
                points[p] = new Zelk7DofData { posData = new[] { 0.25 + 0.01 * p, 0.5, 0.001 * p, 0, 0, 0.01 * p, 0 } };
            }
            return new ZelkTrajectoryData
            {
                trajID = id, timeIntervalSecs = 0.01, activeAxis = new[] { true, true, true, false, false, true, false },
                description = new byte[0], trajPoints = points,
            };
        }

        private static ZelkCamData SmallCam(int id)
        {
            return new ZelkCamData
            {
                camID = id, posIntervalm = 0.001, velFactor = 1.0, accelFactor = 0.5, description = new byte[0],
                camPoints = new[] { 0.0, 0.1, 0.2, 0.4, 0.8 },
            };
        }
    }

    // What the C++ operation gives: zelk_check_reference (ZELK_CHECK_REFERENCE)
    // run on the images written to files, and the assembly's results in its
    // lines, so that the two compare without a message written down here.
    internal static class CppReference
    {
        // A part of a line as zelk_check_reference writes it.
        private static string Escaped(string text)
        {
            var out_ = new StringBuilder();
            foreach (char c in text)
            {
                if (c == '\\') out_.Append("\\\\");
                else if (c == '\t') out_.Append("\\t");
                else if (c == '\n') out_.Append("\\n");
                else if (c == '\r') out_.Append("\\r");
                else if (c < 0x20 || c == 0x7f) out_.AppendFormat("\\x{0:x2}", (int)c);
                else out_.Append(c);
            }
            return out_.ToString();
        }

        private static string Joined(params object[] parts)
        {
            return string.Join("\t", parts.Select(p => Escaped(System.Convert.ToString(p, System.Globalization.CultureInfo.InvariantCulture))));
        }

        private static string Name(ImageKind kind) { return kind.ToString().ToLowerInvariant(); }
        private static string Name(CheckSeverity severity) { return severity.ToString().ToLowerInvariant(); }

        public static string[] Lines(CheckResult result)
        {
            IEnumerable<string> findings = result.Findings.Select(f => Joined(
                "finding", f.Rule, Name(f.Severity), Name(f.Image), f.Field, f.Entry >= 0 ? f.Entry.ToString() : "",
                f.Id.HasValue ? f.Id.Value.ToString() : "", string.Join(" ", f.Related), f.Message));
            IEnumerable<string> skipped = result.Skipped.Select(s => Joined("skipped", s.Rule, Name(s.Image), s.Reason));
            return findings.Concat(skipped).ToArray();
        }

        // The program's lines; its message (without its name) when it refuses.
        public static string[] Run(Dictionary<string, byte[]> images, params string[] arguments)
        {
            string program = Environment.GetEnvironmentVariable("ZELK_CHECK_REFERENCE");
            Assert.IsNotNull(program, "zelk_check_reference's path comes in ZELK_CHECK_REFERENCE");
            string folder = Path.Combine(Path.GetTempPath(), "zelk-check-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            try
            {
                var all = new List<string>(arguments);
                foreach (KeyValuePair<string, byte[]> image in images)
                {
                    string file = Path.Combine(folder, image.Key + ".img");
                    File.WriteAllBytes(file, image.Value);
                    all.Add(image.Key + "=" + file);
                }
                var start = new ProcessStartInfo(program, string.Join(" ", all.Select(a => "\"" + a + "\"")))
                {
                    UseShellExecute = false, RedirectStandardOutput = true, RedirectStandardError = true,
                    StandardOutputEncoding = new UTF8Encoding(false), StandardErrorEncoding = new UTF8Encoding(false),
                };
                using (Process process = Process.Start(start))
                {
                    string error = process.StandardError.ReadToEndAsync().Result;
                    string output = process.StandardOutput.ReadToEnd();
                    process.WaitForExit();
                    if (process.ExitCode != 0)
                    {
                        const string prefix = "zelk_check_reference: ";
                        Assert.AreEqual(2, process.ExitCode, error);
                        StringAssert.StartsWith(prefix, error);
                        return new[] { error.Substring(prefix.Length).TrimEnd('\n') };
                    }
                    return output.Length == 0 ? new string[0] : output.TrimEnd('\n').Split('\n');
                }
            }
            finally
            {
                Directory.Delete(folder, true);
            }
        }
    }

    [TestFixture]
    public class ConfigurationCheckTests
    {
        // A finding in one line: "rule severity image field #entry id N: message",
        // without the parts a finding does not have.
        private static string Line(CheckFinding f)
        {
            Assert.IsNotNull(f.Field, f.Rule);
            string text = f.Rule + " " + f.Severity + " " + f.Image;
            if (f.Field.Length > 0) text += " " + f.Field;
            if (f.Entry >= 0) text += " #" + f.Entry;
            else Assert.AreEqual(-1, f.Entry, f.Rule);
            if (f.Id.HasValue) text += " id " + f.Id.Value;
            return text + ": " + f.Message;
        }

        private static string[] Lines(CheckResult result)
        {
            return result.Findings.Select(Line).ToArray();
        }

        private static string[] Skipped(CheckResult result)
        {
            return result.Skipped.Select(s => s.Rule + " " + s.Image + ": " + s.Reason).ToArray();
        }

        public class Case
        {
            public string Name;
            public Action<CheckMachine> BreakIt;
            public string[] Rules;
            public override string ToString() { return Name; }
        }

        // The C++ suite's cases (check_user_image_test.cpp, check_tables_test.cpp),
        // each with the rules of the findings it gives; the findings themselves
        // are compared whole with the C++ operation's.
        public static readonly Case[] Cases =
        {
            new Case
            {
                Name = "AddressOctets",
                BreakIt = m =>
                {
                    ZelkSysConfig s = m.SystemSettings();
                    s.EIPAddress = new[] { 192, 300, 1, -1 };
                    m.Store(s);
                },
                Rules = new[] { "address-octet", "address-octet" },
            },
            new Case
            {
                Name = "TwoTilesOnOneCell",
                BreakIt = m =>
                {
                    var f = new CheckMachine.Floor();
                    f.Tiles[4].TavelYGridPosition = 0;
                    m.Store(f);
                    m.FinalizeUser();
                },
                Rules = new[] { "tile-cell-taken", "mover-overlap" },
            },
            new Case
            {
                Name = "TwoMasterNodes",
                BreakIt = m =>
                {
                    var f = new CheckMachine.Floor();
                    f.Links[7].nodeID = 0;
                    m.Store(f);
                    m.FinalizeUser();
                },
                Rules = new[] { "master-node-duplicate" },
            },
            new Case
            {
                Name = "LayoutEditedAfterFinalizing",
                BreakIt = m =>
                {
                    var f = new CheckMachine.Floor();
                    f.Tiles[0].TavelXGridPosition = 1;
                    f.Tiles[1].TavelXGridPosition = 0;
                    m.Store(f);
                },
                Rules = new[] { "positions-stale", "positions-stale" },
            },
            new Case
            {
                Name = "DuplicateTrajectoryId",
                BreakIt = m =>
                {
                    m.Trajectories[2].trajID = 1;
                    m.StoreTables();
                },
                Rules = new[] { "trajectory-id-duplicate" },
            },
            new Case
            {
                Name = "StepTooFastInX",
                BreakIt = m =>
                {
                    m.Trajectories[0].trajPoints[4].posData[0] += 0.03;
                    m.StoreTables();
                },
                Rules = new[] { "step-too-fast" },
            },
            new Case
            {
                Name = "AxisIdOutsideTheAxes",
                BreakIt = m => CheckMachine.Set(m.Trajectory, ImageKind.Trajectory, "traj_desc[0].axis_id[1]", 9),
                Rules = new[] { "table-unreadable" },
            },
            new Case
            {
                Name = "RunsThatShareABlockOrLeaveThePool",
                BreakIt = m =>
                {
                    CheckMachine.Set(m.Trajectory, ImageKind.Trajectory, "traj_desc[1].axis_start_block[0]", 0);
                    CheckMachine.Set(m.Cam, ImageKind.Cam, "cam_desc[1].start_block", 256);
                },
                Rules = new[] { "run-overlap", "run-outside-pool" },
            },
            new Case
            {
                Name = "V113CamValueNaN",
                BreakIt = m =>
                {
                    m.WithTrajectory = false;
                    m.WithCam = false;
                    m.WithV113 = true;
                    m.Cams[0].camPoints[4] = double.NaN;
                    m.StoreTables();
                },
                Rules = new[] { "non-finite" },
            },
        };

        [TestCaseSource("Cases")]
        public void GivesTheFindingsOfTheCppOperation(Case c)
        {
            var m = new CheckMachine();
            c.BreakIt(m);
            CheckResult result = m.ExpectTheCppResult();
            Assert.AreEqual(c.Rules, result.Findings.Select(f => f.Rule).ToArray());
            Assert.AreEqual(new string[0], Skipped(result));
        }

        [Test]
        public void AFindingNamesTheEntriesThatShareItsCause()
        {
            var m = new CheckMachine();
            Cases.First(c => c.Name == "TwoTilesOnOneCell").BreakIt(m);
            Assert.AreEqual(new[] { "tile-cell-taken 4: 0", "mover-overlap 4: 0" },
                            m.Check().Findings.Select(f => f.Rule + " " + f.Entry + ": " + string.Join(" ", f.Related)));
            Cases.First(c => c.Name == "AddressOctets").BreakIt(m);
            CollectionAssert.IsEmpty(m.Check().Findings[0].Related);
        }

        [Test]
        public void TheSamplesAndTheExampleMachineBreakNoRule()
        {
            var m = new CheckMachine { WithV113 = true };
            CheckResult samples = m.Check();
            Assert.AreEqual(new string[0], Lines(samples));
            Assert.AreEqual(new string[0], Skipped(samples));

            // The example machine's factory image and movers set no XY and no RZ limit.
            Dictionary<string, byte[]> images = ExampleMachine.Images();
            CheckResult example = ExampleMachine.Check(images);
            Assert.AreEqual(new string[0], Lines(example));
            Assert.AreEqual(new[]
            {
                "step-too-fast Trajectory", "step-too-fast Trajectory", "step-too-fast V113", "step-too-fast V113",
            }, example.Skipped.Select(s => s.Rule + " " + s.Image));
            Assert.AreEqual(CppReference.Run(images), CppReference.Lines(example));
        }

        [Test]
        public void ANeverFinalizedImageAndTheChecksThatNeedAFactoryImage()
        {
            // The C test's images: a user image and a cam table of zeros.
            var images = new Dictionary<string, byte[]>
            {
                { "user", new byte[Vorn_Constants.ZelkUCSize] }, { "cam", new byte[Vorn_Constants.ZelkCamSize] },
            };
            CheckResult result = ConfigurationCheck.Run(user: images["user"], cam: images["cam"]);
            Assert.AreEqual(CppReference.Run(images), CppReference.Lines(result));
            Assert.AreEqual(1, result.Findings.Count);
            CheckFinding f = result.Findings[0];
            Assert.AreEqual(new object[] { "not-finalized", CheckSeverity.Error, ImageKind.User, "finalize_scalar", -1, null },
                            new object[] { f.Rule, f.Severity, f.Image, f.Field, f.Entry, f.Id });
            Assert.AreEqual(new[] { "positions-stale User", "mover-off-floor User", "mover-overlap User" },
                            result.Skipped.Select(s => s.Rule + " " + s.Image));
        }

        [Test]
        public void WithoutAUserImageTheSpeedsAreSkipped()
        {
            var m = new CheckMachine { WithUser = false };
            m.Trajectories[0].trajPoints[4].posData[0] += 0.03;  // too fast for the samples' limits
            m.StoreTables();
            CheckResult result = m.ExpectTheCppResult();
            Assert.AreEqual(new string[0], Lines(result));
            Assert.AreEqual(Enumerable.Repeat("step-too-fast Trajectory", 3), result.Skipped.Select(s => s.Rule + " " + s.Image));
        }

        [Test]
        public void NoImageNoFindingAndNoImageWritten()
        {
            CheckResult none = ConfigurationCheck.Run();
            Assert.AreEqual(0, none.Findings.Count);
            Assert.AreEqual(0, none.Skipped.Count);

            // A finding in every image, so that every part of the check reads.
            var m = new CheckMachine { WithV113 = true };
            m.Trajectories[2].trajID = 1;
            m.Cams[1].camPoints[0] = double.NaN;
            m.StoreTables();
            CheckMachine.Set(m.User, ImageKind.User, "glidon_init_x[0]", 1.0);
            CheckMachine.Set(m.Factory, ImageKind.Factory, "max_xy_speed", -1.0);
            byte[][] images = { m.User, m.Factory, m.Trajectory, m.Cam, m.V113 };
            byte[][] before = images.Select(i => (byte[])i.Clone()).ToArray();
            CheckResult result = m.Check();
            Assert.AreEqual(7, result.Findings.Count, string.Join("\n", Lines(result)));
            for (int i = 0; i < images.Length; ++i) Bytes.AssertSame(before[i], images[i], "image " + i);
            Assert.AreEqual(Lines(result), Lines(m.Check()));
        }

        [Test]
        public void TheResultCannotBeChangedByItsReader()
        {
            CheckResult result = ConfigurationCheck.Run(user: new byte[Vorn_Constants.ZelkUCSize]);
            var findings = (IList<CheckFinding>)result.Findings;
            Assert.IsTrue(findings.IsReadOnly);
            Assert.Throws<NotSupportedException>(() => findings[0] = null);
            Assert.Throws<NotSupportedException>(() => ((IList<SkippedCheck>)result.Skipped).Clear());
            foreach (Type type in new[] { typeof(CheckFinding), typeof(SkippedCheck), typeof(CheckResult) })
            {
                Assert.IsTrue(type.IsSealed, type.Name);
                Assert.IsEmpty(type.GetProperties().Where(p => p.CanWrite).Select(p => p.Name).ToArray(), type.Name);
                Assert.IsEmpty(type.GetFields(), type.Name);
                Assert.IsEmpty(type.GetConstructors(), type.Name);
            }
        }

        private struct Member
        {
            public string Name;
            public int Size;
        }

        private static readonly Member[] Members =
        {
            new Member { Name = "user", Size = Vorn_Constants.ZelkUCSize },
            new Member { Name = "factory", Size = Vorn_Constants.ZelkFCSize },
            new Member { Name = "trajectory", Size = Vorn_Constants.ZelkTrajSize },
            new Member { Name = "cam", Size = Vorn_Constants.ZelkCamSize },
            new Member { Name = "v113", Size = CheckMachine.V113Size },
        };

        [Test]
        public void AnImageOfAnotherLengthIsRefusedNamingItsParameter()
        {
            // The other images, all of the right length, show that the refusal
            // names the one at fault; an empty array is given, not absent.
            var m = new CheckMachine();
            for (int k = 0; k < Members.Length; ++k)
            {
                foreach (int wrong in new[] { 0, Members[k].Size - 1, Members[k].Size + 1 })
                {
                    byte[][] images = { m.User, m.Factory, m.Trajectory, m.Cam, m.V113 };
                    images[k] = new byte[wrong];
                    var e = Refused.With<ArgumentOutOfRangeException>(Members[k].Name,
                        () => ConfigurationCheck.Run(images[0], images[1], images[2], images[3], images[4]));
                    // The C++ operation, given the one image, refuses it with the same message.
                    string[] refusal = CppReference.Run(new Dictionary<string, byte[]> { { Members[k].Name, images[k] } });
                    Assert.AreEqual(1, refusal.Length);
                    StringAssert.StartsWith(refusal[0], e.Message);
                }
            }
        }

        [Test]
        public void TheFindingStructsHaveTheCCompilersLayout()
        {
            var mirrors = new Dictionary<string, Type>
            {
                { "zelk_finding", typeof(Native.Finding) },
                { "zelk_skipped_check", typeof(Native.SkippedCheck) },
            };
            Assert.AreEqual(mirrors.Keys.ToArray(),
                            NativeLayout.Entries.Select(e => e.Struct).Distinct().ToArray());
            foreach (NativeLayoutEntry entry in NativeLayout.Entries)
            {
                Type mirror = mirrors[entry.Struct];
                string what = entry.Struct + "." + entry.Member;
                if (entry.Member.Length == 0)
                {
                    Assert.AreEqual(entry.Size, Marshal.SizeOf(mirror), entry.Struct + ": struct size");
                    Assert.AreEqual(mirror.GetFields().Length,
                                    NativeLayout.Entries.Count(e => e.Struct == entry.Struct) - 1,
                                    entry.Struct + ": members");
                    continue;
                }
                var field = mirror.GetField(entry.Member);
                Assert.IsNotNull(field, what + " is missing from " + mirror.Name);
                Assert.AreEqual(entry.Offset, (long)Marshal.OffsetOf(mirror, entry.Member), what);
                Assert.AreEqual(entry.Size, field.FieldType.IsPointer ? IntPtr.Size : Marshal.SizeOf(field.FieldType),
                                what + " size");
            }
        }
    }

    // The example machine of the C++ suite: the images that
    // examples/save_user_image.cpp saves, made from the same records.
    internal static class ExampleMachine
    {
        public static CheckResult Check(Dictionary<string, byte[]> images)
        {
            return ConfigurationCheck.Run(images["user"], images["factory"], images["trajectory"], images["cam"],
                                          images["v113"]);
        }

        public static Dictionary<string, byte[]> Images()
        {
            var logic = new Logic();
            byte[] user = new byte[Vorn_Constants.ZelkUCSize];
            byte[] factory = new byte[Vorn_Constants.ZelkFCSize];
            byte[] trajectory = new byte[Vorn_Constants.ZelkTrajSize];
            byte[] cam = new byte[Vorn_Constants.ZelkCamSize];
            byte[] v113 = new byte[CheckMachine.V113Size];
            CheckMachine.Set(factory, ImageKind.Factory, "tavel_size", 0.24);

            logic.UpdateSystemSettings(user, new ZelkSysConfig { OperationMode = 1, EIPAddress = new[] { 192, 168, 1, 20 } });
            logic.UpdateGlidonSettings(user, new ZelkGlidonConfig { GlidonType = 1, GlidonCount = 8, DefaultZmm = 2.0, MaxZSpeed = 0.01 });
            var tiles = new ZelkTavelGridPosition[12];
            var links = new ZelkTavelLinkParams[12];
            for (int i = 0; i < 12; ++i)
            {
                tiles[i] = new ZelkTavelGridPosition
                {
                    TavelXGridPosition = i % 4, TavelYGridPosition = i / 4, Logic_ID = i + 1, ZoneXID = 1 + i / 6,
                };
                links[i] = new ZelkTavelLinkParams { tvlID = i + 1, nodeID = i };
            }
            logic.UpdateTavelLayout(user, new ZelkTavelLayoutBase { tavelCount = 12, layoutXSize = 4, layoutYSize = 3 },
                                    tiles, links);
            logic.UpdateFeedbackSettings(user, new[] { 3, 5 });
            var ext = new ZelkExtVars();
            logic.GetExtVars(user, factory, ext);
            logic.FinalizeUserSettings(user, ext.tavelSize);

            var circles = new[] { Circle(1, 5000), Circle(2, 1024) };
            var ramps = new[] { Ramp(1, 2000), Ramp(2, 10) };
            logic.UpdateTrajectorySettings(trajectory, 2, circles);
            logic.UpdateCamSettings(cam, 2, ramps);
            logic.UpdateTrajectorySettingsV113(v113, 2, circles);
            logic.UpdateCamSettingsV113(v113, 2, ramps);
            return new Dictionary<string, byte[]>
            {
                { "user", user }, { "factory", factory }, { "trajectory", trajectory }, { "cam", cam }, { "v113", v113 },
            };
        }

        // A circle of radius 0.1 m turning once about Z.
        private static ZelkTrajectoryData Circle(int id, int points)
        {
            var trajPoints = new Zelk7DofData[points];
            for (int p = 0; p < points; ++p)
            {
                double angle = 2.0 * Math.PI * p / points;
                trajPoints[p] = new Zelk7DofData { posData = new[] { 0.1 * Math.Cos(angle), 0.1 * Math.Sin(angle), 0, 0, 0, angle, 0 } };
            }
            return new ZelkTrajectoryData
            {
                trajID = id, timeIntervalSecs = 0.001, activeAxis = new[] { true, true, false, false, false, true, false },
                description = new byte[0], trajPoints = trajPoints,
            };
        }

        private static ZelkCamData Ramp(int id, int values)
        {
            var camPoints = new double[values];
            for (int p = 0; p < values; ++p) camPoints[p] = (double)p / values;
            return new ZelkCamData
            {
                camID = id, posIntervalm = 0.001, velFactor = 1.0, accelFactor = 0.5, description = new byte[0],
                camPoints = camPoints,
            };
        }
    }
}
