/*
 * Takes off-screen OpenGL buffers through creation, use as a render target, loss, failure and
 * release, next to a real windowed driver. A buffer becomes usable with init() and receives
 * drawing after set_render_target(); passing null there returns to the window. get_state() is 1
 * before init() and after a failed one, and 0 once it has succeeded. Where a test has a driver, it
 * is declared before the buffers and so outlives them. Leaks are found by comparing the count of
 * live pbuffers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "device/opengl/opengl_buffer.h"
#include "device_test_support.h"
#include "platform/gl_context.h"
#include "platform/pbuffer.h"

using namespace device_test;

namespace {

struct BufferDeleter {
    void operator()(RenderTargetC* buffer) const { DataObjectI::release(buffer); }
};
using BufferPtr = std::unique_ptr<OpenGLBufferC, BufferDeleter>;

// Returns an empty pointer if the driver makes no buffer or one of another class. The class id is
// checked before the cast because static_cast checks nothing at run time; a buffer of the wrong
// class is given back first.
BufferPtr make_buffer(OpenGLDriverC* driver)
{
    RenderTargetC* made = driver->create_buffer();
    if (!made || made->get_class_id() != CLASS_ID_OPENGL_BUFFER) {
        DataObjectI::release(made);
        return nullptr;
    }
    return BufferPtr(static_cast<OpenGLBufferC*>(made));
}

// Resets the pbuffer test switch however a test ends.
struct FaultGuard {
    // The fault lasts for the guard's scope, so the calls that should fail belong inside it and
    // those that should work again after it.
    explicit FaultGuard(platform::PbufferFault fault) { platform::set_pbuffer_fault(fault); }
    ~FaultGuard() { platform::set_pbuffer_fault(platform::PbufferFault::none); }
};

// A graphics driver of another class.
class OtherDriverC : public GraphicsDriverC {
public:
    DataObjectI* create() override { return new OtherDriverC(); }
    // The id must differ from the OpenGL driver's, since this class serves to be turned down as a
    // foreign driver. Its drawing and window calls do nothing.
    ClassIdC get_class_id() override { return ClassIdC(0, 20000); }
    const char* get_class_name() override { return "other"; }
    int save(ChunkWriterI*) override { return 0; }
    int load(ChunkFileReaderC*) override { return 0; }
    bool init_device(HINSTANCE, HWND, int, int, int, int, int, SceneInitializerC*) override { return false; }
    void destroy() override {}
    void flush() override {}
    void activate() override {}
    HWND get_hwnd() override { return nullptr; }
    bool configure() override { return false; }
    bool set_fullscreen(int, int, int) override { return false; }
    bool set_windowed() override { return false; }
    void clear(int, const ColorC*, float, int) override {}
    void begin_frame() override {}
    void end_frame() override {}
    void begin_draw() override {}
    void end_draw() override {}
    void set_size(int, int, int, int) override {}
    RenderTargetC* create_buffer() override { return nullptr; }
    RenderTargetC* set_render_target(RenderTargetC*) override { return nullptr; }
};

// Allows one step of rounding: 0.5 * 255 is 127.5 and may come back as 127 or 128.
bool near_byte(int value, int wanted) { return std::abs(value - wanted) <= 1; }

TEST(RenderBuffer, IdentityAndFreshState)
{
    OpenGLBufferC buffer;
    EXPECT_EQ(buffer.get_class_id(), CLASS_ID_OPENGL_BUFFER);
    EXPECT_EQ(buffer.get_super_class_id(), SUPER_CLASS_RENDER_TARGET);
    EXPECT_STREQ(buffer.get_class_name(), "OpenGLBuffer");
    EXPECT_EQ(buffer.get_state(), 1u);
    EXPECT_EQ(buffer.query_interface(SUPER_CLASS_VIEW_AREA), buffer.get_view_area());
    EXPECT_EQ(buffer.query_interface(SUPER_CLASS_GUI_PAINTER), nullptr);
}

TEST(RenderBuffer, ClearedBufferRoundTripsThroughItsTextureAndReadPixels)
{
    DriverPtr driver = windowed_driver(64, 64);
    ASSERT_TRUE(driver);
    BufferPtr buffer = make_buffer(driver.get());
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(buffer->init(RENDER_TARGET_TEXTURE, 32, 32));
    EXPECT_EQ(buffer->get_state(), 0u);
    EXPECT_NE(buffer->get_texture(), 0u);
    EXPECT_EQ(buffer->get_view_area()->get_width(), 32);
    EXPECT_EQ(buffer->get_view_area()->get_height(), 32);

    EXPECT_EQ(driver->set_render_target(buffer.get()), nullptr);
    EXPECT_EQ(wglGetCurrentContext(), buffer->get_gl_context());
    EXPECT_EQ(driver->query_interface(SUPER_CLASS_VIEW_AREA), buffer->get_view_area());
    EXPECT_EQ(gl_viewport(), (std::vector<int>{0, 0, 32, 32}));
    ColorC colour(0.25f, 0.5f, 1.0f, 1.0f);
    driver->clear(DEVICE_CLEAR_COLOR | DEVICE_CLEAR_DEPTH | DEVICE_CLEAR_STENCIL, &colour, 0.25f, 3);
    driver->flush();

    // A row has 32 * 3 = 96 bytes, a multiple of 4, so GL's default row alignment adds no padding
    // and the array can be tight.
    std::vector<unsigned char> rgb(32 * 32 * 3, 0);
    buffer->read_pixels(READ_PIXELS_RGB, rgb.data());
    for (size_t i = 0; i < rgb.size(); i += 3) {
        ASSERT_TRUE(near_byte(rgb[i], 64) && near_byte(rgb[i + 1], 128) && rgb[i + 2] == 255)
            << "pixel " << i / 3 << ": " << int(rgb[i]) << "," << int(rgb[i + 1]) << "," << int(rgb[i + 2]);
    }
    // -1 lies outside the depth range of 0 to 1, so a value that was not written can't pass.
    std::vector<float> depth(32 * 32, -1.0f);
    buffer->read_pixels(READ_PIXELS_DEPTH, depth.data());
    EXPECT_NEAR(depth.front(), 0.25f, 1e-4);
    EXPECT_NEAR(depth.back(), 0.25f, 1e-4);
    std::vector<unsigned char> stencil(32 * 32, 0);
    buffer->read_pixels(READ_PIXELS_STENCIL, stencil.data());
    EXPECT_EQ(stencil.front(), 3);
    EXPECT_EQ(stencil.back(), 3);

    // Back to the window: a quad over its left half textured with the buffer.
    EXPECT_EQ(driver->set_render_target(nullptr), nullptr);
    // The context goes back to the window's. The null returned by the call above does not name the
    // former target, which was the buffer.
    EXPECT_EQ(wglGetCurrentContext(), driver->get_gl_context());
    EXPECT_EQ(driver->query_interface(SUPER_CLASS_VIEW_AREA), driver->get_view_area());
    ColorC black(0, 0, 0, 1);
    driver->clear(DEVICE_CLEAR_COLOR, &black, 1.0f, 0);
    glDisable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    // The texture was made with the buffer but is used here in the window's context, so both
    // contexts have to share their objects.
    buffer->bind_texture(driver.get(), 0);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(32, 0);
    glTexCoord2f(1, 1);
    glVertex2f(32, 64);
    glTexCoord2f(0, 1);
    glVertex2f(0, 64);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    std::vector<unsigned char> window = read_back(64, 64);
    for (auto [x, y] : {std::pair{2, 2}, {30, 60}, {16, 32}}) {
        const unsigned char* p = pixel_at(window, 64, x, y);
        EXPECT_TRUE(near_byte(p[0], 64) && near_byte(p[1], 128) && p[2] == 255)
            << x << "," << y << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
    // Blue is 255 in the texture and 0 in the cleared window, so it tells whether the quad stayed
    // in the left half.
    EXPECT_EQ(pixel_at(window, 64, 48, 32)[2], 0);
}

TEST(RenderBuffer, ReadPixelsOfAnUnknownKindReadsNothingAndKeepsTheReadBuffer)
{
    DriverPtr driver = windowed_driver(32, 32);
    ASSERT_TRUE(driver);
    BufferPtr buffer = make_buffer(driver.get());
    ASSERT_TRUE(buffer && buffer->init(RENDER_TARGET_TEXTURE, 8, 8));
    driver->set_render_target(buffer.get());
    ColorC grey(0.5f, 0.5f, 0.5f, 1.0f);
    driver->clear(DEVICE_CLEAR_COLOR, &grey, 1.0f, 0);
    // 0, 6 and -1 stand for no kind of reading, while RGBA is the control that shows the same call
    // does write.
    for (int kind : {0, 6, -1, int(READ_PIXELS_RGBA)}) {
        // The front buffer selection serves as a marker: the read must put it back whatever it
        // chose in between.
        glReadBuffer(GL_FRONT);
        // The fill value 7 shows whether a byte was written; the cleared grey would leave about
        // 128 and, for alpha, 255.
        std::vector<unsigned char> out(8 * 8 * 4, 7);
        buffer->read_pixels(kind, out.data());
        GLint read = 0;
        glGetIntegerv(GL_READ_BUFFER, &read);
        EXPECT_EQ(read, GL_FRONT) << kind;
        if (kind == READ_PIXELS_RGBA)
            EXPECT_TRUE(near_byte(out[0], 128) && near_byte(out.back(), 255)) << int(out[0]);
        else
            EXPECT_EQ(out, std::vector<unsigned char>(8 * 8 * 4, 7)) << kind;
    }
    buffer->read_pixels(READ_PIXELS_RGB, nullptr);
    driver->set_render_target(nullptr);
}

TEST(RenderBuffer, ALostBufferIsMadeAgainAtTheSameSizeAndKindAndStaysCurrent)
{
    DriverPtr driver = windowed_driver(32, 32);
    ASSERT_TRUE(driver);
    // Both kinds are tried, as the one with a texture has more to make again. 48 x 24 is not
    // square, so swapped sides would show.
    for (int kind : {0, int(RENDER_TARGET_TEXTURE)}) {
        BufferPtr buffer = make_buffer(driver.get());
        ASSERT_TRUE(buffer && buffer->init(kind, 48, 24));
        // Counted while the buffer lives: the same number after the loss means the old pbuffer was
        // freed when the new one was made.
        int live = platform::live_pbuffer_count();
        HPBUFFERARB old = buffer->get_pbuffer();
        platform::set_pbuffer_lost(old, true);

        // Making it the target is what notices the loss and builds the replacement.
        driver->set_render_target(buffer.get());
        EXPECT_NE(buffer->get_pbuffer(), old) << kind;
        EXPECT_EQ(platform::live_pbuffer_count(), live) << kind;
        EXPECT_EQ(buffer->get_state(), 0u);
        EXPECT_EQ(buffer->get_kind(), kind);
        EXPECT_EQ(buffer->get_texture() != 0, kind == RENDER_TARGET_TEXTURE);
        EXPECT_EQ(buffer->get_view_area()->get_width(), 48);
        EXPECT_EQ(buffer->get_view_area()->get_height(), 24);
        EXPECT_EQ(wglGetCurrentContext(), buffer->get_gl_context()) << kind;
        EXPECT_EQ(gl_viewport(), (std::vector<int>{0, 0, 48, 24}));

        // Drawing goes into the new buffer.
        ColorC red(1, 0, 0, 1);
        driver->clear(DEVICE_CLEAR_COLOR, &red, 1.0f, 0);
        driver->flush();
        std::vector<unsigned char> rgb(48 * 24 * 3, 0);
        buffer->read_pixels(READ_PIXELS_RGB, rgb.data());
        EXPECT_EQ(rgb[0], 255);
        EXPECT_EQ(rgb[rgb.size() - 3], 255);
        EXPECT_EQ(rgb.back(), 0);
        driver->set_render_target(nullptr);
    }
}

TEST(RenderBuffer, MissingEntryPointsFailInitAndAreLookedUpAgain)
{
    // The entry points are kept for the whole process once found, so the fault can't be shown
    // after an earlier success.
    if (OpenGLBufferC::extensions_loaded())
        GTEST_SKIP() << "an earlier test of this process found the entry points; run it alone";
    DriverPtr driver = windowed_driver(16, 16);
    ASSERT_TRUE(driver);
    BufferPtr buffer = make_buffer(driver.get());
    ASSERT_TRUE(buffer);
    {
        FaultGuard fault(platform::PbufferFault::no_entry_points);
        EXPECT_FALSE(buffer->init(RENDER_TARGET_TEXTURE, 16, 16));
        EXPECT_EQ(buffer->get_state(), 1u);
        EXPECT_FALSE(OpenGLBufferC::extensions_loaded());
    }
    // The failed lookup must not be remembered; the same buffer succeeds once the fault is gone.
    EXPECT_TRUE(buffer->init(RENDER_TARGET_TEXTURE, 16, 16));
    EXPECT_EQ(buffer->get_state(), 0u);
}

TEST(RenderBuffer, FailingPbufferCallsFailInitAndLeaveNothingBehind)
{
    DriverPtr driver = windowed_driver(16, 16);
    ASSERT_TRUE(driver);
    int live = platform::live_pbuffer_count();
    // The faults hit ever later steps, choosing a format, creating the pbuffer and getting its
    // device context, so in the last case a pbuffer already exists and has to be freed.
    for (auto fault : {platform::PbufferFault::choose_fails, platform::PbufferFault::create_fails,
                       platform::PbufferFault::dc_fails}) {
        BufferPtr buffer = make_buffer(driver.get());
        ASSERT_TRUE(buffer);
        {
            FaultGuard guard(fault);
            EXPECT_FALSE(buffer->init(RENDER_TARGET_TEXTURE, 16, 16)) << static_cast<int>(fault);
        }
        EXPECT_EQ(buffer->get_state(), 1u);
        // Activating a half-made buffer changes nothing.
        buffer->activate();
        EXPECT_EQ(wglGetCurrentContext(), driver->get_gl_context());
        buffer.reset();
        EXPECT_EQ(platform::live_pbuffer_count(), live) << static_cast<int>(fault);
    }
}

TEST(RenderBuffer, InitWithoutAnOpenGLDriverFails)
{
    DriverPtr driver = windowed_driver(16, 16);
    ASSERT_TRUE(driver);
    OpenGLBufferC loose;
    EXPECT_FALSE(loose.init(RENDER_TARGET_TEXTURE, 8, 8));
    EXPECT_EQ(loose.get_state(), 1u);
    loose.set_render_device(driver.get());
    EXPECT_TRUE(loose.init(RENDER_TARGET_TEXTURE, 8, 8));
    // A device part that is no OpenGL driver takes the driver away.
    OtherDriverC other;
    // This comes after a successful init(), so the next one must also drop what the first had
    // made: the state returns to 1 and no pbuffer is left.
    loose.set_render_device(&other);
    EXPECT_FALSE(loose.init(RENDER_TARGET_TEXTURE, 8, 8));
    EXPECT_EQ(loose.get_state(), 1u);
    EXPECT_EQ(loose.get_pbuffer(), nullptr);
}

TEST(RenderBuffer, BindTextureOnlyForTheOpenGLDriverAndWithATexture)
{
    DriverPtr driver = windowed_driver(16, 16);
    ASSERT_TRUE(driver);
    BufferPtr with_texture = make_buffer(driver.get());
    BufferPtr without = make_buffer(driver.get());
    ASSERT_TRUE(with_texture && with_texture->init(RENDER_TARGET_TEXTURE, 8, 8));
    ASSERT_TRUE(without && without->init(0, 8, 8));
    driver->activate();
    GLuint sentinel = 0;
    // A texture of the test's own is bound before each case; if it is still bound afterwards,
    // bind_texture() did nothing.
    glGenTextures(1, &sentinel);
    auto bound = [] {
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return static_cast<GLuint>(name);
    };
    OtherDriverC other;
    GraphicsDriverC* not_opengl = &other;
    struct Case {
        OpenGLBufferC* buffer;
        GraphicsDriverC* driver;
        bool binds;
    } cases[] = {
        {with_texture.get(), nullptr, false},
        {with_texture.get(), not_opengl, false},
        {without.get(), driver.get(), false},
        {with_texture.get(), driver.get(), true},
    };
    for (const Case& c : cases) {
        glBindTexture(GL_TEXTURE_2D, sentinel);
        c.buffer->bind_texture(c.driver, 0);
        EXPECT_EQ(bound(), c.binds ? with_texture->get_texture() : sentinel);
    }
    // The wrap mode is read from the texture the loop leaves bound, so the case that binds has to
    // stay last in the table.
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &sentinel);
}

TEST(RenderBuffer, ReleaseFreesThePbufferAndTheTexture)
{
    DriverPtr driver = windowed_driver(16, 16);
    ASSERT_TRUE(driver);
    int live = platform::live_pbuffer_count();
    // The second pass releases the buffer while it is the current target, so its context goes away
    // in use and the driver has to return to the window's.
    for (bool buffer_current : {false, true}) {
        BufferPtr buffer = make_buffer(driver.get());
        ASSERT_TRUE(buffer && buffer->init(RENDER_TARGET_TEXTURE, 8, 8));
        GLuint texture = buffer->get_texture();
        driver->activate();
        // glIsTexture() asks the current context, so the driver's is activated first; true here
        // gives the false after the release its meaning.
        ASSERT_TRUE(glIsTexture(texture));
        if (buffer_current)
            driver->set_render_target(buffer.get());
        buffer.reset();
        driver->set_render_target(nullptr);
        EXPECT_EQ(wglGetCurrentContext(), driver->get_gl_context());
        EXPECT_FALSE(glIsTexture(texture)) << buffer_current;
        EXPECT_EQ(platform::live_pbuffer_count(), live);
    }
}

}  // namespace
