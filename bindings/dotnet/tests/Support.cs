// What the tests share: image bytes read and written at literal offsets with
// BitConverter (never through the library), patterned buffers, and the check
// that a refused call threw the right kind with the right parameter.
using System;
using NUnit.Framework;
using ZelkLib;

namespace ZelkLib.Tests
{
    // Where a field lies, from the library's field catalogue: the managed API
    // adds no layout of its own, so its tests name fields rather than restate offsets.
    internal static class At
    {
        public static int User(string name) { return (int)Fields.Find(ImageKind.User, name).Offset; }
        public static int Trajectory(string name) { return (int)Fields.Find(ImageKind.Trajectory, name).Offset; }
        public static int Cam(string name) { return (int)Fields.Find(ImageKind.Cam, name).Offset; }
    }

    internal static class Bytes
    {
        public static int I32(byte[] image, int offset) { return BitConverter.ToInt32(image, offset); }
        public static float F32(byte[] image, int offset) { return BitConverter.ToSingle(image, offset); }
        public static double F64(byte[] image, int offset) { return BitConverter.ToDouble(image, offset); }

        public static void PutI32(byte[] image, int offset, int value)
        {
            Buffer.BlockCopy(BitConverter.GetBytes(value), 0, image, offset, 4);
        }

        public static void PutF64(byte[] image, int offset, double value)
        {
            Buffer.BlockCopy(BitConverter.GetBytes(value), 0, image, offset, 8);
        }

        // NUnit's collection comparison boxes every element: far too slow
        // for images of megabytes.
        public static void AssertSame(byte[] expected, byte[] actual, string what)
        {
            Assert.AreEqual(expected.Length, actual.Length, what);
            for (int i = 0; i < expected.Length; ++i)
            {
                if (expected[i] != actual[i]) Assert.Fail("{0}: byte {1} is {2}, not {3}", what, i, actual[i], expected[i]);
            }
        }

        // A buffer whose every byte differs from its neighbours, so a byte
        // written where it should not be shows.
        public static byte[] Patterned(int size)
        {
            var image = new byte[size];
            for (int i = 0; i < size; ++i) image[i] = (byte)(i * 7 + 3);
            return image;
        }
    }

    internal static class Refused
    {
        // Runs `call`, which must throw T naming `parameter`, and returns it.
        public static T With<T>(string parameter, TestDelegate call) where T : Exception
        {
            T e = Assert.Throws<T>(call);
            var argument = e as ArgumentException;
            if (argument != null) Assert.AreEqual(parameter, argument.ParamName, e.Message);
            return e;
        }

        // ...and leaves the image byte for byte as it was.
        public static T Unchanged<T>(byte[] image, string parameter, TestDelegate call) where T : Exception
        {
            var before = (byte[])image.Clone();
            T e = With<T>(parameter, call);
            Bytes.AssertSame(before, image, "a refused call changed the image");
            return e;
        }
    }

    [SetUpFixture]
    public class Platform
    {
        [SetUp]
        public void LittleEndian()
        {
            Assert.IsTrue(BitConverter.IsLittleEndian, "the byte checks read little-endian words");
        }
    }
}
