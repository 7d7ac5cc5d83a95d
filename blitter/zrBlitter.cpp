#include "zrBlitter.h"

#include <cstddef>
#include <cstring>

namespace {

using Stride = std::ptrdiff_t;

// A pitch passed as unsigned 32 bits is a signed 32-bit stride on every host,
// so that 2^32 - k steps back k pixels on a 64-bit host as it does on ARM.
Stride strideOf(std::uint32_t pitch) { return Stride(std::int32_t(pitch)); }

// The row loops below index from a base pointer with an offset that steps
// by the pitch, so that no pointer is ever formed outside the caller's rows.

void copyRows(Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height, Stride dstPitch)
{
    Stride dstRow = 0;
    for (std::int32_t y = 0; y < height; ++y, src += width, dstRow += dstPitch)
        for (std::int32_t x = 0; x < width; ++x)
            dst[dstRow + x] = src[x];
}

// The source is read as one run backwards, from its last pixel to its first.
void copyRowsTurnedHalf(
    Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height, Stride dstPitch)
{
    const Pixel16* srcEnd = src + std::ptrdiff_t(width) * height;
    Stride dstRow = 0;
    for (std::int32_t y = 0; y < height; ++y, srcEnd -= width, dstRow += dstPitch)
        for (std::int32_t x = 0; x < width; ++x)
            dst[dstRow + x] = srcEnd[-1 - x];
}

// Copies one source row into one destination column: pixel x goes to
// dst[start + x * step].
void copyRowToColumn(Pixel16* dst, Stride start, Stride step, const Pixel16* srcRow, std::uint32_t count)
{
    for (std::uint32_t x = 0; x < count; ++x, start += step)
        dst[start] = srcRow[x];
}

using BlockTurn = void (*)(Pixel16*, std::uint32_t, const Pixel16*, std::uint32_t, std::uint32_t, std::uint32_t);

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
        for (std::int32_t i = 0; i < tileColumns; ++i, dstTile += alongTileRow)
            turn(dst + dstTile, std::uint32_t(dstPitch), src + srcTile + Stride(i) * blockWidth,
                std::uint32_t(width), std::uint32_t(blockWidth), std::uint32_t(blockHeight));
    }
}

} // namespace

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
    case ROT_270: {
        if (blockWidth <= 0 || blockHeight <= 0)
            return;
        const std::int32_t tileColumns = width / blockWidth;
        const std::int32_t tileRows = height / blockHeight;
        const Stride tileDown = Stride(blockWidth) * dstPitch;   // one turned tile further down
        if (turn == ROT_90)
            turnTiles(rotateBlockCW, dst, src, width, tileColumns, tileRows, dstPitch, blockWidth,
                blockHeight, Stride(tileRows - 1) * blockHeight, tileDown, -Stride(blockHeight));
        else
            turnTiles(rotateBlockCCW, dst, src, width, tileColumns, tileRows, dstPitch, blockWidth,
                blockHeight, Stride(tileColumns - 1) * tileDown, -tileDown, blockHeight);
        return;
    }
    default:
        return;
    }
}

// Source rows bottom-up, each into the next destination column, top to bottom.
void zrBlitter::rotateBlockCW(Pixel16* dst, std::uint32_t dstPitch, const Pixel16* src,
    std::uint32_t srcPitch, std::uint32_t blockWidth, std::uint32_t blockHeight)
{
    if (blockWidth == 0 || blockHeight == 0)
        return;
    const Stride srcStep = strideOf(srcPitch);
    Stride srcRow = Stride(blockHeight - 1) * srcStep;
    for (std::uint32_t column = 0; column < blockHeight; ++column, srcRow -= srcStep)
        copyRowToColumn(dst, Stride(column), strideOf(dstPitch), src + srcRow, blockWidth);
}

// Source rows top-down, each into the next destination column, bottom to top.
void zrBlitter::rotateBlockCCW(Pixel16* dst, std::uint32_t dstPitch, const Pixel16* src,
    std::uint32_t srcPitch, std::uint32_t blockWidth, std::uint32_t blockHeight)
{
    if (blockWidth == 0 || blockHeight == 0)
        return;
    const Stride dstStep = strideOf(dstPitch);
    const Stride bottomRow = Stride(blockWidth - 1) * dstStep;
    Stride srcRow = 0;
    for (std::uint32_t column = 0; column < blockHeight; ++column, srcRow += strideOf(srcPitch))
        copyRowToColumn(dst, bottomRow + Stride(column), -dstStep, src + srcRow, blockWidth);
}
