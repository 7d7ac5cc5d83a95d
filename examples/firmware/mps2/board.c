/* QEMU's MPS2 boards (a Cortex-M3 on AN385, which also runs Cortex-M0+
 * code, a Cortex-M4 on AN386, a Cortex-M7 on AN500): the vector table, the
 * memory and FPU set-up, and semihosting. */
#include "board.h"

#include <stdint.h>
#include <string.h>

/* From the linker script. */
extern uint32_t __stack_top;
extern uint32_t __data_load, __data_start, __data_end, __bss_start, __bss_end;

static void enableFloatingPoint(void)
{
#if defined(__ARM_FP)
    /* Full access to coprocessors 10 and 11, the FPU; without it the first
     * floating-point instruction faults. */
    volatile uint32_t* const cpacr = (volatile uint32_t*)0xE000ED88u;
    *cpacr |= 0xFu << 20;
    __asm__ volatile("dsb\n\tisb" ::: "memory");
#endif
}

/* A Cortex-M0+ faults on a halfword access at an odd address and on a word
 * access off a multiple of 4; the Cortex-M3 of the board that runs ARMv6-M
 * code makes them unless told to trap them (CCR.UNALIGN_TRP), so that a
 * program which would fault on the M0+ faults here too. */
static void trapUnalignedAccesses(void)
{
#if defined(__ARM_ARCH_6M__)
    volatile uint32_t* const ccr = (volatile uint32_t*)0xE000ED14u;
    *ccr |= 1u << 3;
    __asm__ volatile("dsb\n\tisb" ::: "memory");
#endif
}

void prepareBoard(void)
{
    memcpy(&__data_start, &__data_load, (size_t)((char*)&__data_end - (char*)&__data_start));
    memset(&__bss_start, 0, (size_t)((char*)&__bss_end - (char*)&__bss_start));
    enableFloatingPoint();
    trapUnalignedAccesses();
}

int semihostingCall(int operation, const void* argument)
{
    register int r0 __asm__("r0") = operation;
    register const void* r1 __asm__("r1") = argument;
    __asm__ volatile("bkpt 0xAB" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

enum {
    kWrite0 = 0x04,                 /* SYS_WRITE0: a NUL-terminated string to the console */
    kExitExtended = 0x20,           /* SYS_EXIT_EXTENDED: stop, with an exit status */
    kApplicationExit = 0x20026,     /* ADP_Stopped_ApplicationExit: the program ended */
};

void boardPrint(const char* text)
{
    semihostingCall(kWrite0, text);
}

char* boardAppendText(char* at, const char* text)
{
    while (*text != '\0')
        *at++ = *text++;
    return at;
}

char* boardAppendDecimal(char* at, int32_t value)
{
    char digits[10];
    int count = 0;
    do
        digits[count++] = (char)('0' + value % 10);
    while ((value /= 10) > 0);
    while (count > 0)
        *at++ = digits[--count];
    return at;
}

void boardExit(int status)
{
    const uint32_t block[2] = {kApplicationExit, (uint32_t)status};
    for (;;)
        semihostingCall(kExitExtended, block);
}

/* Any fault ends the run with a message and a status of its own, rather
 * than locking the core up. */
static void faultHandler(void)
{
    boardPrint("mps2: the core faulted\n");
    boardExit(125);
}

/* The initial stack pointer, then the handlers from reset to SysTick. */
struct VectorTable {
    uint32_t* initialStack;
    void (*handlers[15])(void);
};

__attribute__((section(".vectors"), used)) static const struct VectorTable vectors = {
    &__stack_top,
    {
        resetHandler,
        faultHandler, /* NMI */
        faultHandler, /* HardFault */
        faultHandler, /* MemManage */
        faultHandler, /* BusFault */
        faultHandler, /* UsageFault */
        0, 0, 0, 0,
        faultHandler, /* SVCall */
        faultHandler, /* DebugMonitor */
        0,
        faultHandler, /* PendSV */
        faultHandler, /* SysTick */
    },
};
