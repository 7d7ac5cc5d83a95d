#pragma once

// Pixel buffers for the blitter's tests. A canvas holds exactly the pixels
// that rows of a given length at a given (signed) pitch span, plus guard
// pixels on both sides; everything starts filled with a seeded pattern, so a
// stray write anywhere in it shows up when two canvases are compared.

#include "zrBlitter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class Canvas {
public:
    // `shift` pixels before the guard move the origin off its natural alignment.
    Canvas(std::int64_t rows, std::int64_t columns, std::int64_t pitch, std::uint32_t seed,
        std::int64_t guard, std::int64_t shift = 0)
        : seed_(seed)
    {
        const std::int64_t lastRow = rows > 0 ? (rows - 1) * pitch : 0;
        const std::int64_t first = std::min<std::int64_t>(0, lastRow);
        const std::int64_t span
            = rows > 0 && columns > 0 ? std::max<std::int64_t>(0, lastRow) - first + columns : 0;
        origin_ = std::size_t(shift + guard - first);
        pixels_.resize(std::size_t(shift + span + 2 * guard));
        for (std::size_t i = 0; i < pixels_.size(); ++i)
            pixels_[i] = patternAt(i);
    }

    // An empty canvas still has a valid address: a packed copy of no pixels
    // passes it to memcpy, which must not get a null pointer.
    Pixel16* origin() { return pixels_.empty() ? &nowhere_ : pixels_.data() + origin_; }
    const Pixel16* origin() const { return pixels_.empty() ? &nowhere_ : pixels_.data() + origin_; }
    const std::vector<Pixel16>& pixels() const { return pixels_; }
    bool operator==(const Canvas& other) const { return pixels_ == other.pixels_; }
    // Whether every pixel still holds the pattern it started with, checked
    // without a second canvas: the big ones must fit a board's memory.
    bool untouched() const
    {
        for (std::size_t i = 0; i < pixels_.size(); ++i)
            if (pixels_[i] != patternAt(i))
                return false;
        return true;
    }

private:
    Pixel16 patternAt(std::size_t i) const { return Pixel16((i + 1) * 40503u + seed_ * 7919u); }

    std::uint32_t seed_;
    std::vector<Pixel16> pixels_;
    std::size_t origin_ = 0;
    Pixel16 nowhere_ = 0;
};
