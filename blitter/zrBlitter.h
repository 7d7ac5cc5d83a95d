#pragma once

// zrBlitter copies a rectangle of 16-bit pixels from a packed source into a
// destination with a row pitch of its own: unturned, turned a half turn, or
// turned a quarter turn either way.
//
// Units: every size, pitch and offset counts pixels, never bytes.
// Nothing is validated, allocated or reported; no state survives a call, so
// every function may run on any thread as long as no two calls write pixels
// that the other reads or writes. Source and destination must not overlap.

#include <cstdint>

// One pixel, moved unchanged: the blitter never looks inside it.
typedef std::uint16_t Pixel16;

class zrBlitter {
public:
    using Pixel16 = ::Pixel16;

    // Only the low byte of a rotation counts: 256 acts as ROT_0, 257 as ROT_90,
    // and -1 is 255. The values 4 to 255 copy nothing.
    enum ROTATION : std::uint8_t {
        ROT_0 = 0,     // no turn
        ROT_90 = 1,    // quarter turn clockwise: the top row becomes the rightmost column
        ROT_180 = 2,   // half turn: the top row becomes the bottom row, reversed
        ROT_270 = 3,   // quarter turn counter-clockwise: the top row becomes the leftmost column
    };

    zrBlitter() = delete;   // a scope only

    // Copies the packed source to `dst`, turned by `rotation`.
    //
    //   dst          top-left pixel of the destination rectangle
    //   src          first pixel of the source: `height` rows of `width` pixels, packed
    //   width        source width, pixels
    //   height       source height, rows
    //   rotation     the turn; only its low byte counts
    //   dstPitch     pixels from one destination row to the next, a signed stride
    //   dstHeight    destination rows; it never clips, it only decides whether
    //                ROT_0 is one memcpy (see below)
    //   blockWidth   tile width in source pixels, quarter turns only
    //   blockHeight  tile height in source rows, quarter turns only
    //
    // Defaults: -1 in `dstPitch` or in `dstHeight` replaces both by a
    // destination packed to the turned rectangle: pitch `height` and height
    // `width` for ROT_90 and ROT_270, pitch `width` and height `height`
    // otherwise. ROT_0 copies with one memcpy when the destination is packed
    // exactly like the source (pitch `width`, height `height`) and row by row
    // otherwise; rows that overlap (|dstPitch| < width) are written in
    // increasing row order, each later row winning.
    //
    // Quarter turns cut the source into whole tiles of `blockWidth` x
    // `blockHeight` pixels, turn each with rotateBlockCW (ROT_90) or
    // rotateBlockCCW (ROT_270), and anchor the turned image of the covered
    // part at `dst`; source columns and rows past the last whole tile are not
    // copied.
    //
    // Negative sizes, and quarter turns with a tile size below 1, copy nothing.
    static void blit(Pixel16* dst, const Pixel16* src, std::int32_t width, std::int32_t height,
        ROTATION rotation, std::int32_t dstPitch, std::int32_t dstHeight, std::int32_t blockWidth,
        std::int32_t blockHeight);

    // Copies the `width` x `height` pixels of a source with a pitch of its own
    // to `dst`, turned by `rotation`: a dirty rectangle of a UI's full-frame
    // buffer flushed into a framebuffer, say.
    //
    //   dst       top-left pixel of the turned rectangle: `width` x `height`
    //             for ROT_0 and ROT_180, `height` pixels wide and `width`
    //             rows tall for the quarter turns
    //   dstPitch  pixels from one destination row to the next, a signed stride
    //   src       top-left pixel of the source rectangle
    //   srcPitch  pixels from one source row to the next, a signed stride
    //   width     source width, pixels
    //   height    source height, rows
    //   rotation  the turn; only its low byte counts, and 4 to 255 copy nothing
    //
    // Source pixel (x, y) lands where blit puts it, with no tiles: ROT_90 in
    // row x, column height - 1 - y; ROT_270 in row width - 1 - x, column y.
    // Pitches have no defaults: -1 is a stride like any other. ROT_0 with
    // both pitches `width` is one memcpy. Where turned positions coincide,
    // the later write wins, in blit's order for ROT_0 and ROT_180 (rows in
    // increasing order) and the block turns' for the quarter turns. A width
    // or height of 0 or below copies nothing.
    static void blitRect(Pixel16* dst, std::int32_t dstPitch, const Pixel16* src, std::int32_t srcPitch,
        std::int32_t width, std::int32_t height, ROTATION rotation);

    // Turns one block a quarter turn.
    //
    //   dst          top-left pixel of the turned block: `blockHeight` pixels
    //                wide, `blockWidth` rows tall
    //   dstPitch     pixels from one turned row to the next
    //   src          top-left pixel of the source block
    //   srcPitch     pixels from one source row to the next
    //   blockWidth   pixels in a source row
    //   blockHeight  source rows
    //
    // Pitches are unsigned but act as signed 32-bit strides on every host:
    // 2^32 - 8 steps 8 pixels back. A zero size copies nothing.
    //
    // Clockwise: source pixel (x, y) lands in row x, column blockHeight - 1 - y.
    // Where turned-block positions coincide (|dstPitch| < blockHeight with
    // blockWidth >= 2), the later write wins, source rows taken bottom-up,
    // each from left to right.
    static void rotateBlockCW(Pixel16* dst, std::uint32_t dstPitch, const Pixel16* src,
        std::uint32_t srcPitch, std::uint32_t blockWidth, std::uint32_t blockHeight);

    // Counter-clockwise: source pixel (x, y) lands in row blockWidth - 1 - x,
    // column y. Where positions coincide, the later write wins, source rows
    // taken top-down, each from left to right.
    static void rotateBlockCCW(Pixel16* dst, std::uint32_t dstPitch, const Pixel16* src,
        std::uint32_t srcPitch, std::uint32_t blockWidth, std::uint32_t blockHeight);
};
