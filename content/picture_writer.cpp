/*
 * Encodes a painted picture into a complete PNG, JPEG or JP2 file in memory. The three writers
 * turn away channel counts they cannot encode, then describe the image to the library, feed it the
 * pixels and free what it allocated. PNG and JP2 bytes arrive through callbacks that fill a
 * vector, while JPEG bytes land in a buffer the library allocates, which is copied and freed.
 */
#include "content/picture_writer.h"

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

#include <cstdlib>
#include <cstring>

namespace {

void append_png(png_structp png, png_bytep data, png_size_t size)
{
    // The vector given to png_set_write_fn comes back here; libpng delivers the file in pieces, so
    // each is added at the end.
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

const std::uint8_t* row_of(const PaintedPictureS& picture, int y)
{
    // Widened before multiplying, so a large picture's offset is not worked out in int. In an RGB
    // picture 100 pixels wide, row 2 starts at byte 600.
    return picture.pixels.data() + static_cast<std::size_t>(y) * picture.width * picture.channels;
}

// A growing file in memory with a write position. The position may move back, but the bytes never
// shrink.
struct Jp2Sink {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    void reach(std::size_t end)
    {
        if (bytes.size() < end)
            bytes.resize(end);
    }
};

OPJ_SIZE_T jp2_write(void* data, OPJ_SIZE_T size, void* user)
{
    auto* sink = static_cast<Jp2Sink*>(user);
    // Writing after a seek back replaces bytes in place: with 100 bytes held and the position at
    // 20, writing 4 leaves the length at 100 and the position at 24.
    sink->reach(sink->position + size);
    std::memcpy(sink->bytes.data() + sink->position, data, size);
    sink->position += size;
    return size;
}

OPJ_OFF_T jp2_skip(OPJ_OFF_T count, void* user)
{
    auto* sink = static_cast<Jp2Sink*>(user);
    sink->position += static_cast<std::size_t>(count);
    // A gap skipped past the end is filled with zeros by the resize.
    sink->reach(sink->position);
    return count;
}

OPJ_BOOL jp2_seek(OPJ_OFF_T position, void* user)
{
    auto* sink = static_cast<Jp2Sink*>(user);
    // The encoder comes back to fill in box lengths it learns only after writing the contents, so
    // positions are absolute and earlier bytes must stay.
    sink->position = static_cast<std::size_t>(position);
    sink->reach(sink->position);
    return OPJ_TRUE;
}

// Swallows the codec's messages; a failure still shows in the calls' return values.
void quiet(const char*, void*) {}

}  // namespace

std::vector<std::uint8_t> write_png(const PaintedPictureS& picture)
{
    // Indexed by the channel count; slot 0 is only padding, and the check below keeps the index
    // within 1 to 4.
    static const int TYPES[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                PNG_COLOR_TYPE_RGB_ALPHA};
    if (picture.channels < 1 || picture.channels > 4)
        return {};
    std::vector<std::uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back here, where setjmp then returns non-zero. A null
    // `png` leaves `info` null too, so the jump buffer is not touched in that case.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, append_png, nullptr);
    png_set_IHDR(png, info, picture.width, picture.height, 8, TYPES[picture.channels], PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, row_of(picture, y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

std::vector<std::uint8_t> write_jpeg(const PaintedPictureS& picture, bool progressive)
{
    // JPEG carries no alpha, so only grey and RGB are accepted.
    if (picture.channels != 1 && picture.channels != 3)
        return {};
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    // Starting from a null pointer and size zero makes the library allocate the buffer, which this
    // function must free.
    jpeg_mem_dest(&info, &out, &out_size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = picture.channels;
    info.in_color_space = picture.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; quality and progression
    // come after, or the defaults would overwrite them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline itself, so the loop keeps no counter.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(row_of(picture, static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The pointer and size are final only once compression has finished, so the copy waits until
    // then.
    std::vector<std::uint8_t> file(out, out + out_size);
    std::free(out);
    return file;
}

std::vector<std::uint8_t> write_jp2(const PaintedPictureS& picture)
{
    const int channels = picture.channels;
    if (channels < 1 || channels > 4)
        return {};
    std::vector<opj_image_cmptparm_t> parameters(static_cast<std::size_t>(channels));
    for (opj_image_cmptparm_t& p : parameters) {
        std::memset(&p, 0, sizeof(p));
        p.dx = p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(picture.width);
        p.h = static_cast<OPJ_UINT32>(picture.height);
        p.prec = 8;
    }
    opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(channels), parameters.data(),
                                          channels < 3 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (!image)
        return {};
    // The components are sampled at every grid point from origin 0, so the image's far corner
    // equals its size in pixels.
    image->x1 = static_cast<OPJ_UINT32>(picture.width);
    image->y1 = static_cast<OPJ_UINT32>(picture.height);
    // Alpha is the last channel: component 1 of two, component 3 of four.
    if (channels == 2 || channels == 4)
        image->comps[channels - 1].alpha = 1;
    // Splits interleaved bytes into one plane per channel. In an RGB picture 4 wide, the green of
    // pixel (1, 2) is byte 4 of row 2 and goes to comps[1].data[9].
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int c = 0; c < channels; ++c)
                image->comps[c].data[y * picture.width + x] = row_of(picture, y)[x * channels + c];
    opj_cparameters_t encode;
    opj_set_default_encoder_parameters(&encode);
    encode.tcp_numlayers = 1;
    // Rate 0 on the single layer asks for no size limit, which keeps the encoding lossless with
    // the default reversible wavelet.
    encode.tcp_rates[0] = 0;
    encode.cp_disto_alloc = 1;
    // The colour transform mixes the first three components, so it needs at least three.
    encode.tcp_mct = channels >= 3 ? 1 : 0;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_set_info_handler(codec, quiet, nullptr);
    opj_set_warning_handler(codec, quiet, nullptr);
    opj_set_error_handler(codec, quiet, nullptr);
    Jp2Sink sink;
    opj_stream_t* stream = opj_stream_default_create(OPJ_FALSE);
    // No release function is given, because the sink is a local that the stream must not free.
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, jp2_write);
    opj_stream_set_skip_function(stream, jp2_skip);
    opj_stream_set_seek_function(stream, jp2_seek);
    // The steps must run in this order, and the first failure stops the rest; stream, codec and
    // image are released either way.
    const bool done = opj_setup_encoder(codec, &encode, image) && opj_start_compress(codec, image, stream) &&
                      opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return done ? sink.bytes : std::vector<std::uint8_t>{};
}
