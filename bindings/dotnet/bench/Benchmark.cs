// Full-pool trajectory and cam tables through ZelkLib.dll beside the same
// native calls made directly (the C ABI over the C++ operations, with records
// already in native form): what the managed layer adds. Medians of several
// timed runs after a warm-up.
//   mono ZelkLib.Benchmark.exe [runs]
using System;
using System.Diagnostics;
using System.Linq;
using System.Runtime.InteropServices;
using ZelkLib;

static unsafe class Benchmark
{
    static double Median(int runs, Action body)
    {
        body();
        var times = new double[runs];
        for (int r = 0; r < runs; ++r)
        {
            var watch = Stopwatch.StartNew();
            body();
            times[r] = watch.Elapsed.TotalMilliseconds;
        }
        Array.Sort(times);
        return times[runs / 2];
    }

    static void Report(string what, double managed, double native)
    {
        Console.WriteLine("{0,-44} {1,9:F2} ms {2,9:F2} ms {3,7:F2}", what, managed, native, managed / native);
    }

    static void Main(string[] args)
    {
        int runs = args.Length > 0 ? int.Parse(args[0]) : 11;
        var logic = new Logic();
        Console.WriteLine("{0,-44} {1,12} {2,12} {3,7}", "case (median of " + runs + " runs)", "ZelkLib.dll", "native", "ratio");

        // 262144 points on all seven axes fill the 1792 blocks of the pool.
        const int points = 262144;
        var trajectory = new ZelkTrajectoryData
        {
            trajID = 1, timeIntervalSecs = 0.001, activeAxis = Enumerable.Repeat(true, 7).ToArray(),
            description = new byte[16], trajPoints = new Zelk7DofData[points],
        };
        var flat = new double[points * 7];
        for (int p = 0; p < points; ++p)
        {
            trajectory.trajPoints[p] = new Zelk7DofData();
            for (int a = 0; a < 7; ++a) flat[p * 7 + a] = trajectory.trajPoints[p].posData[a] = p * 0.001 + a;
        }
        var trajImage = new byte[Vorn_Constants.ZelkTrajSize];
        var trajRecords = new[] { trajectory };
        ZelkTrajectoryData[] trajRead = null;

        byte* image = Pin(trajImage);
        var native = (NativeTrajectoryData*)Marshal.AllocHGlobal(sizeof(NativeTrajectoryData));
        *native = new NativeTrajectoryData
        {
            trajID = 1, timeIntervalSecs = 0.001, description = Pin(trajectory.description),
            descriptionLength = (UIntPtr)16, trajPoints = (double*)Pin(flat), trajPointsLength = (UIntPtr)points,
        };
        for (int a = 0; a < 7; ++a) native->activeAxis[a] = 1;
        var length = (UIntPtr)trajImage.Length;
        Report("trajectory, full pool: Update",
               Median(runs, () => logic.UpdateTrajectorySettings(trajImage, 1, trajRecords)),
               Median(runs, () => Native.Check(Native.zelk_update_trajectory_settings(image, length, 1, native, (UIntPtr)1))));
        Report("trajectory, full pool: Get",
               Median(runs, () => logic.GetTrajectorySettings(trajImage, ref trajRead)),
               Median(runs, () =>
               {
                   IntPtr list;
                   Native.Check(Native.zelk_get_trajectory_settings(image, length, out list));
                   Native.zelk_trajectory_list_free(list);
               }));
        // What a Get cannot avoid: making the managed records themselves.
        Report("  (making 262144 Zelk7DofData from values)",
               Median(runs, () =>
               {
                   var made = new Zelk7DofData[points];
                   for (int p = 0; p < points; ++p)
                   {
                       var point = new Zelk7DofData();
                       double[] to = point.posData;
                       for (int a = 0; a < 7; ++a) to[a] = flat[p * 7 + a];
                       made[p] = point;
                   }
               }),
               Median(runs, () =>
               {
                   IntPtr list;
                   Native.Check(Native.zelk_get_trajectory_settings(image, length, out list));
                   Native.zelk_trajectory_list_free(list);
               }));

        // The array path: the same trajectory as one array per axis.
        var axes = new double[7][];
        for (int a = 0; a < 7; ++a)
        {
            axes[a] = new double[points];
            for (int p = 0; p < points; ++p) axes[a][p] = flat[p * 7 + a];
        }
        Report("trajectory, full pool, axis arrays: Update",
               Median(runs, () => logic.UpdateTrajectoryAxes(trajImage, trajectory, axes, points)),
               Median(runs, () => Native.Check(Native.zelk_update_trajectory_settings(image, length, 1, native, (UIntPtr)1))));
        Report("trajectory, full pool, axis arrays: Get",
               Median(runs, () => logic.GetTrajectoryAxes(trajImage, 0, axes)),
               Median(runs, () =>
               {
                   IntPtr list;
                   Native.Check(Native.zelk_get_trajectory_settings(image, length, out list));
                   Native.zelk_trajectory_list_free(list);
               }));

        var cam = new ZelkCamData { camID = 1, description = new byte[16], camPoints = new double[points] };
        for (int p = 0; p < points; ++p) cam.camPoints[p] = p * 0.001;
        var camImage = new byte[Vorn_Constants.ZelkCamSize];
        var camRecords = new[] { cam };
        ZelkCamData[] camRead = null;
        byte* camAt = Pin(camImage);
        var camNative = (NativeCamData*)Marshal.AllocHGlobal(sizeof(NativeCamData));
        *camNative = new NativeCamData
        {
            camID = 1, description = Pin(cam.description), descriptionLength = (UIntPtr)16,
            camPoints = (double*)Pin(cam.camPoints), camPointsLength = (UIntPtr)points,
        };
        var camLength = (UIntPtr)camImage.Length;
        Report("cam, full pool: Update",
               Median(runs, () => logic.UpdateCamSettings(camImage, 1, camRecords)),
               Median(runs, () => Native.Check(Native.zelk_update_cam_settings(camAt, camLength, 1, camNative, (UIntPtr)1))));
        Report("cam, full pool: Get",
               Median(runs, () => logic.GetCamSettings(camImage, ref camRead)),
               Median(runs, () =>
               {
                   IntPtr list;
                   Native.Check(Native.zelk_get_cam_settings(camAt, camLength, out list));
                   Native.zelk_cam_list_free(list);
               }));
        // What a cam Get cannot avoid: a new managed array, and the values copied into it.
        Report("  (a new double[262144] filled by copy)",
               Median(runs, () => Marshal.Copy((IntPtr)camNative->camPoints, new double[points], 0, points)),
               Median(runs, () =>
               {
                   IntPtr list;
                   Native.Check(Native.zelk_get_cam_settings(camAt, camLength, out list));
                   Native.zelk_cam_list_free(list);
               }));
    }

    // Pinned for the rest of the run.
    static byte* Pin(Array array)
    {
        return (byte*)GCHandle.Alloc(array, GCHandleType.Pinned).AddrOfPinnedObject();
    }
}
