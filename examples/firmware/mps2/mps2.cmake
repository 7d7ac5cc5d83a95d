# Firmware for QEMU's MPS2 boards, run under qemu-system-arm with output
# and exit status through semihosting. MPS2_BOARD names QEMU's machine.
#
# mps2_firmware(TARGET) turns an executable target into a program for the
# boards: the vector table and set-up in board.c, the linker script, no C
# run-time start files, and unused sections dropped. The program brings its
# own resetHandler (startup.c here, for programs whose main takes no
# arguments). MPS2_EMULATOR is the command that runs a program given after
# it.
set(MPS2_BOARD "" CACHE STRING "QEMU's MPS2 board: mps2-an385 (Cortex-M3, which also runs ARMv6-M \
code), mps2-an386 (Cortex-M4) or mps2-an500 (Cortex-M7)")
find_program(QEMU_SYSTEM_ARM qemu-system-arm)
set(MPS2_EMULATOR ${QEMU_SYSTEM_ARM} -M ${MPS2_BOARD} -nographic -monitor none -serial none
  -semihosting-config enable=on,target=native -kernel)

function(mps2_firmware target)
  set(board ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_sources(${target} PRIVATE ${board}/board.c)
  target_include_directories(${target} PRIVATE ${board})
  target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  target_link_options(${target} PRIVATE -nostartfiles -Wl,--gc-sections -T ${board}/mps2.ld)
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${board}/mps2.ld)
endfunction()
