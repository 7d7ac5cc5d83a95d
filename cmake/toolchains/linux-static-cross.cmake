# Shared part of the cross toolchains, for Debian's cross compilers. The
# including file sets CROSS_TRIPLE (arm-linux-gnueabihf), CROSS_PROCESSOR,
# CROSS_EMULATOR where the host cannot run the target's binaries itself, and
# CROSS_COMPILER_SUFFIX for a compiler other than the default one ("-11" for
# arm-linux-gnueabihf-g++-11). Binaries are static, so that they run without
# the target's C library installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${CROSS_TRIPLE}-gcc${CROSS_COMPILER_SUFFIX})
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLE}-g++${CROSS_COMPILER_SUFFIX})
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
if(CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CROSS_EMULATOR})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
