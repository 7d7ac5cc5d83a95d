// Throughput of zrBlitter against memcpy of the same bytes, against the
// plain loop a caller would write, against OpenCV and libyuv where they are
// installed, and against another checkout's blitter where the build names
// one (ZR_BENCH_BASELINE). Every figure counts the bytes read plus the bytes
// written of the pixels a copy moves.
//
//   build/bench/bench/blit_bench --benchmark_min_time=0.05 --benchmark_repetitions=3
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//       --ratio_statistic=min
//
// Benchmarks are named SIZE/DESTINATION/OPERATION: DESTINATION is `packed`
// or `pitchP`, rows P pixels apart; the library's quarter turns end in
// `whole` (the image as one tile) or `tileN` (tiles of N x N). After Google
// Benchmark's own output come two tables of each benchmark's time a pixel
// moved as a multiple of memcpy's for the same image in the same run: one
// line per benchmark, then a Markdown table of a row per image and
// destination. Under repetitions both take each benchmark's median, or with
// --ratio_statistic=min its fastest repetition, the one that other load on
// a shared machine disturbed least; interleaved repetitions spread that load
// over all benchmarks alike.

#include "zrBlitter.h"

#include <benchmark/benchmark.h>

#ifdef BENCH_OPENCV
#include <opencv2/core.hpp>
#endif
#ifdef BENCH_LIBYUV
#include <libyuv/rotate.h>
#endif
#ifdef BENCH_BASELINE
// Another checkout's blitter, built with its class renamed so that both link.
#define zrBlitter zrBlitterBaseline
#include BENCH_BASELINE
#undef zrBlitter
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// A packed source image, and where its quarter turns go: a packed
// destination, or a framebuffer whose rows are `pitch` pixels apart.
struct Image {
    std::int32_t width, height;
    std::int32_t pitch = 0;   // of the turned destination; 0 packs it

    std::string size() const { return std::to_string(width) + "x" + std::to_string(height); }
    std::string destination() const { return pitch ? "pitch" + std::to_string(pitch) : "packed"; }
    std::string row() const { return pitch ? size() + " into pitch " + std::to_string(pitch) : size(); }
    std::size_t pixels() const { return std::size_t(width) * std::size_t(height); }
    // How far apart the turned rows lie, and blit's dstPitch and dstHeight
    // for them (-1 packs).
    std::int32_t turnedStride() const { return pitch ? pitch : height; }
    std::int32_t turnedPitch() const { return pitch ? pitch : -1; }
    std::int32_t turnedHeight() const { return pitch ? width : -1; }
};

// Even sizes and odd ones beside them. Rows of 1024, 2048 or 4096 pixels,
// or one pixel fewer or more, put the rows of a tile into a few cache sets.
// At 2047x2049 the clockwise turn, and at its mirror 2049x2047 the
// counter-clockwise one, moves every pixel by the same distance modulo 4 KiB.
const Image kPackedImages[] = {{640, 480}, {641, 479}, {1920, 1080}, {600, 1024}, {1024, 1024}, {1024, 2048},
    {2048, 2048}, {2047, 2049}, {2049, 2047}, {4096, 4096}, {4095, 4097}};

// Images turned into framebuffers whose rows are 2 or 4 KiB apart, as a
// display driver turns a UI into a panel mounted the other way round.
const Image kFramedImages[]
    = {{1000, 600, 1024}, {1001, 599, 1024}, {600, 1024, 1024}, {1920, 1080, 2048}, {1080, 1920, 2048}};

// Extra pixels per destination row for the unturned copy that cannot be one memcpy.
constexpr std::int32_t kPitchPadding = 64;

// Source and destination of one image, filled once so that no page is first
// touched inside a timed loop. The destination takes the turned image at
// its stride and the unturned one at its padded pitch.
struct Buffers {
    explicit Buffers(const Image& image)
        : src(image.pixels())
        , dst(std::max(std::size_t(image.turnedStride()) * std::size_t(image.width),
              std::size_t(image.width + kPitchPadding) * std::size_t(image.height)))
    {
        for (std::size_t i = 0; i < src.size(); ++i)
            src[i] = Pixel16(i * 2654435761u >> 16);
    }
    std::vector<Pixel16> src, dst;
};

Buffers& buffersFor(const Image& image)
{
    static std::map<std::string, Buffers> all;
    return all.try_emplace(image.row(), image).first->second;
}

// A benchmark as the tables take it: its time a pixel over the time a pixel
// of `reference`, memcpy of the image, in `column` of `row` in the Markdown
// table (in none where `column` is empty).
struct Entry {
    std::string name, reference, row, column;
    double pixels, referencePixels;   // moved a call
};

// In the order they were registered, which orders the tables.
std::vector<Entry>& entries()
{
    static std::vector<Entry> all;
    return all;
}

double fastest(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

template <typename Copy>
void registerCopy(
    const Image& image, const std::string& path, const std::string& column, double pixels, Copy copy)
{
    entries().push_back({image.size() + "/" + path, image.size() + "/memcpy", image.row(), column, pixels,
        double(image.pixels())});
    benchmark::RegisterBenchmark(entries().back().name.c_str(),
        [image, pixels, copy](benchmark::State& state) {
            Buffers& b = buffersFor(image);
            for (auto _ : state) {
                copy(b.dst.data(), b.src.data());
                benchmark::ClobberMemory();
            }
            state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixels * 4));
        })
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", fastest);
}

// The reference of every image of a size: memcpy of its pixels.
void registerMemcpy(const Image& image)
{
    const std::string name = image.size() + "/memcpy";
    if (std::any_of(entries().begin(), entries().end(), [&](const Entry& e) { return e.name == name; }))
        return;
    registerCopy(image, "memcpy", "", double(image.pixels()), [image](Pixel16* dst, const Pixel16* src) {
        std::memcpy(dst, src, image.pixels() * sizeof(Pixel16));
    });
}

struct Turn {
    zrBlitter::ROTATION rotation;
    const char* degrees;

    bool quarter() const { return rotation != zrBlitter::ROT_180; }
};
constexpr Turn kQuarterTurns[] = {{zrBlitter::ROT_90, "90"}, {zrBlitter::ROT_270, "270"}};
constexpr Turn kHalfTurn {zrBlitter::ROT_180, "180"};

// The turns timed on `image`: the half turn too on a packed destination.
std::vector<Turn> turnsOf(const Image& image)
{
    std::vector<Turn> turns(std::begin(kQuarterTurns), std::end(kQuarterTurns));
    if (image.pitch == 0)
        turns.push_back(kHalfTurn);
    return turns;
}

// How far apart a turn's destination rows lie.
std::int32_t strideOf(const Image& image, const Turn& turn)
{
    return turn.quarter() ? image.turnedStride() : image.width;
}

// The library's quarter turns of `image`, as one tile and in square tiles,
// each counting the pixels its whole tiles cover; names and columns start
// with `prefix`.
template <class Blitter> void registerQuarterTurns(const std::string& prefix, const Image& image)
{
    struct Tile {
        std::int32_t width, height;
        std::string name;
    };
    std::vector<Tile> tiles {{image.width, image.height, "whole"}};
    for (const std::int32_t side : {8, 16, 32, 64})
        tiles.push_back({side, side, "tile" + std::to_string(side)});
    for (const Turn& turn : kQuarterTurns) {
        const std::string column = prefix + "ROT_" + turn.degrees;
        const auto rotation = typename Blitter::ROTATION(turn.rotation);
        for (const Tile& tile : tiles) {
            const double covered = double(image.width / tile.width * tile.width)
                * double(image.height / tile.height * tile.height);
            registerCopy(image, image.destination() + "/" + column + "/" + tile.name, column, covered,
                [image, rotation, tile](Pixel16* dst, const Pixel16* src) {
                    Blitter::blit(dst, src, image.width, image.height, rotation, image.turnedPitch(),
                        image.turnedHeight(), tile.width, tile.height);
                });
        }
    }
}

// The library's half turn of a packed `image`, and its unturned copies:
// packed, which is one memcpy, and into rows kPitchPadding pixels longer,
// beside memcpy of each row into the same place.
template <class Blitter> void registerUnturnedAndHalfTurn(const std::string& prefix, const Image& image)
{
    const double pixels = double(image.pixels());
    const std::string padded = "pitch" + std::to_string(image.width + kPitchPadding) + "/";
    registerCopy(image, "packed/" + prefix + "ROT_180", prefix + "ROT_180", pixels,
        [image](Pixel16* dst, const Pixel16* src) {
            Blitter::blit(dst, src, image.width, image.height, Blitter::ROT_180, -1, -1, 0, 0);
        });
    registerCopy(image, "packed/" + prefix + "ROT_0", "", pixels, [image](Pixel16* dst, const Pixel16* src) {
        Blitter::blit(dst, src, image.width, image.height, Blitter::ROT_0, -1, -1, 0, 0);
    });
    registerCopy(image, padded + prefix + "ROT_0", prefix + "ROT_0 pitched", pixels,
        [image](Pixel16* dst, const Pixel16* src) {
            Blitter::blit(dst, src, image.width, image.height, Blitter::ROT_0, image.width + kPitchPadding,
                image.height, 0, 0);
        });
}

void registerMemcpyRows(const Image& image)
{
    const std::int32_t pitch = image.width + kPitchPadding;
    registerCopy(image, "pitch" + std::to_string(pitch) + "/memcpy_rows", "memcpy rows",
        double(image.pixels()), [image, pitch](Pixel16* dst, const Pixel16* src) {
            for (std::int32_t y = 0; y < image.height; ++y)
                std::memcpy(dst + std::size_t(y) * std::size_t(pitch),
                    src + std::size_t(y) * std::size_t(image.width),
                    std::size_t(image.width) * sizeof(Pixel16));
        });
}

// Where the plain loop puts source pixel (x, y), in destination rows
// `stride` pixels apart.
template <zrBlitter::ROTATION rotation>
std::size_t turnedIndex(std::size_t x, std::size_t y, const Image& image, std::size_t stride)
{
    const std::size_t lastX = std::size_t(image.width) - 1, lastY = std::size_t(image.height) - 1;
    if constexpr (rotation == zrBlitter::ROT_90)
        return x * stride + (lastY - y);
    else if constexpr (rotation == zrBlitter::ROT_270)
        return (lastX - x) * stride + y;
    else
        return (lastY - y) * stride + (lastX - x);
}

// The loop a caller would write, one pixel at a time.
template <zrBlitter::ROTATION rotation>
void plainLoop(Pixel16* dst, const Pixel16* src, const Image& image, std::size_t stride)
{
    for (std::size_t y = 0; y < std::size_t(image.height); ++y)
        for (std::size_t x = 0; x < std::size_t(image.width); ++x)
            dst[turnedIndex<rotation>(x, y, image, stride)] = src[y * std::size_t(image.width) + x];
}

using PlainLoop = void (*)(Pixel16* dst, const Pixel16* src, const Image& image, std::size_t stride);

PlainLoop plainLoopFor(zrBlitter::ROTATION rotation)
{
    return rotation == zrBlitter::ROT_90 ? plainLoop<zrBlitter::ROT_90>
        : rotation == zrBlitter::ROT_270 ? plainLoop<zrBlitter::ROT_270>
                                         : plainLoop<zrBlitter::ROT_180>;
}

// What a caller would otherwise use for each turn of `image`: the plain
// loop, and libyuv and OpenCV where they are installed.
void registerPeers(const Image& image)
{
    const std::string path = image.destination() + "/";
    const double pixels = double(image.pixels());
#ifdef BENCH_LIBYUV
    for (const Turn& turn : turnsOf(image)) {
        const libyuv::RotationMode mode = turn.rotation == zrBlitter::ROT_90 ? libyuv::kRotate90
            : turn.rotation == zrBlitter::ROT_270                            ? libyuv::kRotate270
                                                                             : libyuv::kRotate180;
        const std::int32_t stride = strideOf(image, turn);
        registerCopy(image, path + "libyuv/" + turn.degrees, std::string("libyuv ") + turn.degrees, pixels,
            [image, mode, stride](Pixel16* dst, const Pixel16* src) {
                libyuv::RotatePlane_16(src, image.width, dst, stride, image.width, image.height, mode);
            });
    }
#endif
#ifdef BENCH_OPENCV
    for (const Turn& turn : turnsOf(image)) {
        const int code = turn.rotation == zrBlitter::ROT_90 ? cv::ROTATE_90_CLOCKWISE
            : turn.rotation == zrBlitter::ROT_270           ? cv::ROTATE_90_COUNTERCLOCKWISE
                                                            : cv::ROTATE_180;
        const bool quarter = turn.quarter();
        const std::size_t strideBytes = std::size_t(strideOf(image, turn)) * sizeof(Pixel16);
        registerCopy(image, path + "cv::rotate/" + turn.degrees, std::string("cv::rotate ") + turn.degrees,
            pixels, [image, code, quarter, strideBytes](Pixel16* dst, const Pixel16* src) {
                const cv::Mat in(image.height, image.width, CV_16UC1, const_cast<Pixel16*>(src));
                cv::Mat out(quarter ? image.width : image.height, quarter ? image.height : image.width,
                    CV_16UC1, dst, strideBytes);
                cv::rotate(in, out, code);
            });
    }
#endif
    for (const Turn& turn : turnsOf(image)) {
        const PlainLoop loop = plainLoopFor(turn.rotation);
        const std::size_t stride = std::size_t(strideOf(image, turn));
        registerCopy(image, path + "loop/" + turn.degrees, std::string("loop ") + turn.degrees, pixels,
            [image, loop, stride](Pixel16* dst, const Pixel16* src) { loop(dst, src, image, stride); });
    }
}

// Every benchmark of one image and destination, in the order of the
// Markdown table's columns.
template <class Blitter> void registerBlitter(const std::string& prefix, const Image& image)
{
    registerQuarterTurns<Blitter>(prefix, image);
    if (image.pitch == 0)
        registerUnturnedAndHalfTurn<Blitter>(prefix, image);
}

void registerImage(const Image& image)
{
    registerMemcpy(image);
    registerBlitter<zrBlitter>("", image);
    if (image.pitch == 0)
        registerMemcpyRows(image);
    registerPeers(image);
#ifdef BENCH_BASELINE
    registerBlitter<zrBlitterBaseline>("baseline/", image);
#endif
}

// Keeps the per-iteration time of every benchmark (under repetitions, the
// chosen aggregate's) to print the ratios to memcpy once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // In colour only on a terminal, so that saved output stays plain text.
    explicit RatioReporter(std::string statistic)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
        , statistic_(std::move(statistic))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool chosen = run.run_type == Run::RT_Aggregate && run.aggregate_name == statistic_;
            if (single || chosen)
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            repeated_ = repeated_ || chosen;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\n%-48s time a pixel / memcpy's (%s)\n", "benchmark", timesUsed().c_str());
        for (const Entry& entry : entries())
            if (const std::optional<double> r = ratio(entry))
                std::printf("%-48s %6.2f\n", entry.name.c_str(), *r);
    }

    // A row per image and destination, a column per operation; the
    // library's quarter turns take their worst over the tile sizes.
    void printMarkdown() const
    {
        std::vector<std::string> rows, columns;
        std::map<std::pair<std::string, std::string>, double> worst;
        for (const Entry& entry : entries()) {
            const std::optional<double> r = ratio(entry);
            if (!r || entry.column.empty())
                continue;
            appendOnce(rows, entry.row);
            appendOnce(columns, entry.column);
            double& cell = worst.try_emplace({entry.row, entry.column}, *r).first->second;
            cell = std::max(cell, *r);
        }
        std::printf("\n## time a pixel over memcpy's of the same image (%s); quarter turns: the worst of the "
                    "whole image and tiles of 8 to 64\n\n| image |",
            timesUsed().c_str());
        for (const std::string& column : columns)
            std::printf(" %s |", column.c_str());
        std::printf("\n|---|");
        for (std::size_t i = 0; i < columns.size(); ++i)
            std::printf("---:|");
        for (const std::string& row : rows) {
            std::printf("\n| %s |", row.c_str());
            for (const std::string& column : columns) {
                const auto cell = worst.find({row, column});
                if (cell == worst.end())
                    std::printf(" |");
                else
                    std::printf(" %.2f |", cell->second);
            }
        }
        std::printf("\n");
    }

private:
    std::optional<double> ratio(const Entry& entry) const
    {
        const auto time = times_.find(entry.name), reference = times_.find(entry.reference);
        if (time == times_.end() || reference == times_.end())
            return std::nullopt;
        return time->second / entry.pixels / (reference->second / entry.referencePixels);
    }

    std::string timesUsed() const { return repeated_ ? statistic_ + " of the repetitions" : "one run"; }

    static void appendOnce(std::vector<std::string>& list, const std::string& value)
    {
        if (std::find(list.begin(), list.end(), value) == list.end())
            list.push_back(value);
    }

    std::string statistic_;
    bool repeated_ = false;
    std::map<std::string, double> times_;   // per iteration, by benchmark name
};

// Takes --ratio_statistic=median|min out of the arguments: the aggregate of
// repetitions that the tables divide.
std::optional<std::string> takeRatioStatistic(int& argc, char** argv)
{
    const std::string flag = "--ratio_statistic=";
    std::string statistic = "median";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(flag, 0) == 0)
            statistic = argument.substr(flag.size());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (statistic != "median" && statistic != "min")
        return std::nullopt;
    return statistic;
}

}   // namespace

int main(int argc, char** argv)
{
    const std::optional<std::string> statistic = takeRatioStatistic(argc, argv);
    if (!statistic) {
        std::fprintf(stderr, "blit_bench: --ratio_statistic takes median or min\n");
        return 1;
    }
    for (const Image& image : kPackedImages)
        registerImage(image);
    for (const Image& image : kFramedImages)
        registerImage(image);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(*statistic);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    reporter.printMarkdown();
    benchmark::Shutdown();
    return 0;
}
