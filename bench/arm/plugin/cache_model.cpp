/*
 * Replays loads and stores against a set-associative cache and counts the bus transfers they
 * cause. An access is split by line and looked up in its set; a miss fills a line, except that a
 * store goes to the write buffer, leaving the set unchanged, when runs are configured.
 */
#include "cache_model.h"

CacheModel::CacheModel(const CacheGeometry& geometry)
    : geometry_(geometry)
    , lineShift_(std::uint32_t(__builtin_ctz(geometry.lineBytes)))
    , sets_(geometry.bytes / geometry.lineBytes / geometry.ways)
    , ways_(std::size_t(sets_) * geometry.ways)
    , runs_(geometry.writeBufferRuns)
{
}

void CacheModel::startCount()
{
    traffic_ = CacheTraffic {};
    // With no run left open, the first store that misses in the new count opens its own transfer.
    runs_.assign(runs_.size(), Run {});
    oldestRun_ = 0;
}

void CacheModel::access(std::uint64_t address, std::uint32_t bytes, bool store)
{
    const std::uint64_t lastByte = address + bytes - 1;
    if (address >> lineShift_ == lastByte >> lineShift_) {
        accessLine(address, bytes, store);
        return;
    }
    // With 32-byte lines, 8 bytes at address 28 split at 32 into 4 and 4.
    const std::uint64_t split = lastByte >> lineShift_ << lineShift_;
    accessLine(address, std::uint32_t(split - address), store);
    accessLine(split, std::uint32_t(lastByte + 1 - split), store);
}

void CacheModel::accessLine(std::uint64_t address, std::uint32_t bytes, bool store)
{
    const std::uint64_t line = address >> lineShift_;
    Way* const set = ways_.data() + std::size_t(line % sets_) * geometry_.ways;
    Way* victim = set;
    // Advanced before use, so a filled way never holds the 0 that marks an empty one.
    ++clock_;
    for (Way* way = set; way != set + geometry_.ways; ++way) {
        if (way->used != 0 && way->line == line) {
            way->used = clock_;
            way->dirty = way->dirty || store;
            return;
        }
        // Empty ways hold 0 and so are filled before a line is evicted.
        if (way->used < victim->used)
            victim = way;
    }
    if (store && geometry_.writeBufferRuns != 0) {
        writeThroughBuffer(address, bytes);
        return;
    }
    ++traffic_.fills;
    if (victim->used != 0 && victim->dirty)
        ++traffic_.writebacks;
    *victim = Way {line, clock_, store};
}

// A store that starts where an open run ends, inside the same line, joins
// that run's transfer; any other opens a new run in place of the oldest.
void CacheModel::writeThroughBuffer(std::uint64_t address, std::uint32_t bytes)
{
    for (Run& run : runs_) {
        // A run ending at 32 has its last byte in the line before, so a store at 32 opens a new
        // one. For an empty run the subtraction wraps, so address 0 does not match.
        const bool continues = run.end == address && (run.end - 1) >> lineShift_ == address >> lineShift_;
        if (continues) {
            run.end += bytes;
            return;
        }
    }
    ++traffic_.busWrites;
    runs_[oldestRun_].end = address + bytes;
    oldestRun_ = (oldestRun_ + 1) % geometry_.writeBufferRuns;
}
