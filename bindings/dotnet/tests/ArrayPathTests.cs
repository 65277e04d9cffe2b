// The array path beside the operations it stands for: the same bytes written,
// the same values read, and refusals that write nothing.
using System;
using System.Linq;
using System.Threading;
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

    // Another thread puts a one-value array into a slot of axisValues, and
    // back, while the calls run: each call must use the array it measured,
    // so a Get never writes into a short array and an Update never reads past
    // one. A call that measures the short array is refused, which is fine.
    [TestFixture]
    public class ArraysSwappedDuringTheCallTests
    {
        private const int Points = 200000;
        private const int Calls = 150;
        private const int BlocksPerAxis = (Points + 1023) / 1024;
        private const int Pool = 8 + 64 * 280;
        private const double Untouched = -7.0;
        private readonly Logic logic = new Logic();

        // Puts shorts[slot] into axisValues[slot] and then longs[slot] back,
        // one slot after another, until disposed.
        private static IDisposable Swapper(double[][] slots, double[][] longs, double[][] shorts)
        {
            return new OnAnotherThread(k =>
            {
                int slot = (k / 2) % 7;
                Volatile.Write(ref slots[slot], k % 2 == 0 ? shorts[slot] : longs[slot]);
            });
        }

        private static double Value(int axis, int point) { return axis * 1000000.0 + point; }

        private static double[][] LongArrays()
        {
            var longs = new double[7][];
            for (int a = 0; a < 7; ++a)
            {
                longs[a] = new double[Points];
                for (int p = 0; p < Points; ++p) longs[a][p] = Value(a, p);
            }
            return longs;
        }

        private static double[][] ShortArrays()
        {
            var shorts = new double[7][];
            for (int a = 0; a < 7; ++a) shorts[a] = new[] { Untouched };
            return shorts;
        }

        // Its own points are not read: the arrays give them.
        private static ZelkTrajectoryData AllAxes() { return TrajectoryTableTests.Trajectory(3, 0, 0, 1, 2, 3, 4, 5, 6); }

        [Test]
        public void GetNeverWritesIntoAnArrayItDidNotMeasure()
        {
            double[][] longs = LongArrays();
            double[][] shorts = ShortArrays();
            byte[] image = new byte[Vorn_Constants.ZelkTrajSize];
            logic.UpdateTrajectoryAxes(image, AllAxes(), longs, Points);
            var slots = (double[][])longs.Clone();
            int done = 0, refused = 0;
            using (Swapper(slots, longs, shorts))
            {
                for (int call = 0; call < Calls; ++call)
                {
                    try
                    {
                        Assert.AreEqual(Points, logic.GetTrajectoryAxes(image, 0, slots));
                        ++done;
                    }
                    catch (ArgumentOutOfRangeException e)
                    {
                        Assert.AreEqual("axisValues", e.ParamName);
                        ++refused;
                    }
                }
            }
            for (int a = 0; a < 7; ++a)
            {
                Assert.AreEqual(1, shorts[a].Length);
                Assert.AreEqual(Untouched, shorts[a][0], "a Get wrote into the short array of axis " + a);
                Assert.AreEqual(Value(a, Points - 1), longs[a][Points - 1]);
            }
            Assert.AreEqual(Calls, done + refused);
        }

        [Test]
        public void UpdateNeverReadsPastAnArrayItDidNotMeasure()
        {
            double[][] longs = LongArrays();
            double[][] shorts = ShortArrays();
            ZelkTrajectoryData record = AllAxes();
            byte[] image = new byte[Vorn_Constants.ZelkTrajSize];
            var slots = (double[][])longs.Clone();
            int done = 0, refused = 0, wrong = 0;
            using (Swapper(slots, longs, shorts))
            {
                for (int call = 0; call < Calls; ++call)
                {
                    Array.Clear(image, 0, image.Length);
                    try
                    {
                        logic.UpdateTrajectoryAxes(image, record, slots, Points);
                        ++done;
                    }
                    catch (ArgumentOutOfRangeException e)
                    {
                        Assert.AreEqual("axisValues", e.ParamName);
                        ++refused;
                        continue;
                    }
                    // Every stored value is one of the long arrays' (each axis's
                    // run starts at block a * BlocksPerAxis).
                    for (int a = 0; a < 7; ++a)
                    {
                        int run = Pool + 4 * 1024 * BlocksPerAxis * a;
                        for (int p = 0; p < Points; p += p < 512 ? 1 : 97)
                        {
                            if (Bytes.F32(image, run + 4 * p) != (float)Value(a, p)) ++wrong;
                        }
                        if (Bytes.F32(image, run + 4 * (Points - 1)) != (float)Value(a, Points - 1)) ++wrong;
                    }
                }
            }
            Assert.AreEqual(0, wrong, "values that no long array holds were stored");
            Assert.AreEqual(Calls, done + refused);
            Assert.Greater(done, 0);
        }
    }

    // Runs step(0), step(1), ... on a thread of its own, a short spin
    // between steps, until disposed.
    internal sealed class OnAnotherThread : IDisposable
    {
        private readonly Action<int> step;
        private readonly Thread thread;
        private volatile bool stop;

        public OnAnotherThread(Action<int> step)
        {
            this.step = step;
            thread = new Thread(Run) { IsBackground = true };
            thread.Start();
        }

        private void Run()
        {
            for (int k = 0; !stop; ++k)
            {
                step(k);
                Thread.SpinWait(20);
            }
        }

        public void Dispose()
        {
            stop = true;
            thread.Join();
        }
    }

    // Another thread swaps an array that a record holds for one of another
    // length while the Updates run: the array whose length crosses must be
    // the array pinned, so the image holds one array or the other, whole,
    // and never bytes from past either.
    [TestFixture]
    public class RecordArraysSwappedDuringTheCallTests
    {
        private const int Calls = 300;
        private readonly Logic logic = new Logic();

        private static byte[] Filled(int length, byte value)
        {
            var bytes = new byte[length];
            for (int i = 0; i < length; ++i) bytes[i] = value;
            return bytes;
        }

        // The 200 description bytes at `at`: the long description whole, or
        // the short one and zeros.
        private static bool OneOrTheOther(byte[] image, int at)
        {
            bool isLong = true, isShort = image[at] == (byte)'S';
            for (int i = 0; i < 200; ++i)
            {
                isLong &= image[at + i] == (byte)'L';
                if (i > 0) isShort &= image[at + i] == 0;
            }
            return isLong || isShort;
        }

        private static void Race(Action<bool> swap, Action call, Func<bool> stored, int calls = Calls)
        {
            int wrong = 0;
            using (new OnAnotherThread(k => swap(k % 2 == 0)))
            {
                for (int c = 0; c < calls; ++c)
                {
                    call();
                    if (!stored()) ++wrong;
                }
            }
            Assert.AreEqual(0, wrong, "calls that stored bytes of neither array");
        }

        [Test]
        public void TrajectoryDescription()
        {
            byte[] longText = Filled(200, (byte)'L'), shortText = Filled(1, (byte)'S');
            ZelkTrajectoryData record = TrajectoryTableTests.Trajectory(1, 1, 0);
            record.description = longText;
            byte[] image = new byte[Vorn_Constants.ZelkTrajSize];
            // The first descriptor at byte 8, its description at 80 within it.
            Race(toShort => record.description = toShort ? shortText : longText,
                 () => logic.UpdateTrajectorySettings(image, 1, new[] { record }), () => OneOrTheOther(image, 8 + 80),
                 3000);
        }

        [Test]
        public void CamDescriptionAndValues()
        {
            byte[] longText = Filled(200, (byte)'L'), shortText = Filled(1, (byte)'S');
            var longValues = new double[5000];
            for (int p = 0; p < longValues.Length; ++p) longValues[p] = p + 0.5;
            var shortValues = new[] { -7.0 };
            var record = new ZelkCamData { camID = 1, description = longText, camPoints = longValues };
            byte[] image = new byte[Vorn_Constants.ZelkCamSize];
            // The first descriptor at byte 8: its value count at 8, its
            // description at 24; the pool's values from byte 8 + 64 * 224.
            const int pool = 8 + 64 * 224;
            Race(toShort => record.description = toShort ? shortText : longText,
                 () => logic.UpdateCamSettings(image, 1, new[] { record }), () => OneOrTheOther(image, 8 + 24));
            Race(toShort => record.camPoints = toShort ? shortValues : longValues,
                 () => logic.UpdateCamSettings(image, 1, new[] { record }), () =>
                 {
                     int count = Bytes.I32(image, 8 + 8);
                     if (count == 1) return Bytes.F32(image, pool) == -7.0f && Bytes.F32(image, pool + 4) == 0.0f;
                     if (count != longValues.Length) return false;
                     for (int p = 0; p < count; p += 7)
                     {
                         if (Bytes.F32(image, pool + 4 * p) != (float)(p + 0.5)) return false;
                     }
                     return Bytes.F32(image, pool + 4 * (count - 1)) == (float)(count - 0.5);
                 });
        }

        [Test]
        public void TileLinkWords()
        {
            var longWords = new int[Vorn_Constants.MAXTVLCONFIGSTEPS];
            var shortWords = new int[1];
            var link = new ZelkTavelLinkParams { tvlID = 1, data = longWords };
            var tile = new ZelkTavelGridPosition { Logic_ID = 1 };
            var basic = new ZelkTavelLayoutBase { tavelCount = 1 };
            byte[] image = new byte[Vorn_Constants.ZelkUCSize];
            // A short array is refused, or the long one copied: never read past.
            int refused = 0;
            using (new OnAnotherThread(k => link.data = k % 2 == 0 ? shortWords : longWords))
            {
                for (int c = 0; c < Calls; ++c)
                {
                    try
                    {
                        logic.UpdateTavelLayout(image, basic, new[] { tile }, new[] { link });
                    }
                    catch (ArgumentOutOfRangeException e)
                    {
                        Assert.AreEqual("tavelLinkInfo", e.ParamName);
                        ++refused;
                    }
                }
            }
        }
    }
}
