/*
 * Exercises the OpenGL driver's windows with real messages and real GL calls: clearing, client
 * size, quit requests, titles, shared contexts and child windows. Most tests take a ready driver
 * from windowed_driver, act on it, then read the outcome back through Win32, GL or the driver's
 * getters. The main context and the title count belong to the whole process, so what one test sees
 * depends on the drivers alive beside it. Tests with a parent window keep the driver in an inner
 * scope, because it has to be released before the parent is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "device_test_support.h"
#include "platform/gl_context.h"
#include "platform/test_input.h"

using namespace device_test;

namespace {

// FindWindowA searches by this class name with a null title, so a leftover device window is found
// whatever its title is.
constexpr char DEVICE_CLASS[] = "VestrandOpenGLDevice";

TEST(DeviceWindow, ClearColourIsReadBackFromTheWindow)
{
    DriverPtr driver = windowed_driver(96, 64);
    ASSERT_TRUE(driver);
    ASSERT_NE(driver->get_hwnd(), nullptr);
    driver->activate();
    ColorC colour(1.0f, 0.5f, 0.0f, 1.0f);
    driver->clear(DEVICE_CLEAR_COLOR | DEVICE_CLEAR_DEPTH, &colour, 1.0f, 0);
    std::vector<unsigned char> pixels = read_back(96, 64);
    // The four corners and the centre: for a 96 x 64 surface the last column is 95 and the last
    // row 63. A clear cut short by a viewport or scissor box would miss at least one of them.
    for (auto [x, y] : {std::pair{0, 0}, {95, 0}, {0, 63}, {95, 63}, {48, 32}}) {
        const unsigned char* p = pixel_at(pixels, 96, x, y);
        EXPECT_EQ(p[0], 255) << x << "," << y;
        // 0.5 of 255 is 127.5, which may be stored as 127 or 128, so green gets a tolerance of 1
        // while the full and empty channels must be exact.
        EXPECT_NEAR(p[1], 128, 1) << x << "," << y;
        EXPECT_EQ(p[2], 0) << x << "," << y;
    }
    driver->flush();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(DeviceWindow, WindowedClientAreaIsTheRequestedSize)
{
    DriverPtr driver = windowed_driver(320, 240);
    ASSERT_TRUE(driver);
    RECT client{};
    ASSERT_TRUE(GetClientRect(driver->get_hwnd(), &client));
    // A client rectangle starts at (0, 0), so right and bottom are the width and height without
    // the frame.
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    EXPECT_EQ(gl_viewport(), (std::vector<int>{0, 0, 320, 240}));
    EXPECT_EQ(driver->get_view_area()->get_width(), 320);
    EXPECT_EQ(driver->get_view_area()->get_height(), 240);
}

// What the player's loop does: take one message of the device window,
// translate and dispatch it, until the quit message comes.
bool quit_message_arrives(HWND hwnd)
{
    // pump_until dispatches each message before it tests it. The key or close message is therefore
    // handled first, and the quit message that it posts is met on a later turn. The result is
    // false if nothing comes within the default 3000 ms.
    return pump_until(hwnd, [](const MSG& m) { return m.message == PLAYER_QUIT_MESSAGE; });
}

TEST(DeviceWindow, EscapeKeyPostsTheQuitMessage)
{
    DriverPtr driver = windowed_driver(64, 48);
    ASSERT_TRUE(driver);
    ASSERT_TRUE(platform::test_press_key(driver->get_hwnd(), VK_ESCAPE));
    EXPECT_TRUE(quit_message_arrives(driver->get_hwnd()));
    // The key only asks for the end; the window must still exist after the quit message was taken.
    EXPECT_TRUE(IsWindow(driver->get_hwnd()));
}

TEST(DeviceWindow, OtherKeysDoNotQuit)
{
    DriverPtr driver = windowed_driver(64, 48);
    ASSERT_TRUE(driver);
    ASSERT_TRUE(platform::test_press_key(driver->get_hwnd(), 'A'));
    ASSERT_TRUE(platform::test_press_key(driver->get_hwnd(), VK_SPACE));
    bool quit = false;
    // The callback never reports a match, so the pump runs for the full 300 ms. That a message
    // does not come can only be shown by waiting, and the flag keeps a hit from any turn.
    pump_until(driver->get_hwnd(), [&](const MSG& m) {
        quit = quit || m.message == PLAYER_QUIT_MESSAGE;
        return false;
    }, 300);
    EXPECT_FALSE(quit);
}

TEST(DeviceWindow, CloseRequestPostsTheQuitMessageAndKeepsTheWindow)
{
    DriverPtr driver = windowed_driver(64, 48);
    ASSERT_TRUE(driver);
    HWND hwnd = driver->get_hwnd();
    ASSERT_TRUE(platform::test_send_close_request(hwnd));
    EXPECT_TRUE(quit_message_arrives(hwnd));
    // The player ends its loop and tears the device down itself.
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(driver->get_hwnd(), hwnd);
}

TEST(DeviceWindow, TitlesCountSuccessfulDevices)
{
    DriverPtr first = windowed_driver(32, 32);
    ASSERT_TRUE(first);
    char title[64] = {};
    GetWindowTextA(first->get_hwnd(), title, sizeof title);
    int n = -1;
    // sscanf returns 1 only when the fixed text matched and a number followed it, so n is valid
    // from here on.
    ASSERT_EQ(std::sscanf(title, "Vestrand Player %d", &n), 1) << title;
    // Under ctest every test is its own process, so this is the first device.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
        EXPECT_EQ(n, 0);
    }
    // A failed creation does not count.
    DriverPtr failed(new OpenGLDriverC());
    // A child without a parent is a sure way to fail. It sits between two good devices: if the
    // first title has 0, the second must have 1, and a counted failure would make it 2.
    EXPECT_FALSE(failed->init_device(nullptr, nullptr, 1, DEVICE_MODE_CHILD, 10, 10, 0, nullptr));
    DriverPtr second = windowed_driver(32, 32);
    ASSERT_TRUE(second);
    GetWindowTextA(second->get_hwnd(), title, sizeof title);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Vestrand Player %d", n + 1);
    EXPECT_STREQ(title, expected);
}

TEST(DeviceWindow, ChildWithoutParentFailsAndLeavesNothing)
{
    DebugCapture debug;
    DriverPtr driver(new OpenGLDriverC());
    EXPECT_FALSE(driver->init_device(nullptr, nullptr, 7, DEVICE_MODE_CHILD, 100, 100, 0, nullptr));
    EXPECT_EQ(driver->get_hwnd(), nullptr);
    EXPECT_EQ(driver->get_gl_context(), nullptr);
    EXPECT_EQ(FindWindowA(DEVICE_CLASS, nullptr), nullptr);
    // The main context is static, so this holds only while no other driver is alive in the
    // process.
    EXPECT_EQ(OpenGLDriverC::get_main_gl_context(), nullptr);
}

TEST(DeviceWindow, ContextsShareTexturesThroughTheMainContext)
{
    // Declared before the drivers, and so destroyed after them: the hook is still in place
    // whenever a driver is released, even if an ASSERT leaves the test early.
    DebugCapture debug;
    DriverPtr a = windowed_driver(32, 32);
    DriverPtr b = windowed_driver(32, 32);
    ASSERT_TRUE(a && b);
    EXPECT_NE(debug.text().find("Device Create\n"), std::string::npos);
    HGLRC main = OpenGLDriverC::get_main_gl_context();
    ASSERT_NE(main, nullptr);
    // The handles must differ, or the texture checks below would pass without any sharing.
    EXPECT_NE(a->get_gl_context(), b->get_gl_context());

    a->activate();
    EXPECT_EQ(wglGetCurrentContext(), a->get_gl_context());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    unsigned char texel[4] = {1, 2, 3, 4};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // Finishes the upload in the first context before the second one looks at the texture.
    glFinish();
    b->activate();
    EXPECT_EQ(wglGetCurrentContext(), b->get_gl_context());
    // The name was made and bound in a's context only. glIsTexture knows it here because both
    // contexts belong to one share group.
    EXPECT_TRUE(glIsTexture(texture));

    // The main context stays while any device window is left.
    a.reset();
    EXPECT_EQ(OpenGLDriverC::get_main_gl_context(), main);
    b->activate();
    // The texture outlives the context that created it, since the rest of the share group still
    // holds it.
    EXPECT_TRUE(glIsTexture(texture));
    b.reset();
    EXPECT_EQ(OpenGLDriverC::get_main_gl_context(), nullptr);
    EXPECT_NE(debug.text().find("Device Destroy\n"), std::string::npos);
}

TEST(DeviceWindow, DestroyRemovesTheWindowAndItsContext)
{
    DriverPtr driver = windowed_driver(32, 32);
    ASSERT_TRUE(driver);
    // Kept in a local because get_hwnd returns null after destroy, and the old handle is needed to
    // ask whether the window is gone.
    HWND hwnd = driver->get_hwnd();
    driver->destroy();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(driver->get_hwnd(), nullptr);
    EXPECT_EQ(driver->get_gl_context(), nullptr);
    EXPECT_EQ(driver->get_dc(), nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

TEST(DeviceWindow, UnknownModeMakesNoWindowButSucceeds)
{
    DriverPtr driver(new OpenGLDriverC());
    // Success alone does not promise a window: with mode 0 the call returns true and get_hwnd
    // stays null.
    EXPECT_TRUE(driver->init_device(nullptr, nullptr, 0, 0, 10, 10, 0, nullptr));
    EXPECT_EQ(driver->get_hwnd(), nullptr);
}

// A parent of our own, whose messages the test takes itself.
HWND make_parent(int width, int height)
{
    // The static initialiser registers the class once per process. A second RegisterClassA with
    // the same name would fail, and make_parent is called by more than one test.
    static bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DeviceTestParent";
        return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExA(0, "DeviceTestParent", "parent", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                           nullptr, nullptr, nullptr, nullptr);
}

TEST(DeviceWindow, ChildForwardsInputToItsParentAndDoesNotQuit)
{
    HWND parent = make_parent(200, 150);
    ASSERT_NE(parent, nullptr);
    {
        DriverPtr driver(new OpenGLDriverC());
        ASSERT_TRUE(driver->init_device(nullptr, parent, 55, DEVICE_MODE_CHILD, 0, 0, 0, nullptr));
        HWND child = driver->get_hwnd();
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetParent(child), parent);
        // For a child window GWL_ID holds its control id, which is the third argument of
        // init_device.
        EXPECT_EQ(GetWindowLongA(child, GWL_ID), 55);
        driver->set_size(0, 0, 120, 90);
        RECT client{};
        GetClientRect(child, &client);
        EXPECT_EQ(client.right, 120);
        EXPECT_EQ(client.bottom, 90);

        ASSERT_TRUE(platform::test_press_key(child, VK_ESCAPE));
        bool parent_key = false;
        bool quit = false;
        // A null window takes the messages of every window on this thread. Filtering by the child
        // would hide the key that is forwarded to the parent.
        pump_until(nullptr, [&](const MSG& m) {
            if (m.hwnd == parent && m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE)
                parent_key = true;
            quit = quit || m.message == PLAYER_QUIT_MESSAGE;
            return false;
        }, 500);
        EXPECT_TRUE(parent_key);
        EXPECT_FALSE(quit);
    }
    // Destroying a parent destroys its children too, so the inner scope has already released the
    // driver while its window was still there.
    DestroyWindow(parent);
}

TEST(DeviceWindow, ChildLayoutGrowsWithItsSize)
{
    HWND parent = make_parent(300, 200);
    ASSERT_NE(parent, nullptr);
    {
        DriverPtr driver(new OpenGLDriverC());
        OpenGLViewAreaC* view = driver->get_view_area();
        ASSERT_TRUE(driver->init_device(nullptr, parent, 1, DEVICE_MODE_CHILD, 0, 0, 0, nullptr));
        view->set_dimension(0, 0, 100, 80);
        view->set_layout(Box2fC(Vec2fC(0, 0), Vec2fC(100, 80)));
        // 100 more pixels across and 20 more up: the layout grows by half of
        // that on every side, in layout units of 1 per pixel.
        driver->set_size(0, 0, 200, 100);
        // Across: (200 - 100) / 2 = 50, so 0..100 becomes -50..150. Up: (100 - 80) / 2 = 10, so
        // 0..80 becomes -10..90.
        EXPECT_EQ(view->get_layout()->min, Vec2fC(-50, -10));
        EXPECT_EQ(view->get_layout()->max, Vec2fC(150, 90));
        EXPECT_EQ(view->get_width(), 200);
        EXPECT_EQ(view->get_height(), 100);
        EXPECT_EQ(gl_viewport(), (std::vector<int>{0, 0, 200, 100}));
    }
    DestroyWindow(parent);
}

}  // namespace
