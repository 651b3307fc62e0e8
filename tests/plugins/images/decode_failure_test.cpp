// Why a picture does not decode: each decoder keeps its own or its library's
// reason, and the size limit of all three is refused in the same words.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "plugins/images/jp2_decode.h"
#include "plugins/images/jpeg_decode.h"
#include "plugins/images/png_decode.h"
#include "tests/plugins/images/picture_files.h"

using namespace picture_files;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Decoder = std::function<bool(const Bytes&, DecodedImage&)>;

// Gives every sample a value computed from its position and channel, wrapped to a byte: x 10, y
// 20, c 2 gives 70 + 260 + 80 = 410, stored as 154.
int coded(int x, int y, int c) { return (x * 7 + y * 13 + c * 40) & 0xFF; }

// decode_png takes the bytes after the 8-byte signature, so the wrapper drops them. A file of 8
// bytes or fewer becomes a null pointer and size 0, which the "nothing after the signature" row
// relies on.
const Decoder PNG = [](const Bytes& file, DecodedImage& out) {
    return decode_png(file.size() > 8 ? file.data() + 8 : nullptr, file.size() > 8 ? file.size() - 8 : 0, out);
};
const Decoder JPEG = [](const Bytes& file, DecodedImage& out) {
    return decode_jpeg(file.data(), file.size(), out);
};
const Decoder JP2 = [](const Bytes& file, DecodedImage& out) { return decode_jp2(file.data(), file.size(), out); };

// Overwrites in place, high byte first: 16385 (0x4001) in 2 bytes writes 0x40, then 0x01. The file
// never grows; at() throws if a field would lie past its end.
void put_be(Bytes& file, std::size_t at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        file.at(at + i) = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// The CRC-32 that PNG uses, worked bit by bit over the half-open range from..to.
std::uint32_t crc_of(const Bytes& file, std::size_t from, std::size_t to)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < to; ++i) {
        crc ^= file[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header claims these sides, its checksum made right again.
Bytes png_claiming(std::uint32_t width, std::uint32_t height)
{
    Bytes file = png_file(1, 1, PNG_COLOR_TYPE_RGB, coded);
    // After the signature (8 bytes) and the chunk's length (4), the type IHDR starts at 12, the
    // width at 16 and the height at 20.
    put_be(file, 16, width, 4);
    put_be(file, 20, height, 4);
    // Must come after both sides are written. The checksum covers the type and the 13 data bytes,
    // 12 to 28, and is stored at 29; a stale one would make the file fail for its CRC instead of
    // its size.
    put_be(file, 29, crc_of(file, 12, 29), 4);
    return file;
}

// A JPEG whose frame header claims these sides.
Bytes jpeg_claiming(std::uint16_t width, std::uint16_t height)
{
    Bytes file = jpeg_file(8, 8, 3, coded);
    for (std::size_t i = 0; i + 9 < file.size(); ++i) {
        // FF C0 opens a baseline frame header. Two marker bytes, a two-byte length and one
        // precision byte precede the height at +5 and the width at +7. Without such a marker the
        // file is returned unchanged.
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            put_be(file, i + 5, height, 2);
            put_be(file, i + 7, width, 2);
            break;
        }
    }
    return file;
}

// A raw codestream whose SIZ marker claims these sides.
Bytes jp2_claiming(std::uint32_t width, std::uint32_t height)
{
    Bytes file = jp2_file(8, 8, 3, coded, {false});
    // SOC, SIZ, Lsiz, Rsiz, then Xsiz and Ysiz; tiles as large as the picture.
    put_be(file, 8, width, 4);
    put_be(file, 12, height, 4);
    // Bytes 16 to 23 hold the picture's offsets and stay as they are; the tile sides follow at 24
    // and 28.
    put_be(file, 24, width, 4);
    put_be(file, 28, height, 4);
    return file;
}

// Works on its own copy, so one source file can serve several rows. A size above the file's would
// pad it with zeros.
Bytes cut(Bytes file, std::size_t size)
{
    file.resize(size);
    return file;
}

Bytes noise_after_png_signature()
{
    Bytes file = png_file(4, 4, PNG_COLOR_TYPE_RGB, coded);
    file.resize(8);
    // The fixed seed gives the same 500 bytes on each run; with the signature they make the 508
    // bytes that the expected reason names.
    std::mt19937 random(83);
    for (int i = 0; i < 500; ++i)
        file.push_back(static_cast<std::uint8_t>(random()));
    return file;
}

TEST(PictureSize, OneLimitForEveryDecoder)
{
    // 16384 x 1024 and 4096 x 4096 are exactly 16777216 pixels and pass. 4097 x 4096 has both
    // sides in range but 16781312 pixels, so only the total refuses it; 16385 x 1 fails on its
    // side alone.
    const struct {
        std::uint64_t width, height;
        bool accepted;
    } rows[] = {
        {16384, 1024, true}, {1024, 16384, true}, {4096, 4096, true}, {1, 1, true},
        {16385, 1, false},   {1, 16385, false},   {4097, 4096, false}, {0, 5, false},
        {5, 0, false},       {std::uint64_t{1} << 40, 1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height));
        DecodedImage image;
        EXPECT_EQ(picture_size_accepted(r.width, r.height, image), r.accepted);
        EXPECT_EQ(image.m_sFailure.empty(), r.accepted);
    }
    // 16385 x 2 is far below the pixel total, so the side limit alone is broken, yet the text
    // states both limits.
    const std::string refused = "16385 x 2 pixels is beyond the limit of 16384 a side and 16777216 in all";
    const struct {
        const char* what;
        Decoder decode;
        Bytes file;
    } files[] = {
        {"PNG", PNG, png_claiming(16385, 2)},
        {"JPEG", JPEG, jpeg_claiming(16385, 2)},
        {"JPEG-2000", JP2, jp2_claiming(16385, 2)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        DecodedImage image;
        EXPECT_FALSE(f.decode(f.file, image));
        EXPECT_EQ(image.m_sFailure, refused);
    }
}

TEST(PictureFailure, EachDecoderSaysWhy)
{
    const Bytes png = png_file(8, 8, PNG_COLOR_TYPE_RGB, coded);
    Bytes bad_crc = png;
    // The checksum occupies bytes 29 to 32, so one flipped bit here leaves the header's own fields
    // intact.
    bad_crc[30] ^= 0x10;  // the header chunk's checksum
    const Bytes jpeg = jpeg_file(16, 16, 3, coded);
    const Bytes jp2 = jp2_file(8, 8, 3, coded);
    // SOC, SIZ, Lsiz, Rsiz, eight 32-bit fields and Csiz take 42 bytes; then
    // each component's precision and its horizontal and vertical spacing.
    Bytes no_spacing = jp2_file(8, 8, 3, coded, {false});
    // Byte 42 is the first component's precision, 43 its horizontal spacing and 44 its vertical
    // one, hence dx=0 dy=1 in the expected reason.
    no_spacing.at(43) = 0;
    // Byte positions in the PNG reasons count from the start of the file, signature included: the
    // header chunk takes 25 bytes after those 8, so IDAT begins at 33. The end chunk is 12 bytes
    // long, so cutting 12 removes just that chunk.
    const struct {
        const char* what;
        Decoder decode;
        Bytes file;
        std::string reason;  // a pattern of the whole reason
    } rows[] = {
        {"PNG: noise after the signature", PNG, noise_after_png_signature(),
         "(a chunk|chunk '[A-Za-z]{4}') at byte 8 declares [0-9]+ bytes of data, past the end of the data at byte 508"},
        {"PNG: cut inside its data", PNG, cut(png, png.size() - 20),
         "chunk 'IDAT' at byte 33 declares [0-9]+ bytes of data, past the end of the data at byte [0-9]+"},
        {"PNG: cut before its end chunk", PNG, cut(png, png.size() - 12),
         "the data ends at byte " + std::to_string(png.size() - 12) + ", inside the picture"},
        {"PNG: a checksum that is wrong", PNG, bad_crc, "IHDR: CRC error"},
        {"PNG: nothing after the signature", PNG, cut(png, 8), "no bytes follow the signature"},
        {"JPEG: not a JPEG", JPEG, Bytes(64, 0x42), "Not a JPEG file: starts with 0x42 0x42"},
        {"JPEG: cut short", JPEG, cut(jpeg, jpeg.size() - 40), "Premature end of JPEG file"},
        {"JPEG: empty", JPEG, Bytes(), "the file is empty"},
        {"JPEG-2000: a box file without its codestream", JP2, cut(jp2, 40), "no codestream box among the file's boxes"},
        {"JPEG-2000: not one", JP2, Bytes(64, 0x42), "neither a JP2 file nor a codestream"},
        {"JPEG-2000: the codec's own reason", JP2, no_spacing, "Invalid values for comp = 0 : dx=0 dy=1 .*"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        DecodedImage image;
        EXPECT_FALSE(r.decode(r.file, image));
        // regex_match needs the whole reason to fit, so extra text fails a row unless its pattern
        // allows it, as the last one does with .*
        EXPECT_TRUE(std::regex_match(image.m_sFailure, std::regex(r.reason))) << image.m_sFailure;
        // A file cut partway through must not leave a partly filled picture behind.
        EXPECT_TRUE(image.m_aPixels.empty());
    }
}

// Over seeded mutants of a file of each kind (bytes changed, cut short, or
// both): a decode that fails says why, one that succeeds says nothing, and
// no failure is left to the fallback text.
TEST(PictureFailure, EveryFailedMutantHasAReason)
{
    const struct {
        const char* what;
        Decoder decode;
        Bytes file;
    } kinds[] = {
        {"PNG", PNG, png_file(12, 9, PNG_COLOR_TYPE_RGB_ALPHA, coded)},
        {"JPEG", JPEG, jpeg_file(24, 16, 3, coded, true)},
        {"JPEG-2000", JP2, jp2_file(16, 16, 3, coded, {true, 8, OPJ_CLRSPC_SRGB, 8})},
        {"codestream", JP2, jp2_file(16, 16, 1, coded, {false})},
    };
    // One generator serves all four kinds in turn, so changing the run count or the order of kinds
    // changes the mutants of those that follow.
    std::mt19937 random(8583);
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        // The mutations take remainders by the file's size, which must not be zero.
        ASSERT_FALSE(k.file.empty());
        int failed = 0;
        for (int run = 0; run < 300; ++run) {
            Bytes mutant = k.file;
            // From 0 to 3 bytes change. With 0 and no cut the file stays whole, so successful
            // decodes are covered too.
            const int changes = static_cast<int>(random() % 4);
            for (int i = 0; i < changes; ++i)
                mutant[random() % mutant.size()] = static_cast<std::uint8_t>(random());
            // Cutting comes after the byte changes because it can leave the mutant empty, with no
            // index left to pick.
            if (random() % 2)
                mutant.resize(random() % mutant.size());
            DecodedImage image;
            const bool decoded = k.decode(mutant, image);
            failed += decoded ? 0 : 1;
            // Checks both directions: a failure without a reason and a success with one each break
            // the equality.
            EXPECT_EQ(image.m_sFailure.empty(), decoded) << "run " << run << ": " << image.m_sFailure;
            EXPECT_NE(image.m_sFailure, "the decoder gave no reason") << "run " << run;
        }
        // Guards against a loop that proves nothing because nearly every mutant still decodes:
        // more than 100 of the 300 must fail.
        EXPECT_GT(failed, 100) << "the mutants reach the failures";
    }
}

}  // namespace
