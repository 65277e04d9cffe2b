// A tool written in the style where every image buffer, and the extVars
// object, is passed by reference: it compiles against ZelkLib.dll as it is,
// and each call leaves the caller's references on the buffers they held.
using System;
using ZelkLib;

class PartsStyle
{
    static int Main()
    {
        var logic = new Logic();
        byte[] user = new byte[Vorn_Constants.ZelkUCSize];
        byte[] factory = new byte[Vorn_Constants.ZelkFCSize];
        byte[] trajectories = new byte[Vorn_Constants.ZelkTrajSize];
        byte[] cams = new byte[Vorn_Constants.ZelkCamSize];
        byte[] userBefore = user, factoryBefore = factory, trajectoriesBefore = trajectories, camsBefore = cams;

        var system = new ZelkSysConfig { OperationMode = 2, EIPAddress = new[] { 10, 0, 0, 7 } };
        logic.UpdateSystemSettings(ref user, system);
        logic.GetSystemSettings(ref user, ref system);
        var movers = new ZelkGlidonConfig { GlidonType = 1, GlidonCount = 1 };
        logic.UpdateGlidonSettings(ref user, movers);
        logic.GetGlidonSettings(ref user, ref factory, ref movers);
        var extVars = new ZelkExtVars();
        logic.GetExtVars(ref user, ref factory, ref extVars);
        logic.GetExtVars(ref user, ref factory, extVars);
        logic.GetExtVars(user, factory, ref extVars);
        var floor = new ZelkTavelLayoutBase { tavelCount = 1, layoutXSize = 1, layoutYSize = 1 };
        var tiles = new[] { new ZelkTavelGridPosition { Logic_ID = 1 } };
        var links = new[] { new ZelkTavelLinkParams { tvlID = 1 } };
        logic.UpdateTavelLayout(ref user, floor, tiles, links);
        logic.GetTavelLayout(ref user, ref floor, ref tiles);
        logic.FinalizeUserSettings(ref user, 0.24);
        logic.UpdateFeedbackSettings(ref user, new[] { 5, 6 });
        int[] codes = null;
        logic.GetFeedbackSettings(ref user, ref codes);

        var circle = new ZelkTrajectoryData
        {
            trajID = 1,
            activeAxis = new[] { true, true, false, false, false, false, false },
            description = new byte[0],
            trajPoints = new[] { new Zelk7DofData(), new Zelk7DofData() },
        };
        logic.UpdateTrajectorySettings(ref trajectories, 1, new[] { circle });
        ZelkTrajectoryData[] read = null;
        logic.GetTrajectorySettings(ref trajectories, ref read);
        var cam = new ZelkCamData { camID = 3, description = new byte[0], camPoints = new[] { 1.0, 2.0 } };
        logic.UpdateCamSettings(ref cams, 1, new[] { cam });
        ZelkCamData[] readCams = null;
        logic.GetCamSettings(ref cams, ref readCams);

        bool kept = ReferenceEquals(user, userBefore) && ReferenceEquals(factory, factoryBefore) &&
                    ReferenceEquals(trajectories, trajectoriesBefore) && ReferenceEquals(cams, camsBefore);
        Console.WriteLine("by reference: {0}.{1}.{2}.{3}, {4} tile, codes {5}, {6} trajectory of {7} points, cam {8}, buffers {9}",
                          system.EIPAddress[0], system.EIPAddress[1], system.EIPAddress[2], system.EIPAddress[3],
                          tiles.Length, string.Join(",", codes), read.Length, read[0].trajPoints.Length,
                          readCams[0].camID, kept ? "kept" : "REPLACED");
        return kept ? 0 : 1;
    }
}
