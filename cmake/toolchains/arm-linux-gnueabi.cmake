# 32-bit ARM, soft-float ABI (armel), through Debian's cross compiler; under qemu-arm.
set(CROSS_TRIPLE arm-linux-gnueabi)
set(CROSS_PROCESSOR arm)
set(CROSS_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-static-cross.cmake)
