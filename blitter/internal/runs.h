#pragma once

// Straight and reversed runs of pixels, which the unturned and half-turn
// copies are made of. Which moves a run takes:
//
// | run                                   | moves                                           |
// |---------------------------------------|-------------------------------------------------|
// | shorter than kShortRun                | chunks of single pixels, one per bit of the     |
// |                                       | count                                           |
// | SSE2 or NEON                          | vectors at any alignment, the last reaching     |
// |                                       | back over the one before it                     |
// | both sides at the same place in words | blocks of sixteen pixels, then words            |
// | otherwise, on cores that take words   | words loaded at any even address, stored at     |
// |   at any even address                 | word boundaries                                 |
// | otherwise                             | single pixels, sixteen per turn of the loop     |
//
// On x86 built for SSE2 alone, the reversed runs have a second build for
// processors with SSSE3.

#include "moves.h"

namespace {

#if !ZR_VECTOR_MOVES
// The 2 * Pairs pixels before `end`, last first: the pairs read in address
// order, then written swapped in reverse order, one after the other.
template <std::size_t Pairs> ZR_INLINE void reversePairs(Pixel16* dst, const Pixel16* end)
{
    std::uint32_t pairs[Pairs];
    unrolled([&](std::size_t i) ZR_INLINE_LAMBDA { pairs[i] = loadPair(end - 2 * (Pairs - i)); },
        std::make_index_sequence<Pairs>());
    unrolled(
        [&](std::size_t i) ZR_INLINE_LAMBDA {
            keepOrder();
            storePair(dst + 2 * i, swapped(pairs[Pairs - 1 - i]));
        },
        std::make_index_sequence<Pairs>());
}

// The sixteen pixels before `end`, last first: eight pairs at once, or on
// Thumb-1, whose eight low registers hold no more beside the pointers and
// the rotation, two at a time.
ZR_INLINE void reverseBlock16(Pixel16* dst, const Pixel16* end)
{
    constexpr std::size_t kPairs = kThumb1 ? 2 : 8;
    unrolled([&](std::size_t i)
                 ZR_INLINE_LAMBDA { reversePairs<kPairs>(dst + 2 * kPairs * i, end - 2 * kPairs * i); },
        std::make_index_sequence<8 / kPairs>());
}
#endif

// dst[x] = src[x] for 0 <= x < count; or, Reversed, dst[x] = src[-1 - x]:
// a run read backwards from just before `src`.
template <bool Reversed> ZR_INLINE Pixel16 pixelAt(const Pixel16* src, std::uint32_t x)
{
    return Reversed ? src[-1 - Stride(x)] : src[x];
}

// The pixels from `x` to `count` one at a time. A loop of a few turns,
// which the compiler must not vectorize where it can: the compiler barrier
// keeps it from adding the checks and the second loop that vectorizing
// takes.
template <bool Reversed>
ZR_INLINE void copyPixels(Pixel16* dst, const Pixel16* src, std::uint32_t x, std::uint32_t count)
{
    for (; x < count; ++x) {
        dst[x] = pixelAt<Reversed>(src, x);
        if constexpr (ZR_VECTOR_MOVES)
            keepOrder();
    }
}

// A run of fewer than 2 * Largest pixels, written out: a chunk of pixels for
// each bit of its count, the largest first, with no loop to set up.
template <bool Reversed, std::uint32_t Largest>
ZR_INLINE void copyShortRun(Pixel16* dst, const Pixel16* src, std::uint32_t count)
{
    if constexpr (Largest != 0) {
        if ((count & Largest) != 0) {
            unrolled([&](std::size_t i) ZR_INLINE_LAMBDA { dst[i] = pixelAt<Reversed>(src, std::uint32_t(i)); },
                std::make_index_sequence<Largest>());
            dst += Largest;
            src = Reversed ? src - Largest : src + Largest;
        }
        copyShortRun<Reversed, Largest / 2>(dst, src, count);
    }
}

// Runs shorter than this go as copyShortRun's chunks: shorter than a vector,
// or on cores without vectors, than a block of sixteen pixels.
constexpr std::uint32_t kShortRun = ZR_VECTOR_MOVES ? 8 : 16;

#if ZR_VECTOR_MOVES
// The whole vectors of `count` pixels from `to` and `from` on: four per
// turn of the loop, then one at a time; the pointers step through the run,
// which every optimisation level turns into loads and stores that move their
// own address. Straight runs on NEON go one vector per turn throughout:
// there the compiler gives each of four vectors an address register of its
// own.
template <bool Reversed, bool OneShuffle>
ZR_INLINE void copyWholeVectors(Pixel16* to, const Pixel16* from, std::uint32_t count)
{
    constexpr bool kFourPerTurn = Reversed || !kNeon;
    const auto next = [&from]() ZR_INLINE_LAMBDA {
        if (Reversed)
            return reversed<OneShuffle>(load8(from -= 8));
        const Pixels8 v = load8(from);
        from += 8;
        return v;
    };
    if constexpr (kFourPerTurn)
        for (std::uint32_t blocks = count / 32; blocks != 0; --blocks, to += 32) {
            const Pixels8 a = next(), b = next(), c = next(), d = next();
            store8(to, a);
            keepOrder();
            store8(to + 8, b);
            keepOrder();
            store8(to + 16, c);
            keepOrder();
            store8(to + 24, d);
        }
    for (std::uint32_t vectors = (kFourPerTurn ? count % 32 : count) / 8; vectors != 0; --vectors, to += 8)
        store8(to, next());
}

// The shortest run whose stores copyVectors brings to 16-byte boundaries on
// x86 (see there).
constexpr std::uint32_t kAlignedStoresRun = 256;

// The run in vectors, eight pixels or more: whole vectors, the last one
// reaching back over the one before it to end the run.
template <bool Reversed, bool OneShuffle>
ZR_INLINE void copyVectors(Pixel16* dst, const Pixel16* src, std::uint32_t count)
{
    Pixel16* to = dst;
    const Pixel16* from = src;
    // On NEON, where the end of the source and dst share their place in
    // 8-byte words, a head of up to three pixels brings both to 8-byte
    // boundaries; from there 64 pixels take four loads of four registers,
    // each after its own step back through the source so that the compiler
    // makes it one instruction rather than four with offsets, then sixteen
    // reversals and sixteen stores in address order.
#if defined(__ARM_NEON)
    if constexpr (Reversed) {
        if (count >= 64 + 3 && (pixelIndex(dst) + pixelIndex(src)) % 4 == 0) {
            for (; pixelIndex(to) % 4 != 0; ++to)
                *to = *--from;
            for (std::uint32_t blocks = (count - std::uint32_t(to - dst)) / 64; blocks != 0; --blocks, to += 64) {
                const Pixels16 a = *reinterpret_cast<const Pixels16*>(from -= 16);
                const Pixels16 b = *reinterpret_cast<const Pixels16*>(from -= 16);
                const Pixels16 c = *reinterpret_cast<const Pixels16*>(from -= 16);
                const Pixels16 d = *reinterpret_cast<const Pixels16*>(from -= 16);
                storeReversed(to, a);
                storeReversed(to + 16, b);
                storeReversed(to + 32, c);
                storeReversed(to + 48, d);
            }
        }
    }
#endif
    // On x86 a store that crosses a cache line costs two: in long runs, one
    // vector at the start, then the rest from the first 16-byte boundary of
    // dst on, kept in program order so that the stores fill each line in
    // turn. Shorter ones would spend more instructions on it than it saves.
    if constexpr (!kNeon)
        if (count >= kAlignedStoresRun)
            if (const Stride head = Stride((8 - pixelIndex(dst) % 8) % 8); head != 0) {
                store8(to, Reversed ? reversed<OneShuffle>(load8(from - 8)) : load8(from));
                to += head;
                from += Reversed ? -head : head;
            }
    const std::uint32_t left = count - std::uint32_t(to - dst);
    copyWholeVectors<Reversed, OneShuffle>(to, from, left);
    if (left % 8 != 0) {
        const std::uint32_t last = count - 8;
        store8(dst + last, Reversed ? reversed<OneShuffle>(load8(src - count)) : load8(src + last));
    }
}

#else
// The run in words, where a pair of dst starts a word exactly when its
// source pair does: blocks of sixteen pixels, two per turn of the loop,
// which steps pointers where GCC has few registers (Thumb-1, -Os): indexed
// there, it keeps the loop's bound on the stack.
template <bool Reversed> ZR_INLINE void copyWords(Pixel16* dst, const Pixel16* src, std::uint32_t count)
{
    std::uint32_t x = 0;
    if (pixelIndex(dst) % 2 != 0) {
        dst[0] = pixelAt<Reversed>(src, 0);
        x = 1;
    }
    const auto twoBlocks = [](Pixel16* to, const Pixel16* from) ZR_INLINE_LAMBDA {
        if (Reversed) {
            reverseBlock16(to, from);
            reverseBlock16(to + 16, from - 16);
        } else {
            copyBlock16(to, from);
            copyBlock16(to + 16, from + 16);
        }
    };
    if constexpr (kThumb1 || kOptimizedForSize) {
        constexpr Stride kStep = Reversed ? -32 : 32;
        Pixel16* to = dst + x;
        const Pixel16* from = Reversed ? src - x : src + x;
        for (const Pixel16* const blocksEnd = to + (count - x) / 32 * 32; to != blocksEnd; to += 32, from += kStep)
            twoBlocks(to, from);
        x = std::uint32_t(to - dst);
    } else {
        for (const std::uint32_t blocksEnd = x + (count - x) / 32 * 32; x != blocksEnd; x += 32)
            twoBlocks(dst + x, Reversed ? src - x : src + x);
    }
    for (; count - x >= 2; x += 2)
        storePair(dst + x, Reversed ? swapped(loadPair(src - x - 2)) : loadPair(src + x));
    copyPixels<Reversed>(dst, src, x, count);
}

// The run where the two sides lie at different places in words, on a core
// that loads a word at any even address: dst's words stored whole, from
// words loaded across the source's.
template <bool Reversed> ZR_INLINE void copyAcrossWords(Pixel16* dst, const Pixel16* src, std::uint32_t count)
{
    std::uint32_t x = 0;
    if (pixelIndex(dst) % 2 != 0) {
        dst[0] = pixelAt<Reversed>(src, 0);
        x = 1;
    }
    for (; count - x >= 2; x += 2)
        storePair(dst + x, Reversed ? swapped(loadPair<true>(src - x - 2)) : loadPair<true>(src + x));
    copyPixels<Reversed>(dst, src, x, count);
}

// The same run on other cores: single pixels, sixteen per turn of the
// loop, which holds each in a register only from its load to its store.
template <bool Reversed> ZR_INLINE void copyPixelsBySixteen(Pixel16* dst, const Pixel16* src, std::uint32_t count)
{
    constexpr Stride kStep = Reversed ? -16 : 16;
    Pixel16* to = dst;
    const Pixel16* from = src;
    for (const Pixel16* const blocksEnd = to + count / 16 * 16; to != blocksEnd; to += 16, from += kStep)
        unrolled([&](std::size_t i) ZR_INLINE_LAMBDA { to[i] = pixelAt<Reversed>(from, std::uint32_t(i)); },
            std::make_index_sequence<16>());
    copyPixels<Reversed>(dst, src, std::uint32_t(to - dst), count);
}
#endif

template <bool Reversed, bool OneShuffle = false>
ZR_INLINE void copyRun(Pixel16* dst, const Pixel16* src, std::uint32_t count)
{
    if (count < kShortRun) {
        copyShortRun<Reversed, kShortRun / 2>(dst, src, count);
        return;
    }
#if ZR_VECTOR_MOVES
    copyVectors<Reversed, OneShuffle>(dst, src, count);
#else
    if ((pixelIndex(dst) + pixelIndex(src)) % 2 == 0)
        copyWords<Reversed>(dst, src, count);
    else if constexpr (kUnalignedWords)
        copyAcrossWords<Reversed>(dst, src, count);
    else
        copyPixelsBySixteen<Reversed>(dst, src, count);
#endif
}

// `height` rows of a width below kShortRun, Width where it is known:
// chunks of pixels per row, with no loop inside a row; written out for each
// width, so that the chunks' tests fold away.
template <bool Reversed, std::uint32_t Width = 0>
ZR_INLINE void copyShortRows(
    Pixel16* dst, const Pixel16* src, std::uint32_t width, std::uint32_t height, Stride dstPitch)
{
    if constexpr (Width != 0)
        width = Width;
    const Stride rowStep = Reversed ? -Stride(width) : Stride(width);
    Stride dstRow = 0;
    for (std::uint32_t y = 0; y < height; ++y, src += rowStep, dstRow += dstPitch)
        copyShortRun<Reversed, kShortRun / 2>(dst + dstRow, src, width);
}

template <bool Reversed, std::uint32_t Width>
__attribute__((noinline)) void copyShortRowsOf(
    Pixel16* dst, const Pixel16* src, std::uint32_t height, Stride dstPitch)
{
    copyShortRows<Reversed, Width>(dst, src, Width, height, dstPitch);
}

using ShortRows = void (*)(Pixel16*, const Pixel16*, std::uint32_t, Stride);
template <bool Reversed, class Widths> struct ShortRowsOfWidth;
template <bool Reversed, std::uint32_t... W> struct ShortRowsOfWidth<Reversed, std::integer_sequence<std::uint32_t, W...>> {
    static constexpr ShortRows kOf[] = {copyShortRowsOf<Reversed, W>...};
};

// Row by row in increasing row order, which decides the result where rows
// overlap (|dstPitch| < width), `src` at the first pixel read; rows that
// follow each other without a gap in the destination as one run. With
// vectors, rows shorter than those whose stores copyVectors brings to 16-byte
// boundaries go in whole vectors and a last one reaching back, counted once
// for all rows.
template <bool Reversed, bool OneShuffle>
ZR_INLINE void copyRowsAsRuns(
    Pixel16* dst, const Pixel16* src, std::uint32_t width, std::uint32_t height, Stride dstPitch)
{
    if (dstPitch == Stride(width)) {
        copyRun<Reversed, OneShuffle>(dst, src, width * height);
        return;
    }
    const Stride rowStep = Reversed ? -Stride(width) : Stride(width);
    Stride dstRow = 0;
#if ZR_VECTOR_MOVES
    if (width < kAlignedStoresRun) {
        const std::uint32_t last = width - 8;
        const bool reachBack = width % 8 != 0;
        for (std::uint32_t y = 0; y < height; ++y, src += rowStep, dstRow += dstPitch) {
            copyWholeVectors<Reversed, OneShuffle>(dst + dstRow, src, width);
            if (reachBack)
                store8(dst + dstRow + last,
                    Reversed ? reversed<OneShuffle>(load8(src - width)) : load8(src + last));
        }
        return;
    }
#endif
    for (std::uint32_t y = 0; y < height; ++y, src += rowStep, dstRow += dstPitch)
        copyRun<Reversed, OneShuffle>(dst + dstRow, src, width);
}

template <bool Reversed>
__attribute__((noinline)) void copyRowsAsRunsOutOfLine(
    Pixel16* dst, const Pixel16* src, std::uint32_t width, std::uint32_t height, Stride dstPitch)
{
    copyRowsAsRuns<Reversed, false>(dst, src, width, height, dstPitch);
}

// x86-64 promises SSE2 only, which reverses eight pixels in three shuffles;
// SSSE3 does it in one byte shuffle, and where the caches hold the rows the
// shuffles, not the memory, set the pace. So where the build asks for SSE2
// but not SSSE3, the reversed runs are built a second time for SSSE3, and
// processors that have it take that build.
#if defined(__SSE2__) && !defined(__SSSE3__)
#define ZR_SSSE3_REVERSED_ROWS 1
__attribute__((target("ssse3"), noinline)) void copyRowsAsReversedRunsSsse3(
    Pixel16* dst, const Pixel16* src, std::uint32_t width, std::uint32_t height, Stride dstPitch)
{
    copyRowsAsRuns<true, true>(dst, src, width, height, dstPitch);
}
#else
#define ZR_SSSE3_REVERSED_ROWS 0
#endif

// `height` rows of `width` pixels of the packed source to dst, straight or
// reversed: short rows apart from the others, as chunks of pixels without
// the set-up of the longer runs' moves, by a function for their width
// picked from a table, but where the build is for size; reversed runs
// through their SSSE3 build where there is one and the processor has SSSE3.
// Only this dispatch sits in front of each.
template <bool Reversed>
__attribute__((noinline)) void copyRows(
    Pixel16* dst, const Pixel16* src, std::uint32_t width, std::uint32_t height, Stride dstPitch)
{
    if (Reversed)
        src += Stride(width) * height;
    if (width < kShortRun && dstPitch != Stride(width)) {
        if constexpr (kOptimizedForSize)
            copyShortRows<Reversed>(dst, src, width, height, dstPitch);
        else
            ShortRowsOfWidth<Reversed, std::make_integer_sequence<std::uint32_t, kShortRun>>::kOf[width](
                dst, src, height, dstPitch);
        return;
    }
#if ZR_SSSE3_REVERSED_ROWS
    if (Reversed && __builtin_cpu_supports("ssse3")) {
        copyRowsAsReversedRunsSsse3(dst, src, width, height, dstPitch);
        return;
    }
#endif
    copyRowsAsRunsOutOfLine<Reversed>(dst, src, width, height, dstPitch);
}

}   // namespace
