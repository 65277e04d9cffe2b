# What the Linux cross targets share: Debian's <triple>-gcc/g++ with the
# target's libraries under /usr/<triple>, run by qemu-user from that prefix.
set(CMAKE_C_COMPILER ${ZELK_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZELK_CROSS_TRIPLE}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${ZELK_CROSS_TRIPLE})

# Libraries, headers and packages only from the target's prefix (and from any
# prefix given on the command line, such as a GoogleTest built for the target);
# programs from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZELK_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
