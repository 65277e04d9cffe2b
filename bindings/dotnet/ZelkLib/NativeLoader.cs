// Finds and loads the native library for the process's architecture, once,
// before the first call: the DllImports then find the module already loaded
// (Windows matches zelk.dll by its name, Linux libzelk.so.0 by its soname).
//
// The folders, in order: the one of ZelkLib.dll, then the application's base
// folder where that differs. In each, the library itself, then in the
// subfolder of the architecture (x64 or x86, by the process's pointer size),
// which is where the package's build targets put it. Last, the system's own
// search (PATH on Windows, LD_LIBRARY_PATH and the loader's cache on Linux).
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;

namespace ZelkLib
{
    internal static class NativeLoader
    {
        private static readonly object Gate = new object();
        private static volatile bool loaded;

        internal static bool IsWindows
        {
            get { return Environment.OSVersion.Platform == PlatformID.Win32NT; }
        }

        // The subfolder of the process's architecture.
        internal static string Architecture
        {
            get { return IntPtr.Size == 8 ? "x64" : "x86"; }
        }

        // The native library's file names, in the order they are tried.
        internal static string[] FileNames
        {
            get { return IsWindows ? new[] { "zelk.dll" } : new[] { "libzelk.so.0", "libzelk.so" }; }
        }

        internal static void EnsureLoaded()
        {
            if (loaded) return;
            lock (Gate)
            {
                if (loaded) return;
                Load();
                loaded = true;
            }
        }

        // Every path tried, in order, for the folders given.
        internal static List<string> Candidates(IEnumerable<string> folders)
        {
            var paths = new List<string>();
            foreach (string folder in folders)
            {
                foreach (string name in FileNames) paths.Add(Path.Combine(folder, name));
                foreach (string name in FileNames) paths.Add(Path.Combine(Path.Combine(folder, Architecture), name));
            }
            return paths;
        }

        private static List<string> Folders()
        {
            var folders = new List<string>();
            string location = typeof(NativeLoader).Assembly.Location;
            if (!string.IsNullOrEmpty(location)) folders.Add(Path.GetDirectoryName(Path.GetFullPath(location)));
            string baseFolder = AppDomain.CurrentDomain.BaseDirectory;
            if (!string.IsNullOrEmpty(baseFolder))
            {
                baseFolder = Path.GetFullPath(baseFolder).TrimEnd(Path.DirectorySeparatorChar);
                bool known = false;
                foreach (string folder in folders)
                {
                    if (string.Equals(folder.TrimEnd(Path.DirectorySeparatorChar), baseFolder,
                                      StringComparison.OrdinalIgnoreCase))
                    {
                        known = true;
                    }
                }
                if (!known) folders.Add(baseFolder);
            }
            return folders;
        }

        private static void Load()
        {
            var tried = new StringBuilder();
            foreach (string path in Candidates(Folders()))
            {
                if (!File.Exists(path))
                {
                    tried.Append("\n  ").Append(path).Append(": no such file");
                    continue;
                }
                string failure = Open(path);
                if (failure == null) return;
                tried.Append("\n  ").Append(path).Append(": ").Append(failure);
            }
            // The system's search, by name alone.
            string system = FileNames[0];
            string systemFailure = Open(system);
            if (systemFailure == null) return;
            tried.Append("\n  ").Append(system).Append(" by the system's search: ").Append(systemFailure);
            throw new DllNotFoundException(string.Format(
                "ZelkLib: the native zelk library for this {0} ({1}-bit) process did not load from any of:{2}",
                Architecture, IntPtr.Size * 8, tried));
        }

        // Loads the library; null on success, else why not.
        private static string Open(string path)
        {
            if (IsWindows)
            {
                if (LoadLibraryW(path) != IntPtr.Zero) return null;
                return "LoadLibraryW failed with Windows error " + Marshal.GetLastWin32Error();
            }
            if (dlopen(path, RtldNow | RtldGlobal) != IntPtr.Zero) return null;
            IntPtr error = dlerror();
            return error == IntPtr.Zero ? "dlopen failed" : Marshal.PtrToStringAnsi(error);
        }

        private const int RtldNow = 2;
        private const int RtldGlobal = 0x100;

        [DllImport("kernel32.dll", CharSet = CharSet.Unicode, SetLastError = true, ExactSpelling = true)]
        private static extern IntPtr LoadLibraryW(string path);

        [DllImport("libdl.so.2")]
        private static extern IntPtr dlopen(string path, int mode);

        [DllImport("libdl.so.2")]
        private static extern IntPtr dlerror();
    }
}
