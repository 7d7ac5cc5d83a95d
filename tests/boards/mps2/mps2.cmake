# Test programs for QEMU's MPS2 boards: the example firmware's board support
# (examples/firmware/mps2/mps2.cmake) with a start of their own, startup.c
# here, which passes main the command line, output and files through
# newlib's semihosting library, and the C library stubs in syscalls.c.
#
# mps2_program(TARGET) turns an executable target into such a program;
# MPS2_EMULATOR is the command that runs a program given after it.
include(${CMAKE_CURRENT_LIST_DIR}/../../../examples/firmware/mps2/mps2.cmake)
if(NOT QEMU_SYSTEM_ARM)
  message(FATAL_ERROR "No qemu-system-arm: install Debian's qemu-system-arm (scripts/test-all.sh does)")
endif()

function(mps2_program target)
  mps2_firmware(${target})
  set(support ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_sources(${target} PRIVATE ${support}/startup.c ${support}/syscalls.c)
  target_link_options(${target} PRIVATE --specs=rdimon.specs)
endfunction()
