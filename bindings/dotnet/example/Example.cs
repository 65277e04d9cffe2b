// A tool's use of ZelkLib.dll, written against its public names only.
using System;
using ZelkLib;

class Example
{
    static void Main()
    {
        var logic = new Logic();
        var image = new byte[Vorn_Constants.ZelkUCSize];
        logic.UpdateSystemSettings(image, new ZelkSysConfig { OperationMode = 1, EIPAddress = new[] { 192, 168, 1, 20 } });
        logic.UpdateGlidonSettings(image, new ZelkGlidonConfig { GlidonType = 1, GlidonCount = 8 });

        var loaded = new ZelkSysConfig();
        logic.GetSystemSettings(image, ref loaded);
        Console.WriteLine("EIPAddress {0}", string.Join(".", loaded.EIPAddress));
        CheckResult check = ConfigurationCheck.Run(user: image);
        foreach (CheckFinding finding in check.Findings)
        {
            Console.WriteLine("check: {0} ({1}) {2}: {3}", finding.Rule, finding.Severity, finding.Field, finding.Message);
        }
        try
        {
            logic.UpdateFeedbackSettings(image, new int[8]);
        }
        catch (ArgumentOutOfRangeException e)
        {
            Console.WriteLine("refused ({0}): {1}", e.ParamName, e.Message.Split('\n')[0]);
        }
    }
}
