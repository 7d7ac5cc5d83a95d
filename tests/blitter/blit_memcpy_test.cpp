// Which blits make the one memory copy, observed by wrapping memcpy at link
// time (-Wl,--wrap=memcpy): only an unturned copy into a destination packed
// exactly like the source calls it, once, with the source's byte count.

#include "zrBlitter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Plain storage: recording must not itself copy memory.
bool recording = false;
std::size_t callCount = 0;
std::size_t callBytes[4];

}   // namespace

extern "C" void* __real_memcpy(void* dst, const void* src, std::size_t bytes);

extern "C" void* __wrap_memcpy(void* dst, const void* src, std::size_t bytes)
{
    if (recording && callCount < 4)
        callBytes[callCount] = bytes;
    callCount += recording;
    return __real_memcpy(dst, src, bytes);
}

namespace {

struct MemcpyCase {
    const char* name;
    int width, height, rotation, dstPitch, dstHeight;
    std::vector<std::size_t> expectedCalls;   // byte count of each memcpy
};

// Failures name the case rather than dump its bytes.
void PrintTo(const MemcpyCase& c, std::ostream* out)
{
    *out << c.name;
}

class BlitMemcpy : public ::testing::TestWithParam<MemcpyCase> { };

TEST_P(BlitMemcpy, CopiesInOneCallOnlyWhenPackedAlike)
{
    const MemcpyCase& c = GetParam();
    const std::vector<Pixel16> src(64, 7);
    std::vector<Pixel16> dst(256);   // negative pitches write before its middle
    callCount = 0;
    recording = true;
    zrBlitter::blit(dst.data() + 128, src.data(), c.width, c.height, zrBlitter::ROTATION(c.rotation),
        c.dstPitch, c.dstHeight, 2, 2);
    recording = false;
    ASSERT_LE(callCount, 4u);
    EXPECT_EQ(std::vector<std::size_t>(callBytes, callBytes + callCount), c.expectedCalls);
}

const MemcpyCase kMemcpyCases[] = {
    {"Defaults", 5, 3, 0, -1, -1, {30}},
    {"GivenPackedGeometry", 5, 3, 0, 5, 3, {30}},
    {"HeightDefaultIgnoresTheGivenPitch", 5, 3, 0, 20, -1, {30}},
    {"PitchDefaultIgnoresTheGivenHeight", 5, 3, 0, -1, 9, {30}},
    {"LowByteZero", 5, 3, 256, -1, -1, {30}},
    {"EmptySourceStillCopiesZeroBytes", 0, 3, 0, -1, -1, {0}},
    {"OtherHeightCopiesRowByRow", 5, 3, 0, 5, 2, {}},
    {"OtherHeightZero", 5, 3, 0, 5, 0, {}},
    {"WiderPitch", 5, 3, 0, 8, 3, {}},
    {"NarrowerPitch", 5, 3, 0, 3, 3, {}},
    {"NegativePitch", 5, 3, 0, -5, 3, {}},
    {"HalfTurnPacked", 5, 3, 2, -1, -1, {}},
    {"QuarterTurnClockwise", 4, 4, 1, -1, -1, {}},
    {"QuarterTurnCounterClockwise", 4, 4, 3, -1, -1, {}},
    {"Rotation4", 5, 3, 4, -1, -1, {}},
    {"Rotation255", 5, 3, 255, -1, -1, {}},
};

INSTANTIATE_TEST_SUITE_P(Paths, BlitMemcpy, ::testing::ValuesIn(kMemcpyCases),
    [](const auto& info) { return std::string(info.param.name); });

}   // namespace
