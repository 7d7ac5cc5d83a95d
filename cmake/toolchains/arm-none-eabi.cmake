# Bare-metal 32-bit ARM, as Cortex-M firmware is built: Debian's
# gcc-arm-none-eabi with newlib (libnewlib-arm-none-eabi and
# libstdc++-arm-none-eabi-newlib). The core and its FPU come from the
# compiler flags (-mcpu=cortex-m4 -mthumb -mfpu=fpv4-sp-d16
# -mfloat-abi=hard, say), which pick newlib's matching build at link time.
# A program needs startup code and a linker script of its own; the tests
# take theirs from tests/boards/.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
# The compiler checks link no program: that would need a board's startup code.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
