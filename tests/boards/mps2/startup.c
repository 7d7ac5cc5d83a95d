/* Reset code for the test programs on QEMU's MPS2 boards. Arguments come
 * from QEMU's -append, split at blanks; output and files go through
 * semihosting (newlib's librdimon), and main's status becomes the exit
 * status that QEMU returns. */
#include "board.h"

#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv);
void initialise_monitor_handles(void);
void __libc_init_array(void);

/* Without the C run time's start files nothing else defines these: the
 * hooks that __libc_init_array and exit call, and the handle by which C++
 * static destructors are registered. */
void _init(void) {}
void _fini(void) {}
void* __dso_handle = &__dso_handle;

/* The command line that QEMU passes, the program's file name and then what
 * -append gives, from the semihosting call SYS_GET_CMDLINE into `line`. */
static void readCommandLine(char* line, int size)
{
    struct {
        char* buffer;
        int size;
    } block = {line, size - 1};
    const int status = semihostingCall(0x15, &block);
    line[status == 0 ? block.size : 0] = '\0';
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
    prepareBoard();
    initialise_monitor_handles();
    __libc_init_array();
    static char line[1024];
    char* argv[kMaxArguments + 1];
    readCommandLine(line, sizeof line);
    const int argc = splitArguments(line, argv);
    exit(main(argc, argv));
}
