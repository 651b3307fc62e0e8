/*
 * Checks how a windowed driver's view area refits its layout when the window size changes. Each
 * test opens a driver, gives or keeps a viewport box, resizes, then reads back the view's layout,
 * its size and the GL viewport. Usable sizes must widen the layout around the box. Sizes or boxes
 * with no extent must leave the earlier state standing. The last test resizes the real window
 * instead of calling set_size.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "device_test_support.h"
#include "platform/system_metrics.h"

using namespace device_test;

namespace {

// The scale is the smaller of width / 800 and height / 600, and the layout is the window divided
// by it, centred on (400, 300). For 1280 x 1024 that is min(1.6, 1.707) = 1.6, so the layout is
// 800 x 640 and runs from y = -20 to 620.
struct FitCase {
    int width;
    int height;
    Vec2fC layout_min;
    Vec2fC layout_max;
};

class SetSizeTest : public ::testing::TestWithParam<FitCase> {};

// The 800 x 600 document box stays whole and centred: a wide window shows
// more on the left and right, a tall one more below and above.
TEST_P(SetSizeTest, LayoutFitsTheWindowAroundTheViewportBox)
{
    const FitCase& c = GetParam();
    // 64 x 48 matches none of the cases, so set_size has a real change to make each time.
    DriverPtr driver = windowed_driver(64, 48);
    ASSERT_TRUE(driver);
    OpenGLViewAreaC* view = driver->get_view_area();
    view->set_viewport(Box2fC(Vec2fC(0, 0), Vec2fC(800, 600)));
    driver->set_size(0, 0, c.width, c.height);
    EXPECT_EQ(view->get_layout()->min, c.layout_min);
    EXPECT_EQ(view->get_layout()->max, c.layout_max);
    EXPECT_EQ(gl_viewport(), (std::vector<int>{0, 0, c.width, c.height}));
    EXPECT_EQ(view->get_width(), c.width);
    EXPECT_EQ(view->get_height(), c.height);
    // The box's corners land on the pixels the fit promises.
    Vec2fC corner = view->layout_to_client(Vec2fC(0, 0));
    Vec2fC far_corner = view->layout_to_client(Vec2fC(800, 600));
    float shown = far_corner.x - corner.x;
    EXPECT_NEAR(shown / (far_corner.y - corner.y), 800.0f / 600.0f, 1e-4);
    // Equal margins on both sides prove the centring. At 1280 x 1024 the box's y edges land on 32
    // and 992, leaving 32 pixels below and above.
    EXPECT_NEAR(corner.x, c.width - far_corner.x, 1e-3);
    EXPECT_NEAR(corner.y, c.height - far_corner.y, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    WideAndTall, SetSizeTest,
    ::testing::Values(FitCase{800, 600, Vec2fC(0, 0), Vec2fC(800, 600)},
                      FitCase{400, 300, Vec2fC(0, 0), Vec2fC(800, 600)},
                      FitCase{1600, 600, Vec2fC(-400, 0), Vec2fC(1200, 600)},
                      FitCase{1200, 600, Vec2fC(-200, 0), Vec2fC(1000, 600)},
                      FitCase{400, 600, Vec2fC(0, -300), Vec2fC(800, 900)},
                      FitCase{800, 1200, Vec2fC(0, -300), Vec2fC(800, 900)},
                      FitCase{1280, 1024, Vec2fC(0, -20), Vec2fC(800, 620)}));

void expect_unchanged(OpenGLViewAreaC* view, const Box2fC& layout, int width, int height)
{
    EXPECT_EQ(view->get_layout()->min, layout.min);
    EXPECT_EQ(view->get_layout()->max, layout.max);
    EXPECT_EQ(view->get_width(), width);
    EXPECT_EQ(view->get_height(), height);
    EXPECT_EQ(gl_viewport(), (std::vector<int>{0, 0, width, height}));
    // A fit that divided by a zero extent would leave infinities or NaN in the conversions, even
    // where the size still reads correctly.
    for (float v : {view->layout_to_client(Vec2fC(10, 10)).x, view->client_to_layout(Vec2fC(10, 10)).y})
        EXPECT_TRUE(std::isfinite(v));
}

TEST(SetSize, ZeroSizeChangesNothing)
{
    DriverPtr driver = windowed_driver(160, 120);
    ASSERT_TRUE(driver);
    OpenGLViewAreaC* view = driver->get_view_area();
    Box2fC layout = *view->get_layout();
    // One driver serves all the pairs, so a bad size that did leak into the view would also fail
    // the pairs after it.
    for (auto [w, h] : {std::pair{0, 0}, {0, 120}, {160, 0}, {-5, 120}}) {
        driver->set_size(0, 0, w, h);
        expect_unchanged(view, layout, 160, 120);
    }
}

TEST(SetSize, EmptyViewportBoxChangesNothing)
{
    DriverPtr driver = windowed_driver(160, 120);
    ASSERT_TRUE(driver);
    OpenGLViewAreaC* view = driver->get_view_area();
    Box2fC layout = *view->get_layout();
    for (const Box2fC& empty : {Box2fC(), Box2fC(Vec2fC(5, 5), Vec2fC(5, 100)),
                                Box2fC(Vec2fC(0, 7), Vec2fC(100, 7))}) {
        view->set_viewport(empty);
        // 640 x 480 is a usable size, so only the empty box can be the reason that nothing
        // changes.
        driver->set_size(0, 0, 640, 480);
        expect_unchanged(view, layout, 160, 120);
    }
}

TEST(SetSize, WindowResizeRefitsThroughWmSize)
{
    DriverPtr driver = windowed_driver(160, 120);
    ASSERT_TRUE(driver);
    OpenGLViewAreaC* view = driver->get_view_area();
    // 320 x 120 against the 160 x 120 box: twice as wide.
    HWND hwnd = driver->get_hwnd();
    RECT frame{0, 0, 320, 120};
    // Grows the wanted client area to the outer frame that SetWindowPos expects. The left and top
    // edges can become negative, hence the subtractions in the next call.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), FALSE, 0);
    ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                             SWP_NOMOVE | SWP_NOZORDER));
    RECT client{};
    GetClientRect(driver->get_hwnd(), &client);
    ASSERT_EQ(client.right, 320);
    ASSERT_EQ(client.bottom, 120);
    EXPECT_EQ(view->get_width(), 320);
    // The scale is min(320 / 160, 120 / 120) = 1, so the layout is 320 wide around x = 80, from
    // -80 to 240.
    EXPECT_EQ(view->get_layout()->min, Vec2fC(-80, 0));
    EXPECT_EQ(view->get_layout()->max, Vec2fC(240, 120));
}

}  // namespace
