/*
 * Encodes PNG, JPEG and JPEG-2000 pictures into byte vectors, taking the pixels from a sample
 * function the caller passes. PNG and JPEG-2000 output reaches its vector through write callbacks,
 * while libjpeg fills a buffer of its own that is copied and freed. An error raised by libpng or a
 * failed JPEG-2000 encoding step gives an empty vector; a fatal libjpeg error ends the process
 * through the default handler.
 */
#pragma once
// Picture files written by the same libraries the importers read them with.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace picture_files {

// The sample of channel c at column x of file row y (row 0 at the top).
using SampleFn = std::function<int(int x, int y, int c)>;

// The I/O pointer must be the vector given to png_set_write_fn. libpng writes strictly forward, so
// appending is enough.
inline void append_png(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

struct PngOptions {
    // Use 8 or 16: png_file lays out one whole byte or two for each sample. PNG does not allow 16
    // with a palette.
    int bit_depth = 8;
    bool interlaced = false;
    // For colour type 3: four palette entries and, with trns, their alphas.
    bool trns = false;
};

// Samples per pixel in the rows handed to libpng; a palette pixel is a single index.
inline int png_channels(int color_type)
{
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

// A whole PNG file, signature included. 16-bit samples are the 8-bit
// sample times 257.
inline std::vector<std::uint8_t> png_file(int width, int height, int color_type, const SampleFn& sample,
                                          PngOptions options = {})
{
    std::vector<std::uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so it must be set before the calls
    // that follow.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, append_png, nullptr);
    png_set_IHDR(png, info, width, height, options.bit_depth, color_type,
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {{0, 0, 0}, {10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    png_byte alpha[4] = {0, 128, 255, 255};
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
        // For this colour type the sample function returns palette indices, which must stay within
        // 0 to 3.
        png_set_PLTE(png, info, palette, 4);
        if (options.trns)
            png_set_tRNS(png, info, alpha, 4, nullptr);
    }
    png_write_info(png, info);
    // PNG stores 16-bit samples high byte first, so libpng is told to swap them. This belongs
    // after png_write_info and before the rows.
    if (options.bit_depth == 16)
        png_set_swap(png);  // rows below are little-endian
    const int channels = png_channels(color_type);
    const int bytes = options.bit_depth == 16 ? 2 : 1;
    // The whole picture is kept because interlacing goes over the rows several times.
    std::vector<std::vector<std::uint8_t>> rows(height, std::vector<std::uint8_t>(size_t(width) * channels * bytes));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const int value = sample(x, y, c);
                // For 16-bit RGB, channel 1 at x = 2 starts at byte (2 * 3 + 1) * 2 = 14.
                std::uint8_t* p = &rows[y][(size_t(x) * channels + c) * bytes];
                if (bytes == 2) {
                    // Times 257 spreads 0 to 255 over the full 16-bit range: 18 becomes 4626
                    // (0x1212) and 255 becomes 65535.
                    const int wide = value * 257;
                    p[0] = std::uint8_t(wide & 0xFF);
                    p[1] = std::uint8_t(wide >> 8);
                } else {
                    p[0] = std::uint8_t(value);
                }
            }
        pointers.push_back(rows[y].data());
    }
    // Runs the Adam7 passes itself when the picture is interlaced.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

// A JPEG of 1 (grey), 3 (RGB) or 4 (CMYK) components.
inline std::vector<std::uint8_t> jpeg_file(int width, int height, int components, const SampleFn& sample,
                                           bool progressive = false)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&info, &out, &out_size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    // JPEG stays lossy at 95, so compare decoded samples with a tolerance.
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(size_t(width) * components);
    // jpeg_write_scanlines advances next_scanline, which also serves as the y passed to the sample
    // function.
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                row[size_t(x) * components + c] = std::uint8_t(sample(x, int(info.next_scanline), c));
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The memory buffer belongs to the caller, so it outlives jpeg_destroy_compress and has to be
    // freed here.
    std::vector<std::uint8_t> file(out, out + out_size);
    std::free(out);
    return file;
}

// A growable file in memory for OpenJPEG's stream callbacks. The position is kept apart from the
// size because the encoder can seek back to fill in a length it did not know earlier.
struct Jp2Sink {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};

inline OPJ_SIZE_T jp2_write(void* data, OPJ_SIZE_T size, void* user)
{
    auto* sink = static_cast<Jp2Sink*>(user);
    // Grows only when the write passes the end. With 100 bytes held, 8 bytes at position 20
    // overwrite in place, while 8 at position 96 extend the file to 104.
    if (sink->bytes.size() < sink->position + size)
        sink->bytes.resize(sink->position + size);
    std::memcpy(sink->bytes.data() + sink->position, data, size);
    sink->position += size;
    return size;
}

// Moves relative to the current position; a gap past the end is filled with zeros.
inline OPJ_OFF_T jp2_skip(OPJ_OFF_T count, void* user)
{
    auto* sink = static_cast<Jp2Sink*>(user);
    sink->position += size_t(count);
    if (sink->bytes.size() < sink->position)
        sink->bytes.resize(sink->position);
    return count;
}

inline OPJ_BOOL jp2_seek(OPJ_OFF_T position, void* user)
{
    auto* sink = static_cast<Jp2Sink*>(user);
    // The position is absolute. Going back does not shorten the file, so later bytes survive.
    sink->position = size_t(position);
    if (sink->bytes.size() < sink->position)
        sink->bytes.resize(sink->position);
    return OPJ_TRUE;
}

struct Jp2Options {
    bool box = true;  // the JP2 file format; else a raw codestream
    int precision = 8;
    // Applies to 3 or 4 components; with fewer, jp2_file marks the picture as grey.
    OPJ_COLOR_SPACE color_space = OPJ_CLRSPC_SRGB;
    int tile_side = 0;        // square tiles of this side; 0: the picture is one tile
    bool tile_parts = false;  // each tile in one tile-part per resolution
};

// A lossless JPEG-2000 file of 1 to 4 components.
inline std::vector<std::uint8_t> jp2_file(int width, int height, int components, const SampleFn& sample,
                                          Jp2Options options = {})
{
    std::vector<opj_image_cmptparm_t> parameters(components);
    for (opj_image_cmptparm_t& p : parameters) {
        std::memset(&p, 0, sizeof(p));
        // A step of 1 both ways means no subsampling: every component has the full width and
        // height.
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(width);
        p.h = OPJ_UINT32(height);
        p.prec = OPJ_UINT32(options.precision);
        p.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(OPJ_UINT32(components), parameters.data(),
                                          components < 3 ? OPJ_CLRSPC_GRAY : options.color_space);
    image->x0 = image->y0 = 0;
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    // With 2 or 4 components the last one is marked as opacity.
    if (components == 2 || components == 4)
        image->comps[components - 1].alpha = 1;
    // Components are separate planes, row by row: at width 5, x = 2 of row 1 is element 7. Samples
    // are not scaled, so they must fit the precision, such as 0 to 4095 for 12 bits.
    for (int c = 0; c < components; ++c)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image->comps[c].data[y * width + x] = sample(x, y, c);
    opj_cparameters_t encode;
    opj_set_default_encoder_parameters(&encode);
    encode.tcp_numlayers = 1;
    encode.tcp_rates[0] = 0;  // lossless
    encode.cp_disto_alloc = 1;
    // Two resolutions and one layer give two tile-parts per tile when tile_parts is set.
    encode.numresolution = 2;
    // The component transform decorrelates red, green and blue, so it is used only for sRGB data.
    encode.tcp_mct = (components >= 3 && options.color_space == OPJ_CLRSPC_SRGB) ? 1 : 0;
    if (options.tile_side > 0) {
        encode.tile_size_on = OPJ_TRUE;
        // Sides need not divide evenly: a width of 100 with tiles of 64 gives columns of 64 and
        // 36.
        encode.cp_tdx = encode.cp_tdy = options.tile_side;
    }
    if (options.tile_parts) {
        encode.tp_on = 1;
        encode.tp_flag = 'R';
    }
    opj_codec_t* codec = opj_create_compress(options.box ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    Jp2Sink sink;
    opj_stream_t* stream = opj_stream_default_create(OPJ_FALSE);
    // The null free function leaves the sink owned by this function; it must outlive the stream.
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, jp2_write);
    opj_stream_set_skip_function(stream, jp2_skip);
    opj_stream_set_seek_function(stream, jp2_seek);
    // The steps must run in this order, and the first failure skips the rest. The cleanup below
    // runs either way.
    const bool done = opj_setup_encoder(codec, &encode, image) && opj_start_compress(codec, image, stream) &&
                      opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return done ? sink.bytes : std::vector<std::uint8_t>{};
}

}  // namespace picture_files
