# 32-bit PowerPC, big-endian, through Debian's cross compiler; under qemu-ppc.
# The byte order that none of the little-endian targets can show.
set(CROSS_TRIPLE powerpc-linux-gnu)
set(CROSS_PROCESSOR powerpc)
set(CROSS_EMULATOR qemu-ppc)
include(${CMAKE_CURRENT_LIST_DIR}/linux-static-cross.cmake)
