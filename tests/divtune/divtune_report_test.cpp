// divtune as a user runs it: the complete standard output and exit status for
// a table of argument lists.

#include "divtune_model.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// clkdiv goes into the expected line exactly as it stands, while mclk is padded to nine columns
// there.
struct Row {
    const char* clkdiv;   // the five hexadecimal digits after "CLKDIV=0x"
    std::int64_t mclk;
};

struct ReportCase {
    const char* name;
    std::vector<std::string> arguments;
    // Held apart from the argument because the two differ when text is cut short or clamped: "50
    // 000000" shows 50, and "9223372036854775808" shows 9223372036854775807.
    const char* wantedLine;   // the value the wanted line shows
    std::vector<Row> rows;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

// Cases in both tables below copy this vector while they are being initialised, so it has to stay
// above them in the file.
const std::vector<Row> kRowsFor50MHz = {{"2a012", 50000000}, {"3b022", 50250000}, {"4b032", 49800000}};

// Rows come out in the order listed and the result is compared as one string, so a case must list
// them in the order the program prints them. {"2a012", 50000000} becomes "CLKDIV=0x2a012; MCLK=
// 50000000; CLKMODE=1;", with one blank filling the nine columns.
std::string expectedOutput(const ReportCase& c)
{
    std::string out = divtunemodel::kBanner;
    out += "Input XTAL0 Freq:12000000\n";
    out += std::string("Output MCLK Freq:") + c.wantedLine + "\n";
    out += "MPS   |MCLK     |fvco|fi/P+2|PAR1<PAR2<PAR3|P|PAR4|\n";
    for (const Row& row : c.rows) {
        // A line with five digits and a nine-column MCLK takes 43 characters and a terminator,
        // which fits in 64; snprintf would cut a longer one short.
        char line[64];
        std::snprintf(line, sizeof line, "CLKDIV=0x%s; MCLK=%9lld; CLKMODE=1;\n", row.clkdiv,
            static_cast<long long>(row.mclk));
        out += line;
    }
    return out + "\n";
}

class DivtuneReport : public ::testing::TestWithParam<ReportCase> { };

TEST_P(DivtuneReport, PrintsTheCompleteReportAndExitsWithZero)
{
    const ReportCase& c = GetParam();
    const testsupport::ProgramRun run = testsupport::runProgram(DIVTUNE_PATH, c.arguments);
    EXPECT_EQ(run.output, expectedOutput(c));
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.exitStatus, 0);
}

// Each listed row lies less than 500000 from the wanted value: 328499999 still gets 328000000, at
// a distance of 499999, but 328500000 gets nothing. Distance is not the whole rule, though:
// 20625000 has no row for 21000000, only 375000 away, while 20625001 has one.
const ReportCase kSearchCases[] = {
    {"Wanted50MHz", {"50000000"}, "50000000", kRowsFor50MHz},
    {"TieGoesToTheLowerM", {"28875000"}, "28875000",
        {{"1e003", 28500000}, {"32013", 29000000}, {"45023", 28875000}}},
    {"NearestMWithModeZeroRejectsItsPair", {"21750000"}, "21750000",
        {{"15003", 21750000}, {"23013", 21500000}, {"32023", 21750000}, {"40033", 21600000}}},
    {"FiveSettingsOnTarget", {"168000000"}, "168000000",
        {{"14000", 168000000}, {"22010", 168000000}, {"30020", 168000000}, {"3e030", 168000000},
            {"4c040", 168000000}}},
    {"FiveSettingsWithTheLargestPostDivider", {"21000000"}, "21000000",
        {{"14003", 21000000}, {"22013", 21000000}, {"30023", 21000000}, {"3e033", 21000000},
            {"4c043", 21000000}}},
    {"SingleSetting", {"200000000"}, "200000000", {{"2a010", 200000000}}},
    {"LowestValueWithRows", {"20625001"}, "20625001", {{"14003", 21000000}}},
    {"TieBelowTheRangeGoesToModeZero", {"20625000"}, "20625000", {}},
    {"HighestValueWithRows", {"328499999"}, "328499999", {{"4a010", 328000000}}},
    {"WindowIsStrict", {"328500000"}, "328500000", {}},
    {"AboveTheReportCeiling", {"330000000"}, "330000000", {}},
    {"FarAboveEverySetting", {"400000000"}, "400000000", {}},
    {"Zero", {"0"}, "0", {}},
    {"Negative", {"-5"}, "-5", {}},
    {"LargestValue", {"9223372036854775807"}, "9223372036854775807", {}},
    {"SmallestValue", {"-9223372036854775808"}, "-9223372036854775808", {}},
    {"LaterArgumentsAreIgnored", {"50000000", "7", "x"}, "50000000", kRowsFor50MHz},
};

// Texts a user can get wrong: each converts like a decimal strtol at 64 bits.
const ReportCase kArgumentTextCases[] = {
    {"Empty", {""}, "0", {}},
    {"Letters", {"abc"}, "0", {}},
    {"PlusAlone", {"+"}, "0", {}},
    {"MinusAlone", {"-"}, "0", {}},
    {"SignThenLetters", {"-x5"}, "0", {}},
    {"BlanksSignAndTrailingGarbage", {"  +66000000xyz"}, "66000000",
        {{"24002", 66000000}, {"3a012", 66000000}}},
    {"EveryKindOfLeadingWhiteSpace", {" \t\n\v\f\r50000000"}, "50000000", kRowsFor50MHz},
    {"BlankInsideTheNumber", {"50 000000"}, "50", {}},
    {"TrailingDecimalPart", {"50000000.9"}, "50000000", kRowsFor50MHz},
    {"HexadecimalIsNotRead", {"0x2faf080"}, "0", {}},
    {"LeadingZeros", {"00050000000"}, "50000000", kRowsFor50MHz},
    {"PastTheUpperLimit", {"99999999999999999999"}, "9223372036854775807", {}},
    {"JustPastTheUpperLimit", {"9223372036854775808"}, "9223372036854775807", {}},
    {"PastTheLowerLimit", {"-99999999999999999999"}, "-9223372036854775808", {}},
    {"JustPastTheLowerLimit", {"-9223372036854775809"}, "-9223372036854775808", {}},
    {"EmptyFirstOfSeveral", {"", "50000000"}, "0", {}},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique
// within one instantiation, so the name of a new case must keep to that.
std::string caseName(const ::testing::TestParamInfo<ReportCase>& info)
{
    return info.param.name;
}

// Both instantiations feed the same fixture, so their prefixes must differ.
INSTANTIATE_TEST_SUITE_P(Search, DivtuneReport, ::testing::ValuesIn(kSearchCases), caseName);
INSTANTIATE_TEST_SUITE_P(ArgumentText, DivtuneReport, ::testing::ValuesIn(kArgumentTextCases), caseName);

TEST(DivtuneUsage, WithoutAnArgumentPrintsTheBannerAndUsageOnly)
{
    // An empty list is not the same as one empty argument: here the usage text is expected,
    // whereas the Empty case above expects a report for 0.
    const testsupport::ProgramRun run = testsupport::runProgram(DIVTUNE_PATH, {});
    EXPECT_EQ(
        run.output, std::string(divtunemodel::kBanner) + "Revision History:\nUsage:divtune <output freq>\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(DivtuneBanner, BoxLinesAreFortySevenCharactersWithTheirNewline)
{
    std::string banner = divtunemodel::kBanner;
    for (int line = 0; line < 4; ++line) {
        const std::size_t end = banner.find('\n');
        // find counts from 0, so 46 characters before the newline give end 46 and a length of 47.
        // With no newline left, npos + 1 wraps to 0 and the check fails.
        EXPECT_EQ(end + 1, 47u) << "box line " << line;
        banner.erase(0, end + 1);
    }
    // Four lines have been erased by now, so the front is the first character of the fifth.
    EXPECT_EQ(banner.front(), ' ') << "the credit line begins with a blank";
}

}   // namespace
