// Coverage-guided differential fuzzer: the input chooses one call of blit,
// blitRect, rotateBlockCW or rotateBlockCCW within the library's contract, and the
// call must write exactly what the per-pixel model writes, inside guarded
// buffers, with the source left as it was.

#include "differential.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Mostly small sizes, for many runs a second; sometimes large enough to
// span several of the fast paths' cache tiles (64 x 128 pixels) and edges.
std::int32_t size(FuzzedDataProvider& in)
{
    return in.ConsumeIntegralInRange(0, in.ConsumeProbability<float>() < 0.9f ? 40 : 300);
}

// A pitch around rows of `row` pixels: exact, wider, narrower (0 included),
// negative, or anything near the row's size.
std::int32_t pitchAround(FuzzedDataProvider& in, std::int32_t row)
{
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
        return row;
    case 1:
        return row + in.ConsumeIntegralInRange(1, 40);
    case 2:
        return in.ConsumeIntegralInRange(0, std::max(row - 1, 0));
    case 3:
        return -in.ConsumeIntegralInRange(1, row + 40);
    default:
        return in.ConsumeIntegralInRange(-3 * row - 8, 3 * row + 8);
    }
}

// Mostly a tile of 1 to a little more than `size`; sometimes 0 or negative,
// which must copy nothing.
std::int32_t tileSize(FuzzedDataProvider& in, std::int32_t size)
{
    return in.ConsumeProbability<float>() < 0.05f ? in.ConsumeIntegralInRange(-3, 0)
                                                  : in.ConsumeIntegralInRange(1, size + 3);
}

BlitCase blitCase(FuzzedDataProvider& in)
{
    BlitCase c {};
    const bool negative = in.ConsumeProbability<float>() < 0.02f;
    c.width = negative ? -in.ConsumeIntegralInRange(1, 5) : size(in);
    c.height = size(in);
    c.rotation = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint8_t>(0, 3)
                                  : in.ConsumeIntegral<std::uint8_t>();
    const bool quarter = c.rotation == 1 || c.rotation == 3;
    const std::int32_t row = std::max(quarter ? c.height : c.width, 0);
    const std::int32_t rows = std::max(quarter ? c.width : c.height, 0);
    c.dstPitch = in.ConsumeProbability<float>() < 0.2f ? -1 : pitchAround(in, row);
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        c.dstHeight = -1;
        break;
    case 1:
        c.dstHeight = rows;
        break;
    default:
        c.dstHeight = in.ConsumeIntegralInRange(-2, 600);
    }
    c.blockWidth = tileSize(in, std::max(c.width, 0));
    c.blockHeight = tileSize(in, c.height);
    c.dstShift = in.ConsumeIntegralInRange(0, 7);
    c.srcShift = in.ConsumeIntegralInRange(0, 7);
    return c;
}

RectCase rectCase(FuzzedDataProvider& in)
{
    RectCase c {};
    const bool negative = in.ConsumeProbability<float>() < 0.02f;
    c.width = negative ? -in.ConsumeIntegralInRange(1, 5) : size(in);
    c.height = size(in);
    c.rotation = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint8_t>(0, 3)
                                  : in.ConsumeIntegral<std::uint8_t>();
    const bool quarter = c.rotation == 1 || c.rotation == 3;
    c.dstPitch = pitchAround(in, std::max(quarter ? c.height : c.width, 0));
    c.srcPitch = pitchAround(in, std::max(c.width, 0));
    c.dstShift = in.ConsumeIntegralInRange(0, 7);
    c.srcShift = in.ConsumeIntegralInRange(0, 7);
    return c;
}

BlockCase blockCase(FuzzedDataProvider& in, bool clockwise)
{
    BlockCase c {};
    c.clockwise = clockwise;
    c.blockWidth = std::uint32_t(size(in));
    c.blockHeight = std::uint32_t(size(in));
    // Negative pitches reach the primitives as 2^32 - k.
    c.dstPitch = std::uint32_t(pitchAround(in, std::int32_t(c.blockHeight)));
    c.srcPitch = std::uint32_t(pitchAround(in, std::int32_t(c.blockWidth)));
    c.dstShift = in.ConsumeIntegralInRange(0, 7);
    c.srcShift = in.ConsumeIntegralInRange(0, 7);
    return c;
}

[[noreturn]] void reportMismatch(const std::string& what)
{
    std::fprintf(stderr, "zrBlitter differs from the model: %s\n", what.c_str());
    std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int call = in.ConsumeIntegralInRange(0, 3);
    if (call == 0) {
        const BlitCase c = blitCase(in);
        if (!blitMatchesModel(c))
            reportMismatch(c.describe());
    } else if (call == 3) {
        const RectCase c = rectCase(in);
        if (!rectMatchesModel(c))
            reportMismatch(c.describe());
    } else {
        const BlockCase c = blockCase(in, call == 1);
        if (!blockMatchesModel(c))
            reportMismatch(c.describe());
    }
    return 0;
}
