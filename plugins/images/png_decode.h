#pragma once
#include <cstddef>
#include <cstdint>

#include "plugins/images/decoded_picture.h"

// Decodes PNG bytes that follow the 8-byte signature. Grey becomes RGB, a
// palette becomes RGB or RGBA, 16-bit channels become 8-bit, an interlaced
// file decodes whole. False for corrupt or truncated data or sides
// beyond the limit, with the reason in out.m_sFailure.
bool decode_png(const std::uint8_t* pBytes, std::size_t uSize, DecodedImage& out);
