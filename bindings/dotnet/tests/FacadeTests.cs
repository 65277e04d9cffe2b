// The facade as a tool meets it: the published constants, interchangeable and
// disposed instances, the native library loader, and the serializable records.
using System;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Runtime.Serialization.Formatters.Binary;
using NUnit.Framework;
using ZelkLib;

namespace ZelkLib.Tests
{
    [TestFixture]
    public class FieldCatalogueTests
    {
        [Test]
        public void FindPlacesAFieldByItsLayoutName()
        {
            Field count = Fields.Find(ImageKind.Trajectory, "traj_desc[1].point_count");
            Assert.AreEqual(new object[] { 360L, 4L, FieldType.Int32, true },
                            new object[] { count.Offset, count.Size, count.Type, count.Interpreted });
            Assert.AreEqual(7478768L, Fields.Find(ImageKind.V113, "cam_block.cam_count").Offset);
            Assert.AreEqual(FieldType.Bytes, Fields.Find(ImageKind.Cam, "cam_desc[0].description").Type);
            StringAssert.StartsWith("find_field: \"cam_desc[64].cam_id\" names no field of the cam image",
                Assert.Throws<ArgumentOutOfRangeException>(() => Fields.Find(ImageKind.Cam, "cam_desc[64].cam_id")).Message);
            Assert.Throws<ArgumentNullException>(() => Fields.Find(ImageKind.Cam, null));
        }
    }

    [TestFixture]
    public class ConstantsTests
    {
        [Test]
        public void EveryConstantIsTheNativeLibrarysOwn()
        {
            FieldInfo[] fields = typeof(Vorn_Constants).GetFields(BindingFlags.Public | BindingFlags.Static);
            int listed = 0;
            IntPtr name;
            int value;
            while (Native.zelk_constant_at((UIntPtr)listed, out name, out value) == 0) ++listed;
            Assert.AreEqual(listed, fields.Length);
            // Every limit a compile-time constant; the image sizes (ZelkUCSize, ...) are not.
            Assert.AreEqual(fields.Where(f => !f.Name.StartsWith("Zelk")).ToArray(), fields.Where(f => f.IsLiteral).ToArray());
            foreach (FieldInfo field in fields)
            {
                int native;
                Assert.AreEqual(0, Native.zelk_constant(field.Name, out native), field.Name);
                Assert.AreEqual(native, (int)field.GetValue(null), field.Name);
            }
        }

        [Test]
        public void ImageSizesAndTheDimensionsOfTheRecords()
        {
            Assert.AreEqual(244016, Vorn_Constants.ZelkUCSize);
            Assert.AreEqual(469704, Vorn_Constants.ZelkFCSize);
            Assert.AreEqual(7357960, Vorn_Constants.ZelkTrajSize);
            Assert.AreEqual(1062920, Vorn_Constants.ZelkCamSize);
            Assert.AreEqual(128, new ZelkTavelLinkParams().data.Length);
            Assert.AreEqual(1, new ZelkTavelLinkParams().clusterID);
            Assert.AreEqual(1, new ZelkTavelGridPosition().ClusterID);
            Assert.AreEqual(7, new Zelk7DofData().posData.Length);
            Assert.IsNull(new ZelkSysConfig().EIPAddress);
            Assert.IsNull(new ZelkTrajectoryData().trajPoints);
            Assert.IsNull(new ZelkExtVars().glidonSizeXm);
        }
    }

    [TestFixture]
    public class LogicInstanceTests
    {
        [Test]
        public void InstancesAreInterchangeableAndDisposalReleasesNothing()
        {
            var first = new Logic();
            var second = new Logic();
            second.Dispose();
            using (var third = new Logic())
            {
            }
            byte[] a = new byte[Vorn_Constants.ZelkTrajSize], b = new byte[Vorn_Constants.ZelkTrajSize];
            var records = new[] { TrajectoryTableTests.Trajectory(9, 3000, 1, 4) };
            first.UpdateTrajectorySettings(a, 1, records);
            second.UpdateTrajectorySettings(b, 1, records);
            Bytes.AssertSame(a, b, "the two instances wrote different bytes");
            ZelkTrajectoryData[] fromFirst = null, fromSecond = null;
            first.GetTrajectorySettings(a, ref fromFirst);
            second.GetTrajectorySettings(a, ref fromSecond);
            Assert.AreEqual(fromFirst[0].trajPoints[2999].posData, fromSecond[0].trajPoints[2999].posData);
            second.Dispose();
            Assert.AreEqual(0, second.FinalizeUserSettings(new byte[Vorn_Constants.ZelkUCSize], 0.24));
        }
    }

    [TestFixture]
    public class InitializeLibraryTests
    {
        private const int RTLD_NOW = 2, RTLD_NOLOAD = 4;

        [DllImport("libdl.so.2")]
        private static extern IntPtr dlopen(string file, int mode);

        [DllImport("libdl.so.2")]
        private static extern int dlclose(IntPtr handle);

        [Test]
        public void LoadsTheModuleThatThePathNames()
        {
            string module = Environment.GetEnvironmentVariable("ZELK_TEST_MODULE");
            Assert.IsNotNull(module, "the test module's path comes in ZELK_TEST_MODULE");
            Logic.InitializeLibrary(module);
            Logic.InitializeLibrary(module); // twice is fine
            IntPtr handle = dlopen(module, RTLD_NOW | RTLD_NOLOAD);
            Assert.AreNotEqual(IntPtr.Zero, handle, "the module is resident");
            dlclose(handle);
        }

        [Test]
        public void AFailedLoadIsNotReportedButAbsentAndEmptyPathsAre()
        {
            Logic.InitializeLibrary("/no/such/library-\u00e9.so");
            Logic.InitializeLibrary("/no/such\0/cut.so");
            StringAssert.StartsWith("InitializeLibrary: path is absent",
                Refused.With<ArgumentNullException>("path", () => Logic.InitializeLibrary(null)).Message);
            StringAssert.StartsWith("InitializeLibrary: path is empty",
                Refused.With<ArgumentOutOfRangeException>("path", () => Logic.InitializeLibrary("")).Message);
        }

        [Test]
        public void APathTooLongOrNamingNoRegularFileIsRefused()
        {
            string tooLong = "/" + new string('a', 9000000 - 1);
            string message = Refused.With<ArgumentOutOfRangeException>("path", () => Logic.InitializeLibrary(tooLong))
                                 .Message;
            StringAssert.StartsWith("InitializeLibrary: path \"/aaaa", message);
            StringAssert.Contains(" (9000000 bytes)\" exceeds the ", message);
            Assert.Less(message.Length, 400);
            string folder = System.IO.Path.GetDirectoryName(Environment.GetEnvironmentVariable("ZELK_TEST_MODULE"));
            StringAssert.Contains("\" names a directory, not a regular file",
                Refused.With<ArgumentOutOfRangeException>("path", () => Logic.InitializeLibrary(folder)).Message);
            StringAssert.StartsWith("InitializeLibrary: path \"/dev/null\" names a character device",
                Refused.With<ArgumentOutOfRangeException>("path", () => Logic.InitializeLibrary("/dev/null")).Message);
        }
    }

    [TestFixture]
    public class SerializableRecordTests
    {
        private static T RoundTrip<T>(T record)
        {
            var formatter = new BinaryFormatter();
            using (var stream = new MemoryStream())
            {
                formatter.Serialize(stream, record);
                stream.Position = 0;
                return (T)formatter.Deserialize(stream);
            }
        }

        [Test]
        public void TheMarkedRecordsSerializeWithTheirContents()
        {
            var trajectory = RoundTrip(TrajectoryTableTests.Trajectory(4, 3, 2));
            Assert.AreEqual(2.25, trajectory.trajPoints[2].posData[2]);
            var cam = RoundTrip(new ZelkCamData { camID = 5, camPoints = new[] { 1.5 } });
            Assert.AreEqual(1.5, cam.camPoints[0]);
            Assert.AreEqual(1, RoundTrip(new ZelkTavelGridPosition()).ClusterID);
            Assert.AreEqual(128, RoundTrip(new ZelkTavelLinkParams()).data.Length);
        }
    }
}
