#pragma once

// Squares, the kernels of the transpose: each kind moves a fixed block of
// source columns and rows into place through registers, a square at a time
// or, in assembly, a strip at a time, and says which columns and rows of a
// block its squares can take (its body). Which kinds a build has depends on
// its moves; the route (route.h) picks among them.

#include "moves.h"
#include "route.h"

namespace {

// A range [begin, end) of rows or columns.
struct Range {
    std::uint32_t begin, end;
};

// The pixels between rows `stride` pixels apart, either way.
constexpr std::uint32_t pixelsApart(Stride stride)
{
    return std::uint32_t(stride < 0 ? -stride : stride);
}

// How far from `base` the first pixel whose address is a multiple of `Unit`
// pixels lies. A constant unit keeps the arithmetic here and below to masks
// and shifts at every optimisation level: no call to a division helper.
template <std::uint32_t Unit> std::uint32_t firstAligned(const Pixel16* base)
{
    return std::uint32_t((Unit - pixelIndex(base) % Unit) % Unit);
}
// From pixel `first` of `count`, as many whole units of `Unit` pixels as fit.
template <std::uint32_t Unit> Range unitsFrom(std::uint32_t first, std::uint32_t count)
{
    if (count <= first)
        return {count, count};
    return {first, first + (count - first) / Unit * Unit};
}
// From the first of `count` pixels from `base` whose address is a multiple of
// `Unit` pixels, as many whole units as fit.
template <std::uint32_t Unit> Range alignedUnits(const Pixel16* base, std::uint32_t count)
{
    return unitsFrom<Unit>(firstAligned<Unit>(base), count);
}

// The places of a grid's squares of `Size` pixels along `length` pixels,
// `length` no less than `Size`: from 0 on, the last moved back to end at
// `length`, overlapping the one before it.
template <std::uint32_t Size, typename F> ZR_INLINE void forEachGridPlace(std::uint32_t length, F f)
{
    const std::uint32_t last = length - Size;
    for (std::uint32_t step = 0; step <= last + Size - 1; step += Size)
        f(step < last ? step : last);
}

// A kind moves a square of `kColumns` source columns by `kRows` source rows
// through registers (`square`), or, with `kStripsInAssembly`, whole strips
// of a band (`strips`) and, for vector squares, whole grids (`grid`). Its
// squares take the columns and rows of a block
// that `bodyColumns` and `bodyRows` pick; the rims around them go to single
// pixels, or with `kOverlappingRims` to squares that overlap their
// neighbours, writing some pixels twice. `kSquares` names it in a route.
//
// | kind              | square | moves                                                        |
// |-------------------|--------|--------------------------------------------------------------|
// | WordSquares       | 2 x 2  | words at word boundaries; in Thumb-2, strips in assembly     |
// | WordSquares-      | 2 x 2  | words at any even address; in Thumb-2, the same strips       |
// |   Anywhere        |        |                                                              |
// | HalfwordSquares   | 2 x 2  | pixels; before ARMv6, strips in assembly: ARM code, or       |
// |                   |        | Thumb-1 on the cores that run no ARM code                    |
// | QuadSquares       | 4 x 4  | four 64-bit vectors                                          |
// | SideBySideQuads   | 8 x 4  | two 4 x 4 squares in four 128-bit vectors, strips in         |
// |                   |        | assembly: rims of four rows (NEON)                           |
// | VectorSquares     | 8 x 8  | eight 128-bit vectors; with NEON, strips and grids in        |
// |                   |        | assembly, taking pairs where they can (neonGrid)             |
// | VectorSquarePairs | 8 x 16 | two vector squares, each destination row one store (NEON)    |

// 2 x 2 squares as pairs of words: two loads, the exchange of halves and two
// stores for four pixels. With both pitches even, a column that starts a
// source word does so in every row and a row that starts a destination
// word does so in every turned row, and the squares start there. With
// AnyPixel, where a pitch is odd, the core takes words at any even address
// and the squares start at the block's first pixel.
template <bool AnyPixel> struct WordSquaresAt {
    static constexpr Squares kSquares = AnyPixel ? Squares::wordsAnywhere : Squares::words;
    static constexpr std::uint32_t kColumns = 2;
    static constexpr std::uint32_t kRows = 2;
    static constexpr bool kOverlappingRims = false;
    static constexpr bool kStripsInAssembly = ZR_THUMB2_WORD_STRIPS;

    static Range bodyColumns(const Pixel16* src, std::uint32_t width)
    {
        return unitsFrom<2>(AnyPixel ? 0 : firstAligned<2>(src), width);
    }
    static Range bodyRows(const Pixel16* dst, std::uint32_t height)
    {
        return unitsFrom<2>(AnyPixel ? 0 : firstAligned<2>(dst), height);
    }

    // Source rows y and y + 1 into destination columns y and y + 1 of both
    // turned rows. Words at any pixel stay in core registers: where vector
    // moves are on, GCC would otherwise store pairs of them from a vector
    // register, with an instruction that faults off a multiple of four.
    ZR_INLINE static void square(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
    {
        std::uint32_t upper = loadPair<AnyPixel>(src), lower = loadPair<AnyPixel>(src + srcStride);
        transposePairs(upper, lower);
        if constexpr (AnyPixel && ZR_VECTOR_MOVES)
            asm("" : "+r"(upper), "+r"(lower));
        storePair<AnyPixel>(dst, upper);
        storePair<AnyPixel>(dst + dstStride, lower);
    }

    static void strips(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns,
        std::uint32_t squares);
};
using WordSquares = WordSquaresAt<false>;
using WordSquaresAnywhere = WordSquaresAt<true>;

// 2 x 2 squares as single pixels, at any address: four loads and four
// stores, as many instructions as a square of words takes on a core
// before ARMv6, and fewer in Thumb-1, which has no shifted operands for the
// exchange of halves. On those cores the strips are written in assembly,
// where every load steps the source pointer for nothing in ARM state and
// GCC spills the addresses of a strip's rows, and they serve every block,
// whatever its alignment.
struct HalfwordSquares {
    static constexpr Squares kSquares = Squares::halfwords;
    static constexpr std::uint32_t kColumns = 2;
    static constexpr std::uint32_t kRows = 2;
    static constexpr bool kOverlappingRims = false;
    static constexpr bool kStripsInAssembly = ZR_THUMB1 || (ZR_ARM_STATE && !kUnalignedWords);

    static Range bodyColumns(const Pixel16*, std::uint32_t width) { return unitsFrom<2>(0, width); }
    static Range bodyRows(const Pixel16*, std::uint32_t height) { return unitsFrom<2>(0, height); }

    ZR_INLINE static void square(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
    {
        const Pixel16 p = src[0], q = src[1], r = src[srcStride], s = src[srcStride + 1];
        dst[0] = p;
        dst[1] = r;
        dst[dstStride] = q;
        dst[dstStride + 1] = s;
    }

    static void strips(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns,
        std::uint32_t squares);
};

// The strips below are one sequence of kStripSquares squares written out,
// entered at the square that leaves the band's number of them: the
// destination pointers are moved back by the squares skipped, so that the
// offsets of the squares that run fall on the band's rows. One function then
// serves every band height, and each strip ends in a jump back to the entry.
constexpr std::uint32_t kStripSquares = 16;

#if ZR_THUMB1 && !ZR_THUMB_ON_ARM
// The strips of `columns` source columns by `squares` squares of rows, in
// Thumb-1 assembly, on the cores that run no ARM code (ARMv6-M): per square
// four loads, the lower row's at offsets held in registers, four stores at
// the square's offsets along both destination rows and, but for the last,
// one step of the source pointer, nine instructions in eighteen bytes; per
// strip the steps to the next one and the jump back to the entry. GCC keeps
// neither enough low registers free for this nor, at -Os, any high one: the
// code takes seven low registers, so that it builds with a frame pointer too
// (the end of the strips comes from memory), and keeps the five values that
// the loop only adds, compares or jumps to in ip, r8, r10, r11 and lr, which
// GCC saves around it (not r9, which some platforms reserve). Addresses are
// integers here, so that the moved-back pointers need not point into a
// buffer. GCC's divided syntax, as its inline assembly takes in Thumb-1. The
// squares are written out in the text (ZR_SIXTEEN_TIMES).
void HalfwordSquares::strips(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns, std::uint32_t squares)
{
    static_assert(kStripSquares == 16, "the squares written out");
    constexpr std::uintptr_t kPixel = sizeof(Pixel16);
    const std::uintptr_t skipped = kStripSquares - squares;
    const std::uintptr_t dstBytes = std::uintptr_t(dstStride) * kPixel;
    const std::uintptr_t rowBytes = std::uintptr_t(srcStride) * kPixel;
    // the destination pointers moved back by the squares skipped, the end with them
    std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dst) - 4 * skipped;
    std::uintptr_t d2 = d + dstBytes;
    std::uintptr_t s = reinterpret_cast<std::uintptr_t>(src);
    const std::uintptr_t end = d + columns * dstBytes;
    std::uintptr_t t = 2 * rowBytes;   // a square's rows
    std::uintptr_t t2 = 2 * kPixel - (squares - 1) * t;   // back up to the next strip
    std::uintptr_t next = 18 * skipped;   // bytes into the sequence
    asm volatile("mov ip, %[t]\n\t"
                 "mov r8, %[t2]\n\t"
                 "ldr %[t], %[end]\n\t"
                 "mov r10, %[t]\n\t"
                 "adr %[t2], 1f\n\t"
                 "add %[next], %[t2]\n\t"
                 "mov r11, %[next]\n\t"
                 // the second pixel of a lower row
                 "add %[next], %[rowBytes], #2\n\t"
                 // from one strip's destination rows to the next
                 "sub %[t], %[d2], %[d]\n\t"
                 "lsl %[t], %[t], #1\n\t"
                 "mov lr, %[t]\n\t"
                 "mov pc, r11\n\t"
                 ".align 2\n"
                 "1:\n\t"
                 ".set .Lzr_offset, 0\n\t"
                 ZR_SIXTEEN_TIMES("ldrh %[t], [%[s], #0]\n\t"
                                  "ldrh %[t2], [%[s], #2]\n\t"
                                  "strh %[t], [%[d], #.Lzr_offset]\n\t"
                                  "strh %[t2], [%[d2], #.Lzr_offset]\n\t"
                                  "ldrh %[t], [%[s], %[rowBytes]]\n\t"
                                  "ldrh %[t2], [%[s], %[next]]\n\t"
                                  "strh %[t], [%[d], #.Lzr_offset + 2]\n\t"
                                  "strh %[t2], [%[d2], #.Lzr_offset + 2]\n\t"
                                  ".set .Lzr_offset, .Lzr_offset + 4\n\t"
                                  ".if .Lzr_offset < 4 * %c[squares]\n\t"
                                  "add %[s], ip\n\t"
                                  ".endif\n\t")
                 "add %[s], r8\n\t"
                 "add %[d], lr\n\t"
                 "add %[d2], lr\n\t"
                 "cmp %[d], r10\n\t"
                 "beq 2f\n\t"
                 "mov pc, r11\n"
                 "2:"
                 : [d] "+l"(d), [d2] "+l"(d2), [s] "+l"(s), [t] "+l"(t), [t2] "+l"(t2), [next] "+l"(next)
                 : [rowBytes] "l"(rowBytes), [end] "m"(end), [squares] "n"(kStripSquares)
                 : "r8", "r10", "r11", "ip", "lr", "cc", "memory");
}
#elif ZR_ARM_STATE || ZR_THUMB1
// The same in ARM code, in Thumb-1 builds too (ZR_THUMB_ON_ARM): per source
// row of a square two loads, the second stepping the source pointer to the
// next row, then the four stores at the square's offsets along both
// destination rows, eight instructions in 32 bytes; per strip the steps to
// the next one and a conditional move of the entry into the program
// counter.
__attribute__((noinline)) ZR_ARM_CODE void HalfwordSquares::strips(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns, std::uint32_t squares)
{
    constexpr std::uintptr_t kPixel = sizeof(Pixel16);
    const std::uintptr_t dstStrideBytes = std::uintptr_t(dstStride) * kPixel;
    std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dst) - 4 * (kStripSquares - squares);
    std::uintptr_t d2 = d + dstStrideBytes;
    std::uintptr_t s = reinterpret_cast<std::uintptr_t>(src);
    const std::uintptr_t rowBytes = std::uintptr_t(srcStride) * kPixel;
    const std::uintptr_t back = 2 * kPixel - 2 * squares * rowBytes;   // to the next strip's first row
    const std::uintptr_t stripStep = 2 * dstStrideBytes;
    const std::uintptr_t end = d + columns * dstStrideBytes;
    std::uintptr_t entry = 32 * (kStripSquares - squares);   // bytes into the sequence
    std::uint32_t p, q, r, t;
    asm volatile("adr %[p], 1f\n\t"
                 "add %[entry], %[entry], %[p]\n\t"
                 "mov pc, %[entry]\n"
                 "1:\n\t"
                 ".set .Lzr_offset, 0\n\t"
                 ".rept %c[squares]\n\t"
                 "ldrh %[q], [%[s], #2]\n\t"
                 "ldrh %[p], [%[s]], %[rowBytes]\n\t"
                 "ldrh %[t], [%[s], #2]\n\t"
                 "ldrh %[r], [%[s]], %[rowBytes]\n\t"
                 "strh %[p], [%[d], #.Lzr_offset]\n\t"
                 "strh %[q], [%[d2], #.Lzr_offset]\n\t"
                 "strh %[r], [%[d], #.Lzr_offset + 2]\n\t"
                 "strh %[t], [%[d2], #.Lzr_offset + 2]\n\t"
                 ".set .Lzr_offset, .Lzr_offset + 4\n\t"
                 ".endr\n\t"
                 "add %[s], %[s], %[back]\n\t"
                 "add %[d], %[d], %[stripStep]\n\t"
                 "add %[d2], %[d2], %[stripStep]\n\t"
                 "cmp %[d], %[end]\n\t"
                 "movne pc, %[entry]"
                 : [d] "+r"(d), [d2] "+r"(d2), [s] "+r"(s), [entry] "+r"(entry), [p] "=&r"(p), [q] "=&r"(q),
                 [r] "=&r"(r), [t] "=&r"(t)
                 : [rowBytes] "r"(rowBytes), [back] "r"(back), [stripStep] "r"(stripStep), [end] "r"(end),
                 [squares] "n"(kStripSquares)
                 : "cc", "memory");
}
#endif

#if ZR_THUMB2_WORD_STRIPS
// The strips of `columns` source columns by `squares` squares of rows, in
// Thumb-2 assembly: per square the two source rows' words, a step of the
// source pointer (but for the last square), the exchange of halves and the
// two words stored at the square's offsets along both destination rows;
// per strip the steps to the next one and the jump back to the entry. The
// exchange takes two pack-halfword instructions where the core has them
// (ARMv7-A, ARMv7E-M), three bit-field ones on the Cortex-M3: seven or
// eight instructions a square, each in its 32-bit encoding so that every
// square but the last takes the same bytes. Words at any pixel and at word
// boundaries alike: the kinds differ only in where their squares start.
// Upper row (p, q) in a, lower row (r, s) in b; afterwards (p, r) in a and
// (q, s) in ZR_LOWER_ROW.
#if defined(__ARM_FEATURE_DSP)
#define ZR_EXCHANGE_HALVES                                                                                   \
    "pkhtb.w %[c], %[b], %[a], asr #16\n\t"                                                                  \
    "pkhbt.w %[a], %[a], %[b], lsl #16\n\t"
#define ZR_LOWER_ROW "%[c]"
#define ZR_SQUARE_BYTES 28
#else
#define ZR_EXCHANGE_HALVES                                                                                   \
    "lsr.w %[c], %[a], #16\n\t"                                                                              \
    "bfi %[a], %[b], #16, #16\n\t"                                                                           \
    "bfi %[b], %[c], #0, #16\n\t"
#define ZR_LOWER_ROW "%[b]"
#define ZR_SQUARE_BYTES 32
#endif
template <bool AnyPixel>
void WordSquaresAt<AnyPixel>::strips(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns, std::uint32_t squares)
{
    constexpr std::uintptr_t kPixel = sizeof(Pixel16);
    const std::uintptr_t dstStrideBytes = std::uintptr_t(dstStride) * kPixel;
    std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dst) - 4 * (kStripSquares - squares);
    std::uintptr_t d2 = d + dstStrideBytes;
    std::uintptr_t s = reinterpret_cast<std::uintptr_t>(src);
    const std::uintptr_t rowBytes = std::uintptr_t(srcStride) * kPixel;
    const std::uintptr_t squareRows = 2 * rowBytes;
    const std::uintptr_t back = 2 * kPixel - (squares - 1) * squareRows;   // to the next strip's first row
    const std::uintptr_t stripStep = 2 * dstStrideBytes;
    const std::uintptr_t end = d + columns * dstStrideBytes;
    std::uintptr_t entry = ZR_SQUARE_BYTES * (kStripSquares - squares) + 1;   // bytes into the sequence, Thumb
    std::uint32_t a, b, c;
    asm volatile("adr.w %[a], 1f\n\t"
                 "add.w %[entry], %[entry], %[a]\n\t"
                 "bx %[entry]\n\t"
                 ".align 2\n"
                 "1:\n\t"
                 ".set .Lzr_offset, 0\n\t"
                 ".rept %c[squares]\n\t"
                 "ldr.w %[a], [%[s]]\n\t"
                 "ldr.w %[b], [%[s], %[rowBytes]]\n\t"
                 ".if .Lzr_offset < 4 * (%c[squares] - 1)\n\t"
                 "add.w %[s], %[s], %[squareRows]\n\t"
                 ".endif\n\t"
                 ZR_EXCHANGE_HALVES
                 "str.w %[a], [%[d], #.Lzr_offset]\n\t"
                 "str.w " ZR_LOWER_ROW ", [%[d2], #.Lzr_offset]\n\t"
                 ".set .Lzr_offset, .Lzr_offset + 4\n\t"
                 ".endr\n\t"
                 "add %[s], %[s], %[back]\n\t"
                 "add %[d], %[d], %[stripStep]\n\t"
                 "add %[d2], %[d2], %[stripStep]\n\t"
                 "cmp %[d], %[end]\n\t"
                 "it ne\n\t"
                 "bxne %[entry]"
                 : [d] "+r"(d), [d2] "+r"(d2), [s] "+r"(s), [entry] "+r"(entry), [a] "=&r"(a), [b] "=&r"(b),
                 [c] "=&r"(c)
                 : [rowBytes] "r"(rowBytes), [squareRows] "r"(squareRows), [back] "r"(back),
                 [stripStep] "r"(stripStep), [end] "r"(end), [squares] "n"(kStripSquares)
                 : "cc", "memory");
}
#undef ZR_EXCHANGE_HALVES
#undef ZR_LOWER_ROW
#undef ZR_SQUARE_BYTES
#endif

// ---------------------------------------------------------------------------
// Lines of pixels: each source row from y = 0 on, each from left to right,
// into its destination column, or with Columns, where no turned positions
// coincide and the order cannot show, each source column into its
// destination row, so that a block taller than it is wide ends fewer
// lines. A line has at most kPixelRowLength pixels. The moves of a longest
// line are one sequence written out, entered at the move that leaves the
// line's, the pointer on the side that the moves address by offsets moved
// back by the pixels skipped, so that the offsets of those that run fall on
// the line; the other side's pointer steps by its pitch. Each line ends in
// a jump back to the entry. On 32-bit ARM without vectors, where a pixel
// takes two instructions (ARM code: a load or a store at an offset, and one
// that steps its pointer by a register) or three (Thumb: the step apart),
// small blocks cost less this way than by squares, and the rows' order is
// the defined one, which positions that coincide need. Thumb builds for
// cores that run ARM code too take the ARM code (ZR_THUMB_ON_ARM).

#if ZR_ARM_STATE || ZR_THUMB_ON_ARM || ZR_THUMB1 || ZR_THUMB2_WORD_STRIPS
#define ZR_PIXEL_ROWS_IN_ASSEMBLY 1
#if ZR_ARM_STATE || ZR_THUMB_ON_ARM
#define ZR_PIXEL_MOVE                                                                                          \
    ".if %c[columns]\n\t"                                                                                      \
    "ldrh %[t], [%[p]], %[stride]\n\t"                                                                         \
    "strh %[t], [%[o], #.Lzr_at]\n\t"                                                                          \
    ".else\n\t"                                                                                                \
    "ldrh %[t], [%[o], #.Lzr_at]\n\t"                                                                          \
    "strh %[t], [%[p]], %[stride]\n\t"                                                                         \
    ".endif\n\t"
#define ZR_PIXEL_BYTES 8
#define ZR_PIXEL_THUMB_BIT 0
#define ZR_PIXEL_ENTRY "add %[entry], %[entry], %[t]\n\t"
#define ZR_PIXEL_LINE_END                                                                                      \
    "add %[o], %[o], %[next]\n\t"                                                                              \
    "add %[p], %[p], %[back]\n\t"                                                                              \
    "subs %[lines], %[lines], #1\n\t"                                                                          \
    "movne pc, %[entry]"
#elif ZR_THUMB1
#define ZR_PIXEL_MOVE                                                                                          \
    ".if %c[columns]\n\t"                                                                                      \
    "ldrh %[t], [%[p], #0]\n\t"                                                                                \
    "add %[p], %[stride]\n\t"                                                                                  \
    "strh %[t], [%[o], #.Lzr_at]\n\t"                                                                          \
    ".else\n\t"                                                                                                \
    "ldrh %[t], [%[o], #.Lzr_at]\n\t"                                                                          \
    "strh %[t], [%[p], #0]\n\t"                                                                                \
    "add %[p], %[stride]\n\t"                                                                                  \
    ".endif\n\t"
#define ZR_PIXEL_BYTES 6
#define ZR_PIXEL_THUMB_BIT 1
#define ZR_PIXEL_ENTRY "add %[entry], %[t]\n\t"
#define ZR_PIXEL_LINE_END                                                                                      \
    "add %[o], %[next]\n\t"                                                                                    \
    "add %[p], %[back]\n\t"                                                                                    \
    "sub %[lines], #1\n\t"                                                                                     \
    "beq 2f\n\t"                                                                                               \
    "mov pc, %[entry]\n"                                                                                       \
    "2:"
#else
#define ZR_PIXEL_MOVE                                                                                          \
    ".if %c[columns]\n\t"                                                                                      \
    "ldrh.w %[t], [%[p]]\n\t"                                                                                  \
    "add.w %[p], %[p], %[stride]\n\t"                                                                          \
    "strh.w %[t], [%[o], #.Lzr_at]\n\t"                                                                        \
    ".else\n\t"                                                                                                \
    "ldrh.w %[t], [%[o], #.Lzr_at]\n\t"                                                                        \
    "strh.w %[t], [%[p]]\n\t"                                                                                  \
    "add.w %[p], %[p], %[stride]\n\t"                                                                          \
    ".endif\n\t"
#define ZR_PIXEL_BYTES 12
#define ZR_PIXEL_THUMB_BIT 1
#define ZR_PIXEL_ENTRY "add %[entry], %[entry], %[t]\n\t"
#define ZR_PIXEL_LINE_END                                                                                      \
    "add %[o], %[o], %[next]\n\t"                                                                              \
    "add %[p], %[p], %[back]\n\t"                                                                              \
    "subs %[lines], %[lines], #1\n\t"                                                                          \
    "it ne\n\t"                                                                                                \
    "bxne %[entry]"
#endif

// The lines of a block of `width` by `height` pixels, its source rows or
// with Columns its source columns, `width` or `height` at most
// kPixelRowLength. Addresses are integers here, so that the moved-back
// pointer need not point into a buffer. The pixel moves are written out in
// the text (ZR_THIRTY_TWO_TIMES); in Thumb-2 each in its 32-bit encoding, so
// that every move takes the same bytes.
template <bool Columns>
ZR_INLINE ZR_ARM_CODE void movePixelLines(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    static_assert(kPixelRowLength == 32, "the moves written out");
    constexpr std::uintptr_t kPixel = sizeof(Pixel16);
    const std::uintptr_t dstStep = std::uintptr_t(dstStride) * kPixel, srcStep = std::uintptr_t(srcStride) * kPixel;
    const std::uint32_t count = Columns ? height : width;   // pixels a line
    const std::uintptr_t skipped = kPixelRowLength - count;
    // The side addressed by offsets, moved back, and the side stepped by its pitch.
    std::uintptr_t o = reinterpret_cast<std::uintptr_t>(Columns ? dst : src) - skipped * kPixel;
    std::uintptr_t p = Columns ? reinterpret_cast<std::uintptr_t>(src) : reinterpret_cast<std::uintptr_t>(dst);
    const std::uintptr_t stride = Columns ? srcStep : dstStep, next = Columns ? dstStep : srcStep;
    // from past a line's last pixel on the stepped side back to the next line's first
    const std::uintptr_t back = kPixel - count * stride;
    std::uintptr_t entry = ZR_PIXEL_BYTES * skipped + ZR_PIXEL_THUMB_BIT;   // bytes into the sequence
    std::uint32_t t, lines = Columns ? width : height;
    asm volatile("adr %[t], 1f\n\t"
                 ZR_PIXEL_ENTRY
                 "bx %[entry]\n\t"
                 ".align 2\n"
                 "1:\n\t"
                 ".set .Lzr_at, 0\n\t"
                 ZR_THIRTY_TWO_TIMES(ZR_PIXEL_MOVE ".set .Lzr_at, .Lzr_at + 2\n\t")
                 ZR_PIXEL_LINE_END
                 : [o] "+l"(o), [p] "+l"(p), [entry] "+l"(entry), [lines] "+l"(lines), [t] "=&l"(t)
                 : [stride] "r"(stride), [next] "r"(next), [back] "r"(back), [columns] "n"(Columns)
                 : "cc", "memory");
}

// `height` rows of `width` pixels, both 1 or more, `width` at most
// kPixelRowLength: row by row in the defined order, or where no turned
// positions coincide and the order cannot show, a block at least two rows
// taller than it is wide, no taller than kPixelRowLength, column by column,
// whose fewer lines save more than the test of the positions costs.
__attribute__((noinline)) ZR_ARM_CODE void transposePixelLines(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width, std::uint32_t height)
{
    if (copiedSinglePixel(dst, src, width, height))
        return;
    if (height > width + 1 && height <= kPixelRowLength
        && !positionsCoincide({width, height, pixelsApart(dstStride), 0}))
        movePixelLines<true>(dst, dstStride, src, srcStride, width, height);
    else
        movePixelLines<false>(dst, dstStride, src, srcStride, width, height);
}
#undef ZR_PIXEL_MOVE
#undef ZR_PIXEL_BYTES
#undef ZR_PIXEL_THUMB_BIT
#undef ZR_PIXEL_ENTRY
#undef ZR_PIXEL_LINE_END
#else
#define ZR_PIXEL_ROWS_IN_ASSEMBLY 0
#endif

#if ZR_VECTOR_MOVES

#if defined(__ARM_NEON)
// NEON assembly for 8 x 8 squares: eight loads of a source row each, a
// transpose in registers, eight stores of a destination row each; the
// pointers step by their pitches as they load and store. The transpose of
// rows A0..A7 in registers: trading 16-bit lanes between A0 and A1, A2 and
// A3, A4 and A5, A6 and A7; then 32-bit ones between A0 and A2, A1 and A3,
// A4 and A6, A5 and A7; then the high half of each of A0..A3 swapped with
// the low half of A4..A7. Ai then holds source column i. A single square
// keeps to q0-q3 and q8-q11, which calls may clobber; a pair, one square
// eight rows above the other, takes all sixteen, the upper in the even
// ones, the lower in the odd ones, so that each destination row's 32 bytes
// are one store of two consecutive registers.
#define ZR_LOAD_ROW(reg) "vld1.16 {" reg "}, [%[s]], %[srcStep]\n\t"
#define ZR_STORE_ROW(regs) "vst1.16 {" regs "}, [%[d]], %[dstStep]\n\t"
#define ZR_Q_CLOBBERS "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d16", "d17", "d18", "d19", "d20", "d21", "d22", "d23"

// One square; both pointers end eight rows on.
ZR_INLINE void neonSquare(std::uintptr_t& d, std::uintptr_t dstStep, std::uintptr_t& s, std::uintptr_t srcStep)
{
    asm volatile(ZR_LOAD_ROW("d0-d1") ZR_LOAD_ROW("d2-d3") ZR_LOAD_ROW("d4-d5") ZR_LOAD_ROW("d6-d7")
                 ZR_LOAD_ROW("d16-d17") ZR_LOAD_ROW("d18-d19") ZR_LOAD_ROW("d20-d21") ZR_LOAD_ROW("d22-d23")
                 "vtrn.16 q0, q1\n\t"
                 "vtrn.16 q2, q3\n\t"
                 "vtrn.16 q8, q9\n\t"
                 "vtrn.16 q10, q11\n\t"
                 "vtrn.32 q0, q2\n\t"
                 "vtrn.32 q1, q3\n\t"
                 "vtrn.32 q8, q10\n\t"
                 "vtrn.32 q9, q11\n\t"
                 "vswp d1, d16\n\t"
                 "vswp d3, d18\n\t"
                 "vswp d5, d20\n\t"
                 "vswp d7, d22\n\t"
                 ZR_STORE_ROW("d0-d1") ZR_STORE_ROW("d2-d3") ZR_STORE_ROW("d4-d5") ZR_STORE_ROW("d6-d7")
                 ZR_STORE_ROW("d16-d17") ZR_STORE_ROW("d18-d19") ZR_STORE_ROW("d20-d21") ZR_STORE_ROW("d22-d23")
                 : [d] "+r"(d), [s] "+r"(s)
                 : [dstStep] "r"(dstStep), [srcStep] "r"(srcStep)
                 : ZR_Q_CLOBBERS, "memory");
}

// One 4 x 4 square of four 64-bit registers: 16-bit lanes traded between
// rows 0 and 1 and rows 2 and 3, then 32-bit ones between rows 0 and 2 and
// rows 1 and 3. Both pointers end four rows on.
ZR_INLINE void neonQuad(std::uintptr_t& d, std::uintptr_t dstStep, std::uintptr_t& s, std::uintptr_t srcStep)
{
    asm volatile(ZR_LOAD_ROW("d0") ZR_LOAD_ROW("d1") ZR_LOAD_ROW("d2") ZR_LOAD_ROW("d3")
                 "vtrn.16 d0, d1\n\t"
                 "vtrn.16 d2, d3\n\t"
                 "vtrn.32 d0, d2\n\t"
                 "vtrn.32 d1, d3\n\t"
                 ZR_STORE_ROW("d0") ZR_STORE_ROW("d1") ZR_STORE_ROW("d2") ZR_STORE_ROW("d3")
                 : [d] "+r"(d), [s] "+r"(s)
                 : [dstStep] "r"(dstStep), [srcStep] "r"(srcStep)
                 : "d0", "d1", "d2", "d3", "memory");
}

// A band of `squares` pairs of 4 x 4 squares side by side, four source rows
// of eight pixels each in four 128-bit registers, whose lanes are traded as
// neonQuad trades them, both halves at once: the low halves then hold
// destination rows 0 to 3, the high ones rows 4 to 7. Square after square
// along the source rows, the destination pointer going on down from each
// one's last row to the next one's first.
ZR_INLINE void neonSideBySideQuads(std::uintptr_t d, std::uintptr_t dstStep, std::uintptr_t next,
    std::uintptr_t srcStep, std::uint32_t squares)
{
    std::uintptr_t s;
    asm volatile("1:\n\t"
                 "mov %[s], %[next]\n\t"
                 "add %[next], %[next], #16\n\t"
                 ZR_LOAD_ROW("d0-d1") ZR_LOAD_ROW("d2-d3") ZR_LOAD_ROW("d4-d5") ZR_LOAD_ROW("d6-d7")
                 "vtrn.16 q0, q1\n\t"
                 "vtrn.16 q2, q3\n\t"
                 "vtrn.32 q0, q2\n\t"
                 "vtrn.32 q1, q3\n\t"
                 ZR_STORE_ROW("d0") ZR_STORE_ROW("d2") ZR_STORE_ROW("d4") ZR_STORE_ROW("d6")
                 ZR_STORE_ROW("d1") ZR_STORE_ROW("d3") ZR_STORE_ROW("d5") ZR_STORE_ROW("d7")
                 "subs %[squares], %[squares], #1\n\t"
                 "bne 1b"
                 : [d] "+r"(d), [s] "=&r"(s), [next] "+r"(next), [squares] "+r"(squares)
                 : [dstStep] "r"(dstStep), [srcStep] "r"(srcStep)
                 : "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "cc", "memory");
}

// A pair of squares, sixteen source rows; the source pointer ends sixteen
// rows on, the destination pointer eight. The lower square's loads go
// between the upper one's lane trades, for cores that issue one of each
// at a time.
#define ZR_NEON_PAIR \
    ZR_LOAD_ROW("d0-d1") ZR_LOAD_ROW("d4-d5") ZR_LOAD_ROW("d8-d9") ZR_LOAD_ROW("d12-d13") \
    ZR_LOAD_ROW("d16-d17") ZR_LOAD_ROW("d20-d21") ZR_LOAD_ROW("d24-d25") ZR_LOAD_ROW("d28-d29") \
    ZR_LOAD_ROW("d2-d3") \
    "vtrn.16 q0, q2\n\t" \
    ZR_LOAD_ROW("d6-d7") \
    "vtrn.16 q4, q6\n\t" \
    ZR_LOAD_ROW("d10-d11") \
    "vtrn.16 q8, q10\n\t" \
    ZR_LOAD_ROW("d14-d15") \
    "vtrn.16 q12, q14\n\t" \
    ZR_LOAD_ROW("d18-d19") \
    "vtrn.32 q0, q4\n\t" \
    ZR_LOAD_ROW("d22-d23") \
    "vtrn.32 q2, q6\n\t" \
    ZR_LOAD_ROW("d26-d27") \
    "vtrn.32 q8, q12\n\t" \
    ZR_LOAD_ROW("d30-d31") \
    "vtrn.32 q10, q14\n\t" \
    "vswp d1, d16\n\t" \
    "vswp d5, d20\n\t" \
    "vswp d9, d24\n\t" \
    "vswp d13, d28\n\t" \
    "vtrn.16 q1, q3\n\t" \
    "vtrn.16 q5, q7\n\t" \
    "vtrn.16 q9, q11\n\t" \
    "vtrn.16 q13, q15\n\t" \
    "vtrn.32 q1, q5\n\t" \
    "vtrn.32 q3, q7\n\t" \
    "vtrn.32 q9, q13\n\t" \
    "vtrn.32 q11, q15\n\t" \
    "vswp d3, d18\n\t" \
    "vswp d7, d22\n\t" \
    "vswp d11, d26\n\t" \
    "vswp d15, d30\n\t" \
    ZR_STORE_ROW("d0-d3") ZR_STORE_ROW("d4-d7") ZR_STORE_ROW("d8-d11") ZR_STORE_ROW("d12-d15") \
    ZR_STORE_ROW("d16-d19") ZR_STORE_ROW("d20-d23") ZR_STORE_ROW("d24-d27") ZR_STORE_ROW("d28-d31")
#define ZR_UPPER_Q_CLOBBERS "d8", "d9", "d10", "d11", "d12", "d13", "d14", "d15", "d24", "d25", "d26", "d27", "d28", "d29", "d30", "d31"
ZR_INLINE void neonSquarePair(std::uintptr_t& d, std::uintptr_t dstStep, std::uintptr_t& s, std::uintptr_t srcStep)
{
    asm volatile(ZR_NEON_PAIR
                 : [d] "+r"(d), [s] "+r"(s)
                 : [dstStep] "r"(dstStep), [srcStep] "r"(srcStep)
                 : ZR_Q_CLOBBERS, ZR_UPPER_Q_CLOBBERS, "memory");
}

// The strips of `columns` source columns, a multiple of eight, by `pairs`
// pairs of squares, each strip from the top down, in assembly: per pair
// the steps to the next one's destination rows, per strip the steps to the
// next strip and the jumps back.
__attribute__((noinline)) void neonPairStrips(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
    std::uint32_t columns, std::uint32_t pairs)
{
    std::uintptr_t stripDst = reinterpret_cast<std::uintptr_t>(dst), stripSrc = reinterpret_cast<std::uintptr_t>(src);
    const std::uintptr_t dstStep = std::uintptr_t(dstStride) * sizeof(Pixel16);
    const std::uintptr_t srcStep = std::uintptr_t(srcStride) * sizeof(Pixel16);
    std::uintptr_t d, s;
    std::uint32_t left = columns, pair;
    asm volatile("1:\n\t"
                 "mov %[d], %[stripDst]\n\t"
                 "mov %[s], %[stripSrc]\n\t"
                 "mov %[pair], %[pairs]\n"
                 "2:\n\t"
                 ZR_NEON_PAIR
                 "add %[d], %[d], #32\n\t"
                 "sub %[d], %[d], %[dstStep], lsl #3\n\t"
                 "subs %[pair], %[pair], #1\n\t"
                 "bne 2b\n\t"
                 "add %[stripDst], %[stripDst], %[dstStep], lsl #3\n\t"
                 "add %[stripSrc], %[stripSrc], #16\n\t"
                 "subs %[left], %[left], #8\n\t"
                 "bne 1b"
                 : [stripDst] "+r"(stripDst), [stripSrc] "+r"(stripSrc), [left] "+r"(left), [d] "=&r"(d),
                 [s] "=&r"(s), [pair] "=&r"(pair)
                 : [pairs] "r"(pairs), [dstStep] "r"(dstStep), [srcStep] "r"(srcStep)
                 : ZR_Q_CLOBBERS, ZR_UPPER_Q_CLOBBERS, "cc", "memory");
}
#undef ZR_NEON_PAIR
#undef ZR_LOAD_ROW
#undef ZR_STORE_ROW
#undef ZR_Q_CLOBBERS
#undef ZR_UPPER_Q_CLOBBERS

// A row of single squares across `width` source columns, at least 8, from
// left to right, the last moved back to end at the last column: after a
// square, the destination pointer is at the next one's, and the source
// pointer eight rows below it.
__attribute__((noinline)) void neonSquareRow(
    std::uintptr_t d, std::uintptr_t dstStep, std::uintptr_t s, std::uintptr_t srcStep, std::uint32_t width)
{
    constexpr std::uintptr_t kPixel = sizeof(Pixel16);
    const std::uintptr_t nextSquare = 8 * kPixel - 8 * srcStep;
    const std::uintptr_t last = d + (width - 8) * dstStep, lastFrom = s + (width - 8) * kPixel;
    for (std::uint32_t x = 8; x < width; x += 8, s += nextSquare)
        neonSquare(d, dstStep, s, srcStep);
    d = last;
    s = lastFrom;
    neonSquare(d, dstStep, s, srcStep);
}

// The last four rows or fewer of a block below a row of squares, by 4 x 4
// squares side by side across `width` source columns, at least 8, the last
// pair moved back to end at the last column.
__attribute__((noinline)) void neonQuadRow(
    std::uintptr_t d, std::uintptr_t dstStep, std::uintptr_t s, std::uintptr_t srcStep, std::uint32_t width)
{
    constexpr std::uintptr_t kPixel = sizeof(Pixel16);
    neonSideBySideQuads(d, dstStep, s, srcStep, width / 8);
    if (width % 8 != 0)
        neonSideBySideQuads(d + (width - 8) * dstStep, dstStep, s + (width - 8) * kPixel, srcStep, 1);
}

// Strip by strip of eight source columns, the last moved back to end at the
// last column, each from the top down: two squares at a time as pairs, then
// single ones, the last moved back to end at the last row, or where four
// rows or fewer are left, 4 x 4 squares side by side. Out of line, so that
// only blocks of pairs save the registers they take.
__attribute__((noinline)) void neonPairGrid(std::uintptr_t d, std::uintptr_t dstStep, std::uintptr_t s,
    std::uintptr_t srcStep, std::uint32_t width, std::uint32_t height)
{
    constexpr std::uintptr_t kPixel = sizeof(Pixel16);
    const std::uintptr_t nextPair = 16 * kPixel - 8 * dstStep;   // from a pair's last rows to the next pair's first
    forEachGridPlace<8>(width, [&](std::uint32_t x) ZR_INLINE_LAMBDA {
        const std::uintptr_t strip = d + x * dstStep, from = s + x * kPixel;
        std::uintptr_t to = strip, row = from;
        std::uint32_t y = 0;
        for (; y + 16 <= height; y += 16, to += nextPair)
            neonSquarePair(to, dstStep, row, srcStep);
        for (; y + 8 <= height; y += 8)
            neonSquare(to, dstStep, row, srcStep);
        if (y == height)
            return;
        const bool quads = height - y <= 4;
        const std::uint32_t at = height - (quads ? 4 : 8);
        to = strip + at * kPixel;
        row = from + at * srcStep;
        if (quads)
            neonSideBySideQuads(to, dstStep, row, srcStep, 1);
        else
            neonSquare(to, dstStep, row, srcStep);
    });
}

// A block of at least 8 x 8 pixels by squares on a grid, the last of each
// row and column moved back to end at the block's edge: whole strips of
// pairs by their loop in assembly, other blocks of 16 rows or more by pairs
// on a grid, others by a row of single squares below a row of them or of
// 4 x 4 squares side by side, the lower first.
__attribute__((noinline)) void neonGrid(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width,
    std::uint32_t height)
{
    constexpr std::uintptr_t kPixel = sizeof(Pixel16);
    const std::uintptr_t dstStep = std::uintptr_t(dstStride) * kPixel, srcStep = std::uintptr_t(srcStride) * kPixel;
    const std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dst), s = reinterpret_cast<std::uintptr_t>(src);
    if (width % 8 == 0 && height % 16 == 0) {
        neonPairStrips(dst, dstStride, src, srcStride, width, height / 16);
        return;
    }
    if (height >= 16) {
        neonPairGrid(d, dstStep, s, srcStep, width, height);
        return;
    }
    if (height > 12)
        neonSquareRow(d + (height - 8) * kPixel, dstStep, s + (height - 8) * srcStep, srcStep, width);
    else if (height > 8)
        neonQuadRow(d + (height - 4) * kPixel, dstStep, s + (height - 4) * srcStep, srcStep, width);
    neonSquareRow(d, dstStep, s, srcStep, width);
}
#endif

// 4 x 4 squares through vector registers, at any alignment: for blocks of
// four rows and columns or more that are too small for the squares below.
struct QuadSquares {
    static constexpr Squares kSquares = Squares::quads;
    static constexpr std::uint32_t kColumns = 4;
    static constexpr std::uint32_t kRows = 4;
    static constexpr bool kStripsInAssembly = false;

    ZR_INLINE static void square(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
    {
#if defined(__ARM_NEON)
        std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dst), s = reinterpret_cast<std::uintptr_t>(src);
        neonQuad(d, std::uintptr_t(dstStride) * sizeof(Pixel16), s, std::uintptr_t(srcStride) * sizeof(Pixel16));
#else
        transposeSquare4(dst, dstStride, src, srcStride);
#endif
    }
};

#if defined(__ARM_NEON)
// Two 4 x 4 squares side by side, eight columns by four rows, in assembly
// (neonSideBySideQuads): the rims of four rows or fewer below a band of
// vector squares (see walk.h), at about the cost a pixel of those.
struct SideBySideQuads {
    static constexpr Squares kSquares = Squares::quads;
    static constexpr std::uint32_t kColumns = 8;
    static constexpr std::uint32_t kRows = 4;
    static constexpr bool kStripsInAssembly = true;

    // A band of one square's rows, `columns` a multiple of eight.
    __attribute__((noinline)) static void strips(Pixel16* dst, Stride dstStride, const Pixel16* src,
        Stride srcStride, std::uint32_t columns, std::uint32_t)
    {
        constexpr std::uintptr_t kPixel = sizeof(Pixel16);
        neonSideBySideQuads(reinterpret_cast<std::uintptr_t>(dst), std::uintptr_t(dstStride) * kPixel,
            reinterpret_cast<std::uintptr_t>(src), std::uintptr_t(srcStride) * kPixel, columns / kColumns);
    }
};
#endif

// 8 x 8 squares through eight vectors, at any alignment. Strips start on
// 16-byte boundaries of the source; the rims take squares that overlap
// them. With NEON, in assembly (neonGrid).
struct VectorSquares {
    static constexpr Squares kSquares = Squares::vectors;
    static constexpr std::uint32_t kColumns = 8;
    static constexpr std::uint32_t kRows = 8;
    static constexpr bool kOverlappingRims = true;
    static constexpr bool kStripsInAssembly = kNeon;

    static Range bodyColumns(const Pixel16* src, std::uint32_t width)
    {
        return alignedUnits<8>(src, width);
    }
    static Range bodyRows(const Pixel16*, std::uint32_t height) { return unitsFrom<8>(0, height); }

    ZR_INLINE static void square(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
    {
#if defined(__ARM_NEON)
        std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dst), s = reinterpret_cast<std::uintptr_t>(src);
        neonSquare(d, std::uintptr_t(dstStride) * sizeof(Pixel16), s, std::uintptr_t(srcStride) * sizeof(Pixel16));
#else
        Rows8 r = loadRows(src, srcStride);
        transposeRows(r);
        storeRows<0, 8>(dst, dstStride, r);
#endif
    }

#if defined(__ARM_NEON)
    // A band of one square, as a display driver's thin bands and crowded
    // frames take, straight to its row of squares.
    ZR_INLINE static void strips(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride,
        std::uint32_t columns, std::uint32_t squares)
    {
        if (squares == 1)
            neonSquareRow(reinterpret_cast<std::uintptr_t>(dst), std::uintptr_t(dstStride) * sizeof(Pixel16),
                reinterpret_cast<std::uintptr_t>(src), std::uintptr_t(srcStride) * sizeof(Pixel16), columns);
        else
            neonGrid(dst, dstStride, src, srcStride, columns, squares * kRows);
    }
    static void grid(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t width,
        std::uint32_t height)
    {
        neonGrid(dst, dstStride, src, srcStride, width, height);
    }
#endif
};

#if defined(__ARM_NEON)
// Two 8 x 8 squares, the second eight source rows below the first, as one
// 8 x 16 block, so that each destination row gets its 32 bytes from both
// in one store.
struct VectorSquarePairs {
    static constexpr Squares kSquares = Squares::vectorPairs;
    static constexpr std::uint32_t kColumns = 8;
    static constexpr std::uint32_t kRows = 16;
    static constexpr bool kOverlappingRims = true;
    static constexpr bool kStripsInAssembly = true;

    // Strips start on 16-byte boundaries of the source and, in blocks of
    // more than four pairs, on destination lines, so that each destination
    // run fills whole lines; blocks of four pairs or fewer, as a display
    // driver's bands are, start at their first row, since starting on a
    // line would add edge squares at either end, in passes of their own
    // whose part-written lines the pairs must find still cached.
    static Range bodyColumns(const Pixel16* src, std::uint32_t width) { return alignedUnits<8>(src, width); }
    static Range bodyRows(const Pixel16* dst, std::uint32_t height)
    {
        return unitsFrom<kRows>(height <= 4 * kRows ? 0 : firstAligned<kRows>(dst), height);
    }

    static void strips(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns,
        std::uint32_t squares)
    {
        neonGrid(dst, dstStride, src, srcStride, columns, squares * kRows);
    }
};
#endif
#endif

}   // namespace
