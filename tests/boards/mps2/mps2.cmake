# Test programs for QEMU's MPS2 boards, run under qemu-system-arm with output
# and exit status through semihosting. MPS2_BOARD names QEMU's machine:
# mps2-an385 (Cortex-M3, which also runs ARMv6-M code), mps2-an386
# (Cortex-M4) or mps2-an500 (Cortex-M7).
#
# mps2_program(TARGET) turns an executable target into a program for the
# board: the board's reset code and linker script, newlib's semihosting
# library, and unused sections dropped. MPS2_EMULATOR is the command that
# runs a program given after it.
set(MPS2_DIR ${CMAKE_CURRENT_LIST_DIR})
find_program(QEMU_SYSTEM_ARM qemu-system-arm)
if(NOT QEMU_SYSTEM_ARM)
  message(FATAL_ERROR "No qemu-system-arm: install Debian's qemu-system-arm (scripts/test-all.sh does)")
endif()
set(MPS2_EMULATOR ${QEMU_SYSTEM_ARM} -M ${MPS2_BOARD} -nographic -monitor none -serial none
  -semihosting-config enable=on,target=native -kernel)

function(mps2_program target)
  target_sources(${target} PRIVATE ${MPS2_DIR}/startup.c ${MPS2_DIR}/syscalls.c)
  target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  target_link_options(${target} PRIVATE --specs=rdimon.specs -nostartfiles -Wl,--gc-sections
    -T ${MPS2_DIR}/mps2.ld)
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${MPS2_DIR}/mps2.ld)
endfunction()
