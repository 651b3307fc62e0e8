#pragma once
#include <cstddef>
#include <cstdint>

#include "plugins/images/decoded_picture.h"

// The most memory the decoder's own buffers may take for one file.
constexpr long MAX_JPEG_WORKING_MEMORY = 256L << 20;

// Decodes a baseline or progressive JPEG file to RGB (grey files become
// RGB as well), rows bottom first. False for corrupt or truncated data or
// sides beyond the limit, with the reason in out.m_sFailure.
bool decode_jpeg(const std::uint8_t* pBytes, std::size_t uSize, DecodedImage& out);
