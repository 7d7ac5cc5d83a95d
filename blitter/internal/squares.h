#pragma once

// Squares, the kernels of the transpose: each kind moves a fixed block of
// source columns and rows into place through registers, says which columns
// and rows of a block it can take, and how the traversal above it is shaped
// (see tiles.h). Which kinds a target has depends on its moves.

#include "moves.h"

namespace {

// A span of rows or columns.
struct Span {
    std::uint32_t begin, end;
};

// The pixels between rows `stride` pixels apart, either way.
inline std::uint32_t pixelsApart(Stride stride)
{
    return std::uint32_t(stride < 0 ? -stride : stride);
}

// How far from `base` the first pixel whose address is a multiple of `Unit`
// pixels lies. A constant unit keeps the arithmetic here and below to masks
// and shifts at every optimisation level: no call to a division helper.
template <std::uint32_t Unit> std::uint32_t firstAligned(const Pixel16* base)
{
    return std::uint32_t((Unit - pixelIndex(base) % Unit) % Unit);
}
// From pixel `first` of `count`, as many whole units of `Unit` pixels as fit.
template <std::uint32_t Unit> Span unitsFrom(std::uint32_t first, std::uint32_t count)
{
    if (count <= first)
        return {count, count};
    return {first, first + (count - first) / Unit * Unit};
}
// From the first of `count` pixels from `base` whose address is a multiple of
// `Unit` pixels, as many whole units as fit.
template <std::uint32_t Unit> Span alignedUnits(const Pixel16* base, std::uint32_t count)
{
    return unitsFrom<Unit>(firstAligned<Unit>(base), count);
}

// A kind moves `kColumns` source columns by `kRows` source rows per square,
// over the columns and rows of a block that its `columns` and `rows` pick
// (`rows` told the destination pitch, and whether the plan keeps the lines
// that bands leave part written, or the block is one band).
// Its traversal cuts the source columns into tiles of `kTileColumns` and the
// rows into bands of `kBandRows`, of `kCrowdedBandRows` where destination
// rows crowd the cache, or shorter and narrower where the pitches ask for it
// (planFor in tiles.h), and visits them tile by tile, each from
// the top down, or with `kBandsOuter` band by band, each from left to right,
// where the bands leave few lines part written; a band's squares are written
// out per strip where `kUnrolledBand` says so, and with `kPrefetchNextTile`
// each strip going band by band also asks for the source lines of the next
// tile to its right; with `kStripsInAssembly` the kind writes a band's strips
// itself (`strips<N>`); with `kUpwardStrips` every other strip goes from the
// bottom up (`squareUpward`) where the least cache keeps fewer source rows
// than a square has, in bands of one square. With `kOverlappingEdges` the
// rows that its `rows` leaves at either end of a block at least a square tall
// go to one more square per tile at that end, of its `Rest` where that is tall
// enough, over the first or last rows of `rows` as well (their pixels written
// twice), instead of a pass of the next smaller kind along the whole block;
// and in blocks of one band the columns that its `columns` leaves go to a
// tile one square wide at either end. With `kBlockGroups`, pitches at which a
// strip's cache misses would queue on a few sets, and which the plan cannot
// serve, take groups of blocks instead (see tiles.h). What a kind cannot take
// goes to its `Rest`.

// One pixel at a time: any alignment, any pitch.
struct PixelSquares {
    static constexpr std::uint32_t kColumns = 1;
    static constexpr std::uint32_t kRows = 1;
    static constexpr bool kUnrolledBand = false;
    static constexpr std::uint32_t kBandRows = 64;
    static constexpr std::uint32_t kCrowdedBandRows = 64;
    static constexpr std::uint32_t kTileColumns = 16;
    static constexpr bool kBandsOuter = false;
    static constexpr bool kPrefetchNextTile = false;
    static constexpr bool kStripsInAssembly = false;
    static constexpr bool kUpwardStrips = false;
    static constexpr bool kOverlappingEdges = false;
    static constexpr bool kBlockGroups = false;

    static Span columns(const Pixel16*, std::uint32_t width) { return {0, width}; }
    static Span rows(const Pixel16*, Stride, std::uint32_t height, bool) { return {0, height}; }

    ZR_INLINE static void square(Pixel16* dst, Stride, const Pixel16* src, Stride) { dst[0] = src[0]; }
};

// 2 x 2 squares as pairs of words: two loads, four ALU operations and two
// stores for four pixels. Both pitches must be even, so that a column that
// starts a source word does so in every row and a row that starts a
// destination word does so in every turned row.
struct WordSquares {
    static constexpr std::uint32_t kColumns = 2;
    static constexpr std::uint32_t kRows = 2;
    // A band's twelve squares written out per strip: about the most that GCC
    // keeps in the registers of a 32-bit ARM core. 48 bytes of each
    // destination row per visit, a line and a half of an ARM9 cache. In
    // Thumb-1, whose eight low registers GCC fills with eight squares and
    // an instruction a square more than they need, the strips are written in
    // assembly, sixteen squares each: 64 bytes per visit, two whole ARM9
    // lines, and a fifth fewer strips to step between. Where destination
    // rows crowd, 32 rows in both: a 64-byte line per visit; taller strips
    // spill registers on ARM. Tiles of 64 columns, as kPartLinesTile in
    // tiles.h asks for wherever bands leave lines part written.
    static constexpr bool kUnrolledBand = true;
    static constexpr std::uint32_t kBandRows = kThumb1 ? 32 : 24;
    static constexpr std::uint32_t kCrowdedBandRows = 32;
    static constexpr std::uint32_t kTileColumns = 64;
    static constexpr bool kBandsOuter = false;
    static constexpr bool kPrefetchNextTile = false;
    static constexpr bool kStripsInAssembly = kThumb1;
    static constexpr bool kUpwardStrips = false;
    static constexpr bool kOverlappingEdges = false;
    static constexpr bool kBlockGroups = false;
    using Rest = PixelSquares;

    static bool fits(Stride dstStride, Stride srcStride) { return dstStride % 2 == 0 && srcStride % 2 == 0; }
    // From the first pixel that starts a word, whole pairs.
    static Span columns(const Pixel16* src, std::uint32_t width) { return alignedUnits<2>(src, width); }
    static Span rows(const Pixel16* dst, Stride, std::uint32_t height, bool)
    {
        return alignedUnits<2>(dst, height);
    }

    // Source rows y and y + 1 into destination columns y and y + 1 of both
    // turned rows.
    ZR_INLINE static void square(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
    {
        std::uint32_t upper = loadPair(src), lower = loadPair(src + srcStride);
        transposePairs(upper, lower);
        storePair(dst, upper);
        storePair(dst + dstStride, lower);
    }

#if ZR_THUMB1
    template <std::size_t N>
    static void strips(
        Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns);
#endif
};

#if ZR_THUMB1
// The upper and lower words of a square as the high and low operands of the
// exchange of halves (see transposePairs).
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define ZR_UPPER "%[high]"
#define ZR_LOWER "%[low]"
#else
#define ZR_UPPER "%[low]"
#define ZR_LOWER "%[high]"
#endif

// The strips of `columns` source columns by `N` squares of rows, in Thumb-1
// assembly: per square two loads (the lower row at the row's offset), the
// six instructions of the exchange, two stores at the square's offset along
// both destination rows and one step of the source pointer; per strip the
// steps to the next one and the loop. GCC keeps neither enough low registers
// free for this nor, at -Os, any high one: the code takes seven low
// registers, so that it builds with a frame pointer too, and keeps the four
// values that the loop only adds or compares in ip, r8, r10 and lr, which
// GCC saves around it (not r9, which some platforms reserve); three come in
// the scratch registers, the fourth is worked out. A conditional branch
// reaches 256 bytes back, eleven squares: longer strips branch back
// unconditionally. Addresses are integers here, so that the end of the last
// strip need not point into a buffer. GCC's divided syntax, as its inline
// assembly takes in Thumb-1.
template <std::size_t N>
void WordSquares::strips(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns)
{
    static_assert(N >= 1 && N <= 32, "offsets along a destination row reach 124 bytes");
    constexpr std::uintptr_t kPixel = sizeof(Pixel16);
    std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dst);
    std::uintptr_t d2 = d + std::uintptr_t(dstStride) * kPixel;
    std::uintptr_t s = reinterpret_cast<std::uintptr_t>(src);
    const std::uintptr_t rowBytes = std::uintptr_t(srcStride) * kPixel;
    std::uintptr_t high = 2 * rowBytes;   // a square's rows
    std::uintptr_t low = sizeof(PixelPair) - (N - 1) * 2 * rowBytes;   // back up to the next strip
    std::uintptr_t t = d + columns * (std::uintptr_t(dstStride) * kPixel);   // the end
    asm volatile("mov ip, %[high]\n\t"
                 "mov r8, %[low]\n\t"
                 "mov r10, %[t]\n\t"
                 // from one strip's destination rows to the next
                 "sub %[t], %[d2], %[d]\n\t"
                 "lsl %[t], %[t], #1\n\t"
                 "mov lr, %[t]\n"
                 "1:\n\t"
                 ".set .Lzr_offset, 0\n\t"
                 ".rept %c[squares]\n\t"
                 "ldr " ZR_UPPER ", [%[s]]\n\t"
                 "ldr " ZR_LOWER ", [%[s], %[rowBytes]]\n\t"
                 "lsr %[t], %[high], #16\n\t"
                 "eor %[t], %[low]\n\t"
                 "lsl %[t], %[t], #16\n\t"
                 "eor %[high], %[t]\n\t"
                 "lsr %[t], %[t], #16\n\t"
                 "eor %[low], %[t]\n\t"
                 "str " ZR_UPPER ", [%[d], #.Lzr_offset]\n\t"
                 "str " ZR_LOWER ", [%[d2], #.Lzr_offset]\n\t"
                 ".set .Lzr_offset, .Lzr_offset + 4\n\t"
                 ".if .Lzr_offset < 4 * %c[squares]\n\t"
                 "add %[s], ip\n\t"
                 ".endif\n\t"
                 ".endr\n\t"
                 "add %[s], r8\n\t"
                 "add %[d], lr\n\t"
                 "add %[d2], lr\n\t"
                 "cmp %[d], r10\n\t"
                 ".if %c[squares] <= 11\n\t"
                 "bne 1b\n\t"
                 ".else\n\t"
                 "beq 2f\n\t"
                 "b 1b\n"
                 "2:\n\t"
                 ".endif"
                 : [d] "+l"(d), [d2] "+l"(d2), [s] "+l"(s), [high] "+l"(high), [low] "+l"(low), [t] "+l"(t)
                 : [rowBytes] "l"(rowBytes), [squares] "n"(N)
                 : "r8", "r10", "ip", "lr", "cc", "memory");
}
#undef ZR_UPPER
#undef ZR_LOWER
#endif

// Stands for the scalar kinds: words where both pitches are even, pixels
// otherwise.
struct ScalarSquares;

#if ZR_VECTOR_MOVES
// 8 x 8 squares through eight vectors, at any alignment. Where they are the
// widest kind (SSE2), tiles of 16 KiB go along bands of 128 rows, and each
// band's 128 source rows, more streams than hardware prefetchers follow,
// are fetched a tile ahead; and there block groups take the pitches that
// crowd a strip's lines into a few cache sets.
struct VectorSquares {
    static constexpr std::uint32_t kColumns = 8;
    static constexpr std::uint32_t kRows = 8;
    static constexpr bool kUnrolledBand = false;
    static constexpr std::uint32_t kBandRows = 128;
    static constexpr std::uint32_t kCrowdedBandRows = 128;
    static constexpr std::uint32_t kTileColumns = 64;
    static constexpr bool kBandsOuter = !kNeon;
    static constexpr bool kPrefetchNextTile = !kNeon;
    static constexpr bool kStripsInAssembly = false;
    static constexpr bool kUpwardStrips = false;
    static constexpr bool kOverlappingEdges = false;
    static constexpr bool kBlockGroups = !kNeon;
    using Rest = ScalarSquares;

    static Span columns(const Pixel16*, std::uint32_t width) { return {0, width / 8 * 8}; }
    static Span rows(const Pixel16*, Stride, std::uint32_t height, bool) { return {0, height / 8 * 8}; }

    ZR_INLINE static void square(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
    {
        Rows8 r = loadRows(src, srcStride);
        transposeRows(r);
        storeRows<0, 8>(dst, dstStride, r);
    }
};

#if defined(__ARM_NEON)
// Two 8 x 8 squares, the second eight source rows below the first, as one
// 8 x 16 block: each destination row gets its 32 bytes from both in a row,
// four rows at a time, so that an ARM9-class write buffer with four open
// runs merges them. The stores after the upper square's first four rows:
ZR_INLINE void storeRestOfPair(Pixel16* dst, Stride dstStride, const Rows8& upper, const Rows8& lower)
{
    storeRows<0, 4>(dst + 8, dstStride, lower);
    keepOrder();
    storeRows<4, 4>(dst, dstStride, upper);
    keepOrder();
    storeRows<4, 4>(dst + 8, dstStride, lower);
}

// Top down. Out of line: a leaf whose twelve live vectors fit the registers a
// call may clobber, so that it saves none (the upper square's first rows are
// stored before the lower square is loaded), and whose straight code steps
// each pointer by its pitch; inlined into a loop, the compiler would give
// each of its rows an induction variable of its own.
__attribute__((noinline)) void transposeSquarePair(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
{
    Rows8 upper = loadRows(src, srcStride);
    transposeRows(upper);
    storeRows<0, 4>(dst, dstStride, upper);
    keepOrder();
    Rows8 lower = loadRows(src + 8 * srcStride, srcStride);
    transposeRows(lower);
    storeRestOfPair(dst, dstStride, upper, lower);
}

// Bottom up: every row is read from the last up, the lower square's first,
// and the stores go as above. Where a strip's source rows overflow the sets
// they fall into, the strip before it, top down, left its last rows' lines
// cached, which the lower square then finds before its own misses evict them
// (read from its top, it would evict them first where a set keeps four), and
// it leaves those of the first rows, where the next strip starts. Both
// squares are in registers when the stores start, sixteen vectors, four more
// than a call may clobber: inlined into the band (see squareUpward), which
// saves and restores those once rather than once per pair.
ZR_INLINE void transposeSquarePairUpward(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
{
    const Pixel16* row = src + 15 * srcStride;
    Rows8 lower = loadRowsUpward(row, srcStride);
    transposeRows(lower);
    keepOrder();
    row -= srcStride;
    Rows8 upper = loadRowsUpward(row, srcStride);
    transposeRows(upper);
    storeRows<0, 4>(dst, dstStride, upper);
    keepOrder();
    storeRestOfPair(dst, dstStride, upper, lower);
}

struct VectorSquarePairs {
    static constexpr std::uint32_t kColumns = 8;
    static constexpr std::uint32_t kRows = 16;
    // 64 bytes of each destination row per visit, a Cortex-A line and two
    // ARM9 lines, in two calls written out per strip: a loop counting them
    // would cost more instructions than the calls' own set-up. Where
    // destination rows crowd, twice that: a display driver's band of up to
    // 64 rows goes in one visit, and leaves no line for a later band to
    // complete where its framebuffer's rows do not start on lines.
    static constexpr bool kUnrolledBand = true;
    static constexpr std::uint32_t kBandRows = 32;
    static constexpr std::uint32_t kCrowdedBandRows = 64;
    static constexpr std::uint32_t kTileColumns = 128;
    static constexpr bool kBandsOuter = false;
    static constexpr bool kPrefetchNextTile = false;
    static constexpr bool kStripsInAssembly = false;
    static constexpr bool kUpwardStrips = true;
    static constexpr bool kOverlappingEdges = true;
    static constexpr bool kBlockGroups = false;
    using Rest = VectorSquares;   // blocks smaller than a pair, side columns of those taller than a band

    // Strips start on half source lines and blocks on destination lines of an
    // ARM9 cache, so that tiles do not share source lines and each
    // destination run fills whole lines; but blocks shorter than four pairs,
    // as a display driver's bands are, start at their first row: starting on
    // a line would add an edge pair at each end of every tile (see
    // kOverlappingEdges), which so few pairs do not make up for. So do
    // blocks of four pairs where the plan keeps the lines that bands leave
    // part written, since bands that start off lines leave those lines
    // cached for each other. Where consecutive destination rows start half a
    // line apart, the lines of either half of the rows serve alike, and
    // blocks start on whichever leave at most half a line of rows before
    // them, so that an edge there takes an 8 x 8 square (see transposeEdge).
    static Span columns(const Pixel16* src, std::uint32_t width) { return alignedUnits<8>(src, width); }
    static Span rows(const Pixel16* dst, Stride dstStride, std::uint32_t height, bool bandsKeepLines)
    {
        const std::uint32_t pairs = height / kRows;
        if (pairs < 4 || (pairs == 4 && bandsKeepLines))
            return {0, pairs * kRows};
        constexpr std::uint32_t kHalfLine = kRows / 2;
        const std::uint32_t first = firstAligned<kRows>(dst);
        const bool halfLinesApart = pixelsApart(dstStride) % kRows == kHalfLine;
        return unitsFrom<kRows>(halfLinesApart && first > kHalfLine ? first - kHalfLine : first, height);
    }

    ZR_INLINE static void square(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
    {
        transposeSquarePair(dst, dstStride, src, srcStride);
    }
    // The pointers laundered, so that the compiler works out each row's
    // address from them, as it does in a call, instead of giving each row an
    // induction variable of its own in the band's loop.
    ZR_INLINE static void squareUpward(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
    {
        launder(dst);
        launder(src);
        transposeSquarePairUpward(dst, dstStride, src, srcStride);
    }
};
#endif
#endif

}   // namespace
