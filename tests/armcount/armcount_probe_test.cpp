// The ARM counter end to end: this program runs under qemu-arm with the
// armcount plugin and counts loops of a known shape. Each check compares
// two windows that differ only in the loop's length, so whatever the
// window's edges add cancels out and the difference is exact.

#include "counted_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string countsPath()
{
    const char* path = std::getenv("ARMCOUNT_COUNTS");
    return path != nullptr ? path : "";
}

// Four instructions a word: one load, one store.
void copyWords(std::uint32_t* dst, const std::uint32_t* src, std::uint32_t words)
{
    asm volatile("1: ldr r3, [%1], #4\n"
                 "   str r3, [%0], #4\n"
                 "   subs %2, %2, #1\n"
                 "   bne 1b\n"
                 : "+r"(dst), "+r"(src), "+r"(words)
                 :
                 : "r3", "cc", "memory");
}

// Three instructions a word: one load.
void readWords(const std::uint32_t* src, std::uint32_t words)
{
    asm volatile("1: ldr r3, [%0], #4\n"
                 "   subs %1, %1, #1\n"
                 "   bne 1b\n"
                 : "+r"(src), "+r"(words)
                 :
                 : "r3", "cc", "memory");
}

// Three instructions a halfword: one store.
void storeHalfwords(std::uint16_t* dst, std::uint32_t halfwords)
{
    asm volatile("1: strh r3, [%0], #2\n"
                 "   subs %1, %1, #1\n"
                 "   bne 1b\n"
                 : "+r"(dst), "+r"(halfwords)
                 :
                 : "r3", "cc", "memory");
}

// `block`, `bytes` bytes on: off a multiple of 4 for the tests of misaligned accesses.
template <typename T> T* bytesInto(std::uint32_t* block, std::uint32_t bytes)
{
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(block) + bytes);
}

// Line-aligned blocks of 128 KiB. Block 0 flushes the caches; each test
// has blocks of its own, which no window has touched before it.
constexpr std::uint32_t kBlockWords = 32768;
alignas(64) std::uint32_t blocks[9][kBlockWords];

// A loop over `units` that uses memory from `block` on.
using Loop = void (*)(std::uint32_t units, std::uint32_t* block);

// Counts `loop` after a window that streams through more than either cache
// holds. Compiled once and never inlined, so that every count runs the same
// code and only the arguments differ.
__attribute__((noipa)) WindowCounts flushedCount(Loop loop, std::uint32_t units, std::uint32_t* block)
{
    countWindow(countsPath(), [] { readWords(blocks[0], kBlockWords); });
    return *countWindow(countsPath(), [&] { loop(units, block); });
}

class ArmCounter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(countWindow(countsPath(), [] {})) << "runs only under qemu-arm with the armcount plugin";
    }

    // The counts of `loop` over `longer` units minus those over `shorter`
    // units, each run on a block that no window has touched before.
    static WindowCounts difference(
        Loop loop, std::uint32_t shorter, std::uint32_t longer, std::uint32_t* first, std::uint32_t* second)
    {
        const WindowCounts a = flushedCount(loop, shorter, first);
        return flushedCount(loop, longer, second) - a;
    }
};

TEST_F(ArmCounter, CountsEveryInstructionAndMemoryOperationOfALoop)
{
    const WindowCounts d = difference(
        [](std::uint32_t words, std::uint32_t* block) { copyWords(block, block + kBlockWords / 2, words); },
        1000, 3000, blocks[1], blocks[2]);
    EXPECT_EQ(d.insns, 2000u * 4);
    EXPECT_EQ(d.loads, 2000u);
    EXPECT_EQ(d.stores, 2000u);
    EXPECT_EQ(d.loadBytes, 2000u * 4);
    EXPECT_EQ(d.storeBytes, 2000u * 4);
    EXPECT_EQ(d.unaligned, 0u);
}

TEST_F(ArmCounter, CountsTheAccessesThatCoresBeforeArmv6CannotMake)
{
    const WindowCounts words = difference(
        [](std::uint32_t n, std::uint32_t* block) { readWords(bytesInto<std::uint32_t>(block, 2), n); }, 1000,
        3000, blocks[7], blocks[8]);
    EXPECT_EQ(words.unaligned, 2000u);
    const WindowCounts halfwords = difference(
        [](std::uint32_t n, std::uint32_t* block) { storeHalfwords(bytesInto<std::uint16_t>(block, 1), n); },
        1000, 3000, blocks[7], blocks[8]);
    EXPECT_EQ(halfwords.unaligned, 2000u);
}

TEST_F(ArmCounter, ASequentialReadFillsOneLinePerLine)
{
    const std::uint32_t bytes = 32768;
    const WindowCounts d
        = difference([](std::uint32_t words, std::uint32_t* block) { readWords(block, words); }, 1,
            bytes / 4 + 1, blocks[3], blocks[4]);
    EXPECT_EQ(d.caches[kArm920tClass].fills, bytes / 32);
    EXPECT_EQ(d.caches[kCortexA7Class].fills, bytes / 64);
    EXPECT_EQ(d.caches[kArm920tClass].busWrites, 0u);
}

TEST_F(ArmCounter, SequentialStoreMissesMergeALineAtATime)
{
    const std::uint32_t bytes = 32768;
    const WindowCounts d = difference(
        [](std::uint32_t halfwords, std::uint32_t* block) {
            storeHalfwords(reinterpret_cast<std::uint16_t*>(block), halfwords);
        },
        1, bytes / 2 + 1, blocks[5], blocks[6]);
    EXPECT_EQ(d.caches[kArm920tClass].busWrites, bytes / 32);   // the ARM9 cache does not allocate on a store
    EXPECT_EQ(d.caches[kArm920tClass].fills, 0u);
    EXPECT_EQ(d.caches[kCortexA7Class].fills, bytes / 64);   // the Cortex-A cache does
}

}   // namespace
