/*
 * Two in-memory importables feed the image effect's tests without reading a file: one supplies a
 * picture and a live OpenGL texture, the other a list of image maps. Their contents are given at
 * construction, and the save, load, copy and restore calls do nothing. The texture is made on the
 * first bind, so binding the picture, and destroying it afterwards, needs a current OpenGL
 * context.
 */
#pragma once
#include <GL/gl.h>

#include <string>
#include <vector>

#include "player/sdk/image_importable.h"
#include "plugins/extimage/image_map_importable.h"

// An image of real pixels (RGBA rows, bottom row first) that binds a real
// texture and records the flags it was bound with.
class FakeGlImageC : public ImageImportableI {
public:
    // The vector must hold width * height * 4 bytes, because the upload in bind_texture reads that
    // many whatever the vector's size.
    FakeGlImageC(int width, int height, std::vector<unsigned char> pixels)
        : m_iWidth(width), m_iHeight(height), m_aPixels(std::move(pixels))
    {
    }
    ~FakeGlImageC() override
    {
        // Zero means the image was never bound; it then makes no OpenGL call here and can be
        // destroyed without a context.
        if (m_uTexture)
            glDeleteTextures(1, &m_uTexture);
    }
    FakeGlImageC* create() override { return new FakeGlImageC(0, 0, {}); }
    DocObjectI* create_from(DocObjectI*) override { return nullptr; }
    void copy(const DocObjectI*) override {}
    void restore(const DocObjectI*) override {}
    int save(ChunkWriterI*) override { return 0; }
    int load(ChunkFileReaderC*) override { return 0; }
    const char* get_file_name() override { return "fake.png"; }
    void initialize(int, DeviceRegistryC*, TickClockC*) override {}
    ClassIdC get_class_id() override { return ClassIdC(0x55, 1); }
    const char* get_class_name() override { return "Fake GL Image"; }
    const char* get_info() override { return ""; }
    void update(int local_time, DeviceRegistryC*, TickClockC*) override { m_aUpdates.push_back(local_time); }
    int get_duration(TickClockC*) override { return -1; }
    float get_start_time(TickClockC*) override { return 0.0f; }
    float get_end_time(TickClockC*) override { return 0.0f; }
    ClassIdC get_default_effect() override { return ClassIdC(); }
    float get_width() override { return static_cast<float>(m_iWidth); }
    float get_height() override { return static_cast<float>(m_iHeight); }
    int get_data_width() override { return m_iWidth; }
    int get_data_height() override { return m_iHeight; }
    // Bytes per row with no padding: 64 pixels give 256.
    int get_data_pitch() override { return m_iWidth * 4; }
    int get_data_bpp() override { return 32; }
    void* get_data() override { return m_aPixels.data(); }
    void bind_texture(GraphicsDriverC*, int flags) override
    {
        // Recorded on every call, including those that reuse the texture, so the last entry
        // belongs to the latest bind.
        m_aFlags.push_back(flags);
        // Only the first bind uploads. Pixels changed through get_data() after that do not reach
        // the texture.
        if (!m_uTexture) {
            glGenTextures(1, &m_uTexture);
            glBindTexture(GL_TEXTURE_2D, m_uTexture);
            // Makes OpenGL read the rows as tightly packed, whatever alignment earlier code left
            // set.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_iWidth, m_iHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         m_aPixels.data());
        }
        glBindTexture(GL_TEXTURE_2D, m_uTexture);
        // Set on each bind because the flags can differ between calls. It also makes the texture
        // complete: OpenGL's default minifying filter expects mipmaps, and only level 0 is
        // uploaded.
        const GLint filter = (flags & BIND_LINEAR) ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        const GLint wrap = (flags & BIND_CLAMP) ? GL_CLAMP : GL_REPEAT;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }

    std::vector<int> m_aFlags;
    std::vector<int> m_aUpdates;

private:
    int m_iWidth;
    int m_iHeight;
    std::vector<unsigned char> m_aPixels;
    GLuint m_uTexture = 0;
};

// Maps given as name and eight corner values each.
class FakeMapsC : public ImageMapImportableI {
public:
    struct MapS {
        std::string name;
        // Four x, y pairs in picture pixels: 0,0, 32,0, 32,32, 0,32 marks the left half of a 64 x
        // 32 picture.
        uint16_t corners[8];
    };
    explicit FakeMapsC(std::vector<MapS> maps) : m_aMaps(std::move(maps)) {}
    FakeMapsC* create() override { return new FakeMapsC({}); }
    DocObjectI* create_from(DocObjectI*) override { return nullptr; }
    void copy(const DocObjectI*) override {}
    void restore(const DocObjectI*) override {}
    int save(ChunkWriterI*) override { return 0; }
    int load(ChunkFileReaderC*) override { return 0; }
    const char* get_file_name() override { return "fake.maps"; }
    void initialize(int, DeviceRegistryC*, TickClockC*) override {}
    ClassIdC get_class_id() override { return ClassIdC(0x56, 1); }
    const char* get_class_name() override { return "Fake Maps"; }
    const char* get_info() override { return ""; }
    void update(int, DeviceRegistryC*, TickClockC*) override {}
    int get_duration(TickClockC*) override { return -1; }
    float get_start_time(TickClockC*) override { return 0.0f; }
    float get_end_time(TickClockC*) override { return 0.0f; }
    ClassIdC get_default_effect() override { return ClassIdC(); }
    uint16_t get_map_count() override { return static_cast<uint16_t>(m_aMaps.size()); }
    // An index outside the list throws from at(). The returned text belongs to this object and
    // lasts as long as it does.
    const char* get_map_name(int index) override { return m_aMaps.at(index).name.c_str(); }
    void get_map_corners(uint16_t index, uint16_t* corners) override
    {
        // Writes all eight values in every case, so the caller must give room for them; an index
        // past the last map yields zeros.
        for (int i = 0; i < 8; ++i)
            corners[i] = index < m_aMaps.size() ? m_aMaps[index].corners[i] : 0;
    }

private:
    std::vector<MapS> m_aMaps;
};
