// Codestreams and JP2 files written marker by marker and box by box: the
// tile walk's checks and the colour spaces, each against a stream that
// differs from a decodable one in the one field the check reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "plugins/images/jp2_decode.h"
#include "tests/plugins/images/j2k_markers.h"
#include "tests/plugins/images/jp2_boxes.h"

namespace {

using icc_profiles::Bytes;
using namespace j2k_markers;

// Enumerated colour spaces of the colour specification box beyond
// jp2_boxes' own.
constexpr std::uint32_t CMYK = 12;
constexpr std::uint32_t SYCC = 18;
constexpr std::uint32_t E_YCC = 24;

// The decodable stream of the cases: both forms of it decode to grey 128.
TEST(Jp2Crafted, TheMarkerByMarkerStreamDecodesToMidGrey)
{
    const Bytes code = grey_tiles(2, 1, 3);
    for (const bool box : {false, true}) {
        SCOPED_TRACE(box ? "JP2" : "codestream");
        const Bytes file = box ? jp2_boxes::jp2_around(code, 16, 8, 3, jp2_boxes::enumerated(jp2_boxes::SRGB)) : code;
        DecodedImage image;
        ASSERT_TRUE(decode_jp2(file.data(), file.size(), image));
        EXPECT_EQ(image.m_iWidth, 16);
        EXPECT_EQ(image.m_iHeight, 8);
        ASSERT_EQ(image.m_aPixels.size(), 16u * 8u * 3u);
        for (const std::uint8_t b : image.m_aPixels)
            ASSERT_EQ(b, 128);
    }
}

// A tile-part's length (Psot) that runs past the end of the codestream, and
// a tile-part naming a tile past the count SIZ declares, fail before the
// walk reads past the file or counts a tile that is not there.
TEST(Jp2Crafted, ATilePartPastTheStreamOrTheTilesFails)
{
    const std::uint16_t comps = 3;
    const std::uint32_t part = tile_part_length(comps);
    Bytes head;
    start(head, 16, 8, 8, 8, comps);
    coding(head);
    // Tile 0, then tile 1 of `last_length`, then maybe another tile-part.
    const auto stream = [&](std::uint32_t last_length, std::uint16_t extra_tile) {
        Bytes out = head;
        tile_part(out, 0, part, comps);
        tile_part(out, 1, last_length, comps);
        if (extra_tile != 0)
            tile_part(out, extra_tile, part, comps);
        end(out);
        return out;
    };
    // What is left from the last tile-part on: it and the end marker.
    const std::uint32_t left = part + 2;
    const struct {
        const char* what;
        Bytes code;
        bool decodes;
    } cases[] = {
        {"both tiles", stream(part, 0), true},
        {"the last tile-part open to the end (Psot 0)", stream(0, 0), true},
        {"the last tile-part two bytes past the end", stream(left + 2, 0), false},
        {"the last tile-part 0x7FFFFF00 long", stream(0x7FFFFF00, 0), false},
        {"the last tile-part 0xFFFFFFFF long", stream(0xFFFFFFFF, 0), false},
        {"a third tile-part naming tile 2 of 2", stream(part, 2), false},
        {"a third tile-part naming tile 65535 of 2", stream(part, 65535), false},
        {"a third tile-part naming tile 1 again", stream(part, 1), true},
    };
    for (const bool box : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(box ? "JP2, " : "codestream, ") + c.what);
            // A copy of the file's own size: a read past its end leaves the
            // allocation (the sanitizer build reports it).
            const Bytes file = box ? jp2_boxes::jp2_around(c.code, 16, 8, comps, jp2_boxes::enumerated(jp2_boxes::SRGB))
                                   : c.code;
            DecodedImage image;
            EXPECT_EQ(decode_jp2(file.data(), file.size(), image), c.decodes);
            EXPECT_EQ(image.m_aPixels.empty(), !c.decodes);
        }
    }
}

// The colour spaces a JP2 file may name: grey, sRGB and YCC decode; CMYK,
// e-YCC and a space the codec does not know fail, rather than come out as
// RGB.
TEST(Jp2Crafted, OnlyGreyRgbAndYccColourSpacesDecode)
{
    const struct {
        const char* what;
        std::uint16_t components;
        std::uint32_t space;
        bool decodes;
    } cases[] = {
        {"grey", 1, jp2_boxes::GREY, true},
        {"sRGB", 3, jp2_boxes::SRGB, true},
        {"sRGB with alpha", 4, jp2_boxes::SRGB, true},
        {"YCC", 3, SYCC, true},
        {"CMYK", 4, CMYK, false},
        {"e-YCC", 3, E_YCC, false},
        {"e-YCC with alpha", 4, E_YCC, false},
        {"an unknown enumerated space", 3, 99, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file =
            jp2_boxes::jp2_around(grey_tiles(1, 1, c.components), 8, 8, c.components, jp2_boxes::enumerated(c.space));
        DecodedImage image;
        EXPECT_EQ(decode_jp2(file.data(), file.size(), image), c.decodes);
        EXPECT_EQ(image.m_aPixels.empty(), !c.decodes);
    }
}

// Seeded grids of tiles, one tile-part each in a random order, each left
// whole or changed in one way: whole decodes to grey; with a tile-part
// besides naming a tile past the count, the last running past the end, one
// missing or one tile twice in place of another it fails.
TEST(Jp2Crafted, SeededTileGridsDecodeOnlyWhole)
{
    enum Change { WHOLE, TILE_PAST_COUNT, PAST_THE_END, PART_MISSING, TILE_TWICE, CHANGES };
    const std::uint16_t comps = 1;
    const std::uint32_t part = tile_part_length(comps);
    std::mt19937 rng(29);
    int decoded = 0;
    for (int round = 0; round < 300; ++round) {
        const int across = 1 + int(rng() % 3), down = 1 + int(rng() % 3);
        const int tiles = across * down;
        const Change change = tiles == 1 && (round % CHANGES == TILE_TWICE) ? WHOLE : Change(round % CHANGES);
        std::vector<int> order(size_t(tiles), 0);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        const size_t changed = rng() % order.size();
        // Besides every tile.
        if (change == TILE_PAST_COUNT)
            order.insert(order.begin() + std::ptrdiff_t(rng() % (order.size() + 1)), tiles + int(rng() % (65536 - tiles)));
        if (change == TILE_TWICE)
            order[changed] = order[(changed + 1) % order.size()];
        if (change == PART_MISSING)
            order.erase(order.begin() + std::ptrdiff_t(changed));
        std::vector<std::uint32_t> lengths(order.size(), part);
        // The last tile-part: what is left is it and the end marker.
        if (change == PAST_THE_END)
            lengths.back() = part + 3 + std::uint32_t(rng() % 2 ? rng() % 64 : rng());
        Bytes code;
        start(code, 8u * std::uint32_t(across), 8u * std::uint32_t(down), 8, 8, comps);
        coding(code);
        for (size_t k = 0; k < order.size(); ++k)
            tile_part(code, std::uint16_t(order[k]), lengths[k], comps);
        end(code);
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(across) + " x " +
                     std::to_string(down) + " tiles, change " + std::to_string(change));
        DecodedImage image;
        const bool whole = change == WHOLE;
        ASSERT_EQ(decode_jp2(code.data(), code.size(), image), whole);
        if (whole) {
            ++decoded;
            ASSERT_EQ(image.m_aPixels, Bytes(size_t(64 * tiles * 3), 128));
        }
    }
    EXPECT_GT(decoded, 50);
}

}  // namespace
