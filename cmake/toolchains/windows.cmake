# 64-bit Windows with Debian's MinGW-w64 cross compiler, the posix thread
# model (g++-mingw-w64-x86-64-posix, for std::thread and winpthreads); the
# programs run under wine (Debian's wine64 is the loader, wine the commands).
# MinGW's runtime DLLs (libstdc++, libgcc, winpthreads) must be on WINEPATH;
# scripts/cross-test.sh sets it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZELK_CROSS_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELK_CROSS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELK_CROSS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELK_CROSS_TRIPLE}-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZELK_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
