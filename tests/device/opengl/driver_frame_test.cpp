/*
 * Checks the driver's work within a frame and what it reports about itself. The drawing tests
 * activate a driver first, since raw GL calls act on the context current on the thread; they then
 * set state, call the driver and read state or pixels back. The identity and descriptor tests
 * mostly use drivers without a window, which shows that those answers need no init_device. Objects
 * returned by create belong to the caller and are given back with release.
 */
#include <gtest/gtest.h>

#include "device/opengl/opengl_driver_desc.h"
#include "device_test_support.h"
#include "platform/x11_display.h"

using namespace device_test;

namespace {

TEST(DriverClear, ClearsTheWholeSurfaceAndKeepsTheScissorState)
{
    DriverPtr driver = windowed_driver(64, 48);
    ASSERT_TRUE(driver);
    driver->activate();
    for (bool scissor_on : {true, false}) {
        // The box covers x and y from 10 to 13. A clear that obeyed it would reach (11, 11) but
        // neither of the corners sampled below.
        glScissor(10, 10, 4, 4);
        if (scissor_on)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
        // Blue is 1 in the first round and 0 in the second, so pixels left from the first round
        // cannot pass for a second clear.
        ColorC colour(0.0f, 1.0f, scissor_on ? 1.0f : 0.0f, 1.0f);
        driver->clear(DEVICE_CLEAR_COLOR | DEVICE_CLEAR_DEPTH | DEVICE_CLEAR_STENCIL, &colour, 0.25f, 3);
        EXPECT_EQ(static_cast<bool>(glIsEnabled(GL_SCISSOR_TEST)), scissor_on);
        std::vector<unsigned char> pixels = read_back(64, 48);
        for (auto [x, y] : {std::pair{0, 0}, {63, 47}, {11, 11}}) {
            const unsigned char* p = pixel_at(pixels, 64, x, y);
            EXPECT_EQ(p[1], 255) << x << "," << y;
            EXPECT_EQ(p[2], scissor_on ? 255 : 0) << x << "," << y;
        }
        float depth = 0;
        // This pixel and the one read for the stencil also lie outside the scissor box. Rows count
        // from the bottom, so (0, 47) is the top left.
        glReadPixels(63, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        // The depth buffer stores values in limited steps, hence the tolerance.
        EXPECT_NEAR(depth, 0.25f, 1e-4);
        unsigned char stencil = 0;
        glReadPixels(0, 47, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
        EXPECT_EQ(stencil, 3);
    }
}

TEST(DriverClear, OnlyTheFlaggedBuffersAreCleared)
{
    DriverPtr driver = windowed_driver(32, 32);
    ASSERT_TRUE(driver);
    driver->activate();
    ColorC red(1, 0, 0, 1);
    driver->clear(DEVICE_CLEAR_COLOR | DEVICE_CLEAR_DEPTH, &red, 1.0f, 0);
    ColorC blue(0, 0, 1, 1);
    // Blue is passed without the colour flag, so the pixels must stay red.
    driver->clear(DEVICE_CLEAR_DEPTH, &blue, 0.5f, 0);
    std::vector<unsigned char> pixels = read_back(32, 32);
    EXPECT_EQ(pixel_at(pixels, 32, 5, 5)[0], 255);
    EXPECT_EQ(pixel_at(pixels, 32, 5, 5)[2], 0);
}

TEST(DriverDraw, EndDrawRestoresWhatEffectsChanged)
{
    DriverPtr driver = windowed_driver(32, 32);
    ASSERT_TRUE(driver);
    driver->activate();
    // Puts the matrix and blending in a known state, so that the values expected after end_draw
    // are certain.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    driver->begin_draw();
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask);
    // From here to end_draw the test plays the part of an effect that leaves blending on and both
    // matrices changed.
    glEnable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 5, 0, 5, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(3, 4, 5);
    driver->end_draw();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    double mv[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    // GL matrices are stored by columns, so element 12 is the x translation: 3 if the change had
    // stayed, 0 for the identity set at the start.
    EXPECT_EQ(mv[12], 0.0);
    double pr[16];
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    // glOrtho from 0 to 5 puts 2 / (5 - 0) = 0.4 in the first element. Any other value shows that
    // the effect's projection is gone.
    EXPECT_NE(pr[0], 2.0 / 5.0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(DriverFrame, ActivateMakesTheContextCurrentAndAppliesTheViewport)
{
    DriverPtr a = windowed_driver(40, 30);
    DriverPtr b = windowed_driver(80, 60);
    ASSERT_TRUE(a && b);
    // The two drivers differ in size, so the viewport tells which one was activated last.
    a->activate();
    EXPECT_EQ(gl_viewport(), (std::vector<int>{0, 0, 40, 30}));
    b->activate();
    EXPECT_EQ(gl_viewport(), (std::vector<int>{0, 0, 80, 60}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // A frame as the player draws it.
    ColorC grey(0.5f, 0.5f, 0.5f, 1.0f);
    b->begin_frame();
    b->clear(DEVICE_CLEAR_COLOR, &grey, 1.0f, 0);
    b->begin_draw();
    b->end_draw();
    b->end_frame();
    b->flush();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(DriverFrame, ActivatingTheCurrentDriverAgainSendsTheServerNothing)
{
    DriverPtr a = windowed_driver(40, 30);
    DriverPtr b = windowed_driver(80, 60);
    ASSERT_TRUE(a && b);
    // Activating b first makes the switch to a a real one, and it is over before the requests are
    // counted.
    b->activate();
    a->activate();
    Display* dpy = platform::x11::display();
    // XNextRequest gives the serial number of the next request on this connection. If it is
    // unchanged after the loop, nothing was sent on it.
    const unsigned long before = XNextRequest(dpy);
    // Frames of one driver: its context stays bound.
    for (int i = 0; i < 3; ++i)
        a->activate();
    EXPECT_EQ(XNextRequest(dpy), before);
    EXPECT_EQ(gl_viewport(), (std::vector<int>{0, 0, 40, 30}));
    // Switching to another driver must still take effect, so activate may skip its work only for
    // the one already current.
    b->activate();
    EXPECT_EQ(gl_viewport(), (std::vector<int>{0, 0, 80, 60}));
}

TEST(DriverIdentity, InterfacesAndClass)
{
    DriverPtr driver(new OpenGLDriverC());
    EXPECT_EQ(driver->get_class_id(), ClassIdC(0, 10000));
    EXPECT_EQ(driver->get_super_class_id(), SuperClassIdC(0x3000001));
    EXPECT_STREQ(driver->get_class_name(), "OpenGL Device Driver");
    EXPECT_TRUE(driver->is_driver());
    DevicePartC* view = driver->query_interface(SUPER_CLASS_VIEW_AREA);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view, driver->get_view_area());
    EXPECT_EQ(view->get_class_id(), ClassIdC(0, 10001));
    // Of the three interfaces asked for here, only the view area is handed out; the other two give
    // null.
    EXPECT_EQ(driver->query_interface(SUPER_CLASS_GRAPHICS_DRIVER), nullptr);
    EXPECT_EQ(driver->query_interface(SUPER_CLASS_RENDER_TARGET), nullptr);
    EXPECT_EQ(driver->save(nullptr), 0);
    EXPECT_EQ(driver->load(nullptr), 0);
    DataObjectI* other = driver->create();
    EXPECT_NE(dynamic_cast<OpenGLDriverC*>(other), nullptr);
    // This object is not held by a DriverPtr, so it has to be released by hand.
    other->release();
}

TEST(DriverIdentity, InitialiserIsKeptOnlyOnSuccess)
{
    // An address that points at no object. The test only compares it, which works as long as
    // init_device stores the pointer without reading through it.
    auto* initializer = reinterpret_cast<SceneInitializerC*>(0x1000);
    DriverPtr failed(new OpenGLDriverC());
    EXPECT_FALSE(failed->init_device(nullptr, nullptr, 1, DEVICE_MODE_CHILD, 1, 1, 0, initializer));
    EXPECT_EQ(failed->get_initializer(), nullptr);
    DriverPtr driver(new OpenGLDriverC());
    ASSERT_TRUE(driver->init_device(nullptr, nullptr, 1, DEVICE_MODE_WINDOW, 32, 32, 0, initializer));
    EXPECT_EQ(driver->get_initializer(), initializer);
    EXPECT_EQ(driver->get_mode(), DEVICE_MODE_WINDOW);
}

TEST(DriverDescriptor, DescribesTheDriverAndCreatesIt)
{
    PluginClass::ClassDescC* desc = opengl_driver_class_desc();
    ASSERT_NE(desc, nullptr);
    // Repeated calls return the same descriptor, not a new one each time.
    EXPECT_EQ(desc, opengl_driver_class_desc());
    EXPECT_EQ(desc->get_class_type(), 3);
    EXPECT_EQ(desc->get_class_id(), ClassIdC(0, 10000));
    EXPECT_EQ(desc->get_super_class_id(), SuperClassIdC(0x3000001));
    EXPECT_STREQ(desc->get_name(), "OpenGL Device Driver");
    EXPECT_STREQ(desc->get_description(), "OpenGL Device Driver");
    EXPECT_STREQ(desc->get_help_file(), "res://OpenGLDeviceHelp.html");
    EXPECT_EQ(desc->get_extension_count(), 0);
    EXPECT_EQ(desc->get_required_device_count(), 0);
    DataObjectI* object = desc->create();
    auto* driver = dynamic_cast<OpenGLDriverC*>(object);
    ASSERT_NE(driver, nullptr);
    // create gives a bare driver; a window comes only with init_device.
    EXPECT_EQ(driver->get_hwnd(), nullptr);
    object->release();
}

TEST(DriverInfo, TextListsTheContextAndOneExtensionPerLine)
{
    DriverPtr driver = windowed_driver(16, 16);
    ASSERT_TRUE(driver);
    driver->activate();
    // info_text is called without a driver object, so the activate above decides which context it
    // describes.
    std::string text = OpenGLDriverC::info_text();
    std::string vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // With a start position of 0, rfind can match only at the very beginning, so this tests a
    // prefix.
    EXPECT_EQ(text.rfind("VENDOR:\r\n" + vendor + "\r\n\r\nRENDERER:\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\n\r\nVERSION:\r\n" + version + "\r\n\r\nEXTENSIONS:\r\n"), std::string::npos);
    size_t list = text.find("EXTENSIONS:\r\n");
    // Cut down to the list, because the vendor, renderer and version may contain spaces, while one
    // extension per line leaves none.
    std::string extensions = text.substr(list);
    EXPECT_EQ(extensions.find(' '), std::string::npos);
    // The line breaks on both sides make this match the whole name and not a part of a longer one.
    EXPECT_NE(extensions.find("\r\nGL_ARB_multitexture\r\n"), std::string::npos);
}

}  // namespace
