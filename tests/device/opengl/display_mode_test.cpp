/*
 * Tests how a fullscreen mode is picked from a list and how the driver enters, refuses and leaves
 * it. InjectedModes supplies the list and the mode in force at the start, and current_mode reads
 * back what the driver made of it, so the results do not depend on the machine's screen. The table
 * calls find_display_mode directly; the Fullscreen tests reach it through init_device or
 * set_fullscreen. In those tests the list is declared before the driver, so the driver is released
 * while the list is still installed.
 */
#include <gtest/gtest.h>

#include <optional>

#include "device/opengl/display_mode_search.h"
#include "device_test_support.h"
#include "platform/device_caps.h"

using namespace device_test;
using platform::DisplayMode;

namespace {

constexpr char DEVICE_CLASS[] = "VestrandOpenGLDevice";
// This text and the next are looked up in the captured stderr, so they must match the driver's
// output letter for letter; other text around them does not matter.
constexpr char NO_MODE_LINE[] = "Error!: Could not find proper display settigs for fullscreen display.";
constexpr char CHANGE_LINE[] = "Error!: Cannot change to requested fullscreen display mode.";

// Puts a list of modes in place of the server's for one test.
class InjectedModes {
public:
    // The object keeps the list in a member, so the pointer handed to the platform stays valid
    // until the destructor clears it. `current` is the index of the mode in force at the start,
    // the first one by default.
    InjectedModes(std::vector<DisplayMode> modes, size_t current = 0) : m_aModes(std::move(modes))
    {
        platform::set_test_display_modes(m_aModes.data(), m_aModes.size(), current);
    }
    ~InjectedModes() { platform::clear_test_display_modes(); }
    // A copy would clear the installed list when it is destroyed, while the original still relies
    // on it.
    InjectedModes(const InjectedModes&) = delete;
    InjectedModes& operator=(const InjectedModes&) = delete;

private:
    std::vector<DisplayMode> m_aModes;
};

// The last value is the same for every mode, so the cases differ only in size and depth.
DisplayMode mode(DWORD w, DWORD h, DWORD bits) { return DisplayMode{w, h, bits, 60}; }

DEVMODEA current_mode()
{
    DEVMODEA m{};
    // Win32 requires dmSize to be set before the call. Were the call to fail, the other fields
    // would stay 0 and the callers' width checks would not match.
    m.dmSize = sizeof m;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &m);
    return m;
}

// The request holds the depth first, in the argument order of find_display_mode, whereas mode()
// takes it last. An empty `found` means that the search must fail.
struct SearchCase {
    const char* name;
    std::vector<DisplayMode> modes;
    int bits, width, height;
    std::optional<std::pair<DWORD, DWORD>> found;
};

class DisplayModeSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(DisplayModeSearch, TakesTheFirstModeOfTheDepthAtLeastAsLarge)
{
    const SearchCase& c = GetParam();
    InjectedModes modes(c.modes);
    DEVMODEA found{};
    bool ok = find_display_mode(c.bits, c.width, c.height, &found);
    // Has to be an ASSERT: past this line `ok` also means that c.found holds a value, so the block
    // below may dereference it.
    ASSERT_EQ(ok, c.found.has_value());
    if (ok) {
        EXPECT_EQ(found.dmPelsWidth, c.found->first);
        EXPECT_EQ(found.dmPelsHeight, c.found->second);
        // The depth must be exact, while the size may exceed the request.
        EXPECT_EQ(found.dmBitsPerPel, static_cast<DWORD>(c.bits));
    }
}

// The order of each list matters, as the first fit wins and entry 0 is passed over. In NextLarger,
// 1024 x 768 is taken although 1280 x 1024 fits too. In BothSidesAtLeast, 800 x 480 fails on
// height and 640 x 600 on width. In ModeZeroIsNeverTaken, the only mode large enough is entry 0,
// so nothing is found. A new case therefore needs its expected mode at index 1 or later.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayModeSearch,
    ::testing::Values(
        SearchCase{"Exact", {mode(640, 480, 32), mode(800, 600, 32), mode(1024, 768, 32)}, 32, 800, 600,
                   std::pair<DWORD, DWORD>{800, 600}},
        SearchCase{"NextLarger", {mode(640, 480, 32), mode(1024, 768, 32), mode(1280, 1024, 32)}, 32, 800,
                   600, std::pair<DWORD, DWORD>{1024, 768}},
        SearchCase{"DepthMustMatch",
                   {mode(640, 480, 32), mode(800, 600, 16), mode(1024, 768, 16), mode(1280, 1024, 32)}, 32,
                   800, 600, std::pair<DWORD, DWORD>{1280, 1024}},
        SearchCase{"BothSidesAtLeast",
                   {mode(640, 480, 32), mode(800, 480, 32), mode(640, 600, 32), mode(800, 600, 32)}, 32, 800,
                   600, std::pair<DWORD, DWORD>{800, 600}},
        SearchCase{"ModeZeroIsNeverTaken", {mode(1024, 768, 32), mode(640, 480, 32)}, 32, 800, 600,
                   std::nullopt},
        SearchCase{"NoneLargeEnough", {mode(640, 480, 32), mode(800, 600, 32)}, 32, 1024, 768,
                   std::nullopt},
        SearchCase{"Sixteen", {mode(640, 480, 32), mode(800, 600, 32), mode(800, 600, 16)}, 16, 800, 600,
                   std::pair<DWORD, DWORD>{800, 600}},
        SearchCase{"EmptyList", {}, 32, 640, 480, std::nullopt}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// Returns null when init_device fails, so tests that inspect a driver after a failure call
// init_device themselves. The box is separate from the requested screen size.
DriverPtr fullscreen_driver(int width, int height, int bits, float box_w = 800, float box_h = 600)
{
    DriverPtr driver(new OpenGLDriverC());
    Box2fC box(Vec2fC(0, 0), Vec2fC(box_w, box_h));
    driver->get_view_area()->set_layout(box);
    driver->get_view_area()->set_viewport(box);
    if (!driver->init_device(nullptr, nullptr, 123, DEVICE_MODE_FULLSCREEN, width, height, bits, nullptr))
        driver.reset();
    return driver;
}

TEST(Fullscreen, ViewportFollowsTheModeActuallyChosen)
{
    // For 800 x 600 at 32 bits, the second mode has the wrong depth, which leaves 1280 x 1024.
    InjectedModes modes({mode(640, 480, 32), mode(800, 600, 16), mode(1280, 1024, 32)});
    DriverPtr driver = fullscreen_driver(800, 600, 32);
    ASSERT_TRUE(driver);
    DEVMODEA now = current_mode();
    EXPECT_EQ(now.dmPelsWidth, 1280u);
    EXPECT_EQ(now.dmPelsHeight, 1024u);
    RECT client{};
    GetClientRect(driver->get_hwnd(), &client);
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 1024);
    // The whole screen is drawn to, with the 800 x 600 box centred on it.
    EXPECT_EQ(gl_viewport(), (std::vector<int>{0, 0, 1280, 1024}));
    OpenGLViewAreaC* view = driver->get_view_area();
    EXPECT_EQ(view->get_width(), 1280);
    EXPECT_EQ(view->get_height(), 1024);
    // 1280 / 800 gives 1.6 pixels per unit, so the 1024 rows show 1024 / 1.6 = 640 units. That is
    // 40 more than the box's 600, 20 on each side: -20..620. The width fits exactly and stays
    // 0..800.
    EXPECT_EQ(view->get_layout()->min, Vec2fC(0, -20));
    EXPECT_EQ(view->get_layout()->max, Vec2fC(800, 620));
    EXPECT_EQ(driver->get_mode(), DEVICE_MODE_FULLSCREEN);
    EXPECT_TRUE(GetWindowLongA(driver->get_hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST(Fullscreen, ZeroBitsTakeTheDesktopDepth)
{
    // Entry 0 is in force, so the desktop depth is 16. With 0 bits requested the 800 x 600 mode is
    // skipped for its 32 bits, and 1024 x 768 is chosen.
    InjectedModes modes({mode(640, 480, 16), mode(800, 600, 32), mode(1024, 768, 16)});
    ASSERT_EQ(desktop_color_bits(), 16);
    DriverPtr driver = fullscreen_driver(800, 600, 0);
    ASSERT_TRUE(driver);
    DEVMODEA now = current_mode();
    EXPECT_EQ(now.dmPelsWidth, 1024u);
    EXPECT_EQ(now.dmBitsPerPel, 16u);
}

TEST(Fullscreen, DestroyRestoresTheDisplayMode)
{
    InjectedModes modes({mode(640, 480, 32), mode(1024, 768, 32)});
    DriverPtr driver = fullscreen_driver(800, 600, 32);
    ASSERT_TRUE(driver);
    // Proves that the mode did change; without it the check for 640 after destroy could pass with
    // nothing restored.
    ASSERT_EQ(current_mode().dmPelsWidth, 1024u);
    driver->destroy();
    EXPECT_EQ(current_mode().dmPelsWidth, 640u);
    EXPECT_EQ(driver->get_hwnd(), nullptr);
}

// Whatever failed, no window, context or mode is left behind.
void expect_nothing_left(const DriverPtr& driver, DWORD start_width)
{
    EXPECT_EQ(FindWindowA(DEVICE_CLASS, nullptr), nullptr);
    EXPECT_EQ(OpenGLDriverC::get_main_gl_context(), nullptr);
    EXPECT_EQ(driver->get_hwnd(), nullptr);
    EXPECT_EQ(driver->get_gl_context(), nullptr);
    // start_width is the width of the list's first entry, the mode in force before the driver was
    // started.
    EXPECT_EQ(current_mode().dmPelsWidth, start_width);
}

TEST(Fullscreen, NoFittingModeShowsTheBoxFailsAndDestroysTheWindow)
{
    // Every entry is ruled out for a different reason: the first by its index, the second by its
    // size, the third by its depth.
    InjectedModes modes({mode(1024, 768, 32), mode(640, 480, 32), mode(800, 600, 16)});
    DebugCapture debug;
    DriverPtr driver(new OpenGLDriverC());
    ::testing::internal::CaptureStderr();
    // The box's text is expected on stderr, so the capture has to enclose this call.
    bool ok = driver->init_device(nullptr, nullptr, 123, DEVICE_MODE_FULLSCREEN, 800, 600, 32, nullptr);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    EXPECT_NE(err.find(NO_MODE_LINE), std::string::npos) << err;
    // Shows that the failing init_device ran the teardown itself, as the DriverPtr has not
    // released the driver yet.
    EXPECT_NE(debug.text().find("Device Destroy\n"), std::string::npos);
    expect_nothing_left(driver, 1024);
}

TEST(Fullscreen, RefusedModeChangeShowsTheBoxFailsAndDestroysTheWindow)
{
    InjectedModes modes({mode(640, 480, 32), mode(800, 600, 32)});
    // Entry 1 fits the request, so the search succeeds and only the change of mode is refused.
    platform::set_test_display_change_result(DISP_CHANGE_FAILED);
    DriverPtr driver(new OpenGLDriverC());
    ::testing::internal::CaptureStderr();
    bool ok = driver->init_device(nullptr, nullptr, 123, DEVICE_MODE_FULLSCREEN, 800, 600, 32, nullptr);
    std::string err = ::testing::internal::GetCapturedStderr();
    // The forced result is global. It is put back before the checks, so that it cannot reach later
    // tests in the same process.
    platform::set_test_display_change_result(DISP_CHANGE_SUCCESSFUL);
    EXPECT_FALSE(ok);
    EXPECT_NE(err.find(CHANGE_LINE), std::string::npos) << err;
    expect_nothing_left(driver, 640);
}

TEST(Fullscreen, SetFullscreenAndBackToTheWindow)
{
    InjectedModes modes({mode(640, 480, 32), mode(1024, 768, 32)});
    DriverPtr driver = windowed_driver(200, 150);
    ASSERT_TRUE(driver);
    HWND hwnd = driver->get_hwnd();
    // A copy, because get_layout gives a pointer to the view's own box, which may change with the
    // size of the screen.
    Box2fC layout = *driver->get_view_area()->get_layout();
    ASSERT_TRUE(driver->set_fullscreen(800, 600, 32));
    EXPECT_EQ(current_mode().dmPelsWidth, 1024u);
    EXPECT_EQ(driver->get_mode(), DEVICE_MODE_FULLSCREEN);
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    EXPECT_EQ(gl_viewport(), (std::vector<int>{0, 0, 1024, 768}));

    // Leaving fullscreen must bring back the display mode, the client size, the viewport and the
    // layout together; each is checked below.
    ASSERT_TRUE(driver->set_windowed());
    EXPECT_EQ(current_mode().dmPelsWidth, 640u);
    EXPECT_EQ(driver->get_mode(), DEVICE_MODE_WINDOW);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 150);
    EXPECT_EQ(gl_viewport(), (std::vector<int>{0, 0, 200, 150}));
    EXPECT_EQ(driver->get_view_area()->get_layout()->max, layout.max);
    // Nothing is saved any more to go back to.
    EXPECT_FALSE(driver->set_windowed());
}

TEST(Fullscreen, SetFullscreenWithoutAFittingModeKeepsTheWindow)
{
    InjectedModes modes({mode(640, 480, 32), mode(800, 600, 16)});
    DriverPtr driver = windowed_driver(200, 150);
    ASSERT_TRUE(driver);
    ::testing::internal::CaptureStderr();
    // Unlike a failed init_device, a failed set_fullscreen leaves the existing window and its mode
    // as they were.
    EXPECT_FALSE(driver->set_fullscreen(800, 600, 32));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(NO_MODE_LINE), std::string::npos) << err;
    EXPECT_EQ(driver->get_mode(), DEVICE_MODE_WINDOW);
    EXPECT_TRUE(IsWindow(driver->get_hwnd()));
    EXPECT_EQ(current_mode().dmPelsWidth, 640u);
}

}  // namespace
