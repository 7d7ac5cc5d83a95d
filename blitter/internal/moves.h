#pragma once

// Moves of pixels, the bottom layer of zrBlitter.cpp, which alone includes
// the headers of this folder: one pixel at a time, two as a 32-bit word on
// every target and either byte order, eight as a 128-bit vector where the
// target has one (SSE2, NEON), and on NEON sixteen as four 64-bit registers,
// through GCC-style generic vectors.

#include "attributes.h"
#include "zrBlitter.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#if defined(__SSE2__) || defined(__ARM_NEON)
#define ZR_VECTOR_MOVES 1
#else
#define ZR_VECTOR_MOVES 0
#endif

#if defined(__ARM_NEON)
constexpr bool kNeon = true;
#else
constexpr bool kNeon = false;
#endif

// Thumb-1 (ARMv4T to ARMv6-M in Thumb state): eight low registers, two-operand
// arithmetic, no shifted operands.
#if defined(__thumb__) && !defined(__thumb2__)
#define ZR_THUMB1 1
#else
#define ZR_THUMB1 0
#endif
constexpr bool kThumb1 = ZR_THUMB1;

// The text of inline assembly written out sixteen or thirty-two times. In
// Thumb-1, code repeated by the assembler's .rept would hide its length
// from GCC, which counts the statements of inline assembly to tell whether a
// conditional branch reaches over it (256 bytes there).
#define ZR_TWICE(text) text text
#define ZR_SIXTEEN_TIMES(text) ZR_TWICE(ZR_TWICE(ZR_TWICE(ZR_TWICE(text))))
#define ZR_THIRTY_TWO_TIMES(text) ZR_TWICE(ZR_SIXTEEN_TIMES(text))

// 32-bit ARM code, as ARMv4T and ARMv5TE builds run it by default: every
// load and store can step its pointer by a register.
#if defined(__arm__) && !defined(__thumb__)
#define ZR_ARM_STATE 1
#else
#define ZR_ARM_STATE 0
#endif

// Thumb code for a core that runs ARM code too (ARMv4T to ARMv7-A, not the
// Cortex-M): the kernels that move a pixel at a time are built as ARM code
// (ZR_ARM_CODE), where each load and store steps its pointer by a register
// and a pixel takes two instructions rather than three. Calls into them
// switch state as any call between ARM and Thumb code does.
#if defined(__thumb__) && defined(__ARM_ARCH_ISA_ARM)
#define ZR_THUMB_ON_ARM 1
#define ZR_ARM_CODE __attribute__((target("arm")))
#else
#define ZR_THUMB_ON_ARM 0
#define ZR_ARM_CODE
#endif

// Thumb-2 code on little-endian cores that load words at any even address
// (ARMv7-A and ARMv7-M in Thumb state): the 2 x 2 word squares go by strips
// in assembly, where the build optimises: unoptimised, GCC keeps too few
// registers free for them.
#if defined(__thumb2__) && defined(__ARMEL__) && defined(__ARM_FEATURE_UNALIGNED) && defined(__OPTIMIZE__)
#define ZR_THUMB2_WORD_STRIPS 1
#else
#define ZR_THUMB2_WORD_STRIPS 0
#endif

#if defined(__OPTIMIZE_SIZE__)
constexpr bool kOptimizedForSize = true;
#else
constexpr bool kOptimizedForSize = false;
#endif

#if defined(__SSSE3__)
constexpr bool kSsse3 = true;
#else
constexpr bool kSsse3 = false;
#endif


namespace {

using Stride = std::ptrdiff_t;

// The pixel index of an address: its parity tells whether the pixel starts a
// 4-byte word.
std::uintptr_t pixelIndex(const Pixel16* p)
{
    return reinterpret_cast<std::uintptr_t>(p) / sizeof(Pixel16);
}

// Whether a block, or the rows of a copy, are one pixel, and then that pixel
// copied: turned or not, a single pixel is itself, and needs none of the
// set-up of a row's moves.
ZR_INLINE bool copiedSinglePixel(Pixel16* dst, const Pixel16* src, std::uint32_t width, std::uint32_t height)
{
    if (width != 1 || height != 1)
        return false;
    dst[0] = src[0];
    return true;
}

// Loops step offsets from a base pointer and form a pointer only to pixels
// they move, so that none ever points outside the caller's buffers.

// Calls f(0), f(1), ... f(N - 1), written out, at every optimisation level;
// each argument is a compile-time constant.
template <typename F, std::size_t... I> ZR_INLINE void unrolled([[maybe_unused]] F f, std::index_sequence<I...>)
{
    (f(std::integral_constant<std::size_t, I> {}), ...);
}

// Keeps the compiler from moving memory accesses across it; it emits no
// instruction. Stores that must reach a write buffer in address order are
// separated by it: such a buffer merges a store only into a run it
// continues.
ZR_INLINE void keepOrder()
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Hides where `p` points from the compiler, which then keeps it as it is
// instead of deriving it from other values; it emits no instruction.
template <typename T> ZR_INLINE void launder(T*& p)
{
    asm("" : "+r"(p));
}

// ---------------------------------------------------------------------------
// Two pixels as one 32-bit word.

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Whether the core loads and stores a word at any even address, as ARMv6
// and later do (but for ARMv6-M) and x86 does. Cores before ARMv6 fault on
// a word off a multiple of four bytes, or rotate it.
#if defined(__ARM_FEATURE_UNALIGNED) || defined(__i386__) || defined(__x86_64__)
#define ZR_UNALIGNED_WORDS 1
#else
#define ZR_UNALIGNED_WORDS 0
#endif
constexpr bool kUnalignedWords = ZR_UNALIGNED_WORDS;

// Two pixels as one word at a 4-byte boundary, or with AnyPixel, at any
// pixel, which only cores with kUnalignedWords take. The compiler emits a
// single load or store either way, but combines fewer of the latter.
typedef std::uint32_t PixelPair __attribute__((may_alias));
typedef std::uint32_t PixelPairAnywhere __attribute__((may_alias, aligned(2)));

template <bool AnyPixel = false> ZR_INLINE std::uint32_t loadPair(const Pixel16* p)
{
    if constexpr (AnyPixel)
        return *reinterpret_cast<const PixelPairAnywhere*>(p);
    return *reinterpret_cast<const PixelPair*>(p);
}
template <bool AnyPixel = false> ZR_INLINE void storePair(Pixel16* p, std::uint32_t pair)
{
    if constexpr (AnyPixel)
        *reinterpret_cast<PixelPairAnywhere*>(p) = pair;
    else
        *reinterpret_cast<PixelPair*>(p) = pair;
}

// Sixteen pixels at a 4-byte boundary, moved as one aggregate: a
// load-multiple and a store-multiple on ARM.
struct PixelBlock16 {
    std::uint32_t pairs[8];
} __attribute__((may_alias));

ZR_INLINE void copyBlock16(Pixel16* dst, const Pixel16* src)
{
    *reinterpret_cast<PixelBlock16*>(dst) = *reinterpret_cast<const PixelBlock16*>(src);
}

// Swaps the two pixels of a pair, on either byte order.
ZR_INLINE std::uint32_t swapped(std::uint32_t pair)
{
    return pair >> 16 | pair << 16;
}

// Exchanges the high half of `high` with the low half of `low`. Before
// ARMv6 (no halfword extension) the exchange is kept in shifts: GCC would
// turn `t >> 16` into a mask of the low half, a constant that ARMv5 cannot
// encode, loaded from memory into a register of its own by every band.
ZR_INLINE void exchangeHalves(std::uint32_t& high, std::uint32_t& low)
{
    std::uint32_t t = (low ^ high >> 16) << 16;
#if defined(__arm__) && __ARM_ARCH < 6
    asm("" : "+r"(t));
#endif
    high ^= t;
    low ^= t >> 16;
}

// Transposes a 2 x 2 square: `upper` holds pixels (p, q) of one row and
// `lower` pixels (r, s) of the next, in memory order; afterwards they hold
// (p, r) and (q, s). The pixel at the higher address of `upper` trades
// places with the pixel at the lower address of `lower`, which is the high
// half of `upper` on a little-endian target and its low half on a big-endian
// one.
ZR_INLINE void transposePairs(std::uint32_t& upper, std::uint32_t& lower)
{
    if (kLittleEndian)
        exchangeHalves(upper, lower);
    else
        exchangeHalves(lower, upper);
}

#if ZR_VECTOR_MOVES
// ---------------------------------------------------------------------------
// Eight pixels as one 128-bit vector.

// Loads and stores through it may be unaligned and may alias plain pixels.
typedef Pixel16 Pixels8 __attribute__((vector_size(16), aligned(2), may_alias));
typedef std::uint16_t Lanes8 __attribute__((vector_size(16)));

ZR_INLINE Pixels8 load8(const Pixel16* p)
{
    return *reinterpret_cast<const Pixels8*>(p);
}
ZR_INLINE void store8(Pixel16* p, Pixels8 v)
{
    *reinterpret_cast<Pixels8*>(p) = v;
}

#if defined(__SSE2__)
// Eight pixels stored around the caches, at a 16-byte boundary; stores so
// made reach memory in no set order, until finishStreaming.
ZR_INLINE void streamVector(Pixel16* p, Pixels8 v)
{
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), __m128i(v));
}
ZR_INLINE void finishStreaming()
{
    _mm_sfence();
}

// x86 with AVX2, as most x86-64 processors since 2013 have, where the build
// promises only SSE2: the functions marked ZR_AVX2 are built for AVX2 and
// called only where the processor has it (see walk.h). Sixteen pixels as one
// 256-bit vector, its two 128-bit lanes eight pixels each.
#define ZR_AVX2 __attribute__((target("avx2")))

ZR_INLINE ZR_AVX2 __m256i load16(const Pixel16* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
ZR_INLINE ZR_AVX2 void store16(Pixel16* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Row k of two squares side by side, in the lanes of `v`, into destination
// rows k and k + 8.
ZR_INLINE ZR_AVX2 void storeLanes(Pixel16* dst, Stride dstStride, Stride k, __m256i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k * dstStride), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (k + 8) * dstStride), _mm256_extracti128_si256(v, 1));
}

// Two 8 x 8 squares side by side, source columns 0 to 7 and 8 to 15 of
// eight rows, transposed into destination rows 0 to 7 and 8 to 15: the
// three rounds of interleaving of transposeRows, each in both lanes at once,
// then each destination row a lane.
ZR_INLINE ZR_AVX2 void transposeSquaresSideBySide(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
{
    const __m256i r0 = load16(src), r1 = load16(src + srcStride), r2 = load16(src + 2 * srcStride),
                  r3 = load16(src + 3 * srcStride), r4 = load16(src + 4 * srcStride),
                  r5 = load16(src + 5 * srcStride), r6 = load16(src + 6 * srcStride),
                  r7 = load16(src + 7 * srcStride);
    const __m256i a0 = _mm256_unpacklo_epi16(r0, r1), a1 = _mm256_unpackhi_epi16(r0, r1);
    const __m256i a2 = _mm256_unpacklo_epi16(r2, r3), a3 = _mm256_unpackhi_epi16(r2, r3);
    const __m256i a4 = _mm256_unpacklo_epi16(r4, r5), a5 = _mm256_unpackhi_epi16(r4, r5);
    const __m256i a6 = _mm256_unpacklo_epi16(r6, r7), a7 = _mm256_unpackhi_epi16(r6, r7);
    const __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
    storeLanes(dst, dstStride, 0, _mm256_unpacklo_epi64(b0, b4));
    storeLanes(dst, dstStride, 1, _mm256_unpackhi_epi64(b0, b4));
    storeLanes(dst, dstStride, 2, _mm256_unpacklo_epi64(b1, b5));
    storeLanes(dst, dstStride, 3, _mm256_unpackhi_epi64(b1, b5));
    storeLanes(dst, dstStride, 4, _mm256_unpacklo_epi64(b2, b6));
    storeLanes(dst, dstStride, 5, _mm256_unpackhi_epi64(b2, b6));
    storeLanes(dst, dstStride, 6, _mm256_unpacklo_epi64(b3, b7));
    storeLanes(dst, dstStride, 7, _mm256_unpackhi_epi64(b3, b7));
}
#endif

// The lanes of a and b picked by index, 0-7 from a and 8-15 from b. GCC has
// __builtin_shuffle for it, clang (and GCC from 12 on) __builtin_shufflevector.
template <int... Lane> ZR_INLINE Pixels8 shuffled(Pixels8 a, Pixels8 b)
{
    static_assert(sizeof...(Lane) == 8, "eight lanes");
#if defined(__clang__)
    return __builtin_shufflevector(a, b, Lane...);
#else
    return __builtin_shuffle(a, b, Lanes8 {Lane...});
#endif
}

// Interleaves the low or the high halves of two vectors, pixel by pixel.
ZR_INLINE void interleave(Pixels8& a, Pixels8& b)
{
    const Pixels8 low = shuffled<0, 8, 1, 9, 2, 10, 3, 11>(a, b);
    b = shuffled<4, 12, 5, 13, 6, 14, 7, 15>(a, b);
    a = low;
}

// The eight pixels last first. Without SSSE3, the pixels of each half
// reversed, then the halves swapped: moves that every vector unit has,
// where a general eight-way shuffle may fall apart (GCC builds it for SSE2
// from single-pixel inserts). With SSSE3, the general shuffle, which is one
// byte shuffle there; OneShuffle says that the function it is inlined into
// is built for SSSE3 while the rest of the module is not.
template <bool OneShuffle = false> ZR_INLINE Pixels8 reversed(Pixels8 v)
{
    if constexpr (OneShuffle || kSsse3)
        return shuffled<7, 6, 5, 4, 3, 2, 1, 0>(v, v);
    const Pixels8 halves = shuffled<3, 2, 1, 0, 7, 6, 5, 4>(v, v);
    return shuffled<4, 5, 6, 7, 0, 1, 2, 3>(halves, halves);
}

// Eight rows of eight pixels in vector registers.
struct Rows8 {
    Pixels8 r0, r1, r2, r3, r4, r5, r6, r7;
};

// Whether a square steps its row pointers one row at a time, hidden from
// the compiler: on ARM, where GCC would otherwise work out every row's
// address ahead and, at -Os, keep them on the stack, reloading one for
// each row it moves. x86 addresses base + index x scale itself.
#if defined(__arm__)
constexpr bool kSteppedRows = true;
#else
constexpr bool kSteppedRows = false;
#endif

// `row` moved on by `stride` pixels, and the row it then points to.
template <typename T> ZR_INLINE T* stepRow(T*& row, Stride stride)
{
    row += stride;
    if constexpr (kSteppedRows)
        launder(row);
    return row;
}

ZR_INLINE Rows8 loadRows(const Pixel16* src, Stride srcStride)
{
    const Pixel16* row = src;
    Rows8 r;
    r.r0 = load8(row);
    r.r1 = load8(stepRow(row, srcStride));
    r.r2 = load8(stepRow(row, srcStride));
    r.r3 = load8(stepRow(row, srcStride));
    r.r4 = load8(stepRow(row, srcStride));
    r.r5 = load8(stepRow(row, srcStride));
    r.r6 = load8(stepRow(row, srcStride));
    r.r7 = load8(stepRow(row, srcStride));
    return r;
}

// Transposes the 8 x 8 pixels: three rounds of pairing row i with row i + 4
// and interleaving them (a perfect shuffle). Written out in full: at -O2 a
// loop over an array of vectors would keep them on the stack instead of in
// registers.
ZR_INLINE void transposeRows(Rows8& r)
{
    interleave(r.r0, r.r4);
    interleave(r.r1, r.r5);
    interleave(r.r2, r.r6);
    interleave(r.r3, r.r7);   // rows in the order r0 r4 r1 r5 r2 r6 r3 r7
    interleave(r.r0, r.r2);
    interleave(r.r4, r.r6);
    interleave(r.r1, r.r3);
    interleave(r.r5, r.r7);   // r0 r2 r4 r6 r1 r3 r5 r7
    interleave(r.r0, r.r1);
    interleave(r.r2, r.r3);
    interleave(r.r4, r.r5);
    interleave(r.r6, r.r7);   // r0 r1 r2 r3 r4 r5 r6 r7
}

// Row K of `r`, K a compile-time constant.
template <std::size_t K> ZR_INLINE Pixels8 rowOf(const Rows8& r)
{
    static_assert(K < 8, "eight rows");
    if constexpr (K == 0)
        return r.r0;
    else if constexpr (K == 1)
        return r.r1;
    else if constexpr (K == 2)
        return r.r2;
    else if constexpr (K == 3)
        return r.r3;
    else if constexpr (K == 4)
        return r.r4;
    else if constexpr (K == 5)
        return r.r5;
    else if constexpr (K == 6)
        return r.r6;
    else
        return r.r7;
}

// Rows [First, First + Count) of `r` to dst + k * dstStride.
template <std::size_t First, std::size_t Count>
ZR_INLINE void storeRows(Pixel16* dst, Stride dstStride, const Rows8& r)
{
    dst += Stride(First) * dstStride;
    unrolled(
        [&](auto k) ZR_INLINE_LAMBDA {
            if (k != 0)
                stepRow(dst, dstStride);
            store8(dst, rowOf<First + k>(r));
        },
        std::make_index_sequence<Count>());
}

// Four pixels at any alignment, moved straight or last first (copyQuad),
// and, on x86, a 4 x 4 square of them transposed (transposeSquare4; NEON's
// is in assembly, in squares.h). On NEON four pixels are one 64-bit
// register; on x86, where GCC builds shuffles of 64-bit vectors from
// single pixels, the rows go two by two into 128-bit registers instead.
#if defined(__ARM_NEON)
typedef Pixel16 PixelsAnywhere4 __attribute__((vector_size(8), aligned(2), may_alias));
typedef std::uint16_t Lanes4Of16 __attribute__((vector_size(8)));

template <int... Lane> ZR_INLINE PixelsAnywhere4 shuffled4(PixelsAnywhere4 a, PixelsAnywhere4 b)
{
#if defined(__clang__)
    return __builtin_shufflevector(a, b, Lane...);
#else
    return __builtin_shuffle(a, b, Lanes4Of16 {Lane...});
#endif
}

// Four pixels at any alignment, straight or last first.
template <bool Reversed> ZR_INLINE void copyQuad(Pixel16* dst, const Pixel16* src)
{
    const PixelsAnywhere4 v = *reinterpret_cast<const PixelsAnywhere4*>(src);
    *reinterpret_cast<PixelsAnywhere4*>(dst) = Reversed ? shuffled4<3, 2, 1, 0>(v, v) : v;
}
#else
typedef std::uint64_t Quad __attribute__((aligned(2), may_alias));   // four pixels at any alignment
typedef std::uint64_t Quads2 __attribute__((vector_size(16)));
typedef std::uint32_t Pairs4 __attribute__((vector_size(16)));

ZR_INLINE void transposeSquare4(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
{
    const auto row = [&](Stride k)
        ZR_INLINE_LAMBDA { return Pixels8(Quads2 {*reinterpret_cast<const Quad*>(src + k * srcStride), 0}); };
    const Pixels8 t0 = shuffled<0, 8, 1, 9, 2, 10, 3, 11>(row(0), row(1));
    const Pixels8 t1 = shuffled<0, 8, 1, 9, 2, 10, 3, 11>(row(2), row(3));
#if defined(__clang__)
    const Quads2 u0 = Quads2(__builtin_shufflevector(Pairs4(t0), Pairs4(t1), 0, 4, 1, 5));
    const Quads2 u1 = Quads2(__builtin_shufflevector(Pairs4(t0), Pairs4(t1), 2, 6, 3, 7));
#else
    const Quads2 u0 = Quads2(__builtin_shuffle(Pairs4(t0), Pairs4(t1), Pairs4 {0, 4, 1, 5}));
    const Quads2 u1 = Quads2(__builtin_shuffle(Pairs4(t0), Pairs4(t1), Pairs4 {2, 6, 3, 7}));
#endif
    *reinterpret_cast<Quad*>(dst) = u0[0];
    *reinterpret_cast<Quad*>(dst + dstStride) = u0[1];
    *reinterpret_cast<Quad*>(dst + 2 * dstStride) = u1[0];
    *reinterpret_cast<Quad*>(dst + 3 * dstStride) = u1[1];
}

// Four pixels at any alignment, straight or last first: reversed in the low
// half of a vector.
template <bool Reversed> ZR_INLINE void copyQuad(Pixel16* dst, const Pixel16* src)
{
    const Quad quad = *reinterpret_cast<const Quad*>(src);
    if constexpr (Reversed)
        *reinterpret_cast<Quad*>(dst)
            = Quads2(shuffled<3, 2, 1, 0, 4, 5, 6, 7>(Pixels8(Quads2 {quad, 0}), Pixels8 {}))[0];
    else
        *reinterpret_cast<Quad*>(dst) = quad;
}
#endif
#endif

// ---------------------------------------------------------------------------
// A line of 64 bytes moved whole into one at a multiple of 64 bytes: 32
// pixels in as few instructions as the target has, from a source at a word
// boundary, or with vectors at any pixel. On ARM without vectors
// GCC moves an aggregate four registers at a time with an instruction
// between each pair of moves, so the moves are written out, eight registers
// at a time (four in Thumb-1, whose moves reach only the low registers).

// Returns the end of the line in `dst`.
ZR_INLINE Pixel16* copyLine64(Pixel16* dst, const Pixel16* src)
{
#if ZR_VECTOR_MOVES
    unrolled([&](auto i) ZR_INLINE_LAMBDA { store8(dst + 8 * i, load8(src + 8 * i)); },
        std::make_index_sequence<4>());
    return dst + 32;
#elif defined(__arm__) && ZR_THUMB1
    asm volatile("ldmia %[from]!, {r3, r4, r5, r6}\n\t"
                 "stmia %[to]!, {r3, r4, r5, r6}\n\t"
                 "ldmia %[from]!, {r3, r4, r5, r6}\n\t"
                 "stmia %[to]!, {r3, r4, r5, r6}\n\t"
                 "ldmia %[from]!, {r3, r4, r5, r6}\n\t"
                 "stmia %[to]!, {r3, r4, r5, r6}\n\t"
                 "ldmia %[from]!, {r3, r4, r5, r6}\n\t"
                 "stmia %[to]!, {r3, r4, r5, r6}"
                 : [from] "+l"(src), [to] "+l"(dst)
                 :
                 : "r3", "r4", "r5", "r6", "memory");
    return dst;
#elif defined(__arm__)
    asm volatile("ldmia %[from]!, {r3, r4, r5, r6, r8, r10, ip, lr}\n\t"
                 "stmia %[to]!, {r3, r4, r5, r6, r8, r10, ip, lr}\n\t"
                 "ldmia %[from], {r3, r4, r5, r6, r8, r10, ip, lr}\n\t"
                 "stmia %[to]!, {r3, r4, r5, r6, r8, r10, ip, lr}"
                 : [from] "+r"(src), [to] "+r"(dst)
                 :
                 : "r3", "r4", "r5", "r6", "r8", "r10", "ip", "lr", "memory");
    return dst;
#else
    copyBlock16(dst, src);
    copyBlock16(dst + 16, src + 16);
    return dst + 32;
#endif
}

// `rows` such lines, `srcStride` pixels apart in the source and packed in
// `dst`, which is at a multiple of 64 bytes. On NEON a loop written out,
// which steps the source by its pitch with the load of a line's second
// half. The stores are four registers each, with their alignment said,
// where a store-multiple of a line's eight registers is slower on
// out-of-order cores.
inline void copyLines64(Pixel16* dst, const Pixel16* src, Stride srcStride, std::uint32_t rows)
{
#if defined(__ARM_NEON)
    // Two lines per turn of the loop, after one on its own where `rows` is
    // odd.
    const Stride step = (srcStride - 16) * Stride(sizeof(Pixel16));
    asm volatile("tst %[rows], #1\n\t"
                 "beq 2f\n\t"
                 "vld1.64 {d16-d19}, [%[src]]!\n\t"
                 "vld1.64 {d20-d23}, [%[src]], %[step]\n\t"
                 "vst1.64 {d16-d19}, [%[dst] :128]!\n\t"
                 "vst1.64 {d20-d23}, [%[dst] :128]!\n\t"
                 "subs %[rows], %[rows], #1\n\t"
                 "beq 3f\n"
                 "2:\n\t"
                 "vld1.64 {d16-d19}, [%[src]]!\n\t"
                 "vld1.64 {d20-d23}, [%[src]], %[step]\n\t"
                 "vld1.64 {d24-d27}, [%[src]]!\n\t"
                 "vld1.64 {d28-d31}, [%[src]], %[step]\n\t"
                 "vst1.64 {d16-d19}, [%[dst] :128]!\n\t"
                 "vst1.64 {d20-d23}, [%[dst] :128]!\n\t"
                 "vst1.64 {d24-d27}, [%[dst] :128]!\n\t"
                 "vst1.64 {d28-d31}, [%[dst] :128]!\n\t"
                 "subs %[rows], %[rows], #2\n\t"
                 "bne 2b\n"
                 "3:"
                 : [src] "+r"(src), [dst] "+r"(dst), [rows] "+r"(rows)
                 : [step] "r"(step)
                 : "d16", "d17", "d18", "d19", "d20", "d21", "d22", "d23", "d24", "d25", "d26", "d27", "d28",
                 "d29", "d30", "d31", "cc", "memory");
#else
    for (const Pixel16* const end = dst + Stride(rows) * 32; dst != end; src += srcStride)
        dst = copyLine64(dst, src);
#endif
}

}   // namespace
