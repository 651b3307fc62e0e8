/*
 * Cuts the 8-byte signature off a PNG file for storage, decodes the remaining bytes and describes
 * the picture in one line of text. The signature check happens only when the file is stored, so
 * decoding relies on bytes that already lack it. Each decode also records the file's bit depth and
 * colour type, which a restore carries over.
 */
#include "plugins/images/png_importer.h"

#include <cstdio>
#include <cstring>

#include "plugins/images/png_decode.h"

namespace {

char g_aInfo[256];

constexpr std::uint8_t PNG_SIGNATURE[8] = {137, 80, 78, 71, 13, 10, 26, 10};

const char* kind_of(int color_type)
{
    switch (color_type) {
    case 0:
        return "GRAY";
    case 2:
        return "RGB";
    case 3:
        return "PAL";
    case 4:
        return "GRAYA";
    case 6:
        return "RGBA";
    default:
        return "?";
    }
}

}  // namespace

void PngImporterC::restore(const DocObjectI* other)
{
    GLImageImporterC::restore(other);
    // A source of another class leaves both fields as they were.
    if (const auto* source = dynamic_cast<const PngImporterC*>(other)) {
        m_iBitDepth = source->m_iBitDepth;
        m_iColorType = source->m_iColorType;
    }
}

bool PngImporterC::decode_bytes(const std::uint8_t* bytes, std::size_t size, DecodedImage& image)
{
    const bool decoded = decode_png(bytes, size, image);
    // Copied after a failed decode too: decode_png() resets the image first, so these are its
    // defaults or what the header gave before the failure. They describe the file, so a 16-bit PNG
    // keeps 16 here although its pixels come out as 8-bit.
    m_iBitDepth = image.m_iBitDepth;
    m_iColorType = image.m_iColorType;
    return decoded;
}

bool PngImporterC::bytes_to_store(std::vector<std::uint8_t>& file)
{
    // The size test comes first because memcmp would read past the end of a shorter file. A
    // refused file is left unchanged; an accepted one of 1000 bytes is kept as 992.
    if (file.size() < sizeof(PNG_SIGNATURE) || std::memcmp(file.data(), PNG_SIGNATURE, sizeof(PNG_SIGNATURE)) != 0)
        return false;
    file.erase(file.begin(), file.begin() + sizeof(PNG_SIGNATURE));
    return true;
}

void PngImporterC::format_info(char* text, std::size_t capacity, double stored_kb, double pixel_kb)
{
    // The name follows the file's colour type but the bits follow the decoded pixels: a grey
    // 640x480 file, expanded to RGB, prints as GRAY 640x480x24.
    if (m_iColorType == 3)
        std::snprintf(text, capacity, "%s %dx%d | %.2fKB | %.2fKB | %dx%d", kind_of(m_iColorType), m_iImageWidth,
                      m_iImageHeight, stored_kb, pixel_kb, m_iTextureWidth, m_iTextureHeight);
    else
        std::snprintf(text, capacity, "%s %dx%dx%d | %.2fKB | %.2fKB | %dx%d", kind_of(m_iColorType), m_iImageWidth,
                      m_iImageHeight, m_iBytesPerPixel * 8, stored_kb, pixel_kb, m_iTextureWidth, m_iTextureHeight);
}

const char* PngImporterC::get_info() { return info_into(g_aInfo, sizeof(g_aInfo)); }

const char* PngImporterDescC::get_author() const { return "OKT"; }
const char* PngImporterDescC::get_legal_notice() const { return "Copyright (c) OKT"; }
const char* PngImporterDescC::get_web_address() const { return "http://www.okt.example"; }
const char* PngImporterDescC::get_help_file() const { return "int://PngImport.html"; }

ClassIdC PngImporterDescC::get_required_device(int index) const
{
    return index == 0 ? CLASS_ID_OPENGL_DRIVER : ClassIdC();
}

PluginClass::ClassDescC* png_importer_class_desc()
{
    static PngImporterDescC desc;
    return &desc;
}
