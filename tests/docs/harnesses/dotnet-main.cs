// A C# fragment of the pages, inside a program with the images it names:
// a tool's byte[] of each kind, of zeros.
using System;
using ZelkLib;

class Fragment
{
    static void Main()
    {
        var factoryImage = new byte[Vorn_Constants.ZelkFCSize];
        var trajectoryImage = new byte[Vorn_Constants.ZelkTrajSize];
        @BLOCK@
    }
}
