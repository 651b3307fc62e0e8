// The importers' textures on a real OpenGL device.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/gl_context.h"
#include "player/sdk/device_registry.h"
#include "plugins/images/jpg_importer.h"
#include "plugins/images/png_importer.h"
#include "tests/device/opengl/device_test_support.h"
#include "tests/plugins/images/picture_files.h"

using namespace device_test;
using namespace picture_files;

namespace {

// Rows step by 40 and columns by 7, so a row read from the wrong offset gives other bytes: x 1, y
// 3, c 2 is 120 + 7 + 180 = 307, stored as 51.
int coded(int x, int y, int c) { return (y * 40 + x * 7 + c * 90) % 256; }

std::vector<std::uint8_t> png_bytes(int width, int height, int color_type = PNG_COLOR_TYPE_RGB)
{
    // The PNG importer takes its stored bytes without the eight signature bytes that open a PNG
    // file.
    const auto file = png_file(width, height, color_type, coded);
    return std::vector<std::uint8_t>(file.begin() + 8, file.end());
}

// Asks about whatever texture is bound to GL_TEXTURE_2D at that moment, so the texture under test
// has to be bound first.
GLint texture_parameter(GLenum name)
{
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

GLint level_parameter(GLenum name)
{
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    return value;
}

GLint bound_texture()
{
    GLint value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    return value;
}

class ImageImporterGlTest : public testing::Test {
protected:
    void SetUp() override
    {
        DriverPtr driver = windowed_driver(64, 64);
        // A failure here returns from SetUp with m_pDriver still null; TearDown runs all the same,
        // which is why it tests the pointer.
        ASSERT_TRUE(driver);
        // The smart pointer lets go of the driver, or it would destroy it at the end of SetUp
        // while the registry and m_pDriver still point to it.
        m_pDriver = driver.release();
        m_oDevices.add_device(m_pDriver);
        m_pDriver->activate();
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the driver's context is current
        // again even if a test left another one or none.
        if (m_pDriver)
            m_pDriver->activate();
    }

    DeviceRegistryC m_oDevices;
    OpenGLDriverC* m_pDriver = nullptr;
};

TEST_F(ImageImporterGlTest, InitialiseUploadsOneMipmappedTexture)
{
    PngImporterC importer;
    ASSERT_TRUE(importer.set_stored_bytes(png_bytes(320, 200)));
    importer.initialize(ImportableI::INIT_PLAYBACK, &m_oDevices, nullptr);
    const unsigned int texture = importer.get_texture();
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(GLuint(bound_texture()), texture);
    // Neither side of 320 x 200 is a power of two: the width comes down to 256 and the height goes
    // up to 256.
    EXPECT_EQ(level_parameter(GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(level_parameter(GL_TEXTURE_HEIGHT), 256);
    EXPECT_EQ(level_parameter(GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(texture_parameter(GL_GENERATE_MIPMAP), GL_TRUE);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);

    // Again: no second texture name.
    importer.initialize(ImportableI::INIT_PLAYBACK, &m_oDevices, nullptr);
    EXPECT_EQ(importer.get_texture(), texture);
    // Without the OpenGL device nothing happens.
    PngImporterC other;
    ASSERT_TRUE(other.set_stored_bytes(png_bytes(4, 4)));
    DeviceRegistryC empty;
    other.initialize(ImportableI::INIT_PLAYBACK, &empty, nullptr);
    EXPECT_EQ(other.get_texture(), 0u);
    // OpenGL keeps an error until it is asked for, so this one call covers the uploads and queries
    // above as well.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// OpenGL by default expects each row to start on a multiple of four bytes. A row of one RGB pixel
// has 3 bytes and a row of two has 6, so an upload with that default would read the later rows
// from shifted places. The 1 x 1 RGBA case has 4 bytes and needs no padding.
TEST_F(ImageImporterGlTest, NarrowPicturesUploadEveryRowInPlace)
{
    const struct {
        int width, height, color_type, internal;
    } cases[] = {{1, 4, PNG_COLOR_TYPE_RGB, GL_RGB},
                 {2, 2, PNG_COLOR_TYPE_RGB, GL_RGB},
                 {2, 4, PNG_COLOR_TYPE_GRAY, GL_RGB},
                 {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, GL_RGBA}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        PngImporterC importer;
        ASSERT_TRUE(importer.set_stored_bytes(png_bytes(c.width, c.height, c.color_type)));
        importer.initialize(ImportableI::INIT_PLAYBACK, &m_oDevices, nullptr);
        ASSERT_NE(importer.get_texture(), 0u);
        EXPECT_EQ(level_parameter(GL_TEXTURE_INTERNAL_FORMAT), c.internal);
        const int bytes = importer.get_data_bpp() / 8;
        const size_t size = size_t(c.width) * c.height * bytes;
        // The 16 spare bytes keep a padded read-back inside the vector: 1 x 4 RGB takes 12 bytes
        // packed and 15 with rows aligned to four.
        std::vector<std::uint8_t> uploaded(size + 16, 0xEE);
        // Rows must come back without padding to compare byte for byte with the importer's buffer;
        // 4 is OpenGL's default and is restored after.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, bytes == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, uploaded.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        const auto* data = static_cast<const std::uint8_t*>(importer.get_data());
        EXPECT_EQ(std::vector<std::uint8_t>(uploaded.begin(), uploaded.begin() + long(size)),
                  std::vector<std::uint8_t>(data, data + size));
        // The alignment belongs to the context, not to the texture, so a value left at 1 would
        // change later uploads by other code.
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 4) << "the unpack alignment is put back";
    }
}

TEST_F(ImageImporterGlTest, BindUploadsOnFirstUseOnly)
{
    JpgImporterC importer;
    ASSERT_TRUE(importer.set_stored_bytes(jpeg_file(16, 16, 3, coded)));
    // The opposite of the state wanted: bind has to turn 2D texturing on and cube mapping off by
    // itself.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_CUBE_MAP);
    // 7 is neither of the two answers, so a bind that never writes the flag is noticed.
    unsigned char uploaded = 7;
    const unsigned int first = importer.bind(m_pDriver, &uploaded);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(uploaded, 1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    // Unbinding first shows that the second call binds the texture again although it uploads
    // nothing.
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(importer.bind(m_pDriver, &uploaded), first);
    EXPECT_EQ(uploaded, 0);
    EXPECT_EQ(GLuint(bound_texture()), first);
    // Filters stay those of the upload.
    EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
}

TEST_F(ImageImporterGlTest, BindTextureSetsFiltersAndWrapFromItsFlags)
{
    PngImporterC importer;
    ASSERT_TRUE(importer.set_stored_bytes(png_bytes(8, 8)));
    // In these cases 0x20 brings linear filtering and 0x10 clamping: 0x30 has both, 0x50 clamps
    // but stays nearest, and 0x00 is nearest and repeats.
    const struct {
        int flags;
        GLint filter, wrap;
    } cases[] = {{0x30, GL_LINEAR, GL_CLAMP}, {0x50, GL_NEAREST, GL_CLAMP}, {0x00, GL_NEAREST, GL_REPEAT},
                 {0x20, GL_LINEAR, GL_REPEAT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // One importer serves all the cases, and filters and wrap stay with a texture, so each
        // call has to overwrite what the case before it set.
        glBindTexture(GL_TEXTURE_2D, 0);
        importer.bind_texture(m_pDriver, c.flags);
        ASSERT_NE(importer.get_texture(), 0u);
        EXPECT_EQ(GLuint(bound_texture()), importer.get_texture());
        EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), c.filter);
        EXPECT_EQ(texture_parameter(GL_TEXTURE_MAG_FILTER), c.filter);
        EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_S), c.wrap);
        EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_T), c.wrap);
    }
}

TEST_F(ImageImporterGlTest, APictureThatDidNotLoadBindsNoTexture)
{
    PngImporterC importer;
    EXPECT_FALSE(importer.set_stored_bytes(std::vector<std::uint8_t>(50, 3)));
    // A foreign texture is bound beforehand: if bind_texture merely returned, it would stay bound
    // and take the caller's next texture settings.
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    importer.bind_texture(m_pDriver, 0x30);
    EXPECT_EQ(importer.get_texture(), 0u);
    EXPECT_EQ(bound_texture(), 0) << "the filters must not land on another texture";
    unsigned char uploaded = 0;
    EXPECT_EQ(importer.bind(m_pDriver, &uploaded), 0u);
    glDeleteTextures(1, &other);
}

TEST_F(ImageImporterGlTest, DeletingWithoutACurrentContextMakesNoGlCall)
{
    PngImporterC importer;
    ASSERT_TRUE(importer.set_stored_bytes(png_bytes(4, 4)));
    importer.initialize(ImportableI::INIT_PLAYBACK, &m_oDevices, nullptr);
    const GLuint texture = importer.get_texture();
    ASSERT_TRUE(glIsTexture(texture));
    // Kept so that the same context can be made current again after the call under test.
    HDC dc = wglGetCurrentDC();
    HGLRC context = wglGetCurrentContext();
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    // The importer forgets its name even though no context can delete the texture. The texture
    // therefore lives on in the old context, and the test deletes it by the name it saved.
    importer.delete_texture();
    EXPECT_EQ(importer.get_texture(), 0u);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_TRUE(glIsTexture(texture)) << "nothing was deleted from the context";
    glDeleteTextures(1, &texture);

    // With the context current the texture goes.
    importer.initialize(ImportableI::INIT_PLAYBACK, &m_oDevices, nullptr);
    const GLuint again = importer.get_texture();
    importer.delete_texture();
    EXPECT_FALSE(glIsTexture(again));
}

}  // namespace
