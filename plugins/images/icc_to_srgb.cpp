/*
 * Turns an ICC profile into lookup tables once, so that each pixel afterwards costs a few table
 * reads and, for RGB, one 3x3 product. read checks the header and tag table, looks tags up by
 * signature, samples the curves and folds the colorants and the inverse of sRGB's into a single
 * matrix. convert depends on those members, so it needs a read that returned true before it. The
 * byte helpers check no bounds; their callers compare sizes first.
 */
#include "plugins/images/icc_to_srgb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t HEADER_SIZE = 128;
constexpr std::size_t TAG_ENTRY_SIZE = 12;

// The caller guarantees iCount readable bytes, at most 4 for the result to hold them all. The two
// bytes 01 80 give 0x0180, or 384.
std::uint32_t big_endian(const std::uint8_t* pBytes, int iCount)
{
    std::uint32_t uValue = 0;
    for (int i = 0; i < iCount; ++i) {
        uValue = (uValue << 8) | pBytes[i];
    }
    return uValue;
}

// The cast to a signed type makes the top bit a sign: 0x00018000 is 1.5 and 0xFFFF8000 is -0.5.
double s15_fixed16(const std::uint8_t* pBytes)
{
    return static_cast<std::int32_t>(big_endian(pBytes, 4)) / 65536.0;
}

// Exactly four bytes are compared, so shorter names must be padded with spaces, as in "XYZ ".
bool is(const std::uint8_t* pBytes, const char* pSignature)
{
    return std::memcmp(pBytes, pSignature, 4) == 0;
}

// A tag's bytes, checked to lie inside the profile.
struct Tag {
    const std::uint8_t* m_pBytes = nullptr;
    std::size_t m_uSize = 0;
};

Tag find_tag(const std::uint8_t* pProfile, std::size_t uSize, std::uint32_t uCount, const char* pSignature)
{
    for (std::uint32_t i = 0; i < uCount; ++i) {
        // The 4 skips the tag count. An entry is signature, offset and length, four bytes each,
        // and read has already checked that uCount entries fit.
        const std::uint8_t* pEntry = pProfile + HEADER_SIZE + 4 + std::size_t{i} * TAG_ENTRY_SIZE;
        if (!is(pEntry, pSignature)) {
            continue;
        }
        const std::uint64_t uOffset = big_endian(pEntry + 4, 4);
        const std::uint64_t uLength = big_endian(pEntry + 8, 4);
        // Subtracting only after the offset has passed keeps the test from wrapping: with size
        // 1000 and offset 900, a length of 200 exceeds the 100 left. The first match decides, and
        // the empty Tag returned here or for a missing tag then fails the readers' size tests.
        if (uOffset > uSize || uLength > uSize - uOffset) {
            return {};
        }
        return {pProfile + uOffset, static_cast<std::size_t>(uLength)};
    }
    return {};
}

// A curve's output held to [0, 1], whatever the profile's numbers made of it.
double unit(double dValue)
{
    return dValue > 0.0 ? std::min(dValue, 1.0) : 0.0;  // NaN becomes 0
}

// A base of zero or less gives 0, which keeps pow from returning NaN for a negative base or
// infinity for a zero base with a negative exponent.
double power(double dBase, double dGamma)
{
    return dBase > 0.0 ? std::pow(dBase, dGamma) : 0.0;
}

// The five parametric curve kinds: g, a, b, c, d, e, f as far as each goes.
double parametric(int iKind, const double* p, double x)
{
    // Kinds 1 and 2 test the sign of a*x + b instead of comparing x with -b/a, so a zero a causes
    // no division. Kinds 3 and 4 switch at d, p[4], to a straight line below it: with c = 1/12.92
    // and d = 0.04045, kind 3 turns 0.02 into about 0.00155.
    switch (iKind) {
    case 0:
        return power(x, p[0]);
    case 1:
        return p[1] * x + p[2] >= 0.0 ? power(p[1] * x + p[2], p[0]) : 0.0;
    case 2:
        return p[1] * x + p[2] >= 0.0 ? power(p[1] * x + p[2], p[0]) + p[3] : p[3];
    case 3:
        return x >= p[4] ? power(p[1] * x + p[2], p[0]) : p[3] * x;
    default:
        return x >= p[4] ? power(p[1] * x + p[2], p[0]) + p[5] : p[3] * x + p[6];
    }
}

// A tone curve ('curv' or 'para') sampled at the 256 8-bit inputs.
bool read_curve(const Tag& tag, std::array<float, 256>& aOut)
{
    // Twelve bytes cover the type signature, four skipped bytes and the point count or curve kind
    // read below.
    if (tag.m_uSize < 12) {
        return false;
    }
    const std::uint8_t* p = tag.m_pBytes;
    if (is(p, "curv")) {
        const std::uint64_t uPoints = big_endian(p + 8, 4);
        if (uPoints > (tag.m_uSize - 12) / 2) {
            return false;
        }
        const std::uint8_t* pTable = p + 12;
        for (int i = 0; i < 256; ++i) {
            const double x = i / 255.0;
            // No points means the identity, and a single point is a gamma in 8.8 fixed point:
            // 0x0233 is 563 / 256, about 2.2.
            double y = x;
            if (uPoints == 1) {
                y = power(x, big_endian(pTable, 2) / 256.0);
            } else if (uPoints > 1) {
                const double dAt = x * static_cast<double>(uPoints - 1);
                // The cap matters at the last input. With 3 points, x = 1 gives dAt = 2, so uLow
                // becomes 1 and the fraction 1, which yields the last entry without reading past
                // it.
                const std::size_t uLow = std::min<std::size_t>(static_cast<std::size_t>(dAt), uPoints - 2);
                const double dLow = big_endian(pTable + 2 * uLow, 2) / 65535.0;
                const double dHigh = big_endian(pTable + 2 * uLow + 2, 2) / 65535.0;
                y = dLow + (dHigh - dLow) * (dAt - static_cast<double>(uLow));
            }
            aOut[i] = static_cast<float>(unit(y));
        }
        return true;
    }
    if (is(p, "para")) {
        static constexpr int PARAMETERS[] = {1, 3, 4, 5, 7};
        const int iKind = static_cast<int>(big_endian(p + 8, 2));
        // The kind is tested first because it indexes PARAMETERS. Kind 3 has 5 parameters and so
        // needs 32 bytes.
        if (iKind > 4 || tag.m_uSize < 12 + 4 * std::size_t(PARAMETERS[iKind])) {
            return false;
        }
        double aParameters[7] = {};
        for (int k = 0; k < PARAMETERS[iKind]; ++k) {
            aParameters[k] = s15_fixed16(p + 12 + 4 * k);
        }
        for (int i = 0; i < 256; ++i) {
            aOut[i] = static_cast<float>(unit(parametric(iKind, aParameters, i / 255.0)));
        }
        return true;
    }
    return false;
}

bool read_xyz(const Tag& tag, double* pOut)
{
    if (tag.m_uSize < 20 || !is(tag.m_pBytes, "XYZ ")) {
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        pOut[k] = s15_fixed16(tag.m_pBytes + 8 + 4 * k);
    }
    return true;
}

// sRGB's colorants relative to D50, one column per primary.
constexpr double SRGB_D50[9] = {
    0.4360747, 0.3850649, 0.1430804,  // X
    0.2225045, 0.7168786, 0.0606169,  // Y
    0.0139322, 0.0971045, 0.7141733,  // Z
};

// Cofactors over the determinant, row after row. m must be invertible, as SRGB_D50 is, and pOut
// must not overlap m, which is still read while results are written.
void invert(const double* m, double* pOut)
{
    const double dDet = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                        m[2] * (m[3] * m[7] - m[4] * m[6]);
    pOut[0] = (m[4] * m[8] - m[5] * m[7]) / dDet;
    pOut[1] = (m[2] * m[7] - m[1] * m[8]) / dDet;
    pOut[2] = (m[1] * m[5] - m[2] * m[4]) / dDet;
    pOut[3] = (m[5] * m[6] - m[3] * m[8]) / dDet;
    pOut[4] = (m[0] * m[8] - m[2] * m[6]) / dDet;
    pOut[5] = (m[2] * m[3] - m[0] * m[5]) / dDet;
    pOut[6] = (m[3] * m[7] - m[4] * m[6]) / dDet;
    pOut[7] = (m[1] * m[6] - m[0] * m[7]) / dDet;
    pOut[8] = (m[0] * m[4] - m[1] * m[3]) / dDet;
}

// sRGB's curve from linear light in [0, 1], in steps fine enough that the
// steepest part near black stays within a twentieth of an output step.
constexpr int ENCODE_STEPS = 65535;

// The table is built on the first call and shared by all later ones; initialisation of a local
// static is thread-safe.
const std::vector<std::uint8_t>& srgb_encoding()
{
    static const std::vector<std::uint8_t> aTable = [] {
        std::vector<std::uint8_t> aBytes(ENCODE_STEPS + 1);
        for (int i = 0; i <= ENCODE_STEPS; ++i) {
            const double x = static_cast<double>(i) / ENCODE_STEPS;
            const double y = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
            aBytes[i] = static_cast<std::uint8_t>(std::clamp(std::lround(y * 255.0), 0L, 255L));
        }
        return aBytes;
    }();
    return aTable;
}

std::uint8_t encode(float fLinear)
{
    // Colours outside sRGB give values below 0 or above 1 and are clipped per channel. NaN fails
    // the comparison and becomes 0, so the index stays inside the table.
    const float fUnit = fLinear > 0.0f ? std::min(fLinear, 1.0f) : 0.0f;
    return srgb_encoding()[static_cast<std::size_t>(std::lround(fUnit * ENCODE_STEPS))];
}

}  // namespace

bool IccToSrgb::read(const std::uint8_t* pBytes, std::size_t uSize)
{
    // Cleared first, so a failed read also withdraws an earlier success. Curves may be partly
    // overwritten by then, and only the count tells whether the tables are usable.
    m_iChannels = 0;
    if (pBytes == nullptr || uSize < HEADER_SIZE + 4) {
        return false;
    }
    // The profile says its own size; bytes after it are not the profile's.
    const std::size_t uProfile = big_endian(pBytes, 4);
    if (uProfile < HEADER_SIZE + 4 || uProfile > uSize || !is(pBytes + 36, "acsp") || !is(pBytes + 20, "XYZ ") ||
        !(is(pBytes + 12, "mntr") || is(pBytes + 12, "scnr") || is(pBytes + 12, "spac"))) {
        return false;
    }
    const std::uint32_t uTags = big_endian(pBytes + HEADER_SIZE, 4);
    // Dividing the room avoids overflow in a product with uTags. A 156-byte profile has 24 bytes
    // after the count, enough for 2 entries.
    if (uTags > (uProfile - HEADER_SIZE - 4) / TAG_ENTRY_SIZE) {
        return false;
    }
    if (is(pBytes + 16, "GRAY")) {
        if (!read_curve(find_tag(pBytes, uProfile, uTags, "kTRC"), m_aLinear[0])) {
            return false;
        }
        m_iChannels = 1;
        return true;
    }
    if (!is(pBytes + 16, "RGB ")) {
        return false;
    }
    static const char* const CURVES[] = {"rTRC", "gTRC", "bTRC"};
    static const char* const COLORANTS[] = {"rXYZ", "gXYZ", "bXYZ"};
    double aColorants[9];
    for (int k = 0; k < 3; ++k) {
        double aXyz[3];
        if (!read_curve(find_tag(pBytes, uProfile, uTags, CURVES[k]), m_aLinear[k]) ||
            !read_xyz(find_tag(pBytes, uProfile, uTags, COLORANTS[k]), aXyz)) {
            return false;
        }
        for (int row = 0; row < 3; ++row) {
            // Primary k fills column k, the layout of SRGB_D50.
            aColorants[3 * row + k] = aXyz[row];
        }
    }
    double aFromXyz[9];
    invert(SRGB_D50, aFromXyz);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            double dSum = 0.0;
            for (int k = 0; k < 3; ++k) {
                // The colorants stand on the right because they apply first. A profile with sRGB's
                // own colorants gives nearly the identity, leaving just the curves to act.
                dSum += aFromXyz[3 * row + k] * aColorants[3 * k + col];
            }
            m_aToSrgb[3 * row + col] = static_cast<float>(dSum);
        }
    }
    m_iChannels = 3;
    return true;
}

void IccToSrgb::convert(const int* pSamples, std::uint8_t* pOut) const
{
    if (m_iChannels == 1) {
        // The cast keeps the index within 256 entries but wraps, so 256 would read entry 0;
        // callers pass samples from 0 to 255.
        pOut[0] = pOut[1] = pOut[2] = encode(m_aLinear[0][static_cast<std::uint8_t>(pSamples[0])]);
        return;
    }
    const float aLinear[3] = {m_aLinear[0][static_cast<std::uint8_t>(pSamples[0])],
                              m_aLinear[1][static_cast<std::uint8_t>(pSamples[1])],
                              m_aLinear[2][static_cast<std::uint8_t>(pSamples[2])]};
    for (int row = 0; row < 3; ++row) {
        pOut[row] = encode(m_aToSrgb[3 * row] * aLinear[0] + m_aToSrgb[3 * row + 1] * aLinear[1] +
                           m_aToSrgb[3 * row + 2] * aLinear[2]);
    }
}
