/*
 * Draws through the OpenGL GUI painter into a real window and judges the outcome by the pixels
 * read back. A PainterWindow makes the driver, fetches its painter and calls begin_draw(), so that
 * a test can set a colour, draw and sample pixels. Tests that change the layout or the window size
 * call begin_draw() again before they draw. GL state is shared with the direct gl calls, so
 * several tests also look for state left behind.
 */
#include <gtest/gtest.h>

#include <set>

#include "device/opengl/opengl_gui_painter.h"
#include "device_test_support.h"
#include "platform/gl_font.h"

using namespace device_test;

namespace {

// A window whose layout box maps one layout unit onto one pixel, cleared
// to `background`, with the painter set up for drawing.
struct PainterWindow {
    // Leaves driver or painter null when creation fails, so a test has to assert on them before
    // the first use. The driver is activated first because the clear and begin_draw() act on the
    // current GL context.
    PainterWindow(int w, int h, ColorC background = ColorC(0, 0, 0, 1)) : width(w), height(h)
    {
        driver = windowed_driver(w, h);
        if (!driver)
            return;
        driver->activate();
        painter = static_cast<GuiPainterC*>(driver->query_interface(SUPER_CLASS_GUI_PAINTER));
        driver->clear(DEVICE_CLEAR_COLOR | DEVICE_CLEAR_DEPTH, &background, 1.0f, 0);
        if (painter)
            painter->begin_draw();
    }
    std::vector<unsigned char> pixels() const { return read_back(width, height); }
    bool lit(const std::vector<unsigned char>& p, int x, int y) const
    {
        // Looks at the red byte alone: white counts as lit, while pure green or blue does not,
        // however bright.
        return pixel_at(p, width, x, y)[0] > 128;
    }

    int width;
    int height;
    DriverPtr driver;
    GuiPainterC* painter = nullptr;
};

const ColorC WHITE(1, 1, 1, 1);

TEST(GuiPainter, TheDriverHandsOutItsPainter)
{
    PainterWindow win(16, 16);
    ASSERT_TRUE(win.driver);
    ASSERT_NE(win.painter, nullptr);
    EXPECT_EQ(win.painter->get_class_id(), CLASS_ID_OPENGL_GUI_PAINTER);
    EXPECT_EQ(win.painter->get_super_class_id(), SUPER_CLASS_GUI_PAINTER);
    EXPECT_STREQ(win.painter->get_class_name(), "OpenGL GUIDI");
    EXPECT_EQ(win.painter->query_interface(SUPER_CLASS_VIEW_AREA), nullptr);
}

struct GridCase {
    float width;
    float height;
    float spacing;
    std::set<int> columns;
    std::set<int> rows;
};

TEST(GuiPainter, GridLightsTheInnerCrossingsOnly)
{
    // The expected values follow the number of whole cells: a width of 30 at spacing 10 has 3 and
    // lights 10 and 20, without the border at 30. A width of 25 has 2 and lights just 10, although
    // 20 would still fit. A width of 10 has no inner column, and because crossings are lit rather
    // than lines, the rows stay empty too.
    const GridCase cases[] = {
        {30, 30, 10, {10, 20}, {10, 20}},
        {30, 20, 10, {10, 20}, {10}},
        {25, 30, 10, {10}, {10, 20}},
        {10, 30, 10, {}, {}},
        {30, 30, 0, {}, {}},
        {30, 30, -10, {}, {}},
    };
    for (const GridCase& c : cases) {
        PainterWindow win(40, 40);
        ASSERT_TRUE(win.painter);
        win.painter->set_color(&WHITE);
        win.painter->draw_grid(c.width, c.height, c.spacing);
        // Drawing the grid must not leave blending on for whatever is drawn next.
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        std::vector<unsigned char> p = win.pixels();
        std::set<int> columns;
        std::set<int> rows;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                if (win.lit(p, x, y)) {
                    columns.insert(x);
                    rows.insert(y);
                }
            }
        }
        EXPECT_EQ(columns, c.columns) << c.width << " x " << c.height << " / " << c.spacing;
        EXPECT_EQ(rows, c.rows) << c.width << " x " << c.height << " / " << c.spacing;
    }
}

TEST(GuiPainter, TextNeedsAFontAndThenDraws)
{
    PainterWindow win(96, 32);
    ASSERT_TRUE(win.painter);
    win.painter->set_color(&WHITE);
    auto count_lit = [&] {
        std::vector<unsigned char> p = win.pixels();
        int n = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 96; ++x)
                n += win.lit(p, x, y) ? 1 : 0;
        return n;
    };
    // Without a font there are no lists to call, so the text leaves the window black.
    win.painter->draw_text(Vec2fC(4, 10), "Hello");
    EXPECT_EQ(count_lit(), 0);

    HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(win.painter->set_font(font), font);
    // Selecting the font was only for making the lists.
    EXPECT_NE(SelectObject(win.driver->get_dc(), GetStockObject(SYSTEM_FONT)), font);
    win.painter->set_color(&WHITE);
    win.painter->draw_text(Vec2fC(4, 10), "Hello");
    int lit = count_lit();
    EXPECT_GT(lit, 20);
    // Text only where it was placed: nothing left of it or below it.
    std::vector<unsigned char> p = win.pixels();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_FALSE(win.lit(p, x, y)) << x << "," << y;

    // Byte 255 has no list of ours: the text draws as if it were absent.
    ColorC black(0, 0, 0, 1);
    win.driver->clear(DEVICE_CLEAR_COLOR, &black, 1.0f, 0);
    // Claims 300 further list names and fills each with a rectangle over the whole window. A call
    // past the painter's own range that hits one of them would light far more pixels than the
    // text.
    GLuint foreign = glGenLists(300);
    for (GLuint i = 0; i < 300; ++i) {
        glNewList(foreign + i, GL_COMPILE);
        glRectf(0, 0, 96, 32);
        glEndList();
    }
    win.painter->set_color(&WHITE);
    win.painter->draw_text(Vec2fC(4, 10), "Hel\xffl" "o");
    EXPECT_EQ(count_lit(), lit);
    glDeleteLists(foreign, 300);
    DeleteObject(font);
}

TEST(GuiPainter, SelectionRectInvertsAlternatePixels)
{
    // As bytes this is 51, 153, 255 and its inverse is 204, 102, 0, so the two can't be mistaken
    // for each other; a mid grey would be almost its own inverse.
    const ColorC background(0.2f, 0.6f, 1.0f, 1.0f);
    PainterWindow win(64, 48, background);
    ASSERT_TRUE(win.painter);
    std::vector<unsigned char> before = win.pixels();
    win.painter->draw_selection_rect(Vec2fC(10.5f, 10.5f), Vec2fC(50.5f, 30.5f));
    std::vector<unsigned char> p = win.pixels();
    // Gives 0 for an untouched pixel, 1 for an exactly inverted one and -1 for a colour that is
    // neither.
    auto state = [&](int x, int y) {
        const unsigned char* now = pixel_at(p, 64, x, y);
        const unsigned char* old = pixel_at(before, 64, x, y);
        bool same = now[0] == old[0] && now[1] == old[1] && now[2] == old[2];
        bool inverted = now[0] == 255 - old[0] && now[1] == 255 - old[1] && now[2] == 255 - old[2];
        return same ? 0 : inverted ? 1 : -1;
    };
    int inverted = 0;
    for (int x = 12; x <= 48; ++x) {
        int s = state(x, 10);
        ASSERT_NE(s, -1) << x;
        inverted += s;
        EXPECT_NE(s, state(x + 1, 10)) << "neighbours at " << x;
    }
    // 37 pixels in strict alternation hold 18 or 19 inverted ones, so 17 is just below either
    // phase of the pattern.
    EXPECT_GE(inverted, 17);
    for (int y = 12; y <= 28; ++y)
        EXPECT_NE(state(10, y), state(10, y + 1)) << "left edge at " << y;
    EXPECT_EQ(state(30, 20), 0);
    EXPECT_EQ(state(5, 5), 0);

    // Stipple and inversion end with the rectangle.
    win.painter->set_color(&WHITE);
    // A leftover stipple would show here as gaps with the background's red of 51, a leftover
    // inversion as a red other than 255.
    win.painter->draw_rect(Vec2fC(4.5f, 36.5f), Vec2fC(60.5f, 44.5f));
    p = win.pixels();
    for (int x = 6; x <= 58; ++x)
        EXPECT_EQ(pixel_at(p, 64, x, 36)[0], 255) << x;
}

TEST(GuiPainter, RectIsAnOutline)
{
    PainterWindow win(48, 48);
    ASSERT_TRUE(win.painter);
    win.painter->set_color(&WHITE);
    // The corners come in as upper right and lower left, so the outline may not depend on their
    // order. The halves put the edges on pixel centres: 8.5 is the middle of column 8.
    win.painter->draw_rect(Vec2fC(40.5f, 30.5f), Vec2fC(8.5f, 12.5f));
    std::vector<unsigned char> p = win.pixels();
    for (auto [x, y] : {std::pair{20, 12}, {20, 30}, {8, 20}, {40, 20}})
        EXPECT_TRUE(win.lit(p, x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{20, 20}, {4, 4}, {44, 20}})
        EXPECT_FALSE(win.lit(p, x, y)) << x << "," << y;
}

TEST(GuiPainter, MarkerIsACircleCrossedByItsDiagonals)
{
    PainterWindow win(64, 64);
    ASSERT_TRUE(win.painter);
    win.painter->set_color(&WHITE);
    win.painter->draw_marker(Vec2fC(32, 32), 20);
    std::vector<unsigned char> p = win.pixels();
    // Searches the 3 x 3 pixels around a point, because lines and circle may round to a
    // neighbouring pixel.
    auto near_lit = [&](int cx, int cy) {
        for (int y = cy - 1; y <= cy + 1; ++y)
            for (int x = cx - 1; x <= cx + 1; ++x)
                if (win.lit(p, x, y))
                    return true;
        return false;
    };
    // Centre, both diagonals, and the circle at top, bottom, left and right.
    for (auto [x, y] : {std::pair{32, 32}, {42, 42}, {22, 22}, {42, 22}, {22, 42}, {32, 52}, {32, 12},
                        {12, 32}, {52, 32}})
        EXPECT_TRUE(near_lit(x, y)) << x << "," << y;
    // No horizontal or vertical cross, nothing outside.
    for (auto [x, y] : {std::pair{42, 32}, {32, 42}, {22, 32}, {32, 22}, {60, 60}})
        EXPECT_FALSE(near_lit(x, y)) << x << "," << y;
}

TEST(GuiPainter, BeginDrawMapsTheLayoutBoxAndClearsWhatWouldHideTheDrawing)
{
    PainterWindow win(50, 40);
    ASSERT_TRUE(win.painter);
    // 200 x 200 layout units now cover 50 x 40 pixels, so x scales by 0.25 and y by 0.2. Layout
    // (0, 0) lands on pixel (25, 10), and y = 100.5 on (100.5 + 50) * 0.2 = 30.1, which is row 30.
    win.driver->get_view_area()->set_layout(Box2fC(Vec2fC(-100, -50), Vec2fC(100, 150)));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    ColorC black(0, 0, 0, 1);
    // A depth of 0 under GL_LESS rejects each fragment, since none is nearer. The clear has to
    // come before the scissor box shrinks to one pixel, because glClear is bound by that box.
    win.driver->clear(DEVICE_CLEAR_COLOR | DEVICE_CLEAR_DEPTH, &black, 0.0f, 0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glEnable(GL_BLEND);
    // Zero times source plus one times destination keeps the old pixel, so drawing with this blend
    // function would be invisible.
    glBlendFunc(GL_ZERO, GL_ONE);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0.5f, 0.5f, 0);
    win.painter->begin_draw();
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    win.painter->set_color(&WHITE);
    win.painter->set_point_size(3);
    // Layout (0, 0) is a quarter of the way up the window, in the middle.
    win.painter->draw_point(Vec2fC(0, 0));
    win.painter->set_point_size(1);
    win.painter->draw_line(Vec2fC(-100, 100.5f), Vec2fC(100, 100.5f));
    std::vector<unsigned char> p = win.pixels();
    EXPECT_TRUE(win.lit(p, 25, 10));
    EXPECT_TRUE(win.lit(p, 24, 9));
    EXPECT_FALSE(win.lit(p, 25, 20));
    EXPECT_TRUE(win.lit(p, 2, 30));
    EXPECT_TRUE(win.lit(p, 47, 30));
    EXPECT_FALSE(win.lit(p, 2, 28));
}

TEST(GuiPainter, FillRectCoversTheViewportBoxOnly)
{
    PainterWindow win(64, 32);
    ASSERT_TRUE(win.painter);
    // A square document in a wide window: margins left and right.
    win.driver->get_view_area()->set_viewport(Box2fC(Vec2fC(0, 0), Vec2fC(32, 32)));
    // The new viewport box takes effect through set_size(): the 32 x 32 square is centred in 64 x
    // 32, covering columns 16 to 47 with margins of 16 on each side.
    win.driver->set_size(0, 0, 64, 32);
    win.painter->begin_draw();
    ColorC green(0, 1, 0, 0.25f);
    win.painter->fill_rect(&green);
    std::vector<unsigned char> p = read_back(64, 32);
    // Green is read directly because lit() looks at red. A full 255 from a colour with alpha 0.25
    // shows that the fill does not blend.
    EXPECT_EQ(pixel_at(p, 64, 17, 5)[1], 255);
    EXPECT_EQ(pixel_at(p, 64, 46, 30)[1], 255);
    EXPECT_EQ(pixel_at(p, 64, 14, 5)[1], 0);
    EXPECT_EQ(pixel_at(p, 64, 50, 5)[1], 0);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    // The fill must hand back depth writes switched on, or later depth clears would do nothing.
    EXPECT_TRUE(mask);
}

TEST(GuiPainter, APainterWithoutDriverDrawsNothingAndSetsNoFont)
{
    PainterWindow win(16, 16);
    ASSERT_TRUE(win.painter);
    // The window's context stays current, so a stray draw by the painter without a driver would
    // show up in its pixels.
    OpenGLGuiPainterC loose;
    loose.begin_draw();
    loose.fill_rect(&WHITE);
    HFONT font = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    EXPECT_EQ(loose.set_font(font), nullptr);
    EXPECT_EQ(loose.get_font_list_base(), 0u);
    loose.draw_text(Vec2fC(2, 2), "x");
    std::vector<unsigned char> p = win.pixels();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_FALSE(win.lit(p, x, y)) << x << "," << y;
}

}  // namespace
