#pragma once

// The families of cores a build can run on: what their data caches are and
// which squares (see squares.h) the build's instruction set gives the
// transpose. The route (route.h) is a function of a family and a block, so
// that every family's routes can be worked out on any host; a build follows
// its own family's, picked by the compiler's predefined macros (the end of
// this file).
//
// | family       | builds                         | caches planned for               | squares                  |
// |--------------|--------------------------------|----------------------------------|--------------------------|
// | kArmv4t      | ARMv4T: ARM920T, ARM922T,      | ARM920T                          | halfword strips          |
// |              |   ARM940T                      |                                  |                          |
// | kArmv5       | ARMv5TE, in ARM or Thumb code: | ARM926, and ARMv7-A's, whose     | halfword strips          |
// |              |   ARM926EJ-S, ARM946E-S, XScale| cores run it too                 |                          |
// | kArmv6       | ARMv6 (A or R):                | the same                         | words at any pixel       |
// |              |   ARM1136, ARM1176             |                                  |                          |
// | kArmv7a      | ARMv7-A: Cortex-A5 to A17, A53 | Cortex-A7, Cortex-A9 (as M7),    | words at any pixel       |
// |              |   and A72 in 32-bit state      | Cortex-A15                       |                          |
// | kArmv7aNeon  | the same with NEON             | the same                         | vectors, pairs of them   |
// | kArmv6m      | ARMv6-M: Cortex-M0, M0+, M1    | none                             | halfword strips          |
// | kArmv7m      | ARMv7-M, ARMv7E-M: Cortex-M3,  | none                             | words at any pixel       |
// |              |   M4                           |                                  |                          |
// | kCortexM7    | the same, built for a Cortex-  | Cortex-M7                        | words at any pixel       |
// |              |   M7 (ZR_CORTEX_M7_CACHE)      |                                  |                          |
// | kX86         | x86 with SSE2                  | a level-1 cache of 4 KiB ways,   | vectors                  |
// |              |                                | timed                            |                          |
// | kX86Scalar   | x86 without SSE2               | the same                         | words at any pixel       |
// | kOther       | anything else                  | the same                         | words or halfwords       |
//
// Halfword strips are 2 x 2 squares moved a pixel at a time by strips in
// assembly, the only squares of Thumb-1 code and of ARM code on cores that
// load words at word boundaries alone. Where both pitches are even, the
// other families take 2 x 2 squares of words at word boundaries; where a
// pitch is odd, words at any pixel, or on cores that cannot load those,
// halfwords.

#include "attributes.h"

#include <cstdint>

namespace {

// Whether a cache keeps `rows` rows that are some distance apart. Rows
// whose distance is a multiple of 2^k bytes fall into one way's size over
// 2^k of its sets, and each set keeps `ways` of them: they stay exactly when
// rows * 2^k is no more than the cache's size, 2^k taken no smaller than a
// line and no larger than a way. So they stay at any distance, at none, or
// where the distance's lowest set bit is at most the cache's size over
// `rows`: where the distance has a bit set under a mask, 0xFFFFFFFF where
// they always stay and 0 where they never do.
constexpr std::uint32_t keptRowsMask(
    std::uint32_t bytes, std::uint32_t lineBytes, std::uint32_t ways, std::uint32_t rows)
{
    const std::uint32_t wayBytes = bytes / ways;
    std::uint32_t mostBytes = wayBytes;   // the largest power of two no more than bytes / rows
    while (mostBytes > bytes / rows)
        mostBytes /= 2;
    if (mostBytes >= wayBytes)
        return 0xFFFFFFFFu;
    if (mostBytes < lineBytes)
        return 0;
    return 2 * mostBytes - 1;
}

// The most rows, a power of two, that the route asks a cache to keep.
constexpr std::uint32_t kMostKeptRows = 256;
constexpr std::uint32_t kKeptRowsMasks = 9;   // 1, 2, 4, ... kMostKeptRows
static_assert(1u << (kKeptRowsMasks - 1) == kMostKeptRows, "a mask for each power of two");

// One data cache: its size, its line and how many ways a set has. A
// write-allocate cache fills a line on a store that misses; the others
// send such a store to the bus through a write buffer, which merges it into
// a run that it continues within a line. It holds, worked out when it is
// defined, the masks that tell whether it keeps rows at a distance (see
// keptRowsMask), so that a route never divides.
struct DataCache {
    std::uint32_t bytes = 0, lineBytes = 0, ways = 0;
    bool writeAllocate = false;
    std::uint32_t keptMasks[kKeptRowsMasks] = {};   // for 1, 2, 4, ... rows

    constexpr DataCache() = default;
    constexpr DataCache(std::uint32_t bytes_, std::uint32_t lineBytes_, std::uint32_t ways_, bool writeAllocate_)
        : bytes(bytes_), lineBytes(lineBytes_), ways(ways_), writeAllocate(writeAllocate_)
    {
        for (std::uint32_t k = 0; k < kKeptRowsMasks; ++k)
            keptMasks[k] = keptRowsMask(bytes, lineBytes, ways, 1u << k);
    }
};

constexpr DataCache kArm920t {16384, 32, 64, false};
constexpr DataCache kArm926 {16384, 32, 4, false};
constexpr DataCache kCortexA7 {32768, 64, 4, true};
constexpr DataCache kCortexM7Cache {16384, 32, 4, true};   // and Cortex-A9's
constexpr DataCache kCortexA15 {32768, 64, 2, true};
constexpr DataCache kX86Level1 {32768, 64, 8, true};

// The 2 x 2 squares a family's instruction set moves best.
enum class ScalarSquares : std::uint8_t {
    halfwordStrips,   // a pixel at a time, strips in assembly
    wordsAnywhere,   // words, at word boundaries where both pitches are even and at any pixel otherwise
    wordsOrHalfwords,   // words where both pitches are even, a pixel at a time otherwise
};

constexpr std::uint32_t kMostCaches = 4;

struct Family {
    const char* name;
    DataCache caches[kMostCaches];
    std::uint32_t cacheCount;
    ScalarSquares scalar;
    // Instructions a pixel of the pixel rows in assembly (squares.h): 2 where
    // the cores run ARM code, whatever the build's instruction set, 3 in
    // Thumb code alone; 0 where they are a loop in C.
    std::uint8_t pixelMoves;
    bool vectors;   // 8 x 8 and 4 x 4 squares in vector registers
    bool vectorPairs;   // 8 x 16 blocks of two vector squares (NEON)
    // Planned by what runs fastest on the cores, which can be timed, rather
    // than by the caches' counts (x86).
    bool timed = false;
    // Build options, the same for every family: one kind of word squares
    // where the build is for size, and whether the stack buffer may be used.
    bool forSize = false;
    bool stackBuffer = true;

    ZR_INLINE constexpr bool dataCache() const { return cacheCount != 0; }

    // Whether every cache fills a line on a store that misses it.
    ZR_INLINE constexpr bool writeAllocate() const
    {
        static_assert(kMostCaches == 4, "one term a cache");
        return (cacheCount < 1 || caches[0].writeAllocate) && (cacheCount < 2 || caches[1].writeAllocate)
            && (cacheCount < 3 || caches[2].writeAllocate) && (cacheCount < 4 || caches[3].writeAllocate);
    }

    // The longest line, in pixels (32 where there is no cache), a power of
    // two: a run this long from a line's start fills a whole line of every
    // cache.
    ZR_INLINE constexpr std::uint32_t linePixels() const
    {
        static_assert(kMostCaches == 4, "one term a cache");
        const auto longer = [](std::uint32_t a, std::uint32_t b) { return a > b ? a : b; };
        return cacheCount == 0
            ? 32
            : longer(longer(caches[0].lineBytes, caches[1].lineBytes), longer(caches[2].lineBytes, caches[3].lineBytes))
                / 2;
    }
};

constexpr Family kArmv4t {"ARMv4T", {kArm920t}, 1, ScalarSquares::halfwordStrips, 2, false, false};
constexpr Family kArmv5 {"ARMv5TE", {kArm926, kCortexA7, kCortexM7Cache, kCortexA15}, 4,
    ScalarSquares::halfwordStrips, 2, false, false};
constexpr Family kArmv6 {"ARMv6", {kArm926, kCortexA7, kCortexM7Cache, kCortexA15}, 4,
    ScalarSquares::wordsAnywhere, 2, false, false};
constexpr Family kArmv7a {"ARMv7-A", {kCortexA7, kCortexM7Cache, kCortexA15}, 3, ScalarSquares::wordsAnywhere,
    2, false, false};
constexpr Family kArmv7aNeon {"ARMv7-A with NEON", {kCortexA7, kCortexM7Cache, kCortexA15}, 3,
    ScalarSquares::wordsAnywhere, 2, true, true};
constexpr Family kArmv6m {"ARMv6-M", {}, 0, ScalarSquares::halfwordStrips, 3, false, false};
constexpr Family kArmv7m {"ARMv7-M", {}, 0, ScalarSquares::wordsAnywhere, 3, false, false};
constexpr Family kCortexM7 {"Cortex-M7", {kCortexM7Cache}, 1, ScalarSquares::wordsAnywhere, 3, false, false};
constexpr Family kX86 {"x86 with SSE2", {kX86Level1}, 1, ScalarSquares::wordsAnywhere, 0, true, false, true};
constexpr Family kX86Scalar {"x86 without SSE2", {kX86Level1}, 1, ScalarSquares::wordsAnywhere, 0, false, false};
constexpr Family kOther {"other", {kX86Level1}, 1, ScalarSquares::wordsOrHalfwords, 0, false, false};

// Whether `cache` keeps `Rows` rows, a power of two, that are `strideBytes`
// apart. Rows a little off a multiple of a line apart, as 4,098 bytes are,
// fall into the same sets as rows that multiple apart, for as many rows as
// it takes the difference to add up to a line: so the distance rounded to
// the nearest multiple of the cache's line must keep them too. Rows less
// than a line apart share their lines.
template <std::uint32_t Rows> ZR_INLINE constexpr bool cacheKeepsRows(const DataCache& cache, std::uint32_t strideBytes)
{
    static_assert(Rows != 0 && (Rows & (Rows - 1)) == 0 && Rows <= kMostKeptRows, "a power of two with a mask");
    const std::uint32_t mask = cache.keptMasks[31 - __builtin_clz(Rows)];
    const std::uint32_t rounded = (strideBytes + cache.lineBytes / 2) & ~(cache.lineBytes - 1);
    return mask == 0xFFFFFFFFu || strideBytes < cache.lineBytes
        || ((strideBytes & mask) != 0 && (rounded & mask) != 0);
}

// Whether every cache of the family keeps `Rows` rows `strideBytes` apart,
// written out over the caches so that, with the family known, the compiler
// reduces it to a mask test a cache at every optimisation level.
template <std::uint32_t Rows>
ZR_INLINE constexpr bool cachesKeepRows(const Family& family, std::uint32_t strideBytes)
{
    static_assert(kMostCaches == 4, "one term a cache");
    return (family.cacheCount < 1 || cacheKeepsRows<Rows>(family.caches[0], strideBytes))
        && (family.cacheCount < 2 || cacheKeepsRows<Rows>(family.caches[1], strideBytes))
        && (family.cacheCount < 3 || cacheKeepsRows<Rows>(family.caches[2], strideBytes))
        && (family.cacheCount < 4 || cacheKeepsRows<Rows>(family.caches[3], strideBytes));
}

// ---------------------------------------------------------------------------
// The family of this build.

constexpr Family familyOfTheBuild()
{
#if defined(__arm__) && defined(__ARM_ARCH_PROFILE) && __ARM_ARCH_PROFILE == 'M' && __ARM_ARCH < 7
    return kArmv6m;
#elif defined(__arm__) && defined(__ARM_ARCH_PROFILE) && __ARM_ARCH_PROFILE == 'M' && defined(ZR_CORTEX_M7_CACHE)
    return kCortexM7;
#elif defined(__arm__) && defined(__ARM_ARCH_PROFILE) && __ARM_ARCH_PROFILE == 'M'
    return kArmv7m;
#elif defined(__arm__) && __ARM_ARCH < 5
    return kArmv4t;
#elif defined(__arm__) && __ARM_ARCH < 6
    return kArmv5;
#elif defined(__arm__) && __ARM_ARCH < 7
    return kArmv6;
#elif defined(__arm__) && defined(__ARM_NEON)
    return kArmv7aNeon;
#elif defined(__arm__)
    return kArmv7a;
#elif (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
    return kX86;
#elif defined(__x86_64__) || defined(__i386__)
    return kX86Scalar;
#else
    return kOther;
#endif
}

// The build's options: for size, and, for firmware with small task stacks,
// without the stack buffer (ZR_NO_STACK_BUFFER).
constexpr Family withBuildOptions(Family family)
{
#if defined(__OPTIMIZE_SIZE__)
    family.forSize = true;
#endif
#if defined(ZR_NO_STACK_BUFFER)
    family.stackBuffer = false;
#endif
    return family;
}

constexpr Family kBuildFamily = withBuildOptions(familyOfTheBuild());

// Whether the build's instructions can ask for a line ahead of its loads:
// on 32-bit ARM, ARM and Thumb-2 code from ARMv5TE on (PLD); neither
// ARMv4T code nor Thumb-1 code has such an instruction.
#if !defined(__arm__)
#define ZR_CAN_PREFETCH 1
#elif (__ARM_ARCH >= 6 || defined(__ARM_ARCH_5TE__) || defined(__ARM_ARCH_5TEJ__)) \
    && !(defined(__thumb__) && !defined(__thumb2__))
#define ZR_CAN_PREFETCH 1
#else
#define ZR_CAN_PREFETCH 0
#endif

// Whether the copies ask for their lines ahead of their loads: on ARM cores
// with a data cache, which keep a few misses in flight and whose
// prefetchers follow a stream or two, where a band of the transpose reads
// one from each of its rows and a reversed run reads backwards. x86
// prefetches those itself.
constexpr bool kFetchAhead = ZR_CAN_PREFETCH && kBuildFamily.dataCache() && !kBuildFamily.timed;

}   // namespace
