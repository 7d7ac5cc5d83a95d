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

// A kind moves a square of `kColumns` source columns by `kRows` source rows
// through registers (`square`), or, with `kStripsInAssembly`, whole strips
// of a band (`strips`). Its squares take the columns and rows of a block
// that `bodyColumns` and `bodyRows` pick; the rims around them go to single
// pixels, or with `kOverlappingRims` to squares that overlap their
// neighbours, writing some pixels twice. `kSquares` names it in a route.
//
// | kind              | square | moves                                                        |
// |-------------------|--------|--------------------------------------------------------------|
// | WordSquares       | 2 x 2  | words at word boundaries; in Thumb-2, strips in assembly     |
// | WordSquares-      | 2 x 2  | words at any even address; in Thumb-2, the same strips       |
// |   Anywhere        |        |                                                              |
// | HalfwordSquares   | 2 x 2  | pixels; in Thumb-1 and in ARM code before ARMv6, strips in   |
// |                   |        | assembly                                                     |
// | QuadSquares       | 4 x 4  | four 64-bit vectors                                          |
// | VectorSquares     | 8 x 8  | eight 128-bit vectors                                        |
// | VectorSquarePairs | 8 x 16 | two vector squares, a call of its own (NEON)                 |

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

#if ZR_THUMB1
// The strips of `columns` source columns by `squares` squares of rows, in
// Thumb-1 assembly: per square four loads, the lower row's at offsets held
// in registers, four stores at the square's offsets along both destination
// rows and, but for the last, one step of the source pointer, nine
// instructions in eighteen bytes; per strip the steps to the next one and
// the jump back to the entry. GCC keeps neither enough low registers free for this nor, at -Os,
// any high one: the code takes seven low registers, so that it builds with
// a frame pointer too, and keeps the five values that the loop only adds,
// compares or jumps to in ip, r8, r10, r11 and lr, which GCC saves around it
// (not r9, which some platforms reserve); they come in scratch registers or
// are worked out from the squares skipped. Addresses are
// integers here, so that the moved-back pointers need not point into a
// buffer. GCC's divided syntax, as its inline assembly takes in Thumb-1.
// The squares are written out sixteen times in the text rather than by the
// assembler's repetition, so that GCC, which counts the statements of
// inline assembly, knows its length: a Thumb-1 conditional branch around it
// reaches 256 bytes.
#define ZR_TWICE(text) text text
#define ZR_SIXTEEN_TIMES(text) ZR_TWICE(ZR_TWICE(ZR_TWICE(ZR_TWICE(text))))
void HalfwordSquares::strips(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride, std::uint32_t columns, std::uint32_t squares)
{
    static_assert(kStripSquares == 16, "the squares written out");
    constexpr std::uintptr_t kPixel = sizeof(Pixel16);
    std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dst);
    std::uintptr_t d2 = d + std::uintptr_t(dstStride) * kPixel;
    std::uintptr_t s = reinterpret_cast<std::uintptr_t>(src);
    const std::uintptr_t rowBytes = std::uintptr_t(srcStride) * kPixel;
    std::uintptr_t t = 2 * rowBytes;   // a square's rows
    std::uintptr_t t2 = 2 * kPixel - (squares - 1) * t;   // back up to the next strip
    std::uintptr_t next = d + columns * (std::uintptr_t(dstStride) * kPixel);   // the end
    std::uintptr_t skipped = kStripSquares - squares;
    asm volatile("mov ip, %[t]\n\t"
                 "mov r8, %[t2]\n\t"
                 // the destination pointers moved back by the squares skipped, the end with them
                 "lsl %[t2], %[skipped], #2\n\t"
                 "sub %[d], %[t2]\n\t"
                 "sub %[d2], %[t2]\n\t"
                 "sub %[next], %[t2]\n\t"
                 "mov r10, %[next]\n\t"
                 // the entry, 18 bytes a square skipped into the sequence
                 "lsl %[t], %[skipped], #3\n\t"
                 "add %[t], %[skipped]\n\t"
                 "lsl %[t], %[t], #1\n\t"
                 "adr %[t2], 1f\n\t"
                 "add %[t], %[t2]\n\t"
                 "mov r11, %[t]\n\t"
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
                 : [d] "+l"(d), [d2] "+l"(d2), [s] "+l"(s), [t] "+l"(t), [t2] "+l"(t2), [next] "+l"(next),
                 [skipped] "+l"(skipped)
                 : [rowBytes] "l"(rowBytes), [squares] "n"(kStripSquares)
                 : "r8", "r10", "r11", "ip", "lr", "cc", "memory");
}
#undef ZR_SIXTEEN_TIMES
#undef ZR_TWICE
#elif ZR_ARM_STATE
// The same in ARM state: per source row of a square two loads, the second
// stepping the source pointer to the next row, then the four stores at the
// square's offsets along both destination rows, eight instructions in 32
// bytes; per strip the steps to the next one and a conditional move of the
// entry into the program counter.
void HalfwordSquares::strips(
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

#if ZR_VECTOR_MOVES
// 4 x 4 squares through vector registers, at any alignment: for blocks of
// four rows and columns or more that are too small for the squares below.
struct QuadSquares {
    static constexpr Squares kSquares = Squares::quads;
    static constexpr std::uint32_t kColumns = 4;
    static constexpr std::uint32_t kRows = 4;

    ZR_INLINE static void square(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
    {
        transposeSquare4(dst, dstStride, src, srcStride);
    }
};

// 8 x 8 squares through eight vectors, at any alignment. Strips start on
// 16-byte boundaries of the source; the rims take squares that overlap
// them.
struct VectorSquares {
    static constexpr Squares kSquares = Squares::vectors;
    static constexpr std::uint32_t kColumns = 8;
    static constexpr std::uint32_t kRows = 8;
    static constexpr bool kOverlappingRims = true;
    static constexpr bool kStripsInAssembly = false;

    static Range bodyColumns(const Pixel16* src, std::uint32_t width)
    {
        return alignedUnits<8>(src, width);
    }
    static Range bodyRows(const Pixel16*, std::uint32_t height) { return unitsFrom<8>(0, height); }

    ZR_INLINE static void square(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
    {
        Rows8 r = loadRows(src, srcStride);
        transposeRows(r);
        storeRows<0, 8>(dst, dstStride, r);
    }
};

#if defined(__ARM_NEON)
// Two 8 x 8 squares, the second eight source rows below the first, as one
// 8 x 16 block: each destination row gets its 32 bytes from both in a row,
// four rows at a time, so that an ARM9-class write buffer with four open
// runs merges them. The stores after the upper square's first four rows:
ZR_INLINE void storeRestOfPair(Pixel16* dst, Stride dstStride, const Rows8& upper, const Rows8& lower)
{
    storeRows<0, 4>(dst + 8, dstStride, lower);
    keepOrder();
    storeRows<4, 4>(dst, dstStride, upper);
    keepOrder();
    storeRows<4, 4>(dst + 8, dstStride, lower);
}

// Top down. Out of line: a leaf whose twelve live vectors fit the registers a
// call may clobber, so that it saves none (the upper square's first rows are
// stored before the lower square is loaded), and whose straight code steps
// each pointer by its pitch; inlined into a loop, the compiler would give
// each of its rows an induction variable of its own.
__attribute__((noinline)) void transposeSquarePair(
    Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
{
    Rows8 upper = loadRows(src, srcStride);
    transposeRows(upper);
    storeRows<0, 4>(dst, dstStride, upper);
    keepOrder();
    Rows8 lower = loadRows(src + 8 * srcStride, srcStride);
    transposeRows(lower);
    storeRestOfPair(dst, dstStride, upper, lower);
}

struct VectorSquarePairs {
    static constexpr Squares kSquares = Squares::vectorPairs;
    static constexpr std::uint32_t kColumns = 8;
    static constexpr std::uint32_t kRows = 16;
    static constexpr bool kOverlappingRims = true;
    static constexpr bool kStripsInAssembly = false;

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

    ZR_INLINE static void square(Pixel16* dst, Stride dstStride, const Pixel16* src, Stride srcStride)
    {
        transposeSquarePair(dst, dstStride, src, srcStride);
    }
};
#endif
#endif

}   // namespace
