#include "counted_window.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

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

// The plugin writes a line of key=value pairs per window.
const std::pair<const char*, std::uint64_t WindowCounts::*> kFields[]
    = {{"insns", &WindowCounts::insns}, {"loads", &WindowCounts::loads}, {"stores", &WindowCounts::stores},
        {"load_bytes", &WindowCounts::loadBytes}, {"store_bytes", &WindowCounts::storeBytes},
        {"arm9_fills", &WindowCounts::arm9Fills}, {"arm9_writebacks", &WindowCounts::arm9Writebacks},
        {"arm9_bus_writes", &WindowCounts::arm9BusWrites}, {"a_fills", &WindowCounts::cortexAFills},
        {"a_writebacks", &WindowCounts::cortexAWritebacks}};

std::optional<WindowCounts> parseCounts(const std::string& line)
{
    WindowCounts counts;
    std::size_t found = 0;
    std::istringstream pairs(line);
    for (std::string pair; pairs >> pair;) {
        const std::size_t equals = pair.find('=');
        for (const auto& [key, field] : kFields) {
            if (pair.compare(0, equals, key) == 0) {
                counts.*field = std::stoull(pair.substr(equals + 1));
                ++found;
            }
        }
    }
    if (found != std::size(kFields))
        return std::nullopt;
    return counts;
}

}   // namespace

WindowCounts operator-(const WindowCounts& later, const WindowCounts& earlier)
{
    WindowCounts difference;
    for (const auto& [key, field] : kFields)
        difference.*field = later.*field - earlier.*field;
    return difference;
}

std::optional<WindowCounts> lastWindowCounts(const std::string& countsPath)
{
    std::ifstream file(countsPath);
    std::string line, last;
    while (std::getline(file, line))
        last = line;
    return parseCounts(last);
}
