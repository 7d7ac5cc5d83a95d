// blit, blitRect and both block primitives against the per-pixel model over generated
// geometries, with every buffer inside a guard area: the library must write
// exactly what the model writes, nothing around it, and leave its source as
// it was.

#include "canvas.h"
#include "differential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Runs geometries against the model and reports the first few that differ.
class Failures {
public:
    template <typename Case> void check(const Case& c, bool (*matchesModel)(const Case&))
    {
        ++cases_;
        if (!matchesModel(c) && failed_++ < 8)
            first_ += "  " + c.describe() + "\n";
    }
    void expectNone() const
    {
        EXPECT_EQ(failed_, 0u) << "of " << cases_ << " geometries; the first:\n" << first_;
    }

private:
    std::size_t cases_ = 0;
    std::size_t failed_ = 0;
    std::string first_;
};

// Destination pitches around the turned rectangle's row length `row`:
// exact, wider, narrower (0 included) and negative, each with a height that
// does and one that does not match `rows`, plus both -1 defaults.
std::vector<std::pair<std::int32_t, std::int32_t>> destinationGeometries(std::int32_t row, std::int32_t rows)
{
    return {{-1, -1}, {1000, -1}, {-1, 7}, {row, rows}, {row, rows + 1}, {row + 5, rows}, {row - 1, rows},
        {row / 2, 0}, {0, rows}, {-row - 3, rows}, {-(row / 2) - 2, 100}};
}

// Each destination and source alignment within 8 bytes, every pair of them
// once, with the destination pitch's remainder by 4 taking every value
// against each of the two.
struct Alignment {
    std::int64_t dstShift, srcShift;   // pixels
    std::int32_t pitchExtra;   // pixels past the turned rectangle's row
};

std::vector<Alignment> everyAlignment()
{
    std::vector<Alignment> all;
    for (std::int64_t dst = 0; dst < 4; ++dst)
        for (std::int64_t src = 0; src < 4; ++src)
            all.push_back({dst, src, std::int32_t((dst + src) % 4)});
    return all;
}

TEST(BlitDifferential, MatchesTheModelForEveryRotationAndGeometry)
{
    const std::int32_t sizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 16, 17, 23, 33};
    const std::pair<std::int32_t, std::int32_t> tiles[]
        = {{1, 1}, {2, 2}, {3, 2}, {2, 5}, {4, 4}, {8, 8}, {7, 3}, {16, 1}, {0, 4}, {4, 0}, {-2, 2}};
    const std::uint8_t rotations[] = {0, 1, 2, 3, 4, 5, 255};
    Failures failures;
    for (std::int32_t width : sizes) {
        for (std::int32_t height : sizes) {
            for (std::uint8_t rotation : rotations) {
                const bool quarter = rotation == 1 || rotation == 3;
                const std::int32_t row = quarter ? height : width;
                for (const auto& [dstPitch, dstHeight] :
                    destinationGeometries(row, quarter ? width : height)) {
                    // blitRect's source with a pitch of its own: packed, wider, reversed.
                    for (std::int32_t srcPitch : {width, width + 3, -width - 1})
                        failures.check(RectCase {width, height, rotation, dstPitch, srcPitch}, rectMatchesModel);
                    std::vector<std::pair<std::int32_t, std::int32_t>> tileSizes(
                        std::begin(tiles), std::end(tiles));
                    tileSizes.push_back({width, height});   // the whole source as one tile
                    if (!quarter)
                        tileSizes = {{0, 0}};
                    for (const auto& [blockWidth, blockHeight] : tileSizes) {
                        const BlitCase c {
                            width, height, rotation, dstPitch, dstHeight, blockWidth, blockHeight};
                        failures.check(c, blitMatchesModel);
                    }
                }
            }
        }
    }
    failures.expectNone();
}

// Small rectangles, as UI toolkits flush them: every width and height up to
// 16 at every alignment, into pitches odd and even (the packed one
// included), copied straight and half turned, and turned either way as one
// tile and as several, with and without columns and rows left over; and by
// blitRect from a source whose pitch is as far off packed as the
// destination's.
TEST(BlitDifferential, SmallRectanglesMatchTheModelAtEveryAlignment)
{
    Failures failures;
    for (std::int32_t width = 1; width <= 16; ++width) {
        for (std::int32_t height = 1; height <= 16; ++height) {
            for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
                const bool quarter = rotation == 1 || rotation == 3;
                const std::int32_t row = quarter ? height : width, rows = quarter ? width : height;
                std::vector<std::pair<std::int32_t, std::int32_t>> tileSizes = {{0, 0}};
                if (quarter)
                    tileSizes = {{width, height},
                        {std::max<std::int32_t>(1, width / 2), std::max<std::int32_t>(1, height / 2)}};
                for (const auto& [blockWidth, blockHeight] : tileSizes) {
                    for (const Alignment& a : everyAlignment()) {
                        const BlitCase c {width, height, rotation, row + a.pitchExtra, rows, blockWidth,
                            blockHeight, a.dstShift, a.srcShift};
                        failures.check(c, blitMatchesModel);
                    }
                }
                for (const Alignment& a : everyAlignment()) {
                    const RectCase c {width, height, rotation, row + a.pitchExtra, width + a.pitchExtra,
                        a.dstShift, a.srcShift};
                    failures.check(c, rectMatchesModel);
                }
            }
        }
    }
    failures.expectNone();
}

// Rows of every length up to past two of the longest groups a row moves at
// once (32 pixels), so that every count of words and pixels left after them
// shows, at every alignment, straight and half turned; through blitRect from
// sources whose rows lie further apart, forwards and backwards.
TEST(BlitDifferential, RowsOfEveryLengthMatchTheModelAtEveryAlignment)
{
    Failures failures;
    for (std::int32_t width = 1; width <= 72; ++width) {
        for (std::uint8_t rotation : {0, 2}) {
            for (const Alignment& a : everyAlignment()) {
                const std::int32_t dstPitch = width + a.pitchExtra + 1;
                failures.check(BlitCase {width, 3, rotation, dstPitch, 3, 0, 0, a.dstShift, a.srcShift},
                    blitMatchesModel);
                for (std::int32_t srcPitch : {width + a.pitchExtra + 2, -width - a.pitchExtra})
                    failures.check(RectCase {width, 3, rotation, dstPitch, srcPitch, a.dstShift, a.srcShift},
                        rectMatchesModel);
            }
        }
    }
    failures.expectNone();
}

TEST(BlitDifferential, NegativeSizesTouchNothing)
{
    for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
        for (const auto& [width, height] : {std::pair {-1, 4}, {4, -1}, {-3, -5}, {-2147483647 - 1, 3}}) {
            // An explicit destination, and the -1 defaults, which a negative
            // size must not turn into a packed destination of that size.
            for (const auto& [dstPitch, dstHeight] : {std::pair {4, 4}, {-1, -1}, {-1, 4}, {4, -1}}) {
                const Canvas untouched(8, 8, 8, 2, 24);
                Canvas dst = untouched;
                const Canvas source(8, 8, 8, 1, 0);
                zrBlitter::blit(dst.origin(), source.origin(), width, height, zrBlitter::ROTATION(rotation),
                    dstPitch, dstHeight, 2, 2);
                EXPECT_TRUE(dst == untouched)
                    << BlitCase {width, height, rotation, dstPitch, dstHeight, 2, 2}.describe();
                zrBlitter::blitRect(dst.origin(), dstPitch, source.origin(), 8, width, height,
                    zrBlitter::ROTATION(rotation));
                EXPECT_TRUE(dst == untouched) << RectCase {width, height, rotation, dstPitch, 8}.describe();
            }
        }
    }
}

TEST(BlockDifferential, MatchesTheModelForEveryShapeAndPitch)
{
    // Every width up to 34 covers each remainder of an eight-fold unrolled
    // row copy; the larger ones cover several groups of eight.
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t n = 0; n <= 34; ++n)
        sizes.push_back(n);
    sizes.insert(sizes.end(), {40, 47, 48, 49, 63, 64, 65});
    Failures failures;
    for (bool clockwise : {true, false}) {
        for (std::uint32_t blockWidth : sizes) {
            for (std::uint32_t blockHeight : sizes) {
                // Signed pitches, passed on as their unsigned 32-bit images.
                // int, as the literals below: std::int32_t is long on some targets.
                const int h = int(blockHeight), w = int(blockWidth);
                for (std::int32_t dstPitch : {h, h + 3, h - 1, 1, 0, -h, -h - 2, -8}) {
                    for (std::int32_t srcPitch : {w, w + 2, -w - 1}) {
                        const BlockCase c {clockwise, std::uint32_t(dstPitch), std::uint32_t(srcPitch),
                            blockWidth, blockHeight};
                        failures.check(c, blockMatchesModel);
                    }
                }
            }
        }
    }
    failures.expectNone();
}

// Small blocks at every alignment of either side, into pitches odd and
// even, from sources packed and one pixel wider.
TEST(BlockDifferential, SmallBlocksMatchTheModelAtEveryAlignment)
{
    Failures failures;
    for (bool clockwise : {true, false}) {
        for (std::uint32_t blockWidth = 1; blockWidth <= 16; ++blockWidth) {
            for (std::uint32_t blockHeight = 1; blockHeight <= 16; ++blockHeight) {
                for (const Alignment& a : everyAlignment()) {
                    for (std::uint32_t srcPitch : {blockWidth, blockWidth + 1}) {
                        const BlockCase c {clockwise, blockHeight + std::uint32_t(a.pitchExtra), srcPitch,
                            blockWidth, blockHeight, a.dstShift, a.srcShift};
                        failures.check(c, blockMatchesModel);
                    }
                }
            }
        }
    }
    failures.expectNone();
}

// Blocks that span several register squares and cache tiles, with edges
// that whole squares do not cover, at odd addresses and odd pitches, and
// pitches on both sides of where turned positions start to coincide.
TEST(BlockDifferential, FastPathsMatchTheModelAtEveryAlignment)
{
    const std::uint32_t sizes[] = {7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 97, 137};
    const std::pair<std::int64_t, std::int64_t> shifts[] = {{0, 0}, {1, 3}, {5, 2}};
    Failures failures;
    for (bool clockwise : {true, false}) {
        for (std::uint32_t blockWidth : sizes) {
            for (std::uint32_t blockHeight : sizes) {
                const int h = int(blockHeight), w = int(blockWidth);
                for (std::int32_t dstPitch : {h, h + 1, h + 7, h - 1, -h, -h - 5, -h + 1}) {
                    for (std::int32_t srcPitch : {w, w + 1, -w - 3}) {
                        for (const auto& [dstShift, srcShift] : shifts) {
                            const BlockCase c {clockwise, std::uint32_t(dstPitch), std::uint32_t(srcPitch),
                                blockWidth, blockHeight, dstShift, srcShift};
                            failures.check(c, blockMatchesModel);
                        }
                    }
                }
            }
        }
    }
    failures.expectNone();
}

// Pitches that put rows into few cache sets, as framebuffers 512, 1024 and
// 2048 pixels wide do (rows of 1, 2 and 4 KiB, forwards and backwards, and
// of 6 KiB, and packed sources beside them), for which the turns take
// shorter bands, bands of 128 rows or go through a buffer: blocks of a
// display driver's band, no taller than a band, a buffered block or a
// tallest band, and taller ones, bands, buffered blocks and x86's tiles of
// 128 x 128 whole and in part, the rows and columns that whole blocks leave,
// into destinations packed, reversed and 512, 1024, 1025 and 2048 pixels
// wide (where swaths are cut narrower), on and off the lines of either
// side.
TEST(BlockDifferential, PitchesThatCrowdCacheSetsMatchTheModel)
{
    Failures failures;
    for (bool clockwise : {true, false}) {
        for (std::uint32_t blockWidth : {40u, 296u}) {
            for (std::uint32_t blockHeight : {20u, 32u, 48u, 64u, 97u, 112u, 264u}) {
                const int h = int(blockHeight), w = int(blockWidth);
                // Multiples of 512 pixels, and pitches a pixel off them, whose
                // rows crowd the same sets for many rows, at either place in a
                // word every other row.
                for (std::int32_t srcPitch : {w, 512, 1024, 2048, -2048, 3072, 2049, -1023}) {
                    for (std::int32_t dstPitch : {h, -h - 1, 512, 1024, 1025, 2048, -2047}) {
                        for (const auto& [dstShift, srcShift] : {std::pair {0, 0}, {4, 3}}) {
                            const BlockCase c {clockwise, std::uint32_t(dstPitch), std::uint32_t(srcPitch),
                                blockWidth, blockHeight, dstShift, srcShift};
                            failures.check(c, blockMatchesModel);
                        }
                    }
                }
            }
        }
    }
    failures.expectNone();
}

// Quarter-turn blits of images larger than a cache tile, with tiles that do
// and do not divide them, and destination pitches just below and at the
// covered height, where turned positions start or stop coinciding.
TEST(BlitDifferential, QuarterTurnsOfLargerImagesMatchTheModel)
{
    const std::int32_t sizes[] = {40, 71, 137};
    const std::pair<std::int32_t, std::int32_t> tiles[] = {{8, 8}, {7, 5}, {64, 64}, {1, 3}, {16, 40}};
    Failures failures;
    for (std::int32_t width : sizes) {
        for (std::int32_t height : sizes) {
            for (std::uint8_t rotation : {1, 3}) {
                for (const auto& [blockWidth, blockHeight] : tiles) {
                    const std::int32_t covered = height / blockHeight * blockHeight;
                    for (const auto& [dstPitch, dstHeight] : {std::pair {-1, -1}, {covered - 1, 0},
                             {covered, 0}, {covered + 9, 0}, {-covered, 0}, {-covered + 1, 0}, {3, 0}}) {
                        const BlitCase c {
                            width, height, rotation, dstPitch, dstHeight, blockWidth, blockHeight};
                        failures.check(c, blitMatchesModel);
                    }
                }
            }
        }
    }
    failures.expectNone();
}

}   // namespace
