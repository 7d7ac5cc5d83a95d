// divtune: lists the PLL divider settings (M, P, S) that turn a 12 MHz
// crystal into a wanted output clock MCLK, for the S3C2400X, S3C2410X and
// S3CA400X chips.
//
// Every integer here is signed 64-bit on every host, 32-bit x86 included:
// the largest product, (255 + 8) * 12,000,000, does not fit in 32 bits, and
// the wanted frequency may be any 64-bit value. Printing goes through the
// <cinttypes> macros so that both builds print the same bytes.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using Int = std::int64_t;

constexpr Int XTAL0 = 12000000;   // crystal frequency, Hz
constexpr Int WINDOW = 500000;   // a selection lies strictly closer than this
constexpr Int SELECT_FVCO_MAX = 606000000;   // no M with a higher fvco is selected
constexpr Int REPORT_FVCO_LIMIT = 330000000;   // an accepted fvco lies below this
constexpr Int M_COUNT = 256;
constexpr Int P_COUNT = 64;
constexpr Int S_COUNT = 4;

struct DividerSetting {
    Int M;
    Int P;
    Int S;
    Int MCLK;
    int CLKMODE;
};

// At most one accepted setting per pair (S, P), in search order.
struct SearchResult {
    DividerSetting settings[S_COUNT * P_COUNT];
    int count;
};

constexpr Int outputFrequency(Int M, Int divisor)
{
    return (M + 8) * XTAL0 / divisor;
}

// |a - b|, formed in unsigned arithmetic so that it cannot wrap. It saturates
// at the 64-bit maximum, which only happens far outside the window.
Int distanceBetween(Int a, Int b)
{
    const std::uint64_t d = a > b ? std::uint64_t(a) - std::uint64_t(b) : std::uint64_t(b) - std::uint64_t(a);
    return d > std::uint64_t(INT64_MAX) ? INT64_MAX : Int(d);
}

// Above every MCLK: the largest comes from M = 255 with the smallest divisor, 2.
constexpr Int MCLK_BOUND = (M_COUNT - 1 + 8) * XTAL0 / 2 + 1;

// How many M, counted from M = 0, give an MCLK of at most `limit` (0..256).
// MCLK(M) <= limit exactly when (M + 8) * XTAL0 < (limit + 1) * divisor.
constexpr Int countAtOrBelow(Int limit, Int divisor)
{
    if (limit < 0)
        return 0;
    if (limit >= MCLK_BOUND)
        return M_COUNT;
    return std::clamp<Int>(((limit + 1) * divisor - 1) / XTAL0 - 7, 0, M_COUNT);
}

// How many M of each pair (S, P) keep fvco within the selection ceiling.
// They do not depend on the wanted frequency, so they are worked out while
// compiling: on 32-bit hosts each 64-bit division is a library call.
struct SelectableCounts {
    Int count[S_COUNT][P_COUNT];
};

constexpr SelectableCounts countSelectable()
{
    SelectableCounts counts {};
    for (Int S = 0; S < S_COUNT; ++S)
        for (Int P = 0; P < P_COUNT; ++P)
            counts.count[S][P] = countAtOrBelow(SELECT_FVCO_MAX >> S, (P + 2) << S);
    return counts;
}

constexpr SelectableCounts SELECTABLE = countSelectable();

// The M that a scan of M = 0..255 upwards keeps when it takes a candidate
// only if it lies strictly closer to `wanted` than the best so far (starting
// at the window) and its fvco does not exceed the selection ceiling. MCLK and
// fvco both rise with M, so the selectable M are a prefix of 0..255, and the
// scan ends on whichever of the two selectable M around `wanted` lies nearer,
// the lower one on a tie. That M is found here directly instead of by trying
// each M in turn. Returns false when it does not lie inside the window.
bool selectNearest(Int wanted, Int P, Int S, Int& M, Int& MCLK)
{
    const Int divisor = (P + 2) << S;
    const Int selectable = SELECTABLE.count[S][P];
    if (selectable == 0)
        return false;
    // The M below `above` give an MCLK at or under `wanted`; `above` itself lies over it.
    const Int above = std::min(countAtOrBelow(wanted, divisor), selectable);
    M = above == 0 ? 0 : above - 1;
    MCLK = outputFrequency(M, divisor);
    if (above > 0 && above < selectable) {
        const Int upper = outputFrequency(above, divisor);
        if (distanceBetween(wanted, upper) < distanceBetween(wanted, MCLK)) {
            M = above;
            MCLK = upper;
        }
    }
    return distanceBetween(wanted, MCLK) < WINDOW;
}

// The quality figures are computed in double and stored in single precision.
// PAR1 and PAR3 start from a crystal share in whole hertz.
int clockMode(Int M, Int P)
{
    const Int share25 = XTAL0 / (25 * P + 50);
    const Int share10 = XTAL0 / (10 * P + 20);
    const float PAR1 = float(double(share25) / 1000000.0);
    const float PAR2 = float(16700000.0 / double(M + 8) / 1000000.0);
    const float PAR3 = float(double(share10) / 1000000.0);
    return PAR1 <= PAR2 && PAR2 <= PAR3 && M > 3 && M <= 78 ? 1 : 0;
}

bool par4InRange(Int M)
{
    const float PAR4 = float(6.48 / std::sqrt(double(M + 8)));
    return double(PAR4) > 0.6 && double(PAR4) < 1.9;
}

// Searches all 65,536 (M, P, S) for `wanted`: for every pair (S, P) the
// selected M, judged by its figures, mode and fvco. Returns the accepted
// settings, S ascending, then P ascending.
SearchResult searchSettings(Int wanted)
{
    SearchResult result;
    result.count = 0;
    for (Int S = 0; S < S_COUNT; ++S) {
        for (Int P = 0; P < P_COUNT; ++P) {
            Int M = 0;
            Int MCLK = 0;
            if (!selectNearest(wanted, P, S, M, MCLK) || !par4InRange(M))
                continue;
            const int CLKMODE = clockMode(M, P);
            const Int fvco = MCLK << S;
            if (CLKMODE > 0 && CLKMODE <= 3 && fvco < REPORT_FVCO_LIMIT)
                result.settings[result.count++] = {M, P, S, MCLK, CLKMODE};
        }
    }
    return result;
}

// The whole output is assembled here and written with one system call:
// setting up stdio's buffer would cost more than the search itself.
struct Output {
    char text[16384];   // room for the banner, the echo lines and 256 rows
    std::size_t length;
};

[[gnu::format(printf, 2, 3)]] void print(Output& out, const char* format, ...)
{
    std::va_list values;
    va_start(values, format);
    const int n = std::vsnprintf(out.text + out.length, sizeof out.text - out.length, format, values);
    va_end(values);
    out.length = std::min(out.length + std::size_t(n), sizeof out.text - 1);
}

void writeToStandardOutput(const Output& out)
{
    for (std::size_t done = 0; done < out.length;) {
        const ssize_t n = write(STDOUT_FILENO, out.text + done, out.length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += std::size_t(n);
    }
}

void printBanner(Output& out)
{
    print(out,
        "     +---------------------------------------+\n"
        "     | DIVTUNE                     Ver 1.22  |\n"
        "     | Fixed for S3C2400X/S3C2410X/S3CA400X  |\n"
        "     +---------------------------------------+\n"
        " PLL divider search for a 12 MHz crystal, by the divtune authors\n");
}

void printReport(Output& out, Int wanted, const SearchResult& result)
{
    print(out, "Input XTAL0 Freq:%" PRId64 "\n", XTAL0);
    print(out, "Output MCLK Freq:%" PRId64 "\n", wanted);
    print(out, "MPS   |MCLK     |fvco|fi/P+2|PAR1<PAR2<PAR3|P|PAR4|\n");
    for (int i = 0; i < result.count; ++i) {
        const DividerSetting& s = result.settings[i];
        print(out, "CLKDIV=0x%2.2" PRIx64 "%2.2" PRIx64 "%1.1" PRIx64 "; MCLK=%9" PRId64 "; CLKMODE=%d;\n",
            s.M, s.P, s.S, s.MCLK, s.CLKMODE);
    }
    print(out, "\n");
}

}   // namespace

int main(int argc, char** argv)
{
    static Output out;
    printBanner(out);
    if (argc <= 1) {
        print(out,
            "Revision History:\n"
            "Usage:divtune <output freq>\n");
    } else {
        // strtoll converts at 64 bits on every host and saturates at the limits;
        // malformed text converts to whatever digits it starts with, or 0.
        const Int wanted = std::strtoll(argv[1], nullptr, 10);
        printReport(out, wanted, searchSettings(wanted));
    }
    writeToStandardOutput(out);
    return 0;
}
