// Small hand-worked cases of blit and the block primitives, with the
// destination written out row by row: "." marks a pixel left untouched.

#include "zrBlitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// No source pixel may carry this value, or rows() and untouched() would take a written pixel for
// an unwritten one. The numbers used here stay at 45 or below. 0 could not be the marker, since it
// is a real pixel in k5x3.
constexpr Pixel16 kUntouched = 0xFFFF;

// The 8-bit underlying type is what makes a cast such as ROTATION(257) come out as 1; the tests of
// the low byte rest on it.
static_assert(std::is_same_v<std::underlying_type_t<zrBlitter::ROTATION>, std::uint8_t>);
static_assert(!std::is_default_constructible_v<zrBlitter>);
// The tests below loop over 0 to 3 and cast, so they name the right turns only while these values
// hold.
static_assert(
    zrBlitter::ROT_0 == 0 && zrBlitter::ROT_90 == 1 && zrBlitter::ROT_180 == 2 && zrBlitter::ROT_270 == 3);

// Pixels numbered first, first + 1, ... row by row.
std::vector<Pixel16> numbered(int count, int first)
{
    std::vector<Pixel16> pixels(static_cast<std::size_t>(count));
    // The start value is cast so that the counting itself runs in the pixel type; numbered(15, 0)
    // gives 0 to 14.
    std::iota(pixels.begin(), pixels.end(), Pixel16(first));
    return pixels;
}

// A destination of `size` untouched pixels whose origin lies `origin` pixels in,
// so that rows at negative pitches stay inside it.
struct Destination {
    // Neither argument is checked: the caller picks them so that each row written and shown falls
    // inside. With 24 pixels, origin 16 and pitch -8, three rows start at 16, 8 and 0.
    explicit Destination(int size, int origin = 0)
        : pixels(std::size_t(size), kUntouched)
        , start(origin)
    {
    }
    Pixel16* at() { return pixels.data() + start; }

    // Rows of `columns` pixels, `pitch` apart, as "a b; c d".
    std::string rows(int count, int columns, int pitch) const
    {
        std::string text;
        for (int r = 0; r < count; ++r) {
            for (int c = 0; c < columns; ++c) {
                // The index is summed as a signed number and converted last, because a negative
                // pitch makes r * pitch negative; the sum must still land inside the buffer.
                const Pixel16 p = pixels[std::size_t(start + r * pitch + c)];
                text += (c ? " " : "") + (p == kUntouched ? std::string(".") : std::to_string(p));
            }
            text += r + 1 < count ? "; " : "";
        }
        return text;
    }
    // Looks at the whole buffer, the pixels before the origin included, whereas rows() sees only
    // the part it is asked for.
    bool untouched() const
    {
        return std::all_of(pixels.begin(), pixels.end(), [](Pixel16 p) { return p == kUntouched; });
    }

    std::vector<Pixel16> pixels;
    int start;
};

// A 5 x 3 source numbered from 0, the shape most straight-copy cases use.
const std::vector<Pixel16> k5x3 = numbered(15, 0);

// shownPitch is kept apart from dstPitch because a dstPitch of -1 stands for the packed default
// and is no distance to step by: the 5 x 3 default case shows its rows 5 apart.
struct RowCopyCase {
    const char* name;
    int width, height;
    zrBlitter::ROTATION rotation;
    int dstPitch, dstHeight;
    int size, origin;   // the destination buffer and where dst points into it
    int rows, columns, shownPitch;   // the part of the destination shown
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case type.
void PrintTo(const RowCopyCase& c, std::ostream* out)
{
    *out << c.name;
}

class RowCopy : public ::testing::TestWithParam<RowCopyCase> { };

// The source is the 5 x 3 image numbered from 0, or the same pixels read as 3 x 5.
TEST_P(RowCopy, WritesTheRowsInOrder)
{
    const RowCopyCase& c = GetParam();
    Destination d(c.size, c.origin);
    // The tile size is 0 x 0 on purpose: straight copies and half turns are expected to move the
    // whole source regardless of it.
    zrBlitter::blit(d.at(), k5x3.data(), c.width, c.height, c.rotation, c.dstPitch, c.dstHeight, 0, 0);
    EXPECT_EQ(d.rows(c.rows, c.columns, c.shownPitch), c.expected);
}

// In the overlapping case, rows of 5 land 3 apart, at 0, 3 and 6, and each later row overwrites
// the last two pixels of the one before. Writing them in the opposite order would give 0 1 2 3 4 7
// 8 9 12 13 14 instead. Several cases show one row more than the source has, to prove that nothing
// follows the last one.
const RowCopyCase kRowCopyCases[] = {
    {"DefaultsPackLikeTheSource", 5, 3, zrBlitter::ROT_0, -1, -1, 20, 0, 4, 5, 5,
        "0 1 2 3 4; 5 6 7 8 9; 10 11 12 13 14; . . . . ."},
    {"WiderPitchLeavesTheGapsUntouched", 5, 3, zrBlitter::ROT_0, 8, 3, 32, 0, 4, 8, 8,
        "0 1 2 3 4 . . .; 5 6 7 8 9 . . .; 10 11 12 13 14 . . .; . . . . . . . ."},
    {"OverlappingRowsAreWrittenInIncreasingRowOrder", 5, 3, zrBlitter::ROT_0, 3, 3, 12, 0, 1, 12, 0,
        "0 1 2 5 6 7 10 11 12 13 14 ."},
    {"NegativePitchPutsLaterRowsBeforeTheFirst", 5, 3, zrBlitter::ROT_0, -8, 3, 24, 16, 3, 8, -8,
        "0 1 2 3 4 . . .; 5 6 7 8 9 . . .; 10 11 12 13 14 . . ."},
    // The packed pitch with another height copies row by row: the same 15 pixels.
    {"PackedPitchHeight2", 5, 3, zrBlitter::ROT_0, 5, 2, 20, 0, 4, 5, 5,
        "0 1 2 3 4; 5 6 7 8 9; 10 11 12 13 14; . . . . ."},
    {"PackedPitchHeight7", 5, 3, zrBlitter::ROT_0, 5, 7, 20, 0, 4, 5, 5,
        "0 1 2 3 4; 5 6 7 8 9; 10 11 12 13 14; . . . . ."},
    {"PackedPitchHeight0", 5, 3, zrBlitter::ROT_0, 5, 0, 20, 0, 4, 5, 5,
        "0 1 2 3 4; 5 6 7 8 9; 10 11 12 13 14; . . . . ."},
    {"PackedPitchHeight100", 5, 3, zrBlitter::ROT_0, 5, 100, 20, 0, 4, 5, 5,
        "0 1 2 3 4; 5 6 7 8 9; 10 11 12 13 14; . . . . ."},
    {"HalfTurnWiderPitch", 5, 3, zrBlitter::ROT_180, 8, 3, 24, 0, 3, 8, 8,
        "14 13 12 11 10 . . .; 9 8 7 6 5 . . .; 4 3 2 1 0 . . ."},
    {"HalfTurnDefaultsOnATallSource", 3, 5, zrBlitter::ROT_180, -1, -1, 15, 0, 5, 3, 3,
        "14 13 12; 11 10 9; 8 7 6; 5 4 3; 2 1 0"},
    {"HalfTurnNegativePitch", 3, 5, zrBlitter::ROT_180, -4, 5, 20, 16, 5, 3, -4,
        "14 13 12; 11 10 9; 8 7 6; 5 4 3; 2 1 0"},
};

// The names become part of the test names, so each must be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Examples, RowCopy, ::testing::ValuesIn(kRowCopyCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rotation, OnlyTheLowByteCounts)
{
    const std::vector<Pixel16> src = numbered(24, 1);
    for (int rotation : {0, 1, 2, 3}) {
        // 64 pixels hold either shape at pitch 10: six rows of 4 end at index 53, four rows of 6
        // at index 35.
        Destination direct(64);
        Destination wrapped(64);
        zrBlitter::blit(direct.at(), src.data(), 4, 6, zrBlitter::ROTATION(rotation), 10, 99, 2, 3);
        zrBlitter::blit(wrapped.at(), src.data(), 4, 6, zrBlitter::ROTATION(rotation + 256), 10, 99, 2, 3);
        EXPECT_EQ(wrapped.pixels, direct.pixels) << "rotation " << rotation + 256;
        // Two blits that both wrote nothing would also compare equal, so the direct one must have
        // written something.
        EXPECT_FALSE(direct.untouched());
    }
    // As a byte, -1 is 255, so it repeats the case before it by way of the cast.
    for (int rotation : {4, 5, 255, -1}) {
        Destination d(64);
        zrBlitter::blit(d.at(), src.data(), 4, 6, zrBlitter::ROTATION(rotation), -1, -1, 2, 3);
        EXPECT_TRUE(d.untouched()) << "rotation " << rotation;
    }
}

TEST(Rotation, EmptySourcesWriteNothing)
{
    for (int rotation : {0, 1, 2, 3}) {
        // With 1 x 1 tiles there are no partial tiles to leave out, so only the empty size can
        // explain an untouched destination.
        for (auto [width, height] : {std::pair {0, 3}, {3, 0}, {0, 0}}) {
            for (int pitch : {-1, 8}) {
                Destination d(32);
                zrBlitter::blit(
                    d.at(), k5x3.data(), width, height, zrBlitter::ROTATION(rotation), pitch, 3, 1, 1);
                EXPECT_TRUE(d.untouched()) << rotation << " " << width << "x" << height << " pitch " << pitch;
            }
        }
    }
}

TEST(QuarterTurn, MinusOneInTheHeightResetsThePitch)
{
    const std::vector<Pixel16> src = numbered(24, 1);
    Destination defaults(60);
    // The -1 height discards the given pitch of 10: rows lie 6 apart, the source height. Any other
    // height, such as the 99 below, keeps the pitch and leaves 4 untouched pixels after each row.
    zrBlitter::blit(defaults.at(), src.data(), 4, 6, zrBlitter::ROT_90, 10, -1, 2, 3);
    EXPECT_EQ(defaults.rows(4, 6, 6), "21 17 13 9 5 1; 22 18 14 10 6 2; 23 19 15 11 7 3; 24 20 16 12 8 4");
    Destination given(60);
    zrBlitter::blit(given.at(), src.data(), 4, 6, zrBlitter::ROT_90, 10, 99, 2, 3);
    EXPECT_EQ(given.rows(4, 10, 10),
        "21 17 13 9 5 1 . . . .; 22 18 14 10 6 2 . . . .; 23 19 15 11 7 3 . . . .; 24 20 16 12 8 4 . . . .");
}

struct QuarterTurnCase {
    const char* name;
    int width, height, blockWidth, blockHeight;
    int dstPitch;   // -1 for the defaults
    zrBlitter::ROTATION rotation;
    int rows, columns;   // the part of the destination shown
    const char* expected;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const QuarterTurnCase& c, std::ostream* out)
{
    *out << c.name;
}

class QuarterTurn : public ::testing::TestWithParam<QuarterTurnCase> { };

TEST_P(QuarterTurn, TurnsWholeTilesAnchoredAtTheDestination)
{
    const QuarterTurnCase& c = GetParam();
    const std::vector<Pixel16> src = numbered(c.width * c.height, 1);
    // The default pitch is the source height, because a quarter turn makes columns into rows.
    const int pitch = c.dstPitch == -1 ? c.height : c.dstPitch;
    // Taking the larger of pitch and columns keeps the buffer big enough at pitch 0, where one row
    // of 3 columns gets 6 pixels.
    Destination d(c.rows * std::max(pitch, c.columns) + c.columns);
    // With an explicit pitch the height is 8 merely because it must not be -1, which would bring
    // the default pitch back.
    zrBlitter::blit(d.at(), src.data(), c.width, c.height, c.rotation, c.dstPitch, c.dstPitch == -1 ? -1 : 8,
        c.blockWidth, c.blockHeight);
    EXPECT_EQ(d.rows(c.rows, c.columns, pitch), c.expected);
}

// Whole tiles are turned as if the source ended with them. Of 5 x 3 pixels, 2 x 2 tiles cover 4 x
// 2, so clockwise pixel 1 lands in column 1, where a turn of the full image would put it in column
// 2. At pitch 0, source column 3 (pixels 4 and 8) is what remains in both directions, as the
// column written last.
const QuarterTurnCase kQuarterTurnCases[] = {
    {"TwoTilesClockwise", 4, 2, 2, 2, -1, zrBlitter::ROT_90, 4, 2, "5 1; 6 2; 7 3; 8 4"},
    {"TwoTilesCounterClockwise", 4, 2, 2, 2, -1, zrBlitter::ROT_270, 4, 2, "4 8; 3 7; 2 6; 1 5"},
    {"PartialTilesStayUncopiedClockwise", 5, 3, 2, 2, -1, zrBlitter::ROT_90, 5, 3,
        "6 1 .; 7 2 .; 8 3 .; 9 4 .; . . ."},
    {"PartialTilesStayUncopiedCounterClockwise", 5, 3, 2, 2, -1, zrBlitter::ROT_270, 5, 3,
        "4 9 .; 3 8 .; 2 7 .; 1 6 .; . . ."},
    {"NonSquareTilesClockwise", 6, 4, 3, 2, -1, zrBlitter::ROT_90, 6, 4,
        "19 13 7 1; 20 14 8 2; 21 15 9 3; 22 16 10 4; 23 17 11 5; 24 18 12 6"},
    {"NonSquareTilesCounterClockwise", 6, 4, 3, 2, -1, zrBlitter::ROT_270, 6, 4,
        "6 12 18 24; 5 11 17 23; 4 10 16 22; 3 9 15 21; 2 8 14 20; 1 7 13 19"},
    // With pitch 0 every turned row lands on the same pixels: within a tile the
    // last source row visited wins, and the second tile overwrites the first.
    {"CoincidingTilesClockwise", 4, 2, 2, 2, 0, zrBlitter::ROT_90, 1, 3, "8 4 ."},
    {"CoincidingTilesCounterClockwise", 4, 2, 2, 2, 0, zrBlitter::ROT_270, 1, 3, "4 8 ."},
};

// The prefix matters: it registers these as Examples/QuarterTurn, apart from the plain TEST above
// that uses the suite name QuarterTurn without this fixture.
INSTANTIATE_TEST_SUITE_P(Examples, QuarterTurn, ::testing::ValuesIn(kQuarterTurnCases),
    [](const auto& info) { return std::string(info.param.name); });

// The source is always packed: the test passes blockWidth as the source pitch too. dstPitch is
// unsigned, so a backward step is given as its 32-bit image, 0xFFFFFFF8 for -8.
struct BlockCase {
    const char* name;
    bool clockwise;
    std::vector<Pixel16> source;
    std::uint32_t blockWidth, blockHeight, dstPitch;
    int rows, columns, shownPitch, origin;
    const char* expected;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const BlockCase& c, std::ostream* out)
{
    *out << c.name;
}

class BlockTurn : public ::testing::TestWithParam<BlockCase> { };

TEST_P(BlockTurn, WritesTheTurnedBlock)
{
    const BlockCase& c = GetParam();
    // Origin 24 with pitch -8 puts the three rows at 24, 16 and 8, all inside the 48 pixels.
    Destination d(48, c.origin);
    (c.clockwise ? zrBlitter::rotateBlockCW : zrBlitter::rotateBlockCCW)(
        d.at(), c.dstPitch, c.source.data(), c.blockWidth, c.blockWidth, c.blockHeight);
    EXPECT_EQ(d.rows(c.rows, c.columns, c.shownPitch), c.expected);
}

// Where pixels collide, the results fix the write order: destination columns from left to right,
// each along increasing source x. Clockwise at pitch 1, source row 3 4 goes to positions 0 and 1,
// then row 1 2 to positions 1 and 2, which leaves 3 1 2. Counter-clockwise, row 1 2 goes first, so
// 4 replaces 1 and leaves 2 4 3.
const BlockCase kBlockCases[] = {
    {"ThreeByTwoClockwise", true, {1, 2, 3, 4, 5, 6}, 3, 2, 2, 3, 2, 2, 0, "4 1; 5 2; 6 3"},
    {"ThreeByTwoCounterClockwise", false, {1, 2, 3, 4, 5, 6}, 3, 2, 2, 3, 2, 2, 0, "3 6; 2 5; 1 4"},
    {"PitchOneClockwise", true, {1, 2, 3, 4}, 2, 2, 1, 1, 4, 0, 0, "3 1 2 ."},
    {"PitchOneCounterClockwise", false, {1, 2, 3, 4}, 2, 2, 1, 1, 4, 0, 0, "2 4 3 ."},
    {"PitchZeroClockwise", true, {1, 2, 3, 4}, 2, 2, 0, 1, 3, 0, 0, "4 2 ."},
    {"PitchZeroCounterClockwise", false, {1, 2, 3, 4}, 2, 2, 0, 1, 3, 0, 0, "2 4 ."},
    {"PitchMinusEightClockwise", true, {1, 2, 3, 4, 5, 6}, 3, 2, 0xFFFFFFF8u, 3, 2, -8, 24, "4 1; 5 2; 6 3"},
    {"PitchMinusEightCounterClockwise", false, {1, 2, 3, 4, 5, 6}, 3, 2, 0xFFFFFFF8u, 3, 2, -8, 24,
        "3 6; 2 5; 1 4"},
    {"EmptyWidth", true, {1, 2}, 0, 2, 2, 1, 4, 0, 0, ". . . ."},
    {"EmptyHeight", false, {1, 2}, 2, 0, 2, 1, 4, 0, 0, ". . . ."},
};

INSTANTIATE_TEST_SUITE_P(Examples, BlockTurn, ::testing::ValuesIn(kBlockCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlockTurn, NegativeSourcePitchReadsRowsBackwards)
{
    // Row 1 of the block lies 4 pixels before row 0.
    const std::vector<Pixel16> src = {4, 5, 6, 0, 1, 2, 3};
    Destination d(6);
    // 0xFFFFFFFC is -4 as a 32-bit pitch. The 0 in the source belongs to neither row, so it would
    // show in the result if the step were wrong.
    zrBlitter::rotateBlockCW(d.at(), 2, src.data() + 4, 0xFFFFFFFCu, 3, 2);
    EXPECT_EQ(d.rows(3, 2, 2), "4 1; 5 2; 6 3");
}

TEST(BlockTurn, TurningBackGivesTheBlockAgain)
{
    const std::vector<Pixel16> src = numbered(45, 1);   // 9 x 5
    // Both start as zeros while the source counts from 1, so a pixel that either turn misses makes
    // the comparison fail.
    std::vector<Pixel16> turned(45), back(45);
    zrBlitter::rotateBlockCW(turned.data(), 5, src.data(), 9, 9, 5);
    // The turned block is 5 wide and 9 high, so width, height and both pitches trade places for
    // the way back.
    zrBlitter::rotateBlockCCW(back.data(), 9, turned.data(), 5, 5, 9);
    EXPECT_EQ(back, src);
}

}   // namespace
