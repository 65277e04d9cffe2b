# What the Windows targets share: Debian's MinGW-w64 cross compilers of the
# posix thread model (g++-mingw-w64-<arch>-posix, for std::thread and
# winpthreads), with the target's libraries under /usr/<triple>; the programs
# run under wine (Debian's wine64 for x64, wine32 for x86).
#
# The shared library, zelk.dll, carries the GCC runtime and winpthreads
# statically (see the top-level CMakeLists.txt). The test programs use
# MinGW's runtime DLLs, which scripts/cross-test.sh puts on WINEPATH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${ZELK_CROSS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELK_CROSS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELK_CROSS_TRIPLE}-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZELK_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
