/* What a program on QEMU's MPS2 boards needs from the board: memory and FPU
 * set up before C code runs, and output and an exit status through
 * semihosting, the channel to the debugger that QEMU answers. */
#ifndef MPS2_BOARD_H
#define MPS2_BOARD_H

#include <stdint.h>

/* The program's reset code, which the vector table starts with the stack
 * pointer at the top of data memory. It calls prepareBoard first. */
void resetHandler(void);

/* Copies .data's initial values into place, clears .bss and, in builds that
 * use it, turns on the FPU. */
void prepareBoard(void);

/* One semihosting request: `operation` with its argument, mostly a block of
 * words, which requests that answer there fill in. Returns the host's
 * answer. */
int semihostingCall(int operation, const void* argument);

/* Writes text to the semihosting console, which QEMU (with
 * -semihosting-config target=native) prints on its standard error. */
void boardPrint(const char* text);

/* Appends `text`, or `value` (0 or more) in decimal, at `at`, in a line
 * put together for boardPrint without the C library's formatting; returns
 * the end. */
char* boardAppendText(char* at, const char* text);
char* boardAppendDecimal(char* at, int32_t value);

/* Ends the run: QEMU exits with `status`. */
__attribute__((noreturn)) void boardExit(int status);

#endif
