/*
 * Draws the image effect with a real OpenGL driver and checks the pixels read back, the OpenGL
 * state during the frame and the flags the picture was bound with. A test sets parameters through
 * the effect's groups, calls draw_frame, then samples points inside and outside the expected
 * shapes. The fixture holds the driver, effect and files, so settings made for one frame stay in
 * force for later frames of the same test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "player/sdk/device_registry.h"
#include "player/sdk/color_parameter.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/param_list_group.h"
#include "player/sdk/tick_clock.h"
#include "player/sdk/vector2_parameter.h"
#include "plugins/extimage/blur_param_group.h"
#include "plugins/extimage/border_param_group.h"
#include "plugins/extimage/ext_image_effect.h"
#include "plugins/extimage/image_attributes_param_group.h"
#include "plugins/extimage/render_state_param_group.h"
#include "tests/device/opengl/device_test_support.h"
#include "tests/plugins/extimage/ext_image_fakes.h"

using namespace device_test;

namespace {

// The sampled coordinates and the effect's position (100, 75), half of each size, depend on these
// two values.
constexpr int WIDTH = 200;
constexpr int HEIGHT = 150;

// The id must belong to an int parameter: for another type the cast gives null, and the call goes
// through its result. The setters below follow the same rule for their own types.
void set_int(ParamGroupI* group, int id, int value) { dynamic_cast<IntParameterC*>(group->get_param(id))->set_value(0, &value); }
void set_float(ParamGroupI* group, int id, float value)
{
    dynamic_cast<FloatParameterC*>(group->get_param(id))->set_value(0, &value);
}
void set_vec(ParamGroupI* group, int id, Vec2fC value)
{
    dynamic_cast<Vector2ParameterC*>(group->get_param(id))->set_value(0, &value);
}
void set_color(ParamGroupI* group, int id, ColorC value)
{
    dynamic_cast<ColorParameterC*>(group->get_param(id))->set_value(0, &value);
}

// A 64 x 32 picture: left half red, right half green.
std::vector<unsigned char> halves()
{
    std::vector<unsigned char> pixels(64 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // Four bytes per pixel, rows one after another: x = 32, y = 1 starts at byte (64 + 32)
            // * 4 = 384 and is the first green pixel of its row.
            unsigned char* p = &pixels[(y * 64 + x) * 4];
            p[0] = x < 32 ? 255 : 0;
            p[1] = x < 32 ? 0 : 255;
            p[2] = 0;
            p[3] = 255;
        }
    return pixels;
}

// A real OpenGL driver in a 200 x 150 window whose layout is its pixels;
// the effect is placed at the window's centre.
class ExtImageGlTest : public testing::Test {
protected:
    void SetUp() override
    {
        DriverPtr driver = windowed_driver(WIDTH, HEIGHT);
        ASSERT_TRUE(driver);
        // The fixture keeps a plain pointer for drawing and does not delete the driver itself. If
        // the assertion above fails, the pointer stays null and the test body is skipped, but
        // TearDown still runs.
        m_pDriver = driver.release();
        m_oDevices.add_device(m_pDriver);
        pump_for(m_pDriver->get_hwnd(), 100);
        set_vec(m_oEffect.transform_group(), ExtImageEffectC::POSITION, Vec2fC(100, 75));
        set_color(m_oEffect.attributes_group(), ImageAttributesParamGroupC::FILL_COLOR, ColorC(1, 0, 0, 1));
    }
    void TearDown() override
    {
        // Deleting the picture also deletes its texture, which needs the driver's context to be
        // current, so this comes before the deletes. The driver is null when SetUp could not
        // create one.
        if (m_pDriver)
            m_pDriver->activate();
        delete m_pImage;
        delete m_pMaps;
    }

    // Called only by tests that want a texture; without it the effect draws a plain quad in the
    // fill colour.
    void link_image()
    {
        m_pImage = new FakeGlImageC(64, 32, halves());
        m_oImageFile.set_importable(m_pImage);
        m_oEffect.link_main_file(0, &m_oImageFile);
    }

    // One frame as the player draws it, read back before the swap; `check`
    // runs while the frame's state is still set.
    std::vector<unsigned char> draw_frame(int time = 0, const std::function<void()>& check = {})
    {
        // No quad or border in these tests is blue, so a pure blue pixel means that nothing was
        // drawn there.
        const ColorC blue(0, 0, 1, 1);
        m_pDriver->activate();
        m_pDriver->begin_frame();
        m_pDriver->clear(15, &blue, 1.0f, 0);
        m_pDriver->begin_draw();
        m_oEffect.do_frame(time, &m_oDevices, &m_oClock);
        if (check)
            check();
        m_pDriver->end_draw();
        m_pDriver->end_frame();
        // Must come before flush(): once the buffers are swapped, OpenGL no longer defines what
        // the back buffer holds.
        std::vector<unsigned char> pixels = read_back(WIDTH, HEIGHT);
        m_pDriver->flush();
        return pixels;
    }

    static ::testing::AssertionResult near(const std::vector<unsigned char>& pixels, int x, int y, int r, int g, int b)
    {
        const unsigned char* p = pixel_at(pixels, WIDTH, x, y);
        // Allows 3 steps per channel for rounding in blending and in the framebuffer, so 127 and
        // 128 both pass for a half value. Alpha is not compared.
        if (std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << x << "," << y << " is " << int(p[0]) << "," << int(p[1]) << ","
                                             << int(p[2]);
    }

    // Members are destroyed in reverse order, so the effect goes while the device registry still
    // exists.
    DeviceRegistryC m_oDevices;
    OpenGLDriverC* m_pDriver = nullptr;
    ExtImageEffectC m_oEffect;
    FakeGlImageC* m_pImage = nullptr;
    FakeMapsC* m_pMaps = nullptr;
    FileHandleC m_oImageFile;
    FileHandleC m_oMapsFile;
    TickClockC m_oClock{120, 8, 4};
};

TEST_F(ExtImageGlTest, UntexturedQuadInFillColourWithBorderBehind)
{
    std::vector<unsigned char> pixels = draw_frame();
    EXPECT_TRUE(near(pixels, 100, 75, 255, 0, 0));
    // The points bracket the quad's edges: x = 76 is inside and 73 outside, while y = 102 is
    // already past the other edge.
    EXPECT_TRUE(near(pixels, 76, 51, 255, 0, 0));
    EXPECT_TRUE(near(pixels, 73, 75, 0, 0, 255));
    EXPECT_TRUE(near(pixels, 100, 102, 0, 0, 255));

    set_int(m_oEffect.border_group(), BorderParamGroupC::BORDER, 1);
    set_int(m_oEffect.border_group(), BorderParamGroupC::SIZE, 5);
    set_color(m_oEffect.border_group(), BorderParamGroupC::COLOR, ColorC(0, 1, 0, 1));
    pixels = draw_frame();
    EXPECT_TRUE(near(pixels, 100, 75, 255, 0, 0));
    // The points at 72 and 128 lie just outside the quad, within the border's 5 pixels; 67 lies
    // beyond them and stays blue.
    EXPECT_TRUE(near(pixels, 72, 75, 0, 255, 0));
    EXPECT_TRUE(near(pixels, 128, 101, 0, 255, 0));
    EXPECT_TRUE(near(pixels, 67, 75, 0, 0, 255));
}

TEST_F(ExtImageGlTest, TextureFiltersAndImageMaps)
{
    link_image();
    // White replaces the red fill from SetUp, so that the picture's own red and green can show.
    set_color(m_oEffect.attributes_group(), ImageAttributesParamGroupC::FILL_COLOR, ColorC(1, 1, 1, 1));
    std::vector<unsigned char> pixels = draw_frame();
    // The quad spans 68..132 x 59..91: red on the left, green on the right.
    EXPECT_TRUE(near(pixels, 80, 75, 255, 0, 0));
    EXPECT_TRUE(near(pixels, 120, 75, 0, 255, 0));
    EXPECT_TRUE(near(pixels, 66, 75, 0, 0, 255));
    // Calling back() on an empty vector is undefined, so the test stops here if the picture was
    // never bound.
    ASSERT_FALSE(m_pImage->m_aFlags.empty());
    EXPECT_EQ(m_pImage->m_aFlags.back(), 0x30);

    set_int(m_oEffect.attributes_group(), ImageAttributesParamGroupC::FILTER_MODE, 0);
    m_pMaps = new FakeMapsC({{"left", {0, 0, 32, 0, 32, 32, 0, 32}}});
    m_oMapsFile.set_importable(m_pMaps);
    dynamic_cast<FileParameterC*>(m_oEffect.attributes_group()->get_param(ImageAttributesParamGroupC::IMAGE_MAPS))
        ->set_value(0, &m_oMapsFile);
    m_oEffect.attributes_group()->notify_parent(ImageAttributesParamGroupC::IMAGE_MAPS, 0);
    // The selection is made once the maps file is in place; index 0 is its only map, "left".
    set_int(m_oEffect.attributes_group(), ImageAttributesParamGroupC::SELECTION, 0);
    pixels = draw_frame();
    EXPECT_EQ(m_pImage->m_aFlags.back(), 0x50);
    // Only the left half of the picture is shown, over the whole quad.
    EXPECT_TRUE(near(pixels, 80, 75, 255, 0, 0));
    // This point was green in the first frame. It turns red because the map stretches columns 0 to
    // 32 over the full quad.
    EXPECT_TRUE(near(pixels, 120, 75, 255, 0, 0));
}

TEST_F(ExtImageGlTest, RenderOverridesReachOpenGL)
{
    RenderStateParamGroupC* render = m_oEffect.render_group();
    set_int(render, 3, 1);    // Blending
    set_int(render, 4, 7);    // GL_DST_ALPHA
    set_int(render, 5, 7);    // GL_ONE_MINUS_DST_ALPHA
    set_float(render, 39, 3.0f);
    set_int(render, 15, 0);   // Depth Test off
    set_int(render, 46, 0);   // cull the front faces
    std::vector<unsigned char> pixels = draw_frame(0, [] {
        GLint src = 0, dst = 0, cull = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        glGetIntegerv(GL_CULL_FACE_MODE, &cull);
        EXPECT_EQ(src, GL_ONE);
        EXPECT_EQ(dst, GL_ONE);
        EXPECT_EQ(cull, GL_FRONT);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        // This test links no picture, so texturing has to be off.
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        GLfloat width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_FLOAT_EQ(width, 3.0f);
    });
    // Counter-clockwise quads are front faces: culled.
    EXPECT_TRUE(near(pixels, 100, 75, 0, 0, 255));

    // "N/A" leaves the state of earlier effects alone.
    set_int(render, 45, -1);
    // With culling off the quad shows again, which the red centre at the end confirms.
    set_int(render, 46, -1);
    set_int(render, 3, -1);
    // Plants the opposite of the current culling state and turns blending on after the effect has
    // drawn, so the next frame shows which of the two survives.
    draw_frame(0, [] {
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
    });
    // Culling is still off, so the effect did not touch it. Blending is off again, so unlike
    // culling it does not carry over from the frame before.
    std::vector<unsigned char> again = draw_frame(0, [] {
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    });
    EXPECT_TRUE(near(again, 100, 75, 255, 0, 0));
}

TEST_F(ExtImageGlTest, ClearColourBufferRunsBeforeTheImage)
{
    set_int(m_oEffect.render_group(), 6, 1);
    set_color(m_oEffect.render_group(), 7, ColorC(1, 1, 0, 1));
    set_int(m_oEffect.render_group(), 31, -1);  // keep the box's scissor
    const std::vector<unsigned char> pixels = draw_frame();
    // Were the yellow clear to run after the image, the centre would be yellow instead of red.
    EXPECT_TRUE(near(pixels, 100, 75, 255, 0, 0));
    // The clear runs under the scissor box of the drawn copies.
    EXPECT_TRUE(near(pixels, 10, 10, 0, 0, 255));
}

TEST_F(ExtImageGlTest, BlurCopiesFadeAndBlend)
{
    BlurParamGroupC* blur = m_oEffect.blur_group();
    set_int(blur, 0, 1);
    set_int(blur, 14, 1);        // Move X
    set_int(blur, 15, 2);        // frames
    set_int(blur, 18, 1);        // LINEAR
    // Each further copy loses 0.5 of alpha: index 0 has 1.0 and index 1 has 0.5.
    set_float(blur, 19, 0.5f);   // alpha step
    set_int(blur, 20, 1);        // alpha LINEAR
    set_int(m_oEffect.render_group(), 3, 1);  // Blending
    const std::vector<unsigned char> pixels = draw_frame();
    // Guards the two indexed reads that follow.
    ASSERT_EQ(m_oEffect.get_copies().size(), 2u);
    // Generated from the highest index down: the faded copy comes first.
    EXPECT_FLOAT_EQ(m_oEffect.get_copies()[0].color.a, 0.5f);
    EXPECT_FLOAT_EQ(m_oEffect.get_copies()[1].color.a, 1.0f);
    EXPECT_TRUE(near(pixels, 40, 75, 255, 0, 0));
    // Half red over the blue background: 255 * 0.5 is about 128 red, with about 127 blue left. The
    // solid copy does not reach this point, or it would be fully red.
    EXPECT_TRUE(near(pixels, 110, 75, 128, 0, 127));
    EXPECT_TRUE(near(pixels, 130, 75, 0, 0, 255));
    const Vec2fC faded(110, 75);
    const Vec2fC solid(40, 75);
    // Hit testing does not cover every visible copy: 110 counts as a hit, but 40 does not,
    // although the solid copy is drawn there.
    EXPECT_TRUE(m_oEffect.hit_test(&faded));
    EXPECT_FALSE(m_oEffect.hit_test(&solid));
}

}  // namespace
