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
    public class Logic : IDisposable
    {
        public Logic()
        {
        }

        // Neither the finalizer nor Dispose releases anything: a disposed
        // Logic works exactly as before.
        ~Logic()
        {
        }

        public void Dispose()
        {
        }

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

        public unsafe int UpdateSystemSettings(byte[] VornUserConfig, ZelkSysConfig sysSettings)
        {
            Native.RequireVersion();
            if (sysSettings.EIPAddress == null)
            {
                throw new ArgumentNullException("sysSettings",
                                                "UpdateSystemSettings: sysSettings.EIPAddress is absent (null)");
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
            sysSettings = FromNative(native, address);
            return 0;
        }

        public unsafe int UpdateGlidonSettings(byte[] VornUserConfig, ZelkGlidonConfig glidonSettings)
        {
            Native.RequireVersion();
            fixed (byte* image = VornUserConfig)
            {
                byte none;
                Native.Check(Native.zelk_update_glidon_settings(NonNull(image, VornUserConfig, &none),
                                                                Length(VornUserConfig), &glidonSettings));
            }
            return 0;
        }

        public unsafe int GetGlidonSettings(byte[] VornUserConfig, byte[] VornFaConfig,
                                            ref ZelkGlidonConfig glidonSettings)
        {
            Native.RequireVersion();
            ZelkGlidonConfig filled = glidonSettings;
            fixed (byte* image = VornUserConfig, factory = VornFaConfig)
            {
                byte none;
                Native.Check(Native.zelk_get_glidon_settings(NonNull(image, VornUserConfig, &none),
                                                             Length(VornUserConfig),
                                                             NonNull(factory, VornFaConfig, &none),
                                                             Length(VornFaConfig), &filled));
            }
            glidonSettings = filled;
            return 0;
        }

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
            extVars.tavelSize = native.tavelSize;
            extVars.glidonSizeXm = sizeX;
            extVars.glidonSizeYm = sizeY;
            return 0;
        }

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
            fixed (byte* image = VornUserConfig)
            fixed (NativeTavelGridPosition* tilesAt = nativeTiles)
            fixed (NativeTavelLinkParams* linksAt = nativeLinks)
            {
                byte none;
                NativeTavelGridPosition noTile;
                NativeTavelLinkParams noLink;
                Native.Check(Native.zelk_update_tavel_layout(
                    NonNull(image, VornUserConfig, &none), Length(VornUserConfig), &basicInfo,
                    layoutInfo == null ? null : tilesAt != null ? tilesAt : &noTile, (UIntPtr)tiles,
                    tavelLinkInfo == null ? null : linksAt != null ? linksAt : &noLink, (UIntPtr)links));
            }
            return 0;
        }

        public unsafe int GetTavelLayout(byte[] VornUserConfig, ref ZelkTavelLayoutBase basicInfo,
                                         ref ZelkTavelGridPosition[] layoutInfo)
        {
            Native.RequireVersion();
            ZelkTavelLayoutBase filled = basicInfo;
            NativeTavelGridPosition* places = stackalloc NativeTavelGridPosition[Vorn_Constants.MAXTILE];
            UIntPtr count;
            fixed (byte* image = VornUserConfig)
            {
                byte none;
                Native.Check(Native.zelk_get_tavel_layout(NonNull(image, VornUserConfig, &none),
                                                          Length(VornUserConfig), &filled, places,
                                                          (UIntPtr)Vorn_Constants.MAXTILE, out count));
            }
            var result = new ZelkTavelGridPosition[count.ToUInt32()];
            for (int i = 0; i < result.Length; ++i)
            {
                result[i] = new ZelkTavelGridPosition
                {
                    TavelXGridPosition = places[i].TavelXGridPosition,
                    TavelYGridPosition = places[i].TavelYGridPosition,
                    IsMasterNode = places[i].IsMasterNode != 0,
                    ClusterID = places[i].ClusterID,
                    Logic_ID = places[i].Logic_ID,
                    ZoneXID = places[i].ZoneXID,
                };
            }
            basicInfo = filled;
            layoutInfo = result;
            return 0;
        }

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

        public unsafe int UpdateTrajectorySettings(byte[] VornUserConfig, int trajectoryCount,
                                                   ZelkTrajectoryData[] trajectoryData)
        {
            return MotionTables.UpdateTrajectories(Native.zelk_update_trajectory_settings, "UpdateTrajectorySettings",
                                                   VornUserConfig, trajectoryCount, trajectoryData);
        }

        public unsafe int UpdateTrajectorySettingsV113(byte[] VornUserConfig, int trajectoryCount,
                                                       ZelkTrajectoryData[] trajectoryData)
        {
            return MotionTables.UpdateTrajectories(Native.zelk_update_trajectory_settings_v113,
                                                   "UpdateTrajectorySettingsV113", VornUserConfig, trajectoryCount,
                                                   trajectoryData);
        }

        public unsafe int GetTrajectorySettings(byte[] VornUserConfig, ref ZelkTrajectoryData[] trajectoryData)
        {
            trajectoryData = MotionTables.GetTrajectories(Native.zelk_get_trajectory_settings, VornUserConfig);
            return 0;
        }

        public unsafe int GetTrajectorySettingsV113(byte[] VornUserConfig, ref ZelkTrajectoryData[] trajectoryData)
        {
            trajectoryData = MotionTables.GetTrajectories(Native.zelk_get_trajectory_settings_v113, VornUserConfig);
            return 0;
        }

        public unsafe int UpdateCamSettings(byte[] VornUserConfig, int camCount, ZelkCamData[] camData)
        {
            return MotionTables.UpdateCams(Native.zelk_update_cam_settings, "UpdateCamSettings", VornUserConfig,
                                           camCount, camData);
        }

        public unsafe int UpdateCamSettingsV113(byte[] VornUserConfig, int camCount, ZelkCamData[] camData)
        {
            return MotionTables.UpdateCams(Native.zelk_update_cam_settings_v113, "UpdateCamSettingsV113",
                                           VornUserConfig, camCount, camData);
        }

        public unsafe int GetCamSettings(byte[] VornUserConfig, ref ZelkCamData[] camData)
        {
            camData = MotionTables.GetCams(Native.zelk_get_cam_settings, VornUserConfig);
            return 0;
        }

        public unsafe int GetCamSettingsV113(byte[] VornUserConfig, ref ZelkCamData[] camData)
        {
            camData = MotionTables.GetCams(Native.zelk_get_cam_settings_v113, VornUserConfig);
            return 0;
        }

        // ------------------------------------------------------------------
        // Moving records across.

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
            var native = new NativeSysConfig
            {
                OperationMode = settings.OperationMode,
                ControlMode = settings.ControlMode,
                FieldbusType = settings.FieldbusType,
                FbDeviceName = settings.FbDeviceName,
                XIDMode = settings.XIDMode,
                XScanMode = settings.XScanMode,
                SysUnitType = settings.SysUnitType,
                FbInterfaceType = settings.FbInterfaceType,
                SystemSyncMode = settings.SystemSyncMode,
                SysUpdatePeriod = settings.SysUpdatePeriod,
                nCycles = settings.nCycles,
            };
            int[] address = settings.EIPAddress;
            int given = address == null ? 0 : Math.Min(address.Length, 4);
            for (int k = 0; k < given; ++k) native.EIPAddress[k] = address[k];
            native.EIPAddressLength = (UIntPtr)given;
            return native;
        }

        private static ZelkSysConfig FromNative(NativeSysConfig native, int[] address)
        {
            return new ZelkSysConfig
            {
                OperationMode = native.OperationMode,
                ControlMode = native.ControlMode,
                FieldbusType = native.FieldbusType,
                FbDeviceName = native.FbDeviceName,
                EIPAddress = address,
                XIDMode = native.XIDMode,
                XScanMode = native.XScanMode,
                SysUnitType = native.SysUnitType,
                FbInterfaceType = native.FbInterfaceType,
                SystemSyncMode = native.SystemSyncMode,
                SysUpdatePeriod = native.SysUpdatePeriod,
                nCycles = native.nCycles,
            };
        }

        private static NativeTavelGridPosition ToNative(string op, ZelkTavelGridPosition[] tiles, int i)
        {
            ZelkTavelGridPosition tile = tiles[i];
            if (tile == null) throw Absent(op, "layoutInfo", "layoutInfo[" + i + "]");
            return new NativeTavelGridPosition
            {
                TavelXGridPosition = tile.TavelXGridPosition,
                TavelYGridPosition = tile.TavelYGridPosition,
                IsMasterNode = (byte)(tile.IsMasterNode ? 1 : 0),
                ClusterID = tile.ClusterID,
                Logic_ID = tile.Logic_ID,
                ZoneXID = tile.ZoneXID,
            };
        }

        private static unsafe NativeTavelLinkParams ToNative(string op, ZelkTavelLinkParams[] links, int i)
        {
            ZelkTavelLinkParams link = links[i];
            string what = "tavelLinkInfo[" + i + "]";
            if (link == null) throw Absent(op, "tavelLinkInfo", what);
            if (link.data == null) throw Absent(op, "tavelLinkInfo", what + ".data");
            if (link.data.Length < Vorn_Constants.MAXTVLCONFIGSTEPS)
            {
                throw Short(op, "tavelLinkInfo", what + ".data", link.data.Length, Vorn_Constants.MAXTVLCONFIGSTEPS,
                            "configuration words of a link record");
            }
            var native = new NativeTavelLinkParams
            {
                tvlID = link.tvlID,
                clusterID = link.clusterID,
                nodeID = link.nodeID,
                stepNum = link.stepNum,
            };
            Marshal.Copy(link.data, 0, (IntPtr)native.data, Vorn_Constants.MAXTVLCONFIGSTEPS);
            return native;
        }
    }
}
