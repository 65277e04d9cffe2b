// Written by zelk_generate_headers from zelk/operations.def: edit that and regenerate
// (cmake --build --preset default --target zelk_regenerate_headers), never this file.
namespace ZelkLib.Tests
{
    /// <summary>The operations that the library lists for .NET.</summary>
    internal static class ListedOperations
    {
        internal static readonly string[] Names =
        {
            "UpdateSystemSettings",
            "GetSystemSettings",
            "UpdateGlidonSettings",
            "GetGlidonSettings",
            "GetExtVars",
            "UpdateTavelLayout",
            "GetTavelLayout",
            "FinalizeUserSettings",
            "UpdateFeedbackSettings",
            "GetFeedbackSettings",
            "UpdateTrajectorySettings",
            "UpdateTrajectorySettingsV113",
            "GetTrajectorySettings",
            "GetTrajectorySettingsV113",
            "UpdateCamSettings",
            "UpdateCamSettingsV113",
            "GetCamSettings",
            "GetCamSettingsV113",
            "UpdateTrajectoryAxes",
            "GetTrajectoryAxes",
            "InitializeLibrary",
        };
    }
}
