#pragma once

// The plain loop a caller would write for a clockwise quarter turn, one
// pixel at a time, built at -O2 whatever the build type (CMakeLists.txt):
// the cycles harness's measure of what the library saves.

#include "zrBlitter.h"

#include <cstdint>

// Turns the packed `width` x `height` source `src` clockwise into `dst`,
// whose rows are `dstPitch` pixels apart.
void plainQuarterTurn(
    Pixel16* dst, std::int32_t dstPitch, const Pixel16* src, std::int32_t width, std::int32_t height);
