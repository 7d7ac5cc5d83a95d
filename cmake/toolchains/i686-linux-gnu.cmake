# 32-bit x86 through Debian's cross compiler; static binaries run natively on
# an x86-64 host without a 32-bit C library.
set(CROSS_TRIPLE i686-linux-gnu)
set(CROSS_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-static-cross.cmake)
