/* A UI toolkit's flush callback, as firmware whose toolkit draws into a
 * full-frame buffer and hands the driver only the rectangles that changed.
 * The UI is 240 pixels wide and 320 rows tall; the panel is mounted turned,
 * so each dirty rectangle is turned into its place in the panel's
 * framebuffer, 320 pixels wide and 240 rows tall for the quarter turns. This
 * firmware flushes small rectangles at odd places, of odd sizes, and the
 * whole frame, for each way of mounting the panel, checks the framebuffer
 * against a plain loop over the pixels after each, prints a line per case
 * and exits with status 0 if all of them match. */
#include "board.h"
#include "zrBlitterC.h"

#include <stdint.h>

enum {
    kUiWidth = 240,
    kUiHeight = 320,
    kFbPixels = kUiWidth * kUiHeight,
};

/* A dirty rectangle: its top-left pixel and size, in UI pixels. */
struct Rect {
    int32_t x, y, width, height;
};

static Pixel16 ui[kFbPixels];
static Pixel16 framebuffer[kFbPixels];

/* The framebuffer's pitch: the UI's height where the panel is turned a
 * quarter turn, its width otherwise. */
static int32_t framebufferPitch(zrROTATION rotation)
{
    return rotation == ZR_ROT_90 || rotation == ZR_ROT_270 ? kUiHeight : kUiWidth;
}

/* Where the turned rectangle's top-left pixel lands in the framebuffer.
 * Clockwise, UI row y becomes column kUiHeight - 1 - y, so the rectangle's
 * bottom row lands leftmost; a half turn puts its bottom-right pixel
 * top-left; counter-clockwise, UI column x becomes row kUiWidth - 1 - x, so
 * its rightmost column lands on top. */
static int32_t turnedCorner(const struct Rect* r, zrROTATION rotation)
{
    const int32_t pitch = framebufferPitch(rotation);
    if (rotation == ZR_ROT_90)
        return r->x * pitch + (kUiHeight - r->y - r->height);
    if (rotation == ZR_ROT_180)
        return (kUiHeight - r->y - r->height) * pitch + (kUiWidth - r->x - r->width);
    if (rotation == ZR_ROT_270)
        return (kUiWidth - r->x - r->width) * pitch + r->y;
    return r->y * pitch + r->x;
}

/* The flush callback: the dirty rectangle of the UI, rows kUiWidth apart,
 * turned into the framebuffer. */
static void flushRect(const struct Rect* r, zrROTATION rotation)
{
    zrBlitRect(framebuffer + turnedCorner(r, rotation), framebufferPitch(rotation),
        ui + r->y * kUiWidth + r->x, kUiWidth, r->width, r->height, rotation);
}

/* The check's plain loop: where UI pixel (x, y) belongs in the framebuffer. */
static int32_t framebufferIndex(zrROTATION rotation, int32_t x, int32_t y)
{
    const int32_t pitch = framebufferPitch(rotation);
    if (rotation == ZR_ROT_90)
        return x * pitch + (kUiHeight - 1 - y);
    if (rotation == ZR_ROT_180)
        return (kUiHeight - 1 - y) * pitch + (kUiWidth - 1 - x);
    if (rotation == ZR_ROT_270)
        return (kUiWidth - 1 - x) * pitch + y;
    return y * pitch + x;
}

/* The UI's frame. A toolkit's widgets would draw here; in this pattern no
 * two pixels fewer than 65536 apart in reading order are alike, so that the
 * check sees any pixel that lands in the wrong place. */
static void drawUi(void)
{
    for (int32_t i = 0; i < kFbPixels; ++i)
        ui[i] = (Pixel16)i;
}

/* What the framebuffer shows before a flush: pixels unlike any of the UI's
 * near them, so that a pixel the flush writes outside its rectangle shows. */
static Pixel16 previousPixel(int32_t i)
{
    return (Pixel16)~(i * 7);
}

/* Flushes `r` turned by `rotation` into a framebuffer of the previous frame,
 * compares every framebuffer pixel with the plain loop's, prints the case
 * and how many pixels differ; returns that count. */
static int32_t checkFlush(const char* name, zrROTATION rotation, const struct Rect* r)
{
    static Pixel16 expected[kFbPixels];
    for (int32_t i = 0; i < kFbPixels; ++i)
        framebuffer[i] = expected[i] = previousPixel(i);
    for (int32_t y = r->y; y < r->y + r->height; ++y)
        for (int32_t x = r->x; x < r->x + r->width; ++x)
            expected[framebufferIndex(rotation, x, y)] = ui[y * kUiWidth + x];
    flushRect(r, rotation);

    int32_t differing = 0;
    for (int32_t i = 0; i < kFbPixels; ++i)
        differing += framebuffer[i] != expected[i];

    char line[128];
    char* end = boardAppendText(boardAppendText(line, name), ", (");
    end = boardAppendDecimal(boardAppendText(boardAppendDecimal(end, r->x), ", "), r->y);
    end = boardAppendDecimal(boardAppendText(boardAppendDecimal(boardAppendText(end, ") "), r->width), " x "), r->height);
    if (differing == 0) {
        end = boardAppendText(end, ": the framebuffer matches the plain loop's\n");
    } else {
        end = boardAppendDecimal(boardAppendText(end, ": "), differing);
        end = boardAppendText(end, " pixels differ from the plain loop's\n");
    }
    *end = '\0';
    boardPrint(line);
    return differing;
}

int main(void)
{
    static const struct {
        const char* name;
        zrROTATION rotation;
    } kMountings[] = {
        {"ZR_ROT_90", ZR_ROT_90},
        {"ZR_ROT_270", ZR_ROT_270},
        {"ZR_ROT_0", ZR_ROT_0},
        {"ZR_ROT_180", ZR_ROT_180},
    };
    /* A cursor's pixel in each corner, a caret, a button at odd places and
     * sizes, a row of text across the UI, a list down it, the whole frame. */
    static const struct Rect kDirty[] = {
        {0, 0, 1, 1},
        {kUiWidth - 1, kUiHeight - 1, 1, 1},
        {77, 131, 1, 13},
        {13, 201, 59, 21},
        {1, 150, kUiWidth - 2, 17},
        {33, 7, 97, 305},
        {0, 0, kUiWidth, kUiHeight},
    };
    drawUi();
    int32_t differing = 0;
    for (uint32_t m = 0; m < sizeof kMountings / sizeof kMountings[0]; ++m)
        for (uint32_t r = 0; r < sizeof kDirty / sizeof kDirty[0]; ++r)
            differing += checkFlush(kMountings[m].name, kMountings[m].rotation, &kDirty[r]);
    return differing == 0 ? 0 : 1;
}
