/* The C interface from a C program, linked by the C compiler alone: worked
 * examples of each operation, each destination with guard pixels around it.
 * Prints one line per failing case and GoogleTest's closing lines; exits 1
 * on a failure. */
#include "zrBlitterC.h"

#include <stdio.h>
#include <string.h>

enum { kGuard = 4, kMaxPixels = 32, kUntouched = 0xEEEE };

struct Case {
    const char* name;
    int rotation; /* -1: rotateBlockCW, -2: rotateBlockCCW; otherwise the byte passed to zrBlit */
    int32_t width, height, dstPitch, dstHeight, blockWidth, blockHeight;
    int32_t srcPitch; /* not 0: a call of zrBlitRect, from a source with this pitch */
    int expectedCount;
    /* The destination afterwards, 0 where it stays untouched. */
    Pixel16 expected[kMaxPixels];
};

/* Source pixels are numbered 1, 2, 3, ... row by row. */
static const struct Case kCases[] = {
    {"ROT_90 in 2 x 2 tiles", ZR_ROT_90, 4, 2, -1, -1, 2, 2, 0, 8, {5, 1, 6, 2, 7, 3, 8, 4}},
    {"ROT_270 in 2 x 2 tiles", ZR_ROT_270, 4, 2, -1, -1, 2, 2, 0, 8, {4, 8, 3, 7, 2, 6, 1, 5}},
    {"ROT_90 of whole tiles only", ZR_ROT_90, 5, 3, -1, -1, 2, 2, 0, 15,
        {6, 1, 0, 7, 2, 0, 8, 3, 0, 9, 4, 0, 0, 0, 0}},
    {"ROT_180 into a wider destination", ZR_ROT_180, 5, 3, 8, 3, 0, 0, 0, 24,
        {15, 14, 13, 12, 11, 0, 0, 0, 10, 9, 8, 7, 6, 0, 0, 0, 5, 4, 3, 2, 1, 0, 0, 0}},
    {"ROT_0 row by row", ZR_ROT_0, 3, 2, 4, 2, 0, 0, 0, 8, {1, 2, 3, 0, 4, 5, 6, 0}},
    {"ROT_0 packed", ZR_ROT_0, 3, 2, -1, -1, 0, 0, 0, 6, {1, 2, 3, 4, 5, 6}},
    {"rotation 257 acts as ROT_90", 257, 2, 2, -1, -1, 1, 1, 0, 4, {3, 1, 4, 2}},
    {"rotation 4 copies nothing", 4, 2, 2, -1, -1, 1, 1, 0, 4, {0, 0, 0, 0}},
    {"rotateBlockCW of 3 x 2", -1, 3, 2, 2, 0, 3, 2, 0, 6, {4, 1, 5, 2, 6, 3}},
    {"rotateBlockCCW of 3 x 2", -2, 3, 2, 2, 0, 3, 2, 0, 6, {3, 6, 2, 5, 1, 4}},
    {"zrBlitRect ROT_0 from a wider source", ZR_ROT_0, 2, 2, 3, 0, 0, 0, 3, 5, {1, 2, 0, 4, 5}},
    {"zrBlitRect ROT_90", ZR_ROT_90, 3, 2, 2, 0, 0, 0, 4, 6, {5, 1, 6, 2, 7, 3}},
    {"zrBlitRect ROT_180", ZR_ROT_180, 2, 2, 2, 0, 0, 0, 3, 4, {5, 4, 2, 1}},
    {"zrBlitRect ROT_270", ZR_ROT_270, 2, 2, 2, 0, 0, 0, 3, 4, {2, 5, 1, 4}},
};

static int passes(const struct Case* c)
{
    Pixel16 src[kMaxPixels];
    Pixel16 canvas[kGuard + kMaxPixels + kGuard];
    Pixel16* const dst = canvas + kGuard;
    for (int i = 0; i < kMaxPixels; ++i)
        src[i] = (Pixel16)(i + 1);
    for (size_t i = 0; i < sizeof canvas / sizeof canvas[0]; ++i)
        canvas[i] = kUntouched;
    if (c->srcPitch != 0)
        zrBlitRect(dst, c->dstPitch, src, c->srcPitch, c->width, c->height, (zrROTATION)c->rotation);
    else if (c->rotation == -1)
        zrRotateBlockCW(dst, (uint32_t)c->dstPitch, src, (uint32_t)c->width, (uint32_t)c->blockWidth,
            (uint32_t)c->blockHeight);
    else if (c->rotation == -2)
        zrRotateBlockCCW(dst, (uint32_t)c->dstPitch, src, (uint32_t)c->width, (uint32_t)c->blockWidth,
            (uint32_t)c->blockHeight);
    else
        zrBlit(dst, src, c->width, c->height, (zrROTATION)c->rotation, c->dstPitch, c->dstHeight,
            c->blockWidth, c->blockHeight);
    for (int i = -kGuard; i < kMaxPixels + kGuard; ++i) {
        const int inside = i >= 0 && i < c->expectedCount;
        const Pixel16 expected = inside && c->expected[i] != 0 ? c->expected[i] : kUntouched;
        if (dst[i] != expected) {
            printf("[  FAILED  ] %s: pixel %d is %d, not %d\n", c->name, i, dst[i], expected);
            return 0;
        }
    }
    return 1;
}

int main(void)
{
    const int count = (int)(sizeof kCases / sizeof kCases[0]);
    int failed = 0;
    for (int i = 0; i < count; ++i)
        failed += !passes(&kCases[i]);
    printf("[  PASSED  ] %d tests.\n", count - failed);
    if (failed)
        printf("[  FAILED  ] %d tests.\n", failed);
    return failed ? 1 : 0;
}
