#include "zrBlitter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Both quarter turns are transposes once their strides are signed: clockwise
// reads the source rows from the bottom up, counter-clockwise writes the
// turned rows from the bottom up. One transpose serves both.
//
// Speed comes from moving 8 x 8 squares of pixels through registers, visited
// cache tile by cache tile so that a tile's source and destination lines are
// filled and used while they are cached, and from moving straight rows 64
// bytes per step.
// Targets without 128-bit vectors run the same traversal with scalar moves.
// Where positions of the turned block coincide, the order of writes decides
// the result, and the plain loops in their defined order run instead.

#if defined(__SSE2__) || defined(__ARM_NEON)
#define ZR_VECTOR_MOVES 1
#else
#define ZR_VECTOR_MOVES 0
#endif

namespace {

using Stride = std::ptrdiff_t;

// A pitch passed as unsigned 32 bits is a signed 32-bit stride on every host,
// so that 2^32 - k steps back k pixels on a 64-bit host as it does on ARM.
Stride strideOf(std::uint32_t pitch)
{
    return Stride(std::int32_t(pitch));
}

// -stride, wrapping as addresses do where a Stride is 32 bits wide.
Stride negated(Stride stride)
{
    return Stride(0 - std::uintptr_t(stride));
}

// Loops step offsets from a base pointer and form a pointer only to pixels
// they move, so that none ever points outside the caller's buffers.

constexpr std::uint32_t kSquare = 8;   // side of a register square, pixels
// A cache tile of the source, in multiples of kSquare: 64 columns by 128
// rows, 16 KiB on each side. Its tall shape gives every destination row 256
// bytes per visit, so that a destination page is entered once per four cache
// lines rather than once per line when the pitch is large.
constexpr std::uint32_t kTileColumns = 64;
constexpr std::uint32_t kTileRows = 128;

#if ZR_VECTOR_MOVES
// Eight pixels in one 128-bit register. Loads and stores through it may be
// unaligned and may alias plain pixels.
typedef Pixel16 Pixels8 __attribute__((vector_size(16), aligned(2), may_alias));
typedef std::uint32_t Pairs4 __attribute__((vector_size(16)));
typedef std::uint64_t Quads2 __attribute__((vector_size(16)));

inline Pixels8 load8(const Pixel16* p)
{
    return *reinterpret_cast<const Pixels8*>(p);
}
inline void store8(Pixel16* p, Pixels8 v)
{
    *reinterpret_cast<Pixels8*>(p) = v;
}

// Interleaves the low or high halves of two vectors, in units of 16, 32 or 64 bits.
inline Pixels8 low16(Pixels8 a, Pixels8 b)
{
    return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
}
inline Pixels8 high16(Pixels8 a, Pixels8 b)
{
    return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
}
inline Pixels8 low32(Pixels8 a, Pixels8 b)
{
    return Pixels8(__builtin_shufflevector(Pairs4(a), Pairs4(b), 0, 4, 1, 5));
}
inline Pixels8 high32(Pixels8 a, Pixels8 b)
{
    return Pixels8(__builtin_shufflevector(Pairs4(a), Pairs4(b), 2, 6, 3, 7));
}
inline Pixels8 low64(Pixels8 a, Pixels8 b)
{
    return Pixels8(__builtin_shufflevector(Quads2(a), Quads2(b), 0, 2));
}
inline Pixels8 high64(Pixels8 a, Pixels8 b)
{
    return Pixels8(__builtin_shufflevector(Quads2(a), Quads2(b), 1, 3));
}
// Reverses the pixels of each half, then swaps the halves: moves that every
// vector unit has, where a general eight-way shuffle may fall apart.
inline Pixels8 reversed(Pixels8 v)
{
    const Pixels8 halves = __builtin_shufflevector(v, v, 3, 2, 1, 0, 7, 6, 5, 4);
    return Pixels8(__builtin_shufflevector(Quads2(halves), Quads2(halves), 1, 0));
}
#endif

// dst[x * dstStride + y] = src[y * srcStride + x] for one 8 x 8 square.
inline void transposeSquare(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
{
#if ZR_VECTOR_MOVES
    // Written out in full: at -O2 a loop over an array of vectors would keep
    // them on the stack instead of in registers.
    const Pixel16* row = src;
    const Pixels8 r0 = load8(row), r1 = load8(row += srcStride), r2 = load8(row += srcStride),
                  r3 = load8(row += srcStride), r4 = load8(row += srcStride), r5 = load8(row += srcStride),
                  r6 = load8(row += srcStride), r7 = load8(row += srcStride);
    // Three rounds of interleaving: pixels, then pairs, then quads.
    const Pixels8 a0 = low16(r0, r1), a1 = high16(r0, r1), a2 = low16(r2, r3), a3 = high16(r2, r3),
                  a4 = low16(r4, r5), a5 = high16(r4, r5), a6 = low16(r6, r7), a7 = high16(r6, r7);
    const Pixels8 b0 = low32(a0, a2), b1 = high32(a0, a2), b2 = low32(a1, a3), b3 = high32(a1, a3),
                  b4 = low32(a4, a6), b5 = high32(a4, a6), b6 = low32(a5, a7), b7 = high32(a5, a7);
    store8(dst, low64(b0, b4));
    store8(dst += dstStride, high64(b0, b4));
    store8(dst += dstStride, low64(b1, b5));
    store8(dst += dstStride, high64(b1, b5));
    store8(dst += dstStride, low64(b2, b6));
    store8(dst += dstStride, high64(b2, b6));
    store8(dst += dstStride, low64(b3, b7));
    store8(dst += dstStride, high64(b3, b7));
#else
    Stride d = 0;
    for (std::uint32_t x = 0; x < kSquare; ++x, d += dstStride) {
        Stride s = x;
        for (std::uint32_t y = 0; y < kSquare; ++y, s += srcStride)
            dst[d + y] = src[s];
    }
#endif
}

// The transpose of the source columns [x0, x1) and rows [y0, y1), pixel by pixel.
void transposeRect(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t x0,
    std::uint32_t x1, std::uint32_t y0, std::uint32_t y1)
{
    Stride srcRow = Stride(y0) * srcStride;
    Stride dstColumn = Stride(x0) * dstStride + y0;
    for (std::uint32_t y = y0; y < y1; ++y, srcRow += srcStride, ++dstColumn) {
        Stride d = dstColumn;
        for (std::uint32_t x = x0; x < x1; ++x, d += dstStride)
            dst[d] = src[srcRow + x];
    }
}

// The transpose of the squares inside one cache tile, destination row group
// by row group, so that each destination line is filled while it is cached.
// With `prefetchNext`, the source lines of the next tile to the right are
// requested while this one is worked: a tile's 128 source rows are more
// streams than hardware prefetchers follow.
void transposeTile(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t columns, std::uint32_t rows, bool prefetchNext)
{
    constexpr std::uint32_t lineColumns = 64 / sizeof(Pixel16);   // pixels per 64-byte line
    const Stride dstSquareRows = Stride(kSquare) * dstStride;
    const Stride srcSquareRows = Stride(kSquare) * srcStride;
    Stride d = 0;
    for (std::uint32_t x = 0; x < columns; x += kSquare, d += dstSquareRows) {
        const bool prefetch = prefetchNext && x % lineColumns == 0;
        Stride s = x;
        for (std::uint32_t y = 0; y < rows; y += kSquare, s += srcSquareRows) {
            if (prefetch) {
                Stride ahead = s + kTileColumns;
                for (std::uint32_t r = 0; r < kSquare; ++r, ahead += srcStride)
                    __builtin_prefetch(src + ahead);
            }
            transposeSquare(dst + d + y, dstStride, src + s, srcStride);
        }
    }
}

// dst[x * dstStride + y] = src[y * srcStride + x] for a block whose
// destination positions are all distinct, in any order.
void transposeFast(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width,
    std::uint32_t height)
{
    const std::uint32_t squareWidth = width / kSquare * kSquare;
    const std::uint32_t squareHeight = height / kSquare * kSquare;
    const Stride dstTileRows = Stride(kTileColumns) * dstStride;
    const Stride srcTileRows = Stride(kTileRows) * srcStride;
    Stride srcBand = 0;
    for (std::uint32_t y = 0; y < squareHeight; y += kTileRows, srcBand += srcTileRows) {
        const std::uint32_t rows = squareHeight - y < kTileRows ? squareHeight - y : kTileRows;
        Stride dstTile = y;
        for (std::uint32_t x = 0; x < squareWidth; x += kTileColumns, dstTile += dstTileRows) {
            const std::uint32_t columns = squareWidth - x < kTileColumns ? squareWidth - x : kTileColumns;
            transposeTile(dst + dstTile, dstStride, src + srcBand + x, srcStride, columns, rows,
                x + kTileColumns < squareWidth);
        }
    }
    // The right and bottom edges that whole squares do not cover.
    transposeRect(dst, dstStride, src, srcStride, squareWidth, width, 0, height);
    transposeRect(dst, dstStride, src, srcStride, 0, squareWidth, squareHeight, height);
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
        transposeRect(dst, dstStride, src, srcStride, 0, width, 0, height);
    else
        transposeFast(dst, dstStride, src, srcStride, width, height);
}

// dst[x] = src[x] for 0 <= x < count; or, Reversed, dst[x] = src[-1 - x]:
// a run read backwards from just before `src`.
template <bool Reversed> void copyRun(Pixel16* dst, const Pixel16* src, std::int32_t count)
{
    std::int32_t x = 0;
#if ZR_VECTOR_MOVES
    const auto eightFrom
        = [src](std::int32_t at) { return Reversed ? reversed(load8(src - at - 8)) : load8(src + at); };
    for (; x + 32 <= count; x += 32) {
        const Pixels8 a = eightFrom(x), b = eightFrom(x + 8), c = eightFrom(x + 16), d = eightFrom(x + 24);
        store8(dst + x, a);
        store8(dst + x + 8, b);
        store8(dst + x + 16, c);
        store8(dst + x + 24, d);
    }
    for (; x + 8 <= count; x += 8)
        store8(dst + x, eightFrom(x));
#endif
    for (; x < count; ++x)
        dst[x] = Reversed ? src[-1 - x] : src[x];
}

// Rows go to the destination in increasing row order, which decides the
// result where rows overlap (|dstPitch| < width).
void copyRows(Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height, Stride dstPitch)
{
    Stride dstRow = 0;
    for (std::int32_t y = 0; y < height; ++y, src += width, dstRow += dstPitch)
        copyRun<false>(dst + dstRow, src, width);
}

// The source is read as one run backwards, from its last pixel to its first.
void copyRowsTurnedHalf(
    Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height, Stride dstPitch)
{
    const Pixel16* srcEnd = src + Stride(width) * height;
    Stride dstRow = 0;
    for (std::int32_t y = 0; y < height; ++y, srcEnd -= width, dstRow += dstPitch)
        copyRun<true>(dst + dstRow, srcEnd, width);
}

using BlockTurn
    = void (*)(Pixel16*, std::uint32_t, const Pixel16*, std::uint32_t, std::uint32_t, std::uint32_t);

// Cuts the source into whole tiles and turns each with `turn`, tile row by
// tile row from the top, left to right within a row. Tile (0, j) lands at
// firstTile + j * nextTileRow, and each tile to its right alongTileRow further.
void turnTiles(BlockTurn turn, Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t tileColumns,
    std::int32_t tileRows, std::int32_t dstPitch, std::int32_t blockWidth, std::int32_t blockHeight,
    Stride firstTile, Stride alongTileRow, Stride nextTileRow)
{
    const Stride srcTileRow = Stride(blockHeight) * width;
    Stride srcTile = 0;
    for (std::int32_t j = 0; j < tileRows; ++j, srcTile += srcTileRow, firstTile += nextTileRow) {
        Stride dstTile = firstTile;
        Stride srcColumn = srcTile;
        for (std::int32_t i = 0; i < tileColumns; ++i, dstTile += alongTileRow, srcColumn += blockWidth)
            turn(dst + dstTile, std::uint32_t(dstPitch), src + srcColumn, std::uint32_t(width),
                std::uint32_t(blockWidth), std::uint32_t(blockHeight));
    }
}

// Turns the region that whole tiles cover a quarter turn. Where positions of
// the turned image coincide, tile by tile in the defined order. Otherwise the
// order cannot show, and one primitive call on the whole region writes the
// same pixels as the tiles, in an order that suits the caches whatever the
// tile size.
void turnQuarter(bool clockwise, Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height,
    std::int32_t dstPitch, std::int32_t blockWidth, std::int32_t blockHeight)
{
    const std::int32_t tileColumns = width / blockWidth;
    const std::int32_t tileRows = height / blockHeight;
    if (tileRows == 0 || tileColumns == 0)
        return;
    const std::int32_t coveredWidth = tileColumns * blockWidth;
    const std::int32_t coveredHeight = tileRows * blockHeight;
    const BlockTurn turn = clockwise ? zrBlitter::rotateBlockCW : zrBlitter::rotateBlockCCW;
    if (!positionsCoincide(dstPitch, std::uint32_t(coveredWidth), std::uint32_t(coveredHeight))) {
        turn(dst, std::uint32_t(dstPitch), src, std::uint32_t(width), std::uint32_t(coveredWidth),
            std::uint32_t(coveredHeight));
        return;
    }
    const Stride tileDown = Stride(blockWidth) * dstPitch;   // one turned tile further down
    if (clockwise)
        turnTiles(turn, dst, src, width, tileColumns, tileRows, dstPitch, blockWidth, blockHeight,
            Stride(tileRows - 1) * blockHeight, tileDown, -Stride(blockHeight));
    else
        turnTiles(turn, dst, src, width, tileColumns, tileRows, dstPitch, blockWidth, blockHeight,
            Stride(tileColumns - 1) * tileDown, -tileDown, blockHeight);
}

}   // namespace

void zrBlitter::blit(Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height,
    ROTATION rotation, std::int32_t dstPitch, std::int32_t dstHeight, std::int32_t blockWidth,
    std::int32_t blockHeight)
{
    const std::uint8_t turn = rotation;
    const bool quarterTurn = turn == ROT_90 || turn == ROT_270;
    if (dstPitch == -1 || dstHeight == -1) {
        dstPitch = quarterTurn ? height : width;
        dstHeight = quarterTurn ? width : height;
    }
    if (width < 0 || height < 0)
        return;

    switch (turn) {
    case ROT_0:
        if (dstPitch == width && dstHeight == height)
            std::memcpy(dst, src, std::size_t(width) * std::size_t(height) * sizeof(Pixel16));
        else
            copyRows(dst, src, width, height, dstPitch);
        return;
    case ROT_180:
        copyRowsTurnedHalf(dst, src, width, height, dstPitch);
        return;
    case ROT_90:
    case ROT_270:
        if (blockWidth > 0 && blockHeight > 0)
            turnQuarter(turn == ROT_90, dst, src, width, height, dstPitch, blockWidth, blockHeight);
        return;
    default:
        return;
    }
}

// Clockwise: the source read from its bottom row up, transposed.
void zrBlitter::rotateBlockCW(Pixel16* dst, std::uint32_t dstPitch, const Pixel16* src,
    std::uint32_t srcPitch, std::uint32_t blockWidth, std::uint32_t blockHeight)
{
    if (blockWidth == 0 || blockHeight == 0)
        return;
    const Stride srcStride = strideOf(srcPitch);
    transpose(dst, strideOf(dstPitch), src + Stride(blockHeight - 1) * srcStride, negated(srcStride),
        blockWidth, blockHeight);
}

// Counter-clockwise: the source transposed into the turned rows from the bottom up.
void zrBlitter::rotateBlockCCW(Pixel16* dst, std::uint32_t dstPitch, const Pixel16* src,
    std::uint32_t srcPitch, std::uint32_t blockWidth, std::uint32_t blockHeight)
{
    if (blockWidth == 0 || blockHeight == 0)
        return;
    const Stride dstStride = strideOf(dstPitch);
    transpose(dst + Stride(blockWidth - 1) * dstStride, negated(dstStride), src, strideOf(srcPitch),
        blockWidth, blockHeight);
}
