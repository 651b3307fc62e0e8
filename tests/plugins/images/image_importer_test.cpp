/*
 * Checks how the PNG and JPG importers turn stored bytes into pixels, an info line and a saved
 * document entry, without any OpenGL device. Pictures are generated in memory from sample
 * functions and handed over directly, through a document's chunks or through a temporary file. The
 * decoded buffer is then compared with the same functions, its rows running bottom to top. Failing
 * input must leave no pixels behind, and a load must also put one line in the reader's error list.
 * The last tests cover the resampling helper and the class descriptors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <unistd.h>
#include <zlib.h>

#include "player/sdk/chunk_fields.h"
#include "plugins/images/jpg_importer.h"
#include "plugins/images/png_importer.h"
#include "tests/player/sdk/chunk_fixture.h"
#include "tests/plugins/images/icc_profiles.h"
#include "tests/plugins/images/jp2_boxes.h"
#include "tests/plugins/images/picture_files.h"

using namespace picture_files;

namespace {

// Row y of a file is (y, x, channel) coded so that rows and columns can be told apart.
int coded(int x, int y, int c) { return (y * 16 + x * 3 + c * 50) % 256; }

// The PNG importer stores a file without its eight signature bytes, while the JPG importer stores
// the whole file, so only PNG data passes through here.
std::vector<std::uint8_t> without_signature(const std::vector<std::uint8_t>& file)
{
    return std::vector<std::uint8_t>(file.begin() + 8, file.end());
}

template <typename Importer>
bool set_file(Importer& importer, const std::vector<std::uint8_t>& bytes)
{
    return importer.set_stored_bytes(bytes);
}

// Finds a pixel by buffer row, where row 0 is the bottom of the picture. Rows are data_width
// pixels long with no padding, so in a 4-wide RGB buffer x 1, row 2 starts at byte (2 * 4 + 1) * 3
// = 27.
const std::uint8_t* pixel(GLImageImporterC& importer, int x, int row)
{
    const int bytes = importer.get_data_bpp() / 8;
    return static_cast<const std::uint8_t*>(importer.get_data()) +
           (static_cast<size_t>(row) * importer.get_data_width() + x) * bytes;
}

// Little-endian u32 appended.
void u32(std::vector<std::uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// A document holding one file entry, written byte by byte from the chunk
// layout: signature, an outer chunk, then chunks 0x1000 (name), 0x2000
// (loaded flag) and 0x3000 (byte count, bytes); `count` may lie.
std::vector<std::uint8_t> entry_bytes(const std::string& name, const std::vector<std::uint8_t>& stored,
                                      int64_t count = -1)
{
    // Each chunk starts with id, version and size, four bytes each, and the size includes these 12
    // bytes. The name "a.png" therefore makes a chunk of 12 + 2 + 5 = 19 bytes, the 2 being the
    // length of the name.
    std::vector<std::uint8_t> body;
    u32(body, 0x1000);
    u32(body, 1);
    u32(body, uint32_t(12 + 2 + name.size()));
    body.push_back(std::uint8_t(name.size()));
    body.push_back(std::uint8_t(name.size() >> 8));
    body.insert(body.end(), name.begin(), name.end());
    u32(body, 0x2000);
    u32(body, 1);
    // The 12 header bytes and the one flag byte.
    u32(body, 13);
    body.push_back(1);
    u32(body, 0x3000);
    u32(body, 1);
    u32(body, uint32_t(12 + 4 + stored.size()));
    // A negative count stands for the true one. The parameter is 64 bits wide so that 0xFFFFFFF0
    // arrives as a positive number and is written as it is; the chunk's own size stays true either
    // way.
    u32(body, count < 0 ? uint32_t(stored.size()) : uint32_t(count));
    body.insert(body.end(), stored.begin(), stored.end());

    std::vector<std::uint8_t> document(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE + DOCUMENT_SIGNATURE_LENGTH);
    u32(document, ChunkFixtureC::OUTER_ID);
    u32(document, 1);
    // The outer size can be written only now, since it covers the finished body and its own
    // header.
    u32(document, uint32_t(12 + body.size()));
    document.insert(document.end(), body.begin(), body.end());
    return document;
}

TEST(PngImporter, A320x200RgbPictureBecomesA256x256RgbTexture)
{
    const auto file = png_file(320, 200, PNG_COLOR_TYPE_RGB, coded);
    PngImporterC importer;
    ASSERT_TRUE(set_file(importer, without_signature(file)));
    EXPECT_EQ(importer.get_width(), 320.0f);
    EXPECT_EQ(importer.get_height(), 200.0f);
    EXPECT_EQ(importer.get_data_width(), 256);
    EXPECT_EQ(importer.get_data_height(), 256);
    // The pitch counts pixels: a row of 256 RGB pixels takes 768 bytes.
    EXPECT_EQ(importer.get_data_pitch(), 256);
    EXPECT_EQ(importer.get_data_bpp(), 24);
    char expected[256];
    // The first size is that of the stored bytes, so the signature's 8 are taken off; the second
    // is the pixel buffer, 256 * 256 * 3 / 1024 = 192 KB.
    std::snprintf(expected, sizeof(expected), "RGB 320x200x24 | %.2fKB | 192.00KB | 256x256",
                  (file.size() - 8) / 1024.0);
    EXPECT_STREQ(importer.get_info(), expected);
    // The resampled corners are the picture's corners: file row 0 is the
    // buffer's last row.
    EXPECT_EQ(pixel(importer, 0, 255)[0], coded(0, 0, 0));
    // Buffer row 0 is file row 199: 199 * 16 + 50 = 3234, which is 162 modulo 256.
    EXPECT_EQ(pixel(importer, 0, 0)[1], coded(0, 199, 1));
}

// Whatever the file holds, the buffer has 8 bits per channel and either three or four channels.
// Grey is spread over red, green and blue, a palette is looked up, and a fourth channel appears
// only where the file has alpha or a transparent palette.
TEST(PngImporter, ColourTypesDepthsAndInterlacing)
{
    const struct {
        const char* what;
        int color_type;
        PngOptions options;
        int bits;
        const char* info_start;
    } cases[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, {}, 24, "GRAY 4x4x24 | "},
        {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, {}, 32, "GRAYA 4x4x32 | "},
        {"palette", PNG_COLOR_TYPE_PALETTE, {}, 24, "PAL 4x4 | "},
        {"palette with transparency", PNG_COLOR_TYPE_PALETTE, {8, false, true}, 32, "PAL 4x4 | "},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, {}, 32, "RGBA 4x4x32 | "},
        {"16-bit RGB", PNG_COLOR_TYPE_RGB, {16}, 24, "RGB 4x4x24 | "},
        {"interlaced RGB", PNG_COLOR_TYPE_RGB, {8, true}, 24, "RGB 4x4x24 | "},
        {"interlaced 16-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, {16, true}, 32, "RGBA 4x4x32 | "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // For a palette picture the sample is an index from 0 to 3, not a colour; for the other
        // types it is the channel's value.
        auto sample = [&](int x, int y, int ch) {
            return c.color_type == PNG_COLOR_TYPE_PALETTE ? (x + y) % 4 : coded(x, y, ch);
        };
        PngImporterC importer;
        ASSERT_TRUE(set_file(importer, without_signature(png_file(4, 4, c.color_type, sample, c.options))));
        EXPECT_EQ(importer.get_data_bpp(), c.bits);
        // Finding the text at position 0 means the line starts with it. What follows depends on
        // the size of the compressed file and is left out.
        EXPECT_EQ(std::string(importer.get_info()).rfind(c.info_start, 0), 0u) << importer.get_info();
        EXPECT_EQ(importer.get_data_width(), 4);
        // Every pixel whole, in place: buffer row 3 - y holds file row y.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const std::uint8_t* p = pixel(importer, x, 3 - y);
                if (c.color_type == PNG_COLOR_TYPE_PALETTE) {
                    const int entry = (x + y) % 4;
                    // The palette's red values are 0, 10, 40 and 70 for entries 0 to 3; entry 3
                    // gives 10 + 30 * 2 = 70.
                    ASSERT_EQ(p[0], entry * 30 == 0 ? 0 : 10 + 30 * (entry - 1)) << x << "," << y;
                    // The 24-bit palette case has no fourth byte, so the alphas are compared only
                    // when there are 32 bits.
                    static const int ALPHAS[4] = {0, 128, 255, 255};
                    if (c.bits == 32) {
                        ASSERT_EQ(p[3], ALPHAS[entry]);
                    }
                } else if (c.color_type == PNG_COLOR_TYPE_GRAY || c.color_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
                    // Red and blue both equal the single grey sample, which shows that it was
                    // copied across the channels.
                    ASSERT_EQ(p[0], coded(x, y, 0));
                    ASSERT_EQ(p[2], coded(x, y, 0));
                } else {
                    // The 16-bit files are held to the same 8-bit values as the others.
                    ASSERT_EQ(p[0], coded(x, y, 0)) << x << "," << y;
                    ASSERT_EQ(p[2], coded(x, y, 2)) << x << "," << y;
                }
            }
    }
}

TEST(PngImporter, PowerOfTwoPicturesAreNotResampled)
{
    PngImporterC importer;
    ASSERT_TRUE(set_file(importer, without_signature(png_file(256, 256, PNG_COLOR_TYPE_RGB, coded))));
    EXPECT_EQ(importer.get_data_width(), 256);
    // A resample would blend neighbours; here every pixel is the file's.
    EXPECT_EQ(pixel(importer, 17, 255 - 9)[1], coded(17, 9, 1));
    // The bottom right corner of the file: 255 * 16 + 255 * 3 + 100 = 4945, which is 81 modulo
    // 256.
    EXPECT_EQ(pixel(importer, 255, 0)[2], coded(255, 255, 2));
}

TEST(PngImporter, LoadsTheChunkLayoutAndSavesItBack)
{
    // The sides 3 x 2 force a resample to a width of 4, yet the saved document must match byte for
    // byte. This holds because saving writes the stored file bytes and not the decoded pixels.
    const auto stored = without_signature(png_file(3, 2, PNG_COLOR_TYPE_RGB, coded));
    const auto document = entry_bytes("sky.png", stored);
    PngImporterC importer;
    EXPECT_EQ(load_document(document, &importer), CHUNK_OK);
    EXPECT_TRUE(importer.is_loaded());
    EXPECT_STREQ(importer.get_file_name(), "sky.png");
    EXPECT_EQ(*importer.get_stored_bytes(), stored);
    EXPECT_EQ(importer.get_data_width(), 4);
    EXPECT_EQ(save_document(&importer), document);
}

// The load's error list after loading `document` into `importer`.
std::vector<std::string> load_errors(const std::vector<std::uint8_t>& document, GLImageImporterC& importer,
                                     int& result)
{
    // The reader gathers the error texts, so it has to live until they are copied out. The load's
    // own result goes back through the reference, because a failed load is an expected outcome
    // here.
    FixtureReaderC reader(document);
    EXPECT_EQ(reader.open_result(), CHUNK_OK);
    result = importer.load(&reader);
    std::vector<std::string> errors;
    for (int i = 0; i < reader.get_error_count(); ++i)
        errors.emplace_back(reader.get_error_text(i));
    return errors;
}

// Two kinds of failure are told apart. A byte count larger than its chunk gives CHUNK_ERROR, while
// a chunk that reads well but holds no usable picture gives LOAD_NOT_DECODED.
TEST(PngImporter, BadStoredBytesFailTheLoadAndLeaveNoPixelsAndTheErrorListSaysWhy)
{
    const auto stored = without_signature(png_file(8, 8, PNG_COLOR_TYPE_RGB, coded));
    const std::vector<std::uint8_t> cut(stored.begin(), stored.begin() + stored.size() / 2);
    const std::string size = std::to_string(stored.size());
    // The positions in the messages count from the start of a whole PNG file, 8 more than in the
    // stored bytes. The first IDAT chunk is at 8 + 25 = 33, after the signature and the header
    // chunk. Forty bytes of 7 end at 48, and four of them read as a length give 0x07070707 =
    // 117901063. The count 0xFFFFFFF0 lies so near the 32-bit limit that adding 16 to it would
    // wrap to 0.
    const struct {
        const char* what;
        std::vector<std::uint8_t> document;
        int result;
        std::string error;  // a pattern of the error list's one line
    } cases[] = {
        {"count beyond the chunk", entry_bytes("a.png", stored, int64_t(stored.size()) + 1), CHUNK_ERROR,
         "- PNG picture 'a\\.png': its byte count " + std::to_string(stored.size() + 1) + " runs past the " + size +
             " bytes its chunk holds"},
        {"count far beyond the chunk", entry_bytes("a.png", stored, 0xFFFFFFF0), CHUNK_ERROR,
         "- PNG picture 'a\\.png': its byte count 4294967280 runs past the " + size + " bytes its chunk holds"},
        {"cut file", entry_bytes("a.png", cut), GLImageImporterC::LOAD_NOT_DECODED,
         "- PNG picture 'a\\.png': it does not decode: chunk 'IDAT' at byte 33 is cut by the end of the data at byte " +
             std::to_string(8 + cut.size())},
        {"no picture", entry_bytes("a.png", std::vector<std::uint8_t>(40, 7)), GLImageImporterC::LOAD_NOT_DECODED,
         "- PNG picture 'a\\.png': it does not decode: a chunk at byte 8 declares 117901063 bytes of data, past "
         "the end of the data at byte 48"},
        {"no bytes", entry_bytes("a.png", {}), GLImageImporterC::LOAD_NOT_DECODED,
         "- PNG picture 'a\\.png': the document holds none of its bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PngImporterC importer;
        // A good picture first: a failed load must not keep its pixels.
        ASSERT_EQ(load_document(entry_bytes("good.png", stored), &importer), CHUNK_OK);
        ASSERT_NE(importer.get_data(), nullptr);
        // Starts at a value that is not an expected result, so a result left unset shows up.
        int result = -1;
        const std::vector<std::string> errors = load_errors(c.document, importer, result);
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(errors.size(), 1u);
        // The whole line must match the pattern, which is why the dots in the file names are
        // escaped.
        EXPECT_TRUE(std::regex_match(errors[0], std::regex(c.error))) << errors[0];
        EXPECT_FALSE(importer.is_loaded());
        EXPECT_EQ(importer.get_data(), nullptr);
        EXPECT_EQ(importer.get_data_width(), 0);
        EXPECT_STREQ(importer.get_info(), "error loading file");
    }
    // A whole picture adds nothing to the list.
    PngImporterC importer;
    int result = -1;
    EXPECT_TRUE(load_errors(entry_bytes("good.png", stored), importer, result).empty());
    EXPECT_EQ(result, CHUNK_OK);
}

TEST(JpgImporter, BadOrMissingPicturesSayWhyInTheErrorList)
{
    const auto jpeg = jpeg_file(16, 16, 3, coded);
    // Dropping the last 40 bytes also removes the end marker; the header is still whole, but the
    // picture must be refused and not shown in part.
    const std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.end() - 40);
    // A picture whose file was gone when the document was made: saved
    // without its bytes.
    JpgImporterC missing;
    // The failed import keeps the path it was given, so the document saved from this importer can
    // still name the picture in its error.
    EXPECT_FALSE(missing.import_file("/nonexistent/dusk/harbour.jpg", nullptr));
    const struct {
        const char* what;
        std::vector<std::uint8_t> document;
        std::string error;
    } cases[] = {
        {"a cut JPEG", entry_bytes("b.jpg", cut), "- JPG picture 'b.jpg': it does not decode: Premature end of JPEG file"},
        {"neither kind", entry_bytes("b.jpg", std::vector<std::uint8_t>(64, 0x42)),
         "- JPG picture 'b.jpg': it does not decode: its first bytes are neither a JPEG nor a JPEG-2000 file"},
        {"a missing picture", save_document(&missing),
         "- JPG picture '/nonexistent/dusk/harbour.jpg': the document holds none of its bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JpgImporterC importer;
        int result = -1;
        // These texts are compared as they stand and not as patterns; the list must hold exactly
        // this one line.
        EXPECT_EQ(load_errors(c.document, importer, result), std::vector<std::string>{c.error});
        EXPECT_EQ(result, GLImageImporterC::LOAD_NOT_DECODED);
        EXPECT_FALSE(importer.is_loaded());
    }
}

// The two pictures differ in size and colour type, so the width of 5 and the stored bytes tell
// which chunk won.
TEST(PngImporter, ARepeatedBytesChunkReplacesTheFirstAndLongNamesAreCut)
{
    const auto first = without_signature(png_file(2, 2, PNG_COLOR_TYPE_RGB, coded));
    const auto second = without_signature(png_file(5, 3, PNG_COLOR_TYPE_GRAY, coded));
    const std::string long_name(300, 'n');
    ChunkFixtureC fixture;
    fixture.begin(0x1000).text(long_name.c_str()).end();
    fixture.begin(0x2000).u8(1).end();
    fixture.begin(0x3000).put(uint32_t(first.size()));
    // The byte count goes in front of the bytes, inside the same chunk.
    fixture.writer()->write(first.data(), uint32_t(first.size()));
    fixture.end();
    fixture.begin(0x3000).put(uint32_t(second.size()));
    fixture.writer()->write(second.data(), uint32_t(second.size()));
    fixture.end();
    // This chunk announces 99 bytes and holds none, so reading it like the version 1 chunks would
    // make the load fail.
    fixture.begin(0x3000, 2).put(uint32_t(99)).end();  // another version: skipped
    PngImporterC importer;
    EXPECT_EQ(load_document(fixture.finish(), &importer), CHUNK_OK);
    EXPECT_EQ(*importer.get_stored_bytes(), second);
    EXPECT_EQ(importer.get_width(), 5.0f);
    // Of the 300 characters the first 255 are kept, and the load still succeeds.
    EXPECT_EQ(std::string(importer.get_file_name()), long_name.substr(0, 255));
}

TEST(PngImporter, NotLoadedSavesNoBytes)
{
    PngImporterC importer;
    ChunkFixtureC expected;
    // An importer that never loaded writes an empty name and a flag of 0, and leaves out chunk
    // 0x3000 altogether.
    expected.begin(0x1000).text("").end().begin(0x2000).u8(0).end();
    EXPECT_EQ(save_document(&importer), expected.finish());
}

// Writes the files that import_file reads by path and removes them after each test, also when an
// assertion ended it early.
class ImportFile : public testing::Test {
protected:
    std::string write(const char* name, const std::vector<std::uint8_t>& bytes)
    {
        // The process id keeps test processes that run at the same time from writing over each
        // other's files.
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("dusk_import_" + std::to_string(::getpid()) + "_" + name);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before an importer opens the file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        m_aPaths.push_back(path);
        return path.string();
    }
    void TearDown() override
    {
        for (const auto& path : m_aPaths)
            std::filesystem::remove(path);
    }
    std::vector<std::filesystem::path> m_aPaths;
};

TEST_F(ImportFile, PngKeepsTheFileAfterItsSignatureJpgTheWholeFile)
{
    const auto png = png_file(6, 6, PNG_COLOR_TYPE_RGB, coded);
    const auto jpeg = jpeg_file(8, 8, 3, coded);
    PngImporterC png_importer;
    const std::string png_path = write("a.png", png);
    ASSERT_TRUE(png_importer.import_file(png_path.c_str(), nullptr));
    EXPECT_STREQ(png_importer.get_file_name(), png_path.c_str());
    EXPECT_EQ(*png_importer.get_stored_bytes(), without_signature(png));
    EXPECT_TRUE(png_importer.is_loaded());

    JpgImporterC jpg_importer;
    // The path is a temporary string that lives until the call returns, so its c_str() may be
    // passed on directly.
    ASSERT_TRUE(jpg_importer.import_file(write("a.jpg", jpeg).c_str(), nullptr));
    EXPECT_EQ(*jpg_importer.get_stored_bytes(), jpeg);

    // The importer that just succeeded is used again: a refused file must also take away the
    // loaded state of the one before.
    EXPECT_FALSE(png_importer.import_file(write("not.png", jpeg).c_str(), nullptr)) << "wrong signature";
    EXPECT_FALSE(png_importer.is_loaded());
    EXPECT_FALSE(png_importer.import_file("/nonexistent/dusk.png", nullptr));
    EXPECT_FALSE(jpg_importer.import_file(write("not.jpg", png).c_str(), nullptr)) << "a PNG is no JPEG";
    EXPECT_STREQ(jpg_importer.get_info(), "error loading file");
}

// JPEG is lossy, so the halves of 20 and 230 are only held to be below 50 and above 200. Their
// edge at row 8 falls between two 8 x 8 blocks, which keeps it sharp.
TEST(JpgImporter, GreyAndProgressiveJpegsBecomeRgb)
{
    for (const bool progressive : {false, true}) {
        for (const int components : {1, 3}) {
            SCOPED_TRACE(std::to_string(components) + (progressive ? " progressive" : ""));
            // Dark top half, bright bottom half.
            const auto file = jpeg_file(32, 16, components, [](int, int y, int) { return y < 8 ? 20 : 230; },
                                        progressive);
            JpgImporterC importer;
            ASSERT_TRUE(set_file(importer, file));
            EXPECT_EQ(importer.get_data_bpp(), 24);
            EXPECT_EQ(importer.get_data_width(), 32);
            EXPECT_GT(pixel(importer, 3, 0)[1], 200) << "buffer row 0 is the bright bottom row";
            EXPECT_LT(pixel(importer, 3, 15)[2], 50);
            char expected[256];
            // The JPG importer stores the whole file, so nothing is taken off its size. The pixels
            // take 32 * 16 * 3 = 1536 bytes, or 1.50 KB, for grey input too.
            std::snprintf(expected, sizeof(expected), "RGB 32x16x24 | %.2fKB | 1.50KB | 32x16", file.size() / 1024.0);
            EXPECT_STREQ(importer.get_info(), expected);
        }
    }
}

TEST(JpgImporter, Jpeg2000BoxAndCodestreamDecodeToKnownPixels)
{
    // The first option chooses between a JP2 file with boxes and a bare codestream. The number of
    // components decides the output: 1 and 3 give RGB, 2 and 4 give RGBA.
    const struct {
        const char* what;
        int components;
        Jp2Options options;
        int bits;
    } cases[] = {
        {"JP2 RGB", 3, {true}, 24},
        {"codestream RGB", 3, {false}, 24},
        {"JP2 RGBA", 4, {true}, 32},
        {"JP2 grey", 1, {true}, 24},
        {"codestream grey with alpha", 2, {false}, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = jp2_file(4, 4, c.components, coded, c.options);
        ASSERT_FALSE(file.empty());
        JpgImporterC importer;
        ASSERT_TRUE(set_file(importer, file));
        EXPECT_EQ(importer.get_width(), 4.0f);
        EXPECT_EQ(importer.get_data_height(), 4);
        EXPECT_EQ(importer.get_data_bpp(), c.bits);
        // Lossless, and not resampled: every sample is the file's.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const std::uint8_t* p = pixel(importer, x, 3 - y);
                // With one or two components there is a single colour sample, so all three
                // channels are compared with component 0.
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(p[ch], coded(x, y, c.components >= 3 ? ch : 0)) << x << "," << y << "," << ch;
                if (c.bits == 32) {
                    // Alpha is the last component: number 1 for grey with alpha and number 3 for
                    // RGBA.
                    ASSERT_EQ(p[3], coded(x, y, c.components - 1)) << x << "," << y;
                }
            }
    }
    // Other sides are resampled like every picture.
    JpgImporterC resampled;
    ASSERT_TRUE(set_file(resampled, jp2_file(5, 3, 3, coded, {false})));
    EXPECT_EQ(resampled.get_width(), 5.0f);
    EXPECT_EQ(resampled.get_data_width(), 8);
    EXPECT_EQ(resampled.get_data_height(), 4);
}

TEST(JpgImporter, YccJpeg2000BecomesRgb)
{
    // Y 128, Cb 128, Cr 228: red = 128 + 1.402 × 100.
    const auto file = jp2_file(2, 2, 3, [](int, int, int c) { return c == 0 ? 128 : c == 1 ? 128 : 228; },
                               {true, 8, OPJ_CLRSPC_SYCC});
    JpgImporterC importer;
    ASSERT_TRUE(set_file(importer, file));
    const std::uint8_t* p = pixel(importer, 0, 0);
    // Red comes to 268.2 and is clamped to 255. Green is 128 - 0.714 * 100 = 56.6, rounded to 57,
    // and blue stays at 128 because Cb is neutral.
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 57);
    EXPECT_EQ(p[2], 128);
}

// Grey under a profile of gamma 1.8: 128 is 0.2900 in linear light, 146 in
// sRGB.
TEST(JpgImporter, Jpeg2000UnderAColourProfileBecomesSrgb)
{
    // Made as a bare codestream, because the boxes with the profile are put around it in the next
    // step.
    const auto code = jp2_file(4, 4, 1, [](int, int, int) { return 128; }, {false});
    // A profile curve with a single entry is a gamma in 256ths: 461 / 256 is about 1.80.
    const auto file = jp2_boxes::jp2_around(code, 4, 4, 1,
                                            jp2_boxes::embedded(icc_profiles::grey_profile(icc_profiles::curve({461}))));
    JpgImporterC importer;
    ASSERT_TRUE(set_file(importer, file));
    EXPECT_EQ(importer.get_data_bpp(), 24);
    // The conversion goes through rounded steps, so a difference of 1 is allowed.
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(pixel(importer, 2, 1)[ch], 146, 1);
    char expected[256];
    // The 4 x 4 x 3 = 48 bytes of pixels print as 0.05 KB.
    std::snprintf(expected, sizeof(expected), "RGB 4x4x24 | %.2fKB | 0.05KB | 4x4", file.size() / 1024.0);
    EXPECT_STREQ(importer.get_info(), expected);
}

TEST(JpgImporter, OtherJpeg2000AndUnknownFilesFail)
{
    Jp2Options tiled;
    tiled.box = false;
    // Tiles of 4 x 4 split the 8 x 8 picture into four, each with a header of its own in the
    // stream.
    tiled.tile_side = 4;
    const auto tiles = jp2_file(8, 8, 3, coded, tiled);
    const auto good = jp2_file(8, 8, 3, coded, {true});
    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"12-bit components", jp2_file(4, 4, 3, [](int x, int, int) { return x * 1000; }, {true, 12})},
        {"cut JP2", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() * 2 / 3)},
        {"cut codestream", [] {
             auto stream = jp2_file(8, 8, 3, coded, {false});
             stream.resize(stream.size() - 10);
             return stream;
         }()},
        {"only the first of four tiles, closed", [&] {
             // FF 90 is the marker that starts a tile part, followed by its segment length of 10.
             // Searching for all four bytes makes a chance match in the packed data less likely.
             const std::uint8_t sot[] = {0xFF, 0x90, 0x00, 0x0A};
             const auto first = std::search(tiles.begin(), tiles.end(), std::begin(sot), std::end(sot));
             // The search restarts one byte after the first marker and so stops at the second,
             // where the stream is cut.
             auto cut = std::vector<std::uint8_t>(tiles.begin(), std::search(first + 1, tiles.end(), std::begin(sot),
                                                                             std::end(sot)));
             // FF D9 is the end marker. The stream is properly closed, so the failure has to come
             // from the three absent tiles.
             cut.insert(cut.end(), {0xFF, 0xD9});
             return cut;
         }()},
        {"only the signature", std::vector<std::uint8_t>(good.begin(), good.begin() + 12)},
        {"unknown bytes", std::vector<std::uint8_t>(64, 0x42)},
        {"CMYK JPEG", jpeg_file(8, 8, 4, coded)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An encoder that produced nothing would also make the import fail, but for the wrong
        // reason.
        ASSERT_FALSE(c.file.empty());
        JpgImporterC importer;
        EXPECT_FALSE(set_file(importer, c.file));
        EXPECT_EQ(importer.get_data(), nullptr);
        EXPECT_STREQ(importer.get_info(), "error loading file");
    }
}

TEST(PngImporter, AHeaderPromisingMoreThanItsDataFailsBeforeAllocating)
{
    // A 1 x 1 file whose header is made to say 16000 x 16000, its CRC mended.
    std::vector<std::uint8_t> file = png_file(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, coded);
    ASSERT_GT(file.size(), 33u);
    // 0x3E80 is 16000, high byte first as PNG stores its numbers. At four bytes a pixel such a
    // picture would need 1,024,000,000 bytes.
    const std::uint8_t side[4] = {0, 0, 0x3E, 0x80};
    // In a PNG file the width is at byte 16 and the height at byte 20, after the signature and the
    // header chunk's length and type.
    std::memcpy(&file[16], side, 4);
    std::memcpy(&file[20], side, 4);
    // The checksum covers the 4 type bytes and the 13 data bytes. Without a matching one the file
    // would fail for its checksum and not for its size.
    const uLong crc = crc32(crc32(0, nullptr, 0), &file[12], 17);
    for (int i = 0; i < 4; ++i)
        file[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
    PngImporterC importer;
    EXPECT_FALSE(set_file(importer, without_signature(file)));
    EXPECT_STREQ(importer.get_info(), "error loading file");
}

TEST(ResampleToPowerOfTwo, PixelsOfAnUnknownSizeStayZero)
{
    DecodedImage image;
    image.m_iWidth = 3;
    image.m_iHeight = 3;
    image.m_iBytesPerPixel = 2;
    // The fill is not zero, so a pixel copied by mistake would show in the result.
    image.m_aPixels.assign(3 * 3 * 2, 0x5A);
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> pixels = resample_to_power_of_two(image, width, height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 4);
    // Two bytes per pixel is neither RGB nor RGBA: the output gets its full 4 * 4 * 2 = 32 bytes,
    // but nothing is written into them.
    EXPECT_EQ(pixels, std::vector<std::uint8_t>(4 * 4 * 2, 0));
    // A buffer shorter than its sides say is not read.
    image.m_iBytesPerPixel = 3;
    // At three bytes a pixel 3 x 3 needs 27 bytes and the buffer has 18, so the result is empty.
    EXPECT_TRUE(resample_to_power_of_two(image, width, height).empty());
}

TEST(ImageImporterDescs, DescribeTheirClasses)
{
    PluginClass::ClassDescC* png = png_importer_class_desc();
    PluginClass::ClassDescC* jpg = jpg_importer_class_desc();
    EXPECT_EQ(png->get_class_id(), ClassIdC(0x66600003, 0x10));
    EXPECT_EQ(jpg->get_class_id(), ClassIdC(0x66600004, 0x10));
    EXPECT_STREQ(png->get_description(), "OKT PNG Image Importer");
    EXPECT_STREQ(jpg->get_description(), "OKT JPG/JPEG-2000 Importer");
    const std::vector<std::string> extensions = {"jpg", "jp2", "jpc", "j2k", "j2c", "jpx"};
    ASSERT_EQ(jpg->get_extension_count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(jpg->get_extension(i), extensions[size_t(i)]);
    // The index just past the last extension gives null, which ends the list for a caller that
    // walks it.
    EXPECT_EQ(jpg->get_extension(6), nullptr);
    EXPECT_STREQ(png->get_extension(0), "png");
    EXPECT_EQ(png->get_extension(1), nullptr);
    for (PluginClass::ClassDescC* desc : {png, jpg}) {
        EXPECT_EQ(desc->get_super_class_id(), SUPER_CLASS_IMAGE_IMPORTER);
        EXPECT_EQ(desc->get_required_device(0), ClassIdC(0, 10000));
        // The device list ends with a default ClassIdC, as the extension list ends with null.
        EXPECT_EQ(desc->get_required_device(1), ClassIdC());
        // create hands over a new object, and the test gives it back through DataObjectI::release
        // and not with delete.
        DataObjectI* made = desc->create();
        auto* importer = dynamic_cast<ImportableI*>(made);
        ASSERT_NE(importer, nullptr);
        // The object and its descriptor must agree on the class id.
        EXPECT_EQ(importer->get_class_id(), desc->get_class_id());
        EXPECT_EQ(importer->get_default_effect(), ClassIdC(0x66600000, 0x10));
        EXPECT_EQ(importer->get_duration(nullptr), -1);
        DataObjectI::release(made);
    }
}

}  // namespace
