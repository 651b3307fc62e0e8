#include "plugins/images/jp2_decode.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/images/icc_to_srgb.h"

namespace {

constexpr std::uint8_t JP2_SIGNATURE[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr std::uint8_t CODESTREAM_START[] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr std::uint8_t JPEG_START[] = {0xFF, 0xD8, 0xFF};

template <std::size_t N>
bool starts_with(const std::uint8_t* pBytes, std::size_t uSize, const std::uint8_t (&aPrefix)[N])
{
    return pBytes != nullptr && uSize >= N && std::memcmp(pBytes, aPrefix, N) == 0;
}

struct MemoryStream {
    const std::uint8_t* m_pBytes;
    std::size_t m_uSize;
    std::size_t m_uOffset;
};

OPJ_SIZE_T read_memory(void* pBuffer, OPJ_SIZE_T uCount, void* pUser)
{
    auto* pStream = static_cast<MemoryStream*>(pUser);
    const std::size_t uLeft = pStream->m_uSize - pStream->m_uOffset;
    if (uLeft == 0) {
        return static_cast<OPJ_SIZE_T>(-1);
    }
    const std::size_t uDone = std::min<std::size_t>(uCount, uLeft);
    std::memcpy(pBuffer, pStream->m_pBytes + pStream->m_uOffset, uDone);
    pStream->m_uOffset += uDone;
    return uDone;
}

OPJ_OFF_T skip_memory(OPJ_OFF_T iCount, void* pUser)
{
    auto* pStream = static_cast<MemoryStream*>(pUser);
    if (iCount < 0) {
        return -1;
    }
    const std::size_t uLeft = pStream->m_uSize - pStream->m_uOffset;
    const std::size_t uDone = std::min<std::size_t>(static_cast<std::size_t>(iCount), uLeft);
    pStream->m_uOffset += uDone;
    return static_cast<OPJ_OFF_T>(uDone);
}

OPJ_BOOL seek_memory(OPJ_OFF_T iPosition, void* pUser)
{
    auto* pStream = static_cast<MemoryStream*>(pUser);
    if (iPosition < 0 || static_cast<std::uint64_t>(iPosition) > pStream->m_uSize) {
        return OPJ_FALSE;
    }
    pStream->m_uOffset = static_cast<std::size_t>(iPosition);
    return OPJ_TRUE;
}

void quiet(const char*, void*) {}

// The codec's first error, without its line end, kept as the reason.
void keep_error(const char* pMessage, void* pOut)
{
    std::string text = pMessage ? pMessage : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    picture_failed(*static_cast<DecodedImage*>(pOut), text);
}

// Everything the decode creates, released once whichever way it ends.
struct Decoding {
    opj_codec_t* m_pCodec = nullptr;
    opj_stream_t* m_pStream = nullptr;
    opj_image_t* m_pImage = nullptr;
    ~Decoding()
    {
        if (m_pImage != nullptr) {
            opj_image_destroy(m_pImage);
        }
        if (m_pStream != nullptr) {
            opj_stream_destroy(m_pStream);
        }
        if (m_pCodec != nullptr) {
            opj_destroy_codec(m_pCodec);
        }
    }
};

std::uint8_t clamp_byte(double dValue)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(dValue), 0L, 255L));
}

// Full-range YCbCr of the JPEG family to RGB.
void ycc_to_rgb(int iY, int iCb, int iCr, std::uint8_t* pOut)
{
    const double dCb = iCb - 128.0;
    const double dCr = iCr - 128.0;
    pOut[0] = clamp_byte(iY + 1.402 * dCr);
    pOut[1] = clamp_byte(iY - 0.344136 * dCb - 0.714136 * dCr);
    pOut[2] = clamp_byte(iY + 1.772 * dCb);
}

// The header's promise checked before anything the size of the picture is
// allocated: 1 to 4 unsigned 8-bit components of one size, within the limits.
bool header_acceptable(const opj_image_t& image, DecodedImage& out)
{
    if (image.numcomps < 1 || image.numcomps > 4 || image.comps == nullptr) {
        return picture_failed(out, std::to_string(image.numcomps) + " components, not 1 to 4");
    }
    const opj_image_comp_t& first = image.comps[0];
    if (!picture_size_accepted(first.w, first.h, out)) {
        return false;
    }
    for (OPJ_UINT32 k = 0; k < image.numcomps; ++k) {
        const opj_image_comp_t& comp = image.comps[k];
        if (comp.w != first.w || comp.h != first.h || comp.prec != 8 || comp.sgnd != 0) {
            return picture_failed(out, "component " + std::to_string(k) +
                                           " is not unsigned 8-bit at the size of the first");
        }
    }
    return true;
}

// How a decoded picture's colour samples become RGB.
enum class ColourKind { GREY, RGB, YCC, PROFILE };

// Grey (one or two components) and RGB pass, YCC is converted and an
// embedded colour profile is converted to sRGB when it is one of the kinds
// IccToSrgb reads and has as many channels as the picture's colour
// components. Other colour spaces (CMYK, e-YCC, anything the codec does not
// know) fail.
bool colour_kind(const opj_image_t& image, IccToSrgb& profile, ColourKind& kind)
{
    const int iColours = image.numcomps <= 2 ? 1 : 3;
    if (image.icc_profile_buf != nullptr) {
        kind = ColourKind::PROFILE;
        return profile.read(image.icc_profile_buf, image.icc_profile_len) && profile.channels() == iColours;
    }
    switch (image.color_space) {
    case OPJ_CLRSPC_UNSPECIFIED:
    case OPJ_CLRSPC_SRGB:
    case OPJ_CLRSPC_GRAY:
        kind = iColours == 1 ? ColourKind::GREY : ColourKind::RGB;
        return true;
    case OPJ_CLRSPC_SYCC:
        kind = iColours == 1 ? ColourKind::GREY : ColourKind::YCC;
        return true;
    default:
        return false;
    }
}

std::uint32_t big_endian(const std::uint8_t* pBytes, int iCount)
{
    std::uint32_t uValue = 0;
    for (int i = 0; i < iCount; ++i) {
        uValue = (uValue << 8) | pBytes[i];
    }
    return uValue;
}

// The codestream inside a JP2 file: the contents of its top-level 'jp2c'
// box, or none.
const std::uint8_t* find_codestream(const std::uint8_t* pBytes, std::size_t uSize, std::size_t& uLength)
{
    std::size_t uAt = 0;
    while (uSize - uAt >= 8) {
        std::uint64_t uBox = big_endian(pBytes + uAt, 4);
        std::size_t uHeader = 8;
        if (uBox == 1) {
            if (uSize - uAt < 16) {
                return nullptr;
            }
            uBox = (std::uint64_t{big_endian(pBytes + uAt + 8, 4)} << 32) | big_endian(pBytes + uAt + 12, 4);
            uHeader = 16;
        } else if (uBox == 0) {
            uBox = uSize - uAt;  // to the end of the file
        }
        if (uBox < uHeader || uBox > uSize - uAt) {
            return nullptr;
        }
        if (std::memcmp(pBytes + uAt + 4, "jp2c", 4) == 0) {
            uLength = static_cast<std::size_t>(uBox) - uHeader;
            return pBytes + uAt + uHeader;
        }
        uAt += static_cast<std::size_t>(uBox);
    }
    return nullptr;
}

// Tiles a picture within the pixel cap may be cut into: a codec keeps
// records for each declared tile before it reads any of them.
constexpr std::uint64_t MAX_TILES = 4096;

constexpr std::uint8_t MARKER = 0xFF;
constexpr std::uint8_t START_OF_TILE = 0x90;
constexpr std::uint8_t END_OF_CODESTREAM = 0xD9;
// SOT, Lsot, Isot, Psot, TPsot, TNsot.
constexpr std::size_t SOT_SIZE = 12;
// A tile-part holds at least its SOT segment and an SOD marker.
constexpr std::size_t SMALLEST_TILE_PART = SOT_SIZE + 2;

// Whether the codestream holds every tile of the `uTiles` the SIZ marker
// declares, each with as many tile-parts as its SOT markers announce. The
// codec passes over a tile that never comes and leaves its area black, so
// a codestream cut short and closed with an end marker would decode as a
// whole picture; this walk fails it before the codec allocates the picture.
// The tile-parts are followed by their lengths, as the codec reads them,
// so the walk is linear in their number.
bool all_tiles_present(const std::uint8_t* pCode, std::size_t uLength, std::size_t uAt, std::size_t uTiles)
{
    // The main header's marker segments up to the first SOT.
    for (;;) {
        if (uAt > uLength || uLength - uAt < 4 || pCode[uAt] != MARKER) {
            return false;
        }
        if (pCode[uAt + 1] == START_OF_TILE) {
            break;
        }
        uAt += 2 + big_endian(pCode + uAt + 2, 2);
    }
    std::vector<std::uint32_t> aParts(uTiles, 0);
    std::vector<std::uint8_t> aAnnounced(uTiles, 0);
    while (uLength - uAt >= 2 && !(pCode[uAt] == MARKER && pCode[uAt + 1] == END_OF_CODESTREAM)) {
        if (uLength - uAt < SOT_SIZE || pCode[uAt] != MARKER || pCode[uAt + 1] != START_OF_TILE ||
            big_endian(pCode + uAt + 2, 2) != SOT_SIZE - 2) {
            return false;
        }
        const std::size_t uTile = big_endian(pCode + uAt + 4, 2);
        const std::size_t uPartLength = big_endian(pCode + uAt + 6, 4);
        if (uTile >= uTiles) {
            return false;
        }
        ++aParts[uTile];
        // Fewer tile-parts than announced is a cut tile; more are kept, as
        // some encoders announce one too few.
        aAnnounced[uTile] = std::max(aAnnounced[uTile], pCode[uAt + 11]);
        if (uPartLength == 0) {
            break;  // the last tile-part, to the end of the codestream
        }
        if (uPartLength < SMALLEST_TILE_PART || uPartLength > uLength - uAt) {
            return false;
        }
        uAt += uPartLength;
    }
    for (std::size_t t = 0; t < uTiles; ++t) {
        if (aParts[t] == 0 || aParts[t] < aAnnounced[t]) {
            return false;
        }
    }
    return true;
}

// The size the codestream's SIZ marker declares, checked before the codec
// sees the file: the codec allocates for what the header declares. Then
// the tiles it declares must all be there.
bool codestream_acceptable(const std::uint8_t* pBytes, std::size_t uSize, JpgFileKind kind, DecodedImage& out)
{
    std::size_t uLength = uSize;
    const std::uint8_t* pCode = kind == JpgFileKind::JP2 ? find_codestream(pBytes, uSize, uLength) : pBytes;
    // SOC, SIZ, Lsiz, Rsiz, eight 32-bit fields, Csiz.
    constexpr std::size_t SIZ_FIXED = 4 + 2 + 2 + 8 * 4 + 2;
    if (pCode == nullptr) {
        return picture_failed(out, "no codestream box among the file's boxes");
    }
    if (!starts_with(pCode, uLength, CODESTREAM_START) || uLength < SIZ_FIXED) {
        return picture_failed(out, "the codestream does not start with a whole SIZ marker");
    }
    const std::uint8_t* pSiz = pCode + 8;
    const std::uint64_t uX = big_endian(pSiz, 4);
    const std::uint64_t uY = big_endian(pSiz + 4, 4);
    const std::uint64_t uX0 = big_endian(pSiz + 8, 4);
    const std::uint64_t uY0 = big_endian(pSiz + 12, 4);
    const std::uint64_t uTileW = big_endian(pSiz + 16, 4);
    const std::uint64_t uTileH = big_endian(pSiz + 20, 4);
    const std::uint64_t uTileX0 = big_endian(pSiz + 24, 4);
    const std::uint64_t uTileY0 = big_endian(pSiz + 28, 4);
    const std::uint32_t uComponents = big_endian(pSiz + 32, 2);
    if (uX <= uX0 || uY <= uY0 || uTileW == 0 || uTileH == 0 || uTileX0 > uX0 || uTileY0 > uY0 ||
        uComponents < 1 || uComponents > 4) {
        return picture_failed(out, "the SIZ marker's picture, tiles or components do not fit together");
    }
    if (!picture_size_accepted(uX - uX0, uY - uY0, out)) {
        return false;
    }
    const std::uint64_t uAcross = (uX - uTileX0 + uTileW - 1) / uTileW;
    const std::uint64_t uDown = (uY - uTileY0 + uTileH - 1) / uTileH;
    if (uAcross > MAX_TILES || uDown > MAX_TILES || uAcross * uDown > MAX_TILES) {
        return picture_failed(out, "more than " + std::to_string(MAX_TILES) + " tiles");
    }
    // The main header goes on after SOC, SIZ and the SIZ segment.
    if (!all_tiles_present(pCode, uLength, 4 + big_endian(pCode + 4, 2), static_cast<std::size_t>(uAcross * uDown))) {
        return picture_failed(out, "a tile or tile-part the codestream declares is missing or cut short");
    }
    return true;
}

}  // namespace

JpgFileKind jpg_file_kind(const std::uint8_t* pBytes, std::size_t uSize)
{
    if (starts_with(pBytes, uSize, JPEG_START)) {
        return JpgFileKind::JPEG;
    }
    if (starts_with(pBytes, uSize, JP2_SIGNATURE)) {
        return JpgFileKind::JP2;
    }
    if (starts_with(pBytes, uSize, CODESTREAM_START)) {
        return JpgFileKind::CODESTREAM;
    }
    return JpgFileKind::NONE;
}

bool decode_jp2(const std::uint8_t* pBytes, std::size_t uSize, DecodedImage& out)
{
    out = DecodedImage{};
    const JpgFileKind kind = jpg_file_kind(pBytes, uSize);
    if (kind != JpgFileKind::JP2 && kind != JpgFileKind::CODESTREAM) {
        return picture_failed(out, "neither a JP2 file nor a codestream");
    }
    if (!codestream_acceptable(pBytes, uSize, kind, out)) {
        return false;
    }
    Decoding decoding;
    decoding.m_pCodec = opj_create_decompress(kind == JpgFileKind::JP2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (decoding.m_pCodec == nullptr) {
        return picture_failed(out, "the decoder could not be made");
    }
    opj_set_info_handler(decoding.m_pCodec, quiet, nullptr);
    opj_set_warning_handler(decoding.m_pCodec, quiet, nullptr);
    opj_set_error_handler(decoding.m_pCodec, keep_error, &out);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(decoding.m_pCodec, &parameters) ||
        // A cut codestream must fail, not come back as part of a picture.
        !opj_decoder_set_strict_mode(decoding.m_pCodec, OPJ_TRUE)) {
        return picture_failed(out, "the decoder could not be set up");
    }
    MemoryStream memory{pBytes, uSize, 0};
    decoding.m_pStream = opj_stream_create(64 * 1024, OPJ_TRUE);
    if (decoding.m_pStream == nullptr) {
        return picture_failed(out, "the decoder could not be made");
    }
    opj_stream_set_user_data(decoding.m_pStream, &memory, nullptr);
    opj_stream_set_user_data_length(decoding.m_pStream, uSize);
    opj_stream_set_read_function(decoding.m_pStream, read_memory);
    opj_stream_set_skip_function(decoding.m_pStream, skip_memory);
    opj_stream_set_seek_function(decoding.m_pStream, seek_memory);
    if (!opj_read_header(decoding.m_pStream, decoding.m_pCodec, &decoding.m_pImage) || decoding.m_pImage == nullptr ||
        !header_acceptable(*decoding.m_pImage, out)) {
        // The codec's own reason, when it gave one, was kept first.
        return picture_failed(out, "the codec refused the header");
    }
    if (!opj_decode(decoding.m_pCodec, decoding.m_pStream, decoding.m_pImage) ||
        !opj_end_decompress(decoding.m_pCodec, decoding.m_pStream) || !header_acceptable(*decoding.m_pImage, out)) {
        return picture_failed(out, "the codec could not decode the picture");
    }
    const opj_image_t& image = *decoding.m_pImage;
    IccToSrgb profile;
    ColourKind colour = ColourKind::RGB;
    if (!colour_kind(image, profile, colour)) {
        return picture_failed(out, image.icc_profile_buf != nullptr
                                       ? "its colour profile is not a grey or RGB one of its colour channels"
                                       : "colour space " + std::to_string(int(image.color_space)) + " is not read");
    }
    const int iComponents = static_cast<int>(image.numcomps);
    for (int k = 0; k < iComponents; ++k) {
        if (image.comps[k].data == nullptr) {
            return picture_failed(out, "component " + std::to_string(k) + " decoded no samples");
        }
    }
    const int iWidth = static_cast<int>(image.comps[0].w);
    const int iHeight = static_cast<int>(image.comps[0].h);
    const int iColours = iComponents <= 2 ? 1 : 3;
    const bool bAlpha = iComponents == 2 || iComponents == 4;
    const int iBytes = bAlpha ? 4 : 3;
    std::vector<std::uint8_t> aPixels(static_cast<std::size_t>(iWidth) * iHeight * iBytes);
    std::uint8_t* pOut = aPixels.data();
    for (int i = 0; i < iHeight; ++i) {
        const std::size_t uRow = static_cast<std::size_t>(iHeight - 1 - i) * iWidth;
        for (int j = 0; j < iWidth; ++j, pOut += iBytes) {
            int aSamples[4];
            for (int k = 0; k < iComponents; ++k) {
                aSamples[k] = std::clamp(image.comps[k].data[uRow + j], 0, 255);
            }
            switch (colour) {
            case ColourKind::GREY:
                pOut[0] = pOut[1] = pOut[2] = static_cast<std::uint8_t>(aSamples[0]);
                break;
            case ColourKind::YCC:
                ycc_to_rgb(aSamples[0], aSamples[1], aSamples[2], pOut);
                break;
            case ColourKind::PROFILE:
                profile.convert(aSamples, pOut);
                break;
            case ColourKind::RGB:
                for (int k = 0; k < 3; ++k) {
                    pOut[k] = static_cast<std::uint8_t>(aSamples[k]);
                }
                break;
            }
            if (bAlpha) {
                pOut[3] = static_cast<std::uint8_t>(aSamples[iColours]);
            }
        }
    }
    out.m_aPixels = std::move(aPixels);
    out.m_iWidth = iWidth;
    out.m_iHeight = iHeight;
    out.m_iBytesPerPixel = iBytes;
    return true;
}
