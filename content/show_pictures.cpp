// The show's pictures: the sky's (the sun, its glow, a painted haze along
// the horizon, the moon the night scenes wear), the title card and the
// night falling over everything at the close. Times are ticks, keys count
// from the start of their effect.
#include "content/show_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "content/picture_effects.h"
#include "content/picture_writer.h"
#include "content/show.h"
#include "content/tiny_font.h"
#include "player/document/layer.h"
#include "player/sdk/active_range.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/color_parameter.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/param_list_group.h"
#include "player/sdk/vector2_parameter.h"
#include "plugins/extimage/blur_param_group.h"
#include "plugins/extimage/border_param_group.h"
#include "plugins/extimage/ext_image_effect.h"
#include "plugins/extimage/image_attributes_param_group.h"
#include "plugins/extimage/render_state_param_group.h"
#include "plugins/images/jpg_importer.h"
#include "plugins/images/png_importer.h"
#include "player/runtime/scene_image_importer.h"

using namespace show;
using namespace pictures;

namespace {

// When the sun has set behind the sea.
constexpr int SUN_SET = seconds(62);
// Where the sun stands across the sky while the title shows, over its path
// on the sea.
constexpr float SUN_X = 560;

// Blur parameters: the first of the Scale X and Scale Y blocks, and the
// offsets of a block's switch, frame count, start, end, step and alpha step
// with their types.
constexpr int BLUR_ENABLED = 0;
constexpr int BLUR_SCALE_X = 28;
constexpr int BLUR_SCALE_Y = 35;
enum BlurOffset { BLOCK_ON, BLOCK_FRAMES, BLOCK_START, BLOCK_END, BLOCK_STEP_TYPE, BLOCK_ALPHA_STEP, BLOCK_ALPHA_STEP_TYPE };
// A block's copies evenly apart, and fading evenly: the same every frame.
constexpr int STEP_LINEAR = 1;

// A warm glow fading out from its centre.
PaintedPictureS sun_glow()
{
    return paint(128, 128, 4, [](int x, int y, std::uint8_t* p) {
        const double d = std::min(1.0, std::hypot(x - 63.5, y - 63.5) / 64.0);
        const double fall = (1.0 - d) * (1.0 - d);
        p[0] = 255;
        p[1] = byte_of(170 + 70 * fall);
        p[2] = byte_of(90 + 80 * fall * fall);
        p[3] = byte_of(255 * fall);
    });
}

// The sun's disc, warm and flat, transparent around it.
PaintedPictureS sun_disc()
{
    return paint(64, 64, 4, [](int x, int y, std::uint8_t* p) {
        const double d = std::hypot(x - 31.5, y - 31.5);
        p[0] = 255;
        p[1] = byte_of(199 + 0.5 * (28 - d));
        p[2] = byte_of(89 + 1.5 * (28 - d));
        p[3] = byte_of((30.5 - d) * 128);  // soft edge two pixels wide
    });
}

// 0 at `from`, 1 at `to`, easing in and out between them.
double smooth_step(double from, double to, double x)
{
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A glint of the sun on the water: a flat spark, soft all round.
PaintedPictureS glint()
{
    return paint(32, 16, 4, [](int x, int y, std::uint8_t* p) {
        const double dx = (x - 15.5) / 16.0;
        const double dy = (y - 7.5) / 8.0;
        const double r2 = dx * dx + dy * dy;
        const double fall = std::max(0.0, 1.0 - r2) * std::exp(-2.5 * r2);
        p[0] = 255;
        p[1] = 236;
        p[2] = 176;
        p[3] = byte_of(200 * fall);
    });
}

// A wave's crest catching the sky: a thin streak, fading out at its ends.
PaintedPictureS wave_crest()
{
    return paint(128, 8, 4, [](int x, int y, std::uint8_t* p) {
        const double along = std::sin(3.14159265 * (x + 0.5) / 128.0);
        const double dy = (y - 3.5) / 4.0;
        const double across = std::max(0.0, 1.0 - dy * dy);
        p[0] = 90;
        p[1] = 140;
        p[2] = 165;
        p[3] = byte_of(220 * along * across * across);
    });
}

// The sun's path on the sea, seen from the shore: narrow at the horizon
// (the top), widening towards the viewer, broken into soft ripples and
// fading out at both ends.
PaintedPictureS sun_path()
{
    return paint(64, 64, 4, [](int x, int y, std::uint8_t* p) {
        const double t = (y + 0.5) / 64.0;  // 0 at the horizon, 1 nearest
        const double half = 0.12 + 0.3 * t;
        const double dx = (x + 0.5) / 64.0 - 0.5 + 0.03 * std::sin(t * 23.0);
        const double across = std::exp(-2.5 * (dx / half) * (dx / half));
        const double ripple = 0.7 + 0.3 * std::sin(t * 48.0);
        const double ends = smooth_step(0.0, 0.2, t) * (1.0 - smooth_step(0.65, 1.0, t));
        p[0] = 255;
        p[1] = 224;
        p[2] = 150;
        p[3] = byte_of(235 * across * ripple * ends);
    });
}

// The night's colour over the whole frame; the fill's alpha lets it in.
// Large enough that its clamped border blurs only the outermost pixels.
PaintedPictureS night()
{
    return paint(SHOW_WIDTH / 5, SHOW_HEIGHT / 5, 3, [](int, int, std::uint8_t* p) {
        p[0] = 5;
        p[1] = 5;
        p[2] = 15;
    });
}

// The title in light grey on a dark plate.
PaintedPictureS title_card()
{
    PaintedPictureS card = paint(256, 64, 1, [](int, int y, std::uint8_t* p) { p[0] = byte_of(14 + y * 0.4); });
    const char* text = "Dusk over Tide";
    const int scale = 3;
    const int left = (256 - tiny_font_text_width(text) * scale) / 2;
    tiny_font_draw(text, left, (64 - TINY_FONT_HEIGHT * scale) / 2, scale,
                   [&](int x, int y) { card.pixels[size_t(y) * 256 + x] = 232; });
    return card;
}

// Streaks of evening cloud in a violet-to-orange sky: the 3D scenes' water
// wears it.
void evening_sky(int x, int y, std::uint8_t* p)
{
    const double t = y / 127.0;  // 0 on top, 1 at the horizon
    const double streak = std::max(0.0, std::sin(x * 0.045 + y * 0.21) * std::sin(y * 0.13 + 1.0));
    p[0] = byte_of(70 + 175 * t + 40 * streak);
    p[1] = byte_of(30 + 95 * t + 30 * streak);
    p[2] = byte_of(95 - 40 * t + 25 * streak);
}

PaintedPictureS painted_haze() { return paint(256, 128, 3, evening_sky); }

// The same streaks standing on the horizon as a veil: they thin out to
// nothing upwards, so the sky shows through with no edge between them.
PaintedPictureS horizon_haze()
{
    return paint(256, 128, 4, [](int x, int y, std::uint8_t* p) {
        evening_sky(x, y, p);
        const double streak = std::max(0.0, std::sin(x * 0.045 + y * 0.21) * std::sin(y * 0.13 + 1.0));
        p[3] = byte_of(255 * smooth_step(0.0, 0.85, y / 127.0) * (0.6 + 0.4 * streak));
    });
}

// The sides of the sky's gradients: a texel stays under seven rows of the
// frame, and the filter blends them smoothly.
constexpr int GRADIENT_SIDE = 128;

// The night's blue, whole over the upper part and thinning smoothly to
// nothing at the bottom: the night coming down the sky has no edge.
PaintedPictureS night_veil()
{
    return paint(GRADIENT_SIDE, GRADIENT_SIDE, 4, [](int, int y, std::uint8_t* p) {
        p[0] = byte_of(255.0 * NIGHT_BLUE.r);
        p[1] = byte_of(255.0 * NIGHT_BLUE.g);
        p[2] = byte_of(255.0 * NIGHT_BLUE.b);
        p[3] = byte_of(255 * (1.0 - smooth_step(0.7, 1.0, y / (GRADIENT_SIDE - 1.0))));
    });
}

// The afterglow over the horizon: orange at its foot, rose and thinning to
// nothing upwards.
PaintedPictureS afterglow()
{
    return paint(GRADIENT_SIDE, GRADIENT_SIDE, 4, [](int, int y, std::uint8_t* p) {
        const double t = y / (GRADIENT_SIDE - 1.0);  // 0 on top, 1 at the horizon
        p[0] = byte_of(215 + 27 * t);
        p[1] = byte_of(90 + 38 * t);
        p[2] = byte_of(100 - 36 * t);
        p[3] = byte_of(255 * smooth_step(0.0, 1.0, t));
    });
}

// A grey moon with a few darker seas, transparent around its disc.
PaintedPictureS moon()
{
    struct Sea {
        double x, y, r, shade;
    };
    static const Sea SEAS[] = {{24, 22, 7, 40}, {40, 30, 9, 30}, {30, 42, 5, 45}, {44, 46, 4, 25}};
    return paint(64, 64, 2, [](int x, int y, std::uint8_t* p) {
        const double d = std::hypot(x - 31.5, y - 31.5);
        double grey = 225 - d * 0.8;
        for (const Sea& sea : SEAS)
            if (std::hypot(x - sea.x, y - sea.y) < sea.r)
                grey -= sea.shade;
        p[0] = byte_of(grey);
        p[1] = byte_of((28.5 - d) * 128);  // soft edge one pixel wide
    });
}

template <typename Value>
struct KeyS {
    int time;
    Value value;
};

// Keys of any kind of parameter; with REPEAT the key span plays over and over.
template <typename Param, typename Value>
void keys(ParameterI* param, std::initializer_list<KeyS<Value>> list, AfterKeys after = AfterKeys::HOLD)
{
    auto* p = dynamic_cast<Param*>(param);
    if (!p)
        return;
    p->add_flags(ParameterI::FLAG_ANIMATED);
    for (const KeyS<Value>& key : list)
        p->set_value(key.time, &key.value);
    if (after == AfterKeys::REPEAT) {
        AnimControllerC* track = p->get_controller();
        track->set_end_ort(AnimControllerC::MODE_REPEAT);
        track->prepare();
    }
}

void blend(ExtImageEffectC* effect, int dst_factor)
{
    RenderStateParamGroupC* render = effect->render_group();
    set<IntParameterC>(named(render, "Blending"), ON);
    set<IntParameterC>(named(render, "Src Blend Factor"), SRC_ALPHA);
    set<IntParameterC>(named(render, "Dst Blend Factor"), dst_factor);
}

// A picture that lies at no depth: it leaves the depth buffer to the 3D
// scenes drawn after it, and what it covers is tested against nothing.
void flat(ExtImageEffectC* effect) { set<IntParameterC>(named(effect->render_group(), "Depth Test"), OFF); }

ParameterI* fill(ExtImageEffectC* effect)
{
    return effect->attributes_group()->get_param(ImageAttributesParamGroupC::FILL_COLOR);
}

ParameterI* transform(ExtImageEffectC* effect, int which) { return effect->transform_group()->get_param(which); }

// The layer, on over its whole range, is off over the span.
void switch_off(LayerC* layer, TickSpanS off)
{
    ActiveRangeC* range = layer->get_active_range();
    range->add_key(off.from);
    range->add_key(off.to);
    range->sort_keys();
}

// The picture goes down the sky along the sun's path, from high on the
// right to below the horizon when it has set.
void follow_the_sun(ExtImageEffectC* effect)
{
    keys<Vector2ParameterC, Vec2fC>(transform(effect, ExtImageEffectC::POSITION), {{0, {SUN_X, 480}},
                                                                                   {seconds(20), {520, 420}},
                                                                                   {seconds(40), {470, 290}},
                                                                                   {seconds(56), {440, 170}},
                                                                                   {SUN_SET, {430, 120}}});
}

// The title card fades in over the sky, its frame fading in with it,
// and is gone by the cut to the harbour.
void add_title(SceneC& main, FileHandleC* file)
{
    LayerC* layer = add_layer(&main, "Title", 0, TITLE_END);
    ExtImageEffectC* title = add_picture(layer, "Title", file, 400, 360, 0, TITLE_END);
    blend(title, DST_ONE_MINUS_SRC_ALPHA);
    // It grows in at even paces, the slower one last, and then holds still:
    // a card creeping in size moves its hard edges a pixel at a time, and
    // its frame, a few pixels and a fraction wide, turns a pixel wider and
    // back.
    ParameterI* scale = transform(title, ExtImageEffectC::SCALE);
    keys<Vector2ParameterC, Vec2fC>(scale, {{0, {1.6f, 1.6f}},
                                            {seconds(1.25), {2.2f, 2.2f}},
                                            {seconds(2), {2.4f, 2.4f}},
                                            {TITLE_END, {2.4f, 2.4f}}});
    if (AnimControllerC* track = scale->get_controller()) {
        for (int k = 0; k < track->get_key_count(); ++k)
            track->get_key(k)->set_flags(AnimKeyC::FLAG_LINEAR);
        track->prepare();
    }
    keys<ColorParameterC, ColorC>(fill(title), {{0, {1, 1, 1, 0}},
                                                {seconds(1.5), {1, 0.95f, 0.85f, 0.9f}},
                                                {seconds(4.5), {1, 0.95f, 0.85f, 0.9f}},
                                                {TITLE_END, {1, 1, 1, 0}}});
    BorderParamGroupC* border = title->border_group();
    keys<IntParameterC, int>(border->get_param(BorderParamGroupC::BORDER),
                             {{beats(1), 0}, {beats(2), 1}, {beats(12), 0}});
    // The frame lies under the whole card: it fades in and out with the
    // card, or it would stay behind it as an orange plate.
    keys<ColorParameterC, ColorC>(border->get_param(BorderParamGroupC::COLOR),
                                  {{beats(2), {0.85f, 0.45f, 0.25f, 0.0f}},
                                   {beats(4), {0.85f, 0.45f, 0.25f, 1.0f}},
                                   {seconds(4.5), {0.85f, 0.45f, 0.25f, 1.0f}},
                                   {TITLE_END, {0.85f, 0.45f, 0.25f, 0.0f}}});
    // A whole number of texels wide, its width could only step: it keeps
    // one width and comes in by its colour alone.
    set<IntParameterC>(border->get_param(BorderParamGroupC::SIZE), 3);
}

// The sun's glow follows the sun down, breathing on the beat; once the sun
// touches the haze it stops adding light and only veils. It is off over
// the span `off`.
void add_sun_glow(SceneC& main, FileHandleC* file, TickSpanS off)
{
    LayerC* layer = add_layer(&main, "Sun Glow", 0, seconds(56));
    switch_off(layer, off);
    ExtImageEffectC* glow = add_picture(layer, "Glow", file, SUN_X, 480, 0, seconds(56));
    blend(glow, DST_ONE);
    flat(glow);
    keys<IntParameterC, int>(named(glow->render_group(), "Dst Blend Factor"),
                             {{0, DST_ONE}, {seconds(44), DST_ONE_MINUS_SRC_ALPHA}});
    follow_the_sun(glow);
    set<Vector2ParameterC>(transform(glow, ExtImageEffectC::SCALE), Vec2fC(2.2f, 2.2f));
    keys<ColorParameterC, ColorC>(fill(glow), {{0, {1, 0.9f, 0.7f, 0.8f}},
                                               {seconds(40), {1, 0.6f, 0.4f, 0.6f}},
                                               {seconds(54), {1, 0.5f, 0.3f, 0}}});
    BlurParamGroupC* blur = glow->blur_group();
    set<IntParameterC>(blur->get_param(BLUR_ENABLED), ON);
    for (int block : {BLUR_SCALE_X, BLUR_SCALE_Y}) {
        set<IntParameterC>(blur->get_param(block + BLOCK_ON), ON);
        set<IntParameterC>(blur->get_param(block + BLOCK_FRAMES), 3);
        set<IntParameterC>(blur->get_param(block + BLOCK_STEP_TYPE), STEP_LINEAR);
        set<IntParameterC>(blur->get_param(block + BLOCK_ALPHA_STEP_TYPE), STEP_LINEAR);
        set<FloatParameterC>(blur->get_param(block + BLOCK_ALPHA_STEP), 0.2f);
        keys<FloatParameterC, float>(blur->get_param(block + BLOCK_END),
                                     {{0, 1.2f}, {beats(0.5), 1.7f}, {beats(1), 1.2f}}, AfterKeys::REPEAT);
    }
}

// A painted haze along the horizon, drifting, gone when the night comes.
void add_haze(SceneC& main, FileHandleC* file)
{
    LayerC* layer = add_layer(&main, "Painted Haze", 0, seconds(42));
    // Its foot stands on the sea's picture's top edge, the horizon.
    ExtImageEffectC* haze = add_picture(layer, "Haze", file, 420, 238, 0, seconds(42));
    blend(haze, DST_ONE_MINUS_SRC_ALPHA);
    flat(haze);
    keys<Vector2ParameterC, Vec2fC>(transform(haze, ExtImageEffectC::POSITION),
                                    {{0, {420, 238}}, {seconds(42), {370, 238}}});
    set<Vector2ParameterC>(transform(haze, ExtImageEffectC::SCALE), Vec2fC(3.4f, 0.9f));
    keys<ColorParameterC, ColorC>(fill(haze), {{0, {1, 1, 1, 0}},
                                               {seconds(3), {1, 1, 1, 0.45f}},
                                               {seconds(24), {1, 0.9f, 0.9f, 0.4f}},
                                               {seconds(42), {0.5f, 0.5f, 0.7f, 0}}});
}

// The sun sets behind the sea, growing as it goes down; off over `off`.
void add_sun(SceneC& main, FileHandleC* file, TickSpanS off)
{
    LayerC* layer = add_layer(&main, "Sun", 0, SUN_SET);
    switch_off(layer, off);
    ExtImageEffectC* setting = add_picture(layer, "Sun", file, SUN_X, 480, 0, SUN_SET);
    blend(setting, DST_ONE_MINUS_SRC_ALPHA);
    flat(setting);
    follow_the_sun(setting);
    keys<Vector2ParameterC, Vec2fC>(transform(setting, ExtImageEffectC::SCALE),
                                    {{0, {1.5f, 1.5f}}, {seconds(56), {1.9f, 1.9f}}});
}

// A gradient over the whole of a nested scene, which shows it with its
// layout kept: the scene's own colour is never painted.
void add_gradient(SceneC* scene, const char* name, FileHandleC* file)
{
    LayerC* layer = add_layer(scene, name, 0, scene->get_length());
    const float w = static_cast<float>(scene->get_width());
    const float h = static_cast<float>(scene->get_height());
    ExtImageEffectC* picture = add_picture(layer, name, file, w / 2.0f, h / 2.0f, 0, scene->get_length());
    blend(picture, DST_ONE_MINUS_SRC_ALPHA);
    flat(picture);
    // A little wider than the scene: the picture's blurred sides fall
    // outside the scene's box, which clips them.
    set<Vector2ParameterC>(transform(picture, ExtImageEffectC::SCALE), Vec2fC(1.02f * w / GRADIENT_SIDE, h / GRADIENT_SIDE));
}

// The night falls over the whole frame, the last of the music in the dark.
void add_night_fall(SceneC& main, FileHandleC* file)
{
    const int start = SHOW_LENGTH - NIGHT_FALL;
    LayerC* layer = add_layer(&main, "Night Fall", start, SHOW_LENGTH);
    ExtImageEffectC* fall = add_picture(layer, "Night", file, SHOW_WIDTH / 2.0f, SHOW_HEIGHT / 2.0f, 0, NIGHT_FALL);
    blend(fall, DST_ONE_MINUS_SRC_ALPHA);
    flat(fall);
    set<Vector2ParameterC>(transform(fall, ExtImageEffectC::SCALE), Vec2fC(5.0f, 5.0f));
    // Whole before the music's last second.
    keys<ColorParameterC, ColorC>(fill(fall), {{0, {1, 1, 1, 0}}, {NIGHT_FALL - seconds(1), {1, 1, 1, 1}}});
}

}  // namespace

ShowPicturesS add_show_picture_files(ShowDocumentC& document)
{
    ShowPicturesS files;
    files.title = add_picture_file(document, new JpgImporterC(), "title.jpg", write_jpeg(title_card(), false));
    files.glow = add_picture_file(document, new PngImporterC(), GLOW_PICTURE, write_png(sun_glow()));
    files.haze = add_picture_file(document, new JpgImporterC(), "haze.jpg", write_jpeg(painted_haze(), true));
    files.sun = add_picture_file(document, new PngImporterC(), SUN_PICTURE, write_png(sun_disc()));
    files.moon = add_picture_file(document, new JpgImporterC(), MOON_PICTURE, write_jp2(moon()));
    files.night = add_picture_file(document, new PngImporterC(), "night.png", write_png(night()));
    files.night_veil = add_picture_file(document, new PngImporterC(), "night_veil.png", write_png(night_veil()));
    files.afterglow = add_picture_file(document, new PngImporterC(), "afterglow.png", write_png(afterglow()));
    files.horizon_haze =
        add_picture_file(document, new PngImporterC(), "horizon_haze.png", write_png(horizon_haze()));
    files.glint = add_picture_file(document, new PngImporterC(), "glint.png", write_png(glint()));
    files.wave = add_picture_file(document, new PngImporterC(), "wave.png", write_png(wave_crest()));
    files.sun_path = add_picture_file(document, new PngImporterC(), "sun_path.png", write_png(sun_path()));
    return files;
}

void add_sky_gradients(SceneC* night_sky, SceneC* haze, const ShowPicturesS& files)
{
    add_gradient(night_sky, "Night Veil", files.night_veil);
    add_gradient(haze, "Afterglow", files.afterglow);
}

void add_front_pictures(SceneC& main, const ShowPicturesS& files)
{
    add_night_fall(main, files.night);
    add_title(main, files.title);
}

void add_horizon_haze(SceneC& main, const ShowPicturesS& files) { add_haze(main, files.horizon_haze); }

void add_sky_pictures(SceneC& main, const ShowPicturesS& files, TickSpanS sun_off, TickSpanS glow_off)
{
    add_sun_glow(main, files.glow, glow_off);
    add_sun(main, files.sun, sun_off);
}

void add_sun_path(ShowDocumentC& document, SceneC& main, FileHandleC* sun, const ShowPicturesS& files)
{
    // The sun's own scene paints its path on black, which adds nothing.
    SceneC* scene = scene_of(sun);
    const float w = static_cast<float>(scene->get_width());
    const float h = static_cast<float>(scene->get_height());
    LayerC* own = add_layer(scene, "Path", 0, scene->get_length());
    ExtImageEffectC* painted = add_picture(own, "Path", files.sun_path, w / 2.0f, h / 2.0f, 0, scene->get_length());
    blend(painted, DST_ONE_MINUS_SRC_ALPHA);
    flat(painted);
    set<Vector2ParameterC>(transform(painted, ExtImageEffectC::SCALE), Vec2fC(w / 64.0f, h / 64.0f));

    // The scene drawn into a texture and laid on the water under the sun,
    // from the horizon towards the shore.
    auto* image = new SceneImageImporterC();
    image->set_linked_file(sun);
    FileHandleC* file = document.files.add_importable(image, 0);
    LayerC* layer = add_layer(&main, "Sun Path", 0, seconds(6));
    ExtImageEffectC* path = add_picture(layer, "Sun Path", file, SUN_X, 100, 0, seconds(6));
    blend(path, DST_ONE);
    set<Vector2ParameterC>(transform(path, ExtImageEffectC::SCALE), Vec2fC(150.0f / w, 160.0f / h));
}

void add_sea_pictures(SceneC* sea, const ShowPicturesS& files)
{
    // The glints sparkle on the sun's path, every second one half a beat
    // late; they come in softly after the title's first beats.
    const int glitter_start = seconds(2);
    LayerC* glitter = add_layer(sea, "Glitter", glitter_start, SHOW_LENGTH);
    const float glints[][2] = {{548, 162}, {584, 140}, {532, 114}, {600, 88}, {552, 58}};
    for (int i = 0; i < 5; ++i) {
        const int start = (i % 2) * beats(0.5);
        ExtImageEffectC* g = add_picture(glitter, "Glint", files.glint, glints[i][0], glints[i][1], start,
                                         SHOW_LENGTH - glitter_start);
        blend(g, DST_ONE);
        flat(g);
        keys<Vector2ParameterC, Vec2fC>(transform(g, ExtImageEffectC::SCALE),
                                        {{0, {1.8f, 1.0f}}, {beats(0.5), {0.9f, 0.8f}}, {beats(1), {1.8f, 1.0f}}},
                                        AfterKeys::REPEAT);
        keys<ColorParameterC, ColorC>(fill(g), {{0, {1, 1, 1, 0}}, {seconds(1) - start, {1, 1, 1, 0.7f}}});
    }

    // Crests rolling by, the nearer the faster.
    LayerC* waves = add_layer(sea, "Waves", 0, SHOW_LENGTH);
    const struct {
        float y;
        int period;
        int delay;
    } rows[] = {
        {150, seconds(12), 0}, {105, seconds(9), seconds(3)}, {55, seconds(7), seconds(1)}, {20, seconds(5), 0}};
    for (const auto& row : rows) {
        ExtImageEffectC* w = add_picture(waves, "Wave", files.wave, -140, row.y, row.delay, SHOW_LENGTH);
        blend(w, DST_ONE_MINUS_SRC_ALPHA);
        flat(w);
        set<Vector2ParameterC>(transform(w, ExtImageEffectC::SCALE), Vec2fC(1.9f, 1.2f));
        keys<Vector2ParameterC, Vec2fC>(transform(w, ExtImageEffectC::POSITION),
                                        {{0, {-140, row.y}}, {row.period, {940, row.y}}}, AfterKeys::REPEAT);
    }
}
