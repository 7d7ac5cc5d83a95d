// One operation on a packed image, for gem5's ARM core models to count the
// cycles of: the program that `scripts/arm-count.sh cycles` runs in gem5's
// syscall-emulation mode.
//
//   cycles_harness OPERATION WxH[@P] REPEATS
//
// OPERATION is one of
//   memcpy   memcpy of the W x H image
//   rot90    blit ROT_90, the whole image as one tile, into rows P pixels apart
//   rot270   blit ROT_270, the same
//   rot180   blit ROT_180, packed
//   rows     blit ROT_0 into rows W + 16 pixels apart
//   loop90   a plain per-pixel loop's clockwise turn into rows P apart, built at -O2
// P, the quarter turns' destination pitch as into a framebuffer, is at least
// H; H by default, packed. The operation runs once to warm the caches up and
// REPEATS times more: the script runs the program with 0 and 1 and takes the
// difference of the simulated cycles as one warm call. Then the destination,
// and what lies after it, is checked against the tests' per-pixel model, so
// that a wrong build fails the run (status 1) instead of giving figures.

#include "blit_call.h"
#include "blit_model.h"
#include "harness.h"
#include "plain_turn.h"
#include "zrBlitter.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern const char kHarnessName[] = "cycles_harness";

namespace {

struct Geometry {
    std::int32_t width, height, quarterPitch;
};

// WxH or WxH@P, with P at least H.
std::optional<Geometry> geometryOf(const char* text)
{
    Geometry geometry {0, 0, 0};
    int parsed = 0;
    const int fields = std::sscanf(text, "%" SCNd32 "x%" SCNd32 "%n@%" SCNd32 "%n", &geometry.width,
        &geometry.height, &parsed, &geometry.quarterPitch, &parsed);
    if (fields == 2)
        geometry.quarterPitch = geometry.height;
    if ((fields != 2 && fields != 3) || text[parsed] != '\0' || geometry.width <= 0 || geometry.height <= 0
        || geometry.quarterPitch < geometry.height)
        return std::nullopt;
    return geometry;
}

void runPlainLoop(Pixel16* dst, const Pixel16* src, const BlitCall& c)
{
    plainQuarterTurn(dst, c.dstPitch, src, c.width, c.height);
}

struct Operation {
    const char* name;
    Runner run;
    BlitCall call;
};

std::optional<Operation> operationNamed(const std::string& name, const Geometry& g)
{
    const std::int32_t w = g.width, h = g.height, p = g.quarterPitch;
    const Operation all[] = {
        {"memcpy", runMemcpy, {w, h, zrBlitter::ROT_0, -1, -1, 0, 0}},
        {"rot90", runBlit, {w, h, zrBlitter::ROT_90, p, w, w, h}},
        {"rot270", runBlit, {w, h, zrBlitter::ROT_270, p, w, w, h}},
        {"rot180", runBlit, {w, h, zrBlitter::ROT_180, -1, -1, 0, 0}},
        {"rows", runBlit, {w, h, zrBlitter::ROT_0, w + kPitchPadding, h, 0, 0}},
        {"loop90", runPlainLoop, {w, h, zrBlitter::ROT_90, p, w, w, h}},
    };
    for (const Operation& operation : all)
        if (name == operation.name)
            return operation;
    return std::nullopt;
}

// Pixels after the destination that a call must leave as they were.
constexpr std::size_t kGuardPixels = 64;

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        fail("usage: cycles_harness memcpy|rot90|rot270|rot180|rows|loop90 WxH[@P] REPEATS");
    const std::optional<Geometry> geometry = geometryOf(argv[2]);
    if (!geometry)
        fail(std::string("the size is WxH or WxH@P, with a positive W and H and P at least H: ") + argv[2]);
    const std::optional<Operation> operation = operationNamed(argv[1], *geometry);
    if (!operation)
        fail(std::string("no operation ") + argv[1]);
    const int repeats = std::atoi(argv[3]);
    if (repeats < 0)
        fail("REPEATS is 0 or more");

    const BlitCall& c = operation->call;
    std::vector<Pixel16> src(std::size_t(c.width) * std::size_t(c.height));
    std::vector<Pixel16> dst(destinationPixels(c) + kGuardPixels);
    fillPattern(src, 0);
    fillPattern(dst, 1);
    std::vector<Pixel16> expected = dst;
    for (int call = 0; call <= repeats; ++call) {
        operation->run(dst.data(), src.data(), c);
        // Each call's stores stay: none is merged with the next call's.
        asm volatile("" ::: "memory");
    }
    blitmodel::blit(expected.data(), src.data(), c.width, c.height, c.rotation, c.dstPitch, c.dstHeight,
        c.blockWidth, c.blockHeight);
    if (dst != expected)
        fail(std::string(operation->name) + " " + argv[2] + " gives a wrong result");
    return 0;
}
