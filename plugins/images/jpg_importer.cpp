/*
 * Picks a decoder for JPEG and JPEG-2000 data from its first bytes and describes the picture in
 * one line of text. Both JPEG-2000 forms go to the same decoder, and bytes of neither format leave
 * a reason in the image. The info text is built from the size and depth members the importer
 * holds.
 */
#include "plugins/images/jpg_importer.h"

#include <cstdio>

#include "plugins/images/jp2_decode.h"
#include "plugins/images/jpeg_decode.h"

namespace {

// Each get_info() call passes this same buffer, so a caller must copy the text before asking
// another JPG importer.
char g_aInfo[256];

const char* kind_of(int bytes_per_pixel)
{
    switch (bytes_per_pixel) {
    case 1:
        return "ALPHA";
    case 3:
        return "RGB";
    case 4:
        return "RGBA";
    default:
        return "?";
    }
}

}  // namespace

bool JpgImporterC::decode_bytes(const std::uint8_t* bytes, std::size_t size, DecodedImage& image)
{
    switch (jpg_file_kind(bytes, size)) {
    case JpgFileKind::JPEG:
        return decode_jpeg(bytes, size, image);
    case JpgFileKind::JP2:
    case JpgFileKind::CODESTREAM:
        return decode_jp2(bytes, size, image);
    case JpgFileKind::NONE:
        break;
    }
    return picture_failed(image, "its first bytes are neither a JPEG nor a JPEG-2000 file");
}

void JpgImporterC::format_info(char* text, std::size_t capacity, double stored_kb, double pixel_kb)
{
    // The bits are bytes per pixel times 8: 3 bytes print as RGB and x24, 4 bytes as RGBA and x32.
    std::snprintf(text, capacity, "%s %dx%dx%d | %.2fKB | %.2fKB | %dx%d", kind_of(m_iBytesPerPixel), m_iImageWidth,
                  m_iImageHeight, m_iBytesPerPixel * 8, stored_kb, pixel_kb, m_iTextureWidth, m_iTextureHeight);
}

const char* JpgImporterC::get_info() { return info_into(g_aInfo, sizeof(g_aInfo)); }

const char* JpgImporterDescC::get_author() const { return "OKT"; }
const char* JpgImporterDescC::get_legal_notice() const { return "Copyright (c) OKT"; }
const char* JpgImporterDescC::get_web_address() const { return "http://www.okt.example"; }
const char* JpgImporterDescC::get_help_file() const { return "int://JpgImport.html"; }

const char* JpgImporterDescC::get_extension(int index) const
{
    // The table, the bound 6 below and get_extension_count() must change together; an index
    // outside them gives null.
    static const char* const EXTENSIONS[] = {"jpg", "jp2", "jpc", "j2k", "j2c", "jpx"};
    return index >= 0 && index < 6 ? EXTENSIONS[index] : nullptr;
}

ClassIdC JpgImporterDescC::get_required_device(int index) const
{
    return index == 0 ? CLASS_ID_OPENGL_DRIVER : ClassIdC();
}

PluginClass::ClassDescC* jpg_importer_class_desc()
{
    static JpgImporterDescC desc;
    return &desc;
}
