// The routes of the transpose for every family of cores, not only this
// build's: the rules of chooseRoute, worked out on any host, against the
// routes that frames, a display driver's bands and a UI's small rectangles
// must take. A change of plan shows here before any count does.

#include "internal/route.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

void PrintTo(const Route& r, std::ostream* out)
{
    *out << kPathNames[int(r.path)] << " of " << kSquaresNames[int(r.squares)] << ", bands " << int(r.bandRows)
         << ", swaths " << int(r.swathColumns);
}

// A block as rotateBlockCW gets it: `width` x `height` source pixels, source
// rows `srcPitch` apart, turned into rows `dstPitch` apart. A whole frame
// turned into a packed destination has the frame's height as dstPitch.
struct Case {
    const char* what;
    const Family& family;
    BlockShape block;
    Route route;
};

constexpr Route R(Path path, Squares squares, std::uint32_t bandRows = 0, std::uint32_t swathColumns = 0)
{
    return route(path, squares, bandRows, swathColumns);
}

using P = Path;
using S = Squares;

const Case kCases[] = {
    // Positions that coincide go pixel by pixel, in order, on every family.
    {"2x2 into rows 1 apart", kArmv5, {2, 2, 1, 2}, R(P::pixels, S::none)},
    {"2x2 into rows 1 apart", kX86, {2, 2, 1, 2}, R(P::pixels, S::none)},
    // Small rectangles: one band of 2 x 2 squares without vectors but for
    // the fewest pixels, which go pixel by pixel, and but for the blocks
    // that the pixel rows take: in ARM code with both sides under 32
    // (halfword squares) or 16 (word squares), in Thumb-1 code under 16;
    // grids with vectors, pixels where a side is under four, or in ARM code
    // both are under eight.
    {"1x1", kArmv5, {1, 1, 480, 1}, R(P::pixels, S::none)},
    {"4x8", kArmv7m, {4, 8, 480, 4}, R(P::pixels, S::none)},
    {"3x11", kArmv7m, {3, 11, 480, 3}, R(P::small, S::wordsAnywhere, 32, 64)},
    {"3x11", kArmv7a, {3, 11, 480, 3}, R(P::pixels, S::none)},
    {"16x11", kArmv7a, {16, 11, 480, 16}, R(P::small, S::wordsAnywhere, 32, 64)},
    {"1x1", kArmv7aNeon, {1, 1, 480, 1}, R(P::pixels, S::none)},
    {"15x15", kArmv6m, {15, 15, 480, 15}, R(P::pixels, S::none)},
    {"16x8", kArmv6m, {16, 8, 480, 16}, R(P::small, S::halfwords, 32, 64)},
    {"14x3", kArmv7m, {14, 3, 480, 14}, R(P::small, S::wordsAnywhere, 32, 64)},
    {"31x17", kArmv4t, {31, 17, 480, 31}, R(P::pixels, S::none)},
    {"31x17", kArmv5, {31, 17, 480, 31}, R(P::pixels, S::none)},
    {"32x17", kArmv5, {32, 17, 480, 32}, R(P::small, S::halfwords, 32, 64)},
    {"31x17", kArmv7a, {31, 17, 480, 31}, R(P::small, S::wordsAnywhere, 32, 64)},
    {"8x8", kArmv7aNeon, {8, 8, 480, 8}, R(P::grid, S::vectors)},
    {"5x5", kX86, {5, 5, 480, 5}, R(P::grid, S::quads)},
    {"5x5", kArmv7aNeon, {5, 5, 480, 5}, R(P::pixels, S::none)},
    {"5x9", kArmv7aNeon, {5, 9, 480, 5}, R(P::grid, S::quads)},
    {"6x200", kArmv7aNeon, {6, 200, 800, 6}, R(P::grid, S::quads)},
    {"3x100", kX86, {3, 100, 800, 3}, R(P::pixels, S::none)},
    // Wider ones are planned: 2 x 2 squares of words where both pitches are
    // even, at any pixel where one is odd, pairs of vectors with NEON.
    {"101x30 into an 800 frame", kArmv5, {101, 30, 800, 101}, R(P::bands, S::halfwords, 32, 64)},
    {"101x30 into an 800 frame", kArmv7a, {101, 30, 800, 101}, R(P::bands, S::wordsAnywhere, 32, 64)},
    {"101x30 into an 800 frame", kArmv7aNeon, {101, 30, 800, 101}, R(P::bands, S::vectorPairs, 32, 128)},
    {"240x12 into an 800 frame", kArmv7aNeon, {240, 12, 800, 240}, R(P::bands, S::vectors, 32, 64)},
    {"272x10 band into a 480 frame", kArmv7m, {272, 10, 480, 272}, R(P::bands, S::words, 32, 64)},
    {"272x10 band into a 480 frame", kX86, {272, 10, 480, 272}, R(P::bands, S::vectors, 32, 64)},
    // Whole frames. 1024 x 600: source rows 2 KiB apart, which the ARM926
    // class's 4 ways cannot keep for a band, so the buffer; the Cortex-A
    // and M7 classes fill lines on a store miss and keep the destination
    // rows, so shorter bands; the ARM920T's 64 ways keep them; cores
    // without a cache take whole bands; x86 takes the runs.
    {"1024x600 frame", kArmv4t, {1024, 600, 600, 1024}, R(P::bands, S::halfwords, 32, 64)},
    {"1024x600 frame", kArmv5, {1024, 600, 600, 1024}, R(P::buffered, S::halfwords, 32, 64)},
    {"1024x600 frame", kArmv7a, {1024, 600, 600, 1024}, R(P::bands, S::words, 4, 64)},
    {"1024x600 frame", kArmv7aNeon, {1024, 600, 600, 1024}, R(P::bands, S::vectors, 8, 64)},
    {"1024x600 frame", kArmv6m, {1024, 600, 600, 1024}, R(P::bands, S::halfwords, 32, 64)},
    {"1024x600 frame", kCortexM7, {1024, 600, 600, 1024}, R(P::bands, S::words, 4, 64)},
    {"1024x600 frame", kX86, {1024, 600, 600, 1024}, R(P::runs, S::vectors, 128, 128)},
    // 1024 x 1024: rows 2 KiB apart on both sides, so the buffer where
    // there is a cache, whatever it fills on a miss.
    {"1024x1024 frame", kArmv7a, {1024, 1024, 1024, 1024}, R(P::buffered, S::words, 32, 64)},
    {"1024x1024 frame", kArmv7aNeon, {1024, 1024, 1024, 1024}, R(P::buffered, S::vectorPairs, 32, 128)},
    {"1024x1024 frame", kArmv7m, {1024, 1024, 1024, 1024}, R(P::bands, S::words, 32, 64)},
    // x86 where only the destination rows crowd a few sets: 2 KiB apart,
    // bands of 128 rows; 4 KiB apart, the runs.
    {"600x1024 frame", kX86, {600, 1024, 1024, 600}, R(P::bands, S::vectors, 128, 64)},
    {"1920x1080 into a 2048 frame", kX86, {1920, 1080, 2048, 1920}, R(P::runs, S::vectors, 128, 128)},
    {"640x480 frame", kX86, {640, 480, 480, 640}, R(P::bands, S::vectors, 32, 64)},
};

TEST(Route, EachBlockTakesItsFamilysRoute)
{
    for (const Case& c : kCases)
        EXPECT_EQ(chooseRoute(c.family, c.block), c.route) << c.what << " on " << c.family.name;
}

// Built without the stack buffer, a block that would go through it takes
// whole bands, and x86's runs give way to bands of 128 rows.
TEST(Route, WithoutTheStackBufferNoBlockGoesThroughIt)
{
    Family armv5 = kArmv5, x86 = kX86;
    armv5.stackBuffer = x86.stackBuffer = false;
    EXPECT_EQ(chooseRoute(armv5, {1024, 600, 600, 1024}), R(P::bands, S::halfwords, 32, 64));
    EXPECT_EQ(chooseRoute(x86, {1920, 1080, 2048, 1920}), R(P::bands, S::vectors, 128, 64));
}

}   // namespace
