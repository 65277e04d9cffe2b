// The trajectory and cam tables across the boundary: one native call per
// operation, whatever the number of points.
//
// Update: every array a record holds crosses pinned (descriptions, cam
// values); only trajectory points are gathered, once, into the native form of
// seven doubles per point, since .NET keeps each point's values in an array
// of their own. Get: the native library builds the records into a list it
// owns; the managed records are made from it in one pass, then it is freed.
using System;
using System.Runtime.InteropServices;

namespace ZelkLib
{
    internal static unsafe class MotionTables
    {
        private const int Axes = Vorn_Constants.MAXDOF;

        // Pinned arrays and gathered points of one call, released together.
        private struct Pins : IDisposable
        {
            private readonly GCHandle[] handles;
            private readonly IntPtr[] blocks;
            private int count;
            private int blockCount;

            public Pins(int capacity)
            {
                handles = new GCHandle[capacity];
                blocks = new IntPtr[capacity];
                count = 0;
                blockCount = 0;
            }

            // Native memory for `values` doubles: points gathered there put no
            // load on the collector, which a managed array of megabytes would.
            public double* Allocate(long values)
            {
                IntPtr block = Marshal.AllocHGlobal(new IntPtr(Math.Max(1L, values) * sizeof(double)));
                blocks[blockCount++] = block;
                return (double*)block;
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
                for (int i = 0; i < blockCount; ++i) Marshal.FreeHGlobal(blocks[i]);
                count = 0;
                blockCount = 0;
            }
        }

        internal static int UpdateTrajectories(UpdateTrajectories update, string op, byte[] image, int count,
                                               ZelkTrajectoryData[] records)
        {
            Native.RequireVersion();
            int n = Logic.Marshalled(count, Vorn_Constants.MAXTRAJNUM, records);
            var natives = new NativeTrajectoryData[n];
            var pins = new Pins(2 * n);
            try
            {
                for (int i = 0; i < n; ++i) natives[i] = ToNative(op, records, i, ref pins);
                fixed (byte* imageAt = image)
                fixed (NativeTrajectoryData* recordsAt = natives)
                {
                    byte none;
                    NativeTrajectoryData noRecord;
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
                    natives[i] = new NativeCamData
                    {
                        camID = record.camID,
                        posIntervalm = record.posIntervalm,
                        accelFactor = record.accelFactor,
                        velFactor = record.velFactor,
                        description = (byte*)pins.Pin(record.description),
                        descriptionLength = Logic.Length(record.description),
                        camPoints = (double*)pins.Pin(record.camPoints),
                        camPointsLength = Logic.Length(record.camPoints),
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
        // Zelk7DofData per point. Each crosses in one pass over the points,
        // between the caller's pinned arrays and the C ABI's rows of seven.
        internal static int GetAxes(byte[] image, int trajectory, double[][] axisValues)
        {
            const string op = "GetTrajectoryAxes";
            Native.RequireVersion();
            RequireAxes(op, axisValues);
            IntPtr list = Get(Native.zelk_get_trajectory_settings, image);
            try
            {
                NativeTrajectoryData* items;
                UIntPtr count;
                Native.Check(Native.zelk_trajectory_list_items(list, out items, out count));
                if (trajectory < 0 || (ulong)trajectory >= count.ToUInt64())
                {
                    throw new ArgumentOutOfRangeException("trajectory", string.Format(
                        "{0}: trajectory {1} is not one of the {2} stored trajectories", op, trajectory, count));
                }
                NativeTrajectoryData* item = items + trajectory;
                long points = (long)item->trajPointsLength.ToUInt64();
                for (int a = 0; a < Axes; ++a)
                {
                    if (axisValues[a] != null && axisValues[a].Length < points)
                    {
                        throw Logic.Short(op, "axisValues", "axisValues[" + a + "]", axisValues[a].Length,
                                          (int)points, "points of the trajectory");
                    }
                }
                var pins = new Pins(Axes);
                try
                {
                    double** to = stackalloc double*[Axes];
                    for (int a = 0; a < Axes; ++a) to[a] = (double*)pins.Pin(axisValues[a]);
                    double* row = item->trajPoints;
                    for (long p = 0; p < points; ++p, row += Axes)
                    {
                        for (int a = 0; a < Axes; ++a)
                        {
                            if (to[a] != null) to[a][p] = row[a];
                        }
                    }
                }
                finally
                {
                    pins.Dispose();
                }
                return (int)points;
            }
            finally
            {
                Native.zelk_trajectory_list_free(list);
            }
        }

        internal static int UpdateAxes(byte[] image, ZelkTrajectoryData trajectory, double[][] axisValues,
                                       int pointCount)
        {
            const string op = "UpdateTrajectoryAxes";
            Native.RequireVersion();
            if (trajectory == null) throw Logic.Absent(op, "trajectory", "trajectory");
            bool[] active = trajectory.activeAxis;
            if (active == null) throw Logic.Absent(op, "trajectory", "trajectory.activeAxis");
            if (active.Length < Axes) throw Logic.Short(op, "trajectory", "trajectory.activeAxis", active.Length, Axes, "axes");
            RequireAxes(op, axisValues);
            if (pointCount < 0)
            {
                throw new ArgumentOutOfRangeException("pointCount", string.Format("{0}: pointCount {1} is below 0", op,
                                                                                   pointCount));
            }
            for (int a = 0; a < Axes; ++a)
            {
                if (!active[a]) continue;
                if (axisValues[a] == null) throw Logic.Absent(op, "axisValues", "axisValues[" + a + "] of an active axis");
                if (axisValues[a].Length < pointCount)
                {
                    throw Logic.Short(op, "axisValues", "axisValues[" + a + "]", axisValues[a].Length, pointCount,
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
                    description = (byte*)pins.Pin(trajectory.description),
                    descriptionLength = Logic.Length(trajectory.description),
                };
                double** from = stackalloc double*[Axes];
                for (int a = 0; a < Axes; ++a)
                {
                    native.activeAxis[a] = (byte)(active[a] ? 1 : 0);
                    from[a] = active[a] ? (double*)pins.Pin(axisValues[a]) : null;
                }
                double* row = pins.Allocate((long)pointCount * Axes);
                native.trajPoints = row;
                native.trajPointsLength = (UIntPtr)pointCount;
                for (long p = 0; p < pointCount; ++p, row += Axes)
                {
                    for (int a = 0; a < Axes; ++a) row[a] = from[a] != null ? from[a][p] : 0.0;
                }
                fixed (byte* imageAt = image)
                {
                    byte none;
                    Native.Check(Native.zelk_update_trajectory_settings(Logic.NonNull(imageAt, image, &none),
                                                                        Logic.Length(image), 1, &native, (UIntPtr)1));
                }
            }
            finally
            {
                pins.Dispose();
            }
            return 0;
        }

        private static void RequireAxes(string op, double[][] axisValues)
        {
            if (axisValues == null) throw Logic.Absent(op, "axisValues", "axisValues");
            if (axisValues.Length < Axes)
            {
                throw Logic.Short(op, "axisValues", "axisValues", axisValues.Length, Axes, "axes");
            }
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

        private static NativeTrajectoryData ToNative(string op, ZelkTrajectoryData[] records, int i, ref Pins pins)
        {
            ZelkTrajectoryData record = records[i];
            string what = "trajectoryData[" + i + "]";
            if (record == null) throw Logic.Absent(op, "trajectoryData", what);
            bool[] active = record.activeAxis;
            if (active == null) throw Logic.Absent(op, "trajectoryData", what + ".activeAxis");
            if (active.Length < Axes)
            {
                throw Logic.Short(op, "trajectoryData", what + ".activeAxis", active.Length, Axes, "axes");
            }
            var native = new NativeTrajectoryData
            {
                trajID = record.trajID,
                timeIntervalSecs = record.timeIntervalSecs,
                motionAxisMode = record.motionAxisMode,
                description = (byte*)pins.Pin(record.description),
                descriptionLength = Logic.Length(record.description),
            };
            for (int a = 0; a < Axes; ++a) native.activeAxis[a] = (byte)(active[a] ? 1 : 0);
            if (record.trajPoints != null)
            {
                native.trajPoints = pins.Allocate((long)record.trajPoints.Length * Axes);
                Gather(op, what, record.trajPoints, active, native.trajPoints);
                native.trajPointsLength = (UIntPtr)record.trajPoints.Length;
            }
            return native;
        }

        // Seven values per point into `row`: those of the active axes, the
        // only ones the library reads, and 0 for the others. Each point must
        // have a value for every active axis.
        private static void Gather(string op, string what, Zelk7DofData[] points, bool[] active, double* row)
        {
            int* axes = stackalloc int[Axes];
            int activeCount = 0;
            for (int a = 0; a < Axes; ++a)
            {
                if (active[a]) axes[activeCount++] = a;
            }
            int needed = activeCount == 0 ? 0 : axes[activeCount - 1] + 1;
            {
                for (int p = 0; p < points.Length; ++p, row += Axes)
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
                    if (activeCount == Axes)
                    {
                        // Unrolled: Mono's JIT gives this markedly faster than a loop.
                        row[0] = values[0];
                        row[1] = values[1];
                        row[2] = values[2];
                        row[3] = values[3];
                        row[4] = values[4];
                        row[5] = values[5];
                        row[6] = values[6];
                    }
                    else
                    {
                        for (int a = 0; a < Axes; ++a) row[a] = 0.0;
                        for (int j = 0; j < activeCount; ++j) row[axes[j]] = values[axes[j]];
                    }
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
