// Proves that the alignment check fails a program: makes the access its
// argument names (halfword-load, halfword-store, word-load, word-store) at an
// address that cores before ARMv6 cannot use, and exits with status 1 if it
// is still running after it. With `aligned` it makes each of them where such
// a core can, and a byte access at an odd address, and exits with 0.
//
// Each access is one instruction written out: through a pointer to a packed
// type the compiler would split a misaligned access into bytes for these cores.

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

alignas(8) std::uint8_t buffer[16];

__attribute__((noinline)) void loadHalfword(std::uint8_t* at)
{
    std::uint32_t value = 0;
    asm volatile("ldrh %0, [%1]" : "=l"(value) : "l"(at) : "memory");
}

__attribute__((noinline)) void storeHalfword(std::uint8_t* at)
{
    asm volatile("strh %0, [%1]" : : "l"(0x1234u), "l"(at) : "memory");
}

__attribute__((noinline)) void loadWord(std::uint8_t* at)
{
    std::uint32_t value = 0;
    asm volatile("ldr %0, [%1]" : "=l"(value) : "l"(at) : "memory");
}

__attribute__((noinline)) void storeWord(std::uint8_t* at)
{
    asm volatile("str %0, [%1]" : : "l"(0x12345678u), "l"(at) : "memory");
}

__attribute__((noinline)) void loadByte(std::uint8_t* at)
{
    std::uint32_t value = 0;
    asm volatile("ldrb %0, [%1]" : "=l"(value) : "l"(at) : "memory");
}

struct Access {
    const char* name;
    void (*make)(std::uint8_t* at);
    unsigned misalignedOffset;   // bytes past the 8-byte aligned buffer's start
};

// Halfwords at odd addresses, words at both kinds of address off a multiple of 4.
constexpr Access kAccesses[] = {{"halfword-load", loadHalfword, 1}, {"halfword-store", storeHalfword, 3},
    {"word-load", loadWord, 2}, {"word-store", storeWord, 1}};

}   // namespace

int main(int argc, char** argv)
{
    const char* const wanted = argc == 2 ? argv[1] : "";
    if (std::strcmp(wanted, "aligned") == 0) {
        for (const Access& access : kAccesses)
            access.make(buffer + 4);
        loadByte(buffer + 3);
        std::printf("every aligned access made\n");
        return 0;
    }
    for (const Access& access : kAccesses) {
        if (std::strcmp(wanted, access.name) == 0) {
            access.make(buffer + access.misalignedOffset);
            std::printf("%s at offset %u made: nothing stopped it\n", access.name, access.misalignedOffset);
            return 1;
        }
    }
    std::fprintf(
        stderr, "usage: misaligned_access_probe aligned|halfword-load|halfword-store|word-load|word-store\n");
    return 2;
}
