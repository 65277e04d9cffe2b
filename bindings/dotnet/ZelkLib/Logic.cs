// Logic: the stateless facade through which every operation is reached.
//
// Each operation hands the caller's byte[] to the native library pinned, in
// place, and returns 0 or throws: ArgumentNullException for an absent
// argument, ArgumentOutOfRangeException for a value or content beyond a limit
// (a short buffer or sequence, a count above the slots, a corrupt image),
// OverflowException for a negative count stored in an image, and
// OutOfMemoryException. ParamName names the parameter at fault. A failing
// operation changes nothing: no byte of an image, no ref argument.
//
// This layer only moves records across. What the native records hold as
// fixed-size arrays (activeAxis, data, posData, the address) is checked here,
// where .NET can make them null or short; everything else is the library's.
using System;
using System.Runtime.InteropServices;

namespace ZelkLib
{
    /// <summary>
    /// Every operation on the controller's configuration images. The class keeps no state: instances are
    /// interchangeable, and a disposed one works as before. Each operation works in place on the caller's
    /// <c>byte[]</c> and returns 0, or throws and changes nothing (no byte of an image, no <c>ref</c> argument).
    /// </summary>
    /// <remarks>
    /// <para>Failures: <see cref="ArgumentNullException"/> for an absent (null) argument, or an absent array
    /// inside a record; <see cref="ArgumentOutOfRangeException"/> for a value or content beyond a limit (a buffer
    /// shorter than its image, a count above the slots, a sequence shorter than its count, an image whose stored
    /// values break its layout); <see cref="OverflowException"/> for a negative count stored in an image;
    /// <see cref="OutOfMemoryException"/> when a Get cannot allocate its results. <c>ParamName</c> names the
    /// parameter at fault (<c>VornUserConfig</c> for a short or corrupt image), and the message names the
    /// operation, the value and the limit.</para>
    /// <para>The native library (zelk.dll on Windows, libzelk.so on Linux) is loaded on the first call: from
    /// the folder of ZelkLib.dll, then from its <c>x64</c> or <c>x86</c> subfolder by the process's
    /// architecture, then by the system's search. <see cref="DllNotFoundException"/> names every path tried;
    /// <see cref="InvalidOperationException"/> reports a native library of another version.</para>
    /// <para>Each operation that takes an image buffer also has an overload that takes it by <c>ref</c>, for
    /// code written in that style; the reference is never made to refer to another buffer.</para>
    /// </remarks>
    public class Logic : IDisposable
    {
        /// <summary>Creates a facade. It holds nothing: every instance is as good as another.</summary>
        public Logic()
        {
        }

        /// <summary>Releases nothing: there is nothing to release.</summary>
        ~Logic()
        {
        }

        /// <summary>Does nothing: a disposed <see cref="Logic"/> works exactly as before.</summary>
        public void Dispose()
        {
        }

        /// <include file='Operations.xml' path='operations/operation[@name="InitializeLibrary"]/*'/>
        /// <param name="path">The library's path. Each character outside ASCII reaches the loader as "?", and a
        /// U+0000 ends the path. A path with a directory must name a regular file (a symbolic link's target
        /// counts) or no file at all; a name alone is the loader's to search for.</param>
        /// <exception cref="ArgumentNullException"><paramref name="path"/> is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException"><paramref name="path"/> is empty, longer than the platform's
        /// paths (PATH_MAX or MAX_PATH less its terminating zero, in bytes up to the first U+0000), or names a
        /// directory, a FIFO, a device or anything else that is no regular file; the loader is then not
        /// called.</exception>
        public static unsafe void InitializeLibrary(string path)
        {
            Native.RequireVersion();
            fixed (char* text = path)
            {
                Native.Check(Native.zelk_initialize_library(text, (UIntPtr)(path == null ? 0 : path.Length)));
            }
        }

        // ------------------------------------------------------------------
        // User configuration image.

        /// <include file='Operations.xml' path='operations/operation[@name="UpdateSystemSettings"]/*'/>
        /// <param name="VornUserConfig">The user configuration image, at least <see cref="Vorn_Constants.ZelkUCSize"/> bytes, written in place.</param>
        /// <param name="sysSettings">The settings; <see cref="ZelkSysConfig.EIPAddress"/> gives up to four entries
        /// (fewer store four zeros).</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image or <c>sysSettings.EIPAddress</c> is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is shorter than
        /// <see cref="Vorn_Constants.ZelkUCSize"/>.</exception>
        public unsafe int UpdateSystemSettings(byte[] VornUserConfig, ZelkSysConfig sysSettings)
        {
            Native.RequireVersion();
            if (sysSettings.EIPAddress == null)
            {
                throw Absent("UpdateSystemSettings", "sysSettings", "sysSettings.EIPAddress");
            }
            NativeSysConfig native = ToNative(sysSettings);
            fixed (byte* image = VornUserConfig)
            {
                byte none;
                Native.Check(Native.zelk_update_system_settings(NonNull(image, VornUserConfig, &none),
                                                                Length(VornUserConfig), &native));
            }
            return 0;
        }

        /// <include file='Operations.xml' path='operations/operation[@name="GetSystemSettings"]/*'/>
        /// <param name="VornUserConfig">The user configuration image, at least <see cref="Vorn_Constants.ZelkUCSize"/> bytes, only read.</param>
        /// <param name="sysSettings">Filled: every field, <see cref="ZelkSysConfig.EIPAddress"/> with a new array of
        /// four entries; <see cref="ZelkSysConfig.SysUpdatePeriod"/> and <see cref="ZelkSysConfig.nCycles"/> keep
        /// their values.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is shorter than
        /// <see cref="Vorn_Constants.ZelkUCSize"/>.</exception>
        public unsafe int GetSystemSettings(byte[] VornUserConfig, ref ZelkSysConfig sysSettings)
        {
            Native.RequireVersion();
            NativeSysConfig native = ToNative(sysSettings);
            fixed (byte* image = VornUserConfig)
            {
                byte none;
                Native.Check(Native.zelk_get_system_settings(NonNull(image, VornUserConfig, &none),
                                                             Length(VornUserConfig), &native));
            }
            var address = new int[native.EIPAddressLength.ToUInt32()];
            for (int k = 0; k < address.Length; ++k) address[k] = native.EIPAddress[k];
            Convert.Plain(&native, ref sysSettings);
            sysSettings.EIPAddress = address;
            return 0;
        }

        /// <include file='Operations.xml' path='operations/operation[@name="UpdateGlidonSettings"]/*'/>
        /// <param name="VornUserConfig">The user configuration image, at least <see cref="Vorn_Constants.ZelkUCSize"/> bytes, written in place.</param>
        /// <param name="glidonSettings">The settings.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is shorter than
        /// <see cref="Vorn_Constants.ZelkUCSize"/>.</exception>
        public unsafe int UpdateGlidonSettings(byte[] VornUserConfig, ZelkGlidonConfig glidonSettings)
        {
            Native.RequireVersion();
            NativeGlidonConfig native;
            Convert.Plain(ref glidonSettings, &native);
            fixed (byte* image = VornUserConfig)
            {
                byte none;
                Native.Check(Native.zelk_update_glidon_settings(NonNull(image, VornUserConfig, &none),
                                                                Length(VornUserConfig), &native));
            }
            return 0;
        }

        /// <include file='Operations.xml' path='operations/operation[@name="GetGlidonSettings"]/*'/>
        /// <param name="VornUserConfig">The user configuration image, at least <see cref="Vorn_Constants.ZelkUCSize"/> bytes, only read.</param>
        /// <param name="VornFaConfig">The factory configuration image, at least
        /// <see cref="Vorn_Constants.ZelkFCSize"/> bytes, only read.</param>
        /// <param name="glidonSettings">Filled: all 15 fields.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">An image is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">An image is shorter than its size.</exception>
        public unsafe int GetGlidonSettings(byte[] VornUserConfig, byte[] VornFaConfig,
                                            ref ZelkGlidonConfig glidonSettings)
        {
            Native.RequireVersion();
            NativeGlidonConfig native;
            Convert.Plain(ref glidonSettings, &native);
            fixed (byte* image = VornUserConfig, factory = VornFaConfig)
            {
                byte none;
                Native.Check(Native.zelk_get_glidon_settings(NonNull(image, VornUserConfig, &none),
                                                             Length(VornUserConfig),
                                                             NonNull(factory, VornFaConfig, &none),
                                                             Length(VornFaConfig), &native));
            }
            Convert.Plain(&native, ref glidonSettings);
            return 0;
        }

        /// <include file='Operations.xml' path='operations/operation[@name="GetExtVars"]/*'/>
        /// <param name="VornUserConfig">A user configuration image, at least <see cref="Vorn_Constants.ZelkUCSize"/>
        /// bytes; never read, but it must be there.</param>
        /// <param name="VornFaConfig">The factory configuration image, at least
        /// <see cref="Vorn_Constants.ZelkFCSize"/> bytes, only read.</param>
        /// <param name="extVars">The caller's object, filled and never replaced: its two arrays are new arrays of
        /// <see cref="Vorn_Constants.MAXMOVERSHAPE"/> values.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">An image or <paramref name="extVars"/> is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">An image is shorter than its size.</exception>
        public unsafe int GetExtVars(byte[] VornUserConfig, byte[] VornFaConfig, ZelkExtVars extVars)
        {
            Native.RequireVersion();
            NativeExtVars native = default(NativeExtVars);
            fixed (byte* image = VornUserConfig, factory = VornFaConfig)
            {
                byte none;
                Native.Check(Native.zelk_get_ext_vars(NonNull(image, VornUserConfig, &none), Length(VornUserConfig),
                                                      NonNull(factory, VornFaConfig, &none),
                                                      Length(VornFaConfig), extVars == null ? null : &native));
            }
            var sizeX = new double[Vorn_Constants.MAXMOVERSHAPE];
            var sizeY = new double[Vorn_Constants.MAXMOVERSHAPE];
            Marshal.Copy((IntPtr)native.glidonSizeXm, sizeX, 0, sizeX.Length);
            Marshal.Copy((IntPtr)native.glidonSizeYm, sizeY, 0, sizeY.Length);
            Convert.Plain(&native, extVars);
            extVars.glidonSizeXm = sizeX;
            extVars.glidonSizeYm = sizeY;
            return 0;
        }

        /// <include file='Operations.xml' path='operations/operation[@name="UpdateTavelLayout"]/*'/>
        /// <param name="VornUserConfig">The user configuration image, at least <see cref="Vorn_Constants.ZelkUCSize"/> bytes, written in place.</param>
        /// <param name="basicInfo">The header; a tile count of 0 or below clears the tiles and looks at neither
        /// sequence.</param>
        /// <param name="layoutInfo">At least <c>tavelCount</c> tiles.</param>
        /// <param name="tavelLinkInfo">At least <c>tavelCount</c> link records, each with
        /// <see cref="Vorn_Constants.MAXTVLCONFIGSTEPS"/> words.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image, a sequence that the count needs, a record in it or a
        /// link record's <c>data</c> is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is short; the count exceeds
        /// <see cref="Vorn_Constants.MAXTILE"/>; a sequence holds fewer records than the count; a <c>data</c> holds
        /// fewer than <see cref="Vorn_Constants.MAXTVLCONFIGSTEPS"/> words.</exception>
        public unsafe int UpdateTavelLayout(byte[] VornUserConfig, ZelkTavelLayoutBase basicInfo,
                                            ZelkTavelGridPosition[] layoutInfo, ZelkTavelLinkParams[] tavelLinkInfo)
        {
            const string op = "UpdateTavelLayout";
            Native.RequireVersion();
            // A count of 0 or below looks at neither sequence; a sequence
            // shorter than the count is the library's to refuse.
            int tiles = Marshalled(basicInfo.tavelCount, Vorn_Constants.MAXTILE, layoutInfo);
            int links = Marshalled(basicInfo.tavelCount, Vorn_Constants.MAXTILE, tavelLinkInfo);
            var nativeTiles = new NativeTavelGridPosition[tiles];
            var nativeLinks = new NativeTavelLinkParams[links];
            for (int i = 0; i < tiles; ++i) nativeTiles[i] = ToNative(op, layoutInfo, i);
            for (int i = 0; i < links; ++i) nativeLinks[i] = ToNative(op, tavelLinkInfo, i);
            NativeTavelLayoutBase header;
            Convert.Plain(ref basicInfo, &header);
            fixed (byte* image = VornUserConfig)
            fixed (NativeTavelGridPosition* tilesAt = nativeTiles)
            fixed (NativeTavelLinkParams* linksAt = nativeLinks)
            {
                byte none;
                NativeTavelGridPosition noTile;
                NativeTavelLinkParams noLink;
                Native.Check(Native.zelk_update_tavel_layout(
                    NonNull(image, VornUserConfig, &none), Length(VornUserConfig), &header,
                    layoutInfo == null ? null : tilesAt != null ? tilesAt : &noTile, (UIntPtr)tiles,
                    tavelLinkInfo == null ? null : linksAt != null ? linksAt : &noLink, (UIntPtr)links));
            }
            return 0;
        }

        /// <include file='Operations.xml' path='operations/operation[@name="GetTavelLayout"]/*'/>
        /// <param name="VornUserConfig">The user configuration image, at least <see cref="Vorn_Constants.ZelkUCSize"/> bytes, only read.</param>
        /// <param name="basicInfo">Filled: all four fields.</param>
        /// <param name="layoutInfo">Replaced by a new array of the stored tiles; the array it referred to is not
        /// changed.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is short, or its stored tile count exceeds
        /// <see cref="Vorn_Constants.MAXTILE"/>.</exception>
        /// <exception cref="OverflowException">The stored tile count is below 0.</exception>
        public unsafe int GetTavelLayout(byte[] VornUserConfig, ref ZelkTavelLayoutBase basicInfo,
                                         ref ZelkTavelGridPosition[] layoutInfo)
        {
            Native.RequireVersion();
            NativeTavelLayoutBase header;
            Convert.Plain(ref basicInfo, &header);
            NativeTavelGridPosition* places = stackalloc NativeTavelGridPosition[Vorn_Constants.MAXTILE];
            UIntPtr count;
            fixed (byte* image = VornUserConfig)
            {
                byte none;
                Native.Check(Native.zelk_get_tavel_layout(NonNull(image, VornUserConfig, &none),
                                                          Length(VornUserConfig), &header, places,
                                                          (UIntPtr)Vorn_Constants.MAXTILE, out count));
            }
            var result = new ZelkTavelGridPosition[count.ToUInt32()];
            for (int i = 0; i < result.Length; ++i)
            {
                result[i] = new ZelkTavelGridPosition();
                Convert.Plain(places + i, result[i]);
            }
            Convert.Plain(&header, ref basicInfo);
            layoutInfo = result;
            return 0;
        }

        /// <include file='Operations.xml' path='operations/operation[@name="FinalizeUserSettings"]/*'/>
        /// <param name="VornUserConfig">The user configuration image, at least <see cref="Vorn_Constants.ZelkUCSize"/> bytes, written in place.</param>
        /// <param name="tavelSize">The tile size in metres (<see cref="ZelkExtVars.tavelSize"/>).</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is short, or its stored mover count exceeds
        /// <see cref="Vorn_Constants.MAXMOVER"/>.</exception>
        public unsafe int FinalizeUserSettings(byte[] VornUserConfig, double tavelSize)
        {
            Native.RequireVersion();
            fixed (byte* image = VornUserConfig)
            {
                byte none;
                Native.Check(Native.zelk_finalize_user_settings(NonNull(image, VornUserConfig, &none),
                                                                Length(VornUserConfig), tavelSize));
            }
            return 0;
        }

        /// <include file='Operations.xml' path='operations/operation[@name="UpdateFeedbackSettings"]/*'/>
        /// <param name="VornUserConfig">The user configuration image, at least <see cref="Vorn_Constants.ZelkUCSize"/> bytes, written in place.</param>
        /// <param name="feedbackAry">Up to <see cref="Vorn_Constants.MAXERRCODEBATCH"/> codes.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image or <paramref name="feedbackAry"/> is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is short, or the list holds more than
        /// <see cref="Vorn_Constants.MAXERRCODEBATCH"/> codes.</exception>
        public unsafe int UpdateFeedbackSettings(byte[] VornUserConfig, int[] feedbackAry)
        {
            Native.RequireVersion();
            fixed (byte* image = VornUserConfig)
            fixed (int* codes = feedbackAry)
            {
                byte none;
                int noCode;
                Native.Check(Native.zelk_update_feedback_settings(NonNull(image, VornUserConfig, &none),
                                                                  Length(VornUserConfig),
                                                                  NonNull(codes, feedbackAry, &noCode),
                                                                  Length(feedbackAry)));
            }
            return 0;
        }

        /// <include file='Operations.xml' path='operations/operation[@name="GetFeedbackSettings"]/*'/>
        /// <param name="VornUserConfig">The user configuration image, at least <see cref="Vorn_Constants.ZelkUCSize"/> bytes, only read.</param>
        /// <param name="feedbackAry">Replaced by a new array of the stored codes.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is short, or its stored count exceeds
        /// <see cref="Vorn_Constants.MAXERRCODEBATCH"/>.</exception>
        /// <exception cref="OverflowException">The stored count is below 0.</exception>
        public unsafe int GetFeedbackSettings(byte[] VornUserConfig, ref int[] feedbackAry)
        {
            Native.RequireVersion();
            int* places = stackalloc int[Vorn_Constants.MAXERRCODEBATCH];
            UIntPtr count;
            fixed (byte* image = VornUserConfig)
            {
                byte none;
                Native.Check(Native.zelk_get_feedback_settings(NonNull(image, VornUserConfig, &none),
                                                               Length(VornUserConfig), places,
                                                               (UIntPtr)Vorn_Constants.MAXERRCODEBATCH, out count));
            }
            var result = new int[count.ToUInt32()];
            Marshal.Copy((IntPtr)places, result, 0, result.Length);
            feedbackAry = result;
            return 0;
        }

        // ------------------------------------------------------------------
        // Trajectory and cam tables, current and v1.13.

        /// <include file='Operations.xml' path='operations/operation[@name="UpdateTrajectorySettings"]/*'/>
        /// <param name="VornUserConfig">A trajectory table image, at least <see cref="Vorn_Constants.ZelkTrajSize"/> bytes, written in place.</param>
        /// <param name="trajectoryCount">How many trajectories to store, at most
        /// <see cref="Vorn_Constants.MAXTRAJNUM"/>; 0 or below stores none.</param>
        /// <param name="trajectoryData">At least <paramref name="trajectoryCount"/> trajectories.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image, the sequence, a trajectory, its <c>activeAxis</c>,
        /// <c>description</c> or <c>trajPoints</c>, a point or its <c>posData</c> is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is short; the count exceeds
        /// <see cref="Vorn_Constants.MAXTRAJNUM"/> or the sequence; an <c>activeAxis</c> holds fewer than
        /// <see cref="Vorn_Constants.MAXDOF"/> flags; a <c>posData</c> ends before an active axis; a trajectory has
        /// more points than the whole pool holds on one axis.</exception>
        /// <exception cref="InvalidOperationException">Another thread made a point or its <c>posData</c> null, or
        /// its <c>posData</c> shorter, during the call, after the records were checked: the table is written, with
        /// 0.0 for each such point.</exception>
        public unsafe int UpdateTrajectorySettings(byte[] VornUserConfig, int trajectoryCount,
                                                   ZelkTrajectoryData[] trajectoryData)
        {
            return MotionTables.UpdateTrajectories(Native.zelk_update_trajectory_settings_rows, "UpdateTrajectorySettings",
                                                   VornUserConfig, trajectoryCount, trajectoryData);
        }

        /// <include file='Operations.xml' path='operations/operation[@name="UpdateTrajectorySettingsV113"]/*'/>
        /// <param name="VornUserConfig">A v1.13 combined image, at least through the end of its trajectory block, where its cam block begins (<c>Fields.Find(ImageKind.V113, "cam_block.cam_count").Offset</c> bytes), written in place.</param>
        /// <param name="trajectoryCount">How many trajectories to store, at most
        /// <see cref="Vorn_Constants.MAXTRAJNUM"/>; 0 or below stores none.</param>
        /// <param name="trajectoryData">At least <paramref name="trajectoryCount"/> trajectories.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image, the sequence, a trajectory, its <c>activeAxis</c>,
        /// <c>description</c> or <c>trajPoints</c>, a point or its <c>posData</c> is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is short; the count exceeds
        /// <see cref="Vorn_Constants.MAXTRAJNUM"/> or the sequence; an <c>activeAxis</c> holds fewer than
        /// <see cref="Vorn_Constants.MAXDOF"/> flags; a <c>posData</c> ends before an active axis; a trajectory has
        /// more points than the whole pool holds on one axis.</exception>
        /// <exception cref="InvalidOperationException">Another thread made a point or its <c>posData</c> null, or
        /// its <c>posData</c> shorter, during the call, after the records were checked: the table is written, with
        /// 0.0 for each such point.</exception>
        public unsafe int UpdateTrajectorySettingsV113(byte[] VornUserConfig, int trajectoryCount,
                                                       ZelkTrajectoryData[] trajectoryData)
        {
            return MotionTables.UpdateTrajectories(Native.zelk_update_trajectory_settings_rows_v113,
                                                   "UpdateTrajectorySettingsV113", VornUserConfig, trajectoryCount,
                                                   trajectoryData);
        }

        /// <include file='Operations.xml' path='operations/operation[@name="GetTrajectorySettings"]/*'/>
        /// <param name="VornUserConfig">A trajectory table image, at least <see cref="Vorn_Constants.ZelkTrajSize"/> bytes, only read.</param>
        /// <param name="trajectoryData">Replaced by a new array of new trajectories, their points widened from
        /// float32; the axes that are not stored hold 0.0.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is short, or its stored table breaks the
        /// layout (a count, axis or run out of bounds, two runs that share a block).</exception>
        /// <exception cref="OverflowException">A count stored in the image is below 0.</exception>
        /// <exception cref="OutOfMemoryException">The results cannot be allocated.</exception>
        public unsafe int GetTrajectorySettings(byte[] VornUserConfig, ref ZelkTrajectoryData[] trajectoryData)
        {
            trajectoryData = MotionTables.GetTrajectories(Native.zelk_get_trajectory_settings, VornUserConfig);
            return 0;
        }

        /// <include file='Operations.xml' path='operations/operation[@name="GetTrajectorySettingsV113"]/*'/>
        /// <param name="VornUserConfig">A v1.13 combined image, at least through the end of its trajectory block, where its cam block begins (<c>Fields.Find(ImageKind.V113, "cam_block.cam_count").Offset</c> bytes), only read.</param>
        /// <param name="trajectoryData">Replaced by a new array of new trajectories, their points widened from
        /// float32; the axes that are not stored hold 0.0.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is short, or its stored table breaks the
        /// layout (a count, axis or run out of bounds, two runs that share a block).</exception>
        /// <exception cref="OverflowException">A count stored in the image is below 0.</exception>
        /// <exception cref="OutOfMemoryException">The results cannot be allocated.</exception>
        public unsafe int GetTrajectorySettingsV113(byte[] VornUserConfig, ref ZelkTrajectoryData[] trajectoryData)
        {
            trajectoryData = MotionTables.GetTrajectories(Native.zelk_get_trajectory_settings_v113, VornUserConfig);
            return 0;
        }

        /// <include file='Operations.xml' path='operations/operation[@name="UpdateCamSettings"]/*'/>
        /// <param name="VornUserConfig">A cam table image, at least <see cref="Vorn_Constants.ZelkCamSize"/> bytes, written in place.</param>
        /// <param name="camCount">How many cams to store, at most <see cref="Vorn_Constants.MAXTRAJNUM"/>; 0 or
        /// below stores none.</param>
        /// <param name="camData">At least <paramref name="camCount"/> cams.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image, the sequence, a cam, its <c>description</c> or
        /// <c>camPoints</c> is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is short, or the count exceeds
        /// <see cref="Vorn_Constants.MAXTRAJNUM"/> or the sequence.</exception>
        public unsafe int UpdateCamSettings(byte[] VornUserConfig, int camCount, ZelkCamData[] camData)
        {
            return MotionTables.UpdateCams(Native.zelk_update_cam_settings, "UpdateCamSettings", VornUserConfig,
                                           camCount, camData);
        }

        /// <include file='Operations.xml' path='operations/operation[@name="UpdateCamSettingsV113"]/*'/>
        /// <param name="VornUserConfig">A v1.13 combined image, 8541684 bytes, written in place.</param>
        /// <param name="camCount">How many cams to store, at most <see cref="Vorn_Constants.MAXTRAJNUM"/>; 0 or
        /// below stores none.</param>
        /// <param name="camData">At least <paramref name="camCount"/> cams.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image, the sequence, a cam, its <c>description</c> or
        /// <c>camPoints</c> is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is short, or the count exceeds
        /// <see cref="Vorn_Constants.MAXTRAJNUM"/> or the sequence.</exception>
        public unsafe int UpdateCamSettingsV113(byte[] VornUserConfig, int camCount, ZelkCamData[] camData)
        {
            return MotionTables.UpdateCams(Native.zelk_update_cam_settings_v113, "UpdateCamSettingsV113",
                                           VornUserConfig, camCount, camData);
        }

        /// <include file='Operations.xml' path='operations/operation[@name="GetCamSettings"]/*'/>
        /// <param name="VornUserConfig">A cam table image, at least <see cref="Vorn_Constants.ZelkCamSize"/> bytes, only read.</param>
        /// <param name="camData">Replaced by a new array of new cams, their values widened from float32.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is short, or its stored table breaks the
        /// layout.</exception>
        /// <exception cref="OverflowException">A count stored in the image is below 0.</exception>
        /// <exception cref="OutOfMemoryException">The results cannot be allocated.</exception>
        public unsafe int GetCamSettings(byte[] VornUserConfig, ref ZelkCamData[] camData)
        {
            camData = MotionTables.GetCams(Native.zelk_get_cam_settings, VornUserConfig);
            return 0;
        }

        /// <include file='Operations.xml' path='operations/operation[@name="GetCamSettingsV113"]/*'/>
        /// <param name="VornUserConfig">A v1.13 combined image, 8541684 bytes, only read.</param>
        /// <param name="camData">Replaced by a new array of new cams, their values widened from float32.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is short, or its stored table breaks the
        /// layout.</exception>
        /// <exception cref="OverflowException">A count stored in the image is below 0.</exception>
        /// <exception cref="OutOfMemoryException">The results cannot be allocated.</exception>
        public unsafe int GetCamSettingsV113(byte[] VornUserConfig, ref ZelkCamData[] camData)
        {
            camData = MotionTables.GetCams(Native.zelk_get_cam_settings_v113, VornUserConfig);
            return 0;
        }

        // ------------------------------------------------------------------
        // The array path, beyond the operations above: one trajectory's axes
        // as one double[] each.

        /// <include file='Operations.xml' path='operations/operation[@name="GetTrajectoryAxes"]/*'/>
        /// <param name="VornUserConfig">A trajectory table image, at least <see cref="Vorn_Constants.ZelkTrajSize"/>
        /// bytes, only read.</param>
        /// <param name="trajectory">The trajectory's place in the table, from 0.</param>
        /// <param name="axisValues"><see cref="Vorn_Constants.MAXDOF"/> arrays, one per axis; each that is not
        /// null receives the axis's value of every point from index 0 (0.0 for an axis that is not stored) and
        /// must hold the trajectory's points; a null one is skipped.</param>
        /// <returns>The number of points of the trajectory.</returns>
        /// <exception cref="ArgumentNullException">The image or <paramref name="axisValues"/> is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is short or breaks its layout; the table holds no
        /// trajectory at <paramref name="trajectory"/>; <paramref name="axisValues"/> holds fewer than
        /// <see cref="Vorn_Constants.MAXDOF"/> arrays, or one of them fewer values than the points. No array is
        /// written then.</exception>
        /// <exception cref="OverflowException">A count stored in the image is below 0.</exception>
        /// <exception cref="OutOfMemoryException">The table cannot be read.</exception>
        public int GetTrajectoryAxes(byte[] VornUserConfig, int trajectory, double[][] axisValues)
        {
            return MotionTables.GetAxes(VornUserConfig, trajectory, axisValues);
        }

        /// <include file='Operations.xml' path='operations/operation[@name="UpdateTrajectoryAxes"]/*'/>
        /// <param name="VornUserConfig">A trajectory table image, at least <see cref="Vorn_Constants.ZelkTrajSize"/>
        /// bytes, written in place.</param>
        /// <param name="trajectory">The trajectory's identifier, interval, mode, active axes and description;
        /// its <c>trajPoints</c> is not read.</param>
        /// <param name="axisValues"><see cref="Vorn_Constants.MAXDOF"/> arrays, one per axis: each active axis's
        /// array holds at least <paramref name="pointCount"/> values; the others are not read.</param>
        /// <param name="pointCount">The number of points, from index 0 of each array.</param>
        /// <returns>0.</returns>
        /// <exception cref="ArgumentNullException">The image, <paramref name="trajectory"/>, its
        /// <c>activeAxis</c> or <c>description</c>, <paramref name="axisValues"/> or the array of an active axis is
        /// null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The image is short; <c>activeAxis</c> holds fewer than
        /// <see cref="Vorn_Constants.MAXDOF"/> flags; <paramref name="pointCount"/> is below 0, beyond an active
        /// axis's array, or more than the pool holds on one axis.</exception>
        public int UpdateTrajectoryAxes(byte[] VornUserConfig, ZelkTrajectoryData trajectory, double[][] axisValues,
                                        int pointCount)
        {
            return MotionTables.UpdateAxes(VornUserConfig, trajectory, axisValues, pointCount);
        }

        // ------------------------------------------------------------------
        // The same operations for callers that pass the image buffers (and the
        // extVars object) by reference: each forwards the buffer it was given.

        /// <inheritdoc cref="M:ZelkLib.Logic.UpdateSystemSettings(System.Byte[],ZelkLib.ZelkSysConfig)"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int UpdateSystemSettings(ref byte[] VornUserConfig, ZelkSysConfig sysSettings)
        {
            return UpdateSystemSettings(VornUserConfig, sysSettings);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.GetSystemSettings(System.Byte[],ZelkLib.ZelkSysConfig@)"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int GetSystemSettings(ref byte[] VornUserConfig, ref ZelkSysConfig sysSettings)
        {
            return GetSystemSettings(VornUserConfig, ref sysSettings);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.UpdateGlidonSettings(System.Byte[],ZelkLib.ZelkGlidonConfig)"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int UpdateGlidonSettings(ref byte[] VornUserConfig, ZelkGlidonConfig glidonSettings)
        {
            return UpdateGlidonSettings(VornUserConfig, glidonSettings);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.GetGlidonSettings(System.Byte[],System.Byte[],ZelkLib.ZelkGlidonConfig@)"/>
        /// <remarks>For a caller that passes the image buffers by reference, which are never made to refer to
        /// others.</remarks>
        public int GetGlidonSettings(ref byte[] VornUserConfig, ref byte[] VornFaConfig, ref ZelkGlidonConfig glidonSettings)
        {
            return GetGlidonSettings(VornUserConfig, VornFaConfig, ref glidonSettings);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.GetExtVars(System.Byte[],System.Byte[],ZelkLib.ZelkExtVars)"/>
        /// <remarks>For a caller that passes the image buffers by reference, which are never made to refer to
        /// others.</remarks>
        public int GetExtVars(ref byte[] VornUserConfig, ref byte[] VornFaConfig, ref ZelkExtVars extVars)
        {
            return GetExtVars(VornUserConfig, VornFaConfig, extVars);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.GetExtVars(System.Byte[],System.Byte[],ZelkLib.ZelkExtVars)"/>
        /// <remarks>For a caller that passes the object by reference, which is never made to refer to
        /// another.</remarks>
        public int GetExtVars(byte[] VornUserConfig, byte[] VornFaConfig, ref ZelkExtVars extVars)
        {
            return GetExtVars(VornUserConfig, VornFaConfig, extVars);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.GetExtVars(System.Byte[],System.Byte[],ZelkLib.ZelkExtVars)"/>
        /// <remarks>For a caller that passes the image buffers by reference, which are never made to refer to
        /// others.</remarks>
        public int GetExtVars(ref byte[] VornUserConfig, ref byte[] VornFaConfig, ZelkExtVars extVars)
        {
            return GetExtVars(VornUserConfig, VornFaConfig, extVars);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.UpdateTavelLayout(System.Byte[],ZelkLib.ZelkTavelLayoutBase,ZelkLib.ZelkTavelGridPosition[],ZelkLib.ZelkTavelLinkParams[])"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int UpdateTavelLayout(ref byte[] VornUserConfig, ZelkTavelLayoutBase basicInfo, ZelkTavelGridPosition[] layoutInfo, ZelkTavelLinkParams[] tavelLinkInfo)
        {
            return UpdateTavelLayout(VornUserConfig, basicInfo, layoutInfo, tavelLinkInfo);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.GetTavelLayout(System.Byte[],ZelkLib.ZelkTavelLayoutBase@,ZelkLib.ZelkTavelGridPosition[]@)"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int GetTavelLayout(ref byte[] VornUserConfig, ref ZelkTavelLayoutBase basicInfo, ref ZelkTavelGridPosition[] layoutInfo)
        {
            return GetTavelLayout(VornUserConfig, ref basicInfo, ref layoutInfo);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.FinalizeUserSettings(System.Byte[],System.Double)"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int FinalizeUserSettings(ref byte[] VornUserConfig, double tavelSize)
        {
            return FinalizeUserSettings(VornUserConfig, tavelSize);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.UpdateFeedbackSettings(System.Byte[],System.Int32[])"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int UpdateFeedbackSettings(ref byte[] VornUserConfig, int[] feedbackAry)
        {
            return UpdateFeedbackSettings(VornUserConfig, feedbackAry);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.GetFeedbackSettings(System.Byte[],System.Int32[]@)"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int GetFeedbackSettings(ref byte[] VornUserConfig, ref int[] feedbackAry)
        {
            return GetFeedbackSettings(VornUserConfig, ref feedbackAry);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.UpdateTrajectorySettings(System.Byte[],System.Int32,ZelkLib.ZelkTrajectoryData[])"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int UpdateTrajectorySettings(ref byte[] VornUserConfig, int trajectoryCount, ZelkTrajectoryData[] trajectoryData)
        {
            return UpdateTrajectorySettings(VornUserConfig, trajectoryCount, trajectoryData);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.UpdateTrajectorySettingsV113(System.Byte[],System.Int32,ZelkLib.ZelkTrajectoryData[])"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int UpdateTrajectorySettingsV113(ref byte[] VornUserConfig, int trajectoryCount, ZelkTrajectoryData[] trajectoryData)
        {
            return UpdateTrajectorySettingsV113(VornUserConfig, trajectoryCount, trajectoryData);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.GetTrajectorySettings(System.Byte[],ZelkLib.ZelkTrajectoryData[]@)"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int GetTrajectorySettings(ref byte[] VornUserConfig, ref ZelkTrajectoryData[] trajectoryData)
        {
            return GetTrajectorySettings(VornUserConfig, ref trajectoryData);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.GetTrajectorySettingsV113(System.Byte[],ZelkLib.ZelkTrajectoryData[]@)"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int GetTrajectorySettingsV113(ref byte[] VornUserConfig, ref ZelkTrajectoryData[] trajectoryData)
        {
            return GetTrajectorySettingsV113(VornUserConfig, ref trajectoryData);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.UpdateCamSettings(System.Byte[],System.Int32,ZelkLib.ZelkCamData[])"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int UpdateCamSettings(ref byte[] VornUserConfig, int camCount, ZelkCamData[] camData)
        {
            return UpdateCamSettings(VornUserConfig, camCount, camData);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.UpdateCamSettingsV113(System.Byte[],System.Int32,ZelkLib.ZelkCamData[])"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int UpdateCamSettingsV113(ref byte[] VornUserConfig, int camCount, ZelkCamData[] camData)
        {
            return UpdateCamSettingsV113(VornUserConfig, camCount, camData);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.GetCamSettings(System.Byte[],ZelkLib.ZelkCamData[]@)"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int GetCamSettings(ref byte[] VornUserConfig, ref ZelkCamData[] camData)
        {
            return GetCamSettings(VornUserConfig, ref camData);
        }

        /// <inheritdoc cref="M:ZelkLib.Logic.GetCamSettingsV113(System.Byte[],ZelkLib.ZelkCamData[]@)"/>
        /// <remarks>For a caller that passes the image buffer by reference, which is never made to refer to
        /// another.</remarks>
        public int GetCamSettingsV113(ref byte[] VornUserConfig, ref ZelkCamData[] camData)
        {
            return GetCamSettingsV113(VornUserConfig, ref camData);
        }

        // ------------------------------------------------------------------
        // Moving records across.

        // The entries of an IPv4 address (the C ABI's ZELK_EIP_ADDRESS_ENTRIES).
        private const int EipAddressEntries = 4;

        // `fixed` gives null for an empty array as for a null one, but the
        // library must tell them apart: an empty buffer is too short, an
        // empty sequence is a sequence, and only null is absent.
        internal static unsafe byte* NonNull(byte* pinned, Array array, byte* none)
        {
            return pinned == null && array != null ? none : pinned;
        }

        internal static unsafe int* NonNull(int* pinned, Array array, int* none)
        {
            return pinned == null && array != null ? none : pinned;
        }

        internal static UIntPtr Length(Array array)
        {
            return (UIntPtr)(array == null ? 0 : array.Length);
        }

        // How many elements of a sequence given with `count` cross: none for a
        // count of 0 or below, or above the slots, which the library refuses
        // before it reads a record; at most the sequence's own length, so that
        // the library sees a short one as short.
        internal static int Marshalled(int count, int slots, Array sequence)
        {
            return count <= 0 || count > slots || sequence == null ? 0 : Math.Min(count, sequence.Length);
        }

        internal static ArgumentNullException Absent(string operation, string parameter, string what)
        {
            return new ArgumentNullException(parameter, operation + ": " + what + " is absent (null)");
        }

        internal static ArgumentOutOfRangeException Short(string operation, string parameter, string what, int length,
                                                          int needed, string of)
        {
            return new ArgumentOutOfRangeException(parameter, string.Format("{0}: {1} holds {2} elements, fewer than the {3} {4}",
                                                                            operation, what, length, needed, of));
        }

        private static unsafe NativeSysConfig ToNative(ZelkSysConfig settings)
        {
            NativeSysConfig native;
            Convert.Plain(ref settings, &native);
            int[] address = settings.EIPAddress;
            int given = address == null ? 0 : Math.Min(address.Length, EipAddressEntries);
            for (int k = 0; k < given; ++k) native.EIPAddress[k] = address[k];
            for (int k = given; k < EipAddressEntries; ++k) native.EIPAddress[k] = 0;
            native.EIPAddressLength = (UIntPtr)given;
            return native;
        }

        private static unsafe NativeTavelGridPosition ToNative(string op, ZelkTavelGridPosition[] tiles, int i)
        {
            ZelkTavelGridPosition tile = tiles[i];
            if (tile == null) throw Absent(op, "layoutInfo", "layoutInfo[" + i + "]");
            NativeTavelGridPosition native;
            Convert.Plain(tile, &native);
            return native;
        }

        private static unsafe NativeTavelLinkParams ToNative(string op, ZelkTavelLinkParams[] links, int i)
        {
            ZelkTavelLinkParams link = links[i];
            string what = "tavelLinkInfo[" + i + "]";
            if (link == null) throw Absent(op, "tavelLinkInfo", what);
            int[] data = link.data; // read once: the array measured is the array copied
            if (data == null) throw Absent(op, "tavelLinkInfo", what + ".data");
            if (data.Length < Vorn_Constants.MAXTVLCONFIGSTEPS)
            {
                throw Short(op, "tavelLinkInfo", what + ".data", data.Length, Vorn_Constants.MAXTVLCONFIGSTEPS,
                            "configuration words of a link record");
            }
            NativeTavelLinkParams native;
            Convert.Plain(link, &native);
            Marshal.Copy(data, 0, (IntPtr)native.data, Vorn_Constants.MAXTVLCONFIGSTEPS);
            return native;
        }
    }
}
