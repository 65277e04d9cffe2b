# 64-bit Arm Linux with Debian's cross compiler (g++-aarch64-linux-gnu); the
# programs run under qemu-aarch64 (qemu-user) with the target's libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZELK_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
# GCC notes that passing some aggregates changed in GCC 10; everything here
# is built by the one compiler, so the note only hides real warnings.
string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-psabi")
