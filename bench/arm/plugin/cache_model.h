#pragma once

// A data cache as the ARM counter models it: set-associative, LRU,
// write-back. A store that misses either allocates a line (write-allocate)
// or goes to the bus through a write buffer that merges a store into the
// transfer of an open run it continues.

#include <cstdint>
#include <vector>

struct CacheGeometry {
    std::uint32_t bytes;   // capacity
    std::uint32_t lineBytes;   // a power of two
    std::uint32_t ways;
    // 0: a store that misses allocates its line. Otherwise it goes to the
    // bus through a write buffer with this many open runs.
    std::uint32_t writeBufferRuns;
};

// ARM920T class: 16 KiB, 32-byte lines, 64 ways, read-allocate, a write
// buffer of four address slots.
constexpr CacheGeometry kArm9Cache {16384, 32, 64, 4};
// ARM926EJ-S and ARM1176 class: the same with 4 ways.
constexpr CacheGeometry kArm926Cache {16384, 32, 4, 4};
// Cortex-A7 and A53 class: 32 KiB, 64-byte lines, 4 ways, write-allocate.
constexpr CacheGeometry kCortexACache {32768, 64, 4, 0};
// Cortex-M7 and A9 class: 16 KiB, 32-byte lines, 4 ways, write-allocate.
constexpr CacheGeometry kCortexM7Cache {16384, 32, 4, 0};
// Cortex-A15 and A72 class: 32 KiB, 64-byte lines, 2 ways, write-allocate.
constexpr CacheGeometry kTwoWayCache {32768, 64, 2, 0};
// An x86-64 level 1: 32 KiB, 64-byte lines, 8 ways, write-allocate.
constexpr CacheGeometry kX86L1Cache {32768, 64, 8, 0};

// The classes that the counter models side by side, each seeing every
// access: the key that names its counts in the plugin's output, and the
// label of its column in a report.
struct CacheClass {
    const char* key;
    const char* label;
    CacheGeometry geometry;
};
enum CacheClassIndex : unsigned {
    kArm920tClass,
    kArm926Class,
    kCortexA7Class,
    kCortexM7Class,
    kTwoWayClass,
    kX86L1Class,
    kCacheClassCount
};
constexpr CacheClass kCacheClasses[kCacheClassCount]
    = {{"arm9", "ARM920T", kArm9Cache}, {"arm926", "ARM926", kArm926Cache}, {"a", "Cortex-A7", kCortexACache},
        {"m7", "Cortex-M7", kCortexM7Cache}, {"a15", "Cortex-A15", kTwoWayCache},
        {"x86", "x86-64 L1", kX86L1Cache}};

// What a cache sends over its bus, in transfers.
struct CacheTraffic {
    std::uint64_t fills = 0;   // lines read in
    std::uint64_t writebacks = 0;   // dirty lines written out when replaced
    std::uint64_t busWrites = 0;   // write-buffer transfers of stores that missed

    std::uint64_t transfers() const { return fills + writebacks + busWrites; }
};

class CacheModel {
public:
    explicit CacheModel(const CacheGeometry& geometry);

    // One load or store of `bytes` bytes; an access that crosses a line
    // boundary touches both lines.
    void access(std::uint64_t address, std::uint32_t bytes, bool store);

    // Starts a new count with the cache's contents kept and the write
    // buffer drained.
    void startCount();
    const CacheTraffic& traffic() const { return traffic_; }

private:
    struct Way {
        std::uint64_t line = 0;   // address / lineBytes
        std::uint64_t used = 0;   // access clock at the last use; 0 = empty
        bool dirty = false;
    };
    struct Run {
        std::uint64_t end = 0;   // the byte after the run's last store; 0 = none
    };

    void accessLine(std::uint64_t address, std::uint32_t bytes, bool store);
    void writeThroughBuffer(std::uint64_t address, std::uint32_t bytes);

    CacheGeometry geometry_;
    std::uint32_t lineShift_;
    std::uint32_t sets_;
    std::vector<Way> ways_;   // sets_ x geometry_.ways
    std::vector<Run> runs_;   // writeBufferRuns entries, replaced oldest first
    std::uint32_t oldestRun_ = 0;
    std::uint64_t clock_ = 0;
    CacheTraffic traffic_;
};
