// A .NET Framework 4.7.2 console tool that consumes the ZelkLib package as
// such a tool does: a reference to the package's assembly, nothing else.
using System;
using ZelkLib;

class Program
{
    static int Main()
    {
        var logic = new Logic();
        var image = new byte[Vorn_Constants.ZelkUCSize];
        logic.UpdateSystemSettings(image, new ZelkSysConfig { OperationMode = 1, EIPAddress = new[] { 192, 168, 1, 20 } });
        var loaded = new ZelkSysConfig();
        logic.GetSystemSettings(ref image, ref loaded);
        Console.WriteLine("EIPAddress {0}", string.Join(".", loaded.EIPAddress));
        return loaded.EIPAddress[3] == 20 ? 0 : 1;
    }
}
