// Throughput of zrBlitter against memcpy of the same bytes, and against
// OpenCV and libyuv where they are installed, and another checkout's blitter
// where the build names one (ZR_BENCH_BASELINE). Every figure counts the bytes
// read plus the bytes written; the table at the end gives each benchmark's
// time as a multiple of memcpy's for the same image, from the same run.
//
//   build/bench/bench/blit_bench --benchmark_min_time=0.05 --benchmark_repetitions=12
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//
// On a shared machine the interleaved repetitions spread other load over
// all benchmarks alike; the table then uses each one's median.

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

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Image {
    std::int32_t width, height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
    std::size_t pixels() const { return std::size_t(width) * std::size_t(height); }
};

// Even sizes and odd ones beside them. Rows of 1024, 2048, 3072 or 4096
// pixels, or one pixel fewer or more, put the rows of a tile into a few cache
// sets. At 2047x2049 the clockwise turn, and at its mirror 2049x2047 the
// counter-clockwise one, moves every pixel by the same distance modulo 4 KiB.
const Image kImages[] = {{640, 480}, {641, 479}, {1920, 1080}, {1024, 1024}, {2048, 1024}, {1024, 2048},
    {1024, 3072}, {3072, 3072}, {2048, 2048}, {2047, 2049}, {2049, 2047}, {4096, 4096}, {4095, 4097}};

// Extra pixels per destination row for the unturned copy that cannot be one memcpy.
constexpr std::int32_t kPitchPadding = 64;

// Source and destination of one image, filled once so that no page is first
// touched inside a timed loop.
struct Buffers {
    explicit Buffers(const Image& image)
        : src(image.pixels())
        , dst(std::size_t(image.width + kPitchPadding) * std::size_t(image.height))
    {
        for (std::size_t i = 0; i < src.size(); ++i)
            src[i] = Pixel16(i * 2654435761u >> 16);
    }
    std::vector<Pixel16> src, dst;
};

Buffers& buffersFor(const Image& image)
{
    static std::map<std::string, Buffers> all;
    return all.try_emplace(image.name(), image).first->second;
}

// Benchmark names in the order they were registered, for the ratio table.
std::vector<std::string>& registeredNames()
{
    static std::vector<std::string> names;
    return names;
}

template <typename Copy> void registerCopy(const std::string& name, const Image& image, Copy copy)
{
    registeredNames().push_back(name + "/" + image.name());
    benchmark::RegisterBenchmark(registeredNames().back().c_str(), [image, copy](benchmark::State& state) {
        Buffers& b = buffersFor(image);
        for (auto _ : state) {
            copy(b.dst.data(), b.src.data(), image);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(image.pixels() * 4));
    })->Unit(benchmark::kMicrosecond);
}

// The blitter's operations on one image, names prefixed by `prefix`.
template <class Blitter> void registerBlitter(const std::string& prefix, const Image& image)
{
    registerCopy(prefix + "ROT_0/packed", image, [](Pixel16* dst, const Pixel16* src, const Image& i) {
        Blitter::blit(dst, src, i.width, i.height, Blitter::ROT_0, -1, -1, 0, 0);
    });
    registerCopy(prefix + "ROT_0/pitched", image, [](Pixel16* dst, const Pixel16* src, const Image& i) {
        Blitter::blit(dst, src, i.width, i.height, Blitter::ROT_0, i.width + kPitchPadding, i.height, 0, 0);
    });
    registerCopy(prefix + "ROT_180", image, [](Pixel16* dst, const Pixel16* src, const Image& i) {
        Blitter::blit(dst, src, i.width, i.height, Blitter::ROT_180, -1, -1, 0, 0);
    });
    for (const auto rotation : {Blitter::ROT_90, Blitter::ROT_270}) {
        const std::string turn = prefix + (rotation == Blitter::ROT_90 ? "ROT_90" : "ROT_270");
        registerCopy(turn + "/whole", image, [rotation](Pixel16* dst, const Pixel16* src, const Image& i) {
            Blitter::blit(dst, src, i.width, i.height, rotation, -1, -1, i.width, i.height);
        });
        for (std::int32_t tile : {8, 16, 32, 64}) {
            const std::string name = turn + "/tile" + std::to_string(tile);
            registerCopy(name, image, [rotation, tile](Pixel16* dst, const Pixel16* src, const Image& i) {
                Blitter::blit(dst, src, i.width, i.height, rotation, -1, -1, tile, tile);
            });
        }
    }
}

void registerAll()
{
    for (const Image& image : kImages) {
        registerCopy("memcpy", image, [](Pixel16* dst, const Pixel16* src, const Image& i) {
            std::memcpy(dst, src, i.pixels() * sizeof(Pixel16));
        });
        // The pitched layout's own cost: the same rows copied by memcpy one at a time.
        registerCopy("memcpy/rows", image, [](Pixel16* dst, const Pixel16* src, const Image& i) {
            for (std::int32_t y = 0; y < i.height; ++y)
                std::memcpy(dst + std::size_t(y) * std::size_t(i.width + kPitchPadding),
                    src + std::size_t(y) * std::size_t(i.width), std::size_t(i.width) * sizeof(Pixel16));
        });
        registerBlitter<zrBlitter>("", image);
#ifdef BENCH_BASELINE
        registerBlitter<zrBlitterBaseline>("baseline/", image);
#endif
#ifdef BENCH_OPENCV
        const std::pair<const char*, int> cvTurns[] = {{"cv::rotate/90", cv::ROTATE_90_CLOCKWISE},
            {"cv::rotate/180", cv::ROTATE_180}, {"cv::rotate/270", cv::ROTATE_90_COUNTERCLOCKWISE}};
        for (const auto& [name, code] : cvTurns) {
            registerCopy(name, image, [code = code](Pixel16* dst, const Pixel16* src, const Image& i) {
                const bool quarter = code != cv::ROTATE_180;
                const cv::Mat in(i.height, i.width, CV_16UC1, const_cast<Pixel16*>(src));
                cv::Mat out(quarter ? i.width : i.height, quarter ? i.height : i.width, CV_16UC1, dst);
                cv::rotate(in, out, code);
            });
        }
#endif
#ifdef BENCH_LIBYUV
        const std::pair<const char*, libyuv::RotationMode> yuvTurns[] = {{"libyuv/90", libyuv::kRotate90},
            {"libyuv/180", libyuv::kRotate180}, {"libyuv/270", libyuv::kRotate270}};
        for (const auto& [name, mode] : yuvTurns) {
            registerCopy(name, image, [mode = mode](Pixel16* dst, const Pixel16* src, const Image& i) {
                const bool quarter = mode != libyuv::kRotate180;
                libyuv::RotatePlane_16(
                    src, i.width, dst, quarter ? i.height : i.width, i.width, i.height, mode);
            });
        }
#endif
    }
}

// Keeps the per-iteration time of every benchmark (the median when
// repeated) to print the ratios to memcpy once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (single || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")) {
                const std::string name = run.run_name.function_name;
                times_[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\n%-28s %s\n", "benchmark", "time / memcpy of the same image");
        for (const std::string& name : registeredNames()) {
            const auto time = times_.find(name);
            const auto memcpyTime = times_.find("memcpy/" + name.substr(name.rfind('/') + 1));
            if (time != times_.end() && memcpyTime != times_.end())
                std::printf("%-28s %6.2f\n", name.c_str(), time->second / memcpyTime->second);
        }
    }

private:
    std::map<std::string, double> times_;   // per iteration, by benchmark name
};

}   // namespace

int main(int argc, char** argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
