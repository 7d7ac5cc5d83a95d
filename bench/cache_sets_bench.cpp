// What row pitches near a multiple of 4 KiB cost the quarter turns, and why.
//
// `strips/...` reads a 2048-row image the way the x86 quarter turns' tiles
// read their source, 16 bytes from each of eight rows per square, strip by
// strip down bands of source rows, and nothing else: at a pitch of 4096 bytes
// every row of a strip lands in the same set of an 8-way level-1 cache, so
// only eight of its rows stay cached for the next strip. `interleave` reads
// the squares of that many strips, 64 bytes apart and so in different sets,
// in turn.
//
// `turn/...` is a block primitive on a block 512 pixels wide at the pitches
// listed with its arguments below.
//
//   build/bench/bench/cache_sets_bench --benchmark_min_time=0.05 --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//
// Each reports nanoseconds per pixel read (strips) or moved (turn) as `ns/px`;
// `turn` also reports the fastest repetition (`_min`), which other work on a
// shared machine disturbs least.

#include "zrBlitter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t kRows = 2048;
constexpr std::int64_t kColumns = 2048;   // pixels read per row
constexpr std::int64_t kLinePixels = 32;   // a 64-byte cache line

typedef std::uint8_t Bytes16 __attribute__((vector_size(16), aligned(1), may_alias));

// Eight rows of one square XORed into `sum`.
inline void readSquare(Bytes16& sum, const std::uint8_t* square, std::int64_t pitch)
{
    for (std::int64_t k = 0; k < 8; ++k)
        sum ^= *reinterpret_cast<const Bytes16*>(square + k * pitch);
}

// Arguments: source pitch in bytes, band height in rows, strips read in turn.
void strips(benchmark::State& state)
{
    const std::int64_t pitch = state.range(0), bandRows = state.range(1), interleave = state.range(2);
    const std::int64_t tileColumns = kLinePixels * interleave;
    std::vector<std::uint8_t> image(std::size_t(pitch * kRows), 1);
    const std::uint8_t* const base = image.data();
    for (auto _ : state) {
        Bytes16 sum {};
        for (std::int64_t band = 0; band < kRows; band += bandRows)
            for (std::int64_t tile = 0; tile < kColumns; tile += tileColumns)
                for (std::int64_t x = tile; x < tile + kLinePixels; x += 8)
                    for (std::int64_t y = band; y < band + bandRows; y += 8)
                        for (std::int64_t strip = 0; strip < interleave; ++strip)
                            readSquare(sum, base + y * pitch + (x + strip * kLinePixels) * 2, pitch);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns/px"] = benchmark::Counter(double(state.iterations()) * double(kRows * kColumns),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Arguments: 1 for clockwise, source and destination pitch in pixels, and
// the block's height; the block is 512 pixels wide, so that what it touches
// stays in the last-level cache.
void turn(benchmark::State& state)
{
    constexpr std::uint32_t kTurnColumns = 512;
    const bool clockwise = state.range(0) != 0;
    const auto srcPitch = std::uint32_t(state.range(1)), dstPitch = std::uint32_t(state.range(2));
    const auto rows = std::uint32_t(state.range(3));
    std::vector<Pixel16> src(std::size_t(srcPitch) * rows), dst(std::size_t(dstPitch) * kTurnColumns);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = Pixel16(i * 2654435761u >> 16);
    const auto primitive = clockwise ? zrBlitter::rotateBlockCW : zrBlitter::rotateBlockCCW;
    for (auto _ : state) {
        primitive(dst.data(), dstPitch, src.data(), srcPitch, kTurnColumns, rows);
        benchmark::ClobberMemory();
    }
    state.counters["ns/px"] = benchmark::Counter(double(state.iterations()) * double(kTurnColumns * rows),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}   // namespace

BENCHMARK(strips)
    ->ArgNames({"pitch", "band", "interleave"})
    ->ArgsProduct({{4096}, {8, 16, 32, 128}, {1}})
    ->ArgsProduct({{4096}, {128}, {2, 8}})
    ->ArgsProduct({{4112, 4160}, {128}, {1}})
    ->Unit(benchmark::kMicrosecond);
// Rows of 4 KiB, rows of 4160 bytes for comparison, and rows two bytes short
// of 4 KiB turned into rows two bytes over it: clockwise, every pixel moves by
// the same distance modulo 4 KiB (between buffers at the same page offset,
// as large allocations usually are); counter-clockwise, it does not.
BENCHMARK(turn)
    ->ArgNames({"cw", "srcPitch", "dstPitch", "rows"})
    ->Args({1, 2048, 2048, 2048})
    ->Args({1, 2080, 2080, 2048})
    ->Args({1, 2047, 2049, 2049})
    ->Args({0, 2047, 2049, 2049})
    ->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
