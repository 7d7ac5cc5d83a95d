#pragma once

// The guest side of the ARM counter: code runs between the two markers that
// the armcount plugin watches for, and the plugin's counts for that window
// are read back from its out= file.

#include "cache_model.h"

#include <cstdint>
#include <optional>
#include <string>

extern "C" {
// What the plugin watches for. They stay real calls: neither is inlined,
// cloned or merged with the other.
void armcount_begin();
void armcount_end();
}

struct WindowCounts {
    std::uint64_t insns = 0, loads = 0, stores = 0, loadBytes = 0, storeBytes = 0;
    std::uint64_t unaligned = 0;   // accesses that cores before ARMv6 cannot make
    CacheTraffic caches[kCacheClassCount];   // per entry of kCacheClasses

    std::uint64_t memoryOps() const { return loads + stores; }
};

// Each count of `later` minus that of `earlier`.
WindowCounts operator-(const WindowCounts& later, const WindowCounts& earlier);

// The counts of the last window in the plugin's file at `countsPath`, or
// nothing if it holds none (the program did not run under the plugin).
std::optional<WindowCounts> lastWindowCounts(const std::string& countsPath);

// Runs `work` inside a counted window and returns its counts.
template <typename Work> std::optional<WindowCounts> countWindow(const std::string& countsPath, Work work)
{
    armcount_begin();
    work();
    armcount_end();
    return lastWindowCounts(countsPath);
}
