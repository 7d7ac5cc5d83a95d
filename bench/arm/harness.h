#pragma once

// What the harness programs share: ending the run on a fault, the pattern
// that fills their buffers, and, for the counter's tables, counting a window
// and the CSV lines beside each table.

#include "counted_window.h"
#include "zrBlitter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// Each harness program's name, for its messages.
extern const char kHarnessName[];

[[noreturn]] inline void fail(const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n", kHarnessName, why.c_str());
    std::exit(1);
}

inline void fillPattern(std::vector<Pixel16>& pixels, std::uint32_t seed)
{
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = Pixel16((i + seed) * 2654435761u >> 7);
}

// The counts of a window that runs `work`; without them (the program does
// not run under the plugin) the run ends.
template <typename Work> WindowCounts countedWindow(const std::string& countsPath, Work work)
{
    const std::optional<WindowCounts> window = countWindow(countsPath, work);
    if (!window)
        fail("no counts in " + countsPath + ": run under QEMU with -plugin libarmcount.so,out=" + countsPath);
    return *window;
}

// A table's values for scripts, one line of comma-separated fields after
// "csv,", which scripts/arm-count.sh moves into a CSV file beside the table.
inline void printCsvLine(const std::vector<std::string>& fields)
{
    std::printf("csv");
    for (const std::string& field : fields)
        std::printf(",%s", field.c_str());
    std::printf("\n");
}

inline std::string csvNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}
