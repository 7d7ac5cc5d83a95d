#pragma once

// The calls that the harness programs make and check: a blit's arguments,
// and the ways to run them.

#include "blit_model.h"
#include "zrBlitter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The blit whose result an operation must give: `width` x `height` source
// pixels into a destination `dstOffset` pixels into its buffer.
struct BlitCall {
    std::int32_t width, height;
    std::uint8_t rotation;
    std::int32_t dstPitch, dstHeight, blockWidth, blockHeight;
    std::int32_t dstOffset = 0;

    // Quarter turns move only the pixels that whole tiles cover.
    double pixelsMoved() const
    {
        if (rotation != zrBlitter::ROT_90 && rotation != zrBlitter::ROT_270)
            return double(width) * double(height);
        return double(width / blockWidth * blockWidth) * double(height / blockHeight * blockHeight);
    }
};

using Runner = void (*)(Pixel16* dst, const Pixel16* src, const BlitCall& call);

inline void runBlit(Pixel16* dst, const Pixel16* src, const BlitCall& c)
{
    zrBlitter::blit(dst, src, c.width, c.height, zrBlitter::ROTATION(c.rotation), c.dstPitch, c.dstHeight,
        c.blockWidth, c.blockHeight);
}

inline void runMemcpy(Pixel16* dst, const Pixel16* src, const BlitCall& c)
{
    std::memcpy(dst, src, std::size_t(c.width) * std::size_t(c.height) * sizeof(Pixel16));
}

// Extra pixels per destination row for the unturned copy that goes row by row.
constexpr std::int32_t kPitchPadding = 16;

// Destination pixels that a call may reach, its offset included.
inline std::size_t destinationPixels(const BlitCall& c)
{
    const blitmodel::Footprint area
        = blitmodel::footprint(c.width, c.height, c.rotation, c.dstPitch, c.dstHeight);
    return std::size_t(c.dstOffset + area.rows * area.pitch + area.columns);
}
