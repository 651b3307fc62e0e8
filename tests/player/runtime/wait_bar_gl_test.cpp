// The bar the player shows while it prepares, drawn by a real OpenGL device:
// where it stands in the window, how far its blocks reach, and that the
// device is left as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "player/runtime/wait_bar.h"
#include "player/sdk/color.h"
#include "tests/device/opengl/device_test_support.h"

using namespace device_test;

namespace {

constexpr int W = 400;
constexpr int H = 300;

bool close_to(const unsigned char* p, int r, int g, int b)
{
    return std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8;
}

bool is_clear(const unsigned char* p) { return close_to(p, 0, 0, 51); }
// The blocks are dark blue; the face around them light grey.
bool is_block(const unsigned char* p) { return close_to(p, 10, 36, 106); }
bool is_face(const unsigned char* p) { return close_to(p, 212, 208, 200); }

struct BarRowS {
    int first = -1;  // the first and last x that are not the clear colour
    int last = -1;
    int block_first = -1;  // the first and last x of a block
    int block_last = -1;
    int faces = 0;
};

BarRowS bar_row(const std::vector<unsigned char>& pixels, int width, int y)
{
    BarRowS row;
    for (int x = 0; x < width; ++x) {
        const unsigned char* p = pixel_at(pixels, width, x, y);
        if (!is_clear(p)) {
            row.first = row.first < 0 ? x : row.first;
            row.last = x;
        }
        if (is_block(p)) {
            row.block_first = row.block_first < 0 ? x : row.block_first;
            row.block_last = x;
        }
        row.faces += is_face(p) ? 1 : 0;
    }
    return row;
}

class WaitBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pDriver = windowed_driver(W, H);
        ASSERT_TRUE(m_pDriver);
        pump_for(m_pDriver->get_hwnd(), 100);
    }

    // The frame with the bar, read back before the swap; the viewport box
    // and GL's viewport and scissor compared with before.
    std::vector<unsigned char> frame(int done, int total)
    {
        const ColorC clear(0, 0, 0.2f, 1);
        m_pDriver->activate();
        m_pDriver->begin_frame();
        m_pDriver->clear(15, &clear, 1.0f, 0);
        m_pDriver->begin_draw();
        const Box2fC viewport = *m_pDriver->get_view_area()->get_viewport();
        const std::vector<int> gl_box = gl_viewport();
        GLint scissor[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        const GLboolean scissor_on = glIsEnabled(GL_SCISSOR_TEST);
        draw_wait_bar(m_pDriver.get(), done, total);
        const Box2fC after = *m_pDriver->get_view_area()->get_viewport();
        EXPECT_EQ(after.min.x, viewport.min.x);
        EXPECT_EQ(after.min.y, viewport.min.y);
        EXPECT_EQ(after.max.x, viewport.max.x);
        EXPECT_EQ(after.max.y, viewport.max.y);
        m_pDriver->end_draw();
        m_pDriver->end_frame();
        EXPECT_EQ(gl_viewport(), gl_box);
        GLint scissor_after[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, scissor_after);
        EXPECT_EQ(std::vector<GLint>(scissor_after, scissor_after + 4), std::vector<GLint>(scissor, scissor + 4));
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), scissor_on);
        std::vector<unsigned char> pixels = read_back(W, H);
        m_pDriver->flush();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return pixels;
    }

    DriverPtr m_pDriver;
};

// The bar lies across the middle half of the window, its blocks from its
// left end to `done` of `total` of its length; a count outside 0 to total
// is taken as the nearer end, and no steps at all as none done.
TEST_F(WaitBarTest, BlocksReachAsFarAsTheStepsDone)
{
    const struct {
        int done;
        int total;
        double reach;  // of the bar's length; 0 for no blocks
    } cases[] = {
        {0, 8, 0.0}, {1, 8, 1.0 / 8}, {3, 8, 3.0 / 8}, {7, 8, 7.0 / 8}, {8, 8, 1.0},
        {12, 8, 1.0}, {-3, 8, 0.0}, {1, 1, 1.0}, {0, 0, 0.0}, {5, -2, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.done) + " of " + std::to_string(c.total));
        const std::vector<unsigned char> pixels = frame(c.done, c.total);
        const BarRowS row = bar_row(pixels, W, H / 2);
        // Within a pixel of the middle half, with the face showing.
        EXPECT_NEAR(row.first, W / 4, 1);
        EXPECT_NEAR(row.last, 3 * W / 4 - 1, 1);
        EXPECT_GT(row.faces, 0);
        // Rows well above and below the bar show the clear colour only.
        EXPECT_EQ(bar_row(pixels, W, H / 2 + 20).first, -1);
        EXPECT_EQ(bar_row(pixels, W, H / 2 - 20).first, -1);
        if (c.reach == 0.0) {
            EXPECT_EQ(row.block_first, -1);
            continue;
        }
        // The blocks start just inside the bar's edge and end where the
        // steps done reach, within the gap between two blocks.
        EXPECT_GT(row.block_first, row.first);
        EXPECT_LE(row.block_first, row.first + 5);
        const double end = row.first + c.reach * (row.last - row.first);
        EXPECT_NEAR(row.block_last, end, 6.0);
    }
}

// More steps done never draw fewer blocks: the bar a viewer watches only
// moves on.
TEST_F(WaitBarTest, TheBarOnlyMovesOnStepByStep)
{
    constexpr int kTotal = 30;
    int blocks_before = 0;
    int last_before = -1;
    for (int done = 0; done <= kTotal; ++done) {
        SCOPED_TRACE(done);
        const std::vector<unsigned char> pixels = frame(done, kTotal);
        const BarRowS row = bar_row(pixels, W, H / 2);
        int blocks = 0;
        for (int x = 0; x < W; ++x)
            blocks += is_block(pixel_at(pixels, W, x, H / 2)) ? 1 : 0;
        EXPECT_GE(blocks, blocks_before);
        EXPECT_GE(row.block_last, last_before);
        blocks_before = blocks;
        last_before = row.block_last;
    }
    EXPECT_GT(blocks_before, W / 4);
}

// In a window wider than the scene (a fullscreen mode of another shape),
// the bar stands in the middle of the scene's viewport, not of the window.
TEST(WaitBarLayout, StandsInTheMiddleOfTheScenesViewport)
{
    constexpr int kWindow = 600;
    DriverPtr driver = windowed_driver(kWindow, H);
    ASSERT_TRUE(driver);
    pump_for(driver->get_hwnd(), 100);
    // The scene is 400 wide, shown between window pixels 100 and 500.
    driver->get_view_area()->set_layout(Box2fC(Vec2fC(-100, 0), Vec2fC(500, H)));
    driver->get_view_area()->set_viewport(Box2fC(Vec2fC(0, 0), Vec2fC(400, H)));
    const ColorC clear(0, 0, 0.2f, 1);
    driver->activate();
    driver->begin_frame();
    driver->clear(15, &clear, 1.0f, 0);
    driver->begin_draw();
    draw_wait_bar(driver.get(), 4, 8);
    driver->end_draw();
    driver->end_frame();
    const std::vector<unsigned char> pixels = read_back(kWindow, H);
    driver->flush();
    const BarRowS row = bar_row(pixels, kWindow, H / 2);
    EXPECT_NEAR(row.first, 100 + 400 / 4, 1);
    EXPECT_NEAR(row.last, 100 + 3 * 400 / 4 - 1, 1);
    EXPECT_NEAR(row.block_last, 300, 6);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
