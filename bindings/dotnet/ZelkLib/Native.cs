// The C ABI of the native zelk library (zelk/zelk.h), as P/Invoke sees it:
// every function __cdecl, every record struct blittable (Native.g.cs, made
// from the library's declaration), so that arrays of them cross pinned.
using System;
using System.Runtime.InteropServices;
using System.Runtime.CompilerServices;
using System.Security;

namespace ZelkLib
{
    internal unsafe delegate int GetTrajectories(byte* image, UIntPtr length, out IntPtr list);
    // zelk_trajectory_rows_fn: the points of one pass of a trajectory, seven values each.
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal unsafe delegate void TrajectoryRows(IntPtr context, UIntPtr trajectory, UIntPtr first, UIntPtr count,
                                                 double* values);
    internal unsafe delegate int UpdateTrajectoriesByRows(byte* image, UIntPtr length, int count,
                                                          NativeTrajectoryData* records, UIntPtr recordsLength,
                                                          TrajectoryRows rows, IntPtr context);
    internal unsafe delegate int UpdateCams(byte* image, UIntPtr length, int count, NativeCamData* records,
                                            UIntPtr recordsLength);
    internal unsafe delegate int GetCams(byte* image, UIntPtr length, out IntPtr list);

    // The calls take no lock and start no thread; the library checks every
    // argument itself, so the runtime's own stack walk adds nothing.
    [SuppressUnmanagedCodeSecurity]
    internal static unsafe partial class Native
    {
        // zelk.dll on Windows; on Linux Mono maps it to libzelk.so.0 (ZelkLib.dll.config).
        // NativeLoader has loaded it by then, from the folder rules it states.
        private const string Library = "zelk";
        private const CallingConvention Cdecl = CallingConvention.Cdecl;

        internal const int MissingArgument = -1;
        internal const int OutOfRange = -2;
        internal const int NegativeLength = -3;
        internal const int OutOfMemory = -4;

        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_version()
        {
            return Imports.zelk_version();
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static IntPtr zelk_last_error()
        {
            return Imports.zelk_last_error();
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static IntPtr zelk_last_error_parameter()
        {
            return Imports.zelk_last_error_parameter();
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_constant([MarshalAs(UnmanagedType.LPStr)] string name, out int value)
        {
            return Imports.zelk_constant(name, out value);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_constant_at(UIntPtr index, out IntPtr name, out int value)
        {
            return Imports.zelk_constant_at(index, out name, out value);
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct MemberLayout
        {
            public IntPtr name;
            public UIntPtr offset;
            public UIntPtr size;
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_record_layout([MarshalAs(UnmanagedType.LPStr)] string record, UIntPtr index, out UIntPtr size, out MemberLayout member)
        {
            return Imports.zelk_record_layout(record, index, out size, out member);
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct NativeField
        {
            public UIntPtr offset;
            public UIntPtr size;
            public int type;
            public int interpreted;
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_find_field(int kind, [MarshalAs(UnmanagedType.LPStr)] string name, out NativeField field)
        {
            return Imports.zelk_find_field(kind, name, out field);
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_trajectory_list_items(IntPtr list, out NativeTrajectoryData* items, out UIntPtr count)
        {
            return Imports.zelk_trajectory_list_items(list, out items, out count);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static void zelk_trajectory_list_free(IntPtr list)
        {
            Imports.zelk_trajectory_list_free(list);
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_cam_list_items(IntPtr list, out NativeCamData* items, out UIntPtr count)
        {
            return Imports.zelk_cam_list_items(list, out items, out count);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static void zelk_cam_list_free(IntPtr list)
        {
            Imports.zelk_cam_list_free(list);
        }

        // zelk_finding and zelk_skipped_check of zelk.h, which the record
        // declaration does not cover: a test compares them with the C
        // compiler's layout (tests/native_layout.c).
        [StructLayout(LayoutKind.Sequential)]
        internal struct Finding
        {
            public byte* rule;
            public int severity;
            public int image;
            public byte* field;
            public int entry;
            public int hasId;
            public int id;
            public byte* message;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct SkippedCheck
        {
            public byte* rule;
            public int image;
            public byte* reason;
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_check_configuration(byte* user, UIntPtr userLength, byte* factory, UIntPtr factoryLength, byte* trajectory, UIntPtr trajectoryLength, byte* cam, UIntPtr camLength, byte* v113, UIntPtr v113Length, out IntPtr findings)
        {
            return Imports.zelk_check_configuration(user, userLength, factory, factoryLength, trajectory, trajectoryLength, cam, camLength, v113, v113Length, out findings);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_check_list_items(IntPtr list, out Finding* items, out UIntPtr count)
        {
            return Imports.zelk_check_list_items(list, out items, out count);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_check_list_skipped(IntPtr list, out SkippedCheck* skipped, out UIntPtr count)
        {
            return Imports.zelk_check_list_skipped(list, out skipped, out count);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_check_list_related(IntPtr list, UIntPtr index, out int* entries, out UIntPtr count)
        {
            return Imports.zelk_check_list_related(list, index, out entries, out count);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static void zelk_check_list_free(IntPtr list)
        {
            Imports.zelk_check_list_free(list);
        }

        // The entry points themselves (the operations' are in
        // NativeOperations.g.cs with their forwarders, written from the list of
        // the operations). Mono binds a P/Invoke when it compiles the first
        // method that calls it, and keeps a failure to bind: only the
        // forwarders call these, and each is compiled on its first call, after
        // NativeLoader has loaded the library.
        [SuppressUnmanagedCodeSecurity]
        private static partial class Imports
        {
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_version();
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern IntPtr zelk_last_error();
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern IntPtr zelk_last_error_parameter();
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_constant([MarshalAs(UnmanagedType.LPStr)] string name, out int value);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_constant_at(UIntPtr index, out IntPtr name, out int value);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_record_layout([MarshalAs(UnmanagedType.LPStr)] string record, UIntPtr index, out UIntPtr size, out MemberLayout member);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_find_field(int kind, [MarshalAs(UnmanagedType.LPStr)] string name, out NativeField field);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_trajectory_list_items(IntPtr list, out NativeTrajectoryData* items, out UIntPtr count);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern void zelk_trajectory_list_free(IntPtr list);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_cam_list_items(IntPtr list, out NativeCamData* items, out UIntPtr count);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern void zelk_cam_list_free(IntPtr list);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_check_configuration(byte* user, UIntPtr userLength, byte* factory, UIntPtr factoryLength, byte* trajectory, UIntPtr trajectoryLength, byte* cam, UIntPtr camLength, byte* v113, UIntPtr v113Length, out IntPtr findings);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_check_list_items(IntPtr list, out Finding* items, out UIntPtr count);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_check_list_skipped(IntPtr list, out SkippedCheck* skipped, out UIntPtr count);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_check_list_related(IntPtr list, UIntPtr index, out int* entries, out UIntPtr count);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern void zelk_check_list_free(IntPtr list);
        }

        private static volatile bool versionChecked;

        // Once per process: the native library must be the one this assembly
        // was built against, or the struct layouts above may not match it.
        internal static void RequireVersion()
        {
            if (versionChecked) return;
            NativeLoader.EnsureLoaded();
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
        // library's message and the name of the parameter at fault. What the
        // C ABI calls NULL, .NET calls null.
        internal static void Check(int status)
        {
            if (status == 0) return;
            string message = Marshal.PtrToStringAnsi(zelk_last_error());
            string parameter = Marshal.PtrToStringAnsi(zelk_last_error_parameter());
            if (status == MissingArgument) message = message.Replace("(NULL)", "(null)").Replace("(nullptr)", "(null)");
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
