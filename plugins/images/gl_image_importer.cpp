/*
 * Carries a picture through three forms: the stored file bytes, the power-of-two pixels decoded
 * from them, and an OpenGL texture made from those pixels. Importing or loading replaces the
 * stored bytes and decodes them at once, while the texture is made later, by initialize() or the
 * first bind that finds none. New bytes therefore have to drop the old texture first, or the old
 * picture would stay on screen. Snapshots share the buffers and the texture name of their source.
 */
#include "plugins/images/gl_image_importer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <limits>

#include "platform/gl_context.h"
#include "player/sdk/device_registry.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_loop.h"
#include "player/sdk/device_part.h"
#include "player/sdk/load_failure.h"
#include "plugins/images/image_resample.h"

namespace {

// Stored bytes larger than this are refused: the byte count is 32 bits.
constexpr std::size_t MAX_STORED_BYTES = std::numeric_limits<std::uint32_t>::max();

// Bytes of width × height pixels of `bytes` each, or 0 when that overflows.
std::size_t buffer_size(int width, int height, int bytes)
{
    if (width <= 0 || height <= 0 || bytes <= 0)
        return 0;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Dividing the limit instead of multiplying the pixels keeps this test itself from wrapping.
    if (pixels > std::numeric_limits<std::size_t>::max() / static_cast<std::size_t>(bytes))
        return 0;
    return pixels * static_cast<std::size_t>(bytes);
}

// In fixed-function OpenGL an enabled cube map or 3D texture takes precedence over a 2D one, so
// both are turned off.
void enable_2d_only()
{
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_TEXTURE_CUBE_MAP);
}

}  // namespace

std::vector<std::uint8_t> resample_to_power_of_two(const DecodedImage& image, int& width, int& height)
{
    width = round_to_power_of_two(image.m_iWidth);
    height = round_to_power_of_two(image.m_iHeight);
    // Sides that are already powers of two skip the resampler, and the decoded pixels are returned
    // as they are.
    if (width == image.m_iWidth && height == image.m_iHeight)
        return image.m_aPixels;
    const std::size_t size = buffer_size(width, height, image.m_iBytesPerPixel);
    const std::size_t source = buffer_size(image.m_iWidth, image.m_iHeight, image.m_iBytesPerPixel);
    // The resampler gets bare pointers without lengths, so a source shorter than its sides claim
    // must be stopped here.
    if (size == 0 || source == 0 || image.m_aPixels.size() < source)
        return {};
    std::vector<std::uint8_t> pixels(size, 0);
    resampleImage(image.m_iBytesPerPixel * 8, image.m_aPixels.data(), image.m_iWidth, image.m_iHeight,
                  pixels.data(), width, height);
    return pixels;
}

GLImageImporterC::~GLImageImporterC()
{
    // A snapshot shares its source's texture name: it never deletes it.
    if (!m_pSource)
        delete_texture();
}

void GLImageImporterC::restore(const DocObjectI* other)
{
    // The cast gives null both for a null argument and for an object of another class; either
    // leaves this importer unchanged.
    const auto* source = dynamic_cast<const GLImageImporterC*>(other);
    if (!source || source == this)
        return;
    // The code here replaces these buffers with new ones and does not edit them in place, so a
    // snapshot keeps its picture while the source loads another.
    m_pStored = source->m_pStored;
    m_pPixels = source->m_pPixels;
    m_sFileName = source->m_sFileName;
    m_iImageWidth = source->m_iImageWidth;
    m_iImageHeight = source->m_iImageHeight;
    m_iTextureWidth = source->m_iTextureWidth;
    m_iTextureHeight = source->m_iTextureHeight;
    m_iBytesPerPixel = source->m_iBytesPerPixel;
    // Only the name is taken. It stands for a texture just as long as the source keeps it, so a
    // snapshot has to be restored again after the source has made a new one.
    m_uTexture = source->m_uTexture;
    m_bLoaded = source->m_bLoaded;
}

int GLImageImporterC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    writer->begin_chunk(CHUNK_NAME, CHUNK_VERSION);
    out.string(m_sFileName, NAME_MAX_LENGTH);
    writer->end_chunk();
    writer->begin_chunk(CHUNK_LOADED, CHUNK_VERSION);
    out(static_cast<std::uint8_t>(m_bLoaded ? 1 : 0));
    writer->end_chunk();
    // A picture that is not loaded is saved as its name and a zero flag, without a byte chunk.
    if (m_bLoaded) {
        const std::uint32_t count = m_pStored ? static_cast<std::uint32_t>(m_pStored->size()) : 0;
        writer->begin_chunk(CHUNK_BYTES, CHUNK_VERSION);
        out(count);
        if (count > 0)
            out.note(writer->write(m_pStored->data(), count));
        writer->end_chunk();
    }
    return out.result();
}

int GLImageImporterC::load(ChunkFileReaderC* reader)
{
    m_pStored.reset();
    m_bLoaded = false;
    delete_texture();
    free_pixels();
    const int result = load_versioned_chunks(reader, CHUNK_VERSION, [&](uint32_t id) -> int {
        // Stays CHUNK_OK for an id that is not handled below, so an unknown chunk is not reported
        // as an error.
        int loaded = CHUNK_OK;
        if (id == CHUNK_NAME) {
            char name[NAME_MAX_LENGTH + 1];
            loaded = reader->read_string(name, sizeof(name));
            if (loaded == CHUNK_OK)
                m_sFileName = name;
        } else if (id == CHUNK_LOADED) {
            std::uint8_t flag = 0;
            loaded = reader->read(&flag, sizeof(flag));
            if (loaded == CHUNK_OK)
                m_bLoaded = flag != 0;
        } else if (id == CHUNK_BYTES) {
            // A repeated chunk replaces the bytes read before.
            m_pStored.reset();
            // The chunk is a 4-byte count followed by that many bytes. In a chunk of 104 bytes a
            // count of 100 is accepted and 101 is refused.
            std::uint32_t count = 0;
            loaded = reader->read(&count, sizeof(count));
            // A count beyond the chunk is a lie: refused before allocating.
            if (loaded == CHUNK_OK && count > reader->get_chunk_size() - sizeof(count)) {
                report_load_failure(reader, picture_kind(), m_sFileName,
                                    "its byte count " + std::to_string(count) + " runs past the " +
                                        std::to_string(reader->get_chunk_size() - sizeof(count)) +
                                        " bytes its chunk holds");
                loaded = CHUNK_ERROR;
            }
            if (loaded == CHUNK_OK) {
                // Filled as a local buffer and handed to m_pStored only after a full read, so a
                // failed read leaves no partial picture behind.
                auto bytes = std::make_shared<std::vector<std::uint8_t>>(count);
                loaded = count > 0 ? reader->read(bytes->data(), count) : CHUNK_OK;
                if (loaded == CHUNK_OK)
                    m_pStored = std::move(bytes);
            }
        }
        return loaded;
    });
    if (chunk_load_failed(result)) {
        m_bLoaded = false;
        return result;
    }
    std::string failure;
    // Decoding waits until the chunks have been read, so it does not depend on their order and the
    // failure report can give the loaded name.
    if (!decode(failure)) {
        report_load_failure(reader, picture_kind(), m_sFileName, failure);
        m_bLoaded = false;
        return LOAD_NOT_DECODED;
    }
    // The decode alone decides this, whatever flag the loaded chunk held.
    m_bLoaded = true;
    return result;
}

bool GLImageImporterC::import_file(const char* file_name, ImportHostI*)
{
    // Set before the file is opened, so the name is known even when the import fails.
    m_sFileName = file_name ? file_name : "";
    m_bLoaded = false;
    delete_texture();
    m_pStored.reset();
    free_pixels();
    if (!file_name)
        return false;
    std::FILE* file = std::fopen(file_name, "rb");
    if (!file)
        return false;
    std::vector<std::uint8_t> bytes;
    bool read = std::fseek(file, 0, SEEK_END) == 0;
    const long size = read ? std::ftell(file) : -1;
    // The sign is tested before the cast: a failed ftell gives -1, which becomes 4294967295 where
    // long has 32 bits and would pass the limit. The second fseek returns to the start for the
    // read.
    read = read && size >= 0 && static_cast<unsigned long>(size) <= MAX_STORED_BYTES &&
           std::fseek(file, 0, SEEK_SET) == 0;
    if (read) {
        bytes.resize(static_cast<std::size_t>(size));
        // An empty file counts as read; bytes_to_store() then decides about it.
        read = bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    if (!read)
        return false;
    return set_file(file_name, std::move(bytes));
}

bool GLImageImporterC::set_file(const char* name, std::vector<std::uint8_t> file)
{
    m_sFileName = name ? name : "";
    m_bLoaded = false;
    delete_texture();
    m_pStored.reset();
    free_pixels();
    // The vector is passed by reference, so the kind may change it in place; what it leaves there
    // is what gets stored and decoded.
    if (!bytes_to_store(file))
        return false;
    return set_stored_bytes(std::move(file));
}

bool GLImageImporterC::set_stored_bytes(std::vector<std::uint8_t> bytes)
{
    m_bLoaded = false;
    delete_texture();
    // Makes a new buffer, since a snapshot may still share the old one. The old pixels are
    // released by decode().
    m_pStored = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    std::string failure;
    m_bLoaded = decode(failure);
    return m_bLoaded;
}

void GLImageImporterC::free_pixels()
{
    m_pPixels.reset();
    m_iImageWidth = m_iImageHeight = 0;
    m_iTextureWidth = m_iTextureHeight = 0;
    m_iBytesPerPixel = 0;
}

bool GLImageImporterC::decode(std::string& failure)
{
    // Released first, so that each failing return below leaves no pixels and zero sizes.
    free_pixels();
    if (!m_pStored || m_pStored->empty()) {
        failure = "the document holds none of its bytes";
        return false;
    }
    DecodedImage image;
    if (!decode_bytes(m_pStored->data(), m_pStored->size(), image) || image.m_iWidth <= 0 || image.m_iHeight <= 0) {
        // Takes effect only when the decoder recorded no reason of its own, because
        // picture_failed() keeps the first one.
        picture_failed(image, "it decoded to no pixels");
        failure = "it does not decode: " + image.m_sFailure;
        return false;
    }
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels = resample_to_power_of_two(image, width, height);
    if (pixels.empty()) {
        failure = "its power-of-two copy does not fit in memory";
        return false;
    }
    // The members are set only after decoding and resampling have both succeeded, so sizes and
    // pixels always belong together.
    m_pPixels = std::make_shared<std::vector<std::uint8_t>>(std::move(pixels));
    m_iImageWidth = image.m_iWidth;
    m_iImageHeight = image.m_iHeight;
    m_iTextureWidth = width;
    m_iTextureHeight = height;
    m_iBytesPerPixel = image.m_iBytesPerPixel;
    return true;
}

void* GLImageImporterC::get_data() { return m_pPixels && !m_pPixels->empty() ? m_pPixels->data() : nullptr; }

void GLImageImporterC::upload()
{
    // An existing name ends the call, so new pixels reach OpenGL only after delete_texture() has
    // reset it to 0.
    if (!m_bLoaded || m_uTexture != 0 || !m_pPixels)
        return;
    // Only a buffer that holds every pixel the upload reads is handed over.
    if (m_pPixels->size() < buffer_size(m_iTextureWidth, m_iTextureHeight, m_iBytesPerPixel))
        return;
    glGenTextures(1, &m_uTexture);
    glBindTexture(GL_TEXTURE_2D, m_uTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // Has to come before glTexImage2D: the smaller levels are generated when level 0 is specified,
    // and the mipmapped filter needs them.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    GLenum format;
    switch (m_iBytesPerPixel) {
    // Under GL_MODULATE an alpha-only texture leaves the fragment's colour as it is and scales
    // just its alpha.
    case 1:
        format = GL_ALPHA;
        break;
    case 3:
        format = GL_RGB;
        break;
    case 4:
        format = GL_RGBA;
        break;
    default:
        // Kept and reported, never uploaded; the name stays.
        return;
    }
    // Rows of 1- and 2-pixel-wide RGB pictures are not 4-byte aligned.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // A row of 2 RGB pixels is 6 bytes; with an alignment of 4 OpenGL would step 8 bytes per row,
    // skewing the picture and reading past the buffer.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), m_iTextureWidth, m_iTextureHeight, 0, format,
                 GL_UNSIGNED_BYTE, m_pPixels->data());
    // Unpack alignment is state of the whole context, so the previous value is put back for other
    // uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void GLImageImporterC::initialize(int reason, DeviceRegistryC* devices, TickClockC*)
{
    DevicePartC* device = devices ? devices->get_by_class_id(CLASS_ID_OPENGL_DRIVER) : nullptr;
    if (!device)
        return;
    // The name has to be cleared before upload(), which would otherwise return without making a
    // texture.
    if (reason == 2 && device->get_state() == 2)
        delete_texture();
    upload();
}

void GLImageImporterC::bind_texture(GraphicsDriverC*, int flags)
{
    enable_2d_only();
    // No bind is needed after upload(), which leaves its new texture bound.
    if (m_uTexture != 0)
        glBindTexture(GL_TEXTURE_2D, m_uTexture);
    else
        upload();
    if (m_uTexture == 0)
        // Nothing to show: the filters below must not land on another texture.
        glBindTexture(GL_TEXTURE_2D, 0);
    // Filters and wraps belong to the bound texture, so they are set after binding. They replace
    // the mipmapped filter from upload() and stay in force for a later bind(), which sets none.
    const GLint filter = (flags & BIND_LINEAR) ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const GLint wrap = (flags & BIND_CLAMP) ? GL_CLAMP : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

unsigned int GLImageImporterC::bind(GraphicsDriverC*, unsigned char* uploaded)
{
    enable_2d_only();
    if (m_uTexture != 0) {
        if (uploaded)
            *uploaded = 0;
        glBindTexture(GL_TEXTURE_2D, m_uTexture);
    } else {
        // Tells that an upload was tried, not that it worked: on failure the flag is still 1 and
        // the returned name is 0.
        if (uploaded)
            *uploaded = 1;
        upload();
        if (m_uTexture == 0)
            glBindTexture(GL_TEXTURE_2D, 0);
    }
    return m_uTexture;
}

void GLImageImporterC::delete_texture()
{
    if (m_uTexture != 0 && wglGetCurrentContext())
        glDeleteTextures(1, &m_uTexture);
    // Zero is what lets the next upload() make a texture again.
    m_uTexture = 0;
}

const char* GLImageImporterC::info_into(char* text, std::size_t capacity)
{
    if (!m_bLoaded) {
        std::snprintf(text, capacity, "%s", NOT_LOADED_TEXT);
        return text;
    }
    const double stored_kb = (m_pStored ? static_cast<double>(m_pStored->size()) : 0.0) / 1024.0;
    // Starting with a double keeps the product out of int arithmetic. A 256 x 256 picture of 4
    // bytes per pixel gives 256 KB; the mipmap levels are not counted.
    const double pixel_kb = static_cast<double>(m_iBytesPerPixel) * m_iTextureWidth * m_iTextureHeight / 1024.0;
    format_info(text, capacity, stored_kb, pixel_kb);
    return text;
}
