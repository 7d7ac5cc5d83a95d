// The rectangles table: many rectangles of one size, each moved by a call of
// its own to a pseudo-random place in a framebuffer (odd and even columns
// and rows alike, from sources at every place within 16 bytes), as UI
// toolkits flush dirty rectangles and display drivers flush thin bands. Each path runs
// on its own: rotateBlockCW and rotateBlockCCW, blit ROT_90 and ROT_270 with
// the rectangle as its one tile, and blit ROT_0 and ROT_180 into the
// framebuffer's pitch; beside them the plain per-pixel loop of each turn,
// and memcpy row by row. Each library path's instructions a call are held to
// the smaller of its plain loop's call + 24 and a limit of its own, where
// the whole frame is a packed 272 x 480 image turned in the same run into
// rows 480 pixels apart (packed for the quarter turns):
//
// | path | its own limit |
// |---|---|
// | rotateBlockCW, rotateBlockCCW | 1.3 x the whole frame's turn a pixel x the area + 100 |
// | blit ROT_90, ROT_270 | the same; then both limits + 60, for its nine arguments and tile counts |
// | blit ROT_0 | 1.1 x memcpy row by row + 40; on Thumb-1, 1.4 x |
// | blit ROT_180 | the more of 1.3 x the frame's half turn a pixel x the area + 60 |
// | | and 1.2 x ROT_0's limit + 40 |
//
// A reversed row costs its straight copy and a turn of each word or vector,
// hence ROT_180's second term. Thumb-1 has half the registers in its load-
// and store-multiples and no shifted operands, hence its 1.4. memcpy row by
// row is, per build:
//
// | build | memcpy row by row, one call a row |
// |---|---|
// | armv4t, armel, thumb1 | glibc's memcpy, ARM-state code |
// | armhf | __aeabi_memcpy, glibc's ARM-state copy without vectors (1) |
// | armhf-neon | glibc's memcpy, NEON code |
// | cortex-m4, cortex-m7 | newlib's memcpy, Thumb-2 words |
// | cortex-m0plus | newlib's memcpy, Thumb-1: bytes, unless both sides start on a word (2) |
// | x86-64 | none: every path is held to its plain loop alone (3) |
//
// (1) glibc's memcpy there takes NEON code, which the build cannot use.
// (2) Where it copies bytes, the plain loop's limit is the smaller; the
//     thumb1 table holds the same kind of Thumb-1 rows to glibc's ARM-state
//     memcpy.
// (3) x86-64 is timed on the host (bench/blit_bench.cpp); counted here, its
//     paths get their plain loop + 24, blit's quarter turns 60 more.
//
// Where the core cannot make a misaligned halfword or word access, any such
// access misses a goal too.

#include "rectangles.h"

#include "blit_model.h"
#include "harness.h"
#include "zrBlitter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The framebuffer, a panel's width and height; its pitch is its width.
constexpr std::int32_t kFrameWidth = 800, kFrameHeight = 480;

// Whether this build's core faults on, or rotates, a misaligned halfword or
// word access (bench/arm/plugin/misaligned_access.h).
constexpr bool kCoreWithoutMisalignedAccess =
#if defined(__arm__) && (__ARM_ARCH < 6 || defined(__ARM_ARCH_6M__))
    true;
#else
    false;
#endif

// The row copy that blit ROT_0 is held to, one call a row: the C library's
// memcpy, but on ARMv7 builds without NEON, whose glibc memcpy takes NEON
// code wherever the core has NEON, __aeabi_memcpy, the ARM run-time ABI's
// memcpy, which that glibc builds in ARM state without vectors.
#if defined(__arm__) && defined(__GLIBC__) && __ARM_ARCH >= 7 && !defined(__ARM_NEON)
extern "C" void __aeabi_memcpy(void* dst, const void* src, std::size_t bytes);
constexpr const char* kRowCopyName = "__aeabi_memcpy";
void copyRow(Pixel16* dst, const Pixel16* src, std::size_t bytes)
{
    __aeabi_memcpy(dst, src, bytes);
}
#else
constexpr const char* kRowCopyName = "memcpy";
void copyRow(Pixel16* dst, const Pixel16* src, std::size_t bytes)
{
    std::memcpy(dst, src, bytes);
}
#endif

// How many times the row copy blit ROT_0 may take: more on Thumb-1, whose
// load- and store-multiples reach half the registers.
constexpr double kRowCopyScale =
#if defined(__thumb__) && !defined(__thumb2__)
    1.4;
#else
    1.1;
#endif

// x86-64 is timed on the host (bench/blit_bench.cpp): counted here, its
// paths are held to their plain loops alone.
constexpr bool kHeldToLoopAlone =
#if defined(__x86_64__)
    true;
#else
    false;
#endif

// The loops a caller would write, one pixel at a time, with this build's
// flags. Kept out of line and unspecialised (noipa), each is a real call
// on any size, as the library's are.
using Loop = void (*)(
    Pixel16* dst, std::int32_t dstPitch, const Pixel16* src, std::int32_t width, std::int32_t height);

__attribute__((noipa)) void loopClockwise(
    Pixel16* dst, std::int32_t dstPitch, const Pixel16* src, std::int32_t width, std::int32_t height)
{
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            dst[x * dstPitch + (height - 1 - y)] = src[y * width + x];
}

__attribute__((noipa)) void loopCounterClockwise(
    Pixel16* dst, std::int32_t dstPitch, const Pixel16* src, std::int32_t width, std::int32_t height)
{
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            dst[(width - 1 - x) * dstPitch + y] = src[y * width + x];
}

__attribute__((noipa)) void loopStraight(
    Pixel16* dst, std::int32_t dstPitch, const Pixel16* src, std::int32_t width, std::int32_t height)
{
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            dst[y * dstPitch + x] = src[y * width + x];
}

__attribute__((noipa)) void loopHalfTurn(
    Pixel16* dst, std::int32_t dstPitch, const Pixel16* src, std::int32_t width, std::int32_t height)
{
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            dst[(height - 1 - y) * dstPitch + (width - 1 - x)] = src[y * width + x];
}

__attribute__((noipa)) void memcpyRows(
    Pixel16* dst, std::int32_t dstPitch, const Pixel16* src, std::int32_t width, std::int32_t height)
{
    for (std::int32_t y = 0; y < height; ++y)
        copyRow(dst + y * dstPitch, src + y * width, std::size_t(width) * sizeof(Pixel16));
}

// No path at all: what the harness's own loop and call cost.
__attribute__((noipa)) void nothing(Pixel16*, std::int32_t, const Pixel16*, std::int32_t, std::int32_t) { }

// One path's call on a `width` x `height` rectangle whose destination
// starts at `dst` in the framebuffer.
using Call = void (*)(Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height);

template <Loop loop> void callLoop(Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height)
{
    loop(dst, kFrameWidth, src, width, height);
}

template <void (*turn)(Pixel16*, std::uint32_t, const Pixel16*, std::uint32_t, std::uint32_t, std::uint32_t)>
void callBlock(Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height)
{
    turn(dst, kFrameWidth, src, std::uint32_t(width), std::uint32_t(width), std::uint32_t(height));
}

template <zrBlitter::ROTATION rotation>
void callBlit(Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height)
{
    zrBlitter::blit(dst, src, width, height, rotation, kFrameWidth, kFrameHeight, width, height);
}

struct Size {
    std::int32_t width, height;

    std::int32_t area() const { return width * height; }
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

struct Placement {
    std::size_t dst, src;   // pixels into the framebuffer and into the sources
};

// Makes `call` at each place: a loop and a direct call, all the harness
// adds to a path's call. Not specialised for the places it is given.
template <Call call>
__attribute__((noipa)) void callEach(
    const std::vector<Placement>& places, const Size& size, const Pixel16* sources, Pixel16* frame)
{
    for (const Placement& place : places)
        call(frame + place.dst, sources + place.src, size.width, size.height);
}
using CallEach = void (*)(
    const std::vector<Placement>& places, const Size& size, const Pixel16* sources, Pixel16* frame);

enum PathIndex : std::size_t {
    kLoopClockwise,
    kRotateBlockCW,
    kBlitRot90,
    kLoopCounterClockwise,
    kRotateBlockCCW,
    kBlitRot270,
    kMemcpyRows,
    kLoopStraight,
    kBlitRot0,
    kLoopHalfTurn,
    kBlitRot180,
    kPathCount
};

struct Path {
    const char* label;
    std::uint8_t rotation;   // as the model takes it, with the rectangle as one tile
    CallEach run;
};

constexpr Path kPaths[kPathCount] = {
    {"loop CW", zrBlitter::ROT_90, callEach<callLoop<loopClockwise>>},
    {"rotateBlockCW", zrBlitter::ROT_90, callEach<callBlock<zrBlitter::rotateBlockCW>>},
    {"blit ROT_90", zrBlitter::ROT_90, callEach<callBlit<zrBlitter::ROT_90>>},
    {"loop CCW", zrBlitter::ROT_270, callEach<callLoop<loopCounterClockwise>>},
    {"rotateBlockCCW", zrBlitter::ROT_270, callEach<callBlock<zrBlitter::rotateBlockCCW>>},
    {"blit ROT_270", zrBlitter::ROT_270, callEach<callBlit<zrBlitter::ROT_270>>},
    {"memcpy rows", zrBlitter::ROT_0, callEach<callLoop<memcpyRows>>},
    {"loop ROT_0", zrBlitter::ROT_0, callEach<callLoop<loopStraight>>},
    {"blit ROT_0", zrBlitter::ROT_0, callEach<callBlit<zrBlitter::ROT_0>>},
    {"loop ROT_180", zrBlitter::ROT_180, callEach<callLoop<loopHalfTurn>>},
    {"blit ROT_180", zrBlitter::ROT_180, callEach<callBlit<zrBlitter::ROT_180>>},
};

// Every width and height from 1 to 16, in squares and beside a side of the
// other parity; odd and even sizes up to 64 x 64; thin bands of 8 to 24
// rows of 100 to 480 pixels.
std::vector<Size> rectangleSizes()
{
    std::vector<Size> sizes;
    for (std::int32_t n = 1; n <= 15; ++n)
        sizes.push_back({n, n});
    for (std::int32_t n = 1; n <= 16; ++n)
        sizes.push_back({n, 17 - n});
    sizes.insert(sizes.end(),
        {{16, 16}, {17, 17}, {24, 24}, {31, 17}, {17, 31}, {32, 32}, {33, 33}, {48, 40}, {63, 63}, {64, 64},
            {100, 8}, {100, 24}, {137, 11}, {240, 12}, {272, 16}, {320, 20}, {479, 17}, {480, 8}, {480, 16},
            {480, 24}});
    return sizes;
}

// A path's cost a call depends on where its rows start within 16 bytes, on
// either side: calls take every such place of the destination and the
// source in turn, kAlignments x kAlignments of them, so that each figure is
// the mean over all of them, wherever the buffers themselves start.
constexpr std::uint32_t kAlignments = 8;   // pixels in 16 bytes

// Calls a window: a whole number of turns through the places within 16
// bytes, so few where rectangles are large that every size counts in about
// the same time.
std::int32_t callsFor(const Size& size)
{
    constexpr std::int32_t turn = kAlignments * kAlignments;
    return std::clamp<std::int32_t>(32768 / size.area() / turn * turn, turn, 8 * turn);
}

// The framebuffer, with a guard row above and below it that no call may
// write.
constexpr std::size_t kFrameOrigin = kFrameWidth;
constexpr std::size_t kFramePixels = std::size_t(kFrameHeight + 2) * kFrameWidth;
static_assert(kFrameWidth % kAlignments == 0, "every row starts where the first does within 16 bytes");

// Sources: kSources slots, each as many whole 16 bytes as a rectangle and
// its shift take; each call's source starts a shift into one of them.
constexpr std::size_t kSources = 8;
std::size_t sourceSlot(std::int32_t area)
{
    return (std::size_t(area) + 2 * kAlignments - 1) / kAlignments * kAlignments;
}

// Where each call puts a destination of `columns` x `rows` pixels and takes
// its source: pseudo-random, the same on every run, and each place within
// 16 bytes in turn.
std::vector<Placement> placements(
    std::int32_t columns, std::int32_t rows, std::int32_t area, std::int32_t calls)
{
    const std::uint32_t columnsFree = std::uint32_t(kFrameWidth - columns + 1),
                        rowsFree = std::uint32_t(kFrameHeight - rows + 1);
    if (columnsFree < kAlignments)
        fail("a destination " + std::to_string(columns) + " pixels wide leaves too few places in a row");
    std::uint32_t state = 2024;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    std::vector<Placement> all;
    for (std::uint32_t i = 0; i < std::uint32_t(calls); ++i) {
        std::uint32_t x = next() % columnsFree / kAlignments * kAlignments + i % kAlignments;
        if (x >= columnsFree)
            x -= kAlignments;
        const std::uint32_t y = next() % rowsFree;
        const std::uint32_t shift = i / kAlignments % kAlignments;
        all.push_back(
            {kFrameOrigin + std::size_t(y) * kFrameWidth + x, i % kSources * sourceSlot(area) + shift});
    }
    return all;
}

struct SizeCounts {
    Size size;
    std::int32_t calls;
    std::array<WindowCounts, kPathCount> paths;

    double perCall(std::size_t path) const { return double(paths[path].insns) / calls; }
    double perPixel(std::size_t path) const { return perCall(path) / size.area(); }
    double unalignedPerCall(std::size_t path) const { return double(paths[path].unaligned) / calls; }
};

// The whole frames that the turns' limits scale, in instructions a pixel.
enum FrameTurn : std::size_t { kFrameClockwise, kFrameCounterClockwise, kFrameHalfTurn };
using FrameCosts = std::array<double, 3>;   // by FrameTurn

// A library path's limit a call: the smaller of its plain loop's call + 24
// and a limit of its own, then + `blitAllowance`. On x86-64 the plain loop's
// alone.
using OwnLimit = double (*)(const SizeCounts& counts, const FrameCosts& frame);
struct Goal {
    PathIndex path, loop;
    OwnLimit own;
    double blitAllowance;
};
constexpr double kLoopAllowance = 24;
constexpr double kBlitAllowance = 60;

double limitOf(const Goal& goal, const SizeCounts& counts, const FrameCosts& frame)
{
    const double loop = counts.perCall(goal.loop) + kLoopAllowance;
    return (kHeldToLoopAlone ? loop : std::min(loop, goal.own(counts, frame))) + goal.blitAllowance;
}

template <FrameTurn turn> double quarterTurnLimit(const SizeCounts& counts, const FrameCosts& frame)
{
    return 1.3 * frame[turn] * counts.size.area() + 100;
}

double rowsLimit(const SizeCounts& counts, const FrameCosts&)
{
    return kRowCopyScale * counts.perCall(kMemcpyRows) + 40;
}

constexpr Goal kRowsGoal = {kBlitRot0, kLoopStraight, rowsLimit, 0};

// A reversed row costs its straight copy and a turn of each word or vector:
// the half turn may take what the whole frame's does a pixel, or what ROT_0
// is allowed and a fifth more, whichever is more.
double halfTurnLimit(const SizeCounts& counts, const FrameCosts& frame)
{
    return std::max(
        1.3 * frame[kFrameHalfTurn] * counts.size.area() + 60, 1.2 * limitOf(kRowsGoal, counts, frame) + 40);
}

constexpr Goal kGoals[] = {
    {kRotateBlockCW, kLoopClockwise, quarterTurnLimit<kFrameClockwise>, 0},
    {kRotateBlockCCW, kLoopCounterClockwise, quarterTurnLimit<kFrameCounterClockwise>, 0},
    {kBlitRot90, kLoopClockwise, quarterTurnLimit<kFrameClockwise>, kBlitAllowance},
    {kBlitRot270, kLoopCounterClockwise, quarterTurnLimit<kFrameCounterClockwise>, kBlitAllowance},
    kRowsGoal,
    {kBlitRot180, kLoopHalfTurn, halfTurnLimit, 0},
};

const Goal* goalOf(std::size_t path)
{
    for (const Goal& goal : kGoals)
        if (goal.path == path)
            return &goal;
    return nullptr;
}

// Counts every path on `size`, each first checked against the model. The
// framebuffer and `expected` start equal and stay so after each check; a
// path's counted call leaves it so, since every pixel ends up as the last
// call that covers it wrote it.
SizeCounts countSize(const Size& size, const std::string& countsPath, const std::vector<Pixel16>& sources,
    std::vector<Pixel16>& frame, std::vector<Pixel16>& expected)
{
    SizeCounts counts {size, callsFor(size), {}};
    for (std::size_t p = 0; p < kPathCount; ++p) {
        const Path& path = kPaths[p];
        const bool quarter = path.rotation == zrBlitter::ROT_90 || path.rotation == zrBlitter::ROT_270;
        const std::vector<Placement> places = placements(quarter ? size.height : size.width,
            quarter ? size.width : size.height, size.area(), counts.calls);
        const auto runAll = [&] { path.run(places, size, sources.data(), frame.data()); };
        for (const Placement& place : places)
            blitmodel::blit(expected.data() + place.dst, sources.data() + place.src, size.width, size.height,
                path.rotation, kFrameWidth, kFrameHeight, size.width, size.height);
        runAll();
        if (frame != expected)
            fail(std::string(path.label) + " at " + size.name() + " gives a wrong result");
        counts.paths[p] = countedWindow(countsPath, runAll);
    }
    return counts;
}

// A packed 272 x 480 image turned both ways and half turned, each checked
// against the model, in instructions a pixel. Every destination row is 480
// pixels apart: packed for the turns, a frame's rows for the half turn,
// whose rows packed would run together as one.
FrameCosts countWholeFrames(const std::string& countsPath)
{
    constexpr std::int32_t width = 272, height = 480, dstPitch = height;
    std::vector<Pixel16> src(std::size_t(width) * height), dst(std::size_t(dstPitch) * height),
        expected(dst.size());
    fillPattern(src, 0);
    const auto count = [&](std::uint8_t rotation, auto run) {
        fillPattern(expected, 1);
        dst = expected;
        blitmodel::blit(
            expected.data(), src.data(), width, height, rotation, dstPitch, height, width, height);
        run();
        if (dst != expected)
            fail("the whole frame's rotation " + std::to_string(rotation) + " gives a wrong result");
        return double(countedWindow(countsPath, run).insns) / (double(width) * height);
    };
    return {count(zrBlitter::ROT_90,
                [&] { zrBlitter::rotateBlockCW(dst.data(), dstPitch, src.data(), width, width, height); }),
        count(zrBlitter::ROT_270,
            [&] { zrBlitter::rotateBlockCCW(dst.data(), dstPitch, src.data(), width, width, height); }),
        count(zrBlitter::ROT_180, [&] {
            zrBlitter::blit(
                dst.data(), src.data(), width, height, zrBlitter::ROT_180, dstPitch, height, 0, 0);
        })};
}

// The harness's own loop and call a call, without a path.
double countHarnessCall(
    const std::string& countsPath, const std::vector<Pixel16>& sources, std::vector<Pixel16>& frame)
{
    const Size size {8, 8};
    const std::int32_t calls = callsFor(size);
    const std::vector<Placement> places = placements(size.width, size.height, size.area(), calls);
    const WindowCounts counts = countedWindow(
        countsPath, [&] { callEach<callLoop<nothing>>(places, size, sources.data(), frame.data()); });
    return double(counts.insns) / calls;
}

// What the limits of this target's table are measured against.
void printLimitsNote()
{
    if (kHeldToLoopAlone)
        std::printf(
            "every path held to its plain loop + 24 alone (blit's quarter turns + 84): this target is "
            "timed on the host\n");
    else
        std::printf(
            "memcpy rows: %s a row; blit ROT_0 held to %.1f x them + 40\n", kRowCopyName, kRowCopyScale);
}

void printCallTable(const std::vector<SizeCounts>& all, const FrameCosts& frame)
{
    std::printf("%-8s %5s", "size", "calls");
    for (std::size_t p = 0; p < kPathCount; ++p)
        std::printf(goalOf(p) ? " %16s" : " %12s", kPaths[p].label);
    std::printf("\n");
    for (const SizeCounts& counts : all) {
        std::printf("%-8s %5d", counts.size.name().c_str(), int(counts.calls));
        for (std::size_t p = 0; p < kPathCount; ++p) {
            const Goal* const goal = goalOf(p);
            if (goal == nullptr) {
                std::printf(" %12.0f", counts.perCall(p));
                continue;
            }
            const double limit = limitOf(*goal, counts, frame);
            std::printf(" %7.0f [%5.0f]%c", counts.perCall(p), limit, counts.perCall(p) > limit ? '*' : ' ');
        }
        std::printf("\n");
    }
    std::printf("\n");
}

void printPixelTable(const std::vector<SizeCounts>& all)
{
    std::printf("%-8s", "size");
    for (const Path& path : kPaths)
        std::printf(" %14s", path.label);
    std::printf("\n");
    for (const SizeCounts& counts : all) {
        std::printf("%-8s", counts.size.name().c_str());
        for (std::size_t p = 0; p < kPathCount; ++p)
            std::printf(" %14.2f", counts.perPixel(p));
        std::printf("\n");
    }
    std::printf("\n");
}

// The call table as CSV lines: each path's instructions a call, then each
// library path's limit.
void printCallCsv(const std::vector<SizeCounts>& all, const FrameCosts& frame)
{
    std::vector<std::string> heading {"size", "width", "height", "calls"};
    for (const Path& path : kPaths)
        heading.emplace_back(path.label);
    for (const Goal& goal : kGoals)
        heading.push_back(std::string(kPaths[goal.path].label) + " limit");
    printCsvLine(heading);
    for (const SizeCounts& counts : all) {
        std::vector<std::string> fields {counts.size.name(), std::to_string(counts.size.width),
            std::to_string(counts.size.height), std::to_string(counts.calls)};
        for (std::size_t p = 0; p < kPathCount; ++p)
            fields.push_back(csvNumber(counts.perCall(p)));
        for (const Goal& goal : kGoals)
            fields.push_back(csvNumber(limitOf(goal, counts, frame)));
        printCsvLine(fields);
    }
}

// Each path's misaligned accesses: at how many sizes it makes any, and the
// most a call.
void printMisalignedAccesses(const std::vector<SizeCounts>& all)
{
    std::printf("misaligned halfword and word accesses (%s):",
        kCoreWithoutMisalignedAccess ? "each a fault on this core, * where a library path makes any"
                                     : "this core makes them");
    bool any = false;
    for (std::size_t p = 0; p < kPathCount; ++p) {
        unsigned sizes = 0;
        const SizeCounts* most = nullptr;
        for (const SizeCounts& counts : all) {
            sizes += counts.paths[p].unaligned != 0;
            if (most == nullptr || counts.unalignedPerCall(p) > most->unalignedPerCall(p))
                most = &counts;
        }
        if (sizes == 0)
            continue;
        any = true;
        std::printf("\n  %s%s: at %u of %u sizes, up to %.2f a call (%s)", kPaths[p].label,
            kCoreWithoutMisalignedAccess && goalOf(p) ? "*" : "", sizes, unsigned(all.size()),
            most->unalignedPerCall(p), most->size.name().c_str());
    }
    std::printf("%s\n\n", any ? "" : " none");
}

// A Markdown table's heading, each line after `prefix`, for the script to
// gather the rows of every target under it.
void printHeading(const char* prefix, const std::vector<std::string>& columns)
{
    std::printf("%s |", prefix);
    for (const std::string& column : columns)
        std::printf(" %s |", column.c_str());
    std::printf("\n%s |", prefix);
    for (std::size_t i = 0; i < columns.size(); ++i)
        std::printf("---|");
    std::printf("\n");
}

std::vector<std::string> goalLabels(const char* first)
{
    std::vector<std::string> labels {first};
    for (const Goal& goal : kGoals)
        labels.emplace_back(kPaths[goal.path].label);
    return labels;
}

// For the script's summary of every target: for each goal, the sizes that
// meet it and the worst call as a multiple of its limit, then the library's
// misaligned accesses where the core cannot make them.
void printGoalsRow(const std::string& title, const std::vector<SizeCounts>& all, const FrameCosts& frame)
{
    std::vector<std::string> columns = goalLabels("table");
    columns.emplace_back("misaligned");
    printHeading("goals-heading", columns);
    std::printf("goals | %s |", title.c_str());
    for (const Goal& goal : kGoals) {
        unsigned met = 0;
        double worst = 0;
        std::string worstSize;
        for (const SizeCounts& counts : all) {
            const double ratio = counts.perCall(goal.path) / limitOf(goal, counts, frame);
            met += ratio <= 1;
            if (ratio > worst) {
                worst = ratio;
                worstSize = counts.size.name();
            }
        }
        std::printf(" %u of %u, %.2f at %s |", met, unsigned(all.size()), worst, worstSize.c_str());
    }
    std::uint64_t misaligned = 0;
    for (const SizeCounts& counts : all)
        for (const Goal& goal : kGoals)
            misaligned += counts.paths[goal.path].unaligned;
    if (kCoreWithoutMisalignedAccess)
        std::printf(" %llu |\n", static_cast<unsigned long long>(misaligned));
    else
        std::printf(" - |\n");
}

// For the script's summary of every target: each library path's
// instructions a call and its limit at a few sizes.
void printCallRows(const std::string& title, const std::vector<SizeCounts>& all, const FrameCosts& frame)
{
    const Size shown[] = {{1, 1}, {15, 15}, {480, 16}};
    std::vector<std::string> columns = goalLabels("table, size");
    printHeading("calls-heading", columns);
    for (const Size& size : shown) {
        for (const SizeCounts& counts : all) {
            if (counts.size.width != size.width || counts.size.height != size.height)
                continue;
            std::printf("calls | %s, %s |", title.c_str(), size.name().c_str());
            for (const Goal& goal : kGoals)
                std::printf(" %.0f [%.0f] |", counts.perCall(goal.path), limitOf(goal, counts, frame));
            std::printf("\n");
        }
    }
}

}   // namespace

void countRectangles(const std::string& title, const std::string& countsPath)
{
    const FrameCosts frame = countWholeFrames(countsPath);
    const std::vector<Size> sizes = rectangleSizes();
    std::int32_t largestArea = 0;
    for (const Size& size : sizes)
        largestArea = std::max(largestArea, size.area());
    std::vector<Pixel16> sources(kSources * sourceSlot(largestArea));
    std::vector<Pixel16> frameBuffer(kFramePixels);
    fillPattern(sources, 0);
    fillPattern(frameBuffer, 1);
    std::vector<Pixel16> expected = frameBuffer;
    const double harnessCall = countHarnessCall(countsPath, sources, frameBuffer);
    std::vector<SizeCounts> all;
    for (const Size& size : sizes)
        all.push_back(countSize(size, countsPath, sources, frameBuffer, expected));

    std::printf("## %s rectangles at pseudo-random places in a %dx%d framebuffer: instructions a call, "
                "with each library path's limit in brackets, * over it\n",
        title.c_str(), int(kFrameWidth), int(kFrameHeight));
    std::printf(
        "whole 272x480 frames into rows 480 pixels apart: %.2f instructions a pixel turned clockwise, %.2f "
        "counter-clockwise, %.2f half turned; the harness's own loop and call: %.1f a call\n",
        frame[kFrameClockwise], frame[kFrameCounterClockwise], frame[kFrameHalfTurn], harnessCall);
    printLimitsNote();
    printCallTable(all, frame);
    printCallCsv(all, frame);
    std::printf("## %s rectangles: instructions a pixel\n", title.c_str());
    printPixelTable(all);
    printMisalignedAccesses(all);
    printGoalsRow(title, all, frame);
    printCallRows(title, all, frame);
    std::printf("\n");
}
