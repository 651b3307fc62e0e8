/*
 * Draws nested scenes with a real OpenGL driver and checks the colours of single pixels read back
 * from the result. The fixture opens the window, links the scene files and draws whole frames
 * through a scene effect. Two tests sample the window inside and outside the expected boxes. The
 * third goes through an importer instead, which renders the scene into an off-screen buffer that
 * is then made the target and read.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "device/opengl/opengl_driver.h"
#include "player/sdk/device_registry.h"
#include "player/runtime/scene_effect.h"
#include "player/runtime/scene_image_buffers.h"
#include "player/runtime/scene_image_importer.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/render_target.h"
#include "player/sdk/tick_clock.h"
#include "tests/device/opengl/device_test_support.h"
#include "tests/player/runtime/scene_fakes.h"
#include "tests/player/runtime/scene_test_support.h"

using namespace device_test;

namespace {

constexpr int WIDTH = 200;
constexpr int HEIGHT = 150;

// Each channel may be off by 2, which leaves room for rounding in the frame buffer: 253 passes for
// 255, 252 does not.
bool near_colour(const unsigned char* pixel, int r, int g, int b)
{
    return std::abs(pixel[0] - r) <= 2 && std::abs(pixel[1] - g) <= 2 && std::abs(pixel[2] - b) <= 2;
}

std::string pixel_text(const unsigned char* pixel)
{
    return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]);
}

// A real OpenGL driver in a window of 200 x 150, an outer blue scene showing
// a red 100 x 100 scene at (100, 75), which shows a green 20 x 20 scene at
// its own (25, 25): in the window the red box is (50, 25)-(150, 125) and
// the green one (65, 40)-(85, 60).
class SceneGlTest : public testing::Test {
protected:
    void SetUp() override
    {
        DriverPtr driver = windowed_driver(WIDTH, HEIGHT);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null m_pDriver.
        ASSERT_TRUE(driver);
        // The smart pointer lets go here, otherwise the driver would be destroyed when SetUp
        // returns.
        m_pDriver = driver.release();
        m_oDevices.add_device(m_pDriver);
        pump_for(m_pDriver->get_hwnd(), 100);

        m_pRed = add_scene_file(m_oFiles, 100, 100, ColorC(1, 0, 0, 1));
        m_pGreen = add_scene_file(m_oFiles, 20, 20, ColorC(0, 1, 0, 1));
        // Positions are centres. The green box spans 25 - 10 = 15 to 35 in red units; red's corner
        // in the window is (100 - 50, 75 - 50) = (50, 25), which puts green at 65 to 85 across and
        // 40 to 60 down.
        add_scene_effect(add_layer(scene_of(m_pRed)), m_pGreen, Vec2fC(25, 25));
        m_oEffect.position()->set_value(0, &m_vPosition);
        m_oEffect.scene()->set_value(0, m_pRed);
    }

    // One frame as the player draws it, read back before the swap.
    std::vector<unsigned char> draw_frame()
    {
        const ColorC blue(0, 0, 1, 1);
        m_pDriver->activate();
        m_pDriver->begin_frame();
        // Paints the whole window blue first, so any pixel the nested scenes leave alone reads as
        // blue.
        m_pDriver->clear(15, &blue, 1.0f, 0);
        m_pDriver->begin_draw();
        m_oEffect.do_frame(0, &m_oDevices, &m_oClock);
        m_pDriver->end_draw();
        m_pDriver->end_frame();
        std::vector<unsigned char> pixels = read_back(WIDTH, HEIGHT);
        m_pDriver->flush();
        return pixels;
    }

    DeviceRegistryC m_oDevices;
    OpenGLDriverC* m_pDriver = nullptr;
    // After the devices: importers and their buffers go while the driver's
    // context exists.
    FileListC m_oFiles;
    FileHandleC* m_pRed = nullptr;
    FileHandleC* m_pGreen = nullptr;
    SceneEffectC m_oEffect;
    Vec2fC m_vPosition{100, 75};
    TickClockC m_oClock{120, 8, 4};
};

TEST_F(SceneGlTest, TheNestedScenesClearColoursFillTheirBoxes)
{
    // Both boxes are copied by value before the frame; keeping the pointers would compare the live
    // boxes with themselves afterwards.
    const Box2fC layout = *m_pDriver->get_view_area()->get_layout();
    const Box2fC viewport = *m_pDriver->get_view_area()->get_viewport();
    const std::vector<unsigned char> pixels = draw_frame();
    struct Probe {
        int x, y, r, g, b;
    };
    // The points lie close to the edges so that a small shift is caught: x 45 and 155 are 5 pixels
    // outside the red box, (67, 42) and (83, 58) are 2 inside the green one, and x 62 and 88 are 3
    // outside it.
    const Probe probes[] = {
        {10, 10, 0, 0, 255},   {190, 140, 0, 0, 255}, {45, 75, 0, 0, 255},   {155, 75, 0, 0, 255},
        {100, 20, 0, 0, 255},  {100, 130, 0, 0, 255}, {55, 30, 255, 0, 0},   {145, 120, 255, 0, 0},
        {100, 100, 255, 0, 0}, {75, 50, 0, 255, 0},   {67, 42, 0, 255, 0},   {83, 58, 0, 255, 0},
        {62, 50, 255, 0, 0},   {88, 50, 255, 0, 0},
    };
    for (const Probe& p : probes) {
        const unsigned char* pixel = pixel_at(pixels, WIDTH, p.x, p.y);
        EXPECT_TRUE(near_colour(pixel, p.r, p.g, p.b)) << p.x << "," << p.y << ": " << pixel_text(pixel);
    }
    // The window's boxes are back for the effects after this one.
    EXPECT_EQ(box_text(*m_pDriver->get_view_area()->get_layout()), box_text(layout));
    EXPECT_EQ(box_text(*m_pDriver->get_view_area()->get_viewport()), box_text(viewport));
}

TEST_F(SceneGlTest, ClearLayoutOffLeavesTheOuterPictureVisible)
{
    const int off = 0;
    // Only the outer effect's parameter changes. The red scene no longer clears, so (100, 100)
    // stays blue, while the green scene inside it has its own effect and still fills its box.
    m_oEffect.clear_layout()->set_value(0, &off);
    const std::vector<unsigned char> pixels = draw_frame();
    EXPECT_TRUE(near_colour(pixel_at(pixels, WIDTH, 100, 100), 0, 0, 255)) << pixel_text(pixel_at(pixels, WIDTH, 100, 100));
    EXPECT_TRUE(near_colour(pixel_at(pixels, WIDTH, 75, 50), 0, 255, 0)) << pixel_text(pixel_at(pixels, WIDTH, 75, 50));
}

TEST_F(SceneGlTest, SceneToImageRendersTheSceneIntoItsSharedBuffer)
{
    auto* image = new SceneImageImporterC();
    image->set_linked_file(m_pRed);
    m_oFiles.add_importable(image, 0);
    m_pDriver->activate();
    image->initialize(1, &m_oDevices, &m_oClock);
    const SceneImageBuffersC::EntryS* entry = SceneImageBuffersC::get_entry(image->get_buffer_index());
    // Fatal checks, since the entry and its buffer are dereferenced below.
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->m_pBuffer, nullptr);
    // 100 rounds to 128.
    EXPECT_EQ(entry->m_iWidth, 128);
    EXPECT_EQ(entry->m_iHeight, 128);

    m_pDriver->activate();
    image->update(0, &m_oDevices, &m_oClock);
    // The update made the buffer the target; the driver must answer with the window's view again.
    EXPECT_EQ(m_pDriver->query_interface(SUPER_CLASS_VIEW_AREA), m_pDriver->get_view_area());

    m_pDriver->set_render_target(entry->m_pBuffer);
    // Three bytes per pixel without padding: a row of 128 * 3 = 384 bytes is a multiple of 4,
    // OpenGL's default row alignment.
    std::vector<unsigned char> rgb(128 * 128 * 3, 0);
    entry->m_pBuffer->read_pixels(READ_PIXELS_RGB, rgb.data());
    m_pDriver->set_render_target(nullptr);
    // The scene's 100 units stretch over 128 pixels: green at 15..35 units
    // is about 19..45 pixels.
    auto at = [&](int x, int y) { return &rgb[(static_cast<size_t>(y) * 128 + x) * 3]; };
    // Dividing by 1.28 gives scene units: pixel 100 is about 78 and pixel 50 about 39, both past
    // green's edge at 35, while 32 is 25, its centre. The green probe also fixes the row order, as
    // in a flipped picture it would land on red.
    EXPECT_TRUE(near_colour(at(100, 100), 255, 0, 0)) << pixel_text(at(100, 100));
    EXPECT_TRUE(near_colour(at(5, 120), 255, 0, 0)) << pixel_text(at(5, 120));
    EXPECT_TRUE(near_colour(at(32, 32), 0, 255, 0)) << pixel_text(at(32, 32));
    EXPECT_TRUE(near_colour(at(50, 32), 255, 0, 0)) << pixel_text(at(50, 32));
}

}  // namespace
