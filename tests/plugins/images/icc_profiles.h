#pragma once
// Colour profiles written byte by byte from the profile format's layout:
// a 128-byte header, a tag count, 12-byte tag entries (signature, offset,
// size) and the tags' data, each on a 4-byte boundary. All numbers are big
// endian; XYZ values and curve parameters are s15Fixed16, a single gamma
// u8Fixed8.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace icc_profiles {

using Bytes = std::vector<std::uint8_t>;

inline void put(Bytes& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

inline void put_text(Bytes& out, const char* four)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(four[i]));
}

inline void put_fixed(Bytes& out, double value)
{
    put(out, std::uint32_t(std::int32_t(std::lround(value * 65536.0))), 4);
}

// 'XYZ ' type: signature, 4 reserved bytes, X, Y, Z.
inline Bytes xyz(double x, double y, double z)
{
    Bytes out;
    put_text(out, "XYZ ");
    put(out, 0, 4);
    put_fixed(out, x);
    put_fixed(out, y);
    put_fixed(out, z);
    return out;
}

// 'curv' type: signature, 4 reserved bytes, the point count, the points.
// No points: the identity; one: a gamma in u8Fixed8; more: a table.
inline Bytes curve(const std::vector<std::uint16_t>& points)
{
    Bytes out;
    put_text(out, "curv");
    put(out, 0, 4);
    put(out, std::uint32_t(points.size()), 4);
    for (const std::uint16_t p : points)
        put(out, p, 2);
    return out;
}

// 'para' type: signature, 4 reserved bytes, the function kind, 2 reserved
// bytes, its parameters.
inline Bytes parametric(int kind, const std::vector<double>& parameters)
{
    Bytes out;
    put_text(out, "para");
    put(out, 0, 4);
    put(out, std::uint32_t(kind), 2);
    put(out, 0, 2);
    for (const double p : parameters)
        put_fixed(out, p);
    return out;
}

inline Bytes srgb_curve()
{
    return parametric(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045});
}

struct Tag {
    std::string signature;
    Bytes data;
};

// sRGB's primaries relative to D50, as a monitor profile states them.
inline std::vector<Tag> srgb_colorants()
{
    return {{"rXYZ", xyz(0.4360747, 0.2225045, 0.0139322)},
            {"gXYZ", xyz(0.3850649, 0.7168786, 0.0971045)},
            {"bXYZ", xyz(0.1430804, 0.0606169, 0.7141733)}};
}

inline std::vector<Tag> with_curves(std::vector<Tag> tags, const Bytes& curve_data)
{
    for (const char* name : {"rTRC", "gTRC", "bTRC"})
        tags.push_back({name, curve_data});
    return tags;
}

inline Bytes profile(const char* device_class, const char* colour_space, const std::vector<Tag>& tags,
                     const char* connection = "XYZ ")
{
    Bytes out;
    put(out, 0, 4);                    // 0: size, set below
    put(out, 0, 4);                    // 4: preferred CMM
    put(out, 0x02100000, 4);           // 8: version 2.1
    put_text(out, device_class);       // 12
    put_text(out, colour_space);       // 16
    put_text(out, connection);         // 20
    out.resize(36, 0);                 // 24: date and time
    put_text(out, "acsp");             // 36
    out.resize(64, 0);                 // 40: platform, flags, maker, model, attributes
    put(out, 0, 4);                    // 64: rendering intent
    put_fixed(out, 0.9642);            // 68: the D50 illuminant
    put_fixed(out, 1.0);
    put_fixed(out, 0.8249);
    out.resize(128, 0);                // 80: creator, profile id, reserved
    put(out, std::uint32_t(tags.size()), 4);
    std::uint32_t at = std::uint32_t(out.size() + 12 * tags.size());
    for (const Tag& tag : tags) {
        put_text(out, tag.signature.c_str());
        put(out, at, 4);
        put(out, std::uint32_t(tag.data.size()), 4);
        at += std::uint32_t((tag.data.size() + 3) & ~std::size_t(3));
    }
    for (const Tag& tag : tags) {
        out.insert(out.end(), tag.data.begin(), tag.data.end());
        out.resize((out.size() + 3) & ~std::size_t(3), 0);
    }
    const std::uint32_t size = std::uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[i] = std::uint8_t(size >> (24 - 8 * i));
    return out;
}

inline Bytes rgb_profile(const Bytes& curve_data)
{
    return profile("mntr", "RGB ", with_curves(srgb_colorants(), curve_data));
}

inline Bytes grey_profile(const Bytes& curve_data)
{
    return profile("mntr", "GRAY", {{"kTRC", curve_data}});
}

}  // namespace icc_profiles
