/* zrBlitter for C programs: the three operations of the class in
 * zrBlitter.h as plain functions, with the same parameters in the same order
 * and the same behaviour (see there). Every size, pitch and offset counts
 * pixels. Nothing is validated, allocated or reported, and no state survives
 * a call. The library's object module defines them; linking it needs no C++
 * run time. */
#ifndef ZRBLITTER_C_H
#define ZRBLITTER_C_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One pixel, moved unchanged. */
typedef uint16_t Pixel16;

/* A turn; only its low byte counts, so 257 acts as ZR_ROT_90. The values 4
 * to 255 copy nothing. */
typedef uint8_t zrROTATION;
enum {
    ZR_ROT_0 = 0,   /* no turn */
    ZR_ROT_90 = 1,  /* quarter turn clockwise */
    ZR_ROT_180 = 2, /* half turn */
    ZR_ROT_270 = 3  /* quarter turn counter-clockwise */
};

/* zrBlitter::blit: copies the packed source (`height` rows of `width`
 * pixels) to `dst`, turned by `rotation`. -1 in `dstPitch` or `dstHeight`
 * asks for a destination packed to the turned rectangle. Quarter turns go in
 * whole tiles of `blockWidth` x `blockHeight` source pixels. */
void zrBlit(Pixel16* dst, const Pixel16* src, int32_t width, int32_t height, zrROTATION rotation,
    int32_t dstPitch, int32_t dstHeight, int32_t blockWidth, int32_t blockHeight);

/* zrBlitter::rotateBlockCW and rotateBlockCCW: one block of `blockWidth` x
 * `blockHeight` source pixels turned a quarter turn clockwise or
 * counter-clockwise. Pitches act as signed 32-bit strides. */
void zrRotateBlockCW(Pixel16* dst, uint32_t dstPitch, const Pixel16* src, uint32_t srcPitch,
    uint32_t blockWidth, uint32_t blockHeight);
void zrRotateBlockCCW(Pixel16* dst, uint32_t dstPitch, const Pixel16* src, uint32_t srcPitch,
    uint32_t blockWidth, uint32_t blockHeight);

#ifdef __cplusplus
}
#endif

#endif
