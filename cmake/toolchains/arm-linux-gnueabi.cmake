# 32-bit ARM, soft-float ABI (armel), through Debian's cross compiler.
set(ARM_TRIPLE arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-gnu.cmake)
