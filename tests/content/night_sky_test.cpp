// The night sky scene: its stars stay in the sky above the water's horizon
// from every camera and the glitter on the water below it, and the stars'
// twinkle, one pair track on the billboards' size, shows in the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/krt_effects_show.h"
#include "engine/animation/tsg_vector2_kiro_controller.h"
#include "engine/effects/tsg_effect_billboard.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "plugins/krt/krt_scene_importer.h"
#include "tests/content/show_frame_player.h"

namespace {

class NightSkyTest : public ShowDocumentTest {
protected:
    KrtPlayerEffectC* open_sky()
    {
        if (!m_oPlayer.open())
            return nullptr;
        return m_oPlayer.krt_effect(KRT_NIGHT_SKY.layer);
    }

    static TsgNode* root_of(KrtPlayerEffectC* effect)
    {
        auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(effect)->get_importable());
        return scene ? scene->get_root()->Get() : nullptr;
    }

    template <class T>
    T* find(KrtPlayerEffectC* effect, const char* name)
    {
        TsgNode* root = root_of(effect);
        return root ? TsgObject::CastTo<T>(root->FindByName(name)) : nullptr;
    }

    // Where the water alone is drawn, nothing in front of it: its whole
    // outline up to the horizon.
    std::vector<bool> water_alone(KrtPlayerEffectC* effect, int local)
    {
        TsgNode* root = root_of(effect);
        std::vector<TsgSpatial*> others;
        for (std::int32_t i = 0; root && i < root->GetQuantity(); ++i) {
            TsgSpatial* child = root->GetChild(i).Get();
            if (child && child->GetName() && std::string(child->GetName()) != NIGHT_WATER &&
                !TsgObject::CastTo<TsgCameraNode>(child) && !child->IsForceCulled())
                others.push_back(child);
        }
        for (TsgSpatial* s : others)
            s->SetForceCull(true);
        std::vector<bool> mask = subject_mask(m_oPlayer, effect, NIGHT_WATER, local);
        for (TsgSpatial* s : others)
            s->SetForceCull(false);
        return mask;
    }
};

// At moments of both cameras: the water reaches every column, so the
// frame's sea is the scene's own; no pixel of a star or of the wind lies
// on or under the water's top row in its column, and no pixel of the
// glitter above it.
TEST_F(NightSkyTest, StarsStayInTheSkyAndTheGlitterOnTheWater)
{
    KrtPlayerEffectC* effect = open_sky();
    ASSERT_NE(effect, nullptr);
    for (double at : {1.0, 5.0, 9.0, 13.5}) {
        const int local = seconds(at);
        const std::vector<bool> water = water_alone(effect, local);
        ASSERT_EQ(water.size(), static_cast<std::size_t>(SHOW_WIDTH) * SHOW_HEIGHT);
        std::vector<int> horizon(SHOW_WIDTH, -1);
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                if (water[static_cast<std::size_t>(y) * SHOW_WIDTH + x])
                    horizon[static_cast<std::size_t>(x)] = y;
            }
        }
        int dry = 0;
        for (int top : horizon)
            dry += top < 0 ? 1 : 0;
        EXPECT_EQ(dry, 0) << "columns without water at " << at << " s";
        const struct {
            const char* name;
            bool in_sky;
            int at_least;
        } subjects[] = {{"Stars", true, 200}, {"Bright Star", true, 20}, {"Glitter", false, 40},
                        // The wind's arcs and its streamer blow across the sky.
                        {"Wind", true, 40}, {"Kite", true, 10}};
        for (const auto& s : subjects) {
            const std::vector<bool> mask = subject_mask(m_oPlayer, effect, s.name, local);
            int drawn = 0;
            int misplaced = 0;
            for (int y = 0; y < SHOW_HEIGHT; ++y) {
                for (int x = 0; x < SHOW_WIDTH; ++x) {
                    if (!mask[static_cast<std::size_t>(y) * SHOW_WIDTH + x])
                        continue;
                    ++drawn;
                    const bool in_sky = y > horizon[static_cast<std::size_t>(x)];
                    misplaced += in_sky != s.in_sky ? 1 : 0;
                }
            }
            EXPECT_GE(drawn, s.at_least) << s.name << " at " << at << " s";
            EXPECT_EQ(misplaced, 0) << s.name << (s.in_sky ? " under" : " over") << " the horizon at " << at << " s";
        }
    }
}

// The twinkle track at work and held at the squares' own size: the stars'
// pixels differ.
TEST_F(NightSkyTest, TheTwinkleTrackResizesTheStars)
{
    KrtPlayerEffectC* effect = open_sky();
    ASSERT_NE(effect, nullptr);
    auto* stars = find<TsgTriMesh>(effect, "Stars");
    ASSERT_NE(stars, nullptr);
    auto* twinkle = TsgObject::CastTo<TsgEffectBillboard>(stars->GetFirstEffect());
    ASSERT_NE(twinkle, nullptr);
    auto* track = TsgObject::CastTo<TsgVector2KiroController>(twinkle->GetFirstController());
    ASSERT_NE(track, nullptr) << "the twinkle is a pair track";
    const float side = twinkle->m_fSizeX;
    for (double at : {2.0, 2.25}) {
        const std::vector<unsigned char> with = m_oPlayer.effect_frame(effect, seconds(at));
        EXPECT_NE(twinkle->m_fSizeX, twinkle->m_fSizeY) << "stretched one way at " << at << " s";
        track->SetFlag(0);
        twinkle->m_fSizeX = twinkle->m_fSizeY = side;
        const std::vector<unsigned char> without = m_oPlayer.effect_frame(effect, seconds(at));
        track->SetFlag(1);
        const std::vector<bool> differ = frames_differ(with, without);
        int changed = 0;
        for (bool d : differ)
            changed += d ? 1 : 0;
        EXPECT_GT(changed, 100) << at << " s";
    }
}

}  // namespace
