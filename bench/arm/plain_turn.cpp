/*
 * Writes each source row down one destination column.
 */
#include "plain_turn.h"

void plainQuarterTurn(
    Pixel16* dst, std::int32_t dstPitch, const Pixel16* src, std::int32_t width, std::int32_t height)
{
    // With height 4, source row 0 fills column 3.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            dst[x * dstPitch + (height - 1 - y)] = src[y * width + x];
}
