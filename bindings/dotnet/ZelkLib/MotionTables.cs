// The trajectory and cam tables across the boundary: one native call per
// operation, whatever the number of points.
//
// Update: every array a record holds crosses pinned (descriptions, cam
// values); trajectory points, which .NET keeps in an array per point, are
// handed to the library a pass of 256 points at a time through a function it
// calls, so no copy of them all is ever made. Get: the native library builds
// the records into a list it owns; the managed records are made from it in
// one pass, then it is freed. The array path pins the caller's arrays and
// makes one native call that reads or writes them directly.
using System;
using System.Runtime.InteropServices;

namespace ZelkLib
{
    internal static unsafe class MotionTables
    {
        private const int Axes = Vorn_Constants.MAXDOF;

        // Pinned arrays of one call, released together.
        private struct Pins : IDisposable
        {
            private readonly GCHandle[] handles;
            private int count;

            public Pins(int capacity)
            {
                handles = new GCHandle[capacity];
                count = 0;
            }

            // The address of the array's first element; null for a null array.
            public IntPtr Pin(Array array)
            {
                if (array == null) return IntPtr.Zero;
                handles[count] = GCHandle.Alloc(array, GCHandleType.Pinned);
                return handles[count++].AddrOfPinnedObject();
            }

            public void Dispose()
            {
                for (int i = 0; i < count; ++i) handles[i].Free();
                count = 0;
            }
        }

        internal static int UpdateTrajectories(UpdateTrajectoriesByRows update, string op, byte[] image, int count,
                                               ZelkTrajectoryData[] records)
        {
            Native.RequireVersion();
            int n = Logic.Marshalled(count, Vorn_Constants.MAXTRAJNUM, records);
            var natives = new NativeTrajectoryData[n];
            var rows = new PointRows(n);
            var pins = new Pins(n);
            try
            {
                for (int i = 0; i < n; ++i) natives[i] = ToNative(op, records, i, ref pins, rows);
                TrajectoryRows fill = rows.Fill;
                fixed (byte* imageAt = image)
                fixed (NativeTrajectoryData* recordsAt = natives)
                {
                    byte none;
                    NativeTrajectoryData noRecord;
                    Native.Check(update(Logic.NonNull(imageAt, image, &none), Logic.Length(image), count,
                                        records == null ? null : recordsAt != null ? recordsAt : &noRecord,
                                        (UIntPtr)n, fill, IntPtr.Zero));
                }
                GC.KeepAlive(fill);
            }
            finally
            {
                pins.Dispose();
            }
            rows.RequireUnchanged(op);
            return 0;
        }

        // The points of the records of one Update, handed to the library a
        // pass at a time. Every record was checked before the call, and the
        // points arrays are held here, so Fill cannot fail: a point that
        // another thread made unreadable since the check is stored as 0.0 and
        // reported once the library has returned. No exception may leave
        // Fill, which the library calls from its own frames.
        private sealed class PointRows
        {
            private readonly Zelk7DofData[][] points;
            private readonly int[] needed; // one past each record's highest active axis
            private string changed;

            public PointRows(int records)
            {
                points = new Zelk7DofData[records][];
                needed = new int[records];
            }

            public void Add(int record, Zelk7DofData[] recordPoints, int neededAxes)
            {
                points[record] = recordPoints;
                needed[record] = neededAxes;
            }

            public void Fill(IntPtr context, UIntPtr trajectory, UIntPtr first, UIntPtr count, double* values)
            {
                try
                {
                    int t = (int)trajectory.ToUInt32();
                    Zelk7DofData[] from = points[t];
                    int axes = needed[t];
                    int end = (int)first.ToUInt32() + (int)count.ToUInt32();
                    double* row = values;
                    for (int p = (int)first.ToUInt32(); p < end; ++p, row += Axes)
                    {
                        Zelk7DofData point = from[p];
                        double[] v = point == null ? null : point.posData;
                        if (v == null || v.Length < axes)
                        {
                            if (changed == null) changed = "trajectoryData[" + t + "].trajPoints[" + p + "]";
                            for (int a = 0; a < Axes; ++a) row[a] = 0.0;
                        }
                        else if (axes == Axes)
                        {
                            // Unrolled: Mono's JIT gives this markedly faster than a loop.
                            row[0] = v[0];
                            row[1] = v[1];
                            row[2] = v[2];
                            row[3] = v[3];
                            row[4] = v[4];
                            row[5] = v[5];
                            row[6] = v[6];
                        }
                        else
                        {
                            // The library reads only the active axes, all below `axes`.
                            for (int a = 0; a < axes; ++a) row[a] = v[a];
                        }
                    }
                }
                catch (Exception e)
                {
                    if (changed == null) changed = e.GetType().Name + " while its points were read";
                }
            }

            public void RequireUnchanged(string op)
            {
                if (changed == null) return;
                throw new InvalidOperationException(string.Format(
                    "{0}: trajectoryData changed on another thread during the call ({1}); the table holds 0.0 where " +
                    "a point could no longer be read", op, changed));
            }
        }

        internal static int UpdateCams(UpdateCams update, string op, byte[] image, int count, ZelkCamData[] records)
        {
            Native.RequireVersion();
            int n = Logic.Marshalled(count, Vorn_Constants.MAXTRAJNUM, records);
            var natives = new NativeCamData[n];
            var pins = new Pins(2 * n);
            try
            {
                for (int i = 0; i < n; ++i)
                {
                    ZelkCamData record = records[i];
                    if (record == null) throw Logic.Absent(op, "camData", "camData[" + i + "]");
                    // Each array read once: the one pinned is the one whose length crosses.
                    byte[] description = record.description;
                    double[] values = record.camPoints;
                    natives[i] = new NativeCamData
                    {
                        camID = record.camID,
                        posIntervalm = record.posIntervalm,
                        accelFactor = record.accelFactor,
                        velFactor = record.velFactor,
                        description = (byte*)pins.Pin(description),
                        descriptionLength = Logic.Length(description),
                        camPoints = (double*)pins.Pin(values),
                        camPointsLength = Logic.Length(values),
                    };
                }
                fixed (byte* imageAt = image)
                fixed (NativeCamData* recordsAt = natives)
                {
                    byte none;
                    NativeCamData noRecord;
                    Native.Check(update(Logic.NonNull(imageAt, image, &none), Logic.Length(image), count,
                                        records == null ? null : recordsAt != null ? recordsAt : &noRecord,
                                        (UIntPtr)n));
                }
            }
            finally
            {
                pins.Dispose();
            }
            return 0;
        }

        internal static ZelkTrajectoryData[] GetTrajectories(GetTrajectories get, byte[] image)
        {
            Native.RequireVersion();
            IntPtr list = Get(get, image);
            try
            {
                NativeTrajectoryData* items;
                UIntPtr count;
                Native.Check(Native.zelk_trajectory_list_items(list, out items, out count));
                var result = new ZelkTrajectoryData[count.ToUInt32()];
                for (int i = 0; i < result.Length; ++i) result[i] = FromNative(items + i);
                return result;
            }
            finally
            {
                Native.zelk_trajectory_list_free(list);
            }
        }

        internal static ZelkCamData[] GetCams(GetCams get, byte[] image)
        {
            Native.RequireVersion();
            IntPtr list;
            fixed (byte* imageAt = image)
            {
                byte none;
                Native.Check(get(Logic.NonNull(imageAt, image, &none), Logic.Length(image), out list));
            }
            try
            {
                NativeCamData* items;
                UIntPtr count;
                Native.Check(Native.zelk_cam_list_items(list, out items, out count));
                var result = new ZelkCamData[count.ToUInt32()];
                for (int i = 0; i < result.Length; ++i)
                {
                    NativeCamData* item = items + i;
                    var values = new double[item->camPointsLength.ToUInt64()];
                    Marshal.Copy((IntPtr)item->camPoints, values, 0, values.Length);
                    result[i] = new ZelkCamData
                    {
                        camID = item->camID,
                        posIntervalm = item->posIntervalm,
                        accelFactor = item->accelFactor,
                        velFactor = item->velFactor,
                        description = Bytes(item->description, item->descriptionLength),
                        camPoints = values,
                    };
                }
                return result;
            }
            finally
            {
                Native.zelk_cam_list_free(list);
            }
        }

        // The array path: one trajectory's axes as one array each, with no
        // Zelk7DofData per point: the caller's arrays cross pinned, in one
        // native call that reads or writes them directly.
        internal static int GetAxes(byte[] image, int trajectory, double[][] axisValues)
        {
            const string op = "GetTrajectoryAxes";
            Native.RequireVersion();
            // Each array is taken once: the one measured is the one pinned,
            // whatever another thread puts into axisValues meanwhile.
            double[][] arrays = HeldAxes(op, axisValues);
            // The library takes one room for all the arrays: the shortest's.
            int room = int.MaxValue;
            int shortest = -1;
            for (int a = 0; a < Axes; ++a)
            {
                if (arrays[a] != null && arrays[a].Length < room)
                {
                    room = arrays[a].Length;
                    shortest = a;
                }
            }
            var pins = new Pins(Axes);
            try
            {
                double** to = stackalloc double*[Axes];
                for (int a = 0; a < Axes; ++a) to[a] = (double*)pins.Pin(arrays[a]);
                UIntPtr points;
                int status;
                fixed (byte* imageAt = image)
                {
                    byte none;
                    status = Native.zelk_get_trajectory_axes(Logic.NonNull(imageAt, image, &none), Logic.Length(image),
                                                             trajectory, to, (UIntPtr)(shortest < 0 ? 0 : room),
                                                             out points);
                    if (status == Native.OutOfRange && shortest >= 0 &&
                        Marshal.PtrToStringAnsi(Native.zelk_last_error_parameter()) == "axisValues")
                    {
                        // Name the array that is short, which the library, given one room, cannot.
                        double** noArrays = stackalloc double*[Axes];
                        for (int a = 0; a < Axes; ++a) noArrays[a] = null;
                        UIntPtr needed;
                        Native.Check(Native.zelk_get_trajectory_axes(imageAt, Logic.Length(image), trajectory, noArrays,
                                                                     UIntPtr.Zero, out needed));
                        throw Logic.Short(op, "axisValues", "axisValues[" + shortest + "]", room,
                                          (int)needed.ToUInt32(), "points of the trajectory");
                    }
                }
                Native.Check(status);
                return (int)points.ToUInt32();
            }
            finally
            {
                pins.Dispose();
            }
        }

        internal static int UpdateAxes(byte[] image, ZelkTrajectoryData trajectory, double[][] axisValues,
                                       int pointCount)
        {
            const string op = "UpdateTrajectoryAxes";
            Native.RequireVersion();
            if (trajectory == null) throw Logic.Absent(op, "trajectory", "trajectory");
            // What is checked here is what crosses: the flags, the arrays and
            // the description are each taken once, into locals, so another
            // thread that changes the caller's objects meanwhile cannot make
            // the library read an array that was not measured.
            bool[] active = HeldFlags(op, "trajectory", "trajectory.activeAxis", trajectory.activeAxis);
            double[][] arrays = HeldAxes(op, axisValues);
            byte[] description = trajectory.description;
            if (pointCount < 0)
            {
                throw new ArgumentOutOfRangeException("pointCount", string.Format("{0}: pointCount {1} is below 0", op,
                                                                                   pointCount));
            }
            for (int a = 0; a < Axes; ++a)
            {
                if (!active[a] || pointCount == 0) continue;
                if (arrays[a] == null) throw Logic.Absent(op, "axisValues", "axisValues[" + a + "] of an active axis");
                if (arrays[a].Length < pointCount)
                {
                    throw Logic.Short(op, "axisValues", "axisValues[" + a + "]", arrays[a].Length, pointCount,
                                      "points given");
                }
            }
            var pins = new Pins(Axes + 1);
            try
            {
                var native = new NativeTrajectoryData
                {
                    trajID = trajectory.trajID,
                    timeIntervalSecs = trajectory.timeIntervalSecs,
                    motionAxisMode = trajectory.motionAxisMode,
                    description = (byte*)pins.Pin(description),
                    descriptionLength = Logic.Length(description),
                };
                double** from = stackalloc double*[Axes];
                for (int a = 0; a < Axes; ++a)
                {
                    native.activeAxis[a] = (byte)(active[a] ? 1 : 0);
                    from[a] = active[a] ? (double*)pins.Pin(arrays[a]) : null;
                }
                fixed (byte* imageAt = image)
                {
                    byte none;
                    Native.Check(Native.zelk_update_trajectory_axes(Logic.NonNull(imageAt, image, &none),
                                                                    Logic.Length(image), &native, from,
                                                                    (UIntPtr)pointCount));
                }
            }
            finally
            {
                pins.Dispose();
            }
            return 0;
        }

        // The caller's arrays, one per axis, each reference read once.
        private static double[][] HeldAxes(string op, double[][] axisValues)
        {
            if (axisValues == null) throw Logic.Absent(op, "axisValues", "axisValues");
            if (axisValues.Length < Axes)
            {
                throw Logic.Short(op, "axisValues", "axisValues", axisValues.Length, Axes, "axes");
            }
            var arrays = new double[Axes][];
            for (int a = 0; a < Axes; ++a) arrays[a] = axisValues[a];
            return arrays;
        }

        // A record's activeAxis, each flag read once.
        private static bool[] HeldFlags(string op, string parameter, string what, bool[] flags)
        {
            if (flags == null) throw Logic.Absent(op, parameter, what);
            if (flags.Length < Axes) throw Logic.Short(op, parameter, what, flags.Length, Axes, "axes");
            var held = new bool[Axes];
            for (int a = 0; a < Axes; ++a) held[a] = flags[a];
            return held;
        }

        private static IntPtr Get(GetTrajectories get, byte[] image)
        {
            IntPtr list;
            fixed (byte* imageAt = image)
            {
                byte none;
                Native.Check(get(Logic.NonNull(imageAt, image, &none), Logic.Length(image), out list));
            }
            return list;
        }

        private static byte[] Bytes(byte* at, UIntPtr length)
        {
            var bytes = new byte[length.ToUInt64()];
            Marshal.Copy((IntPtr)at, bytes, 0, bytes.Length);
            return bytes;
        }

        private static NativeTrajectoryData ToNative(string op, ZelkTrajectoryData[] records, int i, ref Pins pins,
                                                     PointRows rows)
        {
            ZelkTrajectoryData record = records[i];
            string what = "trajectoryData[" + i + "]";
            if (record == null) throw Logic.Absent(op, "trajectoryData", what);
            // Each reference the record holds is read once, so what is
            // checked is what crosses.
            bool[] active = HeldFlags(op, "trajectoryData", what + ".activeAxis", record.activeAxis);
            // The library reads no trajPoints of its own here, so the checks
            // it would make of them are made first, in its order.
            byte[] description = record.description;
            if (description == null) throw Logic.Absent(op, "trajectoryData", what + ".description");
            Zelk7DofData[] points = record.trajPoints;
            if (points == null) throw Logic.Absent(op, "trajectoryData", what + ".trajPoints");
            var native = new NativeTrajectoryData
            {
                trajID = record.trajID,
                timeIntervalSecs = record.timeIntervalSecs,
                motionAxisMode = record.motionAxisMode,
                description = (byte*)pins.Pin(description),
                descriptionLength = Logic.Length(description),
                trajPointsLength = (UIntPtr)points.Length,
            };
            int needed = 0;
            for (int a = 0; a < Axes; ++a)
            {
                native.activeAxis[a] = (byte)(active[a] ? 1 : 0);
                if (active[a]) needed = a + 1;
            }
            if (points.Length <= PoolValues) RequireReadable(op, what, points, needed);
            rows.Add(i, points, needed);
            return native;
        }

        // The most points a trajectory may have: the whole pool on one axis.
        // The library refuses a longer one before it reads a point, so its
        // points need no check.
        private const int PoolValues = Vorn_Constants.MAXTRAJBUF * Vorn_Constants.MAXTRAJLEN;

        // Each point must have a value for every active axis.
        private static void RequireReadable(string op, string what, Zelk7DofData[] points, int needed)
        {
            for (int p = 0; p < points.Length; ++p)
            {
                Zelk7DofData point = points[p];
                if (point == null) throw Logic.Absent(op, "trajectoryData", what + ".trajPoints[" + p + "]");
                double[] values = point.posData;
                if (values == null)
                {
                    throw Logic.Absent(op, "trajectoryData", what + ".trajPoints[" + p + "].posData");
                }
                if (values.Length < needed)
                {
                    throw Logic.Short(op, "trajectoryData", what + ".trajPoints[" + p + "].posData", values.Length,
                                      needed, "that its active axes need");
                }
            }
        }

        private static ZelkTrajectoryData FromNative(NativeTrajectoryData* item)
        {
            var active = new bool[Axes];
            for (int a = 0; a < Axes; ++a) active[a] = item->activeAxis[a] != 0;
            var points = new Zelk7DofData[item->trajPointsLength.ToUInt64()];
            double* from = item->trajPoints;
            for (int p = 0; p < points.Length; ++p, from += Axes)
            {
                var point = new Zelk7DofData();
                double[] to = point.posData;
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = from[3];
                to[4] = from[4];
                to[5] = from[5];
                to[6] = from[6];
                points[p] = point;
            }
            return new ZelkTrajectoryData
            {
                trajID = item->trajID,
                timeIntervalSecs = item->timeIntervalSecs,
                motionAxisMode = item->motionAxisMode,
                activeAxis = active,
                description = Bytes(item->description, item->descriptionLength),
                trajPoints = points,
            };
        }
    }
}
