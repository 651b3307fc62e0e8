#pragma once
#include <cstddef>
#include <cstdint>

#include "plugins/images/decoded_picture.h"

// What a JPEG or JPEG-2000 file's first bytes say it is.
enum class JpgFileKind { NONE, JPEG, JP2, CODESTREAM };
JpgFileKind jpg_file_kind(const std::uint8_t* pBytes, std::size_t uSize);

// Decodes a JPEG-2000 file (the JP2 box format or a raw codestream) to 8 bits
// a channel, rows bottom first: grey becomes RGB, grey with alpha RGBA, YCC
// RGB, colours under an embedded grey or RGB colour profile sRGB (see
// IccToSrgb); alpha is kept. False for anything else (other precisions,
// signed or subsampled components, CMYK, other profiles), for corrupt or
// truncated data, for a codestream without every tile it declares and for
// sides beyond the limit.
bool decode_jp2(const std::uint8_t* pBytes, std::size_t uSize, DecodedImage& out);
