// The layer's records, constants and image kinds against the library's own
// declaration, as the native library reports it: the C layout of each record
// (zelk_record_layout), the constants in order (zelk_constant_at). The C# is
// generated from the same declaration; these catch a generator rule or a C
// struct that went another way.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using NUnit.Framework;
using ZelkLib;

namespace ZelkLib.Tests
{
    [TestFixture]
    public class DeclarationTests
    {
        private static readonly string[] Records =
        {
            "ZelkSysConfig", "ZelkGlidonConfig", "ZelkExtVars", "ZelkTavelLayoutBase", "ZelkTavelGridPosition",
            "ZelkTavelLinkParams", "ZelkTrajectoryData", "ZelkCamData",
        };

        private struct Member
        {
            public string Name;
            public long Offset;
            public long Size;
        }

        private static List<Member> LibraryLayout(string record, out long size)
        {
            Native.RequireVersion();
            var members = new List<Member>();
            UIntPtr recordSize = UIntPtr.Zero;
            for (int i = 0; ; ++i)
            {
                Native.MemberLayout member;
                int status = Native.zelk_record_layout(record, (UIntPtr)i, out recordSize, out member);
                if (status != 0) break;
                members.Add(new Member { Name = Marshal.PtrToStringAnsi(member.name), Offset = (long)member.offset,
                                         Size = (long)member.size });
            }
            size = (long)recordSize;
            return members;
        }

        // Declared fields in declaration order.
        private static FieldInfo[] FieldsOf(Type type, BindingFlags visibility)
        {
            return type.GetFields(BindingFlags.Instance | visibility).OrderBy(f => f.MetadataToken).ToArray();
        }

        private static long NativeSize(FieldInfo field)
        {
            var buffer = (FixedBufferAttribute)field.GetCustomAttributes(typeof(FixedBufferAttribute), false).FirstOrDefault();
            if (buffer != null) return Marshal.SizeOf(field.FieldType);
            if (field.FieldType.IsPointer) return IntPtr.Size;
            return Marshal.SizeOf(field.FieldType);
        }

        [Test]
        public void EveryNativeStructHasTheLibrarysSizeAndOffsets()
        {
            foreach (string record in Records)
            {
                Type native = typeof(Logic).Assembly.GetType("ZelkLib.Native" + record.Substring(4), true);
                long size;
                List<Member> members = LibraryLayout(record, out size);
                Assert.Greater(members.Count, 0, record + ": the library reports no fields");
                Assert.AreEqual(size, Marshal.SizeOf(native), record + ": struct size");
                foreach (Member member in members)
                {
                    FieldInfo field = native.GetField(member.Name, BindingFlags.Instance | BindingFlags.Public);
                    Assert.IsNotNull(field, record + "." + member.Name + " is missing from " + native.Name);
                    Assert.AreEqual(member.Offset, (long)Marshal.OffsetOf(native, member.Name), record + "." + member.Name);
                    Assert.AreEqual(member.Size, NativeSize(field), record + "." + member.Name + " size");
                }
            }
            long unknown;
            Assert.AreEqual(0, LibraryLayout("ZelkNoSuchRecord", out unknown).Count);
        }

        // The public records hold the declared fields, in order, each of the
        // .NET form of its C type: int and double as they are, a C bool
        // (uint8_t) as bool, an array or a sequence as an array.
        [Test]
        public void ThePublicRecordsHoldTheDeclaredFieldsInOrder()
        {
            foreach (string record in Records)
            {
                Type type = typeof(Logic).Assembly.GetType("ZelkLib." + record, true);
                Type native = typeof(Logic).Assembly.GetType("ZelkLib.Native" + record.Substring(4), true);
                long size;
                string[] declared = LibraryLayout(record, out size).Select(m => m.Name).ToArray();
                FieldInfo[] fields = FieldsOf(type, BindingFlags.Public);
                Assert.AreEqual(declared, fields.Select(f => f.Name).ToArray(), record);
                Assert.AreEqual(0, FieldsOf(type, BindingFlags.NonPublic).Length, record + " has fields of its own");
                foreach (FieldInfo field in fields)
                {
                    FieldInfo c = native.GetField(field.Name);
                    Type element = c.FieldType.IsPointer ? c.FieldType.GetElementType() : c.FieldType;
                    var buffer = (FixedBufferAttribute)c.GetCustomAttributes(typeof(FixedBufferAttribute), false).FirstOrDefault();
                    if (buffer != null) element = buffer.ElementType;
                    bool many = buffer != null || c.FieldType.IsPointer;
                    Type expected = element == typeof(byte) && !(c.FieldType.IsPointer) ? typeof(bool) : element;
                    string what = record + "." + field.Name;
                    if (!many)
                    {
                        Assert.AreEqual(expected, field.FieldType, what);
                    }
                    else if (field.FieldType == typeof(Zelk7DofData[]))
                    {
                        Assert.AreEqual(typeof(double), element, what + ": points are doubles in the C record");
                    }
                    else
                    {
                        Assert.AreEqual(expected.MakeArrayType(), field.FieldType, what);
                    }
                }
            }
        }

        [Test]
        public void VornConstantsAreTheLibrarysListInItsOrder()
        {
            Native.RequireVersion();
            var library = new List<KeyValuePair<string, int>>();
            for (int i = 0; ; ++i)
            {
                IntPtr name;
                int value;
                if (Native.zelk_constant_at((UIntPtr)i, out name, out value) != 0) break;
                library.Add(new KeyValuePair<string, int>(Marshal.PtrToStringAnsi(name), value));
            }
            FieldInfo[] fields = typeof(Vorn_Constants).GetFields(BindingFlags.Public | BindingFlags.Static)
                                                       .OrderBy(f => f.MetadataToken).ToArray();
            Assert.AreEqual(library.Select(c => c.Key).ToArray(), fields.Select(f => f.Name).ToArray());
            Assert.AreEqual(library.Select(c => c.Value).ToArray(), fields.Select(f => (int)f.GetValue(null)).ToArray());
            // The limits are compile-time constants; the image sizes (ZelkUCSize, ...) static values.
            Assert.AreEqual(fields.Where(f => !f.Name.StartsWith("Zelk")).ToArray(), fields.Where(f => f.IsLiteral).ToArray());
            Assert.IsTrue(fields.Where(f => !f.IsLiteral).All(f => f.IsInitOnly));
        }

        [Test]
        public void ImageKindsAreTheLibrarysInItsOrder()
        {
            Assert.AreEqual(new[] { "User", "Factory", "Trajectory", "Cam", "V113" }, Enum.GetNames(typeof(ImageKind)));
            Assert.AreEqual(new[] { 0, 1, 2, 3, 4 }, Enum.GetValues(typeof(ImageKind)).Cast<int>().ToArray());
            // Each kind is the library's: a field that only that image has.
            Assert.AreEqual(4L, Fields.Find(ImageKind.User, "glidon_type[3]").Size);
            Assert.AreEqual(8L, Fields.Find(ImageKind.Factory, "tavel_size").Size);
            Assert.AreEqual(4L, Fields.Find(ImageKind.Trajectory, "traj_count").Size);
            Assert.AreEqual(4L, Fields.Find(ImageKind.Cam, "cam_count").Size);
            Assert.AreEqual(7478768L, Fields.Find(ImageKind.V113, "cam_block.cam_count").Offset);
            Refused.With<ArgumentOutOfRangeException>("kind", () => Fields.Find((ImageKind)5, "traj_count"));
        }
    }
}

namespace ZelkLib.Tests
{
    // A hostile caller's nulls: every operation refuses them with the .NET
    // layer's word, null, and names the parameter.
    [TestFixture]
    public class NullArgumentTests
    {
        [Test]
        public void EveryNullIsRefusedInDotNetWordsWithItsParameter()
        {
            var logic = new Logic();
            byte[] user = new byte[Vorn_Constants.ZelkUCSize], factory = new byte[Vorn_Constants.ZelkFCSize];
            byte[] table = new byte[Vorn_Constants.ZelkTrajSize], cams = new byte[Vorn_Constants.ZelkCamSize];
            var system = new ZelkSysConfig { EIPAddress = new int[4] };
            var movers = new ZelkGlidonConfig();
            var floor = new ZelkTavelLayoutBase { tavelCount = 1 };
            ZelkTavelGridPosition[] tiles = null;
            int[] codes = null;
            ZelkTrajectoryData[] trajectories = null;
            ZelkCamData[] camRecords = null;
            var cases = new Dictionary<string, TestDelegate>
            {
                { "VornUserConfig", () => logic.UpdateSystemSettings(null, system) },
                { "VornUserConfig ", () => logic.GetSystemSettings(null, ref system) },
                { "sysSettings", () => logic.UpdateSystemSettings(user, new ZelkSysConfig()) },
                { "VornFaConfig", () => logic.GetGlidonSettings(user, null, ref movers) },
                { "extVars", () => logic.GetExtVars(user, factory, (ZelkExtVars)null) },
                { "layoutInfo", () => logic.UpdateTavelLayout(user, floor, null, new[] { new ZelkTavelLinkParams() }) },
                { "tavelLinkInfo", () => logic.UpdateTavelLayout(user, floor, new[] { new ZelkTavelGridPosition() }, null) },
                { "VornUserConfig  ", () => logic.GetTavelLayout(null, ref floor, ref tiles) },
                { "feedbackAry", () => logic.UpdateFeedbackSettings(user, null) },
                { "VornUserConfig   ", () => logic.GetFeedbackSettings(null, ref codes) },
                { "trajectoryData", () => logic.UpdateTrajectorySettings(table, 1, null) },
                { "trajectoryData ", () => logic.UpdateTrajectorySettings(table, 1, new ZelkTrajectoryData[1]) },
                { "VornUserConfig    ", () => logic.GetTrajectorySettingsV113(null, ref trajectories) },
                { "camData", () => logic.UpdateCamSettings(cams, 1, new[] { new ZelkCamData { description = new byte[0] } }) },
                { "VornUserConfig     ", () => logic.GetCamSettings(null, ref camRecords) },
                { "path", () => Logic.InitializeLibrary(null) },
                { "name", () => Fields.Find(ImageKind.User, null) },
            };
            foreach (KeyValuePair<string, TestDelegate> entry in cases)
            {
                var e = Assert.Throws<ArgumentNullException>(entry.Value, entry.Key);
                Assert.AreEqual(entry.Key.Trim(), e.ParamName, e.Message);
                StringAssert.Contains("(null)", e.Message, entry.Key);
                StringAssert.DoesNotContain("NULL", e.Message, entry.Key);
                StringAssert.DoesNotContain("nullptr", e.Message, entry.Key);
            }
        }
    }
}
