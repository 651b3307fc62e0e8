#include "plugins/images/icc_to_srgb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/plugins/images/icc_profiles.h"

namespace {

using namespace icc_profiles;

struct Pixel {
    int in[3];
    int out[3];
};

// Expected values: the profile's curve and colorants applied by hand, then
// sRGB's curve, rounded.
TEST(IccToSrgb, SamplesComeOutInSrgb)
{
    const Bytes linear = curve({0x0100});  // gamma 1.0
    const std::vector<Tag> cycled = {{"rXYZ", xyz(0.3850649, 0.7168786, 0.0971045)},
                                     {"gXYZ", xyz(0.1430804, 0.0606169, 0.7141733)},
                                     {"bXYZ", xyz(0.4360747, 0.2225045, 0.0139322)}};
    const std::vector<Tag> wide = {{"rXYZ", xyz(0.6097, 0.3111, 0.0195)},
                                   {"gXYZ", xyz(0.2053, 0.6257, 0.0609)},
                                   {"bXYZ", xyz(0.1492, 0.0632, 0.7446)}};
    const struct {
        const char* what;
        Bytes profile;
        int channels;
        std::vector<Pixel> pixels;
    } cases[] = {
        {"RGB in linear light", rgb_profile(linear), 3,
         {{{0, 1, 10}, {0, 13, 56}}, {{64, 128, 200}, {137, 188, 229}}, {{255, 255, 255}, {255, 255, 255}}}},
        {"RGB whose red is sRGB's green, green blue and blue red",
         profile("mntr", "RGB ", with_curves(cycled, curve({}))), 3, {{{200, 30, 90}, {160, 229, 96}}}},
        {"RGB with wider primaries, out of sRGB's range clamped", profile("scnr", "RGB ", with_curves(wide, linear)),
         3, {{{200, 30, 90}, {255, 96, 162}}, {{10, 250, 40}, {0, 253, 98}}, {{128, 128, 128}, {188, 188, 188}}}},
        {"grey with gamma 1.8", grey_profile(curve({461})), 1,
         {{{1}, {0, 0, 0}}, {{10}, {10, 10, 10}}, {{64}, {81, 81, 81}}, {{128}, {146, 146, 146}},
          {{200}, {210, 210, 210}}}},
        {"grey through a table of three points", grey_profile(curve({0, 16384, 65535})), 1,
         {{{1}, {6, 6, 6}}, {{10}, {38, 38, 38}}, {{64}, {99, 99, 99}}, {{128}, {138, 138, 138}},
          {{200}, {215, 215, 215}}}},
        {"grey in the colour space class", profile("spac", "GRAY", {{"kTRC", curve({})}}), 1,
         {{{128}, {188, 188, 188}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IccToSrgb conversion;
        ASSERT_TRUE(conversion.read(c.profile.data(), c.profile.size()));
        EXPECT_EQ(conversion.channels(), c.channels);
        for (const Pixel& p : c.pixels) {
            std::uint8_t out[3] = {};
            conversion.convert(p.in, out);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(out[k], p.out[k], 1) << p.in[0] << " " << p.in[1] << " " << p.in[2] << " channel " << k;
        }
    }
}

// A profile that describes sRGB itself changes no sample by more than the
// rounding of its fixed-point numbers, whichever way its curve is written.
TEST(IccToSrgb, AProfileOfSrgbKeepsEverySample)
{
    std::vector<std::uint16_t> table(1024);
    for (size_t i = 0; i < table.size(); ++i) {
        const double x = double(i) / double(table.size() - 1);
        const double y = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        table[i] = std::uint16_t(std::lround(y * 65535.0));
    }
    const struct {
        const char* what;
        Bytes profile;
    } cases[] = {
        {"parametric curves", rgb_profile(srgb_curve())},
        {"sampled curves", rgb_profile(curve(table))},
        {"the last parametric kind", rgb_profile(parametric(4, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045, 0, 0}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IccToSrgb conversion;
        ASSERT_TRUE(conversion.read(c.profile.data(), c.profile.size()));
        for (int v = 0; v < 256; ++v) {
            const int in[3] = {v, 255 - v, (v * 7) & 0xFF};
            std::uint8_t out[3] = {};
            conversion.convert(in, out);
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(out[k], in[k], 1) << "sample " << in[k] << " channel " << k;
        }
    }
}

Bytes with_word(Bytes bytes, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = std::uint8_t(value >> (24 - 8 * i));
    return bytes;
}

Bytes with_text(Bytes bytes, size_t at, const char* four)
{
    std::memcpy(&bytes.at(at), four, 4);
    return bytes;
}

TEST(IccToSrgb, ProfilesItCannotReadAreRefused)
{
    const Bytes good = rgb_profile(curve({0x0100}));
    // Tag entries from byte 132 on, in the order rXYZ, gXYZ, bXYZ, rTRC,
    // gTRC, bTRC; each entry's offset at +4, size at +8.
    const size_t btrc = 132 + 5 * 12;
    const std::uint32_t btrc_offset = std::uint32_t(good.at(btrc + 4)) << 24 | good.at(btrc + 5) << 16 |
                                      good.at(btrc + 6) << 8 | good.at(btrc + 7);
    std::vector<Tag> no_blue_curve = srgb_colorants();
    no_blue_curve.push_back({"rTRC", curve({})});
    no_blue_curve.push_back({"gTRC", curve({})});
    const struct {
        const char* what;
        Bytes profile;
    } cases[] = {
        {"no bytes", {}},
        {"the header alone", Bytes(good.begin(), good.begin() + 128)},
        {"cut short of its stated size", Bytes(good.begin(), good.end() - 4)},
        {"a stated size below the header", with_word(good, 0, 100)},
        {"no profile signature", with_text(good, 36, "abcd")},
        {"a Lab connection space", with_text(good, 20, "Lab ")},
        {"CMYK", with_text(good, 16, "CMYK")},
        {"a printer profile", with_text(good, 12, "prtr")},
        {"a device link", with_text(good, 12, "link")},
        {"more tags than the profile holds", with_word(good, 128, 0x01000000)},
        {"a tag past the end", with_word(good, btrc + 4, 0xFFFFFFF0)},
        {"a tag longer than what is left", with_word(good, btrc + 8, std::uint32_t(good.size()) - btrc_offset + 1)},
        {"a curve of more points than its tag", with_word(good, btrc_offset + 8, 3)},
        {"a curve of 2^32 - 1 points", with_word(good, btrc_offset + 8, 0xFFFFFFFF)},
        {"a curve of an unknown type", with_text(good, btrc_offset, "mAB ")},
        {"a colorant of the wrong type", with_text(good, 132 + 12 * 6, "desc")},
        {"no blue curve", profile("mntr", "RGB ", no_blue_curve)},
        {"colorants and no curves", profile("mntr", "RGB ", srgb_colorants())},
        {"a lookup table only", profile("mntr", "RGB ", {{"A2B0", Bytes(64, 0)}})},
        {"a grey profile without its curve", profile("mntr", "GRAY", {{"rTRC", curve({})}})},
        {"a parametric kind past the five", rgb_profile(parametric(5, {1, 1, 1, 1, 1, 1, 1, 1}))},
        {"a parametric curve short of its parameters", rgb_profile(parametric(4, {2.4, 1, 0, 1}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IccToSrgb conversion;
        EXPECT_FALSE(conversion.read(c.profile.data(), c.profile.size()));
        EXPECT_EQ(conversion.channels(), 0);
    }
    // A profile read after a refused one is read whole.
    IccToSrgb conversion;
    ASSERT_FALSE(conversion.read(cases[4].profile.data(), cases[4].profile.size()));
    EXPECT_TRUE(conversion.read(good.data(), good.size()));
    EXPECT_EQ(conversion.channels(), 3);
}

// Whatever a curve's parameters, the samples land in sRGB's range: a curve
// that would leave [0, 1] (a negative gamma, an offset past one, a base
// below zero) is held to it.
TEST(IccToSrgb, CurvesOutsideTheUnitRangeAreHeldToIt)
{
    const struct {
        const char* what;
        Bytes curve;
        int in;
        int out;
    } cases[] = {
        {"a negative gamma", parametric(0, {-1.0}), 10, 255},
        {"an offset past one", parametric(2, {1.0, 1.0, 0.0, 2.0}), 100, 255},
        {"a base below zero", parametric(1, {2.0, 1.0, -0.9}), 100, 0},
        {"a negative slope below the break", parametric(3, {1.0, 1.0, 0.0, -5.0, 0.9}), 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes grey = grey_profile(c.curve);
        IccToSrgb conversion;
        ASSERT_TRUE(conversion.read(grey.data(), grey.size()));
        const int in[1] = {c.in};
        std::uint8_t out[3] = {1, 2, 3};
        conversion.convert(in, out);
        EXPECT_EQ(out[0], c.out);
        EXPECT_EQ(out[2], c.out);
    }
}

}  // namespace

namespace {

using namespace icc_profiles;

// A tag's stated size is all of it that is its: a curve or XYZ tag stated
// shorter than its type's fixed fields fails, even where the bytes after it
// (the next tag's) would complete it.
TEST(IccToSrgb, ATagStatedShorterThanItsFieldsIsRefused)
{
    const Bytes curve_head = {'c', 'u', 'r', 'v', 0, 0, 0, 0};  // no point count
    const Bytes para_head = {'p', 'a', 'r', 'a', 0, 0, 0, 0};   // no kind
    const Bytes xyz_head = {'X', 'Y', 'Z', ' ', 0, 0, 0, 0};    // no X, Y, Z
    // Zeros after a short tag: a count of no points, parametric kind 0 with
    // gamma 0 or an XYZ of 0, 0, 0 to a read past its end.
    const Tag zeros = {"desc", Bytes(24, 0)};
    std::vector<Tag> short_blue = {srgb_colorants()[0], srgb_colorants()[1], {"bXYZ", xyz_head}, zeros};
    const struct {
        const char* what;
        Bytes profile;
        bool read;
    } cases[] = {
        {"a grey curve of no points", profile("mntr", "GRAY", {{"kTRC", curve({})}, zeros}), true},
        {"a grey curve of 8 bytes", profile("mntr", "GRAY", {{"kTRC", curve_head}, zeros}), false},
        {"a grey parametric curve of 8 bytes", profile("mntr", "GRAY", {{"kTRC", para_head}, zeros}), false},
        {"a grey curve of 8 bytes last in the profile", profile("mntr", "GRAY", {{"kTRC", curve_head}}), false},
        {"the blue colorant whole", rgb_profile(curve({})), true},
        {"a blue colorant of 8 bytes", profile("mntr", "RGB ", with_curves(short_blue, curve({}))), false},
        {"a blue colorant of 8 bytes last in the profile",
         profile("mntr", "RGB ",
                 {{"rTRC", curve({})}, {"gTRC", curve({})}, {"bTRC", curve({})}, srgb_colorants()[0],
                  srgb_colorants()[1], {"bXYZ", xyz_head}}),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IccToSrgb conversion;
        EXPECT_EQ(conversion.read(c.profile.data(), c.profile.size()), c.read);
        EXPECT_EQ(conversion.channels(), c.read ? (std::memcmp(c.profile.data() + 16, "GRAY", 4) == 0 ? 1 : 3) : 0);
    }
}

// Values worked by hand (D50-relative matrices to 4 places; sRGB's curve
// rounded to bytes).
TEST(IccToSrgb, CurvesThatLeaveTheUnitRangeOrOffsetItConvertAsWorkedByHand)
{
    // Wider primaries than sRGB's: linear sRGB red = 1.3981 R - 0.3982 G,
    // green = G, blue = -0.0429 G + 1.0426 B (to 4 places). The curve
    // y = (2x)^1 doubles: for (100, 200, 0) R = 0.7843 and G = 1.5686,
    // held to 1. Red 1.3981 x 0.7843 - 0.3982 x 1 = 0.6983, 218 in sRGB
    // (with G unheld 0.4718, 183); green 1, 255; blue below 0, 0.
    const std::vector<Tag> wide = {{"rXYZ", xyz(0.6097, 0.3111, 0.0195)},
                                   {"gXYZ", xyz(0.2053, 0.6257, 0.0609)},
                                   {"bXYZ", xyz(0.1492, 0.0632, 0.7446)}};
    const Bytes doubling = profile("mntr", "RGB ", with_curves(wide, parametric(1, {1.0, 2.0, 0.0})));
    // Kind 4 with g 1, a 1, b 0, c 1, d 0.5, e 0.1, f 0.05: below 0.5
    // y = x + 0.05, from there y = x + 0.1. 50: 0.1961 + 0.05 = 0.2461, 136
    // (without f 122); 100: 0.3922 + 0.05 = 0.4422, 177 (168); 200: 0.7843 +
    // 0.1 = 0.8843, 242 (229).
    const Bytes offset = grey_profile(parametric(4, {1.0, 1.0, 0.0, 1.0, 0.5, 0.1, 0.05}));
    const struct {
        const char* what;
        Bytes profile;
        std::vector<Pixel> pixels;
    } cases[] = {
        {"a doubling curve under wide primaries", doubling, {{{100, 200, 0}, {218, 255, 0}}, {{0, 0, 0}, {0, 0, 0}}}},
        {"kind 4 with its offsets", offset,
         {{{50}, {136, 136, 136}}, {{100}, {177, 177, 177}}, {{200}, {242, 242, 242}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IccToSrgb conversion;
        ASSERT_TRUE(conversion.read(c.profile.data(), c.profile.size()));
        for (const Pixel& p : c.pixels) {
            std::uint8_t out[3] = {};
            conversion.convert(p.in, out);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(out[k], p.out[k], 1) << p.in[0] << " " << p.in[1] << " " << p.in[2] << " channel " << k;
        }
    }
}

}  // namespace
