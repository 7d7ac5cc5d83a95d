#pragma once

// The route of a transpose: which way a block goes, decided once per call
// by chooseRoute (at the end of this file) from the block's shape and the
// family of cores that run the build (families.h). Everything after it only
// follows the route (walk.h).
//
// Words, as this folder uses them:
//
// | word   | what it is                                                           |
// |--------|----------------------------------------------------------------------|
// | block  | what one call transposes: `width` source columns by `height` source |
// |        | rows, as a block turn gets it (a blit's tiles each come down to one) |
// | tile   | the caller's: blit cuts its source into tiles, each a block          |
// | square | the fixed part of a block that a kernel moves through registers:    |
// |        | 2 x 2, 4 x 4, 8 x 8, or a pair of 8 x 8 one below the other          |
// | strip  | a square's columns down a band                                       |
// | band   | the rows whose strips are moved in one pass, left to right           |
// | swath  | the columns whose bands are moved from the top down before the next  |
// |        | swath's                                                              |
// | body   | the columns and rows of a block that whole squares cover             |
// | rim    | the columns and rows around the body                                 |
// | grid   | squares laid from a block's first pixel, the last column and row of  |
// |        | them moved back to end at its edges, overlapping the ones before     |
// | buffer | part of a block on the stack, copied in and transposed out, or      |
// |        | transposed in and copied out                                         |
// | line   | a line of a data cache                                               |

#include "attributes.h"
#include "families.h"

#include <cstdint>

namespace {

// The two halves of a route: which way the block goes, and with which
// squares.
enum class Path : std::uint8_t {
    pixels,   // pixel by pixel, source rows in order: where turned positions coincide, or a side is too
              // short for squares
    small,   // one band of 2 x 2 squares, and the odd column and row
    grid,   // a grid of squares
    bands,   // swaths of bands of squares, with the rims
    buffered,   // blocks of 32 x 32 copied into a 2 KiB buffer on the stack, and a band out of each
    runs,   // tiles of `bandRows` x `swathColumns` transposed into a buffer on the stack by squares
            // taken across the source rows, each of its rows copied out as one run of a destination row
};

enum class Squares : std::uint8_t {
    none,   // pixels
    halfwords,   // 2 x 2, a pixel at a time
    words,   // 2 x 2, words at word boundaries
    wordsAnywhere,   // 2 x 2, words at any even address
    quads,   // 4 x 4 in vectors
    vectors,   // 8 x 8 in vectors
    vectorPairs,   // 8 x 16: two 8 x 8 one below the other (NEON)
};

constexpr const char* kPathNames[] = {"pixels", "small", "grid", "bands", "buffered", "runs"};
constexpr const char* kSquaresNames[] = {
    "none", "halfwords", "words", "wordsAnywhere", "quads", "vectors", "vectorPairs"};

// What the route is decided from: the block's size and how many pixels its
// rows lie apart on either side, whichever way.
struct BlockShape {
    std::uint32_t width, height, dstApart, srcApart;
};

// Four bytes, which a call passes and returns in one register. For the
// runs, the band is the tile's rows and the swath its columns.
struct Route {
    Path path;
    Squares squares;
    std::uint8_t bandRows, swathColumns;

    constexpr bool operator==(const Route& other) const
    {
        return path == other.path && squares == other.squares && bandRows == other.bandRows
            && swathColumns == other.swathColumns;
    }
};

ZR_INLINE constexpr Route route(Path path, Squares squares, std::uint32_t bandRows = 0, std::uint32_t swathColumns = 0)
{
    return {path, squares, std::uint8_t(bandRows), std::uint8_t(swathColumns)};
}

// A block no wider and no taller than this is small: one band and one
// swath, taken with no plan.
constexpr std::uint32_t kSmallColumns = 64, kSmallRows = 32;

// Without vectors, a block of this many pixels or fewer goes pixel by
// pixel: the set-up of its squares would cost more than they save.
constexpr std::uint32_t kFewPixels = 32;

// The widest block whose rows go pixel by pixel by a sequence of moves
// written out once (squares.h); wider ones go by a loop. A power of two.
constexpr std::uint32_t kPixelRowLength = 32;

// The bands and swaths that a plan takes, but for the two below.
constexpr std::uint32_t kBandRows = 32;
constexpr std::uint32_t kSwathColumns = 64;
// NEON's pairs: swaths twice as wide, and a display driver's band of up to
// 64 rows as one band where the caches keep its source rows, since two
// bands would leave part-written lines for each other wherever it starts
// off a destination line.
constexpr std::uint32_t kPairSwathColumns = 128;
constexpr std::uint32_t kTallestPairBand = 64;
// The widest swath where destination rows are not whole lines apart: the
// lines that a band leaves part written in every other row stay cached for
// the band below it in swaths this wide, where those of twice as many rows,
// and the source lines that a band of them reads, do not all stay.
constexpr std::uint32_t kPartLinesSwath = 64;
// x86: bands of 128 rows where destination rows crowd a few sets, each
// visit to a destination row then writing four lines in four sets; tiles of
// 128 x 128 pixels for the runs, a 32 KiB buffer, each destination row of a
// tile written as one run of 256 bytes.
constexpr std::uint32_t kCrowdedBandRows = 128;
constexpr std::uint32_t kRunTileRows = 128, kRunTileColumns = 128;

ZR_INLINE constexpr std::uint32_t squareRows(Squares squares)
{
    return squares == Squares::vectorPairs ? 16 : squares == Squares::vectors ? 8 : squares == Squares::quads ? 4 : 2;
}

// Two positions x * dstStride + y of the transposed block coincide exactly
// when it has two rows or more and they lie closer together than its width.
ZR_INLINE constexpr bool positionsCoincide(const BlockShape& b)
{
    return b.width >= 2 && b.dstApart < b.height;
}

ZR_INLINE constexpr bool isSmall(const BlockShape& b)
{
    return b.width <= kSmallColumns && b.height <= kSmallRows;
}

// ---------------------------------------------------------------------------
// Cores counted for their caches (every family but x86): bands planned so
// that the caches keep what a band and a swath need.

// The tallest band of `squares`, no taller than `Tallest` and halving,
// whose source rows the caches keep, `Slack` times over; 0 where not even
// a square's rows stay. One mask test a height, the heights written out.
template <std::uint32_t Slack, std::uint32_t Tallest>
ZR_INLINE constexpr std::uint32_t tallestKeptBand(const Family& f, Squares squares, std::uint32_t srcBytes)
{
    if constexpr (Tallest < 2)
        return 0;
    else if (Tallest >= squareRows(squares) && cachesKeepRows<Slack * Tallest>(f, srcBytes))
        return Tallest;
    else
        return Tallest > squareRows(squares) ? tallestKeptBand<Slack, Tallest / 2>(f, squares, srcBytes) : 0;
}

// Whether the caches keep the source rows of a band: of a whole band, or
// of the whole block where it is shorter, as a display driver's bands
// often are.
ZR_INLINE constexpr bool bandRowsKept(const Family& f, Squares squares, const BlockShape& b)
{
    const std::uint32_t srcBytes = 2 * b.srcApart;
    return cachesKeepRows<kBandRows>(f, srcBytes)
        || (b.height < kBandRows && b.height <= tallestKeptBand<1, kBandRows / 2>(f, squares, srcBytes));
}

// A band shorter than a whole one: the tallest whose source rows fill at
// most half of the ways of their sets, which leaves the other half to the
// destination lines that the bands complete one after another; where none
// does, the tallest whose rows the caches keep at all.
ZR_INLINE constexpr std::uint32_t shorterBand(const Family& f, Squares squares, const BlockShape& b)
{
    const std::uint32_t srcBytes = 2 * b.srcApart;
    const std::uint32_t roomy = tallestKeptBand<2, kBandRows>(f, squares, srcBytes);
    return roomy != 0 ? roomy : tallestKeptBand<1, kBandRows>(f, squares, srcBytes);
}

// The bands and swaths of a block for the caches:
//
// | the block and the caches                            | route                             |
// |-----------------------------------------------------|-----------------------------------|
// | one band and one swath                              | that band                         |
// | pairs, taller than a band, no taller than 64 rows,  | the block as one band             |
// |   whose source rows the caches keep                 |                                   |
// | no caches, or they keep a band's source rows (or    | whole bands                       |
// |   the block's, where it is shorter)                 |                                   |
// | every cache fills a line on a store miss and keeps  | the tallest shorter band whose    |
// |   a swath's destination rows, but not the band's    | source rows they keep             |
// |   source rows                                       |                                   |
// | none of these, and the stack buffer is on           | the buffer                        |
// | none of these                                       | whole bands                       |
//
// Swaths are at most kPartLinesSwath wide where destination rows are not
// whole lines apart.
ZR_INLINE constexpr Route plannedRoute(const Family& f, Squares squares, const BlockShape& b)
{
    const bool pairs = squares == Squares::vectorPairs;
    const std::uint32_t squaresSwath = pairs ? kPairSwathColumns : kSwathColumns;
    if (b.width <= squaresSwath && b.height <= kBandRows)
        return route(Path::bands, squares, kBandRows, squaresSwath);
    const bool wholeLinesApart = (b.dstApart & (f.linePixels() - 1)) == 0;
    const std::uint32_t swath = wholeLinesApart || squaresSwath < kPartLinesSwath ? squaresSwath : kPartLinesSwath;
    const std::uint32_t srcBytes = 2 * b.srcApart, dstBytes = 2 * b.dstApart;
    if (pairs && b.height > kBandRows && b.height <= kTallestPairBand
        && (!f.dataCache() || cachesKeepRows<kTallestPairBand>(f, srcBytes)))
        return route(Path::bands, squares, kTallestPairBand, swath);
    if (!f.dataCache() || bandRowsKept(f, squares, b))
        return route(Path::bands, squares, kBandRows, swath);
    if (f.writeAllocate()
        && (pairs ? cachesKeepRows<kPairSwathColumns>(f, dstBytes) : cachesKeepRows<kSwathColumns>(f, dstBytes)))
        if (const std::uint32_t rows = shorterBand(f, squares, b); rows != 0)
            return route(Path::bands, squares, rows, swath);
    return route(f.stackBuffer ? Path::buffered : Path::bands, squares, kBandRows, swath);
}

// NEON's pairs, but where the caches keep the rows of a single square's
// bands and not those of a pair's: there single squares go straight, where
// pairs would go through the buffer.
ZR_INLINE constexpr bool singleSquaresStraight(const Family& f, const BlockShape& b)
{
    return f.writeAllocate() && !cachesKeepRows<squareRows(Squares::vectorPairs)>(f, 2 * b.srcApart)
        && plannedRoute(f, Squares::vectors, b).path != Path::buffered;
}

// The 2 x 2 squares of the family's instruction set for the block's pitches.
ZR_INLINE constexpr Squares scalarSquares(const Family& f, const BlockShape& b)
{
    const bool evenPitches = b.dstApart % 2 == 0 && b.srcApart % 2 == 0;
    if (f.scalar == ScalarSquares::halfwordStrips)
        return Squares::halfwords;
    if (f.scalar == ScalarSquares::wordsAnywhere)
        return evenPitches && !f.forSize ? Squares::words : Squares::wordsAnywhere;
    return evenPitches ? Squares::words : Squares::halfwords;
}

// The squares of a small block's one band.
ZR_INLINE constexpr Squares smallSquares(const Family& f)
{
    return f.scalar == ScalarSquares::wordsAnywhere ? Squares::wordsAnywhere : Squares::halfwords;
}

// ---------------------------------------------------------------------------
// x86, timed: where rows lie a multiple of 2 KiB apart, or a few pixels off
// one, a block's rows crowd one or two sets of the level-1 cache, and an
// out-of-order core queues its misses there; rows a multiple of 1 KiB apart
// crowd four.

// Whether rows `apart` pixels apart fall into a level-1 set every
// `Period` bytes, taken to the nearest line.
template <std::uint32_t Period> ZR_INLINE constexpr bool crowdEvery(const Family& f, std::uint32_t apart)
{
    const std::uint32_t lineBytes = 2 * f.linePixels();
    return ((2 * apart + lineBytes / 2) & (Period - 1) & ~(lineBytes - 1)) == 0;
}

// | the rows                                         | route                          |
// |--------------------------------------------------|--------------------------------|
// | source rows crowd two sets or fewer              | runs, with the stack buffer    |
// | destination rows do, and source rows four        | the same                       |
// | destination rows crowd two sets or fewer         | bands of 128 rows              |
// | the rest                                         | bands of 32 rows               |
ZR_INLINE constexpr Route timedRoute(const Family& f, const BlockShape& b)
{
    const bool srcCrowded = crowdEvery<2048>(f, b.srcApart), dstCrowded = crowdEvery<2048>(f, b.dstApart);
    if (f.stackBuffer && (srcCrowded || crowdEvery<4096>(f, b.dstApart) || (dstCrowded && crowdEvery<1024>(f, b.srcApart))))
        return route(Path::runs, Squares::vectors, kRunTileRows, kRunTileColumns);
    return route(Path::bands, Squares::vectors, dstCrowded ? kCrowdedBandRows : kBandRows, kSwathColumns);
}

// ---------------------------------------------------------------------------

// The sides under which a block goes pixel by pixel, by the pixel rows'
// instructions a pixel (families.h) and the squares they would otherwise
// take, where the pixel rows cost less than the squares' set-up and rims;
// 0 for none. Both sides are tested at once, their bits OR'ed, each bound
// being a power of two.
//
// | pixel rows         | squares   | sides under            |
// |--------------------|-----------|------------------------|
// | ARM code, 2        | halfwords | kPixelRowLength (32)   |
// |                    | words     | 16                     |
// |                    | vectors   | 8: four 4 x 4 squares  |
// | Thumb code, 3      | halfwords | 16                     |
// | otherwise          |           | none                   |
ZR_INLINE constexpr std::uint32_t pixelSides(const Family& f)
{
    if (f.pixelMoves == 2)
        return f.vectors ? 8 : f.scalar == ScalarSquares::halfwordStrips ? kPixelRowLength : 16;
    return f.pixelMoves == 3 && f.scalar == ScalarSquares::halfwordStrips ? 16 : 0;
}

// Whether a block goes pixel by pixel: its turned positions coincide, or it
// is too small for squares (pixelSides, and otherwise kFewPixels). The
// tests that settle the fewest pixels come first, since the smallest blocks
// are the ones whose calls their cost shows in; pixel by pixel is right for
// any block, so the product may wrap for a block of 2^32 pixels.
ZR_INLINE constexpr bool goesByPixels(const Family& f, const BlockShape& b)
{
    if ((b.width | b.height) < pixelSides(f))
        return true;
    if (f.vectors)
        return b.width < 4 || b.height < 4 || positionsCoincide(b);
    return b.width * b.height <= kFewPixels || positionsCoincide(b);
}

// Whether a block's route is planned, out of a small block's reach: a
// block that is neither in order, nor small, nor too thin for vectors.
ZR_INLINE constexpr bool routePlanned(const Family& f, const BlockShape& b)
{
    return !goesByPixels(f, b) && !isSmall(b) && !(f.vectors && (b.width < 8 || b.height < 8));
}

// The route of a block, in order:
//
// | the block                                    | route                               |
// |----------------------------------------------|-------------------------------------|
// | turned positions coincide                    | pixels (goesByPixels)               |
// | both sides under pixelSides                  | pixels                              |
// | with vectors: a side under 4                 | pixels                              |
// | without vectors: kFewPixels or fewer         | pixels                              |
// | with vectors: a side under 8                 | a grid of 4 x 4 squares             |
// | small                                        | with vectors, a grid of 8 x 8       |
// |                                              | squares; otherwise small            |
// | x86                                          | timedRoute                          |
// | with NEON's pairs: 16 rows or more, but see  | pairs, planned (plannedRoute)       |
// |   singleSquaresStraight                      |                                     |
// | with vectors                                 | 8 x 8 squares, planned              |
// | the rest                                     | the family's 2 x 2 squares, planned |
ZR_INLINE constexpr Route chooseRoute(const Family& f, const BlockShape& b)
{
    if (goesByPixels(f, b))
        return route(Path::pixels, Squares::none);
    if (f.vectors && (b.width < 8 || b.height < 8))
        return route(Path::grid, Squares::quads);
    if (isSmall(b))
        return f.vectors ? route(Path::grid, Squares::vectors)
                         : route(Path::small, smallSquares(f), kSmallRows, kSmallColumns);
    if (f.timed)
        return timedRoute(f, b);
    if (f.vectorPairs && b.height >= 16 && !singleSquaresStraight(f, b))
        return plannedRoute(f, Squares::vectorPairs, b);
    return plannedRoute(f, f.vectors ? Squares::vectors : scalarSquares(f, b), b);
}

}   // namespace
