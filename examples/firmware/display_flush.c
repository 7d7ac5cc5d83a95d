/* A display driver's flush, as firmware with a portrait UI on a landscape
 * panel does it. The UI is 240 pixels wide and 320 rows tall and is drawn a
 * band of rows at a time into a small buffer; the panel's framebuffer is 320
 * pixels wide and 240 rows tall, so each band is turned a quarter turn into
 * its place there. Mounted one way round the panel needs the clockwise turn,
 * the other way round the counter-clockwise one. This firmware draws the UI
 * with each, checks each framebuffer against a plain loop over the pixels,
 * prints what it found and exits with status 0 if both match. */
#include "board.h"
#include "zrBlitterC.h"

#include <stdint.h>

enum {
    kUiWidth = 240,
    kUiHeight = 320,
    kFbWidth = kUiHeight,   /* the UI's rows are the framebuffer's columns */
    kFbHeight = kUiWidth,
    kBandRows = 12,         /* UI rows drawn at a time; the last band is 8 rows */
};

static Pixel16 band[kBandRows * kUiWidth];
static Pixel16 framebuffer[kFbHeight * kFbWidth];

/* Turns the band of `rows` UI rows from UI row `y0` on into the framebuffer.
 *
 * Clockwise, UI row y becomes framebuffer column kFbWidth - 1 - y, so the
 * band's last row lands leftmost, at column kFbWidth - y0 - rows;
 * counter-clockwise, UI row y becomes column y, and the band starts at
 * column y0. Either way the turned band is `rows` columns wide and kFbHeight
 * rows tall, and zrBlit writes it from `dst` on: dst is its top-left pixel,
 * in the framebuffer's first row.
 *
 * The band is a packed source, kUiWidth pixels by `rows`. The destination
 * pitch is the framebuffer's; -1 there or in dstHeight would pack the
 * turned band instead, to a pitch of `rows`. dstHeight clips nothing, so
 * any other value serves. The tile is the whole band: tiles that did not
 * divide it would leave out its last rows or columns. */
static void flushBand(const Pixel16* pixels, int32_t y0, int32_t rows, zrROTATION rotation)
{
    const int32_t firstColumn = rotation == ZR_ROT_90 ? kFbWidth - y0 - rows : y0;
    zrBlit(framebuffer + firstColumn, pixels, kUiWidth, rows, rotation, kFbWidth, kFbHeight, kUiWidth, rows);
}

/* What the UI shows at column x of row y. A UI's widgets would draw here;
 * in this pattern no two pixels fewer than 65536 apart in reading order are
 * alike, so that the check sees any pixel that lands in the wrong place. */
static Pixel16 uiPixel(int32_t x, int32_t y)
{
    return (Pixel16)(y * kUiWidth + x);
}

static void drawBand(Pixel16* pixels, int32_t y0, int32_t rows)
{
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < kUiWidth; ++x)
            pixels[y * kUiWidth + x] = uiPixel(x, y0 + y);
}

static void drawAndFlush(zrROTATION rotation)
{
    for (int32_t y0 = 0; y0 < kUiHeight; y0 += kBandRows) {
        const int32_t rows = kUiHeight - y0 < kBandRows ? kUiHeight - y0 : kBandRows;
        drawBand(band, y0, rows);
        flushBand(band, y0, rows, rotation);
    }
}

/* The check's plain loop: where UI pixel (x, y) belongs in the framebuffer. */
static int32_t framebufferIndex(zrROTATION rotation, int32_t x, int32_t y)
{
    if (rotation == ZR_ROT_90)
        return x * kFbWidth + (kFbWidth - 1 - y);
    return (kFbHeight - 1 - x) * kFbWidth + y;
}

/* Prints how many framebuffer pixels differ from the plain loop's and where
 * the first one is; returns that count. */
static int32_t reportDifferences(const char* name, const Pixel16* expected)
{
    int32_t differing = 0;
    int32_t first = 0;
    for (int32_t i = 0; i < kFbWidth * kFbHeight; ++i) {
        if (framebuffer[i] != expected[i] && differing++ == 0)
            first = i;
    }
    char line[128];
    char* end = boardAppendText(line, name);
    if (differing == 0) {
        end = boardAppendText(end, ": the framebuffer matches the plain loop's\n");
    } else {
        end = boardAppendDecimal(boardAppendText(end, ": "), differing);
        end = boardAppendText(end, " pixels differ from the plain loop's, the first at row ");
        end = boardAppendDecimal(end, first / kFbWidth);
        end = boardAppendDecimal(boardAppendText(end, ", column "), first % kFbWidth);
        end = boardAppendText(end, "\n");
    }
    *end = '\0';
    boardPrint(line);
    return differing;
}

/* Flushes the whole UI turned by `rotation` and checks the framebuffer. */
static int32_t checkFlush(const char* name, zrROTATION rotation)
{
    static Pixel16 expected[kFbHeight * kFbWidth];
    for (int32_t y = 0; y < kUiHeight; ++y)
        for (int32_t x = 0; x < kUiWidth; ++x)
            expected[framebufferIndex(rotation, x, y)] = uiPixel(x, y);
    /* Every pixel starts different from what belongs there, so that one the
     * flush leaves out shows too. */
    for (int32_t i = 0; i < kFbWidth * kFbHeight; ++i)
        framebuffer[i] = (Pixel16)~expected[i];
    drawAndFlush(rotation);
    return reportDifferences(name, expected);
}

int main(void)
{
    const int32_t differing = checkFlush("ZR_ROT_90", ZR_ROT_90) + checkFlush("ZR_ROT_270", ZR_ROT_270);
    return differing == 0 ? 0 : 1;
}
