#include "zrBlitter.h"
#include "zrBlitterC.h"

#include "internal/runs.h"
#include "internal/walk.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The layers, from the top: blit's dispatch and the quarter-turn tiling
// here; straight and reversed rows (internal/runs.h); the transpose that
// both quarter turns come down to, its route (internal/route.h, from the
// families of cores in internal/families.h) and the code that follows it
// (internal/walk.h); its kernels per target (internal/squares.h); and the
// moves of pixels, words and vectors they are built from
// (internal/moves.h).

namespace {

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

using BlockTurn
    = void (*)(Pixel16*, std::uint32_t, const Pixel16*, std::uint32_t, std::uint32_t, std::uint32_t);

// Cuts the source into whole tiles and turns each with `turn`, tile row by
// tile row from the top, left to right within a row. Tile (0, j) lands at
// firstTile + j * nextTileRow, and each tile to its right alongTileRow further.
__attribute__((noinline)) void turnTiles(BlockTurn turn, Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t tileColumns,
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

// size / tile for size >= 0 and tile >= 1: the whole tiles across a size,
// without the division helper where there are none or one.
std::int32_t wholeTiles(std::int32_t size, std::int32_t tile)
{
    if (size < tile)
        return 0;
    if (size - tile < tile)
        return 1;
    return size / tile;
}

// The primitives' turn of one block: clockwise, the source read from its
// bottom row up, transposed; counter-clockwise, the source transposed into
// the turned rows from the bottom up.
ZR_INLINE void turnBlock(bool clockwise, Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t blockWidth, std::uint32_t blockHeight)
{
    if (clockwise)
        transposeBlock(dst, dstStride, src + Stride(blockHeight - 1) * srcStride, negated(srcStride), blockWidth,
            blockHeight);
    else
        transposeBlock(dst + Stride(blockWidth - 1) * dstStride, negated(dstStride), src, srcStride, blockWidth,
            blockHeight);
}

// Turns the region that whole tiles cover a quarter turn. Where positions of
// the turned image coincide, tile by tile in the defined order. Otherwise the
// order cannot show, and one turn of the whole region writes the same pixels
// as the tiles, in an order that suits the caches whatever the tile size:
// a tail call of the primitive.
__attribute__((noinline)) void turnQuarter(bool clockwise, Pixel16* dst, const Pixel16* src, std::int32_t width,
    std::int32_t height, std::int32_t dstPitch, std::int32_t blockWidth, std::int32_t blockHeight)
{
    const std::int32_t tileColumns = wholeTiles(width, blockWidth);
    const std::int32_t tileRows = wholeTiles(height, blockHeight);
    if (tileRows == 0 || tileColumns == 0)
        return;
    const std::int32_t coveredWidth = tileColumns * blockWidth;
    const std::int32_t coveredHeight = tileRows * blockHeight;
    const BlockTurn turn = clockwise ? zrBlitter::rotateBlockCW : zrBlitter::rotateBlockCCW;
    if (!positionsCoincide({std::uint32_t(coveredWidth), std::uint32_t(coveredHeight), pixelsApart(dstPitch), 0})) {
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

    // Two-way branches rather than a switch, which Thumb-1 builds lower to a
    // call of a libgcc helper.
    if (turn == ROT_0) {
        if (dstPitch == width && dstHeight == height)
            std::memcpy(dst, src, std::size_t(width) * std::size_t(height) * sizeof(Pixel16));
        else
            copyRows<false>(dst, dstPitch, src, width, std::uint32_t(width), std::uint32_t(height));
    } else if (turn == ROT_180) {
        copyRows<true>(dst, dstPitch, src, width, std::uint32_t(width), std::uint32_t(height));
    } else if (quarterTurn && blockWidth > 0 && blockHeight > 0) {
        // One tile, the whole source: the primitive's own call, with no tiles to count.
        if (blockWidth == width && blockHeight == height)
            (turn == ROT_90 ? rotateBlockCW : rotateBlockCCW)(dst, std::uint32_t(dstPitch), src,
                std::uint32_t(width), std::uint32_t(width), std::uint32_t(height));
        else
            turnQuarter(turn == ROT_90, dst, src, width, height, dstPitch, blockWidth, blockHeight);
    }
}

void zrBlitter::blitRect(Pixel16* dst, std::int32_t dstPitch, const Pixel16* src, std::int32_t srcPitch,
    std::int32_t width, std::int32_t height, ROTATION rotation)
{
    const std::uint8_t turn = rotation;
    if (width <= 0 || height <= 0 || turn > ROT_270)
        return;
    // Bits of the rotation rather than a chain of compares, which GCC turns
    // into a switch and Thumb-1 builds into a call of a libgcc helper.
    if ((turn & 1) != 0)
        (turn == ROT_90 ? rotateBlockCW : rotateBlockCCW)(dst, std::uint32_t(dstPitch), src,
            std::uint32_t(srcPitch), std::uint32_t(width), std::uint32_t(height));
    else if ((turn & 2) != 0)
        copyRows<true>(dst, dstPitch, src, srcPitch, std::uint32_t(width), std::uint32_t(height));
    else if (dstPitch == width && srcPitch == width)
        std::memcpy(dst, src, std::size_t(width) * std::size_t(height) * sizeof(Pixel16));
    else
        copyRows<false>(dst, dstPitch, src, srcPitch, std::uint32_t(width), std::uint32_t(height));
}

void zrBlitter::rotateBlockCW(Pixel16* dst, std::uint32_t dstPitch, const Pixel16* src,
    std::uint32_t srcPitch, std::uint32_t blockWidth, std::uint32_t blockHeight)
{
    if (blockWidth != 0 && blockHeight != 0)
        turnBlock(true, dst, strideOf(dstPitch), src, strideOf(srcPitch), blockWidth, blockHeight);
}

void zrBlitter::rotateBlockCCW(Pixel16* dst, std::uint32_t dstPitch, const Pixel16* src,
    std::uint32_t srcPitch, std::uint32_t blockWidth, std::uint32_t blockHeight)
{
    if (blockWidth != 0 && blockHeight != 0)
        turnBlock(false, dst, strideOf(dstPitch), src, strideOf(srcPitch), blockWidth, blockHeight);
}

// The C interface: thin forwards, in this object module so that a C program
// links the library alone.

void zrBlit(Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height, zrROTATION rotation,
    std::int32_t dstPitch, std::int32_t dstHeight, std::int32_t blockWidth, std::int32_t blockHeight)
{
    zrBlitter::blit(
        dst, src, width, height, zrBlitter::ROTATION(rotation), dstPitch, dstHeight, blockWidth, blockHeight);
}

void zrBlitRect(Pixel16* dst, std::int32_t dstPitch, const Pixel16* src, std::int32_t srcPitch, std::int32_t width,
    std::int32_t height, zrROTATION rotation)
{
    zrBlitter::blitRect(dst, dstPitch, src, srcPitch, width, height, zrBlitter::ROTATION(rotation));
}

void zrRotateBlockCW(Pixel16* dst, std::uint32_t dstPitch, const Pixel16* src, std::uint32_t srcPitch,
    std::uint32_t blockWidth, std::uint32_t blockHeight)
{
    zrBlitter::rotateBlockCW(dst, dstPitch, src, srcPitch, blockWidth, blockHeight);
}

void zrRotateBlockCCW(Pixel16* dst, std::uint32_t dstPitch, const Pixel16* src, std::uint32_t srcPitch,
    std::uint32_t blockWidth, std::uint32_t blockHeight)
{
    zrBlitter::rotateBlockCCW(dst, dstPitch, src, srcPitch, blockWidth, blockHeight);
}
