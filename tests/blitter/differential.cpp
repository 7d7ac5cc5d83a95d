/*
 * Each comparison builds one source and two identical destination canvases, runs the model on one
 * and the library on the other, then compares them whole, guards included. Both runs read the same
 * source, whose starting pattern is checked last. The describe methods turn a case into the text
 * that identifies it in a failure.
 */
#include "differential.h"

#include "blit_model.h"
#include "canvas.h"

#include <algorithm>
#include <sstream>

namespace {

// In pixels, on each side of a destination. Being a multiple of 8, it leaves the alignment within
// 16 bytes to dstShift.
constexpr std::int64_t kGuard = 24;

}   // namespace

std::string BlitCase::describe() const
{
    std::ostringstream s;
    // The cast makes rotation print as a number; a std::uint8_t would be streamed as a character.
    s << "blit " << width << "x" << height << " rotation " << int(rotation) << " dstPitch " << dstPitch
      << " dstHeight " << dstHeight << " tiles " << blockWidth << "x" << blockHeight << " shifted " << dstShift
      << "/" << srcShift;
    return s.str();
}

bool blitMatchesModel(const BlitCase& c)
{
    // The canvas needs the effective pitch, since a -1 passed by the case stands for a default and
    // is no stride.
    const blitmodel::Footprint area
        = blitmodel::footprint(c.width, c.height, c.rotation, c.dstPitch, c.dstHeight);
    // The source has no guard: reads past it are what AddressSanitizer sees.
    const Canvas source(c.height, c.width, c.width, 1, 0, c.srcShift);
    Canvas expected(area.rows, area.columns, area.pitch, 2, kGuard, c.dstShift);
    // Copied before either run, so pixels that neither run writes compare equal.
    Canvas actual = expected;
    blitmodel::blit(expected.origin(), source.origin(), c.width, c.height, c.rotation, c.dstPitch,
        c.dstHeight, c.blockWidth, c.blockHeight);
    zrBlitter::blit(actual.origin(), source.origin(), c.width, c.height, zrBlitter::ROTATION(c.rotation),
        c.dstPitch, c.dstHeight, c.blockWidth, c.blockHeight);
    return actual == expected && source.untouched();
}

std::string RectCase::describe() const
{
    std::ostringstream s;
    s << "blitRect " << width << "x" << height << " rotation " << int(rotation) << " dstPitch " << dstPitch
      << " srcPitch " << srcPitch << " shifted " << dstShift << "/" << srcShift;
    return s.str();
}

bool rectMatchesModel(const RectCase& c)
{
    const bool quarter = c.rotation == 1 || c.rotation == 3;
    // With no rows the canvas is just shift and guards, its origin between them. Counting rows of
    // an empty rectangle would let a negative pitch push the origin far along, possibly past the
    // end.
    const std::int64_t rows = c.width > 0 && c.height > 0 ? (quarter ? c.width : c.height) : 0;
    const std::int64_t columns = quarter ? c.height : c.width;
    const Canvas source(std::max<std::int32_t>(c.height, 0), std::max<std::int32_t>(c.width, 0), c.srcPitch, 5, 0,
        c.srcShift);
    Canvas expected(rows, columns, c.dstPitch, 6, kGuard, c.dstShift);
    Canvas actual = expected;
    blitmodel::blitRect(
        expected.origin(), c.dstPitch, source.origin(), c.srcPitch, c.width, c.height, c.rotation);
    zrBlitter::blitRect(actual.origin(), c.dstPitch, source.origin(), c.srcPitch, c.width, c.height,
        zrBlitter::ROTATION(c.rotation));
    return actual == expected && source.untouched();
}

std::string BlockCase::describe() const
{
    std::ostringstream s;
    s << (clockwise ? "rotateBlockCW" : "rotateBlockCCW") << " block " << blockWidth << "x" << blockHeight
      << " dstPitch " << std::int32_t(dstPitch) << " srcPitch " << std::int32_t(srcPitch) << " shifted "
      << dstShift << "/" << srcShift;
    return s.str();
}

bool blockMatchesModel(const BlockCase& c)
{
    // Going through std::int32_t recovers the sign: 4294967293 becomes -3, where widening it
    // directly would give a huge forward stride. The library call below still gets the unsigned
    // value.
    const std::int64_t dstStride = std::int32_t(c.dstPitch);
    const std::int64_t srcStride = std::int32_t(c.srcPitch);
    const Canvas source(c.blockHeight, c.blockWidth, srcStride, 3, 0, c.srcShift);
    // Width and height swap here because a turned block has blockWidth rows of blockHeight pixels.
    Canvas expected(c.blockWidth, c.blockHeight, dstStride, 4, kGuard, c.dstShift);
    Canvas actual = expected;
    blitmodel::rotateBlock(
        c.clockwise, expected.origin(), dstStride, source.origin(), srcStride, c.blockWidth, c.blockHeight);
    (c.clockwise ? zrBlitter::rotateBlockCW : zrBlitter::rotateBlockCCW)(
        actual.origin(), c.dstPitch, source.origin(), c.srcPitch, c.blockWidth, c.blockHeight);
    return actual == expected && source.untouched();
}
