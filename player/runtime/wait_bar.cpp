#include "player/runtime/wait_bar.h"

#include <algorithm>
#include <cmath>

#include "player/sdk/box2f.h"
#include "player/sdk/color.h"
#include "player/sdk/graphics_driver.h"
#include "player/sdk/gui_painter.h"
#include "player/sdk/view_area.h"

namespace {

// The launcher's dialog colours: the face, its shadowed edge, the blocks.
const ColorC kFace(212 / 255.0f, 208 / 255.0f, 200 / 255.0f, 1.0f);
const ColorC kShadow(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1.0f);
const ColorC kBlock(10 / 255.0f, 36 / 255.0f, 106 / 255.0f, 1.0f);

// Of the viewport: the bar's width and height, in layout units per unit.
constexpr float kBarWidth = 0.5f;
constexpr float kBarHeight = 0.035f;
// The edge and the gap around and between blocks, in layout units.
constexpr float kEdge = 1.0f;
constexpr float kGap = 2.0f;

void fill(ViewAreaC* view, GuiPainterC* painter, const Box2fC& box, const ColorC& color)
{
    view->set_viewport(box);
    painter->fill_rect(&color);
}

}  // namespace

void draw_wait_bar(GraphicsDriverC* driver, int done, int total)
{
    if (!driver)
        return;
    auto* view = static_cast<ViewAreaC*>(driver->query_interface(SUPER_CLASS_VIEW_AREA));
    auto* painter = static_cast<GuiPainterC*>(driver->query_interface(SUPER_CLASS_GUI_PAINTER));
    if (!view || !painter || !view->get_viewport())
        return;
    const Box2fC kept = *view->get_viewport();
    const Vec2fC size = kept.size();
    if (!(size.x > 0.0f) || !(size.y > 0.0f) || !std::isfinite(size.x) || !std::isfinite(size.y))
        return;
    const Vec2fC middle = kept.min + size * 0.5f;
    const Vec2fC half(size.x * kBarWidth * 0.5f, std::max(size.y * kBarHeight * 0.5f, 3.0f * kEdge + kGap));
    const Box2fC outer(middle - half, middle + half);
    const Vec2fC edge(kEdge, kEdge);
    const Box2fC face(outer.min + edge, outer.max - edge);
    const Vec2fC gap(kGap, kGap);
    const Box2fC inner(face.min + gap, face.max - gap);

    painter->begin_draw();
    fill(view, painter, outer, kShadow);
    fill(view, painter, face, kFace);
    const float width = inner.max.x - inner.min.x;
    const float filled = total > 0 ? width * static_cast<float>(std::clamp(done, 0, total)) / total : 0.0f;
    const float end = inner.min.x + filled;
    // Blocks two thirds as wide as they are high, and never more than a
    // hundred of them, whatever the scene's shape; counted, not stepped
    // along, as a step can vanish beside a large coordinate.
    const float block = std::max({2.0f, (inner.max.y - inner.min.y) * 2.0f / 3.0f, width / 100.0f});
    const float count = filled / (block + kGap);
    const int blocks = count > 0.0f ? static_cast<int>(std::ceil(std::min(count, 101.0f))) : 0;
    for (int i = 0; i < blocks; ++i) {
        const float x = inner.min.x + static_cast<float>(i) * (block + kGap);
        fill(view, painter, Box2fC(Vec2fC(x, inner.min.y), Vec2fC(std::min(x + block, end), inner.max.y)), kBlock);
    }
    painter->end_draw();
    view->set_viewport(kept);
}
