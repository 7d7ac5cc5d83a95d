# Test programs for QEMU's MPS2 boards build on the example firmware's board
# support (examples/firmware/mps2/mps2.cmake). They add reset code of their
# own (startup.c), which passes main QEMU's command line and sets up newlib's
# semihosting library for output and files, and the C library stubs that
# GoogleTest needs (syscalls.c).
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
