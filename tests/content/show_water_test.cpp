// The water of the mirror, the night sky and the buoys as the show draws
// it: what lies under its surface is hidden by it, and it reaches the
// horizon from every camera, so no edge of it shows in any frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/krt_effects_show.h"
#include "content/krt_mirror_show.h"
#include "content/krt_show.h"
#include "content/night_sky_show.h"
#include "engine/core/tsg_object.h"
#include "engine/render/tsg_render_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_spatial.h"
#include "plugins/krt/krt_scene_importer.h"
#include "tests/content/show_frame_player.h"

namespace {

// The one spatial of the effect's scene named `name`, or null.
TsgSpatial* scene_spatial(KrtPlayerEffectC* effect, const char* name)
{
    auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(effect)->get_importable());
    TsgNode* root = scene ? scene->get_root()->Get() : nullptr;
    return root ? TsgObject::CastTo<TsgSpatial>(root->FindByName(name)) : nullptr;
}

// The z-buffer state the scene's root carries, or null.
TsgZBufferState* root_depth(KrtPlayerEffectC* effect)
{
    auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(effect)->get_importable());
    TsgNode* root = scene ? scene->get_root()->Get() : nullptr;
    return root ? TsgObject::CastTo<TsgZBufferState>(root->GetRenderState(TsgRenderState::ZBUFFER).Get()) : nullptr;
}

int count(const std::vector<bool>& mask)
{
    int n = 0;
    for (bool on : mask)
        n += on ? 1 : 0;
    return n;
}

class ShowWaterTest : public ShowDocumentTest {};

// Each scene's water stands in front of something sunk under it, in the
// same pixels: the sunk thing changes nothing in the frame, though drawn
// without the depth test it would show.
TEST_F(ShowWaterTest, WhatLiesUnderTheWaterIsHiddenByIt)
{
    ASSERT_TRUE(m_oPlayer.open());
    const struct {
        const KrtShowPlaceS& place;
        double at;         // seconds of the shot
        const char* sunk;  // the mesh moved under the water
        float depth;       // how far, enough to take its top under
    } cases[] = {
        {KRT_MIRROR, 3.0, "Lamp", 5.0f},
        {KRT_NIGHT_SKY, 1.0, "Rock", 1.5f},
        // The float lies on its side in a node of its own.
        {KRT_BUOYS, 1.0, "Fender Lying", 1.5f},
    };
    for (const auto& c : cases) {
        KrtPlayerEffectC* effect = m_oPlayer.krt_effect(c.place.layer);
        ASSERT_NE(effect, nullptr) << c.place.layer;
        TsgSpatial* sunk = scene_spatial(effect, c.sunk);
        ASSERT_NE(sunk, nullptr) << c.sunk;
        const TsgVector3f kept = sunk->GetLocalTranslate();
        sunk->SetLocalTranslate({kept.x, kept.y - c.depth, kept.z});
        const int local = seconds(c.at);
        const int hidden = count(subject_mask(m_oPlayer, effect, c.sunk, local));
        TsgZBufferState* depth = root_depth(effect);
        if (depth)
            depth->SetEnabled(false);
        const int bare = count(subject_mask(m_oPlayer, effect, c.sunk, local));
        if (depth)
            depth->SetEnabled(true);
        sunk->SetLocalTranslate(kept);
        EXPECT_GT(bare, 150) << c.sunk << " under the water is in the frame of " << c.place.layer;
        EXPECT_LE(hidden, bare / 100) << c.sunk << " shows through the water of " << c.place.layer;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// From each camera the water's top row in a column lies on the horizon,
// the row of the eye's level: the camera's tilt and its field of view
// across the frame place it. Where something stands on the water the top
// row is another (the mirror's tower stands in a tenth of the columns);
// in four columns of five it is the horizon's.
TEST_F(ShowWaterTest, TheWaterReachesTheHorizonFromEveryCamera)
{
    ASSERT_TRUE(m_oPlayer.open());
    const struct {
        const KrtShowPlaceS& place;
        double at;        // seconds of the shot
        const char* water;
        float pitch;      // radians down
        float fov;        // degrees, across
    } cases[] = {
        {KRT_MIRROR, 0.5, "Sea Mirror", 0.2f, 55.0f},
        {KRT_MIRROR, 7.5, "Sea Mirror", 0.2f, 55.0f},
        {KRT_NIGHT_SKY, 1.0, NIGHT_WATER, -0.05f, 60.0f},
        {KRT_NIGHT_SKY, 5.0, NIGHT_WATER, -0.05f, 50.0f},
        {KRT_BUOYS, 1.0, "Water", 0.12f, 60.0f},
        {KRT_BUOYS, 5.0, "Water", 0.1f, 60.0f},
    };
    for (const auto& c : cases) {
        KrtPlayerEffectC* effect = m_oPlayer.krt_effect(c.place.layer);
        ASSERT_NE(effect, nullptr) << c.place.layer;
        // A haze standing on the horizon hides the far water in its own
        // colour: culled, the water shows where it ends.
        TsgSpatial* haze = scene_spatial(effect, "Horizon Haze");
        if (haze)
            haze->SetForceCull(true);
        const std::vector<bool> water = subject_mask(m_oPlayer, effect, c.water, seconds(c.at));
        if (haze)
            haze->SetForceCull(false);
        ASSERT_EQ(water.size(), static_cast<std::size_t>(SHOW_WIDTH) * SHOW_HEIGHT);
        const double half_height = std::tan(c.fov * 3.14159265358979 / 360.0) * SHOW_HEIGHT / SHOW_WIDTH;
        const double horizon = SHOW_HEIGHT / 2.0 * (1.0 + std::tan(c.pitch) / half_height);
        int on_horizon = 0;
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            int top = -1;
            for (int y = 0; y < SHOW_HEIGHT; ++y)
                top = water[static_cast<std::size_t>(y) * SHOW_WIDTH + x] ? y : top;
            on_horizon += std::abs(top - horizon) <= 3.0 ? 1 : 0;
        }
        EXPECT_GE(on_horizon, SHOW_WIDTH * 4 / 5)
            << c.place.layer << " at " << c.at << " s: horizon at row " << horizon;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The buoys' water shades smoothly from the near swells to the horizon
// from every camera: down any column of the water alone, nothing else of
// the scene drawn, no two neighbouring rows differ by more than a few
// levels (a band's edge stepped by 28).
TEST_F(ShowWaterTest, TheBuoysWaterHasNoBands)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_BUOYS.layer);
    ASSERT_NE(effect, nullptr);
    auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(effect)->get_importable());
    ASSERT_NE(scene, nullptr);
    TsgNode* root = scene->get_root()->Get();
    std::vector<TsgSpatial*> others;
    for (std::int32_t i = 0; i < root->GetQuantity(); ++i) {
        TsgSpatial* child = root->GetChild(i).Get();
        if (child && !child->FindByName("Water"))
            others.push_back(child);
    }
    // Seconds of the shot: front, side, high, front again.
    for (const double at : {1.0, 6.0, 10.0, 13.0}) {
        const int local = seconds(at);
        const std::vector<bool> water = subject_mask(m_oPlayer, effect, "Water", local);
        for (TsgSpatial* s : others)
            s->SetForceCull(true);
        const std::vector<unsigned char> frame = m_oPlayer.effect_frame(effect, local);
        for (TsgSpatial* s : others)
            s->SetForceCull(false);
        int rows = 0, steepest = 0;
        for (int x = 0; x < SHOW_WIDTH; x += 4) {
            for (int y = 0; y + 1 < SHOW_HEIGHT; ++y) {
                if (!water[static_cast<std::size_t>(y) * SHOW_WIDTH + x] ||
                    !water[static_cast<std::size_t>(y + 1) * SHOW_WIDTH + x])
                    continue;
                ++rows;
                const unsigned char* a = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
                const unsigned char* b = device_test::pixel_at(frame, SHOW_WIDTH, x, y + 1);
                for (int c = 0; c < 3; ++c)
                    steepest = std::max(steepest, std::abs(a[c] - b[c]));
            }
        }
        EXPECT_GT(rows, SHOW_WIDTH / 4 * 100) << "the water at " << at << " s";
        EXPECT_LE(steepest, 10) << "at " << at << " s";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The buoys' swell rolls in: half a second apart, from each camera, a good
// share of the water's pixels change though nothing stands on them.
TEST_F(ShowWaterTest, TheBuoysSwellRollsIn)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_BUOYS.layer);
    ASSERT_NE(effect, nullptr);
    for (const double at : {2.0, 6.0, 10.0}) {
        const std::vector<bool> water = subject_mask(m_oPlayer, effect, "Water", seconds(at));
        const MaskChangeS counts = changed_in_mask(m_oPlayer.effect_frame(effect, seconds(at)),
                                                   m_oPlayer.effect_frame(effect, seconds(at + 0.5)), water, 3);
        ASSERT_GT(counts.shown, SHOW_WIDTH * SHOW_HEIGHT / 4) << at << " s";
        EXPECT_GT(counts.changed, counts.shown / 5) << "the water's pixels that change from " << at << " s";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
