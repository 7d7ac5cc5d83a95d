// The pgm_turn example as a user runs it: turns that give the input back,
// and bad input that stops it with one line on standard error, a non-zero
// status and the output file left as it was.

#include "run_program.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// A 16-bit PGM of the given pixels, most significant byte first.
Bytes pgm(int width, int height, const std::vector<std::uint16_t>& pixels, int maxval = 65535)
{
    // The header is text and the pixels follow its last newline directly: a 2 x 1 image of 0x0102
    // and 0x0304 with maxval 1000 is "P5\n2 1\n1000\n" and then the bytes 01 02 03 04.
    Bytes bytes = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n"
        + std::to_string(maxval) + "\n";
    for (std::uint16_t p : pixels) {
        bytes += char(p >> 8);
        bytes += char(p & 0xFF);
    }
    return bytes;
}

// Gives each test a new folder of its own, so files from one test cannot affect another and the
// number of files left in it can be checked.
class PgmTurn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/pgm_turn_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so the files go first. If SetUp failed, dir_ is
        // empty, opendir fails and there is nothing to unlink.
        for (const std::string& name : filesInDir())
            unlink((dir_ + "/" + name).c_str());
        rmdir(dir_.c_str());
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    void writeFile(const std::string& name, const Bytes& bytes) const
    {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before a test starts the program.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    Bytes readFile(const std::string& name) const
    {
        // A file that cannot be opened reads as empty, so a missing output shows up as a failed
        // comparison.
        std::ifstream in(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> filesInDir() const
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir_.c_str())) {
            // Skipping names with a leading dot drops the "." and ".." entries. The order is
            // whatever readdir gives; callers only count or delete.
            while (dirent* entry = readdir(d))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            closedir(d);
        }
        return names;
    }

    // Runs pgm_turn; the arguments name files in the test's folder unless they start with '/' or '-'.
    testsupport::ProgramRun turn(std::vector<std::string> arguments) const
    {
        std::string program = PGM_TURN_PATH;
        // With an emulator, the emulator becomes the program to start and pgm_turn its first
        // argument, ahead of the test's own. The arguments are passed on unchanged, so callers
        // build file names with path().
        if (!std::string(PGM_TURN_EMULATOR).empty()) {
            arguments.insert(arguments.begin(), program);
            program = PGM_TURN_EMULATOR;
        }
        return testsupport::runProgram(program, arguments);
    }

    // Turns `input` by each rotation in turn, each output the next input, and returns the last.
    Bytes turnInSequence(const Bytes& input, const std::vector<std::string>& rotations) const
    {
        writeFile("step.pgm", input);
        for (const std::string& rotation : rotations) {
            // Input and output are the same file, so this also requires the program to cope with
            // overwriting what it has read.
            const testsupport::ProgramRun run = turn({rotation, path("step.pgm"), path("step.pgm")});
            // An ASSERT would not compile here, because it returns without a value and this
            // function returns Bytes.
            EXPECT_EQ(run.exitStatus, 0) << run.errors;
        }
        return readFile("step.pgm");
    }

private:
    std::string dir_;
};

TEST_F(PgmTurn, TurnsClockwiseAndCounterClockwise)
{
    // The rows are 1 2 3 and 4 5 6. Clockwise, the left column read upwards becomes the first row,
    // 4 1; counter-clockwise, the right column read downwards does, 3 6. Both swap width and
    // height.
    writeFile("in.pgm", pgm(3, 2, {1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(turn({"90", path("in.pgm"), path("cw.pgm")}).exitStatus, 0);
    EXPECT_EQ(readFile("cw.pgm"), pgm(2, 3, {4, 1, 5, 2, 6, 3}));
    ASSERT_EQ(turn({"270", path("in.pgm"), path("ccw.pgm")}).exitStatus, 0);
    EXPECT_EQ(readFile("ccw.pgm"), pgm(2, 3, {3, 6, 2, 5, 1, 4}));
    ASSERT_EQ(turn({"180", path("in.pgm"), path("half.pgm")}).exitStatus, 0);
    EXPECT_EQ(readFile("half.pgm"), pgm(3, 2, {6, 5, 4, 3, 2, 1}));
}

TEST_F(PgmTurn, TilesThatDoNotDivideTheImageCropItToWholeTiles)
{
    // Whole 2 x 2 tiles cover 4 x 2 of the 5 x 3 pixels, leaving 1 2 3 4 and 6 7 8 9. The fifth
    // column and the third row are dropped before the turn gives 6 1, 7 2, 8 3, 9 4.
    const std::vector<std::uint16_t> source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    writeFile("in.pgm", pgm(5, 3, source));
    ASSERT_EQ(turn({"--tile", "2x2", "90", path("in.pgm"), path("out.pgm")}).exitStatus, 0);
    EXPECT_EQ(readFile("out.pgm"), pgm(2, 4, {6, 1, 7, 2, 8, 3, 9, 4}));
}

TEST_F(PgmTurn, ReadsCommentsAndKeepsMaxval)
{
    // The pixels are 258 and 772, both within the maxval of 1000. The comments are not expected in
    // the output.
    writeFile("in.pgm", "P5 # made by hand\n# another comment\n2 1 1000\n" + Bytes("\x01\x02\x03\x04", 4));
    ASSERT_EQ(turn({"0", path("in.pgm"), path("out.pgm")}).exitStatus, 0);
    EXPECT_EQ(readFile("out.pgm"), pgm(2, 1, {0x0102, 0x0304}, 1000));
}

TEST_F(PgmTurn, RoundTripsGiveTheInputBack)
{
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // The sides are odd and unequal, so mixing up width and height, or mishandling a leftover
    // edge, changes the result.
    std::vector<std::uint16_t> pixels(37 * 23);
    for (std::uint16_t& p : pixels)
        p = std::uint16_t(random());
    const Bytes input = pgm(37, 23, pixels);
    // Each sequence adds up to a multiple of 360 degrees, for example 4 x 270 = 1080, so the input
    // must come back byte for byte, header included.
    EXPECT_EQ(turnInSequence(input, {"90", "90", "90", "90"}), input);
    EXPECT_EQ(turnInSequence(input, {"270", "270", "270", "270"}), input);
    EXPECT_EQ(turnInSequence(input, {"90", "270"}), input);
    EXPECT_EQ(turnInSequence(input, {"180", "180"}), input);
    EXPECT_EQ(turnInSequence(input, {"0"}), input);
}

struct BadInput {
    const char* name;
    Bytes file;   // written as in.pgm unless empty
    std::vector<std::string> before;   // arguments before the input and output names
    const char* output;   // the output's name, or a path
    // Matched as a part of the error text, so it can leave out the file name or the end of the
    // sentence.
    const char* message;   // what the error line says
};

void PrintTo(const BadInput& c, std::ostream* out)
{
    *out << c.name;
}

// PgmTurn already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PgmTurnRejects : public PgmTurn, public ::testing::WithParamInterface<BadInput> { };

TEST_P(PgmTurnRejects, WithOneLineAndTheOutputUntouched)
{
    const BadInput& c = GetParam();
    if (!c.file.empty())
        writeFile("in.pgm", c.file);
    // A known content in the output file shows whether a failed run truncated or replaced it.
    writeFile("out.pgm", "keep");
    std::vector<std::string> arguments = c.before;
    // The name is passed even when no file was written, which is how MissingInput reaches the
    // program.
    arguments.push_back(path("in.pgm"));
    arguments.push_back(c.output[0] == '/' ? c.output : path(c.output));
    const testsupport::ProgramRun run = turn(arguments);

    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "");
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(run.errors.rfind("pgm_turn: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    // The first newline being the last character means there is exactly one. Empty text would also
    // pass, as both sides become npos, but the prefix check above catches that.
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
    EXPECT_EQ(readFile("out.pgm"), "keep");
    const std::size_t expectedFiles = c.file.empty() ? 1 : 2;   // nothing left behind
    EXPECT_EQ(filesInDir().size(), expectedFiles);
}

// 3 x 2 pixels of two bytes each need the 12 bytes of kPixels. Both constants must stay above
// kBadInputs, which is built from them.
const Bytes kHeader = "P5\n3 2\n65535\n";
const Bytes kPixels(12, '\x01');

// Several sizes sit at 32-bit limits: 4294967296 and 65536 x 65536 both equal 2^32, which wraps to
// 0, while 2147483647 pixels need 4294967294 bytes, which still fits in 32 unsigned bits but
// exceeds the file.
const BadInput kBadInputs[] = {
    {"PlainPgm", "P2\n3 2\n65535\n1 2 3 4 5 6\n", {"90"}, "out.pgm", "is not a binary PGM image"},
    {"NotAnImage", "hello, world", {"90"}, "out.pgm", "is not a binary PGM image"},
    {"TruncatedData", kHeader + kPixels.substr(0, 11), {"90"}, "out.pgm",
        "truncated pixel data: 12 bytes expected, 11 found"},
    {"TruncatedHeader", "P5\n3 2\n", {"90"}, "out.pgm", "maxval must be"},
    {"EightBit", "P5\n3 2\n255\n" + kPixels, {"90"}, "out.pgm", "maxval 255 is an 8-bit image"},
    {"MaxvalTooLarge", "P5\n3 2\n65536\n" + kPixels, {"90"}, "out.pgm", "maxval must be"},
    {"ZeroWidth", "P5\n0 2\n65535\n", {"90"}, "out.pgm", "width and height must be"},
    {"SizeBeyond32Bits", "P5\n4294967296 1\n65535\n", {"90"}, "out.pgm", "width and height must be"},
    {"PixelCountOverflows", "P5\n65536 65536\n65535\n", {"90"}, "out.pgm", "65536x65536 pixels are too many"},
    {"ByteCountPastTheFile", "P5\n2147483647 1\n65535\n", {"90"}, "out.pgm",
        "truncated pixel data: 4294967294 bytes"},
    {"UnknownRotation", kHeader + kPixels, {"45"}, "out.pgm", "unknown rotation '45'"},
    {"BadTileSize", kHeader + kPixels, {"--tile", "0x2", "90"}, "out.pgm", "bad tile size '0x2'"},
    {"TileLargerThanTheImage", kHeader + kPixels, {"--tile", "4", "90"}, "out.pgm",
        "the tile is larger than the 3x2 image"},
    {"MissingInput", "", {"90"}, "out.pgm", "cannot open"},
    {"UnwritableOutput", kHeader + kPixels, {"90"}, "/nonexistent-folder/out.pgm",
        "cannot write /nonexistent-folder/out.pgm"},
};

INSTANTIATE_TEST_SUITE_P(BadInput, PgmTurnRejects, ::testing::ValuesIn(kBadInputs),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PgmTurn, WithoutArgumentsPrintsUsage)
{
    // Under an emulator the program's path is still passed, so pgm_turn itself sees no arguments
    // either way.
    const testsupport::ProgramRun run = turn({});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, "pgm_turn: usage: pgm_turn [--tile WxH] <0|90|180|270> <input.pgm> <output.pgm>\n");
}

}   // namespace
