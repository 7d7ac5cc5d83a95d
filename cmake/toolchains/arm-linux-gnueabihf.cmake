# 32-bit ARM, hard-float ABI (armhf), through Debian's cross compiler.
set(ARM_TRIPLE arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-gnu.cmake)
