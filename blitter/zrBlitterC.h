/* zrBlitter for C programs: copies a rectangle of 16-bit pixels from a
 * packed source into a destination with a row pitch of its own, unturned,
 * turned a half turn or turned a quarter turn either way. zrBlitter.h
 * declares the same three operations for C++.
 *
 * Every size, pitch and offset counts pixels, never bytes. A pitch is the
 * distance from the start of one row to the start of the next. Nothing is
 * validated, allocated or reported, and no state survives a call: calls may
 * run on any thread as long as no two write pixels that the other reads or
 * writes. Source and destination must not overlap. The library's object
 * module defines these functions; a C program links it with the C compiler
 * alone, and it needs nothing from the C library but memcpy (and, on cores
 * without a divide instruction, libgcc's __aeabi_idiv). */
#ifndef ZRBLITTER_C_H
#define ZRBLITTER_C_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One pixel, moved unchanged. */
typedef uint16_t Pixel16;

/* A turn, one of the values below, not degrees: 90 copies nothing. Only
 * the low byte counts, so 257 acts as ZR_ROT_90; the values 4 to 255 copy
 * nothing. */
typedef uint8_t zrROTATION;
enum {
    ZR_ROT_0 = 0,   /* no turn */
    ZR_ROT_90 = 1,  /* quarter turn clockwise */
    ZR_ROT_180 = 2, /* half turn */
    ZR_ROT_270 = 3  /* quarter turn counter-clockwise */
};

/* Copies the packed source to `dst`, turned by `rotation`.
 *
 *   dst          top-left pixel of the destination rectangle
 *   src          first pixel of the source: `height` rows of `width` pixels,
 *                packed, so that row y starts at src + y * width
 *   width        source width, pixels
 *   height       source height, rows
 *   rotation     ZR_ROT_0, ZR_ROT_90, ZR_ROT_180 or ZR_ROT_270
 *   dstPitch     pixels from the start of one destination row to the next,
 *                a signed stride: row r starts at dst + r * dstPitch
 *   dstHeight    destination rows. It never clips: the whole rectangle is
 *                written whatever it says. ZR_ROT_0 into a destination
 *                packed like the source (dstPitch `width`, dstHeight
 *                `height`) is one memcpy; otherwise only -1 matters.
 *   blockWidth   tile width in source pixels, quarter turns only
 *   blockHeight  tile height in source rows, quarter turns only
 *
 * -1 in dstPitch or in dstHeight replaces both by a destination packed to
 * the turned rectangle: pitch `height` for the quarter turns, `width`
 * otherwise. So a dstHeight of -1 drops the pitch given with it; into a
 * framebuffer, pass its pitch and any dstHeight but -1, its height say.
 *
 * The turned rectangle is `width` pixels wide and `height` rows tall for
 * ZR_ROT_0 and ZR_ROT_180, and `height` pixels wide and `width` rows tall
 * for the quarter turns; dst is its top-left pixel. Source pixel (x, y),
 * column x of row y, lands in this row and column from dst:
 *
 *   rotation     row             column          source's top-left pixel
 *   ZR_ROT_0     y               x               at dst
 *   ZR_ROT_90    x               H - 1 - y       at the top right, dst + H - 1
 *   ZR_ROT_180   height - 1 - y  width - 1 - x   at the bottom right
 *   ZR_ROT_270   W - 1 - x       y               at the bottom left,
 *                                                dst + (W - 1) * dstPitch
 *
 * ZR_ROT_90 turns clockwise, so that the source's top row becomes the
 * rightmost column; ZR_ROT_270 counter-clockwise, so that it becomes the
 * leftmost column, read upwards. W and H are the source width and height
 * that whole tiles cover: `width` and `height` where the tiles divide them.
 *
 * For example, a display driver's band: `rows` rows from row y0 of a UI
 * `uiWidth` pixels wide and `uiHeight` rows tall, turned into a framebuffer
 * `uiHeight` pixels wide and `uiWidth` rows tall, rows fbPitch apart.
 * Clockwise, UI row y becomes framebuffer column uiHeight - 1 - y, so the
 * band starts at fb + uiHeight - y0 - rows; counter-clockwise, row y
 * becomes column y, and the band starts at fb + y0:
 *
 *   zrBlit(fb + uiHeight - y0 - rows, band, uiWidth, rows, ZR_ROT_90, fbPitch, uiWidth, uiWidth, rows);
 *   zrBlit(fb + y0, band, uiWidth, rows, ZR_ROT_270, fbPitch, uiWidth, uiWidth, rows);
 *
 * Quarter turns cut the source into whole tiles of blockWidth x blockHeight
 * pixels. Columns and rows past the last whole tile are not copied, and the
 * turned image of the rest still starts at dst: 8 x 8 tiles on a band of 10
 * rows turn its first 8 rows only, which clockwise land 2 columns left of
 * where the whole band would. A tile wider or taller than the source, or a
 * tile size below 1, copies nothing. The source's own width and height as
 * the tile size turn all of it in one tile; other tile sizes that divide it
 * give the same image.
 *
 * A width or height of 0 copies nothing, and so does a negative one.
 * Where destination rows overlap (|dstPitch| less than the turned width),
 * the later write wins: ZR_ROT_0 and ZR_ROT_180 write rows in increasing
 * order; quarter turns write tile row by tile row from the source's top,
 * each from left to right, every tile as zrRotateBlockCW or zrRotateBlockCCW
 * writes a block. */
void zrBlit(Pixel16* dst, const Pixel16* src, int32_t width, int32_t height, zrROTATION rotation,
    int32_t dstPitch, int32_t dstHeight, int32_t blockWidth, int32_t blockHeight);

/* Copies the `width` x `height` pixels of a source with a pitch of its own
 * to `dst`, turned by `rotation`: a dirty rectangle of a UI's full-frame
 * buffer flushed into a framebuffer, say.
 *
 *   dst          top-left pixel of the turned rectangle: `width` x `height`
 *                for ZR_ROT_0 and ZR_ROT_180, `height` pixels wide and
 *                `width` rows tall for the quarter turns
 *   dstPitch     pixels from one destination row to the next, a signed stride
 *   src          top-left pixel of the source rectangle
 *   srcPitch     pixels from one source row to the next, a signed stride
 *   width        source width, pixels
 *   height       source height, rows
 *   rotation     ZR_ROT_0, ZR_ROT_90, ZR_ROT_180 or ZR_ROT_270; only the low
 *                byte counts, and 4 to 255 copy nothing
 *
 * Source pixel (x, y) lands as the table above says, with no tiles: W and H
 * are `width` and `height`. Pitches have no defaults: -1 is a stride like
 * any other. ZR_ROT_0 with both pitches `width` is one memcpy. Where turned
 * positions coincide, the later write wins, in zrBlit's order for ZR_ROT_0
 * and ZR_ROT_180 (rows in increasing order) and the block turns' below for
 * the quarter turns. A width or height of 0 or below copies nothing.
 *
 * A toolkit that draws into a full-frame buffer `ui` of pitch `uiPitch`
 * flushes its dirty rectangle (x, y, w, h) into a framebuffer `fb` of pitch
 * `fbPitch`, the panel mounted turned clockwise, with one call:
 *
 *   zrBlitRect(fb + x * fbPitch + (uiHeight - y - h), fbPitch, ui + y * uiPitch + x, uiPitch, w, h,
 *       ZR_ROT_90);
 */
void zrBlitRect(Pixel16* dst, int32_t dstPitch, const Pixel16* src, int32_t srcPitch, int32_t width,
    int32_t height, zrROTATION rotation);

/* Turn one block a quarter turn, clockwise or counter-clockwise.
 *
 *   dst          top-left pixel of the turned block: `blockHeight` pixels
 *                wide, `blockWidth` rows tall
 *   dstPitch     pixels from one turned row to the next
 *   src          top-left pixel of the source block
 *   srcPitch     pixels from one source row to the next
 *   blockWidth   pixels in a source row
 *   blockHeight  source rows
 *
 * Source pixel (x, y) lands in row x, column blockHeight - 1 - y clockwise,
 * and in row blockWidth - 1 - x, column y counter-clockwise. Pitches are
 * used as given, -1 included: they are unsigned but act as signed 32-bit
 * strides, so (uint32_t)-8 steps 8 pixels back. A zero size copies
 * nothing. Where turned positions coincide (|dstPitch| < blockHeight with
 * blockWidth >= 2), the later write wins: clockwise takes the source rows
 * from the bottom up, counter-clockwise from the top down, each from left
 * to right. */
void zrRotateBlockCW(Pixel16* dst, uint32_t dstPitch, const Pixel16* src, uint32_t srcPitch,
    uint32_t blockWidth, uint32_t blockHeight);
void zrRotateBlockCCW(Pixel16* dst, uint32_t dstPitch, const Pixel16* src, uint32_t srcPitch,
    uint32_t blockWidth, uint32_t blockHeight);

#ifdef __cplusplus
}
#endif

#endif
