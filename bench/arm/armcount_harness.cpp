// What each blitter path costs on 32-bit ARM, counted under qemu-arm by the
// armcount plugin: instructions, memory operations and the traffic of an
// ARM9-class and a Cortex-A-class data cache, per pixel and as a multiple
// of memcpy of the same image in the same build.
//
//   qemu-arm -plugin libarmcount.so,out=COUNTS armcount_harness TITLE WIDTH HEIGHT COUNTS
//
// scripts/arm-count.sh builds and runs it for every ARM target. Each
// operation is checked against the tests' per-pixel model, run once more to
// warm up, and run once inside a counted window.

#include "blit_model.h"
#include "counted_window.h"
#include "zrBlitter.h"

#ifdef ZR_COUNT_LIBYUV
#include <libyuv/rotate.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The blit whose result an operation must give.
struct BlitCall {
    std::uint8_t rotation;
    std::int32_t dstPitch, dstHeight, blockWidth, blockHeight;

    // Quarter turns move only the pixels that whole tiles cover.
    double pixelsMoved(std::int32_t width, std::int32_t height) const
    {
        if (rotation != zrBlitter::ROT_90 && rotation != zrBlitter::ROT_270)
            return double(width) * double(height);
        return double(width / blockWidth * blockWidth) * double(height / blockHeight * blockHeight);
    }
};

using Runner = void (*)(
    Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height, const BlitCall& call);

struct Operation {
    std::string label;
    BlitCall call;
    Runner run;
};

void runBlit(Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height, const BlitCall& c)
{
    zrBlitter::blit(dst, src, width, height, zrBlitter::ROTATION(c.rotation), c.dstPitch, c.dstHeight,
        c.blockWidth, c.blockHeight);
}

void runMemcpy(Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height, const BlitCall&)
{
    std::memcpy(dst, src, std::size_t(width) * std::size_t(height) * sizeof(Pixel16));
}

// The plain loop a caller would write for a clockwise quarter turn.
__attribute__((noinline)) void runPerPixelLoop(
    Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height, const BlitCall&)
{
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            dst[x * height + (height - 1 - y)] = src[y * width + x];
}

#ifdef ZR_COUNT_LIBYUV
void runLibyuv(Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height, const BlitCall& c)
{
    const libyuv::RotationMode mode = c.rotation == zrBlitter::ROT_90 ? libyuv::kRotate90
        : c.rotation == zrBlitter::ROT_270                            ? libyuv::kRotate270
                                                                      : libyuv::kRotate180;
    libyuv::RotatePlane_16(src, width, dst, mode == libyuv::kRotate180 ? width : height, width, height, mode);
}
#endif

// Extra pixels per destination row for the unturned copy that goes row by row.
constexpr std::int32_t kPitchPadding = 16;

std::vector<Operation> operations(std::int32_t width, std::int32_t height)
{
    const BlitCall packed {zrBlitter::ROT_0, -1, -1, 0, 0};
    std::vector<Operation> all = {
        {"memcpy", packed, runMemcpy},
        {"per-pixel loop ROT_90", {zrBlitter::ROT_90, -1, -1, width, height}, runPerPixelLoop},
        {"ROT_0 packed", packed, runBlit},
        {"ROT_0 pitch w+16", {zrBlitter::ROT_0, width + kPitchPadding, height, 0, 0}, runBlit},
        {"ROT_180", {zrBlitter::ROT_180, -1, -1, 0, 0}, runBlit},
    };
    for (const auto& [rotation, name] :
        {std::pair {zrBlitter::ROT_90, "ROT_90"}, {zrBlitter::ROT_270, "ROT_270"}}) {
        all.push_back({std::string(name) + " 1 tile", {rotation, -1, -1, width, height}, runBlit});
        for (std::int32_t tile : {8, 16, 32, 64})
            all.push_back({std::string(name) + " " + std::to_string(tile) + "x" + std::to_string(tile),
                {rotation, -1, -1, tile, tile}, runBlit});
    }
#ifdef ZR_COUNT_LIBYUV
    for (const auto& [rotation, name] : {std::pair {zrBlitter::ROT_90, "libyuv ROT_90"},
             {zrBlitter::ROT_270, "libyuv ROT_270"}, {zrBlitter::ROT_180, "libyuv ROT_180"}})
        all.push_back({name, {rotation, -1, -1, width, height}, runLibyuv});
#endif
    return all;
}

void fillPattern(std::vector<Pixel16>& pixels, std::uint32_t seed)
{
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = Pixel16((i + seed) * 2654435761u >> 7);
}

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "armcount_harness: %s\n", why.c_str());
    std::exit(1);
}

// Each count per pixel moved, and as a multiple of memcpy's count per pixel.
void printTable(const std::string& title, std::int32_t width, std::int32_t height,
    const std::vector<Operation>& ops, const std::vector<WindowCounts>& counts)
{
    const WindowCounts& base = counts.front();   // memcpy
    const double basePixels = double(width) * double(height);
    std::printf("## %s %dx%d: per pixel moved, and x memcpy\n", title.c_str(), width, height);
    std::printf("%-22s %8s %6s %7s %6s %5s %11s %6s %10s %6s\n", "operation", "insn/px", "x", "mem/px", "x",
        "B/mem", "ARM9 bus/px", "x", "A miss/px", "x");
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const WindowCounts& c = counts[i];
        const double pixels = ops[i].call.pixelsMoved(width, height);
        const auto perPixel = [&](std::uint64_t count, std::uint64_t memcpyCount) {
            const double value = double(count) / pixels;
            return std::pair {value, value / (double(memcpyCount) / basePixels)};
        };
        const auto [insns, insnsX] = perPixel(c.insns, base.insns);
        const auto [memory, memoryX] = perPixel(c.memoryOps(), base.memoryOps());
        const auto [bus, busX] = perPixel(c.arm9Bus(), base.arm9Bus());
        const auto [misses, missesX] = perPixel(c.cortexAMisses(), base.cortexAMisses());
        std::printf("%-22s %8.3f %6.2f %7.3f %6.2f %5.2f %11.4f %6.2f %10.4f %6.2f\n", ops[i].label.c_str(),
            insns, insnsX, memory, memoryX, double(c.loadBytes + c.storeBytes) / double(c.memoryOps()), bus,
            busX, misses, missesX);
    }
    std::printf("\n");
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        fail("usage: armcount_harness TITLE WIDTH HEIGHT COUNTS_FILE, under qemu-arm -plugin "
             "libarmcount.so,out=COUNTS_FILE");
    const std::string title = argv[1];
    const std::int32_t width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    const std::string countsPath = argv[4];
    if (width <= 0 || height <= 0)
        fail("the image needs a positive width and height");

    std::vector<Pixel16> src(std::size_t(width) * std::size_t(height));
    fillPattern(src, 0);
    const std::size_t dstPixels
        = std::size_t(width + kPitchPadding) * std::size_t(std::max(width, height)) + 64;
    std::vector<Pixel16> dst(dstPixels), expected(dstPixels);

    const std::vector<Operation> ops = operations(width, height);
    std::vector<WindowCounts> counts;
    for (const Operation& op : ops) {
        const BlitCall& c = op.call;
        fillPattern(expected, 1);
        dst = expected;
        blitmodel::blit(expected.data(), src.data(), width, height, c.rotation, c.dstPitch, c.dstHeight,
            c.blockWidth, c.blockHeight);
        op.run(dst.data(), src.data(), width, height, c);
        if (dst != expected)
            fail(op.label + " gives a wrong result");
        const std::optional<WindowCounts> window
            = countWindow(countsPath, [&] { op.run(dst.data(), src.data(), width, height, c); });
        if (!window)
            fail("no counts in " + countsPath
                + ": run under qemu-arm -plugin libarmcount.so,out=" + countsPath);
        counts.push_back(*window);
    }
    printTable(title, width, height, ops, counts);
    return 0;
}
