// The ARM counter's cache models: line fills, write-backs, LRU replacement
// and the ARM9 write buffer's merging of stores that miss.

#include "cache_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Access {
    std::uint64_t address;
    std::uint32_t bytes;
    bool store;
};
using Accesses = std::vector<Access>;

// `count` accesses of `bytes` each from `start`, `step` bytes apart.
Accesses run(std::uint64_t start, std::uint32_t count, std::uint32_t bytes, std::int64_t step, bool store)
{
    Accesses accesses;
    for (std::uint32_t i = 0; i < count; ++i)
        accesses.push_back({start + std::uint64_t(std::int64_t(i) * step), bytes, store});
    return accesses;
}

// `streams` ascending runs of word stores, each within a line of its own,
// taken in turn: 8 stores per stream.
Accesses interleavedStores(std::uint32_t streams)
{
    Accesses accesses;
    for (std::uint32_t word = 0; word < 8; ++word)
        for (std::uint32_t s = 0; s < streams; ++s)
            accesses.push_back({0x10000 + s * 0x1000 + word * 4, 4, true});
    return accesses;
}

Accesses operator+(Accesses a, const Accesses& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr std::uint64_t kBase = 0x40000;
// Addresses this far apart share a set: ARM9 8 sets of 32-byte lines,
// Cortex-A 128 sets of 64-byte lines.
constexpr std::uint64_t kArm9SetStride = 256;
constexpr std::uint64_t kCortexASetStride = 8192;

struct TrafficCase {
    const char* name;
    CacheGeometry geometry;
    Accesses accesses;
    CacheTraffic expected;
};

void PrintTo(const TrafficCase& c, std::ostream* out)
{
    *out << c.name;
}

class CacheTrafficTest : public ::testing::TestWithParam<TrafficCase> { };

TEST_P(CacheTrafficTest, SendsTheExpectedTransfers)
{
    const TrafficCase& c = GetParam();
    CacheModel cache(c.geometry);
    for (const Access& a : c.accesses)
        cache.access(a.address, a.bytes, a.store);
    EXPECT_EQ(cache.traffic().fills, c.expected.fills);
    EXPECT_EQ(cache.traffic().writebacks, c.expected.writebacks);
    EXPECT_EQ(cache.traffic().busWrites, c.expected.busWrites);
}

const TrafficCase kTrafficCases[] = {
    // A sequential read of N bytes fills N / line lines.
    {"Arm9SequentialRead", kArm9Cache, run(kBase, 16384, 4, 4, false), {2048, 0, 0}},
    {"CortexASequentialRead", kCortexACache, run(kBase, 16384, 4, 4, false), {1024, 0, 0}},
    {"LoadAcrossALineBoundaryFillsBoth", kArm9Cache, {{kBase + 30, 4, false}}, {2, 0, 0}},
    // ARM9: stores that miss go through the write buffer.
    {"AscendingWordsInALineMergeIntoOneWrite", kArm9Cache, run(kBase, 8, 4, 4, true), {0, 0, 1}},
    {"AscendingHalfwordsMergeUpToTheLineEnd", kArm9Cache, run(kBase, 64, 2, 2, true), {0, 0, 4}},
    {"RunsThatStartMidLineEndAtTheLineEnd", kArm9Cache, run(kBase + 16, 8, 4, 4, true), {0, 0, 2}},
    {"FourInterleavedRunsEachMerge", kArm9Cache, interleavedStores(4), {0, 0, 4}},
    {"FiveInterleavedRunsNeverMerge", kArm9Cache, interleavedStores(5), {0, 0, 40}},
    {"DescendingStoresDoNotMerge", kArm9Cache, run(kBase + 28, 8, 4, -4, true), {0, 0, 8}},
    {"StoresWithGapsDoNotMerge", kArm9Cache, run(kBase, 4, 4, 8, true), {0, 0, 4}},
    {"StoreToACachedLineStaysInTheCache", kArm9Cache,
        Accesses {{kBase, 4, false}} + run(kBase, 8, 4, 4, true), {1, 0, 0}},
    // 64 further lines of the same set replace the dirty one.
    {"Arm9DirtyLineIsWrittenBackWhenReplaced", kArm9Cache,
        Accesses {{kBase, 4, false}, {kBase, 4, true}}
            + run(kBase + kArm9SetStride, 64, 4, kArm9SetStride, false),
        {65, 1, 0}},
    // Cortex-A: a store that misses fills its line.
    {"CortexAStoreMissFillsTheLine", kCortexACache, run(kBase, 16, 4, 4, true), {1, 0, 0}},
    {"CortexADirtyLineIsWrittenBackWhenReplaced", kCortexACache,
        Accesses {{kBase, 4, true}} + run(kBase + kCortexASetStride, 4, 4, kCortexASetStride, false),
        {5, 1, 0}},
    // Least recently used goes first: a b c d, a again, then e replaces b.
    {"ReplacesTheLeastRecentlyUsedLine", kCortexACache,
        run(kBase, 4, 4, kCortexASetStride, false) + Accesses {{kBase, 4, false}}
            + Accesses {{kBase + 4 * kCortexASetStride, 4, false}, {kBase, 4, false},
                {kBase + kCortexASetStride, 4, false}},
        {6, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(, CacheTrafficTest, ::testing::ValuesIn(kTrafficCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CacheModelCount, KeepsTheContentsAndDrainsTheWriteBuffer)
{
    CacheModel cache(kArm9Cache);
    cache.access(kBase, 4, false);
    cache.access(kBase + 64, 4, true);
    cache.startCount();
    cache.access(kBase, 4, false);   // still cached
    cache.access(kBase + 68, 4, true);   // would have joined the run before the count started
    EXPECT_EQ(cache.traffic().fills, 0u);
    EXPECT_EQ(cache.traffic().busWrites, 1u);
}

}   // namespace
