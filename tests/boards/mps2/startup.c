/* Reset code and vector table for the test programs on QEMU's MPS2 boards
 * (Cortex-M0+/M3 on AN385, M4 on AN386, M7 on AN500). Arguments come from
 * QEMU's -append, split at blanks; output and files go through semihosting
 * (newlib's librdimon), and main's status becomes the exit status that QEMU
 * returns. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv);
void initialise_monitor_handles(void);
void __libc_init_array(void);

/* From the linker script. */
extern uint32_t __stack_top;
extern uint32_t __data_load, __data_start, __data_end, __bss_start, __bss_end;

/* Without the C run time's start files nothing else defines these: the
 * hooks that __libc_init_array and exit call, and the handle by which C++
 * static destructors are registered. */
void _init(void) {}
void _fini(void) {}
void* __dso_handle = &__dso_handle;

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

/* The command line that QEMU passes, the program's file name and then what
 * -append gives, from the semihosting call SYS_GET_CMDLINE into `line`. */
static void readCommandLine(char* line, int size)
{
    struct {
        char* buffer;
        int size;
    } block = {line, size - 1};
    register int operation __asm__("r0") = 0x15;
    register void* argument __asm__("r1") = &block;
    __asm__ volatile("bkpt 0xAB" : "+r"(operation) : "r"(argument) : "memory");
    line[operation == 0 ? block.size : 0] = '\0';
}

enum { kMaxArguments = 16 };

/* Splits `line` at blanks into `argv`; returns argc. */
static int splitArguments(char* line, char* argv[kMaxArguments + 1])
{
    int argc = 0;
    for (char* word = strtok(line, " "); word != NULL && argc < kMaxArguments; word = strtok(NULL, " "))
        argv[argc++] = word;
    argv[argc] = NULL;
    return argc;
}

void resetHandler(void)
{
    memcpy(&__data_start, &__data_load, (size_t)((char*)&__data_end - (char*)&__data_start));
    memset(&__bss_start, 0, (size_t)((char*)&__bss_end - (char*)&__bss_start));
    enableFloatingPoint();
    trapUnalignedAccesses();
    initialise_monitor_handles();
    __libc_init_array();
    static char line[1024];
    char* argv[kMaxArguments + 1];
    readCommandLine(line, sizeof line);
    const int argc = splitArguments(line, argv);
    exit(main(argc, argv));
}

/* Any fault ends the run with a message and a status of its own, rather
 * than locking the core up. The message goes straight to semihosting's
 * console (SYS_WRITE0): the C library may be in the middle of a call. */
static void faultHandler(void)
{
    static const char message[] = "mps2: the core faulted\n";
    register int operation __asm__("r0") = 0x04;
    register const char* argument __asm__("r1") = message;
    __asm__ volatile("bkpt 0xAB" : "+r"(operation) : "r"(argument) : "memory");
    _Exit(125);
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
