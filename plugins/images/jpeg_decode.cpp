#include "plugins/images/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

struct ErrorExit {
    jpeg_error_mgr m_manager;
    std::jmp_buf m_jump;
    DecodedImage* m_pOut;
};

// The library's text for its last message, kept as the reason.
void keep_message(j_common_ptr pInfo)
{
    char aText[JMSG_LENGTH_MAX];
    (*pInfo->err->format_message)(pInfo, aText);
    picture_failed(*reinterpret_cast<ErrorExit*>(pInfo->err)->m_pOut, aText);
}

void jpeg_fail(j_common_ptr pInfo)
{
    keep_message(pInfo);
    std::longjmp(reinterpret_cast<ErrorExit*>(pInfo->err)->m_jump, 1);
}

void jpeg_quiet(j_common_ptr pInfo, int iLevel)
{
    // A warning fails the decode (see below): the first one is its reason.
    if (iLevel < 0) {
        if (pInfo->err->num_warnings == 0) {
            keep_message(pInfo);
        }
        ++pInfo->err->num_warnings;
    }
}

}  // namespace

bool decode_jpeg(const std::uint8_t* pBytes, std::size_t uSize, DecodedImage& out)
{
    out = DecodedImage{};
    if (pBytes == nullptr || uSize == 0) {
        return picture_failed(out, "the file is empty");
    }
    jpeg_decompress_struct info;
    ErrorExit error;
    error.m_pOut = &out;
    info.err = jpeg_std_error(&error.m_manager);
    error.m_manager.error_exit = jpeg_fail;
    error.m_manager.emit_message = jpeg_quiet;
    // Held through a pointer so that the longjmp path frees it.
    std::vector<std::uint8_t>* pPixels = &out.m_aPixels;
    if (setjmp(error.m_jump)) {
        jpeg_destroy_decompress(&info);
        pPixels->clear();
        return false;
    }
    jpeg_create_decompress(&info);
    // A few hundred bytes of progressive file can declare the largest sides
    // and ask for gigabytes of coefficients: past this the decode fails
    // instead of exhausting memory.
    info.mem->max_memory_to_use = MAX_JPEG_WORKING_MEMORY;
    jpeg_mem_src(&info, pBytes, static_cast<unsigned long>(uSize));
    jpeg_read_header(&info, TRUE);
    if (!picture_size_accepted(info.image_width, info.image_height, out)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t uPitch = static_cast<std::size_t>(info.output_width) * info.output_components;
    pPixels->resize(uPitch * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW pRow = pPixels->data() + (info.output_height - 1 - info.output_scanline) * uPitch;
        jpeg_read_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_decompress(&info);
    // Missing data is only a warning to the library; a truncated file must
    // not pass as a whole picture.
    if (error.m_manager.num_warnings > 0) {
        jpeg_destroy_decompress(&info);
        pPixels->clear();
        return false;
    }
    out.m_iWidth = static_cast<int>(info.output_width);
    out.m_iHeight = static_cast<int>(info.output_height);
    out.m_iBytesPerPixel = info.output_components;
    jpeg_destroy_decompress(&info);
    return true;
}
