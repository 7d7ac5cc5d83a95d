# 32-bit ARM, hard-float ABI (armhf), through Debian's cross compiler; under qemu-arm.
set(CROSS_TRIPLE arm-linux-gnueabihf)
set(CROSS_PROCESSOR arm)
set(CROSS_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-static-cross.cmake)
