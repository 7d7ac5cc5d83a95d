#pragma once

// A per-pixel model of the blitter, written from its mappings and visiting
// orders, with none of the library's stepping or fast paths.

#include "zrBlitter.h"

#include <cstdint>

namespace blitmodel {

// Pitches here are signed strides.
void rotateBlock(bool clockwise, Pixel16* dst, std::int64_t dstPitch, const Pixel16* src,
    std::int64_t srcPitch, std::int64_t blockWidth, std::int64_t blockHeight);

void blit(Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height, std::uint8_t rotation,
    std::int32_t dstPitch, std::int32_t dstHeight, std::int32_t blockWidth, std::int32_t blockHeight);

// blitRect: the source rows `srcPitch` apart, no tiles and no defaults.
void blitRect(Pixel16* dst, std::int64_t dstPitch, const Pixel16* src, std::int64_t srcPitch, std::int32_t width,
    std::int32_t height, std::uint8_t rotation);

// The destination rectangle a blit covers once its defaults are applied:
// rows, pixels per row and the effective pitch.
struct Footprint {
    std::int64_t rows;
    std::int64_t columns;
    std::int64_t pitch;
};
Footprint footprint(std::int32_t width, std::int32_t height, std::uint8_t rotation, std::int32_t dstPitch,
    std::int32_t dstHeight);

}   // namespace blitmodel
