/*
 * Every pixel's place is worked out from its coordinates in 64-bit arithmetic. Quarter turns all
 * end in rotateBlock, called by blitRect once for the whole rectangle and by blit once per whole
 * tile. Straight and half turns are plain loops. blit takes its pitch from footprint, so a canvas
 * sized by footprint fits what blit writes.
 */
#include "blit_model.h"

namespace blitmodel {

using Int = std::int64_t;

void rotateBlock(bool clockwise, Pixel16* dst, Int dstPitch, const Pixel16* src, Int srcPitch, Int blockWidth,
    Int blockHeight)
{
    // Clockwise visits the source rows bottom-up, counter-clockwise top-down;
    // each row left to right. Where destination positions coincide the later
    // write wins, so the order is part of the result.
    for (Int step = 0; step < blockHeight; ++step) {
        const Int y = clockwise ? blockHeight - 1 - step : step;
        for (Int x = 0; x < blockWidth; ++x) {
            const Int row = clockwise ? x : blockWidth - 1 - x;
            // Both directions make this equal to step, so destination columns fill left to right.
            // Clockwise, a 3 x 2 block 1 2 3 / 4 5 6 at pitch 2 puts 4, 5, 6 in column 0, then 1,
            // 2, 3 in column 1.
            const Int column = clockwise ? blockHeight - 1 - y : y;
            dst[row * dstPitch + column] = src[y * srcPitch + x];
        }
    }
}

void blitRect(Pixel16* dst, Int dstPitch, const Pixel16* src, Int srcPitch, std::int32_t width,
    std::int32_t height, std::uint8_t rotation)
{
    if (width <= 0 || height <= 0)
        return;
    switch (rotation) {
    case 0:
    case 2:
        for (Int y = 0; y < height; ++y)
            for (Int x = 0; x < width; ++x)
                dst[y * dstPitch + x] = rotation == 0 ? src[y * srcPitch + x]
                                                      : src[(height - 1 - y) * srcPitch + (width - 1 - x)];
        return;
    case 1:
    case 3:
        rotateBlock(rotation == 1, dst, dstPitch, src, srcPitch, width, height);
        return;
    default:
        return;
    }
}

// A -1 in either argument selects the packed pitch and overrides the other: 1000 with -1 is still
// packed. Otherwise dstHeight has no effect.
Footprint footprint(std::int32_t width, std::int32_t height, std::uint8_t rotation, std::int32_t dstPitch,
    std::int32_t dstHeight)
{
    const bool quarter = rotation == 1 || rotation == 3;
    const Int pitch = dstPitch == -1 || dstHeight == -1 ? (quarter ? height : width) : dstPitch;
    return quarter ? Footprint {width, height, pitch} : Footprint {height, width, pitch};
}

void blit(Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height, std::uint8_t rotation,
    std::int32_t dstPitch, std::int32_t dstHeight, std::int32_t blockWidth, std::int32_t blockHeight)
{
    if (width < 0 || height < 0)
        return;
    const Int pitch = footprint(width, height, rotation, dstPitch, dstHeight).pitch;
    // The packed source lets a half turn count back from its last pixel: for 5 x 3, the first
    // destination pixel reads index 14.
    const Int pixels = Int(width) * height;
    switch (rotation) {
    case 0:
    case 2:
        for (Int y = 0; y < height; ++y)
            for (Int x = 0; x < width; ++x)
                dst[y * pitch + x] = rotation == 0 ? src[y * width + x] : src[pixels - 1 - (y * width + x)];
        return;
    case 1:
    case 3: {
        // Also keeps the divisions below from dividing by zero.
        if (blockWidth < 1 || blockHeight < 1)
            return;
        const Int tileColumns = width / blockWidth;
        const Int tileRows = height / blockHeight;
        for (Int j = 0; j < tileRows; ++j) {
            for (Int i = 0; i < tileColumns; ++i) {
                // With 4 x 4 pixels, 2 x 2 tiles and pitch 4, tile i = 1, j = 0 lands at offset 10
                // clockwise and 0 counter-clockwise.
                const Int dstOffset = rotation == 1
                    ? i * blockWidth * pitch + (tileRows - 1 - j) * blockHeight
                    : (tileColumns - 1 - i) * blockWidth * pitch + j * blockHeight;
                rotateBlock(rotation == 1, dst + dstOffset, pitch,
                    src + j * blockHeight * width + i * blockWidth, width, blockWidth, blockHeight);
            }
        }
        return;
    }
    default:
        return;
    }
}

}   // namespace blitmodel
