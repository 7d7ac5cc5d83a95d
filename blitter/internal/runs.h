#pragma once

// Straight and reversed runs of pixels, which the unturned and half-turn
// copies are made of. Which moves a run takes:
//
// | run                       | moves                                             |
// |---------------------------|---------------------------------------------------|
// | shorter than kShortRun    | chunks of the widest move that takes any          |
// |                           | alignment (widestChunk); a row of a known width   |
// |                           | reaches back with its last chunk, others take a   |
// |                           | chunk per bit of the count                        |
// | SSE2 or NEON              | vectors at any alignment, the last reaching back  |
// |                           | over the one before it                            |
// | Thumb-1, little-endian,   | blocks of four words in assembly, after a pixel   |
// |   rows of kShortRun or    | that brings the source to a word boundary (see    |
// |   more                    | copyRowsInBlocks)                                 |
// | otherwise                 | words, after a pixel or two that bring them to    |
// |                           | word boundaries (see PairedWords)                 |
//
// Rows go to a function for their width below kShortRun, and the longer ones
// to copyLongRows (copyRows). On x86 built for SSE2 alone, the reversed runs
// have a second build for processors with SSSE3.

#include "families.h"
#include "moves.h"

// Whether rows of kShortRun pixels or more go in blocks of words in
// assembly (copyRowsInBlocks): in Thumb-1, on little-endian cores.
#if ZR_THUMB1 && defined(__ARMEL__)
#define ZR_THUMB1_RUNS 1
#else
#define ZR_THUMB1_RUNS 0
#endif

namespace {

#if !ZR_VECTOR_MOVES
// The 2 * Pairs pixels before `end`, last first: the pairs read in address
// order (with AnyPixel, at any even address), then written swapped in
// reverse order, one after the other.
template <std::size_t Pairs, bool AnyPixel> ZR_INLINE void reversePairs(Pixel16* dst, const Pixel16* end)
{
    std::uint32_t pairs[Pairs];
    unrolled([&](std::size_t i) ZR_INLINE_LAMBDA { pairs[i] = loadPair<AnyPixel>(end - 2 * (Pairs - i)); },
        std::make_index_sequence<Pairs>());
    unrolled(
        [&](std::size_t i) ZR_INLINE_LAMBDA {
            keepOrder();
            storePair(dst + 2 * i, swapped(pairs[Pairs - 1 - i]));
        },
        std::make_index_sequence<Pairs>());
}
#endif

// dst[x] = src[x] for 0 <= x < count; or, Reversed, dst[x] = src[-1 - x]:
// a run read backwards from just before `src`.
template <bool Reversed> ZR_INLINE Pixel16 pixelAt(const Pixel16* src, std::uint32_t x)
{
    return Reversed ? src[-1 - Stride(x)] : src[x];
}

// The widest move of at most `count` pixels at any alignment that the target
// has: a vector of eight, four pixels in 64 bits, a word of two, or one.
constexpr std::uint32_t widestChunk(std::uint32_t count)
{
    if (ZR_VECTOR_MOVES && count >= 8)
        return 8;
    if (ZR_VECTOR_MOVES && count >= 4)
        return 4;
    if (kUnalignedWords && count >= 2)
        return 2;
    return 1;
}

// K pixels, K a power of two, dst[i] = src[i] or reversed, dst[i] =
// src[-1 - i]: in one move where widestChunk(K) is K, as two halves
// otherwise.
template <bool Reversed, std::uint32_t K> ZR_INLINE void copyChunk(Pixel16* dst, const Pixel16* src)
{
    if constexpr (widestChunk(K) != K) {
        copyChunk<Reversed, K / 2>(dst, src);
        copyChunk<Reversed, K / 2>(dst + K / 2, Reversed ? src - K / 2 : src + K / 2);
    } else if constexpr (K == 1) {
        dst[0] = pixelAt<Reversed>(src, 0);
    } else if constexpr (K == 2) {
        storePair<true>(dst, Reversed ? swapped(loadPair<true>(src - 2)) : loadPair<true>(src));
    } else {
#if ZR_VECTOR_MOVES
        if constexpr (K == 4)
            copyQuad<Reversed>(dst, Reversed ? src - 4 : src);
        else
            store8(dst, Reversed ? reversed(load8(src - 8)) : load8(src));
#endif
    }
}

// Rows shorter than this go as chunks, by a function for each width: up to
// there a row's few moves cost less than setting up the moves of a run.
constexpr std::uint32_t kShortRun = 32;

// A run of fewer than 2 * Largest pixels, written out: a chunk for each bit
// of its count, the largest first, with no loop to set up.
template <bool Reversed, std::uint32_t Largest>
ZR_INLINE void copyShortRun(Pixel16* dst, const Pixel16* src, std::uint32_t count)
{
    if constexpr (Largest != 0) {
        if ((count & Largest) != 0) {
            copyChunk<Reversed, Largest>(dst, src);
            dst += Largest;
            src = Reversed ? src - Largest : src + Largest;
        }
        copyShortRun<Reversed, Largest / 2>(dst, src, count);
    }
}

#if ZR_VECTOR_MOVES
// The whole vectors of `count` pixels from `to` and `from` on: four per
// turn of the loop, then one at a time; the pointers step through the run,
// which every optimisation level turns into loads and stores that move their
// own address. Straight runs on NEON move 32 pixels a turn in two loads and
// two stores of four registers each, written out: GCC gives each vector of
// such a loop an address register of its own. Each turn asks for the line
// three lines ahead of its loads, in the run's direction: the cores'
// prefetchers leave a reversed run's lines to be missed one by one.
template <bool Reversed, bool OneShuffle>
ZR_INLINE void copyWholeVectors(Pixel16* to, const Pixel16* from, std::uint32_t count)
{
    const auto next = [&from]() ZR_INLINE_LAMBDA {
        if (Reversed)
            return reversed<OneShuffle>(load8(from -= 8));
        const Pixels8 v = load8(from);
        from += 8;
        return v;
    };
    if (std::uint32_t blocks = count / 32; blocks != 0) {
#if defined(__ARM_NEON)
        if constexpr (!Reversed) {
            asm volatile("1:\n\t"
                         "pld [%[from], #192]\n\t"
                         "vld1.16 {d16-d19}, [%[from]]!\n\t"
                         "vld1.16 {d20-d23}, [%[from]]!\n\t"
                         "vst1.16 {d16-d19}, [%[to]]!\n\t"
                         "vst1.16 {d20-d23}, [%[to]]!\n\t"
                         "subs %[blocks], %[blocks], #1\n\t"
                         "bne 1b"
                         : [from] "+r"(from), [to] "+r"(to), [blocks] "+r"(blocks)
                         :
                         : "d16", "d17", "d18", "d19", "d20", "d21", "d22", "d23", "cc", "memory");
        } else {
            // Reversed: the 32 pixels before `from` in two loads of four
            // registers, through two pointers that step back by 64 bytes;
            // each register's four pixels turned into the register that
            // the reversed order stores first.
            const Pixel16* lower = from - 32;
            const Pixel16* upper = from - 16;
            const Stride back = -64;
            asm volatile("1:\n\t"
                         "pld [%[lower], #-192]\n\t"
                         "vld1.16 {d0-d3}, [%[lower]], %[back]\n\t"
                         "vld1.16 {d4-d7}, [%[upper]], %[back]\n\t"
                         "vrev64.16 d16, d7\n\t"
                         "vrev64.16 d17, d6\n\t"
                         "vrev64.16 d18, d5\n\t"
                         "vrev64.16 d19, d4\n\t"
                         "vrev64.16 d20, d3\n\t"
                         "vrev64.16 d21, d2\n\t"
                         "vrev64.16 d22, d1\n\t"
                         "vrev64.16 d23, d0\n\t"
                         "vst1.16 {d16-d19}, [%[to]]!\n\t"
                         "vst1.16 {d20-d23}, [%[to]]!\n\t"
                         "subs %[blocks], %[blocks], #1\n\t"
                         "bne 1b"
                         : [lower] "+r"(lower), [upper] "+r"(upper), [to] "+r"(to), [blocks] "+r"(blocks)
                         : [back] "r"(back)
                         : "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d16", "d17", "d18", "d19", "d20",
                         "d21", "d22", "d23", "cc", "memory");
            from = upper + 16;
        }
        blocks = 0;
#endif
        for (; blocks != 0; --blocks, to += 32) {
            const Pixels8 a = next(), b = next(), c = next(), d = next();
            store8(to, a);
            keepOrder();
            store8(to + 8, b);
            keepOrder();
            store8(to + 16, c);
            keepOrder();
            store8(to + 24, d);
        }
    }
    for (std::uint32_t vectors = count % 32 / 8; vectors != 0; --vectors, to += 8)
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
// A run on a core without vectors goes word by word, after a pixel or two
// that bring the words to word boundaries:
//
// | the two sides' places in words | words at boundaries of | each word             |
// |--------------------------------|------------------------|-----------------------|
// | the same                       | both                   | loaded and stored     |
// |                                |                        | whole (PairedWords)   |
// | different, on cores that load  | dst                    | loaded at an even     |
// |   words at any even address    |                        | address (PairedWords, |
// |                                |                        | AnyPixel)             |
// | different, in ARM state before | dst                    | the halves of the two |
// |   ARMv6                        |                        | source words it       |
// |                                |                        | straddles             |
// |                                |                        | (MergedWords)         |
// | different, on the others       | the source             | loaded whole, its     |
// |                                |                        | pixels stored one by  |
// |                                |                        | one (SplitWords)      |
//
// Each kind moves groups of N words with copyTo<N>(to), N a power of two up
// to its kGroup, and gives the pixel that follows them with nextPixel();
// kHoldsBackAWord says that it moves one word fewer where the count is even.

// The two pixels of a word, at the lower and at the higher address, on
// either byte order.
ZR_INLINE std::uint32_t lowPixel(std::uint32_t pair)
{
    return kLittleEndian ? pair & 0xFFFFu : pair >> 16;
}
ZR_INLINE std::uint32_t highPixel(std::uint32_t pair)
{
    return kLittleEndian ? pair >> 16 : pair & 0xFFFFu;
}

#if defined(__arm__) && ZR_THUMB1
// Eight words at word boundaries in two load-multiples and two
// store-multiples of four low registers, which GCC does not fill: it moves
// an aggregate two or three registers at a time. Both pointers step past
// the words.
template <bool Reversed, bool AnyPixel> ZR_INLINE void copyEightWords(Pixel16*& to, const Pixel16*& from)
{
    static_assert(!Reversed && !AnyPixel, "straight words at word boundaries only");
    asm volatile("ldmia %[from]!, {r3, r4, r5, r6}\n\t"
                 "stmia %[to]!, {r3, r4, r5, r6}\n\t"
                 "ldmia %[from]!, {r3, r4, r5, r6}\n\t"
                 "stmia %[to]!, {r3, r4, r5, r6}"
                 : [from] "+l"(from), [to] "+l"(to)
                 :
                 : "r3", "r4", "r5", "r6", "memory");
}
#elif defined(__arm__)
// One statement of eight-word moves (copyEightWords) through r3-r6, r8, r10, ip and lr.
#define ZR_EIGHT_WORDS(moves)                                                                               \
    asm volatile(moves                                                                                     \
                 : [from] "+r"(from), [to] "+r"(to)                                                        \
                 :                                                                                         \
                 : "r3", "r4", "r5", "r6", "r8", "r10", "ip", "lr", "memory")

// Eight words through eight registers and one store-multiple, which GCC
// does not form for them: it moves an aggregate four registers at a time,
// and other words one register at a time. Straight, from `from` on: one
// load-multiple, or with AnyPixel, words loaded one by one at any even
// address. Reversed, the words before `from`, the last first, each with
// its two pixels swapped: four at a time by a load-multiple into four
// registers, turned into four others in the reverse order, since a store-
// multiple stores its lowest register first; with AnyPixel one by one.
// Both pointers step past the words.
template <bool Reversed, bool AnyPixel> ZR_INLINE void copyEightWords(Pixel16*& to, const Pixel16*& from)
{
    if constexpr (Reversed && !AnyPixel)
        ZR_EIGHT_WORDS(".rept 2\n\t"
                       "ldmdb %[from]!, {r3, r4, r5, r6}\n\t"
                       "mov r8, r6, ror #16\n\t"
                       "mov r10, r5, ror #16\n\t"
                       "mov ip, r4, ror #16\n\t"
                       "mov lr, r3, ror #16\n\t"
                       "stmia %[to]!, {r8, r10, ip, lr}\n\t"
                       ".endr");
    else if constexpr (Reversed)
        ZR_EIGHT_WORDS("sub %[from], %[from], #32\n\t"
                       "ldr r3, [%[from], #28]\n\t"
                       "ldr r4, [%[from], #24]\n\t"
                       "ldr r5, [%[from], #20]\n\t"
                       "ldr r6, [%[from], #16]\n\t"
                       "ldr r8, [%[from], #12]\n\t"
                       "ldr r10, [%[from], #8]\n\t"
                       "ldr ip, [%[from], #4]\n\t"
                       "ldr lr, [%[from]]\n\t"
                       "mov r3, r3, ror #16\n\t"
                       "mov r4, r4, ror #16\n\t"
                       "mov r5, r5, ror #16\n\t"
                       "mov r6, r6, ror #16\n\t"
                       "mov r8, r8, ror #16\n\t"
                       "mov r10, r10, ror #16\n\t"
                       "mov ip, ip, ror #16\n\t"
                       "mov lr, lr, ror #16\n\t"
                       "stmia %[to]!, {r3, r4, r5, r6, r8, r10, ip, lr}");
    else if constexpr (AnyPixel)
        ZR_EIGHT_WORDS("ldr r3, [%[from]]\n\t"
                       "ldr r4, [%[from], #4]\n\t"
                       "ldr r5, [%[from], #8]\n\t"
                       "ldr r6, [%[from], #12]\n\t"
                       "ldr r8, [%[from], #16]\n\t"
                       "ldr r10, [%[from], #20]\n\t"
                       "ldr ip, [%[from], #24]\n\t"
                       "ldr lr, [%[from], #28]\n\t"
                       "add %[from], %[from], #32\n\t"
                       "stmia %[to]!, {r3, r4, r5, r6, r8, r10, ip, lr}");
    else
        ZR_EIGHT_WORDS("ldmia %[from]!, {r3, r4, r5, r6, r8, r10, ip, lr}\n\t"
                       "stmia %[to]!, {r3, r4, r5, r6, r8, r10, ip, lr}");
}
#undef ZR_EIGHT_WORDS
#endif

// Words that lie at the same place in the source as in dst, or with
// AnyPixel, words loaded at any even address. Straight runs of sixteen
// pixels move as one aggregate (a load-multiple and a store-multiple on
// ARM); reversed ones as in reversePairs.
template <bool Reversed, bool AnyPixel> class PairedWords {
public:
    static constexpr std::size_t kGroup = 16;
    static constexpr bool kHoldsBackAWord = false;

    explicit PairedWords(const Pixel16* src) : from_(src) {}

    template <std::size_t N> ZR_INLINE void copyTo(Pixel16* to)
    {
        // A whole group asks for the source three 64-byte lines ahead of
        // it, in the run's direction, as the vector runs do.
        if constexpr (kFetchAhead && N == kGroup)
            __builtin_prefetch(Reversed ? from_ - 96 : from_ + 96);
#if defined(__arm__)
        // Thumb-1 has them for straight words at word boundaries only.
        constexpr bool kEightWordMoves = !kThumb1 || (!Reversed && !AnyPixel);
        if constexpr (N % 8 == 0 && kEightWordMoves) {
            unrolled([&](std::size_t) ZR_INLINE_LAMBDA { copyEightWords<Reversed, AnyPixel>(to, from_); },
                std::make_index_sequence<N / 8>());
            return;
        }
#endif
        if constexpr (Reversed) {
            constexpr std::size_t kMostPairs = kThumb1 ? 2 : 8;
            constexpr std::size_t kPairs = N < kMostPairs ? N : kMostPairs;
            unrolled([&](std::size_t i) ZR_INLINE_LAMBDA {
                reversePairs<kPairs, AnyPixel>(to + 2 * kPairs * i, from_ - 2 * kPairs * i);
            }, std::make_index_sequence<N / kPairs>());
            from_ -= 2 * N;
        } else {
            if constexpr (!AnyPixel && N % 8 == 0)
                unrolled([&](std::size_t i) ZR_INLINE_LAMBDA { copyBlock16(to + 16 * i, from_ + 16 * i); },
                    std::make_index_sequence<N / 8>());
            else
                unrolled([&](std::size_t i) ZR_INLINE_LAMBDA { storePair(to + 2 * i, loadPair<AnyPixel>(from_ + 2 * i)); },
                    std::make_index_sequence<N>());
            from_ += 2 * N;
        }
    }
    ZR_INLINE Pixel16 nextPixel() const { return Reversed ? from_[-1] : from_[0]; }

private:
    const Pixel16* from_;
};

// Words of the source at word boundaries whose pixels land at the other
// place in dst's words, on cores that store words at word boundaries only:
// each word loaded whole, its two pixels stored one by one.
template <bool Reversed> class SplitWords {
public:
    static constexpr std::size_t kGroup = kThumb1 ? 4 : 8;
    static constexpr bool kHoldsBackAWord = false;

    explicit SplitWords(const Pixel16* src) : from_(src) {}

    template <std::size_t N> ZR_INLINE void copyTo(Pixel16* to)
    {
        std::uint32_t words[N];
        unrolled([&](std::size_t i) ZR_INLINE_LAMBDA {
            words[i] = loadPair(Reversed ? from_ - 2 * (N - i) : from_ + 2 * i);
        }, std::make_index_sequence<N>());
        unrolled([&](std::size_t i) ZR_INLINE_LAMBDA {
            const std::uint32_t word = Reversed ? words[N - 1 - i] : words[i];
            to[2 * i] = Pixel16(Reversed ? highPixel(word) : lowPixel(word));
            to[2 * i + 1] = Pixel16(Reversed ? lowPixel(word) : highPixel(word));
        }, std::make_index_sequence<N>());
        from_ += Reversed ? -Stride(2 * N) : Stride(2 * N);
    }
    ZR_INLINE Pixel16 nextPixel() const { return Reversed ? from_[-1] : from_[0]; }

private:
    const Pixel16* from_;
};

// Whole groups of words from `to` up to `end`, one group after the other.
template <class Words> ZR_INLINE void copyGroups(Words& source, Pixel16*& to, const Pixel16* end)
{
    for (; to != end; to += 2 * Words::kGroup)
        source.template copyTo<Words::kGroup>(to);
}

// Whether runs whose sides lie at different places in words merge words
// (MergedWords): in ARM state, on little-endian cores before ARMv6.
#if ZR_ARM_STATE && defined(__ARMEL__) && !ZR_UNALIGNED_WORDS
#define ZR_MERGED_WORDS 1
#else
#define ZR_MERGED_WORDS 0
#endif

#if ZR_MERGED_WORDS
// The moves of eight words in r3-r6, r8, r10, ip and lr, which a
// load-multiple fills and a store-multiple stores, the lowest register at
// the lowest address, in assembly: GCC forms neither for them. The carried
// pixel goes from word to word in two registers that take turns, `carry`
// and `spare`.
//
// Straight, the next word of dst in `reg`: the pixel carried in `carry`
// below the low pixel of the source word in `reg`, whose high pixel goes on
// in `next`.
#define ZR_MERGE_WORD(reg, next, carry)                                                                      \
    "mov " next ", " reg ", lsr #16\n\t"                                                                      \
    "orr " reg ", " carry ", " reg ", lsl #16\n\t"
#define ZR_MERGE_WORDS                                                                                       \
    ZR_MERGE_WORD("r3", "%[spare]", "%[carry]") ZR_MERGE_WORD("r4", "%[carry]", "%[spare]")                   \
    ZR_MERGE_WORD("r5", "%[spare]", "%[carry]") ZR_MERGE_WORD("r6", "%[carry]", "%[spare]")                   \
    ZR_MERGE_WORD("r8", "%[spare]", "%[carry]") ZR_MERGE_WORD("r10", "%[carry]", "%[spare]")                  \
    ZR_MERGE_WORD("ip", "%[spare]", "%[carry]") ZR_MERGE_WORD("lr", "%[carry]", "%[spare]")
// Reversed: the quad of words from the four source words in r6, r5, r4
// and r3 (the last loaded from the highest address, the first read) to r8,
// r10, ip and lr, pair by pair.
#define ZR_MERGE_PAIR_REVERSED(odd, even, first, second)                                                     \
    "eor %[carry], %[carry], " odd ", lsl #16\n\t"                                                            \
    "eor " first ", " odd ", %[carry], lsr #16\n\t"                                                           \
    "mov %[carry], " even ", lsl #16\n\t"                                                                     \
    "eor %[spare], %[carry], " odd ", lsl #16\n\t"                                                            \
    "eor " second ", " even ", %[spare], lsr #16\n\t"
#define ZR_MERGE_QUAD_REVERSED                                                                               \
    "ldmdb %[from]!, {r3, r4, r5, r6}\n\t" ZR_MERGE_PAIR_REVERSED("r6", "r5", "r8", "r10")                   \
    ZR_MERGE_PAIR_REVERSED("r4", "r3", "ip", "lr") "stmia %[to]!, {r8, r10, ip, lr}\n\t"

// Runs whose sides lie at different places in words, in ARM state before
// ARMv6: each word of dst made of halves of the two aligned source words it
// straddles. Straight, source word k holds pixels 2k + 1 and 2k + 2 of the
// run, and the second is carried into dst's next word. Reversed, source
// word k holds pixels 2k + 2 and 2k + 1 of the run, read backwards from
// `src`, and the first of them is carried. The first pixel is loaded alone,
// so that no load reaches outside the run, and a word is moved only while
// the run has a pixel after it to carry: one word fewer where the count is
// even. Whole groups of eight words go in one loop of assembly, straight in
// twenty instructions a group, reversed in twenty-five (two groups a turn),
// where storing the pixels one by one (SplitWords) takes thirty-one.
template <bool Reversed> class MergedWords {
public:
    static constexpr std::size_t kGroup = 8;
    static constexpr bool kHoldsBackAWord = true;

    explicit MergedWords(const Pixel16* src)
        : from_(Reversed ? src - 1 : src + 1), carry_(Reversed ? std::uint32_t(src[-1]) << 16 : src[0])
    {
    }

    ZR_INLINE void copyGroups(Pixel16*& to, const Pixel16* end)
    {
        if (to == end)
            return;
        std::uint32_t spare;
#define ZR_MERGED_GROUPS(moves)                                                                              \
    asm volatile(moves                                                                                     \
                 "cmp %[to], %[end]\n\t"                                                                      \
                 "bne 1b"                                                                                    \
                 : [from] "+r"(from_), [to] "+r"(to), [carry] "+r"(carry_), [spare] "=&r"(spare)            \
                 : [end] "r"(end)                                                                            \
                 : "r3", "r4", "r5", "r6", "r8", "r10", "ip", "lr", "cc", "memory")
        if constexpr (Reversed)
            // Two groups a turn, entered at the second where the count is odd.
            ZR_MERGED_GROUPS("sub %[spare], %[end], %[to]\n\t"
                             "tst %[spare], #32\n\t"
                             "bne 2f\n\t"
                             "1:\n\t" ZR_MERGE_QUAD_REVERSED ZR_MERGE_QUAD_REVERSED
                             "2:\n\t" ZR_MERGE_QUAD_REVERSED ZR_MERGE_QUAD_REVERSED);
        else
            ZR_MERGED_GROUPS("1:\n\t"
                             "ldmia %[from]!, {r3, r4, r5, r6, r8, r10, ip, lr}\n\t" ZR_MERGE_WORDS
                             "stmia %[to]!, {r3, r4, r5, r6, r8, r10, ip, lr}\n\t");
#undef ZR_MERGED_GROUPS
    }

    template <std::size_t N> ZR_INLINE void copyTo(Pixel16* to)
    {
        if constexpr (Reversed && N == 4) {
            std::uint32_t spare;
            asm volatile(ZR_MERGE_QUAD_REVERSED
                         : [from] "+r"(from_), [to] "+r"(to), [carry] "+r"(carry_), [spare] "=&r"(spare)
                         :
                         : "r3", "r4", "r5", "r6", "r8", "r10", "ip", "lr", "memory");
            return;
        }
        if constexpr (Reversed && N == 2) {
            std::uint32_t spare;
            asm volatile("ldmdb %[from]!, {r3, r4}\n\t" ZR_MERGE_PAIR_REVERSED("r4", "r3", "r8", "r10")
                         "stmia %[to], {r8, r10}"
                         : [from] "+r"(from_), [carry] "+r"(carry_), [spare] "=&r"(spare)
                         : [to] "r"(to)
                         : "r3", "r4", "r8", "r10", "memory");
            return;
        }
        unrolled([&](std::size_t i) ZR_INLINE_LAMBDA {
            storePair(to + 2 * i, merged(loadPair(Reversed ? from_ - 2 * (i + 1) : from_ + 2 * i)));
        }, std::make_index_sequence<N>());
        from_ += Reversed ? -Stride(2 * N) : Stride(2 * N);
    }
    ZR_INLINE Pixel16 nextPixel() const { return Pixel16(Reversed ? carry_ >> 16 : carry_); }

private:
    // dst's next word, from the carried pixel and the next source word,
    // whose other pixel is carried on.
    ZR_INLINE std::uint32_t merged(std::uint32_t word)
    {
        const std::uint32_t carried = carry_;
        carry_ = Reversed ? word << 16 : word >> 16;
        return Reversed ? word ^ ((carried ^ word << 16) >> 16) : carried | word << 16;
    }

    const Pixel16* from_;
    std::uint32_t carry_;
};

template <bool Reversed> ZR_INLINE void copyGroups(MergedWords<Reversed>& source, Pixel16*& to, const Pixel16* end)
{
    source.copyGroups(to, end);
}
#endif

// Groups of N words for each bit N of `words` below Largest, the largest
// first.
template <std::size_t Largest, class Words>
ZR_INLINE void copyWordsByBits(Pixel16*& to, Words& source, std::uint32_t words)
{
    if constexpr (Largest != 0) {
        if ((words & Largest) != 0) {
            source.template copyTo<Largest>(to);
            to += 2 * Largest;
        }
        copyWordsByBits<Largest / 2>(to, source, words);
    }
}

// `count` pixels from `source`: whole groups, the words left by bits, then
// the pixel the words leave.
template <bool Reversed, class Words> ZR_INLINE void copyWordsFrom(Pixel16* dst, const Pixel16* src, std::uint32_t count)
{
    Words source(src);
    const std::uint32_t words = Words::kHoldsBackAWord ? (count - 1) / 2 : count / 2;
    // The loop ends on a pointer rather than a count, which leaves Thumb-1
    // a register for the moves at -Os.
    Pixel16* to = dst;
    copyGroups(source, to, to + words / Words::kGroup * (2 * Words::kGroup));
    copyWordsByBits<Words::kGroup / 2>(to, source, words);
    if (count % 2 != 0 || Words::kHoldsBackAWord)
        to[0] = source.nextPixel();
    if (Words::kHoldsBackAWord && count % 2 == 0)
        to[1] = pixelAt<Reversed>(src, count - 1);
}

// One pixel from the start of the run.
template <bool Reversed> ZR_INLINE void copyFirstPixel(Pixel16*& dst, const Pixel16*& src, std::uint32_t& count)
{
    dst[0] = pixelAt<Reversed>(src, 0);
    ++dst;
    src += Reversed ? -1 : 1;
    --count;
}

#if ZR_MERGED_WORDS
// Rows whose two sides lie at different places in words, out of line: the
// loop of a row's groups takes all but one of the registers, which would
// leave the loops around it none. dst's pixel before a word boundary, then
// merged words; rows of two pixels or more.
template <bool Reversed>
__attribute__((noinline)) void copyMergedRows(
    Pixel16* dst, Stride dstPitch, const Pixel16* src, Stride srcStep, std::uint32_t width, std::uint32_t height)
{
    for (; height != 0; --height, dst += dstPitch, src += srcStep) {
        Pixel16* to = dst;
        const Pixel16* from = src;
        std::uint32_t count = width;
        if (pixelIndex(to) % 2 != 0)
            copyFirstPixel<Reversed>(to, from, count);
        copyWordsFrom<Reversed, MergedWords<Reversed>>(to, from, count);
    }
}

// A run of kShortRun pixels or more whose two sides lie at the same place in
// words, in ARM state before ARMv6: dst's pixel before a word boundary, then
// words loaded and stored whole. A loop of rows calls it alone where every
// row's sides lie so, which leaves that loop the registers that a call of
// copyMergedRows would take.
template <bool Reversed> ZR_INLINE void copyMatchedRun(Pixel16* dst, const Pixel16* src, std::uint32_t count)
{
    if (pixelIndex(dst) % 2 != 0)
        copyFirstPixel<Reversed>(dst, src, count);
    copyWordsFrom<Reversed, PairedWords<Reversed, false>>(dst, src, count);
}
#endif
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
    // The words start where dst's do, after its pixel before a word
    // boundary. Where the two sides differ on a core that cannot load words
    // across boundaries, they start where the source's do (SplitWords), but
    // in ARM state, which merges the source's halves into dst's words
    // (MergedWords).
#if ZR_MERGED_WORDS
    if ((pixelIndex(dst) + pixelIndex(src)) % 2 == 0)
        copyMatchedRun<Reversed>(dst, src, count);
    else
        copyMergedRows<Reversed>(dst, 0, src, 0, count, 1);
#else
    if (pixelIndex(dst) % 2 != 0)
        copyFirstPixel<Reversed>(dst, src, count);
    if ((pixelIndex(dst) + pixelIndex(src)) % 2 == 0) {
        copyWordsFrom<Reversed, PairedWords<Reversed, false>>(dst, src, count);
    } else if constexpr (kUnalignedWords) {
        copyWordsFrom<Reversed, PairedWords<Reversed, true>>(dst, src, count);
    } else {
        copyFirstPixel<Reversed>(dst, src, count);
        copyWordsFrom<Reversed, SplitWords<Reversed>>(dst, src, count);
    }
#endif
#endif
}

// Row loops take the destination with its pitch, then the source at the
// first pixel its first row reads and the step from one row's first pixel
// read to the next: the source pitch, or for reversed rows its negation.

// Rows of a width below kShortRun, 1 or more, and `height` of them, 1 or
// more. Where the
// moves are single pixels or words (on ARM without vectors) they are one
// sequence of a longest row's moves written out, entered at the move that
// leaves the row's: the pointers are moved back by the moves skipped, so
// that the offsets of those that run fall on the row, and each row ends in
// a jump back to the entry. With vectors, a function for each number of
// chunks, the last one reaching back to end the row.
//
// | moves                      | a row                                             |
// |----------------------------|---------------------------------------------------|
// | pixels (ARM before ARMv6,  | a load and a store a pixel, in assembly           |
// |   Thumb-1)                 |                                                   |
// | words at any pixel, in     | a load and a store a word (reversed: and a turn   |
// |   Thumb-2                  | of its halves), the last one reaching back, in    |
// |                            | assembly; up to three pixels, a chunk or two      |
// | vectors                    | a few chunks of vectors, quads or words, the last |
// |                            | reaching back                                     |
// | otherwise                  | a chunk for each bit of the width                 |

// The longest short row's moves, written out once.
constexpr std::uint32_t kShortRowPixels = kShortRun - 1;

// Count chunks of Chunk pixels a row, a row of Chunk * (Count - 1) to
// Chunk * Count pixels; the last chunk ends the row, reaching back over the
// one before it.
template <bool Reversed, std::uint32_t Chunk, std::uint32_t Count>
__attribute__((noinline)) void copyShortRowsInChunks(
    Pixel16* dst, Stride dstPitch, const Pixel16* src, Stride srcStep, std::uint32_t width, std::uint32_t height)
{
    const std::uint32_t last = width - Chunk;
    for (; height != 0; --height, dst += dstPitch, src += srcStep) {
        unrolled([&](std::size_t i) ZR_INLINE_LAMBDA {
            const std::uint32_t at = std::uint32_t(i) * Chunk;
            copyChunk<Reversed, Chunk>(dst + at, Reversed ? src - at : src + at);
        }, std::make_index_sequence<Count - 1>());
        copyChunk<Reversed, Chunk>(dst + last, Reversed ? src - last : src + last);
    }
}

#if (ZR_ARM_STATE && !ZR_UNALIGNED_WORDS) || ZR_THUMB1
// In ARM state and in Thumb-1, each pixel two instructions at offsets from
// the moved-back pointers: a load and a store. Reversed, each pixel is read
// at a falling offset from the source pointer: in ARM state below it, in
// Thumb-1, whose loads take only offsets up from the pointer, above it, the
// pointer moved back by the longest row (kReadBack).
#if ZR_ARM_STATE
#define ZR_ROW_PIXEL_BYTES 8
#define ZR_ROW_ENTRY "add %[entry], %[entry], %[t]\n\t"
#define ZR_ROW_END                                                                                             \
    "add %[s], %[s], %[srcStep]\n\t"                                                                           \
    "add %[d], %[d], %[dstStep]\n\t"                                                                           \
    "subs %[rows], %[rows], #1\n\t"                                                                            \
    "movne pc, %[entry]"
#else
#define ZR_ROW_PIXEL_BYTES 4
#define ZR_ROW_ENTRY "add %[entry], %[t]\n\t"
#define ZR_ROW_END                                                                                             \
    "add %[s], %[srcStep]\n\t"                                                                                 \
    "add %[d], %[dstStep]\n\t"                                                                                 \
    "sub %[rows], #1\n\t"                                                                                      \
    "beq 2f\n\t"                                                                                               \
    "mov pc, %[entry]\n"                                                                                        \
    "2:"
#endif
template <bool Reversed>
__attribute__((noinline)) void copyShortRows(
    Pixel16* dst, Stride dstPitch, const Pixel16* src, Stride srcStep, std::uint32_t width, std::uint32_t height)
{
    constexpr std::uintptr_t kPixel = sizeof(Pixel16);
    constexpr std::uintptr_t kReadBack = ZR_ARM_STATE ? 0 : kShortRowPixels * kPixel;
    const std::uintptr_t skipped = (kShortRowPixels - width) * kPixel;
    std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dst) - skipped;
    std::uintptr_t s = reinterpret_cast<std::uintptr_t>(src) + (Reversed ? skipped - kReadBack : 0 - skipped);
    std::uintptr_t entry = ZR_ROW_PIXEL_BYTES / kPixel * skipped;   // two instructions a pixel
    std::uint32_t t, rows = height;
    asm volatile("adr %[t], 1f\n\t"
                 ZR_ROW_ENTRY
                 "mov pc, %[entry]\n\t"
                 ".align 2\n"
                 "1:\n\t"
                 ".set .Lzr_at, 0\n\t"
                 ".rept %c[pixels]\n\t"
                 ".if %c[reversed]\n\t"
                 "ldrh %[t], [%[s], #(%c[readBack] - 2 - .Lzr_at)]\n\t"
                 ".else\n\t"
                 "ldrh %[t], [%[s], #.Lzr_at]\n\t"
                 ".endif\n\t"
                 "strh %[t], [%[d], #.Lzr_at]\n\t"
                 ".set .Lzr_at, .Lzr_at + 2\n\t"
                 ".endr\n\t"
                 ZR_ROW_END
                 : [d] "+l"(d), [s] "+l"(s), [entry] "+l"(entry), [rows] "+l"(rows), [t] "=&l"(t)
                 : [srcStep] "r"(srcStep * Stride(kPixel)), [dstStep] "r"(dstPitch * Stride(kPixel)),
                 [pixels] "n"(kShortRowPixels), [reversed] "n"(Reversed), [readBack] "n"(kReadBack)
                 : "cc", "memory");
}
#undef ZR_ROW_PIXEL_BYTES
#undef ZR_ROW_ENTRY
#undef ZR_ROW_END
#elif ZR_THUMB2_WORD_STRIPS && !ZR_VECTOR_MOVES
// In Thumb-2, on cores that load words at any pixel: a row of four pixels
// or more as words, each two instructions of four bytes (reversed, a turn of
// its halves between them), the last reaching back to end the row from an
// offset held in a register; a row of up to three pixels by chunks, a pixel,
// a word or two words that overlap, without the sequence's set-up.
template <bool Reversed>
__attribute__((noinline)) void copyShortRows(
    Pixel16* dst, Stride dstPitch, const Pixel16* src, Stride srcStep, std::uint32_t width, std::uint32_t height)
{
    if (width < 4) {
        if (width == 1)
            copyShortRowsInChunks<Reversed, 1, 1>(dst, dstPitch, src, srcStep, width, height);
        else if (width == 2)
            copyShortRowsInChunks<Reversed, 2, 1>(dst, dstPitch, src, srcStep, width, height);
        else
            copyShortRowsInChunks<Reversed, 2, 2>(dst, dstPitch, src, srcStep, width, height);
        return;
    }
    constexpr std::uintptr_t kPixel = sizeof(Pixel16);
    constexpr std::uint32_t kWords = kShortRowPixels / 2;   // in the sequence; the last word is apart
    const std::uintptr_t skipped = 4 * (kWords - (width - 1) / 2);
    std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dst) - skipped;
    std::uintptr_t s = reinterpret_cast<std::uintptr_t>(src) + (Reversed ? skipped : 0 - skipped);
    // the last word, at pixel width - 2 of the row
    const std::uintptr_t lastDst = skipped + (width - 2) * kPixel;
    const std::uintptr_t lastSrc = Reversed ? 0 - skipped - width * kPixel : lastDst;
    std::uintptr_t entry = (Reversed ? 3 : 2) * skipped + 1;   // bytes into the sequence, Thumb
    std::uint32_t t, rows = height;
    asm volatile("adr.w %[t], 1f\n\t"
                 "add %[entry], %[entry], %[t]\n\t"
                 "bx %[entry]\n\t"
                 ".align 2\n"
                 "1:\n\t"
                 ".set .Lzr_at, 0\n\t"
                 ".rept %c[words]\n\t"
                 ".if %c[reversed]\n\t"
                 "ldr.w %[t], [%[s], #-(.Lzr_at + 4)]\n\t"
                 "ror.w %[t], %[t], #16\n\t"
                 ".else\n\t"
                 "ldr.w %[t], [%[s], #.Lzr_at]\n\t"
                 ".endif\n\t"
                 "str.w %[t], [%[d], #.Lzr_at]\n\t"
                 ".set .Lzr_at, .Lzr_at + 4\n\t"
                 ".endr\n\t"
                 "ldr %[t], [%[s], %[lastSrc]]\n\t"
                 ".if %c[reversed]\n\t"
                 "ror %[t], %[t], #16\n\t"
                 ".endif\n\t"
                 "str %[t], [%[d], %[lastDst]]\n\t"
                 "add %[s], %[s], %[srcStep]\n\t"
                 "add %[d], %[d], %[dstStep]\n\t"
                 "subs %[rows], %[rows], #1\n\t"
                 "it ne\n\t"
                 "bxne %[entry]"
                 : [d] "+r"(d), [s] "+r"(s), [entry] "+r"(entry), [rows] "+r"(rows), [t] "=&r"(t)
                 : [lastDst] "r"(lastDst), [lastSrc] "r"(lastSrc), [srcStep] "r"(srcStep * Stride(kPixel)),
                 [dstStep] "r"(dstPitch * Stride(kPixel)), [words] "n"(kWords), [reversed] "n"(Reversed)
                 : "cc", "memory");
}
#elif ZR_VECTOR_MOVES
// The chunks of a row's width, as few as cover it: vectors from eight
// pixels on. The widths are told apart by halves, so that any takes three
// or four compares.
template <bool Reversed>
ZR_INLINE void copyShortRows(
    Pixel16* dst, Stride dstPitch, const Pixel16* src, Stride srcStep, std::uint32_t width, std::uint32_t height)
{
    if (width > 8) {
        if (width > 24)
            copyShortRowsInChunks<Reversed, 8, 4>(dst, dstPitch, src, srcStep, width, height);
        else if (width > 16)
            copyShortRowsInChunks<Reversed, 8, 3>(dst, dstPitch, src, srcStep, width, height);
        else
            copyShortRowsInChunks<Reversed, 8, 2>(dst, dstPitch, src, srcStep, width, height);
    } else if (width > 3) {
        if (width == 8)
            copyShortRowsInChunks<Reversed, 8, 1>(dst, dstPitch, src, srcStep, width, height);
        else if (width > 4)
            copyShortRowsInChunks<Reversed, 4, 2>(dst, dstPitch, src, srcStep, width, height);
        else
            copyShortRowsInChunks<Reversed, 4, 1>(dst, dstPitch, src, srcStep, width, height);
    } else if (width > 1) {
        if (width == 3)
            copyShortRowsInChunks<Reversed, 2, 2>(dst, dstPitch, src, srcStep, width, height);
        else
            copyShortRowsInChunks<Reversed, 2, 1>(dst, dstPitch, src, srcStep, width, height);
    } else {
        copyShortRowsInChunks<Reversed, 1, 1>(dst, dstPitch, src, srcStep, width, height);
    }
}
#else
// Elsewhere, each row a chunk for each bit of its width.
template <bool Reversed>
__attribute__((noinline)) void copyShortRows(
    Pixel16* dst, Stride dstPitch, const Pixel16* src, Stride srcStep, std::uint32_t width, std::uint32_t height)
{
    for (; height != 0; --height, dst += dstPitch, src += srcStep)
        copyShortRun<Reversed, kShortRun / 2>(dst, src, width);
}
#endif

// Row by row in increasing row order, which decides the result where rows
// overlap (|dstPitch| < width); rows that follow each other without a gap
// on both sides as one run. With vectors, rows shorter than those whose
// stores copyVectors brings to 16-byte boundaries go in whole vectors and a
// last one reaching back, counted once for all rows.
template <bool Reversed, bool OneShuffle>
ZR_INLINE void copyRowsAsRuns(
    Pixel16* dst, Stride dstPitch, const Pixel16* src, Stride srcStep, std::uint32_t width, std::uint32_t height)
{
    if (dstPitch == Stride(width) && srcStep == (Reversed ? -Stride(width) : Stride(width))) {
        copyRun<Reversed, OneShuffle>(dst, src, width * height);
        return;
    }
    Stride dstRow = 0;
#if ZR_VECTOR_MOVES
    if (width < kAlignedStoresRun) {
        const std::uint32_t last = width - 8;
        const bool reachBack = width % 8 != 0;
        for (std::uint32_t y = 0; y < height; ++y, src += srcStep, dstRow += dstPitch) {
            copyWholeVectors<Reversed, OneShuffle>(dst + dstRow, src, width);
            if (reachBack)
                store8(dst + dstRow + last,
                    Reversed ? reversed<OneShuffle>(load8(src - width)) : load8(src + last));
        }
        return;
    }
#endif
#if ZR_MERGED_WORDS
    // Where every row's two sides lie at the places in words that the first
    // row's do, all rows go to one loop: of merged rows where those places
    // differ, of matched runs where they are the same.
    if ((dstPitch + srcStep) % 2 == 0) {
        if ((pixelIndex(dst) + pixelIndex(src)) % 2 != 0)
            copyMergedRows<Reversed>(dst, dstPitch, src, srcStep, width, height);
        else
            for (std::uint32_t y = 0; y < height; ++y, src += srcStep, dstRow += dstPitch)
                copyMatchedRun<Reversed>(dst + dstRow, src, width);
        return;
    }
#endif
    for (std::uint32_t y = 0; y < height; ++y, src += srcStep, dstRow += dstPitch)
        copyRun<Reversed, OneShuffle>(dst + dstRow, src, width);
}

#if defined(__SSE2__)
// The bytes of an image from which the runs of its quarter turn on x86 are
// written around the caches, by non-temporal stores, as memcpy writes its
// largest copies: such an image's lines would only push the caches' other
// lines out before any later call read them, where a smaller image's stay
// for the next call. A test build lowers it.
#if defined(ZR_STREAMED_BYTES)
constexpr std::uint64_t kStreamedBytes = ZR_STREAMED_BYTES;
#else
constexpr std::uint64_t kStreamedBytes = std::uint64_t(16) << 20;
#endif

// A run around the caches: its whole lines of 64 bytes by non-temporal
// stores, the pixels before the first and after the last by ordinary ones.
// Stores of both kinds to one line would keep it from being written in one
// go, so that each would cost far more.
ZR_INLINE void streamRun(Pixel16* dst, const Pixel16* src, std::uint32_t count)
{
    constexpr std::uint32_t kLine = 32;   // pixels
    const std::uint32_t head = std::uint32_t((kLine - pixelIndex(dst) % kLine) % kLine);
    if (count < head + kLine) {
        copyRun<false>(dst, src, count);
        return;
    }
    copyRun<false>(dst, src, head);
    const std::uint32_t end = head + (count - head) / kLine * kLine;
    for (std::uint32_t at = head; at != end; at += kLine)
        unrolled([&](auto k) ZR_INLINE_LAMBDA { streamVector(dst + at + 8 * k, load8(src + at + 8 * k)); },
            std::make_index_sequence<kLine / 8>());
    copyRun<false>(dst + end, src + end, count - end);
}
#endif

// x86-64 promises SSE2 only, which reverses eight pixels in three shuffles;
// SSSE3 does it in one byte shuffle, and where the caches hold the rows the
// shuffles, not the memory, set the pace. So where the build asks for SSE2
// but not SSSE3, the reversed runs are built a second time for SSSE3, and
// processors that have it take that build.
#if defined(__SSE2__) && !defined(__SSSE3__)
#define ZR_SSSE3_REVERSED_ROWS 1
__attribute__((target("ssse3"), noinline)) void copyRowsAsReversedRunsSsse3(
    Pixel16* dst, Stride dstPitch, const Pixel16* src, Stride srcStep, std::uint32_t width, std::uint32_t height)
{
    copyRowsAsRuns<true, true>(dst, dstPitch, src, srcStep, width, height);
}
#else
#define ZR_SSSE3_REVERSED_ROWS 0
#endif

#if defined(__SSE2__)
// With AVX2, where the processor has it: sixteen pixels a move, and where
// the caches hold the rows the moves set the pace. Reversed, each vector's
// lanes reversed by one byte shuffle, then swapped.
ZR_INLINE ZR_AVX2 __m256i reversedLanes(__m256i v)
{
    const __m256i lastFirst = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13,
        10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, lastFirst), 0x4E);
}

// Sixteen pixels from `at` on of a run, straight or reversed.
template <bool Reversed> ZR_INLINE ZR_AVX2 __m256i vectorOfRun(const Pixel16* src, std::uint32_t at)
{
    return Reversed ? reversedLanes(load16(src - at - 16)) : load16(src + at);
}

// A run: in long runs, a vector at the start, then the rest from dst's
// first 32-byte boundary on, so that no store crosses a line; whole
// vectors, the last one reaching back to end the run; a run shorter than a
// vector as copyRun takes it.
template <bool Reversed> ZR_INLINE ZR_AVX2 void copyRunAvx2(Pixel16* dst, const Pixel16* src, std::uint32_t count)
{
    if (count < 16) {
        copyRun<Reversed>(dst, src, count);
        return;
    }
    std::uint32_t at = 0;
    if (count >= kAlignedStoresRun) {
        store16(dst, vectorOfRun<Reversed>(src, 0));
        at = std::uint32_t((16 - pixelIndex(dst) % 16) % 16);
    }
    for (; at + 16 <= count; at += 16)
        store16(dst + at, vectorOfRun<Reversed>(src, at));
    store16(dst + count - 16, vectorOfRun<Reversed>(src, count - 16));
}

// Rows as AVX2 runs; rows that follow each other without a gap on both
// sides as one run.
template <bool Reversed>
__attribute__((noinline)) ZR_AVX2 void copyRowsAsRunsAvx2(
    Pixel16* dst, Stride dstPitch, const Pixel16* src, Stride srcStep, std::uint32_t width, std::uint32_t height)
{
    if (dstPitch == Stride(width) && srcStep == (Reversed ? -Stride(width) : Stride(width))) {
        copyRunAvx2<Reversed>(dst, src, width * height);
        return;
    }
    for (; height != 0; --height, dst += dstPitch, src += srcStep)
        copyRunAvx2<Reversed>(dst, src, width);
}
#endif

#if ZR_THUMB1_RUNS
// Thumb-1 runs, in assembly, one statement for each direction: the first
// pixel alone where the source starts off a word boundary, then the words,
// four at a time from word boundaries of the source, then the last pixel
// where one is left. Each block of four words goes one of four ways:
//
// | run      | the two sides' places in words | a block                              | code bytes |
// |----------|--------------------------------|--------------------------------------|------------|
// | straight | the same                       | a load-multiple, a store-multiple    |          4 |
// | reversed | the same                       | four loads, last word first, each    |         18 |
// |          |                                | word's halves turned by a rotation,  |            |
// |          |                                | a store-multiple                     |            |
// | straight | different                      | a load-multiple, each word's two     |         26 |
// |          |                                | pixels stored one by one             |            |
// | reversed | different                      | the same, the last word first, from  |         28 |
// |          |                                | a source pointer stepped back        |            |
//
// Where the places differ, merging the halves of two source words into each
// destination word would take two shifts and an or a word, as Thumb-1 has
// no shifted operands, and the pixel carried from word to word and a spare
// register would leave three words to a store-multiple: more instructions
// than a shift and two stores a word. Every kind stores in address order,
// so that a write buffer merges the stores of a line into one transfer.
//
// Each loop turn moves four blocks, written out and entered at the block
// that leaves whole turns, a pointer moved by the blocks skipped where the
// moves take offsets from it; one or three words before the blocks leave
// whole blocks. The loop stops at the end of dst's words, kept in r8. The
// run takes every low register but r7, which a frame pointer may hold, and
// the reversed kinds keep the count in ip while their blocks take its
// register.
// Addresses are integers here, so that a moved pointer need not point into
// a buffer. The local labels: 1 to 3 within a kind of words, 4 to 6 around
// them.

// Bytes of destination a turn moves: four blocks of four words.
constexpr std::uintptr_t kTurnBytes = 64;

// r8 the end of dst's words; then a word alone where their count is odd,
// and two where its bit 1 is set (`one`, `two`), so that whole blocks are
// left. %[count] counts pixels.
#define ZR_T1_FIRST_WORDS(one, two)                                                                                  \
    "lsr r3, %[count], #1\n\t"                                                                                       \
    "lsl r3, r3, #2\n\t"                                                                                             \
    "add r3, %[to]\n\t"                                                                                              \
    "mov r8, r3\n\t"                                                                                                 \
    "lsr r3, %[count], #2\n\t"                                                                                       \
    "bcc 2f\n\t"                                                                                                     \
    one                                                                                                              \
    "2:\n\t"                                                                                                         \
    "lsr r3, %[count], #3\n\t"                                                                                       \
    "bcc 3f\n\t"                                                                                                     \
    two                                                                                                              \
    "3:\n\t"
// The blocks the first turn skips in r3, and in r4 the address of the first
// block that runs, `bytes` bytes of code a block into the loop.
#define ZR_T1_ENTRY(bytes)                                                                                           \
    "lsr r3, %[count], #3\n\t"                                                                                       \
    "neg r3, r3\n\t"                                                                                                 \
    "lsl r3, r3, #30\n\t"                                                                                            \
    "lsr r3, r3, #30\n\t"                                                                                            \
    "mov r4, #" bytes "\n\t"                                                                                         \
    "mul r4, r3\n\t"                                                                                                 \
    "adr r5, 1f\n\t"                                                                                                 \
    "add r4, r5\n\t"
// The turns of the loop, from the entry in r4 on: its four blocks (`block`,
// which steps .Lzr_at, the offset of its first move from the pointer that
// takes offsets), and `step`, which moves that pointer to the next turn.
#define ZR_T1_TURNS(first, block, step)                                                                              \
    "mov pc, r4\n\t"                                                                                                 \
    ".align 2\n"                                                                                                     \
    "1:\n\t"                                                                                                         \
    ".set .Lzr_at, " first "\n\t"                                                                                    \
    ZR_TWICE(ZR_TWICE(block))                                                                                        \
    step                                                                                                             \
    "cmp %[to], r8\n\t"                                                                                              \
    "bne 1b\n\t"
// The last pixel where the count is odd, `offset` bytes from the source
// pointer, into the end of dst's words.
#define ZR_T1_LAST_PIXEL(offset)                                                                                     \
    "lsr r3, %[count], #1\n\t"                                                                                       \
    "bcc 6f\n\t"                                                                                                     \
    "ldrh r3, [%[from], #" offset "]\n\t"                                                                            \
    "strh r3, [%[to]]\n\t"

// Straight words at the same place in words: whole blocks by one
// store-multiple.
#define ZR_T1_WORDS                                                                                                  \
    ZR_T1_FIRST_WORDS(                                                                                               \
        "ldmia %[from]!, {r3}\n\t"                                                                                   \
        "stmia %[to]!, {r3}\n\t",                                                                                    \
        "ldmia %[from]!, {r3, r4}\n\t"                                                                               \
        "stmia %[to]!, {r3, r4}\n\t")                                                                                \
    ZR_T1_ENTRY("4")                                                                                                 \
    ZR_T1_TURNS("0",                                                                                                 \
        "ldmia %[from]!, {r3, r4, r5, r6}\n\t"                                                                       \
        "stmia %[to]!, {r3, r4, r5, r6}\n\t",                                                                        \
        "")                                                                                                          \
    ZR_T1_LAST_PIXEL("0")
// Reversed words at the same place, loaded at falling offsets from a
// source pointer a turn below the words' top: each word turned by a
// rotation of 16, in r6 for the first words and then in %[count].
#define ZR_T1_TURNED_WORDS                                                                                           \
    "mov ip, %[count]\n\t"                                                                                           \
    "mov r6, #16\n\t"                                                                                                \
    "sub %[from], %[turn]\n\t"                                                                                       \
    ZR_T1_FIRST_WORDS(                                                                                               \
        "ldr r3, [%[from], %[turn] - 4]\n\t"                                                                         \
        "ror r3, r6\n\t"                                                                                             \
        "stmia %[to]!, {r3}\n\t"                                                                                     \
        "sub %[from], #4\n\t",                                                                                       \
        "ldr r3, [%[from], %[turn] - 4]\n\t"                                                                         \
        "ldr r4, [%[from], %[turn] - 8]\n\t"                                                                         \
        "ror r3, r6\n\t"                                                                                             \
        "ror r4, r6\n\t"                                                                                             \
        "stmia %[to]!, {r3, r4}\n\t"                                                                                 \
        "sub %[from], #8\n\t")                                                                                       \
    ZR_T1_ENTRY("18")                                                                                                \
    "lsl r5, r3, #4\n\t"                                                                                             \
    "add %[from], r5\n\t"                                                                                            \
    "mov %[count], #16\n\t"                                                                                          \
    ZR_T1_TURNS("%c[turn]",                                                                                          \
        "ldr r3, [%[from], #.Lzr_at - 4]\n\t"                                                                        \
        "ldr r4, [%[from], #.Lzr_at - 8]\n\t"                                                                        \
        "ldr r5, [%[from], #.Lzr_at - 12]\n\t"                                                                       \
        "ldr r6, [%[from], #.Lzr_at - 16]\n\t"                                                                       \
        "ror r3, %[count]\n\t"                                                                                       \
        "ror r4, %[count]\n\t"                                                                                       \
        "ror r5, %[count]\n\t"                                                                                       \
        "ror r6, %[count]\n\t"                                                                                       \
        "stmia %[to]!, {r3, r4, r5, r6}\n\t"                                                                         \
        ".set .Lzr_at, .Lzr_at - 16\n\t",                                                                            \
        "sub %[from], %[turn]\n\t")                                                                                  \
    "mov %[count], ip\n\t"                                                                                           \
    ZR_T1_LAST_PIXEL("%c[turn] - 2")
// A straight source word's two pixels in `reg`, stored one by one `n` bytes
// from .Lzr_at.
#define ZR_T1_SPLIT_WORD(reg, n)                                                                                     \
    "strh " reg ", [%[to], #.Lzr_at + " n "]\n\t"                                                                    \
    "lsr " reg ", " reg ", #16\n\t"                                                                                  \
    "strh " reg ", [%[to], #.Lzr_at + " n " + 2]\n\t"
// Straight words at the other place, pixel by pixel, from a load-multiple.
#define ZR_T1_SPLIT_WORDS                                                                                            \
    ".set .Lzr_at, 0\n\t"                                                                                            \
    ZR_T1_FIRST_WORDS(                                                                                               \
        "ldmia %[from]!, {r3}\n\t"                                                                                   \
        ZR_T1_SPLIT_WORD("r3", "0")                                                                                  \
        "add %[to], #4\n\t",                                                                                         \
        "ldmia %[from]!, {r3, r4}\n\t"                                                                               \
        ZR_T1_SPLIT_WORD("r3", "0")                                                                                  \
        ZR_T1_SPLIT_WORD("r4", "4")                                                                                  \
        "add %[to], #8\n\t")                                                                                         \
    ZR_T1_ENTRY("26")                                                                                                \
    "lsl r5, r3, #4\n\t"                                                                                             \
    "sub %[to], r5\n\t"                                                                                              \
    ZR_T1_TURNS("0",                                                                                                 \
        "ldmia %[from]!, {r3, r4, r5, r6}\n\t"                                                                       \
        ZR_T1_SPLIT_WORD("r3", "0")                                                                                  \
        ZR_T1_SPLIT_WORD("r4", "4")                                                                                  \
        ZR_T1_SPLIT_WORD("r5", "8")                                                                                  \
        ZR_T1_SPLIT_WORD("r6", "12")                                                                                 \
        ".set .Lzr_at, .Lzr_at + 16\n\t",                                                                            \
        "add %[to], %[turn]\n\t")                                                                                    \
    ZR_T1_LAST_PIXEL("0")
// A reversed source word's two pixels in `reg`, its higher-addressed one
// first, through `high`, stored `n` bytes from .Lzr_at.
#define ZR_T1_SPLIT_TURNED_WORD(reg, high, n)                                                                        \
    "lsr " high ", " reg ", #16\n\t"                                                                                 \
    "strh " high ", [%[to], #.Lzr_at + " n "]\n\t"                                                                   \
    "strh " reg ", [%[to], #.Lzr_at + " n " + 2]\n\t"
// Reversed words at the other place, pixel by pixel: each block by a
// load-multiple from a source pointer a block below the words' top, then
// stepped down to the next block; the higher pixels through r5 for the
// first words and then through %[count].
#define ZR_T1_SPLIT_TURNED_WORDS                                                                                     \
    "mov ip, %[count]\n\t"                                                                                           \
    "sub %[from], #16\n\t"                                                                                           \
    ".set .Lzr_at, 0\n\t"                                                                                            \
    ZR_T1_FIRST_WORDS(                                                                                               \
        "ldr r3, [%[from], #12]\n\t"                                                                                 \
        ZR_T1_SPLIT_TURNED_WORD("r3", "r5", "0")                                                                     \
        "sub %[from], #4\n\t"                                                                                        \
        "add %[to], #4\n\t",                                                                                         \
        "ldr r3, [%[from], #12]\n\t"                                                                                 \
        "ldr r4, [%[from], #8]\n\t"                                                                                  \
        ZR_T1_SPLIT_TURNED_WORD("r3", "r5", "0")                                                                     \
        ZR_T1_SPLIT_TURNED_WORD("r4", "r5", "4")                                                                     \
        "sub %[from], #8\n\t"                                                                                        \
        "add %[to], #8\n\t")                                                                                         \
    ZR_T1_ENTRY("28")                                                                                                \
    "lsl r5, r3, #4\n\t"                                                                                             \
    "sub %[to], r5\n\t"                                                                                              \
    ZR_T1_TURNS("0",                                                                                                 \
        "ldmia %[from]!, {r3, r4, r5, r6}\n\t"                                                                       \
        "sub %[from], #32\n\t"                                                                                       \
        ZR_T1_SPLIT_TURNED_WORD("r6", "%[count]", "0")                                                               \
        ZR_T1_SPLIT_TURNED_WORD("r5", "%[count]", "4")                                                               \
        ZR_T1_SPLIT_TURNED_WORD("r4", "%[count]", "8")                                                               \
        ZR_T1_SPLIT_TURNED_WORD("r3", "%[count]", "12")                                                              \
        ".set .Lzr_at, .Lzr_at + 16\n\t",                                                                            \
        "add %[to], %[turn]\n\t")                                                                                    \
    "mov %[count], ip\n\t"                                                                                           \
    ZR_T1_LAST_PIXEL("14")

// The first pixel where the source starts off a word boundary: straight,
// from the source pointer on; reversed, from the one before it.
#define ZR_T1_STRAIGHT_FIRST_PIXEL                                                                                   \
    "ldrh r4, [%[from]]\n\t"                                                                                         \
    "add %[from], #2\n\t"
#define ZR_T1_REVERSED_FIRST_PIXEL                                                                                   \
    "sub %[from], #2\n\t"                                                                                            \
    "ldrh r4, [%[from]]\n\t"
// A run: `first` where the source starts off a word boundary, then its
// words at the same place (`same`) where dst's lie at word boundaries too,
// or else at the other (`split`).
#define ZR_T1_RUN(first, same, split)                                                                                \
    asm volatile("lsl r3, %[from], #30\n\t"                                                                          \
                 "bpl 4f\n\t"                                                                                        \
                 first                                                                                               \
                 "strh r4, [%[to]]\n\t"                                                                              \
                 "add %[to], #2\n\t"                                                                                 \
                 "sub %[count], #1\n"                                                                                \
                 "4:\n\t"                                                                                            \
                 "lsl r3, %[to], #30\n\t"                                                                            \
                 "bmi 5f\n\t"                                                                                        \
                 same                                                                                                \
                 "b 6f\n"                                                                                            \
                 "5:\n\t"                                                                                            \
                 split                                                                                               \
                 "\n6:"                                                                                              \
                 : [to] "+l"(to), [from] "+l"(from), [count] "+l"(count)                                             \
                 : [turn] "n"(kTurnBytes)                                                                            \
                 : "r3", "r4", "r5", "r6", "r8", "ip", "cc", "memory")

// A run of kShortRun pixels or more: the loop takes a block at least.
template <bool Reversed> ZR_INLINE void copyRunInBlocks(Pixel16* dst, const Pixel16* src, std::uint32_t count)
{
    std::uintptr_t to = reinterpret_cast<std::uintptr_t>(dst);
    std::uintptr_t from = reinterpret_cast<std::uintptr_t>(src);
    if constexpr (Reversed)
        ZR_T1_RUN(ZR_T1_REVERSED_FIRST_PIXEL, ZR_T1_TURNED_WORDS, ZR_T1_SPLIT_TURNED_WORDS);
    else
        ZR_T1_RUN(ZR_T1_STRAIGHT_FIRST_PIXEL, ZR_T1_WORDS, ZR_T1_SPLIT_WORDS);
}
#undef ZR_T1_RUN
#undef ZR_T1_REVERSED_FIRST_PIXEL
#undef ZR_T1_STRAIGHT_FIRST_PIXEL
#undef ZR_T1_SPLIT_TURNED_WORDS
#undef ZR_T1_SPLIT_TURNED_WORD
#undef ZR_T1_SPLIT_WORDS
#undef ZR_T1_SPLIT_WORD
#undef ZR_T1_TURNED_WORDS
#undef ZR_T1_WORDS
#undef ZR_T1_LAST_PIXEL
#undef ZR_T1_TURNS
#undef ZR_T1_ENTRY
#undef ZR_T1_FIRST_WORDS

// Rows of kShortRun pixels or more, or packed rows as one run, which a
// short one takes as a short row.
template <bool Reversed>
ZR_INLINE void copyRowsInBlocks(
    Pixel16* dst, Stride dstPitch, const Pixel16* src, Stride srcStep, std::uint32_t width, std::uint32_t height)
{
    if (dstPitch == Stride(width) && srcStep == (Reversed ? -Stride(width) : Stride(width))) {
        width *= height;
        height = 1;
        if (width < kShortRun) {
            copyShortRows<Reversed>(dst, dstPitch, src, srcStep, width, 1);
            return;
        }
    }
    for (; height != 0; --height, dst += dstPitch, src += srcStep)
        copyRunInBlocks<Reversed>(dst, src, width);
}
#endif

// Rows of kShortRun pixels or more, or packed ones: as runs, through their
// AVX2 build where the processor has AVX2, reversed ones through their SSSE3
// build where there is one and the processor has SSSE3; in Thumb-1, in
// blocks of words in assembly.
template <bool Reversed>
__attribute__((noinline)) void copyLongRows(
    Pixel16* dst, Stride dstPitch, const Pixel16* src, Stride srcStep, std::uint32_t width, std::uint32_t height)
{
#if defined(__SSE2__)
    if (__builtin_cpu_supports("avx2")) {
        copyRowsAsRunsAvx2<Reversed>(dst, dstPitch, src, srcStep, width, height);
        return;
    }
#endif
#if ZR_SSSE3_REVERSED_ROWS
    if (Reversed && __builtin_cpu_supports("ssse3")) {
        copyRowsAsReversedRunsSsse3(dst, dstPitch, src, srcStep, width, height);
        return;
    }
#endif
#if ZR_THUMB1_RUNS
    copyRowsInBlocks<Reversed>(dst, dstPitch, src, srcStep, width, height);
#else
    copyRowsAsRuns<Reversed, false>(dst, dstPitch, src, srcStep, width, height);
#endif
}

// `height` rows of `width` pixels, rows `srcPitch` apart in the source, to
// dst, straight or reversed (the last source row, right to left, into the
// first destination row): short rows apart from the others, as chunks of
// pixels without the set-up of the longer runs' moves. Inlined into its
// callers, so that a small rectangle's call goes straight from there to its
// rows.
template <bool Reversed>
ZR_INLINE void copyRows(Pixel16* dst, Stride dstPitch, const Pixel16* src, Stride srcPitch, std::uint32_t width,
    std::uint32_t height)
{
    if (width == 0 || height == 0)
        return;
    if (copiedSinglePixel(dst, src, width, height))
        return;
    if (Reversed)
        src += srcPitch * Stride(height - 1) + Stride(width);
    const Stride srcStep = Reversed ? -srcPitch : srcPitch;
    if (width < kShortRun && (dstPitch != Stride(width) || srcPitch != Stride(width)))
        copyShortRows<Reversed>(dst, dstPitch, src, srcStep, width, height);
    else
        copyLongRows<Reversed>(dst, dstPitch, src, srcStep, width, height);
}

}   // namespace
