#pragma once

// The route of a transpose: which way a block goes, decided once per call
// by chooseRoute from the block's shape and the family of cores that run the
// build (families.h). Everything after it only follows the route (tiles.h).
//
// Words, as this folder uses them:
//
// | word   | what it is                                                           |
// |--------|----------------------------------------------------------------------|
// | block  | what one call transposes: `width` source columns by `height` source |
// |        | rows, as a block turn gets it (a blit's tiles each come down to one) |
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
// | buffer | a block's parts copied onto the stack and transposed out of it       |
// | line   | a line of a data cache                                               |

#include "families.h"

#include <cstdint>

namespace {

// The two kinds of a route: which way the block goes, and with which squares.
enum class Path : std::uint8_t {
    inOrder,   // pixel by pixel in the defined order: turned positions coincide
    small,   // one band of 2 x 2 squares, and the odd column and row
    grid,   // a grid of squares
    bands,   // swaths of bands of squares, with the rims
    buffered,   // parts of the block copied into the stack buffer, and bands out of it
};

enum class Squares : std::uint8_t {
    halfwords,   // 2 x 2, a pixel at a time
    words,   // 2 x 2, words at word boundaries
    wordsAnywhere,   // 2 x 2, words at any even address
    quads,   // 4 x 4 in vectors
    vectors,   // 8 x 8 in vectors
    vectorPairs,   // 8 x 16: two 8 x 8 one below the other (NEON)
};

// What the route is decided from: the block's size and how many pixels its
// rows lie apart on either side, whichever way.
struct BlockShape {
    std::uint32_t width, height, dstApart, srcApart;
};

// Four bytes, which a call passes and returns in one register.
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

ZR_INLINE constexpr Route route(Path path, Squares squares, std::uint32_t bandRows, std::uint32_t swathColumns)
{
    return {path, squares, std::uint8_t(bandRows), std::uint8_t(swathColumns)};
}

// A block no wider and no taller than this is small: one band and one
// swath of 2 x 2 squares, taken with no plan.
constexpr std::uint32_t kSmallColumns = 64, kSmallRows = 32;

// The bands and swaths the squares' strips are written out for.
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

// The tallest band of `squares`, no taller than `Tallest` and halving,
// whose source rows the caches keep, `Slack` times over; 0 where not even
// a square's rows stay. One mask test a height, the heights written out.
template <std::uint32_t Slack, std::uint32_t Tallest>
ZR_INLINE constexpr std::uint32_t tallestKeptBand(const Family& f, Squares squares, std::uint32_t srcBytes)
{
    if constexpr (Tallest < 2)
        return 0;
    else if (Tallest < squareRows(squares))
        return 0;
    else
        return cachesKeepRows<Slack * Tallest>(f, srcBytes) ? Tallest
                                                            : tallestKeptBand<Slack, Tallest / 2>(f, squares, srcBytes);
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

// The bands and swaths of a block taller or wider than one band and swath
// of its squares, planned for the caches:
//
// | the caches                                          | route                             |
// |-----------------------------------------------------|-----------------------------------|
// | keep the source rows of a block of pairs taller     | the block as one band             |
// |   than a band and no taller than 64 rows            |                                   |
// | none, or they keep a band's source rows (or the     | whole bands                       |
// |   block's, where it is shorter)                     |                                   |
// | fill a line on a store miss and keep a swath's      | the tallest shorter band whose    |
// |   destination rows, but not the band's source rows  | source rows they keep             |
// | none of these, or the stack buffer is off           | blocks of 32 x 32 through a 2 KiB |
// |                                                     | buffer on the stack: each source  |
// |                                                     | line read once into it, each      |
// |                                                     | destination line written whole    |
//
// Swaths are at most kPartLinesSwath wide where destination rows are not
// whole lines apart.
ZR_INLINE constexpr Route plannedRoute(const Family& f, Squares squares, const BlockShape& b)
{
    const bool pairs = squares == Squares::vectorPairs;
    const std::uint32_t squaresSwath = pairs ? kPairSwathColumns : kSwathColumns;
    if (b.width <= squaresSwath && b.height <= kBandRows)
        return route(Path::bands, squares, kBandRows, squaresSwath);
    const std::uint32_t swath = (b.dstApart & (f.linePixels() - 1)) == 0 ? squaresSwath
        : squaresSwath < kPartLinesSwath                         ? squaresSwath
                                                                 : kPartLinesSwath;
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
    if (!f.stackBuffer)
        return route(Path::bands, squares, kBandRows, swath);
    return route(Path::buffered, squares, kBandRows, swath);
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
    switch (f.scalar) {
    case ScalarSquares::halfwordStrips:
        return Squares::halfwords;
    case ScalarSquares::wordsAnywhere:
        return evenPitches && !f.forSize ? Squares::words : Squares::wordsAnywhere;
    case ScalarSquares::wordsOrHalfwords:
        return evenPitches ? Squares::words : Squares::halfwords;
    }
    return Squares::halfwords;
}

// The squares of a small block's one band.
ZR_INLINE constexpr Squares smallSquares(const Family& f)
{
    return f.scalar == ScalarSquares::wordsAnywhere ? Squares::wordsAnywhere : Squares::halfwords;
}

// The widest squares that fit a block that is not small: NEON's pairs
// (but see singleSquaresStraight), vectors, or the family's 2 x 2 ones.
ZR_INLINE constexpr Squares widestSquares(const Family& f, const BlockShape& b)
{
    if (f.vectorPairs && b.width >= 8 && b.height >= 16 && !singleSquaresStraight(f, b))
        return Squares::vectorPairs;
    if (f.vectors && b.width >= 8 && b.height >= 8)
        return Squares::vectors;
    return scalarSquares(f, b);
}

// A small block needs no plan: a grid of vector squares where they fit,
// one band of 2 x 2 squares otherwise.
ZR_INLINE constexpr Route smallRoute(const Family& f, const BlockShape& b)
{
    if (f.vectors && b.width >= 8 && b.height >= 8)
        return {Path::grid, Squares::vectors, 0, 0};
    if (f.vectors && b.width >= 4 && b.height >= 4)
        return {Path::grid, Squares::quads, 0, 0};
    return route(Path::small, smallSquares(f), kSmallRows, kSmallColumns);
}

// The route of a block whose positions are all distinct and that is not
// small: the widest squares, planned. Parts of a block turned out of the
// buffer take this route too.
ZR_INLINE constexpr Route distinctRoute(const Family& f, const BlockShape& b)
{
    return plannedRoute(f, widestSquares(f, b), b);
}

// Whether a block's route is planned (the last rule below): whether it
// is neither in order nor small.
ZR_INLINE constexpr bool routePlanned(const BlockShape& b)
{
    return !positionsCoincide(b) && !(b.width <= kSmallColumns && b.height <= kSmallRows);
}

// The route of a block, in order:
//
// | the block                                    | route                               |
// |----------------------------------------------|-------------------------------------|
// | turned positions coincide                    | in order                            |
// | no wider than 64 and no taller than 32       | small (smallRoute)                  |
// | the rest                                     | the widest squares, planned         |
// |                                              | (widestSquares, plannedRoute)       |
ZR_INLINE constexpr Route chooseRoute(const Family& f, const BlockShape& b)
{
    if (positionsCoincide(b))
        return {Path::inOrder, Squares::halfwords, 0, 0};
    if (b.width <= kSmallColumns && b.height <= kSmallRows)
        return smallRoute(f, b);
    return distinctRoute(f, b);
}

}   // namespace
