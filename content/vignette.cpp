#include "content/vignette.h"

#include "content/picture_effects.h"
#include "content/show.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/vector2_parameter.h"
#include "plugins/extimage/render_state_param_group.h"
#include "plugins/images/png_importer.h"

using namespace pictures;

namespace {

constexpr int WIDTH = 128;
constexpr int HEIGHT = 96;

// Full light out to nearly half the way to the corners, then falling
// smoothly to the corners' share.
PaintedPictureS vignette()
{
    return paint(WIDTH, HEIGHT, 3, [](int x, int y, std::uint8_t* p) {
        const double dx = (x + 0.5) / WIDTH * 2.0 - 1.0;
        const double dy = (y + 0.5) / HEIGHT * 2.0 - 1.0;
        const double r = std::min(1.0, std::hypot(dx, dy) / std::sqrt(2.0));
        const double t = std::clamp((r - 0.45) / 0.55, 0.0, 1.0);
        const double light = 1.0 - (1.0 - VIGNETTE_CORNER) * t * t * (3.0 - 2.0 * t);
        for (int c = 0; c < 3; ++c)
            p[c] = byte_of(255.0 * light);
    });
}

}  // namespace

LayerC* add_vignette(ShowDocumentC& document, SceneC& main)
{
    FileHandleC* file = add_picture_file(document, new PngImporterC(), "vignette.png", write_png(vignette()));
    LayerC* layer = show::add_layer(&main, "Vignette", 0, SHOW_LENGTH);
    ExtImageEffectC* effect = add_picture(layer, "Vignette", file, SHOW_WIDTH / 2.0f, SHOW_HEIGHT / 2.0f, 0,
                                          SHOW_LENGTH);
    // The outer half texel lies past the frame's edge: the texture's clamp
    // blends it with black there, which would draw a dark rim.
    const float scale = static_cast<float>(SHOW_WIDTH) / (WIDTH - 1);
    set<Vector2ParameterC>(effect->transform_group()->get_param(ExtImageEffectC::SCALE), Vec2fC(scale, scale));
    RenderStateParamGroupC* render = effect->render_group();
    // The frame times the picture.
    set<IntParameterC>(named(render, "Blending"), ON);
    set<IntParameterC>(named(render, "Src Blend Factor"), SRC_ZERO);
    set<IntParameterC>(named(render, "Dst Blend Factor"), DST_SRC_COLOR);
    // It lies over the whole frame at no depth: what the layer draws after
    // it is tested against nothing.
    set<IntParameterC>(named(render, "Depth Test"), OFF);
    return layer;
}
