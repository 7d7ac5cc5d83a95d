#pragma once

// The library against the per-pixel model for one geometry: the same call on
// two copies of a guarded destination, which must end up equal, with the
// source left as it was. Shared by the tests and the fuzzer.

#include <cstdint>
#include <string>

// One call of blit; `rotation` is the whole byte passed.
struct BlitCase {
    std::int32_t width, height;
    std::uint8_t rotation;
    std::int32_t dstPitch, dstHeight, blockWidth, blockHeight;
    std::int64_t dstShift = 0, srcShift = 0;   // pixels off the buffers' natural alignment

    std::string describe() const;
};

// True if blit writes exactly what the model writes and leaves the source as it was.
bool blitMatchesModel(const BlitCase& c);

// One call of blitRect; `rotation` is the whole byte passed.
struct RectCase {
    std::int32_t width, height;
    std::uint8_t rotation;
    std::int32_t dstPitch, srcPitch;
    std::int64_t dstShift = 0, srcShift = 0;   // pixels off the buffers' natural alignment

    std::string describe() const;
};

// True if blitRect writes exactly what the model writes and leaves the source as it was.
bool rectMatchesModel(const RectCase& c);

// One call of rotateBlockCW or rotateBlockCCW; pitches are the unsigned 32-bit values passed.
struct BlockCase {
    bool clockwise;
    std::uint32_t dstPitch, srcPitch, blockWidth, blockHeight;
    std::int64_t dstShift = 0, srcShift = 0;   // pixels off the buffers' natural alignment

    std::string describe() const;
};

// True if the primitive writes exactly what the model writes and leaves the source as it was.
bool blockMatchesModel(const BlockCase& c);
