#pragma once
// JPEG-2000 codestreams written marker by marker, with no encoder: every
// code-block empty, so a picture decodes to mid-grey (128) in every
// component. A marker is FF xx; a marker segment follows it with its length
// (2 bytes, big endian, itself included) and its fields.
#include <cstdint>

#include "tests/plugins/images/icc_profiles.h"

namespace j2k_markers {

using icc_profiles::Bytes;
using icc_profiles::put;

inline void marker(Bytes& out, std::uint8_t code)
{
    out.push_back(0xFF);
    out.push_back(code);
}

// SOC and SIZ: the picture from (0, 0), tiles from (0, 0); each component
// 8-bit unsigned (Ssiz 7), not subsampled.
inline void start(Bytes& out, std::uint32_t width, std::uint32_t height, std::uint32_t tile_w, std::uint32_t tile_h,
                  std::uint16_t components)
{
    marker(out, 0x4F);
    marker(out, 0x51);
    put(out, 38u + 3u * components, 2);  // Lsiz
    put(out, 0, 2);                      // Rsiz
    put(out, width, 4);                  // Xsiz
    put(out, height, 4);                 // Ysiz
    put(out, 0, 4);                      // XOsiz
    put(out, 0, 4);                      // YOsiz
    put(out, tile_w, 4);                 // XTsiz
    put(out, tile_h, 4);                 // YTsiz
    put(out, 0, 4);                      // XTOsiz
    put(out, 0, 4);                      // YTOsiz
    put(out, components, 2);             // Csiz
    for (std::uint16_t c = 0; c < components; ++c) {
        out.push_back(7);  // Ssiz
        out.push_back(1);  // XRsiz
        out.push_back(1);  // YRsiz
    }
}

// COD: no precincts, SOP or EPH; layer-resolution-component-position order,
// one layer, no component transform; no decomposition, 64 x 64 code-blocks,
// the reversible 5-3 filter. QCD: no quantization, two guard bits, the one
// subband's exponent 8.
inline void coding(Bytes& out)
{
    marker(out, 0x52);
    put(out, 12, 2);               // Lcod
    out.push_back(0);              // Scod
    out.push_back(0);              // progression order
    put(out, 1, 2);                // layers
    out.push_back(0);              // multiple component transform
    out.push_back(0);              // decomposition levels
    out.push_back(4);              // code-block width, 2^(4 + 2)
    out.push_back(4);              // code-block height
    out.push_back(0);              // code-block style
    out.push_back(1);              // 5-3 reversible
    marker(out, 0x5C);
    put(out, 4, 2);                // Lqcd
    out.push_back(0x40);           // Sqcd: 2 guard bits, no quantization
    out.push_back(8 << 3);         // SPqcd: exponent 8
}

// A tile-part's length when it holds the empty packets of `components`
// components: SOT's 12 bytes, SOD, one byte a packet.
inline std::uint32_t tile_part_length(std::uint16_t components) { return 12u + 2u + components; }

// SOT (Lsot 10, Isot, Psot, TPsot, TNsot), SOD and one empty packet (a
// header byte 00: nothing included) per component.
inline void tile_part(Bytes& out, std::uint16_t tile, std::uint32_t length, std::uint16_t components,
                      std::uint8_t part = 0, std::uint8_t parts = 1)
{
    marker(out, 0x90);
    put(out, 10, 2);
    put(out, tile, 2);
    put(out, length, 4);
    out.push_back(part);
    out.push_back(parts);
    marker(out, 0x93);
    for (std::uint16_t c = 0; c < components; ++c)
        out.push_back(0);
}

inline void end(Bytes& out) { marker(out, 0xD9); }

// A whole codestream of `across` x `down` tiles of 8 x 8, one tile-part
// each, in order.
inline Bytes grey_tiles(int across, int down, std::uint16_t components)
{
    Bytes out;
    start(out, 8u * across, 8u * down, 8, 8, components);
    coding(out);
    for (int t = 0; t < across * down; ++t)
        tile_part(out, std::uint16_t(t), tile_part_length(components), components);
    end(out);
    return out;
}

}  // namespace j2k_markers
