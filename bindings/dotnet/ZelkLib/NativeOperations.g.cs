// Written by zelk_generate_headers from zelk/operations.def: edit that and regenerate
// (cmake --build --preset default --target zelk_regenerate_headers), never this file.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZelkLib
{
    internal static unsafe partial class Native
    {
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_update_system_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, NativeSysConfig* sysSettings)
        {
            return Imports.zelk_update_system_settings(VornUserConfig, VornUserConfigLength, sysSettings);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_get_system_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, NativeSysConfig* sysSettings)
        {
            return Imports.zelk_get_system_settings(VornUserConfig, VornUserConfigLength, sysSettings);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_update_glidon_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, NativeGlidonConfig* glidonSettings)
        {
            return Imports.zelk_update_glidon_settings(VornUserConfig, VornUserConfigLength, glidonSettings);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_get_glidon_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, byte* VornFaConfig, UIntPtr VornFaConfigLength, NativeGlidonConfig* glidonSettings)
        {
            return Imports.zelk_get_glidon_settings(VornUserConfig, VornUserConfigLength, VornFaConfig, VornFaConfigLength, glidonSettings);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_get_ext_vars(byte* VornUserConfig, UIntPtr VornUserConfigLength, byte* VornFaConfig, UIntPtr VornFaConfigLength, NativeExtVars* extVars)
        {
            return Imports.zelk_get_ext_vars(VornUserConfig, VornUserConfigLength, VornFaConfig, VornFaConfigLength, extVars);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_update_tavel_layout(byte* VornUserConfig, UIntPtr VornUserConfigLength, NativeTavelLayoutBase* basicInfo, NativeTavelGridPosition* layoutInfo, UIntPtr layoutInfoLength, NativeTavelLinkParams* tavelLinkInfo, UIntPtr tavelLinkInfoLength)
        {
            return Imports.zelk_update_tavel_layout(VornUserConfig, VornUserConfigLength, basicInfo, layoutInfo, layoutInfoLength, tavelLinkInfo, tavelLinkInfoLength);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_get_tavel_layout(byte* VornUserConfig, UIntPtr VornUserConfigLength, NativeTavelLayoutBase* basicInfo, NativeTavelGridPosition* layoutInfo, UIntPtr layoutInfoCapacity, out UIntPtr layoutInfoLength)
        {
            return Imports.zelk_get_tavel_layout(VornUserConfig, VornUserConfigLength, basicInfo, layoutInfo, layoutInfoCapacity, out layoutInfoLength);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_finalize_user_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, double tavelSize)
        {
            return Imports.zelk_finalize_user_settings(VornUserConfig, VornUserConfigLength, tavelSize);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_update_feedback_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, int* feedbackAry, UIntPtr feedbackAryLength)
        {
            return Imports.zelk_update_feedback_settings(VornUserConfig, VornUserConfigLength, feedbackAry, feedbackAryLength);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_get_feedback_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, int* feedbackAry, UIntPtr feedbackAryCapacity, out UIntPtr feedbackAryLength)
        {
            return Imports.zelk_get_feedback_settings(VornUserConfig, VornUserConfigLength, feedbackAry, feedbackAryCapacity, out feedbackAryLength);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_update_trajectory_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, int trajectoryCount, NativeTrajectoryData* trajectoryData, UIntPtr trajectoryDataLength)
        {
            return Imports.zelk_update_trajectory_settings(VornUserConfig, VornUserConfigLength, trajectoryCount, trajectoryData, trajectoryDataLength);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_update_trajectory_settings_v113(byte* VornUserConfig, UIntPtr VornUserConfigLength, int trajectoryCount, NativeTrajectoryData* trajectoryData, UIntPtr trajectoryDataLength)
        {
            return Imports.zelk_update_trajectory_settings_v113(VornUserConfig, VornUserConfigLength, trajectoryCount, trajectoryData, trajectoryDataLength);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_update_trajectory_settings_rows(byte* VornUserConfig, UIntPtr VornUserConfigLength, int trajectoryCount, NativeTrajectoryData* trajectoryData, UIntPtr trajectoryDataLength, TrajectoryRows rows, IntPtr context)
        {
            return Imports.zelk_update_trajectory_settings_rows(VornUserConfig, VornUserConfigLength, trajectoryCount, trajectoryData, trajectoryDataLength, rows, context);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_update_trajectory_settings_rows_v113(byte* VornUserConfig, UIntPtr VornUserConfigLength, int trajectoryCount, NativeTrajectoryData* trajectoryData, UIntPtr trajectoryDataLength, TrajectoryRows rows, IntPtr context)
        {
            return Imports.zelk_update_trajectory_settings_rows_v113(VornUserConfig, VornUserConfigLength, trajectoryCount, trajectoryData, trajectoryDataLength, rows, context);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_get_trajectory_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, out IntPtr trajectoryData)
        {
            return Imports.zelk_get_trajectory_settings(VornUserConfig, VornUserConfigLength, out trajectoryData);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_get_trajectory_settings_v113(byte* VornUserConfig, UIntPtr VornUserConfigLength, out IntPtr trajectoryData)
        {
            return Imports.zelk_get_trajectory_settings_v113(VornUserConfig, VornUserConfigLength, out trajectoryData);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_update_cam_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, int camCount, NativeCamData* camData, UIntPtr camDataLength)
        {
            return Imports.zelk_update_cam_settings(VornUserConfig, VornUserConfigLength, camCount, camData, camDataLength);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_update_cam_settings_v113(byte* VornUserConfig, UIntPtr VornUserConfigLength, int camCount, NativeCamData* camData, UIntPtr camDataLength)
        {
            return Imports.zelk_update_cam_settings_v113(VornUserConfig, VornUserConfigLength, camCount, camData, camDataLength);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_get_cam_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, out IntPtr camData)
        {
            return Imports.zelk_get_cam_settings(VornUserConfig, VornUserConfigLength, out camData);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_get_cam_settings_v113(byte* VornUserConfig, UIntPtr VornUserConfigLength, out IntPtr camData)
        {
            return Imports.zelk_get_cam_settings_v113(VornUserConfig, VornUserConfigLength, out camData);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_update_trajectory_axes(byte* VornUserConfig, UIntPtr VornUserConfigLength, NativeTrajectoryData* trajectory, double** axisValues, UIntPtr pointCount)
        {
            return Imports.zelk_update_trajectory_axes(VornUserConfig, VornUserConfigLength, trajectory, axisValues, pointCount);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_get_trajectory_axes(byte* VornUserConfig, UIntPtr VornUserConfigLength, int trajectory, double** axisValues, UIntPtr axisValuesCapacity, out UIntPtr pointCount)
        {
            return Imports.zelk_get_trajectory_axes(VornUserConfig, VornUserConfigLength, trajectory, axisValues, axisValuesCapacity, out pointCount);
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        internal static int zelk_initialize_library(char* path, UIntPtr pathLength)
        {
            return Imports.zelk_initialize_library(path, pathLength);
        }

        private static partial class Imports
        {
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_update_system_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, NativeSysConfig* sysSettings);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_get_system_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, NativeSysConfig* sysSettings);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_update_glidon_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, NativeGlidonConfig* glidonSettings);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_get_glidon_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, byte* VornFaConfig, UIntPtr VornFaConfigLength, NativeGlidonConfig* glidonSettings);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_get_ext_vars(byte* VornUserConfig, UIntPtr VornUserConfigLength, byte* VornFaConfig, UIntPtr VornFaConfigLength, NativeExtVars* extVars);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_update_tavel_layout(byte* VornUserConfig, UIntPtr VornUserConfigLength, NativeTavelLayoutBase* basicInfo, NativeTavelGridPosition* layoutInfo, UIntPtr layoutInfoLength, NativeTavelLinkParams* tavelLinkInfo, UIntPtr tavelLinkInfoLength);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_get_tavel_layout(byte* VornUserConfig, UIntPtr VornUserConfigLength, NativeTavelLayoutBase* basicInfo, NativeTavelGridPosition* layoutInfo, UIntPtr layoutInfoCapacity, out UIntPtr layoutInfoLength);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_finalize_user_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, double tavelSize);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_update_feedback_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, int* feedbackAry, UIntPtr feedbackAryLength);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_get_feedback_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, int* feedbackAry, UIntPtr feedbackAryCapacity, out UIntPtr feedbackAryLength);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_update_trajectory_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, int trajectoryCount, NativeTrajectoryData* trajectoryData, UIntPtr trajectoryDataLength);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_update_trajectory_settings_v113(byte* VornUserConfig, UIntPtr VornUserConfigLength, int trajectoryCount, NativeTrajectoryData* trajectoryData, UIntPtr trajectoryDataLength);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_update_trajectory_settings_rows(byte* VornUserConfig, UIntPtr VornUserConfigLength, int trajectoryCount, NativeTrajectoryData* trajectoryData, UIntPtr trajectoryDataLength, TrajectoryRows rows, IntPtr context);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_update_trajectory_settings_rows_v113(byte* VornUserConfig, UIntPtr VornUserConfigLength, int trajectoryCount, NativeTrajectoryData* trajectoryData, UIntPtr trajectoryDataLength, TrajectoryRows rows, IntPtr context);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_get_trajectory_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, out IntPtr trajectoryData);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_get_trajectory_settings_v113(byte* VornUserConfig, UIntPtr VornUserConfigLength, out IntPtr trajectoryData);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_update_cam_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, int camCount, NativeCamData* camData, UIntPtr camDataLength);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_update_cam_settings_v113(byte* VornUserConfig, UIntPtr VornUserConfigLength, int camCount, NativeCamData* camData, UIntPtr camDataLength);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_get_cam_settings(byte* VornUserConfig, UIntPtr VornUserConfigLength, out IntPtr camData);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_get_cam_settings_v113(byte* VornUserConfig, UIntPtr VornUserConfigLength, out IntPtr camData);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_update_trajectory_axes(byte* VornUserConfig, UIntPtr VornUserConfigLength, NativeTrajectoryData* trajectory, double** axisValues, UIntPtr pointCount);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_get_trajectory_axes(byte* VornUserConfig, UIntPtr VornUserConfigLength, int trajectory, double** axisValues, UIntPtr axisValuesCapacity, out UIntPtr pointCount);
            [DllImport(Library, CallingConvention = Cdecl)]
            internal static extern int zelk_initialize_library(char* path, UIntPtr pathLength);
        }
    }
}
