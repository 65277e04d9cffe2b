// Written by zelk_generate_headers from zelk/operations.def: edit that and regenerate
// (cmake --build --preset default --target zelk_regenerate_headers), never this file.
using System.Collections.Generic;

namespace ZelkLib.Tests
{
    /// <summary>The operations that the library lists for .NET, each with its parameters in order.</summary>
    internal static class ListedOperations
    {
        internal static readonly Dictionary<string, string[]> Parameters = new Dictionary<string, string[]>
        {
            { "UpdateSystemSettings", new[] { "VornUserConfig", "sysSettings" } },
            { "GetSystemSettings", new[] { "VornUserConfig", "sysSettings" } },
            { "UpdateGlidonSettings", new[] { "VornUserConfig", "glidonSettings" } },
            { "GetGlidonSettings", new[] { "VornUserConfig", "VornFaConfig", "glidonSettings" } },
            { "GetExtVars", new[] { "VornUserConfig", "VornFaConfig", "extVars" } },
            { "UpdateTavelLayout", new[] { "VornUserConfig", "basicInfo", "layoutInfo", "tavelLinkInfo" } },
            { "GetTavelLayout", new[] { "VornUserConfig", "basicInfo", "layoutInfo" } },
            { "FinalizeUserSettings", new[] { "VornUserConfig", "tavelSize" } },
            { "UpdateFeedbackSettings", new[] { "VornUserConfig", "feedbackAry" } },
            { "GetFeedbackSettings", new[] { "VornUserConfig", "feedbackAry" } },
            { "UpdateTrajectorySettings", new[] { "VornUserConfig", "trajectoryCount", "trajectoryData" } },
            { "UpdateTrajectorySettingsV113", new[] { "VornUserConfig", "trajectoryCount", "trajectoryData" } },
            { "GetTrajectorySettings", new[] { "VornUserConfig", "trajectoryData" } },
            { "GetTrajectorySettingsV113", new[] { "VornUserConfig", "trajectoryData" } },
            { "UpdateCamSettings", new[] { "VornUserConfig", "camCount", "camData" } },
            { "UpdateCamSettingsV113", new[] { "VornUserConfig", "camCount", "camData" } },
            { "GetCamSettings", new[] { "VornUserConfig", "camData" } },
            { "GetCamSettingsV113", new[] { "VornUserConfig", "camData" } },
            { "UpdateTrajectoryAxes", new[] { "VornUserConfig", "trajectory", "axisValues", "pointCount" } },
            { "GetTrajectoryAxes", new[] { "VornUserConfig", "trajectory", "axisValues" } },
            { "InitializeLibrary", new[] { "path" } },
        };
    }
}
