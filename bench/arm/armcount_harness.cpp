// What each blitter path costs, counted under QEMU by the armcount plugin:
// instructions, memory operations and the traffic of each data-cache class
// of cache_model.h, per pixel and as a multiple of a reference operation's
// count in the same build.
//
//   qemu-arm -plugin libarmcount.so,out=COUNTS armcount_harness TITLE COUNTS WxH
//   qemu-arm -plugin libarmcount.so,out=COUNTS armcount_harness TITLE COUNTS panels
//   qemu-arm -plugin libarmcount.so,out=COUNTS armcount_harness TITLE COUNTS rects
//
// WxH counts every path on a packed source of that size against memcpy of
// the same image. `panels` counts what a display driver does: bands of a
// portrait image turned a quarter turn into a landscape framebuffer whose
// pitch is a panel's width, against copying the same bytes row by row into
// the same place. `rects` counts what a call costs on the small and thin
// rectangles that UI toolkits and display drivers flush, each library path
// against its goal (rectangles.cpp). scripts/arm-count.sh builds and runs it
// for every target.
// Each operation is checked against the tests' per-pixel model, run once
// more to warm up, and run once inside a counted window.

#include "blit_call.h"
#include "blit_model.h"
#include "harness.h"
#include "rectangles.h"
#include "zrBlitter.h"

#ifdef ZR_COUNT_LIBYUV
#include <libyuv/rotate.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern const char kHarnessName[] = "armcount_harness";

namespace {

struct Operation {
    std::string label;
    BlitCall call;
    Runner run;
    std::size_t reference;   // the operation whose counts the ratios divide by
};

// The plain loop a caller would write for a clockwise quarter turn.
__attribute__((noinline)) void runPerPixelLoop(Pixel16* dst, const Pixel16* src, const BlitCall& c)
{
    for (std::int32_t y = 0; y < c.height; ++y)
        for (std::int32_t x = 0; x < c.width; ++x)
            dst[x * c.height + (c.height - 1 - y)] = src[y * c.width + x];
}

#ifdef ZR_COUNT_LIBYUV
void runLibyuv(Pixel16* dst, const Pixel16* src, const BlitCall& c)
{
    const libyuv::RotationMode mode = c.rotation == zrBlitter::ROT_90 ? libyuv::kRotate90
        : c.rotation == zrBlitter::ROT_270                            ? libyuv::kRotate270
                                                                      : libyuv::kRotate180;
    libyuv::RotatePlane_16(
        src, c.width, dst, mode == libyuv::kRotate180 ? c.width : c.height, c.width, c.height, mode);
}
#endif

// Every path on a packed `width` x `height` source, against memcpy.
std::vector<Operation> imageOperations(std::int32_t width, std::int32_t height)
{
    const BlitCall packed {width, height, zrBlitter::ROT_0, -1, -1, 0, 0};
    std::vector<Operation> all = {
        {"memcpy", packed, runMemcpy, 0},
        {"per-pixel loop ROT_90", {width, height, zrBlitter::ROT_90, -1, -1, width, height}, runPerPixelLoop,
            0},
        {"ROT_0 packed", packed, runBlit, 0},
        {"ROT_0 pitch w+16", {width, height, zrBlitter::ROT_0, width + kPitchPadding, height, 0, 0}, runBlit,
            0},
        {"ROT_180", {width, height, zrBlitter::ROT_180, -1, -1, 0, 0}, runBlit, 0},
    };
    for (const auto& [rotation, name] :
        {std::pair {zrBlitter::ROT_90, "ROT_90"}, {zrBlitter::ROT_270, "ROT_270"}}) {
        all.push_back(
            {std::string(name) + " 1 tile", {width, height, rotation, -1, -1, width, height}, runBlit, 0});
        for (std::int32_t tile : {8, 16, 32, 64})
            all.push_back({std::string(name) + " " + std::to_string(tile) + "x" + std::to_string(tile),
                {width, height, rotation, -1, -1, tile, tile}, runBlit, 0});
    }
#ifdef ZR_COUNT_LIBYUV
    for (const auto& [rotation, name] : {std::pair {zrBlitter::ROT_90, "libyuv ROT_90"},
             {zrBlitter::ROT_270, "libyuv ROT_270"}, {zrBlitter::ROT_180, "libyuv ROT_180"}})
        all.push_back({name, {width, height, rotation, -1, -1, width, height}, runLibyuv, 0});
#endif
    return all;
}

// Landscape panels, width x height: the framebuffer's pitch is the width.
constexpr std::pair<std::int32_t, std::int32_t> kPanels[]
    = {{800, 480}, {1024, 600}, {1280, 720}, {2048, 1536}};

// A band of `rows` rows of a portrait image as wide as the panel is tall,
// turned into the framebuffer both ways, each against the row-by-row copy of
// the same bytes to the same place: the turned band's columns, from column
// `rows` of the framebuffer on.
std::vector<Operation> panelOperations()
{
    std::vector<Operation> all;
    for (const auto& [pitch, panelHeight] : kPanels) {
        for (std::int32_t rows : {16, 32, 64}) {
            const std::string panel = std::to_string(pitch) + " band " + std::to_string(rows);
            const std::size_t reference = all.size();
            all.push_back({"rows " + panel,
                {rows, panelHeight, zrBlitter::ROT_0, pitch, panelHeight, 0, 0, rows}, runBlit, reference});
            for (const auto& [rotation, name] :
                {std::pair {zrBlitter::ROT_90, "ROT_90 "}, {zrBlitter::ROT_270, "ROT_270 "}})
                all.push_back(
                    {name + panel, {panelHeight, rows, rotation, pitch, panelHeight, panelHeight, rows, rows},
                        runBlit, reference});
        }
    }
    return all;
}

// Checks each operation against the model, then counts it warm. All take
// their source and destination from the same two buffers, so that every
// operation's addresses, and the cache sets they fall in, are alike.
std::vector<WindowCounts> countAll(const std::vector<Operation>& ops, const std::string& countsPath)
{
    std::size_t srcPixels = 0, dstPixels = 0;
    for (const Operation& op : ops) {
        srcPixels = std::max(srcPixels, std::size_t(op.call.width) * std::size_t(op.call.height));
        dstPixels = std::max(dstPixels, destinationPixels(op.call) + 64);
    }
    std::vector<Pixel16> src(srcPixels), dst(dstPixels), expected(dstPixels);
    fillPattern(src, 0);
    std::vector<WindowCounts> counts;
    for (const Operation& op : ops) {
        const BlitCall& c = op.call;
        fillPattern(expected, 1);
        dst = expected;
        blitmodel::blit(expected.data() + c.dstOffset, src.data(), c.width, c.height, c.rotation, c.dstPitch,
            c.dstHeight, c.blockWidth, c.blockHeight);
        op.run(dst.data() + c.dstOffset, src.data(), c);
        if (dst != expected)
            fail(op.label + " gives a wrong result");
        counts.push_back(countedWindow(countsPath, [&] { op.run(dst.data() + c.dstOffset, src.data(), c); }));
    }
    return counts;
}

// An operation's counts per pixel moved, and as a multiple of its reference
// operation's counts per pixel: instructions and memory operations, the
// bytes a memory operation, then every cache class's transfers.
struct Row {
    double insns, insnsRatio, memoryOps, memoryOpsRatio, bytesPerMemoryOp;
    double transfersRatio[kCacheClassCount];
};

Row rowOf(const Operation& op, const WindowCounts& c, const Operation& reference, const WindowCounts& base)
{
    const double pixels = op.call.pixelsMoved(), basePixels = reference.call.pixelsMoved();
    const auto ratio = [&](std::uint64_t count, std::uint64_t baseCount) {
        return double(count) / pixels / (double(baseCount) / basePixels);
    };
    Row row {double(c.insns) / pixels, ratio(c.insns, base.insns), double(c.memoryOps()) / pixels,
        ratio(c.memoryOps(), base.memoryOps()), double(c.loadBytes + c.storeBytes) / double(c.memoryOps()),
        {}};
    for (unsigned k = 0; k < kCacheClassCount; ++k)
        row.transfersRatio[k] = ratio(c.caches[k].transfers(), base.caches[k].transfers());
    return row;
}

// Every operation's row, as a table and as CSV lines.
void printTable(
    const std::string& heading, const std::vector<Operation>& ops, const std::vector<WindowCounts>& counts)
{
    std::printf("## %s: per pixel moved, and x the reference (first row of each group)\n", heading.c_str());
    std::printf("%-24s %8s %6s %7s %6s %5s", "operation", "insn/px", "x", "mem/px", "x", "B/mem");
    std::vector<std::string> csvHeading {
        "operation", "reference", "insn/px", "insn x", "mem/px", "mem x", "B/mem"};
    for (const CacheClass& cacheClass : kCacheClasses) {
        std::printf(" %10s", cacheClass.label);
        csvHeading.push_back(std::string(cacheClass.label) + " x");
    }
    std::printf("\n");
    std::vector<Row> rows;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Row row = rowOf(ops[i], counts[i], ops[ops[i].reference], counts[ops[i].reference]);
        std::printf("%-24s %8.3f %6.2f %7.3f %6.2f %5.2f", ops[i].label.c_str(), row.insns, row.insnsRatio,
            row.memoryOps, row.memoryOpsRatio, row.bytesPerMemoryOp);
        for (const double transfers : row.transfersRatio)
            std::printf(" %10.2f", transfers);
        std::printf("\n");
        rows.push_back(row);
    }
    std::printf("\n");
    printCsvLine(csvHeading);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Row& row = rows[i];
        std::vector<std::string> fields {ops[i].label, ops[ops[i].reference].label, csvNumber(row.insns),
            csvNumber(row.insnsRatio), csvNumber(row.memoryOps), csvNumber(row.memoryOpsRatio),
            csvNumber(row.bytesPerMemoryOp)};
        for (const double transfers : row.transfersRatio)
            fields.push_back(csvNumber(transfers));
        printCsvLine(fields);
    }
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        fail("usage: armcount_harness TITLE COUNTS_FILE WxH|panels|rects, under QEMU with -plugin "
             "libarmcount.so,out=COUNTS_FILE");
    const std::string title = argv[1], countsPath = argv[2], size = argv[3];
    if (size == "rects") {
        countRectangles(title, countsPath);
        return 0;
    }
    if (size == "panels") {
        const std::vector<Operation> ops = panelOperations();
        printTable(title + " pitched destinations", ops, countAll(ops, countsPath));
        return 0;
    }
    const std::size_t x = size.find('x');
    const std::int32_t width = std::atoi(size.c_str()),
                       height = x == std::string::npos ? 0 : std::atoi(size.c_str() + x + 1);
    if (width <= 0 || height <= 0)
        fail("the image needs a positive width and height, as WxH");
    const std::vector<Operation> ops = imageOperations(width, height);
    printTable(title + " " + size, ops, countAll(ops, countsPath));
    return 0;
}
