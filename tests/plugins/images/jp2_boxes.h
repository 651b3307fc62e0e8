#pragma once
// JP2 files written box by box around a codestream. A box is its length
// (4 bytes, big endian, the 8 header bytes included), its type (4 bytes)
// and its contents.
#include <cstdint>

#include "tests/plugins/images/icc_profiles.h"

namespace jp2_boxes {

using icc_profiles::Bytes;

// Enumerated colour spaces of the colour specification box.
constexpr std::uint32_t SRGB = 16;
constexpr std::uint32_t GREY = 17;
constexpr std::uint32_t CIE_LAB = 14;

inline void put_box(Bytes& out, const char* type, const Bytes& contents)
{
    icc_profiles::put(out, std::uint32_t(8 + contents.size()), 4);
    icc_profiles::put_text(out, type);
    out.insert(out.end(), contents.begin(), contents.end());
}

// A colour specification box's contents: method 1 with an enumerated colour
// space, or method 2 with a colour profile; precedence and approximation 0.
inline Bytes enumerated(std::uint32_t space)
{
    Bytes out = {1, 0, 0};
    icc_profiles::put(out, space, 4);
    return out;
}

inline Bytes embedded(const Bytes& profile)
{
    Bytes out = {2, 0, 0};
    out.insert(out.end(), profile.begin(), profile.end());
    return out;
}

// The signature box, the file type box, the header box (image header:
// height, width, component count, bits per component less one, compression
// type 7, colour space unknown 0, no rights 0; then the colour
// specification) and the codestream box.
inline Bytes jp2_around(const Bytes& code, std::uint32_t width, std::uint32_t height, std::uint16_t components,
                        const Bytes& colour)
{
    Bytes out;
    put_box(out, "jP  ", {0x0D, 0x0A, 0x87, 0x0A});
    put_box(out, "ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
    Bytes image_header;
    icc_profiles::put(image_header, height, 4);
    icc_profiles::put(image_header, width, 4);
    icc_profiles::put(image_header, components, 2);
    for (const std::uint8_t b : {7, 7, 0, 0})
        image_header.push_back(b);
    Bytes header;
    put_box(header, "ihdr", image_header);
    put_box(header, "colr", colour);
    put_box(out, "jp2h", header);
    put_box(out, "jp2c", code);
    return out;
}

}  // namespace jp2_boxes
