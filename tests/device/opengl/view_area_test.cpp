/*
 * Checks the view area's conversions between layout and window positions, and the projections and
 * scissor boxes it loads into GL. The conversion tests work on a bare view, while the GL tests
 * share a fixture that opens a 200 x 150 window and activates its driver. A GL test sets the
 * layout and the viewport box first, since the projection setters work from both, then calls a
 * setter. It judges the result from the matrix and scissor read back from GL, or from the pixels
 * of a white quad.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "device_test_support.h"

using namespace device_test;

namespace {

// Builds a view without opening a driver, so the conversions depend on nothing but the window size
// and the layout given here.
OpenGLViewAreaC area(int width, int height, const Box2fC& layout)
{
    OpenGLViewAreaC view;
    view.set_dimension(0, 0, width, height);
    view.set_layout(layout);
    return view;
}

Box2fC box(float x0, float y0, float x1, float y1) { return Box2fC(Vec2fC(x0, y0), Vec2fC(x1, y1)); }

TEST(ViewAreaConversions, LayoutAndWindowPositionsMapBothWays)
{
    OpenGLViewAreaC view = area(800, 600, box(0, 0, 800, 600));
    EXPECT_EQ(view.layout_to_client(Vec2fC(400, 300)), Vec2fC(400, 300));
    EXPECT_EQ(view.client_to_layout(Vec2fC(400, 300)), Vec2fC(400, 300));

    // A layout twice as wide as the window, shifted left and down.
    view.set_layout(box(-400, -100, 1200, 500));
    // The layout is 1600 x 600 over 800 x 600 pixels. Layout 0 lies 400 units from the left edge,
    // and 400 * 800 / 1600 = 200; vertically it lies 100 units up at one unit a pixel, which gives
    // 100.
    EXPECT_EQ(view.layout_to_client(Vec2fC(0, 0)), Vec2fC(200, 100));
    EXPECT_EQ(view.client_to_layout(Vec2fC(200, 100)), Vec2fC(0, 0));
    // Deltas use the scale alone and ignore the layout's origin: 100 * 800 / 1600 = 50 across, and
    // 60 stays 60 up.
    EXPECT_EQ(view.delta_layout_to_client(Vec2fC(100, 60)), Vec2fC(50, 60));
    EXPECT_EQ(view.delta_client_to_layout(Vec2fC(50, 60)), Vec2fC(100, 60));
}

// One degenerate axis is enough to zero both components, so a caller never gets a half-converted
// position. A window one pixel wide counts as degenerate too, although its width is not zero.
TEST(ViewAreaConversions, DegenerateAreasGiveZero)
{
    struct Case {
        int width, height;
        Box2fC layout;
    };
    for (const Case& c : {Case{800, 600, box(10, 0, 10, 600)}, Case{800, 600, box(0, 5, 800, 5)},
                          Case{1, 600, box(0, 0, 800, 600)}, Case{800, 0, box(0, 0, 800, 600)}}) {
        OpenGLViewAreaC view = area(c.width, c.height, c.layout);
        EXPECT_EQ(view.delta_layout_to_client(Vec2fC(3, 4)), Vec2fC(0, 0));
        EXPECT_EQ(view.delta_client_to_layout(Vec2fC(3, 4)), Vec2fC(0, 0));
        EXPECT_EQ(view.layout_to_client(Vec2fC(30, 40)), Vec2fC(0, 0));
        // Only the layout origin is left.
        EXPECT_EQ(view.client_to_layout(Vec2fC(30, 40)), c.layout.min);
    }
}

TEST(ViewAreaIdentity, ClassAndDefaults)
{
    OpenGLViewAreaC view;
    EXPECT_EQ(view.get_class_id(), ClassIdC(0, 10001));
    EXPECT_EQ(view.get_super_class_id(), SuperClassIdC(0x3000002));
    EXPECT_STREQ(view.get_class_name(), "OpenGL Viewport");
    EXPECT_EQ(view.query_interface(SUPER_CLASS_VIEW_AREA), nullptr);
    EXPECT_FLOAT_EQ(view.get_pixel_aspect(), 1.0f);
    int scissor[4];
    view.get_scissor(scissor);
    // A view that was never given a size reports a scissor of one pixel, not an empty one.
    EXPECT_EQ(std::vector<int>(scissor, scissor + 4), (std::vector<int>{0, 0, 1, 1}));
    // create() hands back an object that the caller must let go, hence the release() below.
    DataObjectI* copy = view.create();
    EXPECT_NE(dynamic_cast<OpenGLViewAreaC*>(copy), nullptr);
    copy->release();
}

// GL tests draw into a real device window.
class ViewAreaGL : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with m_pView
    // still null.
    void SetUp() override
    {
        m_pDriver = windowed_driver(kWidth, kHeight);
        ASSERT_TRUE(m_pDriver);
        m_pView = m_pDriver->get_view_area();
        m_pDriver->activate();
    }
    // GL returns the matrix column by column: m[0] and m[5] are the x and y scales, m[8] and m[9]
    // the off-centre shift of a frustum, and m[12] and m[13] the translation of an ortho
    // projection.
    std::vector<double> projection()
    {
        double m[16];
        glGetDoublev(GL_PROJECTION_MATRIX, m);
        return std::vector<double>(m, m + 16);
    }
    // The four values are x, y, width and height, not two corners.
    std::vector<int> scissor_box()
    {
        GLint s[4];
        glGetIntegerv(GL_SCISSOR_BOX, s);
        return std::vector<int>(s, s + 4);
    }
    void clear_black()
    {
        ColorC black(0, 0, 0, 1);
        m_pDriver->clear(DEVICE_CLEAR_COLOR, &black, 1.0f, 0);
    }
    void white_quad(float x0, float y0, float x1, float y1)
    {
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        glVertex2f(x0, y0);
        glVertex2f(x1, y0);
        glVertex2f(x1, y1);
        glVertex2f(x0, y1);
        glEnd();
    }
    // Every pixel is white inside [x0, x1) x [y0, y1) and black outside.
    void expect_filled_exactly(int x0, int y0, int x1, int y1)
    {
        std::vector<unsigned char> pixels = read_back(kWidth, kHeight);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                // Comparing the red channel is enough for black and white. Every wrong pixel is
                // counted, but only the first five are printed, so a misplaced quad does not flood
                // the log.
                if (pixel_at(pixels, kWidth, x, y)[0] != (inside ? 255 : 0) && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " not filled" : " filled");
            }
        EXPECT_EQ(wrong, 0);
    }

    // Tests that call set_dimension with 800 x 600 leave the window at this size, so they check
    // the matrix and the scissor but no pixels.
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 150;
    DriverPtr m_pDriver;
    // Borrowed from the driver in SetUp; nothing in the fixture releases it.
    OpenGLViewAreaC* m_pView = nullptr;
};

TEST_F(ViewAreaGL, PerspectiveOverTheWholeLayoutIsCentredAgainstWidthMinusOne)
{
    m_pView->set_dimension(0, 0, 800, 600);
    m_pView->set_layout(box(0, 0, 800, 600));
    m_pView->set_viewport(box(0, 0, 800, 600));
    m_pView->set_perspective(box(0, 0, 800, 600), 90.0f, 1.0f, 1.0f, 100.0f);
    std::vector<double> m = projection();
    // tan(45 deg) = 1: the half-width at the near plane is 799 / 800.
    EXPECT_NEAR(m[0], 800.0 / 799.0, 1e-6);
    // The half-height is the half-width times 600 / 800 = 0.75, so the y scale is the x scale
    // divided by 0.75, about 1.335.
    EXPECT_NEAR(m[5], 800.0 / 799.0 / 0.75, 1e-6);
    // The axis is shifted by u = (1 - 800 / 799) m, and likewise in y.
    EXPECT_NEAR(m[8], 1.0 - 800.0 / 799.0, 1e-7);
    EXPECT_NEAR(m[9], 1.0 - 600.0 / 599.0, 1e-7);
    // The depth terms are those of glFrustum with near 1 and far 100: -(100 + 1) / (100 - 1) here
    // and -2 * 100 * 1 / (100 - 1) in m[14].
    EXPECT_NEAR(m[10], -101.0 / 99.0, 1e-6);
    EXPECT_NEAR(m[14], -200.0 / 99.0, 1e-6);
    EXPECT_EQ(m_pView->get_projection_kind(), OpenGLViewAreaC::PROJECTION_PERSPECTIVE);
    EXPECT_EQ(scissor_box(), (std::vector<int>{0, 0, 800, 600}));
}

// What set_perspective answers: true when it loaded a frustum, false (and
// the projection of before kept, with no GL error) when the values give none.
TEST_F(ViewAreaGL, PerspectiveAnswersWhetherItLoadedTheMatrices)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Near and far must be positive, finite and different, but their order is free: 10 before 1
    // still loads. The other refusals are a field of view or an aspect that gives no finite
    // extent, and a box without width.
    const struct {
        const char* what;
        Box2fC box;
        float fov, aspect, znear, zfar;
        bool loaded;
    } cases[] = {
        {"usable", box(0, 0, 200, 150), 60.0f, 1.0f, 1.0f, 10.0f, true},
        {"far before near", box(0, 0, 200, 150), 60.0f, 1.0f, 10.0f, 1.0f, true},
        {"field of view 0", box(0, 0, 200, 150), 0.0f, 1.0f, 1.0f, 10.0f, false},
        {"field of view not a number", box(0, 0, 200, 150), nan, 1.0f, 1.0f, 10.0f, false},
        {"infinite aspect", box(0, 0, 200, 150), 60.0f, inf, 1.0f, 10.0f, false},
        {"aspect not a number", box(0, 0, 200, 150), 60.0f, nan, 1.0f, 10.0f, false},
        {"near at 0", box(0, 0, 200, 150), 60.0f, 1.0f, 0.0f, 10.0f, false},
        {"far behind the eye", box(0, 0, 200, 150), 60.0f, 1.0f, 1.0f, -5.0f, false},
        {"near equals far", box(0, 0, 200, 150), 60.0f, 1.0f, 4.0f, 4.0f, false},
        {"infinite far", box(0, 0, 200, 150), 60.0f, 1.0f, 1.0f, inf, false},
        {"box of no width", box(50, 0, 50, 150), 60.0f, 1.0f, 1.0f, 10.0f, false},
    };
    m_pView->set_layout(box(0, 0, 200, 150));
    m_pView->set_viewport(box(0, 0, 200, 150));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from the same ortho projection. A loaded frustum must then differ
        // from it, and a refused one must leave both the matrix and the ortho kind in place.
        m_pView->set_ortho(box(0, 0, 200, 150), 0, 200, 150, 0, -1, 1);
        const std::vector<double> before = projection();
        EXPECT_EQ(m_pView->set_perspective(c.box, c.fov, c.aspect, c.znear, c.zfar), c.loaded);
        EXPECT_EQ(projection() != before, c.loaded);
        EXPECT_EQ(m_pView->get_projection_kind(),
                  c.loaded ? OpenGLViewAreaC::PROJECTION_PERSPECTIVE : OpenGLViewAreaC::PROJECTION_ORTHO);
        // glGetError also clears the flag, so an error raised by one case is not blamed on the
        // next.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(ViewAreaGL, PerspectiveFieldOfViewSpansTheBox)
{
    m_pView->set_dimension(0, 0, 800, 600);
    m_pView->set_layout(box(0, 0, 800, 600));
    m_pView->set_viewport(box(0, 0, 800, 600));
    // The lower-left quarter: its centre (200, 150) carries the axis.
    m_pView->set_perspective(box(0, 0, 400, 300), 90.0f, 1.0f, 2.0f, 10.0f);
    std::vector<double> m = projection();
    // The 90 degrees span the box's 400 pixels and not the whole window, so the scale is 400 /
    // 799, half of what the full box gives. The near distance of 2 cancels out.
    EXPECT_NEAR(m[0], 400.0 / 799.0, 1e-6);
    // A point on the axis lands at -m[8], about -0.499 in clip units, which is a quarter of the
    // way across 800 pixels and so near x = 200.
    EXPECT_NEAR(m[8], 1.0 - 400.0 / 799.0, 1e-6);
    EXPECT_NEAR(m[9], 1.0 - 300.0 / 599.0, 1e-6);
    EXPECT_EQ(scissor_box(), (std::vector<int>{0, 0, 400, 300}));
}

TEST_F(ViewAreaGL, OrthoPlanesExtendTheBoxValuesToTheLayout)
{
    m_pView->set_layout(box(0, 0, 200, 150));
    m_pView->set_viewport(box(0, 0, 200, 150));
    // Box (50, 25)-(150, 75) shows 0..1 across and up: the whole layout
    // then spans -0.5..1.5 across and -0.5..2.5 up.
    m_pView->set_ortho(box(50, 25, 150, 75), 0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
    std::vector<double> m = projection();
    // The layout spans 2 units across and 3 up, so the scales are 2 / 2 and 2 / 3. The
    // translations are minus the middle over half the span: -0.5 / 1 across and -1 / 1.5 up.
    EXPECT_NEAR(m[0], 1.0, 1e-6);
    EXPECT_NEAR(m[12], -0.5, 1e-6);
    EXPECT_NEAR(m[5], 2.0 / 3.0, 1e-6);
    EXPECT_NEAR(m[13], -2.0 / 3.0, 1e-6);
    EXPECT_NEAR(m[10], -1.0, 1e-6);
    EXPECT_EQ(m_pView->get_projection_kind(), OpenGLViewAreaC::PROJECTION_ORTHO);

    clear_black();
    white_quad(0, 0, 1, 1);
    expect_filled_exactly(50, 25, 150, 75);
}

TEST_F(ViewAreaGL, OrthoInBoxCoordinatesFillsExactlyTheBoxPixels)
{
    m_pView->set_layout(box(0, 0, 200, 150));
    m_pView->set_viewport(box(0, 0, 200, 150));
    // The values after the box run left, right, top, bottom, near, far, so y grows upwards here.
    m_pView->set_ortho(box(0, 0, 200, 150), 0, 200, 150, 0, -1, 1);
    clear_black();
    white_quad(37, 21, 121, 98);
    // One unit is one pixel, and a pixel is filled when its centre lies inside the quad: columns
    // 37 to 120 and rows 21 to 97. A scale based on width - 1, as the perspective uses, would move
    // these edges.
    expect_filled_exactly(37, 21, 121, 98);
}

TEST_F(ViewAreaGL, OrthoWithAShiftedLayoutMapsLayoutUnits)
{
    // Two layout units a pixel, the window's lower-left at (-100, -50).
    m_pView->set_layout(box(-100, -50, 300, 250));
    m_pView->set_viewport(box(-100, -50, 300, 250));
    m_pView->set_ortho(box(0, 0, 100, 100), 0, 100, 100, 0, -1, 1);
    clear_black();
    white_quad(0, 0, 100, 100);
    // Layout (0, 0) is 100 and 50 units from the window's corner, so pixel (50, 25). The box's 100
    // units then cover 50 pixels each way, up to (100, 75).
    expect_filled_exactly(50, 25, 100, 75);
}

TEST_F(ViewAreaGL, ScissorClipsDrawingToTheViewportBox)
{
    m_pView->set_layout(box(0, 0, 200, 150));
    m_pView->set_viewport(box(20, 10, 180, 130));
    m_pView->set_pixel_ortho(box(0, 0, 100, 100), -1, 1);
    EXPECT_EQ(m_pView->get_projection_kind(), OpenGLViewAreaC::PROJECTION_PIXEL_ORTHO);
    // The scissor is the overlap of both boxes: x from 20 to 100 and y from 10 to 100, stored as a
    // corner and a size of 80 x 90.
    EXPECT_EQ(scissor_box(), (std::vector<int>{20, 10, 80, 90}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    clear_black();
    white_quad(0, 0, 200, 150);
    expect_filled_exactly(20, 10, 100, 100);
}

TEST_F(ViewAreaGL, BoxOutsideTheViewportBoxDrawsNothing)
{
    m_pView->set_layout(box(0, 0, 200, 150));
    m_pView->set_viewport(box(0, 0, 100, 100));
    m_pView->set_pixel_ortho(box(120, 110, 190, 140), -1, 1);
    std::vector<int> s = scissor_box();
    // Either side may be the one that is zero, so the product is tested.
    EXPECT_EQ(s[2] * s[3], 0);
    clear_black();
    white_quad(0, 0, 200, 150);
    // An empty range holds no pixel, so the whole window must be black.
    expect_filled_exactly(0, 0, 0, 0);
}

TEST_F(ViewAreaGL, ZeroSizeBoxKeepsAFiniteProjectionAndDrawsNothing)
{
    m_pView->set_layout(box(0, 0, 200, 150));
    m_pView->set_viewport(box(0, 0, 200, 150));
    m_pView->set_ortho(box(0, 0, 200, 150), 0, 200, 150, 0, -1, 1);
    std::vector<double> before = projection();
    // A point box has nothing to span: the projection before it stays.
    m_pView->set_perspective(box(50, 50, 50, 50), 60.0f, 1.0f, 1.0f, 10.0f);
    EXPECT_EQ(projection(), before);
    m_pView->set_ortho(box(50, 50, 50, 50), 0, 1, 1, 0, -1, 1);
    EXPECT_EQ(projection(), before);
    EXPECT_EQ(m_pView->get_projection_kind(), OpenGLViewAreaC::PROJECTION_ORTHO);
    for (const Box2fC& empty : {box(50, 50, 50, 50), box(10, 20, 10, 90), box(10, 20, 90, 20)}) {
        m_pView->set_perspective(empty, 60.0f, 1.0f, 1.0f, 10.0f);
        // apply() loads what the view kept, so this catches bad values that were stored even
        // though the setter did not load them.
        m_pView->apply();
        for (double v : projection())
            EXPECT_TRUE(std::isfinite(v));
        m_pView->set_ortho(empty, 0, 1, 1, 0, -1, 1);
        m_pView->apply();
        for (double v : projection())
            EXPECT_TRUE(std::isfinite(v));
        // The scissor follows the refused box although the projection stays. Without that, the old
        // projection would let the huge quad below paint the window.
        std::vector<int> s = scissor_box();
        EXPECT_EQ(s[2] * s[3], 0);
        clear_black();
        white_quad(-1e6f, -1e6f, 1e6f, 1e6f);
        expect_filled_exactly(0, 0, 0, 0);
    }
    // A one-pixel-wide area has no width - 1 to centre against.
    m_pView->set_ortho(box(0, 0, 200, 150), 0, 200, 150, 0, -1, 1);
    m_pView->set_dimension(0, 0, 1, 150);
    m_pView->set_perspective(box(0, 0, 200, 150), 60.0f, 1.0f, 1.0f, 10.0f);
    EXPECT_EQ(projection(), before);
}

TEST_F(ViewAreaGL, ApplyRestoresTheKeptProjectionAndScissor)
{
    m_pView->set_layout(box(0, 0, 200, 150));
    m_pView->set_viewport(box(0, 0, 200, 150));
    struct Setter {
        const char* name;
        std::function<void(OpenGLViewAreaC*)> set;
    };
    for (const Setter& s :
         {Setter{"perspective", [](OpenGLViewAreaC* v) { v->set_perspective(box(10, 10, 90, 70), 45, 1, 1, 50); }},
          Setter{"ortho", [](OpenGLViewAreaC* v) { v->set_ortho(box(10, 10, 90, 70), -1, 1, 1, -1, -5, 5); }},
          Setter{"pixel", [](OpenGLViewAreaC* v) { v->set_pixel_ortho(box(10, 10, 90, 70), -2, 2); }}}) {
        s.set(m_pView);
        std::vector<double> set_matrix = projection();
        std::vector<int> set_scissor = scissor_box();
        // Spoils the projection, the modelview, the scissor box and the scissor switch, so that a
        // match afterwards can only come from apply() setting them again.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(5, 5, 0);
        glScissor(0, 0, 3, 3);
        glDisable(GL_SCISSOR_TEST);
        m_pView->apply();
        EXPECT_EQ(projection(), set_matrix) << s.name;
        EXPECT_EQ(scissor_box(), set_scissor) << s.name;
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << s.name;
        double mv[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        // Element 12 is the x translation, which glTranslatef had moved to 5.
        EXPECT_EQ(mv[12], 0.0) << s.name;
    }
}

}  // namespace
