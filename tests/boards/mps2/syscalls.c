/* What GoogleTest asks of its C library beyond what newlib's semihosting
 * library provides: a board has no file system to make folders in or a
 * current folder to name. */
#include <errno.h>
#include <stddef.h>
#include <sys/stat.h>

int mkdir(const char* path, mode_t mode)
{
    (void)path;
    (void)mode;
    errno = ENOSYS;
    return -1;
}

char* getcwd(char* buffer, size_t size)
{
    (void)buffer;
    (void)size;
    errno = ENOSYS;
    return NULL;
}

#if defined(__ARM_ARCH_6M__)
/* ARMv6-M has no exclusive loads and stores, so GCC calls out for the atomic
 * counts of C++ shared pointers, and newlib has no libatomic. A board runs one
 * thread, and no interrupt handler of the tests touches them: a plain
 * read-modify-write is atomic enough. */
unsigned int __atomic_fetch_sub_4(volatile void* address, unsigned int value, int order)
{
    (void)order;
    volatile unsigned int* const word = (volatile unsigned int*)address;
    const unsigned int old = *word;
    *word = old - value;
    return old;
}
#endif
