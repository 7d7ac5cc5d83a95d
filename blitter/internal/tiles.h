#pragma once

// The transpose dst[x * dstStride + y] = src[y * srcStride + x], with signed
// strides, that both quarter turns come down to: squares (squares.h) strip
// by strip down a band of source rows, so that each destination row gets a
// run of whole cache lines per visit, within tiles of source columns narrow
// enough that the band's source lines stay cached while every strip of them
// is read, band heights and tile widths planned from the two pitches
// (planFor), tiles and bands in the order it picks; on x86, where both
// pitches crowd a strip's lines into a few cache sets, groups of blocks
// instead; and, where positions of the turned block coincide, a plain loop in
// the defined order.

#include "squares.h"

#include <algorithm>

namespace {

// How many squares of a strip the compiler may work out the addresses of
// ahead: it holds one per source row, and spills them past what the
// registers take. Twelve at -Os on 32-bit ARM, and any number where it steps
// the pointer itself.
constexpr std::size_t kSquaresAddressedAhead = kOptimizedForSize ? 12 : SIZE_MAX;

// `N` squares down a strip, written out, each done before the next is
// loaded so that its data and the pointers stay in registers; the source
// pointer steps down one square at a time, kept opaque to the compiler
// where there are more squares than kSquaresAddressedAhead.
template <class Squares, std::size_t N>
ZR_INLINE void transposeRun(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
{
    const Stride step = Stride(Squares::kRows) * srcStride;
    unrolled(
        [&](std::size_t k) ZR_INLINE_LAMBDA {
            if (k != 0) {
                src += step;
                if constexpr (N > kSquaresAddressedAhead)
                    launder(src);
            }
            Squares::square(dst + k * Squares::kRows, dstStride, src, srcStride);
        },
        std::make_index_sequence<N>());
}

// The strips of one band of one tile, `columns` source columns by `N`
// squares of rows, each strip writing a run along its destination rows, its
// squares written out, or by the kind's own code where it has some. One
// out-of-line function per height, without a loop around the run, so that
// the compiler keeps the run's addressing in registers instead of an
// induction variable per source row; and without a loop over bands, whose
// values would take those registers. With `Alternate`, in bands of one
// square, every other strip goes upward.
template <class Squares, std::size_t N, bool Alternate>
__attribute__((noinline)) void transposeUnrolledBand(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns)
{
    static_assert(!Alternate || N == 1, "bands of one square");
    if constexpr (Squares::kStripsInAssembly)
        Squares::template strips<N>(dst, dstStride, src, srcStride, columns);
    else {
        const Stride dstStripRows = Stride(Squares::kColumns) * dstStride;
        Stride dstStrip = 0, srcStrip = 0;
        for (std::uint32_t x = 0; x < columns;
             x += Squares::kColumns, dstStrip += dstStripRows, srcStrip += Squares::kColumns) {
            if constexpr (Alternate)
                if ((x & Squares::kColumns) != 0) {
                    Squares::squareUpward(dst + dstStrip, dstStride, src + srcStrip, srcStride);
                    continue;
                }
            transposeRun<Squares, N>(dst + dstStrip, dstStride, src + srcStrip, srcStride);
        }
    }
}

// Calls f(dstBand, srcBand) for `bands` bands of `rows` rows one below the
// other, with each band's offset from the first in destination and source
// pixels.
template <typename F>
ZR_INLINE void forEachBand(std::uint32_t bands, std::uint32_t rows, Stride srcStride, F f)
{
    const Stride srcBandRows = Stride(rows) * srcStride;
    Stride dstBand = 0, srcBand = 0;
    for (std::uint32_t band = 0; band < bands; ++band, dstBand += rows, srcBand += srcBandRows)
        f(dstBand, srcBand);
}

// Cache lines of 64 bytes, the larger of the ARM9's 32 and a Cortex-A's 64.
constexpr std::uint32_t kLinePixels = 64 / sizeof(Pixel16);

// Asks for the source lines, `Squares::kRows` rows from `src`, that a square
// will read later.
template <class Squares> ZR_INLINE void prefetchSquareLines(const Pixel16* src, Stride srcStride)
{
    unrolled([&](std::size_t k) ZR_INLINE_LAMBDA { __builtin_prefetch(src + Stride(k) * srcStride); },
        std::make_index_sequence<Squares::kRows>());
}

// The same with a loop down each strip, for squares big enough on their own.
// With `PrefetchNext`, the strips that start a source line also ask for the
// line the same distance into the next tile, which starts on a line.
template <class Squares, bool PrefetchNext>
ZR_INLINE void transposeLoopedStrips(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t columns, std::uint32_t squares)
{
    const Stride dstStripRows = Stride(Squares::kColumns) * dstStride;
    const Stride srcSquareRows = Stride(Squares::kRows) * srcStride;
    Stride dstStrip = 0, srcStrip = 0;
    for (std::uint32_t x = 0; x < columns;
         x += Squares::kColumns, dstStrip += dstStripRows, srcStrip += Squares::kColumns) {
        Stride d = dstStrip, s = srcStrip;
        for (std::uint32_t k = 0; k < squares; ++k, d += Squares::kRows, s += srcSquareRows) {
            if constexpr (PrefetchNext)
                if (x % kLinePixels == 0)
                    prefetchSquareLines<Squares>(src + s + columns, srcStride);
            Squares::square(dst + d, dstStride, src + s, srcStride);
        }
    }
}

// A run of `bands` bands of them, out of line, with and without the
// prefetches.
template <class Squares, bool PrefetchNext>
__attribute__((noinline)) void transposeLoopedBands(Pixel16* dst, Stride dstStride, const Pixel16* src,
    Stride srcStride, std::uint32_t columns, std::uint32_t squares, std::uint32_t bands)
{
    forEachBand(
        bands, squares * Squares::kRows, srcStride, [&](Stride dstBand, Stride srcBand) ZR_INLINE_LAMBDA {
            transposeLoopedStrips<Squares, PrefetchNext>(
                dst + dstBand, dstStride, src + srcBand, srcStride, columns, squares);
        });
}

// `bands` bands of `squares` squares of rows each, 1 to kTallestBand /
// kRows, one below the other, of one tile: a call per band of the unrolled
// heights, picked once from a table of functions rather than by a switch,
// which Thumb-1 builds lower to a call of a libgcc helper (or, where
// `alternate` says so and the kind has such strips, the band of one square
// with every other strip upward); one call for all of them with a loop down
// each strip.
template <class Squares, std::size_t... Height>
ZR_INLINE void transposeBands(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t columns, std::uint32_t squares, std::uint32_t bands, bool prefetchNext, bool alternate,
    std::index_sequence<Height...>)
{
    if constexpr (Squares::kUnrolledBand) {
        using Band = void (*)(Pixel16*, Stride, const Pixel16*, Stride, std::uint32_t);
        static constexpr Band kBands[] = {transposeUnrolledBand<Squares, Height + 1, false>...};
        static constexpr Band kAlternating = transposeUnrolledBand<Squares, 1, Squares::kUpwardStrips>;
        const Band band = Squares::kUpwardStrips && alternate ? kAlternating : kBands[squares - 1];
        forEachBand(bands, squares * Squares::kRows, srcStride,
            [&](Stride dstBand, Stride srcBand)
                ZR_INLINE_LAMBDA { band(dst + dstBand, dstStride, src + srcBand, srcStride, columns); });
    } else if (Squares::kPrefetchNextTile && prefetchNext)
        transposeLoopedBands<Squares, Squares::kPrefetchNextTile>(
            dst, dstStride, src, srcStride, columns, squares, bands);
    else
        transposeLoopedBands<Squares, false>(dst, dstStride, src, srcStride, columns, squares, bands);
}

// Where the first of a run of spans from `begin` ends: at the first
// boundary of `boundary` pixels of `base` after `begin`, where a whole number
// of `Granularity` pixels reaches it; `period` pixels on otherwise (`begin`
// on a boundary, or off the units that reach one, where a shorter first span
// would only add a span). `boundary` and `Granularity` are powers of two,
// the boundary no smaller, so that masks do the arithmetic and no level of
// optimisation leaves a division helper to call.
template <std::uint32_t Granularity>
std::uint32_t firstSpanEnd(
    const Pixel16* base, std::uint32_t begin, std::uint32_t boundary, std::uint32_t period)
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
template <typename F> ZR_INLINE void forEachSpan(Spans spans, F f)
{
    for (std::uint32_t begin = spans.begin, end = spans.firstEnd; begin < spans.end;
         begin = end, end += spans.length)
        f(begin, (end < spans.end ? end : spans.end) - begin);
}

// The same spans as runs of spans of one length, at most three: the first
// span where it is cut short, the whole ones, and the last where it is cut
// short. Counted once, without a division.
struct SpanRuns {
    std::uint32_t begin, wholeBegin, wholeEnd, end, length, wholeCount;
};
inline SpanRuns runsOf(const Spans& spans)
{
    const std::uint32_t firstEnd = spans.firstEnd < spans.end ? spans.firstEnd : spans.end;
    const std::uint32_t wholeBegin = firstEnd - spans.begin == spans.length ? spans.begin : firstEnd;
    std::uint32_t wholeEnd = wholeBegin, count = 0;
    for (; spans.end - wholeEnd >= spans.length; wholeEnd += spans.length)
        ++count;
    return {spans.begin, wholeBegin, wholeEnd, spans.end, spans.length, count};
}

// Calls f(begin, length, count) for each run in order.
template <typename F> ZR_INLINE void forEachRun(const SpanRuns& runs, F f)
{
    if (runs.begin < runs.wholeBegin)
        f(runs.begin, runs.wholeBegin - runs.begin, 1);
    if (runs.wholeCount != 0)
        f(runs.wholeBegin, runs.length, runs.wholeCount);
    if (runs.wholeEnd < runs.end)
        f(runs.wholeEnd, runs.end - runs.wholeEnd, 1);
}

// The least data cache the traversal plans for: what every class it runs on
// has at least. Ways of 4 KiB in four (ARM926, Cortex-M7), and ways of 16 KiB
// in two (Cortex-A15): source rows whose pitch is a multiple of a way's size
// over 2^k fall into 2^k sets of a column, and no more of them than the cache
// has ways can stay.
constexpr std::uint32_t kSmallWayBytes = 4096, kSmallWays = 4;
constexpr std::uint32_t kLargeWayBytes = 16384, kLargeWays = 2;

// How many rows `strideBytes` apart a cache of `ways` ways of `wayBytes`
// bytes keeps: the rows of a column fall into as many sets as the way's size
// over the largest power of two that divides the stride (halved with masks,
// no division), each set holding `ways` of them.
constexpr std::uint32_t rowsThatFit(std::uint32_t strideBytes, std::uint32_t wayBytes, std::uint32_t ways)
{
    std::uint32_t period = wayBytes, sets = 1;
    while (period > 32 && (strideBytes & (period - 1)) != 0) {
        period /= 2;
        sets *= 2;
    }
    return ways * sets;
}

// The bytes between rows `stride` pixels apart, either way.
inline std::uint32_t strideBytes(Stride stride)
{
    return pixelsApart(stride) * sizeof(Pixel16);
}

// How many rows `stride` pixels apart the least cache of 64-byte lines, of
// ways of 16 KiB in two, keeps.
inline std::uint32_t rowsKeptInLargeLines(Stride stride)
{
    return rowsThatFit(strideBytes(stride), kLargeWayBytes, kLargeWays);
}

// How many rows `stride` pixels apart the least cache keeps, at most
// `most`.
inline std::uint32_t rowsKept(Stride stride, std::uint32_t most)
{
    return std::min(
        {most, rowsThatFit(strideBytes(stride), kSmallWayBytes, kSmallWays), rowsKeptInLargeLines(stride)});
}

// `rows` in whole units of `Unit` rows, one at least (a constant: no
// division helper).
template <std::uint32_t Unit> std::uint32_t wholeUnits(std::uint32_t rows)
{
    return rows < Unit ? Unit : rows / Unit * Unit;
}

// The fewest rows a band takes: as many as the least cache's four ways keep
// at any pitch, 8 bytes of each destination row per visit. Source rows a
// multiple of 4 KiB apart fall into one set of a column there, and a band of
// more rows would read every line of a strip again from memory. A 64-way
// ARM9 cache would keep them, and its write buffer, which merges a run only
// within a line, writes a 32-byte line in four transfers instead of two: the
// price of not thrashing the 4-way caches.
constexpr std::uint32_t kShortestBand = 4;

// The tallest band a kind takes.
template <class Squares>
constexpr std::uint32_t kTallestBand = std::max(Squares::kBandRows, Squares::kCrowdedBandRows);

// A band this tall leaves part written no more than two of the five lines
// or more that it writes of each destination row.
constexpr std::uint32_t kManyLinesBand = 4 * kLinePixels;

// Tiles narrower than a 64-byte line of source pixels share such lines
// between tiles and take a call per band of a few strips. They are cut down
// to a line of the smaller size, 32 bytes, which no two tiles share, only
// where that pays: where the least cache keeps fewer destination rows than
// this many, so that wider tiles lose nearly every line a band leaves; where
// the caches of 64-byte lines keep this many; and where bands are shorter
// than this, so that each leaves most of every line to the bands after it.
constexpr std::uint32_t kNarrowestTile = 32 / sizeof(Pixel16);

// The widest tile whose bands leave lines part written: the lines that a
// band leaves half written on 64 destination rows stay in a 4-way cache of
// 64-byte lines for the next band, where those of 128 rows, and the source
// lines that a band of them reads, do not all stay.
constexpr std::uint32_t kPartLinesTile = 64;

// The traversal's policy, from the two pitches alone. Bands are as tall as
// the kind's, or where the destination rows of a tile crowd the sets of the
// least cache, as its crowded bands (a destination line or more), so that
// each visit fills whole lines and none waits in the cache to be completed;
// but no taller than the least cache keeps rows of the source pitch, and no
// shorter than kShortestBand. Where a band then leaves lines part written
// (it is shorter than a line, or the destination rows are not whole lines
// apart, so that every other row's lines straddle the band's edges), the
// next band completes them: tiles go one by one, each from the top down, no
// wider than kPartLinesTile where the destination rows do not crowd, and
// where they do, cut as narrow as the least cache keeps them, if that is a
// line of source pixels or more, or to kNarrowestTile (see there). Where the
// least cache keeps fewer, the lines a band leaves are not all kept
// (`keepsLines`). Bands that fill whole lines, or leave few part written, go
// band by band instead where the kind asks for it. Where the least cache
// keeps fewer source rows than a square has, bands are one square tall and
// every other strip goes upward, so that it starts with the rows whose lines
// the strip before it read last (`alternateStrips`).
struct Plan {
    std::uint32_t bandRows, tileColumns;
    bool bandsOuter, keepsLines, alternateStrips;
};
template <class Squares> Plan planFor(Stride dstStride, Stride srcStride)
{
    const std::uint32_t dstRowsKept
        = wholeUnits<Squares::kColumns>(rowsKept(dstStride, Squares::kTileColumns));
    const bool dstRowsCrowd = dstRowsKept < Squares::kTileColumns;
    const std::uint32_t wanted = dstRowsCrowd ? Squares::kCrowdedBandRows : Squares::kBandRows;
    const std::uint32_t srcRowsKept = rowsKept(srcStride, wanted);
    const std::uint32_t bandRows = std::max(kShortestBand, wholeUnits<Squares::kRows>(srcRowsKept));
    const bool wholeLines = bandRows >= kLinePixels && dstStride % Stride(kLinePixels) == 0;
    const bool fewPartLines = wholeLines || bandRows >= kManyLinesBand;
    const bool lineTiles = dstRowsKept >= kLinePixels;
    const bool narrowestTiles = dstRowsKept < kNarrowestTile && bandRows < kNarrowestTile
        && kNarrowestTile < Squares::kTileColumns && rowsKeptInLargeLines(dstStride) >= kNarrowestTile;
    const bool narrowTiles = dstRowsCrowd && !wholeLines && (lineTiles || narrowestTiles);
    constexpr std::uint32_t kPartLinesTileColumns = std::min(Squares::kTileColumns, kPartLinesTile);
    const std::uint32_t wideTile = wholeLines || dstRowsCrowd ? Squares::kTileColumns : kPartLinesTileColumns;
    const std::uint32_t tileColumns = !narrowTiles ? wideTile
        : lineTiles                                ? dstRowsKept
                                                   : kNarrowestTile;
    return {bandRows, tileColumns, Squares::kBandsOuter && fewPartLines,
        !dstRowsCrowd || wholeLines || dstRowsKept >= tileColumns,
        Squares::kUpwardStrips && srcRowsKept < Squares::kRows};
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

// The columns and rows that a kind's squares cover, overlapping edges
// included (see transposeTiles).
struct Cover {
    Span columns, rows;
};

// `count` bands of `bandRows` rows from source row `band`, of the tile of
// `tileColumns` source columns from column `tile`, with Squares (see
// transposeBands).
template <class Squares>
ZR_INLINE void transposeBandsOfTile(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t tile, std::uint32_t tileColumns, std::uint32_t band, std::uint32_t bandRows,
    std::uint32_t count, bool prefetchNext, bool alternate)
{
    transposeBands<Squares>(dst + Stride(tile) * dstStride + band, dstStride,
        src + Stride(band) * srcStride + tile, srcStride, tileColumns, bandRows / Squares::kRows, count,
        prefetchNext, alternate, std::make_index_sequence<kTallestBand<Squares> / Squares::kRows>());
}

// One square of Kind at the start or the end of `covered`, as `edge` says,
// in the tile of `tileColumns` source columns from column `tile`, every
// other strip upward where `alternate` says so and the kind has such strips.
template <class Kind>
ZR_INLINE void transposeEdgeSquare(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t tile, std::uint32_t tileColumns, const Span& edge, const Span& covered, bool alternate)
{
    const std::uint32_t band = edge.begin == covered.begin ? covered.begin : covered.end - Kind::kRows;
    transposeBandsOfTile<Kind>(
        dst, dstStride, src, srcStride, tile, tileColumns, band, Kind::kRows, 1, false, alternate);
}

// The rows `edge` of a tile, at the start or the end of `covered`: one
// square reaching from that end over them and over the first or last rows of
// the bands beside them, of the next smaller kind where its square is tall
// enough, so that fewer pixels are written twice.
template <class Squares>
ZR_INLINE void transposeEdge(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t tile, std::uint32_t tileColumns, const Span& edge, const Span& covered, bool alternate)
{
    if constexpr (Squares::kOverlappingEdges) {
        using Smaller = typename Squares::Rest;
        if (edge.end - edge.begin <= Smaller::kRows)
            transposeEdgeSquare<Smaller>(
                dst, dstStride, src, srcStride, tile, tileColumns, edge, covered, alternate);
        else
            transposeEdgeSquare<Squares>(
                dst, dstStride, src, srcStride, tile, tileColumns, edge, covered, alternate);
    }
}

// dst[x * dstStride + y] = src[y * srcStride + x] for source columns
// [columns.begin, columns.end) and rows [rows.begin, rows.end), both spans
// multiples of the squares' size, in the order and the sizes of `plan`.
// Tiles start on source lines, so that no source line is read by two tiles,
// and bands where bandBoundary says. Where `covered` reaches beyond `rows`,
// each tile also takes a square over the rows beside `rows` (transposeEdge),
// just before its first band or after its last, so that the lines both write
// are cached for the second; and where it reaches beyond `columns`, a tile
// one square wide at that end of `covered.columns` goes first or last, the
// same way. The spans come by reference: passed by value, Thumb-1 builds at
// -O2 copy them with memcpy.
template <class Squares>
void transposeTiles(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, const Span& columns,
    const Span& rows, const Cover& covered, const Plan& plan)
{
    static_assert(!(Squares::kOverlappingEdges && Squares::kBandsOuter), "band by band takes no edges");
    const Spans tiles {columns.begin,
        firstSpanEnd<Squares::kColumns>(src, columns.begin, kLinePixels, plan.tileColumns), columns.end,
        plan.tileColumns};
    const Spans bands {rows.begin,
        firstSpanEnd<Squares::kRows>(dst, rows.begin, bandBoundary(plan.bandRows), plan.bandRows), rows.end,
        plan.bandRows};
    const auto visit = [&](std::uint32_t tile, std::uint32_t tileColumns, std::uint32_t band,
                           std::uint32_t bandRows, std::uint32_t count) ZR_INLINE_LAMBDA {
        transposeBandsOfTile<Squares>(dst, dstStride, src, srcStride, tile, tileColumns, band, bandRows,
            count, plan.bandsOuter && tile + tileColumns < columns.end, plan.alternateStrips);
    };
    if (Squares::kBandsOuter && plan.bandsOuter)
        forEachSpan(bands, [&](std::uint32_t band, std::uint32_t bandRows) ZR_INLINE_LAMBDA {
            forEachSpan(tiles, [&](std::uint32_t tile, std::uint32_t tileColumns) ZR_INLINE_LAMBDA {
                visit(tile, tileColumns, band, bandRows, 1);
            });
        });
    else {
        const SpanRuns bandRuns = runsOf(bands);
        const auto visitTile = [&](std::uint32_t tile, std::uint32_t tileColumns) ZR_INLINE_LAMBDA {
            if (covered.rows.begin < rows.begin)
                transposeEdge<Squares>(dst, dstStride, src, srcStride, tile, tileColumns,
                    {covered.rows.begin, rows.begin}, covered.rows, plan.alternateStrips);
            forEachRun(bandRuns,
                [&](std::uint32_t band, std::uint32_t bandRows, std::uint32_t count)
                    ZR_INLINE_LAMBDA { visit(tile, tileColumns, band, bandRows, count); });
            if (covered.rows.end > rows.end)
                transposeEdge<Squares>(dst, dstStride, src, srcStride, tile, tileColumns,
                    {rows.end, covered.rows.end}, covered.rows, plan.alternateStrips);
        };
        if (covered.columns.begin < columns.begin)
            visitTile(covered.columns.begin, Squares::kColumns);
        forEachSpan(tiles, visitTile);
        if (covered.columns.end > columns.end)
            visitTile(covered.columns.end - Squares::kColumns, Squares::kColumns);
    }
}

// Block groups. A strip's misses all go to a few sets of the 8-way level-1
// cache, where they wait for each other, when its source rows fall into one
// or two sets (a pitch of a multiple of 2 KiB), or when every pixel's
// destination line lies in or next to the set of its source line (pixels all
// moved by about the same distance modulo 4 KiB), since a square's reads
// then evict the lines it is filling. There blocks of 32 x 32 pixels, a line
// of each of their source and destination rows, go in groups of up to eight
// by eight blocks, each group in turns of up to eight blocks whose lines lie
// in different sets, a square of each block in turn.

constexpr std::uint32_t kBlockPixels = kLinePixels;
constexpr std::uint32_t kGroupBlocks = 8;

// The set of an address in an x86 level-1 data cache: 64 sets of 64-byte
// lines, whatever the cache's size and ways.
ZR_INLINE unsigned cacheSet(const Pixel16* p)
{
    return unsigned(reinterpret_cast<std::uintptr_t>(p) / 64 % 64);
}

// Whether the strips of a block of at least one by two blocks, `height`
// rows, would send their misses to a few sets (see above): its first source
// rows, as many as a band has, in at most two sets where the plan does not
// keep the lines of the pitches, or the destinations of its first pixel and
// of those 31 pixels right and down within a set of their sources.
template <class Squares>
bool missesCrowdFewSets(const Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t height, bool planKeepsLines)
{
    std::uint64_t rowSets = 0;
    for (std::uint32_t y = 0; y < height && y < Squares::kBandRows; ++y)
        rowSets |= std::uint64_t(1) << cacheSet(src + Stride(y) * srcStride);
    // Clearing the lowest bit twice leaves none where the rows hit two sets at most.
    rowSets &= rowSets - 1;
    rowSets &= rowSets - 1;
    if (rowSets == 0 && !planKeepsLines)
        return true;
    // Whether pixel (x, y) moves to the set of its source or to one either side.
    const auto nextToSource = [&](std::uint32_t x, std::uint32_t y) {
        const unsigned apart
            = (cacheSet(dst + Stride(x) * dstStride + y) - cacheSet(src + Stride(y) * srcStride + x) + 1)
            % 64;
        return apart <= 2;
    };
    constexpr std::uint32_t kLast = kBlockPixels - 1;
    return nextToSource(0, 0) && nextToSource(kLast, 0) && nextToSource(0, kLast);
}

// One group of `rows` x `columns` blocks. Turn k takes block column
// (2g + k) mod columns from block row g, g = 0 .. rows - 1: columns two
// apart, so that at the pitches above the source lines of a turn's blocks lie
// in different sets, and so do their destination lines.
template <class Squares>
void transposeBlockGroup(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t rows, std::uint32_t columns)
{
    for (std::uint32_t k = 0; k < columns; ++k) {
        Stride srcBlock[kGroupBlocks], dstBlock[kGroupBlocks];
        for (std::uint32_t g = 0, column = k; g < rows; ++g, column += 2) {
            while (column >= columns)
                column -= columns;
            srcBlock[g] = Stride(g * kBlockPixels) * srcStride + Stride(column * kBlockPixels);
            dstBlock[g] = Stride(column * kBlockPixels) * dstStride + Stride(g * kBlockPixels);
        }
        for (std::uint32_t x = 0; x < kBlockPixels; x += Squares::kColumns)
            for (std::uint32_t y = 0; y < kBlockPixels; y += Squares::kRows) {
                const Stride srcSquare = Stride(y) * srcStride + x, dstSquare = Stride(x) * dstStride + y;
                for (std::uint32_t g = 0; g < rows; ++g)
                    Squares::square(
                        dst + dstBlock[g] + dstSquare, dstStride, src + srcBlock[g] + srcSquare, srcStride);
            }
    }
}

// The blocks of `blockColumns` x `blockRows` blocks, group by group, each
// group row from the left.
template <class Squares>
void transposeBlockGroups(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t blockColumns, std::uint32_t blockRows)
{
    forEachSpan({0, kGroupBlocks, blockRows, kGroupBlocks}, [&](std::uint32_t y, std::uint32_t rows) {
        forEachSpan(
            {0, kGroupBlocks, blockColumns, kGroupBlocks}, [&](std::uint32_t x, std::uint32_t columns) {
                transposeBlockGroup<Squares>(
                    dst + Stride(x * kBlockPixels) * dstStride + Stride(y * kBlockPixels), dstStride,
                    src + Stride(y * kBlockPixels) * srcStride + Stride(x * kBlockPixels), srcStride, rows,
                    columns);
            });
    });
}

// The squares of `columns` x `rows`, and of the edges up to `covered` (see
// transposeTiles): in block groups where there are two block rows or more
// and a strip's misses would go to a few sets, unless the plan keeps the
// lines of such pitches itself; with tiles for the columns and rows that
// whole blocks leave; in tiles otherwise.
template <class Squares>
void transposeSquares(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    const Span& columns, const Span& rows, const Cover& covered, const Plan& plan)
{
    static_assert(!(Squares::kBlockGroups && Squares::kOverlappingEdges), "block groups take no edges");
    if constexpr (Squares::kBlockGroups) {
        const std::uint32_t blockColumns = (columns.end - columns.begin) / kBlockPixels;
        const std::uint32_t blockRows = (rows.end - rows.begin) / kBlockPixels;
        Pixel16* const blocksDst = dst + Stride(columns.begin) * dstStride + rows.begin;
        const Pixel16* const blocksSrc = src + Stride(rows.begin) * srcStride + columns.begin;
        if (blockColumns >= 1 && blockRows >= 2
            && missesCrowdFewSets<Squares>(blocksDst, dstStride, blocksSrc, srcStride, rows.end - rows.begin,
                plan.keepsLines)) {
            const Span blocks {columns.begin, columns.begin + blockColumns * kBlockPixels};
            transposeBlockGroups<Squares>(
                blocksDst, dstStride, blocksSrc, srcStride, blockColumns, blockRows);
            const Span columnsPastBlocks {blocks.end, columns.end};
            const Span rowsPastBlocks {rows.begin + blockRows * kBlockPixels, rows.end};
            transposeTiles<Squares>(
                dst, dstStride, src, srcStride, columnsPastBlocks, rows, {columnsPastBlocks, rows}, plan);
            transposeTiles<Squares>(
                dst, dstStride, src, srcStride, blocks, rowsPastBlocks, {blocks, rowsPastBlocks}, plan);
            return;
        }
    }
    transposeTiles<Squares>(dst, dstStride, src, srcStride, columns, rows, covered, plan);
}

// What the squares of a block of `width` x `height` cover, whose own
// columns and rows are `columns` and `rows`: with overlapping edges, every
// row of a block a square tall or more, and every column too where the block
// is one band. In taller ones an edge tile's pass down the block would evict
// the source lines it shares with the tile beside it before that tile reads
// them.
template <class Squares>
Cover coverOf(std::uint32_t width, std::uint32_t height, const Span& columns, const Span& rows, const Plan& plan)
{
    if constexpr (Squares::kOverlappingEdges)
        if (height >= Squares::kRows) {
            const bool edgeColumns = height <= plan.bandRows && width >= Squares::kColumns;
            return {edgeColumns ? Span {0, width} : columns, {0, height}};
        }
    return {columns, rows};
}

template <class Squares>
void transposeWith(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width,
    std::uint32_t height);

template <>
void transposeWith<ScalarSquares>(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t width, std::uint32_t height)
{
    if (WordSquares::fits(dstStride, srcStride))
        transposeWith<WordSquares>(dst, dstStride, src, srcStride, width, height);
    else
        transposeWith<PixelSquares>(dst, dstStride, src, srcStride, width, height);
}

// The whole block with Squares where they fit, and what whole squares leave
// (columns before and after them, rows above and below them unless the kind
// covers those with overlapping squares) with the next smaller kind.
template <class Squares>
void transposeWith(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width,
    std::uint32_t height)
{
    const Span columns = Squares::columns(src, width);
    const Plan plan = planFor<Squares>(dstStride, srcStride);
    const Span rows = Squares::rows(dst, dstStride, height, plan.keepsLines || height <= plan.bandRows);
    const Cover covered = coverOf<Squares>(width, height, columns, rows, plan);
    transposeSquares<Squares>(dst, dstStride, src, srcStride, columns, rows, covered, plan);
    if constexpr (!std::is_same_v<Squares, PixelSquares>) {
        const auto rest = [&](Span restColumns, Span restRows) {
            if (restColumns.begin < restColumns.end && restRows.begin < restRows.end)
                transposeWith<typename Squares::Rest>(
                    dst + Stride(restColumns.begin) * dstStride + restRows.begin, dstStride,
                    src + Stride(restRows.begin) * srcStride + restColumns.begin, srcStride,
                    restColumns.end - restColumns.begin, restRows.end - restRows.begin);
        };
        rest({0, covered.columns.begin}, {0, height});
        rest({covered.columns.end, width}, {0, height});
        rest(columns, {0, covered.rows.begin});
        rest(columns, {covered.rows.end, height});
    }
}

// dst[x * dstStride + y] = src[y * srcStride + x] for a block whose
// destination positions are all distinct, in any order.
void transposeFast(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width,
    std::uint32_t height)
{
#if defined(__ARM_NEON)
    transposeWith<VectorSquarePairs>(dst, dstStride, src, srcStride, width, height);
#elif ZR_VECTOR_MOVES
    transposeWith<VectorSquares>(dst, dstStride, src, srcStride, width, height);
#else
    transposeWith<ScalarSquares>(dst, dstStride, src, srcStride, width, height);
#endif
}

// The transpose in the defined order: source rows from y = 0 on, each from
// x = 0 on, the later write winning where positions coincide.
void transposeInOrder(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t width, std::uint32_t height)
{
    Stride srcRow = 0;
    Stride dstColumn = 0;
    for (std::uint32_t y = 0; y < height; ++y, srcRow += srcStride, ++dstColumn) {
        Stride d = dstColumn;
        for (std::uint32_t x = 0; x < width; ++x, d += dstStride)
            dst[d] = src[srcRow + x];
    }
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
void transpose(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width,
    std::uint32_t height)
{
    if (positionsCoincide(dstStride, width, height))
        transposeInOrder(dst, dstStride, src, srcStride, width, height);
    else
        transposeFast(dst, dstStride, src, srcStride, width, height);
}

}   // namespace
