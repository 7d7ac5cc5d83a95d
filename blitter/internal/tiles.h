#pragma once

// The transpose dst[x * dstStride + y] = src[y * srcStride + x], with signed
// strides, that both quarter turns come down to. Which code a block takes
// (transpose, at the end of this file):
//
// | block                                        | code                                        |
// |----------------------------------------------|---------------------------------------------|
// | turned positions coincide                    | transposeInOrder: a loop in the defined     |
// |                                              | order                                       |
// | within one band and one tile of 2 x 2        | transposeSmallBlock: with vectors, a grid   |
// |   squares (kSmallColumns x kSmallRows)       | of overlapping 8 x 8 or 4 x 4 squares;      |
// |                                              | otherwise one band of 2 x 2 squares and the |
// |                                              | odd column and row; no plan                 |
// | 16 x 16 or more, on NEON                     | pairs of 8 x 8 squares; single ones where   |
// |                                              | the caches keep their bands' rows straight  |
// |                                              | and not a pair's                            |
// | 8 x 8 or more, with vectors                  | 8 x 8 squares                               |
// | the rest                                     | the 2 x 2 kind that the pitches and the     |
// |                                              | core allow (transposeScalar)                |
//
// A kind's block goes through walk: strips of squares down bands of rows,
// tile by tile, each tile from the top down, the rims that whole squares
// leave taken in the same pass. How tall the bands are and how wide the
// tiles is planned once per call from the two pitches and the caches of the
// cores that run the build (planFor, caches.h):
//
// | the caches of the build                          | plan                              |
// |--------------------------------------------------|-----------------------------------|
// | keep the source rows of a block taller than the  | the block as one band             |
// |   kind's band, no taller than its tallest (NEON  |                                   |
// |   pairs: 64 rows)                                |                                   |
// | none (ARMv6-M)                                   | the kind's bands and tiles        |
// | keep the source rows of the kind's band, or of   | the same                          |
// |   the block where it is shorter                  |                                   |
// | fill a line on a store miss and keep a tile's    | the tallest shorter band whose    |
// |   destination rows, but not the band's source    | source rows they keep             |
// | rows                                             |                                   |
// | otherwise                                        | blocks of 32 x 32 through a 2 KiB |
// |                                                  | buffer on the stack: each source  |
// |                                                  | line read once into it, each      |
// |                                                  | destination line written whole    |
//
// Tiles are at most kPartLinesTile wide where destination rows are not
// whole lines apart.

#include "caches.h"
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

// One band: `columns` source columns by `N` squares of rows, strip by strip,
// each strip's squares written out, or by the kind's own code where it has
// some. One out-of-line function per height, without a loop around the run,
// so that the compiler keeps the run's addressing in registers instead of an
// induction variable per source row.
// A SrcStride other than 0 is the source pitch, known where the source is
// the buffer, so that the rows' offsets become constants.
template <class Kind, std::size_t N, Stride SrcStride = 0>
__attribute__((noinline)) void transposeBand(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns)
{
    if constexpr (SrcStride != 0)
        srcStride = SrcStride;
    if constexpr (Kind::kStripsInAssembly)
        Kind::template strips<N>(dst, dstStride, src, srcStride, columns);
    else {
        const Stride dstStripRows = Stride(Kind::kColumns) * dstStride;
        Stride dstStrip = 0;
        for (std::uint32_t x = 0; x < columns; x += Kind::kColumns, dstStrip += dstStripRows)
            transposeRun<Kind, N>(dst + dstStrip, dstStride, src + x, srcStride);
    }
}

// The band function of each height, picked from a table rather than by a
// switch, which Thumb-1 builds lower to a call of a libgcc helper.
using BandFunction = void (*)(Pixel16*, Stride, const Pixel16*, Stride, std::uint32_t);
template <class Kind, class Heights> struct Bands;
template <class Kind, std::size_t... H> struct Bands<Kind, std::index_sequence<H...>> {
    static constexpr BandFunction kOfSquares[] = {transposeBand<Kind, H + 1>...};
};

// Source columns [x, x + columns) by rows [y, y + rows) of the block, rows
// a multiple of the kind's and no more than its tallest band.
template <class Kind>
ZR_INLINE void transposeBandAt(
    const Block& b, std::uint32_t x, std::uint32_t columns, std::uint32_t y, std::uint32_t rows)
{
    using Heights = std::make_index_sequence<Kind::kTallestBand / Kind::kRows>;
    Bands<Kind, Heights>::kOfSquares[rows / Kind::kRows - 1](b.dst + Stride(x) * b.dstStride + y, b.dstStride,
        b.src + Stride(y) * b.srcStride + x, b.srcStride, columns);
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

// The traversal of a block: the kind's bands in tiles of `tileColumns`
// columns, or 32 x 32 blocks through a buffer.
struct Plan {
    std::uint32_t bandRows, tileColumns;
    bool throughBuffer;
};

// The bytes between rows `stride` pixels apart, either way.
inline std::uint32_t strideBytes(Stride stride)
{
    return pixelsApart(stride) * sizeof(Pixel16);
}

// The widest tile where destination rows are not whole lines apart: the
// lines that a band leaves part written in every other row stay cached for
// the band below it in tiles this wide, where those of twice as many rows,
// and the source lines that a band of them reads, do not all stay.
constexpr std::uint32_t kPartLinesTile = 64;

// The tallest band of Kind no taller than Rows, halving, whose source rows
// the caches keep, Slack times over: one mask test per height (see
// caches.h); 0 where not even a square's rows stay.
template <class Kind, std::uint32_t Slack, std::uint32_t Rows = Kind::kBandRows>
std::uint32_t keptBandRows(std::uint32_t srcBytes)
{
    if constexpr (Rows < Kind::kRows)
        return 0;
    else
        return cachesKeepRows<Slack * Rows>(srcBytes) ? Rows : keptBandRows<Kind, Slack, Rows / 2>(srcBytes);
}

// A band shorter than the kind's: the tallest whose source rows fill at
// most half of the ways of their sets, which leaves the other half to the
// destination lines that the bands complete one after another; where none
// does, the tallest whose rows the caches keep at all.
template <class Kind> std::uint32_t shorterBandRows(std::uint32_t srcBytes)
{
    const std::uint32_t roomy = keptBandRows<Kind, 2>(srcBytes);
    return roomy != 0 ? roomy : keptBandRows<Kind, 1>(srcBytes);
}

// Whether the caches keep the source rows of a band: of the kind's band,
// or of the whole block where it is shorter, as a display driver's bands
// often are.
template <class Kind> bool bandRowsKept(std::uint32_t srcBytes, std::uint32_t height)
{
    return cachesKeepRows<Kind::kBandRows>(srcBytes)
        || (height < Kind::kBandRows && height <= keptBandRows<Kind, 1, Kind::kBandRows / 2>(srcBytes));
}

// A block taller than the kind's band but no taller than its tallest, as
// one band where the caches keep its source rows. Otherwise the kind's
// bands where the caches keep their source rows while a tile's
// strips read them, or on cores without a data cache, in its tiles or,
// where bands leave lines part written, tiles of kPartLinesTile. Where the
// caches do not keep them, shorter bands where every cache fills a line a
// store misses and keeps a tile's destination rows, so that a line that a
// band leaves part written is still there for the next; the buffer
// otherwise.
template <class Kind> Plan planFor(Stride dstStride, Stride srcStride, std::uint32_t height)
{
    const bool wholeLinesApart = dstStride % Stride(kLinePixels) == 0;
    const std::uint32_t tileColumns
        = wholeLinesApart ? Kind::kTileColumns : std::min(Kind::kTileColumns, kPartLinesTile);
    const std::uint32_t srcBytes = strideBytes(srcStride);
    if constexpr (Kind::kTallestBand > Kind::kBandRows)
        if (height > Kind::kBandRows && height <= Kind::kTallestBand
            && (!kDataCache || cachesKeepRows<Kind::kTallestBand>(srcBytes)))
            return {Kind::kTallestBand, tileColumns, false};
    if (!kDataCache || bandRowsKept<Kind>(srcBytes, height))
        return {Kind::kBandRows, tileColumns, false};
    if (kWriteAllocate && cachesKeepRows<Kind::kTileColumns>(strideBytes(dstStride)))
        if (const std::uint32_t bandRows = shorterBandRows<Kind>(srcBytes); bandRows != 0)
            return {bandRows, tileColumns, false};
    return {Kind::kBandRows, tileColumns, true};
}

// Where bands start: on multiples of the largest power of two of pixels
// that is no more than the band or a destination line, so that bands split
// destination lines alike and a band of a line's height fills whole ones.
constexpr std::uint32_t bandBoundary(std::uint32_t bandRows)
{
    std::uint32_t boundary = kLinePixels;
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
        firstSpanEnd<Kind::kColumns>(b.src, frame.columns.begin, kLinePixels, plan.tileColumns), frame.columns.end,
        plan.tileColumns};
    forEachSpan(tiles, [&](std::uint32_t x, std::uint32_t columns)
                           ZR_INLINE_LAMBDA { transposeTile<Kind>(b, frame.rows, plan.bandRows, x, columns); });
}

// The block with a kind: its frame's tiles, and the rim columns either side:
// single pixels, or with overlapping rims, one more tile a square wide.
template <class Kind> __attribute__((noinline)) void walk(const Block& b, const Plan& plan)
{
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

void transposeDistinct(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height);

// The rows of `block` into the buffer from pixel `first` on: whole lines as
// such where the moves of a line take every row (vectors take any
// alignment, load-multiples only word boundaries), out of line so that
// their loop has the registers that a line's moves leave to itself; other
// rows as runs, which take a source row at either place in a word, as every
// other row of an odd pitch lies. Unused in builds without the buffer.
[[maybe_unused]] __attribute__((noinline)) void fillBuffer(Pixel16* buffer, std::uint32_t first, const Block& block)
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

// The block through the buffer, in blocks of whole source lines and, where
// destination rows are whole lines apart, of whole destination lines, the
// first and the last of each row and column of blocks cut short at the
// block's edges. Each is copied row by row into the buffer, every row at the
// place in a word of its first row in the source, and turned out of it: a
// whole block that the kind's squares cover by one band of the buffer's
// constant pitch, the others as blocks of their own. Column by column, each
// from the top down, so that destination lines a block leaves part written
// are still cached when the block below it completes them.
template <class Kind> void transposeThroughBuffer(const Block& b)
{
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
                transposeBand<Kind, kBufferPixels / Kind::kRows, kBufferPixels>(
                    block.dst, block.dstStride, buffer, kBufferPixels, kBufferPixels);
            else
                transposeDistinct(buffered.dst, buffered.dstStride, buffered.src, buffered.srcStride, blockColumns,
                    blockRows);
        });
    });
}

// The block with a kind, straight or, where the plan says so, through the
// buffer. A block within one band and one tile needs no plan.
template <class Kind> void transposeWith(const Block& b)
{
    if (b.width <= Kind::kTileColumns && b.height <= Kind::kBandRows) {
        walk<Kind>(b, {Kind::kBandRows, Kind::kTileColumns, false});
        return;
    }
    const Plan plan = planFor<Kind>(b.dstStride, b.srcStride, b.height);
    if constexpr (kDataCache && kStackBuffer)
        if (plan.throughBuffer) {
            transposeThroughBuffer<Kind>(b);
            return;
        }
    walk<Kind>(b, plan);
}

// 2 x 2 squares at any pixel, for blocks that fit one band and one tile
// (see squares.h).
using SmallSquares = std::conditional_t<kUnalignedWords, WordSquaresAnywhere, HalfwordSquares>;

// The widest block and the tallest that transposeSmall takes.
constexpr std::uint32_t kSmallColumns = SmallSquares::kTileColumns, kSmallRows = SmallSquares::kBandRows;

// A block within one band and one tile, in 2 x 2 squares that start at its
// first pixel: one band of them, and its last column and row where its
// width and height are odd. No plan, and the least set-up.
ZR_INLINE void transposeSmall(const Block& b)
{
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

// Whether word squares at word boundaries serve the pitches that allow them.
// Built for size on cores that load words at any pixel, the squares at any
// pixel serve them too, and the library keeps one set of bands.
constexpr bool kAlignedWordSquares = !HalfwordSquares::kStripsInAssembly && !(kUnalignedWords && kOptimizedForSize);

// The scalar kind of the pitches (see squares.h).
void transposeScalar(const Block& b)
{
    if (b.width <= kSmallColumns && b.height <= kSmallRows)
        transposeSmall(b);
    else if (kAlignedWordSquares && WordSquares::fits(b.dstStride, b.srcStride))
        transposeWith<WordSquares>(b);
    else if constexpr (kUnalignedWords)
        transposeWith<WordSquaresAnywhere>(b);
    else
        transposeWith<HalfwordSquares>(b);
}

// dst[x * dstStride + y] = src[y * srcStride + x] for a block whose
// destination positions are all distinct, in any order, with the widest
// kind whose square fits it. This and transposeInOrder take the block's
// values rather than a Block, which their callers would have to store.
__attribute__((noinline)) void transposeDistinct(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    const Block b {dst, dstStride, src, srcStride, width, height};
#if defined(__ARM_NEON)
    // Pairs but where the caches keep the rows of a single square's bands and
    // not those of a pair's: there single squares go straight, where pairs
    // would go through the buffer.
    const bool singleSquaresStraight = kWriteAllocate && !cachesKeepRows<VectorSquarePairs::kRows>(strideBytes(b.srcStride))
        && !planFor<VectorSquares>(b.dstStride, b.srcStride, b.height).throughBuffer;
    if (b.width >= VectorSquarePairs::kColumns && b.height >= VectorSquarePairs::kRows && !singleSquaresStraight) {
        transposeWith<VectorSquarePairs>(b);
        return;
    }
#endif
#if ZR_VECTOR_MOVES
    if (b.width >= VectorSquares::kColumns && b.height >= VectorSquares::kRows) {
        transposeWith<VectorSquares>(b);
        return;
    }
#endif
    transposeScalar(b);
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

// A block of positions all distinct within one band and one tile, with no
// plan: overlapping vector squares where four rows and columns or more
// take them, 2 x 2 squares from its first pixel otherwise.
ZR_INLINE void transposeSmallBlock(const Block& b)
{
#if ZR_VECTOR_MOVES
    if (b.width >= VectorSquares::kColumns && b.height >= VectorSquares::kRows) {
        transposeGrid<VectorSquares>(b.dst, b.dstStride, b.src, b.srcStride, b.width, b.height);
        return;
    }
    if (b.width >= QuadSquares::kColumns && b.height >= QuadSquares::kRows) {
        transposeGrid<QuadSquares>(b.dst, b.dstStride, b.src, b.srcStride, b.width, b.height);
        return;
    }
#endif
    transposeSmall(b);
}

// Two positions x * dstStride + y of the transposed block coincide exactly
// when it has two rows or more and they lie closer together than its width.
bool positionsCoincide(Stride dstStride, std::uint32_t width, std::uint32_t height)
{
    const std::int64_t distance = dstStride < 0 ? -std::int64_t(dstStride) : std::int64_t(dstStride);
    return width >= 2 && distance < std::int64_t(height);
}

// dst[x * dstStride + y] = src[y * srcStride + x] for 0 <= x < width and
// 0 <= y < height. Where positions coincide the source rows are taken from
// y = 0 on, each from x = 0 on, and the later write wins.
ZR_INLINE void transpose(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width,
    std::uint32_t height)
{
    if (positionsCoincide(dstStride, width, height))
        transposeInOrder(dst, dstStride, src, srcStride, width, height);
    else if (width <= kSmallColumns && height <= kSmallRows)
        transposeSmallBlock({dst, dstStride, src, srcStride, width, height});
    else
        transposeDistinct(dst, dstStride, src, srcStride, width, height);
}

}   // namespace
