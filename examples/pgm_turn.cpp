// pgm_turn: turns a 16-bit binary PGM image with zrBlitter.
//
//   pgm_turn [--tile WxH] <0|90|180|270> <input.pgm> <output.pgm>
//
// 90 turns clockwise, 270 counter-clockwise. Quarter turns go in tiles of
// W x H source pixels (the whole image by default); a tile size that does
// not divide the image crops it to whole tiles, as the blitter does.
// On any error the tool prints one line to standard error, exits with
// status 1 and leaves the output file as it was: the image is written to a
// temporary file beside it that replaces it only once complete.

#include "zrBlitter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Everything that stops the tool, with the message for the user.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    unsigned maxval = 0;
    std::vector<Pixel16> pixels;
};

struct Options {
    zrBlitter::ROTATION rotation = zrBlitter::ROT_0;
    std::int32_t tileWidth = 0;   // 0: the whole image
    std::int32_t tileHeight = 0;
    std::string input;
    std::string output;
};

const char* const kUsage = "usage: pgm_turn [--tile WxH] <0|90|180|270> <input.pgm> <output.pgm>";

// Reads the decimal digits from `at` on into `value` and moves `at` past
// them. False if there are none or the value exceeds `limit`.
bool readDecimal(const char*& at, const char* end, std::uint64_t limit, std::uint64_t& value)
{
    const char* const start = at;
    value = 0;
    for (; at < end && *at >= '0' && *at <= '9'; ++at) {
        value = value * 10 + std::uint64_t(*at - '0');
        if (value > limit)
            return false;
    }
    return at > start;
}

// A decimal of 1 to `limit` that makes up the whole of `text`.
bool parseCount(const std::string& text, std::uint64_t limit, std::uint64_t& value)
{
    const char* at = text.data();
    const char* const end = at + text.size();
    return readDecimal(at, end, limit, value) && at == end && value >= 1;
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg != "--tile") {
            positional.push_back(arg);
            continue;
        }
        if (++i == argc)
            throw Failure("--tile needs a size, such as 32x32 or 64");
        const std::string size = argv[i];
        const std::size_t x = size.find('x');
        std::uint64_t w = 0;
        std::uint64_t h = 0;
        const std::uint64_t limit = std::numeric_limits<std::int32_t>::max();
        const bool valid = x == std::string::npos
            ? parseCount(size, limit, w) && parseCount(size, limit, h)
            : parseCount(size.substr(0, x), limit, w) && parseCount(size.substr(x + 1), limit, h);
        if (!valid)
            throw Failure("bad tile size '" + size + "': use WxH or N with positive whole numbers");
        options.tileWidth = std::int32_t(w);
        options.tileHeight = std::int32_t(h);
    }
    if (positional.size() != 3)
        throw Failure(kUsage);
    const std::string& turn = positional[0];
    if (turn == "0")
        options.rotation = zrBlitter::ROT_0;
    else if (turn == "90")
        options.rotation = zrBlitter::ROT_90;
    else if (turn == "180")
        options.rotation = zrBlitter::ROT_180;
    else if (turn == "270")
        options.rotation = zrBlitter::ROT_270;
    else
        throw Failure("unknown rotation '" + turn + "': use 0, 90, 180 or 270");
    options.input = positional[1];
    options.output = positional[2];
    return options;
}

std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure("cannot open " + path + ": " + std::strerror(errno));
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Failure("cannot read " + path);
    return bytes;
}

// Reads the header of a binary PGM: "P5", then width, height and maxval as
// decimals separated by white space (with '#' comments to the end of a
// line), then one white-space byte before the pixels.
class HeaderReader {
public:
    explicit HeaderReader(const std::vector<unsigned char>& bytes)
        : bytes_(bytes)
    {
    }

    std::size_t position() const { return at_; }

    bool magic()
    {
        if (bytes_.size() < 2 || bytes_[0] != 'P' || bytes_[1] != '5')
            return false;
        at_ = 2;
        return true;
    }

    // A decimal after white space and comments; false if there is none or it exceeds `limit`.
    bool number(std::uint64_t limit, std::uint64_t& value)
    {
        skipSpaceAndComments();
        const char* const begin = reinterpret_cast<const char*>(bytes_.data());
        const char* at = begin + at_;
        const bool read = readDecimal(at, begin + bytes_.size(), limit, value);
        at_ = std::size_t(at - begin);
        return read;
    }

    // The single white-space byte that ends the header.
    bool endOfHeader()
    {
        if (at_ >= bytes_.size() || !isSpace(bytes_[at_]))
            return false;
        ++at_;
        return true;
    }

private:
    static bool isSpace(unsigned char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    void skipSpaceAndComments()
    {
        while (at_ < bytes_.size()) {
            if (isSpace(bytes_[at_]))
                ++at_;
            else if (bytes_[at_] == '#')
                while (at_ < bytes_.size() && bytes_[at_] != '\n')
                    ++at_;
            else
                break;
        }
    }

    const std::vector<unsigned char>& bytes_;
    std::size_t at_ = 0;
};

Image parsePgm(const std::vector<unsigned char>& bytes, const std::string& path)
{
    HeaderReader header(bytes);
    if (!header.magic())
        throw Failure(path + " is not a binary PGM image (P5)");
    const std::uint64_t sizeLimit = std::numeric_limits<std::int32_t>::max();
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t maxval = 0;
    if (!header.number(sizeLimit, width) || !header.number(sizeLimit, height) || width == 0 || height == 0)
        throw Failure(path + ": width and height must be whole numbers from 1 to 2147483647");
    if (!header.number(65535, maxval) || maxval == 0)
        throw Failure(path + ": maxval must be a whole number from 1 to 65535");
    if (maxval <= 255)
        throw Failure(path + ": maxval " + std::to_string(maxval)
            + " is an 8-bit image; only 16-bit images (maxval 256 to 65535) are supported");
    if (!header.endOfHeader())
        throw Failure(path + ": the header does not end in a white-space byte");

    // The blitter takes the pixel count as a 32-bit width times height, and
    // the buffer must be addressable: refuse sizes that overflow either.
    const std::uint64_t pixels = width * height;
    if (pixels > std::uint64_t(std::numeric_limits<std::int32_t>::max())
        || pixels > std::numeric_limits<std::size_t>::max() / 2)
        throw Failure(
            path + ": " + std::to_string(width) + "x" + std::to_string(height) + " pixels are too many");
    const std::size_t dataBytes = std::size_t(pixels) * 2;
    const std::size_t available = bytes.size() - header.position();
    if (available < dataBytes)
        throw Failure(path + ": truncated pixel data: " + std::to_string(dataBytes) + " bytes expected, "
            + std::to_string(available) + " found");

    Image image;
    image.width = std::int32_t(width);
    image.height = std::int32_t(height);
    image.maxval = unsigned(maxval);
    image.pixels.resize(std::size_t(pixels));
    const unsigned char* data = bytes.data() + header.position();
    for (std::size_t i = 0; i < image.pixels.size(); ++i)   // most significant byte first
        image.pixels[i] = Pixel16(data[2 * i] << 8 | data[2 * i + 1]);
    return image;
}

Image turnImage(const Image& in, const Options& options)
{
    const bool quarter = options.rotation == zrBlitter::ROT_90 || options.rotation == zrBlitter::ROT_270;
    const std::int32_t tileWidth = options.tileWidth ? options.tileWidth : in.width;
    const std::int32_t tileHeight = options.tileHeight ? options.tileHeight : in.height;
    // Quarter turns copy whole tiles only: the covered part is what turns.
    const std::int32_t coveredWidth = quarter ? in.width / tileWidth * tileWidth : in.width;
    const std::int32_t coveredHeight = quarter ? in.height / tileHeight * tileHeight : in.height;
    if (coveredWidth == 0 || coveredHeight == 0)
        throw Failure("the tile is larger than the " + std::to_string(in.width) + "x"
            + std::to_string(in.height) + " image");

    Image out;
    out.width = quarter ? coveredHeight : coveredWidth;
    out.height = quarter ? coveredWidth : coveredHeight;
    out.maxval = in.maxval;
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
    zrBlitter::blit(out.pixels.data(), in.pixels.data(), in.width, in.height, options.rotation, out.width,
        out.height, tileWidth, tileHeight);
    return out;
}

std::vector<unsigned char> encodePgm(const Image& image)
{
    const std::string header = "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height)
        + "\n" + std::to_string(image.maxval) + "\n";
    std::vector<unsigned char> bytes(header.begin(), header.end());
    bytes.reserve(bytes.size() + image.pixels.size() * 2);
    for (Pixel16 p : image.pixels) {
        bytes.push_back(static_cast<unsigned char>(p >> 8));
        bytes.push_back(static_cast<unsigned char>(p & 0xFF));
    }
    return bytes;
}

// Writes all of `bytes` to `fd`; false with errno set if it cannot.
bool writeAll(int fd, const std::vector<unsigned char>& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            errno = n == 0 ? EIO : errno;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// Writes a temporary file beside `path` and renames it over `path` once it
// is complete, so that a failure never leaves a partial or damaged output.
void writeFileWhole(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        throw Failure("cannot write " + path + ": " + std::strerror(errno));
    // mkstemp creates the file for its owner only; give it the usual mode.
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = writeAll(fd, bytes) && fchmod(fd, 0666 & ~mask) == 0 && fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        throw Failure("cannot write " + path + ": " + std::strerror(error));
    }
}

}   // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = parseOptions(argc, argv);
        const Image image = parsePgm(readFile(options.input), options.input);
        writeFileWhole(options.output, encodePgm(turnImage(image, options)));
        return 0;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "pgm_turn: %s\n", failure.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "pgm_turn: not enough memory for this image\n");
    }
    return 1;
}
