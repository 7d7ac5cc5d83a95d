#pragma once

// The transpose dst[x * dstStride + y] = src[y * srcStride + x], with signed
// strides, that both quarter turns come down to: a block follows the route
// that chooseRoute (route.h) gives it, and the functions here only carry it
// out. transposeBlock, at the end of this file, is the entry.
//
// | path     | code                                                              |
// |----------|-------------------------------------------------------------------|
// | inOrder  | transposeInOrder: a loop in the defined order                     |
// | small    | transposeSmall: one band of 2 x 2 squares and the odd column and  |
// |          | row                                                               |
// | grid     | transposeGrid: overlapping squares                                |
// | bands    | walk: strips of squares down bands of rows, swath by swath, each  |
// |          | swath from the top down, the rims that whole squares leave taken  |
// |          | in the same pass                                                  |
// | buffered | transposeThroughBuffer: blocks of 32 x 32 through a 2 KiB buffer  |
// |          | on the stack, each source line read once into it and each         |
// |          | destination line written whole, turned out of it by bands         |

#include "route.h"
#include "runs.h"
#include "squares.h"

#include <algorithm>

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

// How many squares of a strip the compiler may work out the addresses of
// ahead: it holds one per source row, and spills them past what the
// registers take. Twelve at -Os on 32-bit ARM, and any number where it steps
// the pointer itself.
constexpr std::size_t kSquaresAddressedAhead = kOptimizedForSize ? 12 : SIZE_MAX;

// `N` squares down a strip, written out, each done before the next is
// loaded so that its data and the pointers stay in registers; the source
// pointer steps down one square at a time, kept opaque to the compiler
// where there are more squares than kSquaresAddressedAhead.
template <class Kind, std::size_t N>
ZR_INLINE void transposeRun(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
{
    const Stride step = Stride(Kind::kRows) * srcStride;
    unrolled(
        [&](std::size_t k) ZR_INLINE_LAMBDA {
            if (k != 0) {
                src += step;
                if constexpr (N > kSquaresAddressedAhead)
                    launder(src);
            }
            Kind::square(dst + k * Kind::kRows, dstStride, src, srcStride);
        },
        std::make_index_sequence<N>());
}

// The tallest band a route gives the squares of Kind.
template <class Kind> constexpr std::uint32_t tallestBand()
{
    return Kind::kRows == squareRows(Squares::vectorPairs) ? kTallestPairBand : kBandRows;
}

// One band: `columns` source columns by `N` squares of rows, strip by strip,
// each strip's squares written out. One out-of-line function per height,
// without a loop around the run, so that the compiler keeps the run's
// addressing in registers instead of an induction variable per source row.
// A SrcStride other than 0 is the source pitch, known where the source is
// the buffer, so that the rows' offsets become constants.
template <class Kind, std::size_t N, Stride SrcStride = 0>
__attribute__((noinline)) void transposeBand(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns)
{
    if constexpr (SrcStride != 0)
        srcStride = SrcStride;
    const Stride dstStripRows = Stride(Kind::kColumns) * dstStride;
    Stride dstStrip = 0;
    for (std::uint32_t x = 0; x < columns; x += Kind::kColumns, dstStrip += dstStripRows)
        transposeRun<Kind, N>(dst + dstStrip, dstStride, src + x, srcStride);
}

// The band function of each height, picked from a table rather than by a
// switch, which Thumb-1 builds lower to a call of a libgcc helper.
using BandFunction = void (*)(Pixel16*, Stride, const Pixel16*, Stride, std::uint32_t);
template <class Kind, class Heights> struct Bands;
template <class Kind, std::size_t... H> struct Bands<Kind, std::index_sequence<H...>> {
    static constexpr BandFunction kOfSquares[] = {transposeBand<Kind, H + 1>...};
};

// `columns` source columns by `squares` squares of rows: by the kind's
// strips where it has them written out for every height, by the band
// function of the height otherwise.
template <class Kind>
ZR_INLINE void transposeBandOf(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns, std::uint32_t squares)
{
    if constexpr (Kind::kStripsInAssembly) {
        Kind::strips(dst, dstStride, src, srcStride, columns, squares);
    } else {
        using Heights = std::make_index_sequence<tallestBand<Kind>() / Kind::kRows>;
        Bands<Kind, Heights>::kOfSquares[squares - 1](dst, dstStride, src, srcStride, columns);
    }
}

// Source columns [x, x + columns) by rows [y, y + rows) of the block, rows
// a multiple of the kind's and no more than its tallest band.
template <class Kind>
ZR_INLINE void transposeBandAt(
    const Block& b, std::uint32_t x, std::uint32_t columns, std::uint32_t y, std::uint32_t rows)
{
    transposeBandOf<Kind>(b.dst + Stride(x) * b.dstStride + y, b.dstStride, b.src + Stride(y) * b.srcStride + x,
        b.srcStride, columns, rows / Kind::kRows);
}

// Where the first of a run of spans from `begin` ends: at the first
// boundary of `boundary` pixels of `base` after `begin`, where a whole number
// of `Granularity` pixels reaches it; `period` pixels on otherwise (`begin`
// on a boundary, or off the units that reach one, where a shorter first span
// would only add a span). `boundary` and `Granularity` are powers of two,
// the boundary no smaller, so that masks do the arithmetic.
template <std::uint32_t Granularity>
std::uint32_t firstSpanEnd(const Pixel16* base, std::uint32_t begin, std::uint32_t boundary, std::uint32_t period)
{
    static_assert((Granularity & (Granularity - 1)) == 0, "a power of two");
    const std::uint32_t past = std::uint32_t(pixelIndex(base) + begin) & (boundary - 1);
    const std::uint32_t toBoundary = boundary - past;
    const bool reached = past != 0 && (toBoundary & (Granularity - 1)) == 0;
    return begin + (reached ? toBoundary : period);
}

// Spans from `begin` to `end`: the first up to `firstEnd`, the others
// `length` long, the last cut short at `end`.
struct Spans {
    std::uint32_t begin, firstEnd, end, length;
};

// Calls f(begin, count) for each span in order.
template <typename F> ZR_INLINE void forEachSpan(const Spans& spans, F f)
{
    for (std::uint32_t begin = spans.begin, end = spans.firstEnd; begin < spans.end;
         begin = end, end += spans.length)
        f(begin, (end < spans.end ? end : spans.end) - begin);
}

// The bands and swath width of a walk.
struct Plan {
    std::uint32_t bandRows, tileColumns;
};

// The bytes between rows `stride` pixels apart, either way.
inline std::uint32_t strideBytes(Stride stride)
{
    return pixelsApart(stride) * sizeof(Pixel16);
}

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

// The columns and rows of a block that a kind's squares take.
struct Frame {
    Span columns, rows;
};
template <class Kind> Frame frameOf(const Block& b)
{
    return {Kind::columns(b.src, b.dstStride, b.srcStride, b.width),
        Kind::rows(b.dst, b.dstStride, b.srcStride, b.height)};
}

// The rows above and below a frame's, in source columns [x, x + columns):
// single pixels, or squares that reach over the frame's first or last rows,
// of the kind's edge where the rim is no taller than that.
template <class Kind>
ZR_INLINE void transposeRimRows(const Block& b, const Span& rows, std::uint32_t x, std::uint32_t columns)
{
    if constexpr (Kind::kOverlappingRims) {
        using Edge = typename Kind::Edge;
        const auto edge = [&](std::uint32_t rim, bool top) ZR_INLINE_LAMBDA {
            if (rim <= Edge::kRows)
                transposeBandAt<Edge>(b, x, columns, top ? 0 : b.height - Edge::kRows, Edge::kRows);
            else
                transposeBandAt<Kind>(b, x, columns, top ? 0 : b.height - Kind::kRows, Kind::kRows);
        };
        if (rows.begin > 0)
            edge(rows.begin, true);
        if (rows.end < b.height)
            edge(b.height - rows.end, false);
    } else {
        for (std::uint32_t y = 0; y < rows.begin; ++y)
            copyRow(b, x, columns, y);
        for (std::uint32_t y = rows.end; y < b.height; ++y)
            copyRow(b, x, columns, y);
    }
}

// Source columns [x, x + columns) of the frame's rows, band by band from the
// top, bands after the first starting on destination lines, with the rim
// rows above and below them.
template <class Kind>
void transposeTile(const Block& b, const Span& rows, std::uint32_t bandRows, std::uint32_t x, std::uint32_t columns)
{
    transposeRimRows<Kind>(b, rows, x, columns);
    const std::uint32_t height = rows.end - rows.begin;
    if (height <= bandRows) {
        if (height != 0)
            transposeBandAt<Kind>(b, x, columns, rows.begin, height);
        return;
    }
    const Spans bands {rows.begin, firstSpanEnd<Kind::kRows>(b.dst, rows.begin, bandBoundary(bandRows), bandRows),
        rows.end, bandRows};
    forEachSpan(bands, [&](std::uint32_t y, std::uint32_t bandRows) ZR_INLINE_LAMBDA {
        transposeBandAt<Kind>(b, x, columns, y, bandRows);
    });
}

// The frame's columns tile by tile, tiles after the first starting on source
// lines so that no two read the same line.
template <class Kind> ZR_INLINE void transposeTiles(const Block& b, const Frame& frame, const Plan& plan)
{
    const std::uint32_t width = frame.columns.end - frame.columns.begin;
    if (width <= plan.tileColumns) {
        if (width != 0)
            transposeTile<Kind>(b, frame.rows, plan.bandRows, frame.columns.begin, width);
        return;
    }
    const Spans tiles {frame.columns.begin,
        firstSpanEnd<Kind::kColumns>(b.src, frame.columns.begin, kBuildFamily.linePixels(), plan.tileColumns),
        frame.columns.end,
        plan.tileColumns};
    forEachSpan(tiles, [&](std::uint32_t x, std::uint32_t columns)
                           ZR_INLINE_LAMBDA { transposeTile<Kind>(b, frame.rows, plan.bandRows, x, columns); });
}

// The block with a kind: its frame's tiles, and the rim columns either side:
// single pixels, or with overlapping rims, one more tile a square wide.
// It takes the block's values rather than a Block, which its callers would
// have to store.
template <class Kind>
__attribute__((noinline)) void walk(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t width, std::uint32_t height, std::uint32_t bandRows, std::uint32_t swathColumns)
{
    const Block b {dst, dstStride, src, srcStride, width, height};
    const Plan plan {bandRows, swathColumns};
    const Frame frame = frameOf<Kind>(b);
    if constexpr (Kind::kOverlappingRims) {
        if (frame.columns.begin > 0)
            transposeTile<Kind>(b, frame.rows, plan.bandRows, 0, Kind::kColumns);
        transposeTiles<Kind>(b, frame, plan);
        if (frame.columns.end < b.width)
            transposeTile<Kind>(b, frame.rows, plan.bandRows, b.width - Kind::kColumns, Kind::kColumns);
    } else {
        for (std::uint32_t x = 0; x < frame.columns.begin; ++x)
            copyColumn(b, x);
        transposeTiles<Kind>(b, frame, plan);
        for (std::uint32_t x = frame.columns.end; x < b.width; ++x)
            copyColumn(b, x);
    }
}

// The buffer's blocks: 32 x 32 pixels, 2 KiB, each row 64 bytes.
constexpr std::uint32_t kBufferPixels = 32;

void transposeBufferedPart(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height);

// The rows of `block` into the buffer from pixel `first` on: whole lines as
// such where the moves of a line take every row (vectors take any
// alignment, load-multiples only word boundaries), out of line so that
// their loop has the registers that a line's moves leave to itself; other
// rows as runs, which take a source row at either place in a word, as every
// other row of an odd pitch lies.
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
        transposeBand<Kind, kSquares, kBufferPixels>(dst, dstStride, buffer, kBufferPixels, kBufferPixels);
}

// The block through the buffer, in blocks of whole source lines and, where
// destination rows are whole lines apart, of whole destination lines, the
// first and the last of each row and column of blocks cut short at the
// block's edges. Each is copied row by row into the buffer, every row at the
// place in a word of its first row in the source, and turned out of it: a
// whole block that the kind's squares cover by one band of the buffer's
// constant pitch, the others as blocks of their own. Column by column, each
// from the top down, so that destination lines a block leaves part written
// are still cached when the block below it completes them.
template <class Kind>
__attribute__((noinline)) void transposeThroughBuffer(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    const Block b {dst, dstStride, src, srcStride, width, height};
    alignas(64) Pixel16 buffer[kBufferPixels * kBufferPixels];
    const Spans columns {0, firstSpanEnd<1>(b.src, 0, kBufferPixels, kBufferPixels), b.width, kBufferPixels};
    // Where the source pitch is odd, every other row lies at the other place
    // in a word, and a block that started on one would need a buffer row one
    // pixel longer: blocks start on even rows there.
    // A block no taller than the buffer is one row of blocks, so that no
    // destination line is left part written for another block to complete.
    const std::uint32_t firstRows = b.height <= kBufferPixels ? b.height
        : pixelsApart(b.srcStride) % 2 == 0 ? firstSpanEnd<1>(b.dst, 0, kBufferPixels, kBufferPixels)
                                            : firstSpanEnd<2>(b.dst, 0, kBufferPixels, kBufferPixels);
    const Spans rows {0, firstRows, b.height, kBufferPixels};
    forEachSpan(columns, [&](std::uint32_t x, std::uint32_t blockColumns) {
        forEachSpan(rows, [&](std::uint32_t y, std::uint32_t blockRows) {
            const Block block = b.part(x, y, blockColumns, blockRows);
            const std::uint32_t first = std::uint32_t(pixelIndex(block.src) % 2);
            fillBuffer(buffer, first, block);
            const Block buffered {
                block.dst, block.dstStride, buffer + first, kBufferPixels, blockColumns, blockRows};
            const Frame frame = frameOf<Kind>(buffered);
            if (frame.columns.end - frame.columns.begin == kBufferPixels
                && frame.rows.end - frame.rows.begin == kBufferPixels)
                transposeBufferBand<Kind>(block.dst, block.dstStride, buffer);
            else
                transposeBufferedPart(buffered.dst, buffered.dstStride, buffered.src, buffered.srcStride, blockColumns,
                    blockRows);
        });
    });
}

// 2 x 2 squares at any pixel, for small blocks (see squares.h).
using SmallSquares = std::conditional_t<kUnalignedWords, WordSquaresAnywhere, HalfwordSquares>;

// A block within one band and one swath of 2 x 2 squares, in squares that
// start at its first pixel: one band of them, and its last column and row
// where its width and height are odd. No plan, and the least set-up.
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
        transposeBandAt<SmallSquares>(b, 0, columns, 0, rows);
}

// A block of at least one square of Kind, by squares on a grid from its
// first pixel, the last column and row of them moved back to end at the
// block's edges, so that they overlap the ones before them: no plan, no band
// calls, for blocks of a few squares either way.
// Out of line, so that its loops have the registers to themselves.
template <class Kind>
__attribute__((noinline)) void transposeGrid(Pixel16* const dst, const Stride dstStride, const Pixel16* const src,
    const Stride srcStride, const std::uint32_t width, const std::uint32_t height)
{
    const std::uint32_t lastX = width - Kind::kColumns, lastY = height - Kind::kRows;
    for (std::uint32_t step = 0; step <= lastX + Kind::kColumns - 1; step += Kind::kColumns) {
        const std::uint32_t x = std::min(step, lastX);
        Pixel16* const dstColumn = dst + Stride(x) * dstStride;
        const Pixel16* const srcColumn = src + x;
        for (std::uint32_t down = 0; down <= lastY + Kind::kRows - 1; down += Kind::kRows) {
            const std::uint32_t y = std::min(down, lastY);
            Kind::square(dstColumn + y, dstStride, srcColumn + Stride(y) * srcStride, srcStride);
        }
    }
}

// The transpose in the defined order: source rows from y = 0 on, each from
// x = 0 on, the later write winning where positions coincide.
__attribute__((noinline)) void transposeInOrder(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    const Block b {dst, dstStride, src, srcStride, width, height};
    for (std::uint32_t y = 0; y < b.height; ++y)
        copyRow(b, 0, b.width, y);
}

// Which squares this build has for bands: the route gives no others.
constexpr bool kHasWordSquares = kBuildFamily.scalar != ScalarSquares::halfwordStrips
    && !(kBuildFamily.scalar == ScalarSquares::wordsAnywhere && kBuildFamily.forSize);
constexpr bool kHasWordSquaresAnywhere = kBuildFamily.scalar == ScalarSquares::wordsAnywhere;
constexpr bool kHasHalfwordSquares = kBuildFamily.scalar != ScalarSquares::wordsAnywhere;
static_assert(kHasWordSquaresAnywhere == kUnalignedWords, "words at any pixel where the core loads them");
static_assert(kBuildFamily.vectors == bool(ZR_VECTOR_MOVES), "vector squares where there are vector moves");
static_assert((kBuildFamily.scalar == ScalarSquares::halfwordStrips) == HalfwordSquares::kStripsInAssembly,
    "halfword strips where they are in assembly");

// Calls f with the kind of `squares` that a planned route takes, among
// those this build has.
template <typename F> ZR_INLINE void withPlannedSquares(Squares squares, F f)
{
#if defined(__ARM_NEON)
    if (squares == Squares::vectorPairs)
        return f(VectorSquarePairs {});
#endif
#if ZR_VECTOR_MOVES
    if (squares == Squares::vectors)
        return f(VectorSquares {});
#endif
    if constexpr (kHasWordSquares)
        if (squares == Squares::words)
            return f(WordSquares {});
    if constexpr (kHasWordSquaresAnywhere)
        f(WordSquaresAnywhere {});
    else
        f(HalfwordSquares {});
}

// The block's bands and swaths, or its route through the buffer. These
// and the functions of the other paths take the block's values rather than
// a Block, which their callers would have to store.
ZR_INLINE void followPlannedRoute(const Route& route, Pixel16* dst, Stride dstStride, const Pixel16* src,
    Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    withPlannedSquares(route.squares, [&](auto kind) ZR_INLINE_LAMBDA {
        using Kind = decltype(kind);
        if constexpr (kBuildFamily.dataCache())
            if (route.path == Path::buffered) {
                transposeThroughBuffer<Kind>(dst, dstStride, src, srcStride, width, height);
                return;
            }
        walk<Kind>(dst, dstStride, src, srcStride, width, height, route.bandRows, route.swathColumns);
    });
}

// Each path's code, as the table at the top of this file gives it.
ZR_INLINE void followRoute(const Route& route, Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t width, std::uint32_t height)
{
    if (route.path == Path::inOrder) {
        transposeInOrder(dst, dstStride, src, srcStride, width, height);
        return;
    }
    if (route.path == Path::small) {
        transposeSmall(dst, dstStride, src, srcStride, width, height);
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
#endif
    followPlannedRoute(route, dst, dstStride, src, srcStride, width, height);
}

constexpr BlockShape shapeOf(Stride dstStride, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    return {width, height, pixelsApart(dstStride), pixelsApart(srcStride)};
}

// The part of a block turned out of the buffer, whose positions are all
// distinct: it takes the route of a block that is not small.
__attribute__((noinline)) void transposeBufferedPart(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    followPlannedRoute(distinctRoute(kBuildFamily, shapeOf(dstStride, srcStride, width, height)), dst, dstStride,
        src, srcStride, width, height);
}

// A block whose route is planned, routed out of line: the plan's tests
// need registers that the calls of small blocks would otherwise save.
__attribute__((noinline)) void transposePlanned(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    const BlockShape shape = shapeOf(dstStride, srcStride, width, height);
    if (routePlanned(shape))
        followPlannedRoute(chooseRoute(kBuildFamily, shape), dst, dstStride, src, srcStride, width, height);
}

// dst[x * dstStride + y] = src[y * srcStride + x] for 0 <= x < width and
// 0 <= y < height, by the block's route. Where positions coincide the
// source rows are taken from y = 0 on, each from x = 0 on, and the later
// write wins.
ZR_INLINE void transposeBlock(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    const BlockShape shape = shapeOf(dstStride, srcStride, width, height);
    if (routePlanned(shape))
        transposePlanned(dst, dstStride, src, srcStride, width, height);
    else
        followRoute(chooseRoute(kBuildFamily, shape), dst, dstStride, src, srcStride, width, height);
}

}   // namespace
