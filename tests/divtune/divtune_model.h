#pragma once

// A literal model of divtune for the tests: the scan of all 65,536 divider
// settings candidate by candidate, and the report text it leads to.

#include <cstdint>
#include <string>
#include <vector>

namespace divtunemodel {

// The banner every run prints first, credit line included.
extern const char* const kBanner;

// The complete standard output of a run that reaches the search.
std::string expectedReport(std::int64_t wanted);

// Wanted values at which a report row can appear, vanish or change, with
// their neighbours: the exact outputs of the settings that can be accepted,
// the window's edges around them, the midpoints between neighbouring M, the
// edges of the range that yields rows at all, and the 64-bit limits.
std::vector<std::int64_t> boundaryValues();

}   // namespace divtunemodel
