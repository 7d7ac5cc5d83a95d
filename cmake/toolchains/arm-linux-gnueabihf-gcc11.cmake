# armhf through Debian's GCC 11 cross compiler.
set(CROSS_COMPILER_SUFFIX -11)
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-gnueabihf.cmake)
