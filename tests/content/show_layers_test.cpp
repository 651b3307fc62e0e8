// Kinds and layers seen at moments of the show's clock: the harbour flag's
// shape changing through its morph, the skyline drawn under "Override
// State", the vignette darkening the corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "content/harbour_flag.h"
#include "content/krt_show.h"
#include "content/skyline_show.h"
#include "content/vignette.h"
#include "engine/animation/geometry/tsg_morph_kiro_controller.h"
#include "engine/animation/tsg_float_key_track.h"
#include "engine/animation/tsg_quat_key_track.h"
#include "engine/animation/tsg_quaternion_kiro_controller.h"
#include "player/sdk/int_parameter.h"
#include "plugins/extimage/ext_image_effect.h"
#include "plugins/extimage/image_attributes_param_group.h"
#include "tests/content/show_frame_player.h"

namespace {

using ShowLayersTest = ShowDocumentTest;

int count(const std::vector<bool>& mask) { return static_cast<int>(std::count(mask.begin(), mask.end(), true)); }

int differing(const std::vector<bool>& a, const std::vector<bool>& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

// The share of the mask's pixels at which `drawn` is `under` times the
// colour, channel by channel, within rounding.
double multiplied_share(const std::vector<bool>& mask, const std::vector<unsigned char>& drawn,
                        const std::vector<unsigned char>& under, const TsgColorRGB& colour)
{
    const float factor[3] = {colour.r, colour.g, colour.b};
    int matching = 0;
    for (int y = 0; y < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            if (!mask[static_cast<std::size_t>(y) * SHOW_WIDTH + x])
                continue;
            const unsigned char* d = device_test::pixel_at(drawn, SHOW_WIDTH, x, y);
            const unsigned char* u = device_test::pixel_at(under, SHOW_WIDTH, x, y);
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && std::abs(d[c] - u[c] * factor[c]) <= 3.0f;
            matching += same ? 1 : 0;
        }
    }
    const int n = count(mask);
    return n == 0 ? 0.0 : static_cast<double>(matching) / n;
}

// Where two frames differ clearly: one flag per pixel.
std::vector<bool> changed_pixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    std::vector<bool> mask(a.size() / 4, false);
    for (std::size_t i = 0; i < mask.size() && 4 * i + 2 < b.size(); ++i) {
        const int d = std::abs(a[4 * i] - b[4 * i]) + std::abs(a[4 * i + 1] - b[4 * i + 1]) +
                      std::abs(a[4 * i + 2] - b[4 * i + 2]);
        mask[i] = d > 24;
    }
    return mask;
}

// The summed channels of a square of the frame, `size` pixels from (x, y).
long light_in(const std::vector<unsigned char>& frame, int x0, int y0, int size)
{
    long sum = 0;
    for (int y = y0; y < y0 + size; ++y) {
        for (int x = x0; x < x0 + size; ++x) {
            const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
            sum += p[0] + p[1] + p[2];
        }
    }
    return sum;
}

// The first controller of the kind on the harbour's object of the name.
template <class Controller>
Controller* harbour_controller(ShowFramePlayerC& player, const char* name)
{
    KrtPlayerEffectC* harbour = player.krt_effect(KRT_HARBOUR.layer);
    auto* scene = harbour ? dynamic_cast<KrtSceneImporterC*>(krt_scene_file(harbour)->get_importable()) : nullptr;
    TsgObject* object = scene && scene->get_root()->Get() ? scene->get_root()->Get()->FindByName(name) : nullptr;
    for (TsgController* c = object ? object->GetFirstController() : nullptr; c; c = c->GetNext()) {
        if (auto* found = TsgObject::CastTo<Controller>(c))
            return found;
    }
    return nullptr;
}

// The kinds that key an engine track of their own do it when the scene is
// built, and the document's load keeps those keys: they count the show's
// ticks, so that the wind's second key lands a second into the shot and
// the boat's first roll half a second in.
TEST_F(ShowLayersTest, TheScenesOwnTracksCountTheShowsTicks)
{
    auto* wind = harbour_controller<TsgMorphKiroController>(m_oPlayer, "Flag");
    ASSERT_TRUE(wind && wind->GetTrack() && wind->GetTrack()->GetKeyCount() > 1);
    EXPECT_EQ(wind->GetTrack()->GetKey(1)->GetTime(), seconds(1));
    auto* roll = harbour_controller<TsgQuaternionKiroController>(m_oPlayer, "Boat");
    ASSERT_TRUE(roll && roll->GetTrack() && roll->GetTrack()->GetKeyCount() > 1);
    EXPECT_EQ(roll->GetTrack()->GetKey(1)->GetTime(), seconds(0.5));
}

// Hanging by its pole and streaming out, the flag covers different pixels
// of the same wide shot; with its morph switched off it keeps one shape,
// so the difference is the morph's and not the camera's.
TEST_F(ShowLayersTest, TheFlagsShapeFollowsTheWind)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* harbour = m_oPlayer.krt_effect(KRT_HARBOUR.layer);
    ASSERT_NE(harbour, nullptr);
    auto* wind = harbour_controller<TsgMorphKiroController>(m_oPlayer, "Flag");
    ASSERT_NE(wind, nullptr);
    const int limp = seconds(show::FLAG_LIMP_AT);
    const int streaming = seconds(show::FLAG_STREAMING_AT);
    const std::vector<bool> hanging = subject_mask(m_oPlayer, harbour, "Flag", limp);
    const std::vector<bool> flying = subject_mask(m_oPlayer, harbour, "Flag", streaming);
    EXPECT_GT(count(hanging), 150);
    EXPECT_GT(count(flying), 150);
    EXPECT_GT(differing(hanging, flying), count(flying) / 2);

    wind->SetFlag(0);
    const std::vector<bool> still_first = subject_mask(m_oPlayer, harbour, "Flag", limp);
    const std::vector<bool> still_next = subject_mask(m_oPlayer, harbour, "Flag", streaming);
    wind->SetFlag(1);
    EXPECT_GT(count(still_first), 150);
    EXPECT_LT(differing(still_first, still_next), count(still_first) / 10);
}

}  // namespace

// Under "Override State" the skyline's meshes draw with what GL holds: no
// lights and no blending of the scene's own, but the vignette's multiply
// before them, so each pixel of the silhouette is the sunset behind it
// times the shapes' colour. With the setting off the layer applies the
// scene's default states and paints the colour flat instead.
TEST_F(ShowLayersTest, TheSkylineMultipliesIntoTheSunsetUnderOverride)
{
    ASSERT_TRUE(m_oPlayer.open());
    auto* skyline = m_oPlayer.krt_effect(KRT_SKYLINE.layer);
    ASSERT_NE(skyline, nullptr);
    FileHandleC* file = krt_scene_file(skyline);
    ASSERT_NE(file, nullptr);
    auto* override_state =
        static_cast<IntParameterC*>(skyline->attributes_group()->get_param(KrtAttributesParamGroupC::OVERRIDE_STATE));
    const int time = seconds(2);
    const std::vector<unsigned char> without = frame_without(m_oPlayer, skyline, file, time);
    const std::vector<unsigned char> with = m_oPlayer.frame(time);
    const std::vector<bool> silhouette = changed_pixels(with, without);
    EXPECT_GT(count(silhouette), 8000);
    EXPECT_GT(multiplied_share(silhouette, with, without, SKYLINE_COLOUR), 0.95);

    const int off = 0;
    const int on = 1;
    override_state->set_value(0, &off);
    const std::vector<unsigned char> applied = m_oPlayer.frame(time);
    override_state->set_value(0, &on);
    const std::vector<bool> flat = changed_pixels(applied, without);
    EXPECT_GT(count(flat), 8000);
    EXPECT_LT(multiplied_share(flat, applied, without, SKYLINE_COLOUR), 0.5);
}

// The vignette keeps the middle of the frame as it is and darkens its
// corners: against the same frame without its picture, at a moment the
// skyline is gone.
TEST_F(ShowLayersTest, TheVignetteDarkensTheCornersAgainstTheCentre)
{
    ASSERT_TRUE(m_oPlayer.open());
    auto* vignette = m_oPlayer.effect_in<ExtImageEffectC>("Vignette");
    ASSERT_NE(vignette, nullptr);
    auto* source =
        dynamic_cast<FileParameterC*>(vignette->attributes_group()->get_param(ImageAttributesParamGroupC::IMAGE_SOURCE));
    ASSERT_NE(source, nullptr);
    FileHandleC* file = nullptr;
    int local = 0;
    source->get_value(0, file, local);
    ASSERT_NE(file, nullptr);
    const int time = seconds(30);
    const std::vector<unsigned char> with = m_oPlayer.frame(time);
    vignette->link_main_file(0, nullptr);
    const std::vector<unsigned char> without = m_oPlayer.frame(time);
    vignette->link_main_file(0, file);
    constexpr int SIZE = 24;
    const int corners[4][2] = {
        {0, 0}, {SHOW_WIDTH - SIZE, 0}, {0, SHOW_HEIGHT - SIZE}, {SHOW_WIDTH - SIZE, SHOW_HEIGHT - SIZE}};
    for (const auto& c : corners) {
        const long lit = light_in(without, c[0], c[1], SIZE);
        ASSERT_GT(lit, 20L * SIZE * SIZE) << "corner " << c[0] << ", " << c[1] << " is black without the vignette";
        EXPECT_LT(static_cast<double>(light_in(with, c[0], c[1], SIZE)) / lit, VIGNETTE_CORNER + 0.15)
            << "corner " << c[0] << ", " << c[1];
    }
    const int cx = SHOW_WIDTH / 2 - SIZE / 2;
    const int cy = SHOW_HEIGHT / 2 - SIZE / 2;
    EXPECT_GT(static_cast<double>(light_in(with, cx, cy, SIZE)) / light_in(without, cx, cy, SIZE), 0.97);
}
