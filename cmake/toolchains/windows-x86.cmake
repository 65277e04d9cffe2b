# 32-bit Windows (x86) with Debian's MinGW-w64 (g++-mingw-w64-i686-posix),
# run under wine32 (Debian's i386 architecture). Its C functions are __cdecl,
# which zelk.h names, as the .NET layer's CallingConvention.Cdecl does.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZELK_CROSS_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
# The x87 unit computes in extended precision unless told otherwise: SSE2
# arithmetic gives every double result as the other targets do (the example's
# images must be the host's bytes).
string(APPEND CMAKE_C_FLAGS_INIT " -msse2 -mfpmath=sse")
string(APPEND CMAKE_CXX_FLAGS_INIT " -msse2 -mfpmath=sse")
