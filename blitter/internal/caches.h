#pragma once

// The data caches that the quarter turns plan for: those of the cores that
// can run this build, told apart by the compiler's predefined macros. A
// build for ARMv5TE also runs on ARMv6 and ARMv7 cores, so it plans for
// theirs too; a build for ARMv4T runs only on cores of its own generation.
//
// | build                   | the cores it runs on                    | caches planned for        |
// |-------------------------|-----------------------------------------|---------------------------|
// | ARMv4T                  | ARM920T, ARM922T, ARM940T               | ARM920T                   |
// | ARMv5TE, ARMv6 (A or R) | ARM926EJ-S, ARM946E-S, XScale, ARM1176, | ARM926, and ARMv7-A's     |
// |                         | and every ARMv7-A core                  |                           |
// | ARMv7-A                 | Cortex-A5 to A17, A53 and A72 (32 bits) | Cortex-A7, Cortex-A9 (as  |
// |                         |                                         | M7), Cortex-A15           |
// | ARMv7E-M, ARMv7-M       | Cortex-M3, M4 (no cache), M7            | Cortex-M7 where built for |
// |                         |                                         | it (ZR_CORTEX_M7_CACHE),  |
// |                         |                                         | none otherwise            |
// | ARMv6-M                 | Cortex-M0, M0+, M1: no data cache       | none                      |
// | x86                     |                                         | a level-1 cache of 8 ways |
// | anything else           |                                         | the same as x86           |

#include <cstdint>
#include <utility>

namespace {

// One data cache: its size, its line and how many ways a set has. A
// write-allocate cache fills a line on a store that misses; the others
// send such a store to the bus through a write buffer, which merges it into
// a run that it continues within a line.
struct DataCache {
    std::uint32_t bytes, lineBytes, ways;
    bool writeAllocate;
};

constexpr DataCache kArm920t {16384, 32, 64, false};
constexpr DataCache kArm926 {16384, 32, 4, false};
constexpr DataCache kCortexA7 {32768, 64, 4, true};
constexpr DataCache kCortexM7 {16384, 32, 4, true};   // and Cortex-A9's
constexpr DataCache kCortexA15 {32768, 64, 2, true};
constexpr DataCache kX86Level1 {32768, 64, 8, true};

#if defined(__arm__) && defined(__ARM_ARCH_PROFILE) && __ARM_ARCH_PROFILE == 'M' \
    && (__ARM_ARCH < 7 || !defined(ZR_CORTEX_M7_CACHE))
#define ZR_DATA_CACHES
#elif defined(__arm__) && defined(__ARM_ARCH_PROFILE) && __ARM_ARCH_PROFILE == 'M'
#define ZR_DATA_CACHES kCortexM7
#elif defined(__arm__) && __ARM_ARCH < 5
#define ZR_DATA_CACHES kArm920t
#elif defined(__arm__) && __ARM_ARCH < 7
#define ZR_DATA_CACHES kArm926, kCortexA7, kCortexM7, kCortexA15
#elif defined(__arm__)
#define ZR_DATA_CACHES kCortexA7, kCortexM7, kCortexA15
#else
#define ZR_DATA_CACHES kX86Level1
#endif

// What the cores that run this build have: none on ARMv6-M.
struct Caches {
    static constexpr DataCache kAll[] = {DataCache {}, ZR_DATA_CACHES};
    static constexpr std::uint32_t kCount = sizeof(kAll) / sizeof(kAll[0]) - 1;

    // The longest line, in pixels: a run this long from a line's start fills
    // a whole line of every cache.
    static constexpr std::uint32_t longestLine()
    {
        std::uint32_t bytes = 0;
        for (std::uint32_t i = 1; i <= kCount; ++i)
            bytes = kAll[i].lineBytes > bytes ? kAll[i].lineBytes : bytes;
        return bytes / 2;
    }
};
#undef ZR_DATA_CACHES

constexpr bool kDataCache = Caches::kCount != 0;

// Whether a quarter turn may go through a buffer on the stack where the
// caches cannot keep a band's rows; firmware with small task stacks builds
// without it (ZR_NO_STACK_BUFFER), and takes the kind's bands there.
#if defined(ZR_NO_STACK_BUFFER)
constexpr bool kStackBuffer = false;
#else
constexpr bool kStackBuffer = true;
#endif

// Whether every cache fills a line on a store that misses it.
constexpr bool allWriteAllocate()
{
    for (std::uint32_t i = 1; i <= Caches::kCount; ++i)
        if (!Caches::kAll[i].writeAllocate)
            return false;
    return true;
}
constexpr bool kWriteAllocate = allWriteAllocate();
constexpr std::uint32_t kLinePixels = kDataCache ? Caches::longestLine() : 32;

// Whether `cache` keeps `Rows` rows that are `strideBytes` apart. Rows whose
// distance is a multiple of 2^k bytes fall into one way's size over 2^k of
// its sets, and each set keeps `ways` of them: they stay exactly when Rows *
// 2^k is no more than the cache's size, 2^k taken no smaller than a line and
// no larger than a way. So they stay at any distance, at none, or where the
// distance's lowest set bit is at most the cache's size over Rows: where the
// distance has a bit set under a mask. The mask, worked out here at compile
// time, is 0xFFFFFFFF where they always stay and 0 where they never do.
template <std::uint32_t Rows> constexpr std::uint32_t keptRowsMask(const DataCache& cache)
{
    const std::uint32_t wayBytes = cache.bytes / cache.ways;
    std::uint32_t mostBytes = wayBytes;   // the largest power of two no more than bytes / Rows
    while (mostBytes > cache.bytes / Rows)
        mostBytes /= 2;
    if (mostBytes >= wayBytes)
        return 0xFFFFFFFFu;
    if (mostBytes < cache.lineBytes)
        return 0;
    return 2 * mostBytes - 1;
}

// Whether the cache at `I` in Caches::kAll keeps `Rows` rows `strideBytes`
// apart. Rows a little off a multiple of a line apart, as 4,098 bytes are,
// fall into the same sets as rows that multiple apart, for as many rows as
// it takes the difference to add up to a line: so the distance rounded to
// the nearest multiple of the cache's line must keep them too. Rows less
// than a line apart share their lines.
template <std::uint32_t Rows, std::uint32_t I> bool cacheKeepsRows(std::uint32_t strideBytes)
{
    constexpr DataCache kCache = Caches::kAll[I];
    constexpr std::uint32_t kMask = keptRowsMask<Rows>(kCache);
    const std::uint32_t rounded = (strideBytes + kCache.lineBytes / 2) & ~(kCache.lineBytes - 1);
    return kMask == 0xFFFFFFFFu || strideBytes < kCache.lineBytes
        || ((strideBytes & kMask) != 0 && (rounded & kMask) != 0);
}

template <std::uint32_t Rows, std::uint32_t... I>
bool cachesKeepRowsAt([[maybe_unused]] std::uint32_t strideBytes, std::integer_sequence<std::uint32_t, I...>)
{
    return (true && ... && cacheKeepsRows<Rows, I + 1>(strideBytes));
}

// Whether every cache of the build keeps `Rows` rows `strideBytes` apart.
template <std::uint32_t Rows> bool cachesKeepRows(std::uint32_t strideBytes)
{
    return cachesKeepRowsAt<Rows>(strideBytes, std::make_integer_sequence<std::uint32_t, Caches::kCount> {});
}

}   // namespace
