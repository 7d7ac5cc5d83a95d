/*
 * Predicts the report by brute force: for each pair of S and P it scans every M for the output
 * nearest the wanted value, then decides whether that one winner earns a row. The list of boundary
 * values uses the same clock formula, so its values sit exactly where the scan's choice or its
 * window flips.
 */
#include "divtune_model.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

namespace divtunemodel {

const char* const kBanner = "     +---------------------------------------+\n"
                            "     | DIVTUNE                     Ver 1.22  |\n"
                            "     | Fixed for S3C2400X/S3C2410X/S3CA400X  |\n"
                            "     +---------------------------------------+\n"
                            " PLL divider search for a 12 MHz crystal, by the divtune authors\n";

namespace {

    using Int = std::int64_t;

    Int mclkOf(Int M, Int P, Int S)
    {
        // The product needs 64 bits, as M 255 gives 3156000000 before the truncating division. M
        // 42, P 1, S 1 gives 50 * 12000000 / 6 = 100000000.
        return (M + 8) * 12000000 / ((P + 2) * (Int(1) << S));
    }

    // Every candidate lies below 3.2e9 Hz, so a wanted value beyond +/-4e9 is
    // outside every window and its exact difference is never needed.
    Int absoluteDifference(Int wanted, Int mclk)
    {
        // The maximum fails the search's comparison like any value too far off, and returning
        // early keeps the subtraction from overflowing near the 64-bit limits.
        if (wanted < -4000000000LL || wanted > 4000000000LL)
            return std::numeric_limits<Int>::max();
        return wanted > mclk ? wanted - mclk : mclk - wanted;
    }

    std::string formatRow(Int M, Int P, Int S, Int mclk)
    {
        char row[80];
        // M and P take two hex digits each and S one, so 42, 1, 1 prints as 0x2a011.
        std::snprintf(row, sizeof row, "CLKDIV=0x%02llx%02llx%llx; MCLK=%9lld; CLKMODE=1;\n",
            static_cast<long long>(M), static_cast<long long>(P), static_cast<long long>(S),
            static_cast<long long>(mclk));
        return row;
    }

}   // namespace

std::string expectedReport(Int wanted)
{
    std::string report = kBanner;
    report += "Input XTAL0 Freq:12000000\n";
    report += "Output MCLK Freq:" + std::to_string(wanted) + "\n";
    report += "MPS   |MCLK     |fvco|fi/P+2|PAR1<PAR2<PAR3|P|PAR4|\n";
    for (Int S = 0; S < 4; ++S) {
        for (Int P = 0; P < 64; ++P) {
            // With the strict comparison below, this start admits differences up to 499999; a
            // bestM of 256, outside the scanned range, means nothing qualified.
            Int bestDifference = 500000;
            Int bestM = 256;
            Int bestMclk = 0;
            Int bestFvco = 0;
            for (Int M = 0; M < 256; ++M) {
                const Int mclk = mclkOf(M, P, S);
                const Int difference = absoluteDifference(wanted, mclk);
                // On a tie the smaller M stays. At S 3, P 0 a wanted 20625000 is 375000 from both
                // M 19 and M 20, so 19 wins and is then rejected because its par2 exceeds par3;
                // 20625001 picks 20 and yields a row.
                if (difference < bestDifference && (mclk << S) <= 606000000) {
                    bestDifference = difference;
                    bestM = M;
                    bestMclk = mclk;
                    bestFvco = mclk << S;
                }
            }
            if (bestM == 256)
                continue;
            const float par1 = float(double(12000000 / (25 * P + 50)) / 1000000.0);
            const float par2 = float(16700000.0 / double(bestM + 8) / 1000000.0);
            const float par3 = float(double(12000000 / (10 * P + 20)) / 1000000.0);
            const float par4 = float(6.48 / std::pow(double(bestM + 8), 0.5));
            const int clkmode = (par1 <= par2 && par2 <= par3 && bestM > 3 && bestM <= 78) ? 1 : 0;
            // This limit applies after the winner is chosen: a nearest M whose bestFvco is too
            // high drops the pair's row and does not give way to the next nearest M.
            if (double(par4) > 0.6 && double(par4) < 1.9 && clkmode > 0 && clkmode <= 3
                && bestFvco < 330000000)
                report += formatRow(bestM, P, S, bestMclk);
        }
    }
    return report + "\n";
}

std::vector<Int> boundaryValues()
{
    std::vector<Int> values = {std::numeric_limits<Int>::min(), std::numeric_limits<Int>::min() + 1, -1, 0, 1,
        20625000, 20625001, 328499999, 328500000, 330000000, 400000000, std::numeric_limits<Int>::max() - 1,
        std::numeric_limits<Int>::max()};
    // Only P <= 4 and 4 <= M <= 78 can be accepted; one M beyond each end
    // decides pairs where the nearest M is just outside that range.
    for (Int S = 0; S < 4; ++S) {
        for (Int P = 0; P <= 4; ++P) {
            for (Int M = 3; M <= 79; ++M) {
                const Int mclk = mclkOf(M, P, S);
                // Around the midpoint the nearest M changes from one to the next, with the tie
                // going to the lower.
                const Int midpoint = (mclk + mclkOf(M + 1, P, S)) / 2;
                values.insert(values.end(),
                    {mclk, mclk - 500000, mclk - 499999, mclk + 499999, mclk + 500000, midpoint - 1, midpoint,
                        midpoint + 1});
            }
        }
    }
    std::sort(values.begin(), values.end());
    // Different settings can share a clock, such as P 2, S 0 and P 0, S 1 with their common
    // divisor of 4; unique drops only adjacent repeats, hence the sort first.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

}   // namespace divtunemodel
