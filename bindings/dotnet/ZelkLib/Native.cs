// The C ABI of the native zelk library (zelk/zelk.h), as P/Invoke sees it.
// Every struct here is blittable and mirrors its C struct field for field, so
// arrays of them cross pinned, without the marshaller touching an element.
using System;
using System.Runtime.InteropServices;
using System.Security;

namespace ZelkLib
{
    [StructLayout(LayoutKind.Sequential)]
    internal unsafe struct NativeSysConfig
    {
        public int OperationMode;
        public int ControlMode;
        public int FieldbusType;
        public int FbDeviceName;
        public fixed int EIPAddress[4];
        public UIntPtr EIPAddressLength;
        public int XIDMode;
        public int XScanMode;
        public int SysUnitType;
        public int FbInterfaceType;
        public int SystemSyncMode;
        public int SysUpdatePeriod;
        public int nCycles;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal unsafe struct NativeExtVars
    {
        public double tavelSize;
        public fixed double glidonSizeXm[Vorn_Constants.MAXMOVERSHAPE];
        public fixed double glidonSizeYm[Vorn_Constants.MAXMOVERSHAPE];
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct NativeTavelGridPosition
    {
        public int TavelXGridPosition;
        public int TavelYGridPosition;
        public byte IsMasterNode;
        public int ClusterID;
        public int Logic_ID;
        public int ZoneXID;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal unsafe struct NativeTavelLinkParams
    {
        public int tvlID;
        public int clusterID;
        public int nodeID;
        public int stepNum;
        public fixed int data[Vorn_Constants.MAXTVLCONFIGSTEPS];
    }

    [StructLayout(LayoutKind.Sequential)]
    internal unsafe struct NativeTrajectoryData
    {
        public int trajID;
        public double timeIntervalSecs;
        public int motionAxisMode;
        public fixed byte activeAxis[Vorn_Constants.MAXDOF];
        public byte* description;
        public UIntPtr descriptionLength;
        public double* trajPoints;
        public UIntPtr trajPointsLength;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal unsafe struct NativeCamData
    {
        public int camID;
        public double posIntervalm;
        public double accelFactor;
        public double velFactor;
        public byte* description;
        public UIntPtr descriptionLength;
        public double* camPoints;
        public UIntPtr camPointsLength;
    }

    internal unsafe delegate int UpdateTrajectories(byte* image, UIntPtr length, int count,
                                                    NativeTrajectoryData* records, UIntPtr recordsLength);
    internal unsafe delegate int GetTrajectories(byte* image, UIntPtr length, out IntPtr list);
    internal unsafe delegate int UpdateCams(byte* image, UIntPtr length, int count, NativeCamData* records,
                                            UIntPtr recordsLength);
    internal unsafe delegate int GetCams(byte* image, UIntPtr length, out IntPtr list);

    // The calls take no lock and start no thread; the library checks every
    // argument itself, so the runtime's own stack walk adds nothing.
    [SuppressUnmanagedCodeSecurity]
    internal static unsafe class Native
    {
        // zelk.dll on Windows; on Linux Mono maps it to libzelk.so.0 (ZelkLib.dll.config).
        private const string Library = "zelk";

        internal const int MissingArgument = -1;
        internal const int OutOfRange = -2;
        internal const int NegativeLength = -3;
        internal const int OutOfMemory = -4;

        [DllImport(Library)] internal static extern int zelk_version();
        [DllImport(Library)] internal static extern IntPtr zelk_last_error();
        [DllImport(Library)] internal static extern IntPtr zelk_last_error_parameter();
        [DllImport(Library)] internal static extern int zelk_constant([MarshalAs(UnmanagedType.LPStr)] string name, out int value);

        [StructLayout(LayoutKind.Sequential)]
        internal struct NativeField
        {
            public UIntPtr offset;
            public UIntPtr size;
            public int type;
            public int interpreted;
        }

        [DllImport(Library)]
        internal static extern int zelk_find_field(int kind, [MarshalAs(UnmanagedType.LPStr)] string name, out NativeField field);

        [DllImport(Library)]
        internal static extern int zelk_update_system_settings(byte* image, UIntPtr length, NativeSysConfig* settings);
        [DllImport(Library)]
        internal static extern int zelk_get_system_settings(byte* image, UIntPtr length, NativeSysConfig* settings);
        [DllImport(Library)]
        internal static extern int zelk_update_glidon_settings(byte* image, UIntPtr length, ZelkGlidonConfig* settings);
        [DllImport(Library)]
        internal static extern int zelk_get_glidon_settings(byte* image, UIntPtr length, byte* factory,
                                                            UIntPtr factoryLength, ZelkGlidonConfig* settings);
        [DllImport(Library)]
        internal static extern int zelk_get_ext_vars(byte* image, UIntPtr length, byte* factory, UIntPtr factoryLength,
                                                     NativeExtVars* extVars);
        [DllImport(Library)]
        internal static extern int zelk_update_tavel_layout(byte* image, UIntPtr length, ZelkTavelLayoutBase* basicInfo,
                                                            NativeTavelGridPosition* layoutInfo, UIntPtr layoutInfoLength,
                                                            NativeTavelLinkParams* tavelLinkInfo,
                                                            UIntPtr tavelLinkInfoLength);
        [DllImport(Library)]
        internal static extern int zelk_get_tavel_layout(byte* image, UIntPtr length, ZelkTavelLayoutBase* basicInfo,
                                                         NativeTavelGridPosition* layoutInfo, UIntPtr capacity,
                                                         out UIntPtr layoutInfoLength);
        [DllImport(Library)]
        internal static extern int zelk_finalize_user_settings(byte* image, UIntPtr length, double tavelSize);
        [DllImport(Library)]
        internal static extern int zelk_update_feedback_settings(byte* image, UIntPtr length, int* feedbackAry,
                                                                 UIntPtr feedbackAryLength);
        [DllImport(Library)]
        internal static extern int zelk_get_feedback_settings(byte* image, UIntPtr length, int* feedbackAry,
                                                              UIntPtr capacity, out UIntPtr feedbackAryLength);

        [DllImport(Library)]
        internal static extern int zelk_update_trajectory_settings(byte* image, UIntPtr length, int count,
                                                                   NativeTrajectoryData* records, UIntPtr recordsLength);
        [DllImport(Library)]
        internal static extern int zelk_update_trajectory_settings_v113(byte* image, UIntPtr length, int count,
                                                                        NativeTrajectoryData* records,
                                                                        UIntPtr recordsLength);
        [DllImport(Library)]
        internal static extern int zelk_get_trajectory_settings(byte* image, UIntPtr length, out IntPtr list);
        [DllImport(Library)]
        internal static extern int zelk_get_trajectory_settings_v113(byte* image, UIntPtr length, out IntPtr list);
        [DllImport(Library)]
        internal static extern int zelk_trajectory_list_items(IntPtr list, out NativeTrajectoryData* items,
                                                              out UIntPtr count);
        [DllImport(Library)] internal static extern void zelk_trajectory_list_free(IntPtr list);

        [DllImport(Library)]
        internal static extern int zelk_update_cam_settings(byte* image, UIntPtr length, int count,
                                                            NativeCamData* records, UIntPtr recordsLength);
        [DllImport(Library)]
        internal static extern int zelk_update_cam_settings_v113(byte* image, UIntPtr length, int count,
                                                                 NativeCamData* records, UIntPtr recordsLength);
        [DllImport(Library)]
        internal static extern int zelk_get_cam_settings(byte* image, UIntPtr length, out IntPtr list);
        [DllImport(Library)]
        internal static extern int zelk_get_cam_settings_v113(byte* image, UIntPtr length, out IntPtr list);
        [DllImport(Library)]
        internal static extern int zelk_cam_list_items(IntPtr list, out NativeCamData* items, out UIntPtr count);
        [DllImport(Library)] internal static extern void zelk_cam_list_free(IntPtr list);

        [DllImport(Library)]
        internal static extern int zelk_initialize_library(char* path, UIntPtr pathLength);

        private static volatile bool versionChecked;

        // Once per process: the native library must be the one this assembly
        // was built against, or the struct layouts above may not match it.
        internal static void RequireVersion()
        {
            if (versionChecked) return;
            int loaded = zelk_version();
            if (loaded / 100 != BuildInfo.NativeVersion / 100)
            {
                throw new InvalidOperationException(string.Format(
                    "ZelkLib.dll {0} needs the native zelk library {1}.{2}, but the one loaded is {3}.{4}.{5}",
                    BuildInfo.Version, BuildInfo.NativeVersion / 10000, BuildInfo.NativeVersion / 100 % 100,
                    loaded / 10000, loaded / 100 % 100, loaded % 100));
            }
            versionChecked = true;
        }

        // Turns a status into the .NET exception of its kind, with the
        // library's message and the name of the parameter at fault.
        internal static void Check(int status)
        {
            if (status == 0) return;
            string message = Marshal.PtrToStringAnsi(zelk_last_error());
            string parameter = Marshal.PtrToStringAnsi(zelk_last_error_parameter());
            switch (status)
            {
                case MissingArgument: throw new ArgumentNullException(parameter, message);
                case OutOfRange: throw new ArgumentOutOfRangeException(parameter, message);
                case NegativeLength: throw new OverflowException(message);
                case OutOfMemory: throw new OutOfMemoryException(message);
                default: throw new InvalidOperationException(message);
            }
        }
    }
}
