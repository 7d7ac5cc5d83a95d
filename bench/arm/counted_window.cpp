#include "counted_window.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

extern "C" {
__attribute__((noipa)) void armcount_begin()
{
    asm volatile("" ::: "memory");
}
__attribute__((noipa)) void armcount_end()
{
    asm volatile("" ::: "memory");
}
}

namespace {

// Every count of a window, under the key that the plugin writes it with.
std::vector<std::pair<std::string, std::uint64_t*>> fieldsOf(WindowCounts& counts)
{
    std::vector<std::pair<std::string, std::uint64_t*>> fields = {{"insns", &counts.insns},
        {"loads", &counts.loads}, {"stores", &counts.stores}, {"load_bytes", &counts.loadBytes},
        {"store_bytes", &counts.storeBytes}, {"unaligned", &counts.unaligned}};
    for (unsigned i = 0; i < kCacheClassCount; ++i) {
        const std::string key = kCacheClasses[i].key;
        CacheTraffic& traffic = counts.caches[i];
        fields.insert(fields.end(),
            {{key + "_fills", &traffic.fills}, {key + "_writebacks", &traffic.writebacks},
                {key + "_bus_writes", &traffic.busWrites}});
    }
    return fields;
}

// The plugin writes a line of key=value pairs per window.
std::optional<WindowCounts> parseCounts(const std::string& line)
{
    WindowCounts counts;
    const auto fields = fieldsOf(counts);
    std::size_t found = 0;
    std::istringstream pairs(line);
    for (std::string pair; pairs >> pair;) {
        const std::size_t equals = pair.find('=');
        for (const auto& [key, field] : fields) {
            if (pair.compare(0, equals, key) == 0) {
                *field = std::stoull(pair.substr(equals + 1));
                ++found;
            }
        }
    }
    if (found != fields.size())
        return std::nullopt;
    return counts;
}

}   // namespace

WindowCounts operator-(const WindowCounts& later, const WindowCounts& earlier)
{
    WindowCounts difference = later, subtrahend = earlier;
    const auto minuends = fieldsOf(difference);
    const auto subtrahends = fieldsOf(subtrahend);
    for (std::size_t i = 0; i < minuends.size(); ++i)
        *minuends[i].second -= *subtrahends[i].second;
    return difference;
}

std::optional<WindowCounts> lastWindowCounts(const std::string& countsPath)
{
    // Only the file's end is read: a run of thousands of windows would
    // otherwise read its whole file again after each one.
    constexpr std::streamoff kTail = 4096;   // more than a line of counts
    std::ifstream file(countsPath, std::ios::binary);
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size <= 0)
        return std::nullopt;
    file.seekg(std::max<std::streamoff>(0, size - kTail));
    std::string line, last;
    while (std::getline(file, line))
        last = line;
    return parseCounts(last);
}
