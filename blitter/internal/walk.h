#pragma once

// The transpose dst[x * dstStride + y] = src[y * srcStride + x], with signed
// strides, that both quarter turns come down to: each block follows the
// route that chooseRoute (route.h) gives it, and the functions here only
// carry it out. transposeBlock, at the end of this file, is the entry.
//
// | path     | code                                                                 |
// |----------|----------------------------------------------------------------------|
// | pixels   | transposePixels: a loop over the source rows in order                |
// | small    | transposeSmall: one band of 2 x 2 squares, and the odd column and    |
// |          | row                                                                  |
// | grid     | transposeGrid: squares on a grid, column by column                  |
// | bands    | walkBands: swath by swath, each from the top down, band by band,    |
// |          | each band strip by strip (transposeBand), the rims in the same pass |
// | buffered | transposeThroughBuffer: each block of 32 x 32 copied into the       |
// |          | buffer, then one band of it out                                      |
// | runs     | transposeThroughRunBuffer: each tile transposed into the buffer,     |
// |          | then each of its rows copied out as one run                          |

#include "route.h"
#include "runs.h"
#include "squares.h"

#include <algorithm>
#if defined(ZR_TRACE_ROUTES)
#include <cstdio>
#endif

namespace {

// A block to transpose: `width` source columns by `height` source rows.
struct Block {
    Pixel16* dst;
    Stride dstStride;
    const Pixel16* src;
    Stride srcStride;
    std::uint32_t width, height;

    // The `columns` x `rows` pixels from source column x and row y on.
    Block part(std::uint32_t x, std::uint32_t y, std::uint32_t columns, std::uint32_t rows) const
    {
        return {dst + Stride(x) * dstStride + y, dstStride, src + Stride(y) * srcStride + x, srcStride, columns,
            rows};
    }
};

// dst[i * dstStep] = src[i * srcStep] for i < count: a source column into a
// destination row, or a source row into a destination column.
ZR_INLINE void copyStrided(Pixel16* dst, Stride dstStep, const Pixel16* src, Stride srcStep, std::uint32_t count)
{
    Stride d = 0, s = 0;
    for (std::uint32_t i = 0; i < count; ++i, d += dstStep, s += srcStep)
        dst[d] = src[s];
}

// Source column x of the block into destination row x.
ZR_INLINE void copyColumn(const Block& b, std::uint32_t x)
{
    copyStrided(b.dst + Stride(x) * b.dstStride, 1, b.src + x, b.srcStride, b.height);
}

// Source columns [x, x + columns) of source row y into destination column y.
ZR_INLINE void copyRow(const Block& b, std::uint32_t x, std::uint32_t columns, std::uint32_t y)
{
    copyStrided(b.dst + Stride(x) * b.dstStride + y, b.dstStride, b.src + Stride(y) * b.srcStride + x, 1, columns);
}

// ---------------------------------------------------------------------------
// Bands.

// The tallest band that a route gives the squares of Kind.
template <class Kind> constexpr std::uint32_t tallestBand()
{
    if (Kind::kSquares == Squares::quads)
        return Kind::kRows;   // only rims, of one square
    if (Kind::kSquares == Squares::vectorPairs)
        return kTallestPairBand;
    if (Kind::kSquares == Squares::vectors && kBuildFamily.timed)
        return kCrowdedBandRows;
    return kBandRows;
}

// How many squares of a strip the compiler may work out the addresses of
// ahead: it holds one per source row, and spills them past what the
// registers take. Twelve at -Os on 32-bit ARM, and any number where it steps
// the pointer itself.
constexpr std::size_t kSquaresAddressedAhead = kOptimizedForSize ? 12 : SIZE_MAX;

// Square K of a strip of N, and the step of the source pointer down to the
// next: each square done before the next is loaded, so that its data and
// the pointers stay in registers. The pointer is kept opaque to the
// compiler where the strip has more squares than kSquaresAddressedAhead.
template <class Kind, std::size_t K, std::size_t N>
ZR_INLINE void squareOfStrip(Pixel16* dst, Stride dstStride, const Pixel16*& src, Stride srcStride)
{
    Kind::square(dst + K * Kind::kRows, dstStride, src, srcStride);
    if constexpr (K + 1 < N) {
        src += Stride(Kind::kRows) * srcStride;
        if constexpr (N > kSquaresAddressedAhead)
            launder(src);
    }
}

// One band of N squares, N known, and a SrcStride other than 0 the source's
// pitch where it is known too: the buffer's, whose rows' offsets then
// become constants. One function per height, without a loop around the
// strip's squares, so that the compiler keeps their addressing in registers
// instead of an induction variable per source row.
template <class Kind, std::size_t N, Stride SrcStride>
__attribute__((noinline)) void transposeFixedBand(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns)
{
    if constexpr (SrcStride != 0)
        srcStride = SrcStride;
    const Stride dstStripRows = Stride(Kind::kColumns) * dstStride;
    Stride dstStrip = 0;
    for (std::uint32_t x = 0; x < columns; x += Kind::kColumns, dstStrip += dstStripRows) {
        const Pixel16* s = src + x;
        unrolled([&](auto k) ZR_INLINE_LAMBDA { squareOfStrip<Kind, k, N>(dst + dstStrip, dstStride, s, srcStride); },
            std::make_index_sequence<N>());
    }
}

template <std::size_t K> using At = std::integral_constant<std::size_t, K>;

// The squares of a strip from square First on, of the kMostSquares that
// the sequence of Kind has: one case of a switch a square skipped, each
// falling through to the next, so that one function serves every height.
// The destination pointer is the strip's, moved back by the squares
// skipped.
template <class Kind>
ZR_INLINE void stripFrom(
    std::uint32_t skipped, Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
{
    constexpr std::size_t kMost = tallestBand<Kind>() / Kind::kRows;
    static_assert(kMost <= 16, "a case a square");
    const auto square = [&](auto k) ZR_INLINE_LAMBDA {
        if constexpr (k < kMost)
            squareOfStrip<Kind, k, kMost>(dst, dstStride, src, srcStride);
    };
    switch (skipped) {
    case 0: square(At<0> {}); [[fallthrough]];
    case 1: square(At<1> {}); [[fallthrough]];
    case 2: square(At<2> {}); [[fallthrough]];
    case 3: square(At<3> {}); [[fallthrough]];
    case 4: square(At<4> {}); [[fallthrough]];
    case 5: square(At<5> {}); [[fallthrough]];
    case 6: square(At<6> {}); [[fallthrough]];
    case 7: square(At<7> {}); [[fallthrough]];
    case 8: square(At<8> {}); [[fallthrough]];
    case 9: square(At<9> {}); [[fallthrough]];
    case 10: square(At<10> {}); [[fallthrough]];
    case 11: square(At<11> {}); [[fallthrough]];
    case 12: square(At<12> {}); [[fallthrough]];
    case 13: square(At<13> {}); [[fallthrough]];
    case 14: square(At<14> {}); [[fallthrough]];
    case 15: square(At<15> {}); break;
    default: __builtin_unreachable();
    }
}

// The band function of each height up to Kind's tallest, of Fixed N
// squares, picked from a table rather than by a switch, which Thumb-1
// builds lower to a call of a libgcc helper.
using FixedBand = void (*)(Pixel16*, Stride, const Pixel16*, Stride, std::uint32_t);
template <class Kind, class Heights> struct FixedBands;
template <class Kind, std::size_t... H> struct FixedBands<Kind, std::index_sequence<H...>> {
    static constexpr FixedBand kOfSquares[] = {transposeFixedBand<Kind, H + 1, 0>...};
};

// The strips of a kind in C++ are written out for each height where a band
// has at most this many squares (vector squares and pairs, in bands of up
// to 32 and 64 rows), so that the compiler keeps each height's addressing
// in registers; taller bands take one sequence entered by a switch, which
// costs a jump a strip.
constexpr std::uint32_t kMostFixedBands = 4;

// One band of a kind whose strips are one sequence entered by a switch.
template <class Kind>
__attribute__((noinline)) void transposeBandFrom(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns, std::uint32_t squares)
{
    const std::uint32_t skipped = tallestBand<Kind>() / Kind::kRows - squares;
    const Stride back = Stride(skipped) * Kind::kRows;   // the squares skipped, along a destination row
    const Stride dstStripRows = Stride(Kind::kColumns) * dstStride;
    Stride dstStrip = -back;
    for (std::uint32_t x = 0; x < columns; x += Kind::kColumns, dstStrip += dstStripRows)
        stripFrom<Kind>(skipped, dst + dstStrip, dstStride, src + x, srcStride);
}

// One band: `columns` source columns by `squares` squares of rows, strip by
// strip: by the kind's strips in assembly where it has them, by the
// function of the band's height, or by one sequence entered by a switch.
// Each is a call of its own.
template <class Kind>
ZR_INLINE void transposeBand(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns, std::uint32_t squares)
{
    constexpr std::uint32_t kMost = tallestBand<Kind>() / Kind::kRows;
    if constexpr (Kind::kStripsInAssembly)
        Kind::strips(dst, dstStride, src, srcStride, columns, squares);
    else if constexpr (kMost <= kMostFixedBands)
        FixedBands<Kind, std::make_index_sequence<kMost>>::kOfSquares[squares - 1](dst, dstStride, src, srcStride,
            columns);
    else
        transposeBandFrom<Kind>(dst, dstStride, src, srcStride, columns, squares);
}

// Source columns [x, x + columns) by rows [y, y + rows) of the block, rows
// a multiple of the kind's and no more than its tallest band.
template <class Kind>
ZR_INLINE void transposeBandAt(
    const Block& b, std::uint32_t x, std::uint32_t columns, std::uint32_t y, std::uint32_t rows)
{
    transposeBand<Kind>(b.dst + Stride(x) * b.dstStride + y, b.dstStride, b.src + Stride(y) * b.srcStride + x,
        b.srcStride, columns, rows / Kind::kRows);
}

// ---------------------------------------------------------------------------
// Ranges of columns and rows, cut where lines start.

// Where the first of a run of ranges from `begin` ends: at the first
// boundary of `boundary` pixels of `base` after `begin`, where a whole
// number of `Granularity` pixels reaches it; `period` pixels on otherwise
// (`begin` on a boundary, or off the units that reach one, where a shorter
// first range would only add a range). `boundary` and `Granularity` are
// powers of two, the boundary no smaller, so that masks do the arithmetic.
template <std::uint32_t Granularity>
std::uint32_t firstRangeEnd(const Pixel16* base, std::uint32_t begin, std::uint32_t boundary, std::uint32_t period)
{
    static_assert((Granularity & (Granularity - 1)) == 0, "a power of two");
    const std::uint32_t past = std::uint32_t(pixelIndex(base) + begin) & (boundary - 1);
    const std::uint32_t toBoundary = boundary - past;
    const bool reached = past != 0 && (toBoundary & (Granularity - 1)) == 0;
    return begin + (reached ? toBoundary : period);
}

// Ranges from `begin` to `end`: the first up to `firstEnd`, the others
// `length` long, the last cut short at `end`.
struct Ranges {
    std::uint32_t begin, firstEnd, end, length;
};

// Calls f(begin, count) for each range in order.
template <typename F> ZR_INLINE void forEachRange(const Ranges& ranges, F f)
{
    for (std::uint32_t begin = ranges.begin, end = ranges.firstEnd; begin < ranges.end;
         begin = end, end += ranges.length)
        f(begin, (end < ranges.end ? end : ranges.end) - begin);
}

// The same ranges, but the first and the last made `length` long where they
// would be cut to half of it or more, overlapping their neighbours: where a
// whole range is cheaper than a cut one, as a whole block of the buffer is.
// A run no longer than `length` is one range.
template <typename F> ZR_INLINE void forEachRangeWidened(const Ranges& ranges, F f)
{
    const std::uint32_t begin = ranges.begin, end = ranges.end, length = ranges.length;
    if (end - begin <= length) {
        f(begin, end - begin);
        return;
    }
    const auto widened = [&](std::uint32_t count) ZR_INLINE_LAMBDA { return count >= length / 2 ? length : count; };
    f(begin, widened(ranges.firstEnd - begin));
    std::uint32_t at = ranges.firstEnd;
    for (; at + length <= end; at += length)
        f(at, length);
    if (at < end) {
        const std::uint32_t last = widened(end - at);
        f(end - last, last);
    }
}

// ---------------------------------------------------------------------------
// The walk: swaths of bands, and the rims around the body.

// The bands and swath width of a walk.
struct Plan {
    std::uint32_t bandRows, swathColumns;
};

// Where bands start: on multiples of the largest power of two of pixels
// that is no more than the band or a destination line, so that bands split
// destination lines alike and a band of a line's height fills whole ones.
constexpr std::uint32_t bandBoundary(std::uint32_t bandRows)
{
    std::uint32_t boundary = kBuildFamily.linePixels();
    while (boundary > bandRows)
        boundary /= 2;
    return boundary;
}

// The columns and rows of a block that the kind's squares take.
struct Body {
    Range columns, rows;
};
template <class Kind> ZR_INLINE Body bodyOf(const Block& b)
{
    return {Kind::bodyColumns(b.src, b.width), Kind::bodyRows(b.dst, b.height)};
}

// The smaller squares that a rim of rows takes where it is no taller than
// they are: with NEON, single vector squares for pairs, and 4 x 4 squares
// side by side for single ones; the kind's own otherwise.
template <class Kind> struct RimSquares {
    using type = Kind;
};
#if defined(__ARM_NEON)
template <> struct RimSquares<VectorSquarePairs> {
    using type = VectorSquares;
};
template <> struct RimSquares<VectorSquares> {
    using type = SideBySideQuads;
};
#endif

// A rim of `rimRows` rows at the top or the bottom of the block, in source
// columns [x, x + columns): one band of the smallest squares, down the
// kind's rim squares, that are as tall, reaching over the body's first or
// last rows.
template <class Kind>
ZR_INLINE void transposeRim(
    const Block& b, std::uint32_t x, std::uint32_t columns, std::uint32_t rimRows, bool top)
{
    using Rim = typename RimSquares<Kind>::type;
    if constexpr (!std::is_same_v<Rim, Kind>)
        if (rimRows <= Rim::kRows) {
            transposeRim<Rim>(b, x, columns, rimRows, top);
            return;
        }
    transposeBandAt<Kind>(b, x, columns, top ? 0 : b.height - Kind::kRows, Kind::kRows);
}

// The rows above and below the body's, in source columns [x, x + columns):
// single pixels, or with vectors squares that reach over the body's first
// or last rows.
template <class Kind>
ZR_INLINE void transposeRimRows(const Block& b, const Range& rows, std::uint32_t x, std::uint32_t columns)
{
    if constexpr (Kind::kOverlappingRims) {
        if (rows.begin > 0)
            transposeRim<Kind>(b, x, columns, rows.begin, true);
        if (rows.end < b.height)
            transposeRim<Kind>(b, x, columns, b.height - rows.end, false);
    } else {
        for (std::uint32_t y = 0; y < rows.begin; ++y)
            copyRow(b, x, columns, y);
        for (std::uint32_t y = rows.end; y < b.height; ++y)
            copyRow(b, x, columns, y);
    }
}

// Asks for `count` lines, `step` pixels apart from `first` on, ahead of
// their loads and stores. On 32-bit ARM from ARMv5TE on, four a turn in
// assembly, at register offsets of one, two and three steps from one
// pointer: seven instructions for four lines, where GCC's own loops spend
// four a line at -O2 and -Os.
ZR_INLINE void fetchLines(const Pixel16* first, Stride step, std::uint32_t count)
{
#if defined(__arm__) && ZR_CAN_PREFETCH
    if (std::uint32_t quads = count / 4; quads != 0) {
        const Stride bytes = step * Stride(sizeof(Pixel16));
        asm volatile("1:\n\t"
                     "pld [%[at]]\n\t"
                     "pld [%[at], %[bytes]]\n\t"
                     "pld [%[at], %[bytes], lsl #1]\n\t"
                     "pld [%[at], %[threeSteps]]\n\t"
                     "add %[at], %[at], %[bytes], lsl #2\n\t"
                     "subs %[quads], %[quads], #1\n\t"
                     "bne 1b"
                     : [at] "+r"(first), [quads] "+r"(quads)
                     : [bytes] "r"(bytes), [threeSteps] "r"(3 * bytes)
                     : "cc");
        count %= 4;
    }
#endif
    for (; count != 0; --count, first += step)
        __builtin_prefetch(first);
}

// The fewest source rows whose lines a walk asks for at once.
constexpr std::uint32_t kFetchedRows = 16;

// The source lines of the part of rows [y, y + rows) and columns
// [x, x + columns), asked for ahead of it: a line of each row for each
// line's width of columns.
ZR_INLINE void fetchSource(const Block& b, std::uint32_t x, std::uint32_t columns, std::uint32_t y, std::uint32_t rows)
{
    const std::uint32_t line = kBuildFamily.linePixels();
    for (std::uint32_t c = 0; c < columns; c += line)
        fetchLines(b.src + Stride(y) * b.srcStride + x + c, b.srcStride, rows);
}

// The destination lines that the same part starts, where it is at least a
// line tall: each destination row's last, which a store would otherwise
// wait for. Asked for by the buffer's blocks, which write whole lines; the
// bands leave theirs to the stores, as many instructions again for what
// the cycle models gain on NEON's tallest bands alone.
ZR_INLINE void fetchDestination(
    const Block& b, std::uint32_t x, std::uint32_t columns, std::uint32_t y, std::uint32_t rows)
{
    fetchLines(b.dst + Stride(x) * b.dstStride + y + rows - 1, b.dstStride, columns);
}

// Source columns [x, x + columns) of the body's rows, band by band from the
// top, bands after the first starting on destination lines, with the rim
// rows above and below them.
template <class Kind>
void walkSwath(const Block& b, const Range& rows, std::uint32_t bandRows, std::uint32_t x, std::uint32_t columns)
{
    transposeRimRows<Kind>(b, rows, x, columns);
    const std::uint32_t height = rows.end - rows.begin;
    if (height <= bandRows) {
        if (height != 0)
            transposeBandAt<Kind>(b, x, columns, rows.begin, height);
        return;
    }
    const Ranges bands {rows.begin, firstRangeEnd<Kind::kRows>(b.dst, rows.begin, bandBoundary(bandRows), bandRows),
        rows.end, bandRows};
    // The rows whose lines are asked for ahead, at least kFetchedRows at a
    // time, so that thin bands do not each pay for the asking.
    std::uint32_t fetched = bands.firstEnd;
    forEachRange(bands, [&](std::uint32_t y, std::uint32_t bandRows) ZR_INLINE_LAMBDA {
        if (kFetchAhead && y + bandRows >= fetched && fetched < rows.end) {
            const std::uint32_t count = std::min(std::max(bandRows, kFetchedRows), rows.end - fetched);
            fetchSource(b, x, columns, fetched, count);
            fetched += count;
        }
        transposeBandAt<Kind>(b, x, columns, y, bandRows);
    });
}

// The body's columns swath by swath, swaths after the first starting on
// source lines so that no two read the same line.
template <class Kind> ZR_INLINE void walkSwaths(const Block& b, const Body& body, const Plan& plan)
{
    const std::uint32_t width = body.columns.end - body.columns.begin;
    if (width <= plan.swathColumns) {
        if (width != 0)
            walkSwath<Kind>(b, body.rows, plan.bandRows, body.columns.begin, width);
        return;
    }
    const Ranges swaths {body.columns.begin,
        firstRangeEnd<Kind::kColumns>(b.src, body.columns.begin, kBuildFamily.linePixels(), plan.swathColumns),
        body.columns.end, plan.swathColumns};
    forEachRange(swaths, [&](std::uint32_t x, std::uint32_t columns)
                             ZR_INLINE_LAMBDA { walkSwath<Kind>(b, body.rows, plan.bandRows, x, columns); });
}

// The block's body swath by swath, and the rim columns either side: single
// pixels, or with vectors one more swath a square wide.
template <class Kind>
__attribute__((noinline)) void walkBands(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t width, std::uint32_t height, std::uint32_t bandRows, std::uint32_t swathColumns)
{
    const Block b {dst, dstStride, src, srcStride, width, height};
    const Plan plan {bandRows, swathColumns};
    const Body body = bodyOf<Kind>(b);
    if constexpr (Kind::kOverlappingRims) {
        if (body.columns.begin > 0)
            walkSwath<Kind>(b, body.rows, plan.bandRows, 0, Kind::kColumns);
        walkSwaths<Kind>(b, body, plan);
        if (body.columns.end < b.width)
            walkSwath<Kind>(b, body.rows, plan.bandRows, b.width - Kind::kColumns, Kind::kColumns);
    } else {
        for (std::uint32_t x = 0; x < body.columns.begin; ++x)
            copyColumn(b, x);
        walkSwaths<Kind>(b, body, plan);
        for (std::uint32_t x = body.columns.end; x < b.width; ++x)
            copyColumn(b, x);
    }
}

// ---------------------------------------------------------------------------
// Small blocks, grids and pixels.

// 2 x 2 squares at any pixel, for small blocks (see squares.h).
using SmallSquares = std::conditional_t<kUnalignedWords, WordSquaresAnywhere, HalfwordSquares>;

// A block within one band and one swath of 2 x 2 squares, in squares that
// start at its first pixel: one band of them, and its last column and row
// where its width and height are odd. No plan, and the least set-up.
template <class Kind>
__attribute__((noinline)) void transposeSmall(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    const Block b {dst, dstStride, src, srcStride, width, height};
    const std::uint32_t columns = b.width / 2 * 2, rows = b.height / 2 * 2;
    if (columns != b.width)
        copyColumn(b, columns);
    if (rows != b.height)
        copyRow(b, 0, columns, rows);
    if (columns != 0 && rows != 0)
        transposeBandAt<Kind>(b, 0, columns, 0, rows);
}

__attribute__((noinline)) void transposePixelLoop(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    if (copiedSinglePixel(dst, src, width, height))
        return;
    const Block b {dst, dstStride, src, srcStride, width, height};
    for (std::uint32_t y = 0; y < b.height; ++y)
        copyRow(b, 0, b.width, y);
}

// A block of at least one square of Kind either way, by squares on a grid
// from its first pixel: column by column, each from the top down; or, with
// AcrossRows, row by row, each from left to right, so that each source
// line is read by the squares of one row, one after the other.
// Out of line, so that its loops have the registers to themselves.
template <class Kind, bool AcrossRows = false>
__attribute__((noinline)) void transposeGrid(Pixel16* const dst, const Stride dstStride, const Pixel16* const src,
    const Stride srcStride, const std::uint32_t width, const std::uint32_t height)
{
    if constexpr (Kind::kStripsInAssembly && !AcrossRows) {
        Kind::grid(dst, dstStride, src, srcStride, width, height);
        return;
    }
    const auto square = [&](std::uint32_t x, std::uint32_t y) ZR_INLINE_LAMBDA {
        Kind::square(dst + Stride(x) * dstStride + y, dstStride, src + Stride(y) * srcStride + x, srcStride);
    };
    if constexpr (AcrossRows)
        forEachGridPlace<Kind::kRows>(height, [&](std::uint32_t y) ZR_INLINE_LAMBDA {
            forEachGridPlace<Kind::kColumns>(width, [&](std::uint32_t x) ZR_INLINE_LAMBDA { square(x, y); });
        });
    else
        forEachGridPlace<Kind::kColumns>(width, [&](std::uint32_t x) ZR_INLINE_LAMBDA {
            forEachGridPlace<Kind::kRows>(height, [&](std::uint32_t y) ZR_INLINE_LAMBDA { square(x, y); });
        });
}

// Pixel by pixel, source rows from y = 0 on, each from x = 0 on, the later
// write winning where positions coincide: rows of up to kPixelRowLength by
// their moves in assembly where they are (or columns, where the order
// cannot show), the others by a loop.
ZR_INLINE void transposePixels(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
#if ZR_PIXEL_ROWS_IN_ASSEMBLY
    if (width <= kPixelRowLength) {
        transposePixelLines(dst, dstStride, src, srcStride, width, height);
        return;
    }
#endif
    transposePixelLoop(dst, dstStride, src, srcStride, width, height);
}

void transposeBlockOutOfLine(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height);

// ---------------------------------------------------------------------------
// The buffer, on 32-bit ARM: 32 x 32 pixels, 2 KiB, each row 64 bytes.

constexpr std::uint32_t kBufferPixels = 32;

// The rows of `block` into the buffer from pixel `first` on: whole lines as
// such where the moves of a line take every row (vectors take any
// alignment, load-multiples only word boundaries), out of line so that
// their loop has the registers that a line's moves leave to itself; other
// rows as runs, which take a source row at either place in a word, as every
// other row of an odd pitch lies.
template <class Kind>
__attribute__((noinline)) void fillBuffer(Pixel16* buffer, std::uint32_t first, const Block& block)
{
    if (block.width == kBufferPixels && (ZR_VECTOR_MOVES || pixelsApart(block.srcStride) % 2 == 0)) {
        copyLines64(buffer, block.src, block.srcStride, block.height);
        return;
    }
    Pixel16* to = buffer + first;
    const Pixel16* from = block.src;
    const Stride srcStride = block.srcStride;
    const std::uint32_t width = block.width;
    for (std::uint32_t row = block.height; row != 0; --row, to += kBufferPixels, from += srcStride)
        copyRun<false>(to, from, width);
}

// A whole block of the buffer, by one band of the buffer's constant pitch.
template <class Kind> ZR_INLINE void transposeBufferBand(Pixel16* dst, Stride dstStride, const Pixel16* buffer)
{
    constexpr std::uint32_t kSquares = kBufferPixels / Kind::kRows;
    if constexpr (Kind::kStripsInAssembly)
        Kind::strips(dst, dstStride, buffer, kBufferPixels, kBufferPixels, kSquares);
    else
        transposeFixedBand<Kind, kSquares, kBufferPixels>(dst, dstStride, buffer, kBufferPixels, kBufferPixels);
}

// Whether a block in the buffer fills it and the kind's squares take all
// of it, as vector squares, at any alignment, take any block that fills it.
template <class Kind> ZR_INLINE bool wholeInBuffer(const Block& buffered)
{
    if (buffered.width != kBufferPixels || buffered.height != kBufferPixels)
        return false;
    if constexpr (Kind::kOverlappingRims)
        return true;
    const Body body = bodyOf<Kind>(buffered);
    return body.columns.end - body.columns.begin == kBufferPixels && body.rows.end - body.rows.begin == kBufferPixels;
}

// The block through the buffer, in blocks of whole source lines and, where
// destination rows are whole lines apart, of whole destination lines, the
// first and the last of each row and column of blocks cut short at the
// block's edges; with vector squares, which take any alignment, whole
// blocks there too, overlapping their neighbours. Each is copied row by row
// into the buffer, for squares of words every row at the place in a word of
// its first row in the source, and turned out of it: a whole block that the
// kind's squares cover by one band of the buffer's constant pitch, the
// others by their own route (out of line, which keeps the walk of a
// column's blocks small enough to be inline, with no call a block). Column
// by column, each from the top down, so that destination lines a block
// leaves part written are still cached when the block below it completes
// them.
template <class Kind>
__attribute__((noinline)) void transposeThroughBuffer(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    const Block b {dst, dstStride, src, srcStride, width, height};
    alignas(64) Pixel16 buffer[kBufferPixels * kBufferPixels];
    const Ranges columns {0, firstRangeEnd<1>(b.src, 0, kBufferPixels, kBufferPixels), b.width, kBufferPixels};
    // Where the source pitch is odd, every other row lies at the other place
    // in a word, and a block that started on one would need a buffer row one
    // pixel longer: blocks start on even rows there.
    // A block no taller than the buffer is one row of blocks, so that no
    // destination line is left part written for another block to complete.
    const std::uint32_t firstRows = b.height <= kBufferPixels ? b.height
        : pixelsApart(b.srcStride) % 2 == 0 ? firstRangeEnd<1>(b.dst, 0, kBufferPixels, kBufferPixels)
                                            : firstRangeEnd<2>(b.dst, 0, kBufferPixels, kBufferPixels);
    const Ranges rows {0, firstRows, b.height, kBufferPixels};
    const auto forEachBlock = [](const Ranges& ranges, auto f) ZR_INLINE_LAMBDA {
        if constexpr (Kind::kOverlappingRims)
            forEachRangeWidened(ranges, f);
        else
            forEachRange(ranges, f);
    };
    forEachBlock(columns, [&](std::uint32_t x, std::uint32_t blockColumns) {
        forEachBlock(rows, [&](std::uint32_t y, std::uint32_t blockRows) ZR_INLINE_LAMBDA {
            const Block block = b.part(x, y, blockColumns, blockRows);
            const std::uint32_t first = Kind::kOverlappingRims ? 0 : std::uint32_t(pixelIndex(block.src) % 2);
            fillBuffer<Kind>(buffer, first, block);
            if (const std::uint32_t next = y + blockRows; kFetchAhead && next < b.height) {
                const std::uint32_t nextRows = std::min(kBufferPixels, b.height - next);
                fetchSource(b, x, blockColumns, next, nextRows);
                fetchDestination(b, x, blockColumns, next, nextRows);
            }
            const Block buffered {
                block.dst, block.dstStride, buffer + first, kBufferPixels, blockColumns, blockRows};
            if (wholeInBuffer<Kind>(buffered))
                transposeBufferBand<Kind>(block.dst, block.dstStride, buffer);
            else
                transposeBlockOutOfLine(buffered.dst, buffered.dstStride, buffered.src, buffered.srcStride,
                    blockColumns, blockRows);
        });
    });
}

// ---------------------------------------------------------------------------
// The runs, on x86: a tile of kRunTileRows x kRunTileColumns pixels, 32 KiB.

#if defined(__SSE2__)
// The source lines of rows [first, first + count) of a tile `width` pixels
// wide, asked for ahead of the squares that will read them.
ZR_INLINE void fetchAhead(const Pixel16* src, Stride srcStride, std::uint32_t first, std::uint32_t count,
    std::uint32_t width, std::uint32_t height)
{
    for (std::uint32_t row = first; row < first + count && row < height; ++row)
        for (std::uint32_t x = 0; x < width; x += kBuildFamily.linePixels())
            __builtin_prefetch(src + Stride(row) * srcStride + x);
}

// A tile of at least 8 x 8 pixels into the run buffer, by a grid of vector
// squares across its rows, so that each source line is read once, by the
// squares of one row of them; with Ahead, the source lines of the next row
// of squares asked for while this row's are moved, where memory, not the
// caches, holds them. Out of line, so that its loops have the registers to
// themselves.
template <bool Ahead>
__attribute__((noinline)) void fillRunBuffer(
    Pixel16* const buffer, const Pixel16* const src, const Stride srcStride, const std::uint32_t width,
    const std::uint32_t height)
{
    forEachGridPlace<VectorSquares::kRows>(height, [&](std::uint32_t y) ZR_INLINE_LAMBDA {
        if constexpr (Ahead)
            fetchAhead(src, srcStride, y + VectorSquares::kRows, VectorSquares::kRows, width, height);
        forEachGridPlace<VectorSquares::kColumns>(width, [&](std::uint32_t x) ZR_INLINE_LAMBDA {
            VectorSquares::square(buffer + Stride(x) * kRunTileRows + y, kRunTileRows, src + Stride(y) * srcStride + x,
                srcStride);
        });
    });
}

// The same with AVX2, two squares side by side at a time, the last two
// moved back to end at the tile's edge; a tile narrower than two squares as
// above. Written as plain loops, since lambdas would not be built for AVX2.
template <bool Ahead>
__attribute__((noinline)) ZR_AVX2 void fillRunBufferAvx2(Pixel16* const buffer, const Pixel16* const src,
    const Stride srcStride, const std::uint32_t width, const std::uint32_t height)
{
    if (width < 16) {
        fillRunBuffer<Ahead>(buffer, src, srcStride, width, height);
        return;
    }
    const std::uint32_t lastX = width - 16, lastY = height - 8;
    for (std::uint32_t down = 0; down <= lastY + 7; down += 8) {
        const std::uint32_t y = std::min(down, lastY);
        if constexpr (Ahead)
            fetchAhead(src, srcStride, y + 8, 8, width, height);
        for (std::uint32_t step = 0; step <= lastX + 15; step += 16) {
            const std::uint32_t x = std::min(step, lastX);
            transposeSquaresSideBySide(buffer + Stride(x) * kRunTileRows + y, kRunTileRows,
                src + Stride(y) * srcStride + x, srcStride);
        }
    }
}

// The first `columns` rows of the run buffer, `rows` pixels each, to the
// rows of dst; out of line, so that the AVX2 build's moves are its own.
__attribute__((noinline)) void drainRunBuffer(
    Pixel16* dst, Stride dstStride, const Pixel16* buffer, std::uint32_t columns, std::uint32_t rows)
{
    for (std::uint32_t row = 0; row < columns; ++row)
        copyRun<false>(dst + Stride(row) * dstStride, buffer + Stride(row) * kRunTileRows, rows);
}
// The same, around the caches.
__attribute__((noinline)) void streamRunBuffer(
    Pixel16* dst, Stride dstStride, const Pixel16* buffer, std::uint32_t columns, std::uint32_t rows)
{
    for (std::uint32_t row = 0; row < columns; ++row)
        streamRun(dst + Stride(row) * dstStride, buffer + Stride(row) * kRunTileRows, rows);
}

// Tile by tile, column by column of tiles, each from the top down: each
// tile transposed into the buffer, then each row of the buffer copied out as
// one run of its destination row. Streamed, a block as large as
// kStreamedBytes, whose lines memory holds: its source lines asked for
// ahead, its runs written around the caches. With Avx2, on processors that
// have it, by its moves. A tile thinner than a vector square either way
// goes into the buffer by its own route.
template <bool Streamed, bool Avx2>
__attribute__((noinline)) void transposeThroughRunBuffer(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    alignas(64) Pixel16 buffer[kRunTileRows * kRunTileColumns];
    const Block b {dst, dstStride, src, srcStride, width, height};
    // Tiles after the first start on source lines and on destination
    // lines, so that each row of squares reads whole source lines and each
    // run, where destination rows are whole lines apart, writes whole lines.
    const std::uint32_t line = kBuildFamily.linePixels();
    const Ranges columns {0, firstRangeEnd<1>(src, 0, line, kRunTileColumns), width, kRunTileColumns};
    const Ranges rows {0, firstRangeEnd<1>(dst, 0, line, kRunTileRows), height, kRunTileRows};
    forEachRange(columns, [&](std::uint32_t x, std::uint32_t columns) {
        forEachRange(rows, [&](std::uint32_t y, std::uint32_t rows) {
            const Block tile = b.part(x, y, columns, rows);
            if (columns < VectorSquares::kColumns || rows < VectorSquares::kRows)
                transposeBlockOutOfLine(buffer, kRunTileRows, tile.src, srcStride, columns, rows);
            else if constexpr (Avx2)
                fillRunBufferAvx2<Streamed>(buffer, tile.src, srcStride, columns, rows);
            else
                fillRunBuffer<Streamed>(buffer, tile.src, srcStride, columns, rows);
            if constexpr (Streamed)
                streamRunBuffer(tile.dst, dstStride, buffer, columns, rows);
            else
                drainRunBuffer(tile.dst, dstStride, buffer, columns, rows);
        });
    });
    if constexpr (Streamed)
        finishStreaming();
}

// The runs of a block, streamed where it is as large as kStreamedBytes, and
// by AVX2's moves on processors that have it.
__attribute__((noinline)) void transposeIntoRuns(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    const bool streamed = std::uint64_t(width) * height * sizeof(Pixel16) >= kStreamedBytes;
    const bool avx2 = __builtin_cpu_supports("avx2");
    if (streamed && avx2)
        transposeThroughRunBuffer<true, true>(dst, dstStride, src, srcStride, width, height);
    else if (streamed)
        transposeThroughRunBuffer<true, false>(dst, dstStride, src, srcStride, width, height);
    else if (avx2)
        transposeThroughRunBuffer<false, true>(dst, dstStride, src, srcStride, width, height);
    else
        transposeThroughRunBuffer<false, false>(dst, dstStride, src, srcStride, width, height);
}
#endif

// ---------------------------------------------------------------------------
// The entry.

// Which squares this build has for bands: the route gives no others.
constexpr bool kHasWordSquares = !kBuildFamily.vectors && kBuildFamily.scalar != ScalarSquares::halfwordStrips
    && !(kBuildFamily.scalar == ScalarSquares::wordsAnywhere && kBuildFamily.forSize);
constexpr bool kHasWordSquaresAnywhere = !kBuildFamily.vectors && kBuildFamily.scalar == ScalarSquares::wordsAnywhere;
static_assert(kBuildFamily.vectors == bool(ZR_VECTOR_MOVES), "vector squares where there are vector moves");
static_assert(kBuildFamily.vectors || (kBuildFamily.scalar == ScalarSquares::wordsAnywhere) == kUnalignedWords,
    "words at any pixel where the core loads them");
#if defined(__arm__)
static_assert((kBuildFamily.pixelMoves == 2) == bool(ZR_ARM_STATE || ZR_THUMB_ON_ARM),
    "pixel rows in ARM code where the cores run it");
#endif
static_assert((kBuildFamily.scalar == ScalarSquares::halfwordStrips) == HalfwordSquares::kStripsInAssembly,
    "halfword strips where they are in assembly");

// Calls f with the kind of `squares` that a planned route takes, among
// those this build has.
template <typename F> ZR_INLINE void withPlannedSquares([[maybe_unused]] Squares squares, F f)
{
#if ZR_VECTOR_MOVES
#if defined(__ARM_NEON)
    if (squares == Squares::vectorPairs)
        return f(VectorSquarePairs {});
#endif
    f(VectorSquares {});
#else
    if constexpr (kHasWordSquares)
        if (squares == Squares::words)
            return f(WordSquares {});
    if constexpr (kHasWordSquaresAnywhere)
        f(WordSquaresAnywhere {});
    else
        f(HalfwordSquares {});
#endif
}

// The block's bands, or its route through the buffer or into runs. These
// and the functions of the other paths take the block's values rather than
// a Block, which their callers would have to store.
ZR_INLINE void followPlannedRoute(const Route& route, Pixel16* dst, Stride dstStride, const Pixel16* src,
    Stride srcStride, std::uint32_t width, std::uint32_t height)
{
#if defined(__SSE2__)
    if (kBuildFamily.timed && route.path == Path::runs) {
        transposeIntoRuns(dst, dstStride, src, srcStride, width, height);
        return;
    }
#endif
    withPlannedSquares(route.squares, [&](auto kind) ZR_INLINE_LAMBDA {
        using Kind = decltype(kind);
        if constexpr (kBuildFamily.dataCache() && !kBuildFamily.timed)
            if (route.path == Path::buffered) {
                transposeThroughBuffer<Kind>(dst, dstStride, src, srcStride, width, height);
                return;
            }
        walkBands<Kind>(dst, dstStride, src, srcStride, width, height, route.bandRows, route.swathColumns);
    });
}

// Each path's code, as the table at the top of this file gives it.
ZR_INLINE void followRoute(const Route& route, Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t width, std::uint32_t height)
{
    if (route.path == Path::pixels) {
        transposePixels(dst, dstStride, src, srcStride, width, height);
        return;
    }
#if ZR_VECTOR_MOVES
    if (route.path == Path::grid) {
        if (route.squares == Squares::vectors)
            transposeGrid<VectorSquares>(dst, dstStride, src, srcStride, width, height);
        else
            transposeGrid<QuadSquares>(dst, dstStride, src, srcStride, width, height);
        return;
    }
#else
    if (route.path == Path::small) {
        transposeSmall<SmallSquares>(dst, dstStride, src, srcStride, width, height);
        return;
    }
#endif
    followPlannedRoute(route, dst, dstStride, src, srcStride, width, height);
}

constexpr BlockShape shapeOf(Stride dstStride, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    return {width, height, pixelsApart(dstStride), pixelsApart(srcStride)};
}

#if defined(ZR_TRACE_ROUTES)
// A build for tests only (ZR_BLITTER_TRACE_ROUTES) says each block's route
// on standard error.
void traceRoute(const BlockShape& b, const Route& r)
{
    std::fprintf(stderr, "zrBlitter: %s: %lux%lu, rows %lu and %lu apart: %s of %s, bands %u, swaths %u\n",
        kBuildFamily.name, static_cast<unsigned long>(b.width), static_cast<unsigned long>(b.height),
        static_cast<unsigned long>(b.dstApart), static_cast<unsigned long>(b.srcApart), kPathNames[int(r.path)],
        kSquaresNames[int(r.squares)], unsigned(r.bandRows), unsigned(r.swathColumns));
}
#else
ZR_INLINE void traceRoute(const BlockShape&, const Route&) {}
#endif

// A block whose route is planned, routed out of line: the plan's tests
// need registers that the calls of small blocks would otherwise save.
__attribute__((noinline)) void transposePlanned(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    const BlockShape shape = shapeOf(dstStride, srcStride, width, height);
    if (routePlanned(kBuildFamily, shape)) {
        const Route route = chooseRoute(kBuildFamily, shape);
        traceRoute(shape, route);
        followPlannedRoute(route, dst, dstStride, src, srcStride, width, height);
    }
}

// dst[x * dstStride + y] = src[y * srcStride + x] for 0 <= x < width and
// 0 <= y < height, by the block's route. Where positions coincide the
// source rows are taken from y = 0 on, each from x = 0 on, and the later
// write wins. The route is chosen here for blocks that need no plan, and
// out of line for the others.
ZR_INLINE void transposeBlock(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    const BlockShape shape = shapeOf(dstStride, srcStride, width, height);
    if (routePlanned(kBuildFamily, shape)) {
        transposePlanned(dst, dstStride, src, srcStride, width, height);
        return;
    }
    const Route route = chooseRoute(kBuildFamily, shape);
    traceRoute(shape, route);
    followRoute(route, dst, dstStride, src, srcStride, width, height);
}

// transposeBlock out of line, for the blocks that the buffers' walks cut
// short at a block's edges, so that those walks' own code stays small.
__attribute__((noinline)) void transposeBlockOutOfLine(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    transposeBlock(dst, dstStride, src, srcStride, width, height);
}

}   // namespace
