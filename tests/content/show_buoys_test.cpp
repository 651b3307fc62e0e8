// The lost fender among the buoys as the show draws it: a round float,
// not a box, riding in the water with a waterline round it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "content/krt_show.h"
#include "engine/core/tsg_object.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_spatial.h"
#include "plugins/krt/krt_scene_importer.h"
#include "tests/content/show_frame_player.h"

namespace {

using Mask = std::vector<bool>;

int count(const Mask& mask) { return static_cast<int>(std::count(mask.begin(), mask.end(), true)); }

class ShowBuoysTest : public ShowDocumentTest {
protected:
    void SetUp() override
    {
        ShowDocumentTest::SetUp();
        ASSERT_TRUE(m_oPlayer.open());
        m_pBuoys = m_oPlayer.krt_effect(KRT_BUOYS.layer);
        ASSERT_NE(m_pBuoys, nullptr);
    }
    void TearDown() override
    {
        if (m_oPlayer.m_pDriver) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }

    // The one spatial of the scene named `name`, or null.
    TsgSpatial* spatial(const char* name)
    {
        auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(m_pBuoys)->get_importable());
        TsgNode* root = scene ? scene->get_root()->Get() : nullptr;
        return root ? TsgObject::CastTo<TsgSpatial>(root->FindByName(name)) : nullptr;
    }

    KrtPlayerEffectC* m_pBuoys = nullptr;
};

// Moments of the high camera's shot (8 to 12 s into the buoys), over a
// whole bob of the fender and more, where it lies clear of every buoy.
std::vector<double> high_moments()
{
    std::vector<double> moments;
    for (double t = 8.1; t < 11.0; t += 0.25)
        moments.push_back(t);
    return moments;
}

// The fender is round: its lit side shades off smoothly, where a box's
// flat faces each show one colour, its top alone a third of its pixels
// and more.
TEST_F(ShowBuoysTest, TheFenderIsRoundNotABox)
{
    for (const double moment : {8.5, 10.0, 11.5}) {
        const int local = seconds(moment);
        const Mask fender = subject_mask(m_oPlayer, m_pBuoys, "Fender", local);
        const std::vector<unsigned char> frame = m_oPlayer.effect_frame(m_pBuoys, local);
        std::map<int, int> colours;
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                if (!fender[static_cast<std::size_t>(y) * SHOW_WIDTH + x])
                    continue;
                const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
                ++colours[(p[0] << 16) | (p[1] << 8) | p[2]];
            }
        }
        int commonest = 0;
        for (const auto& [colour, n] : colours)
            commonest = std::max(commonest, n);
        ASSERT_GT(count(fender), 150) << "the fender at " << moment << " s";
        EXPECT_LT(commonest, count(fender) / 5)
            << moment << " s: one colour on " << commonest << " of " << count(fender) << " pixels";
    }
}

// The fender floats in the water, not over it: through its whole bob the
// water hides a part of it, and a ring of foam lies round it there.
TEST_F(ShowBuoysTest, TheWaterCutsTheFenderAtAWaterline)
{
    TsgSpatial* water = spatial("Water");
    ASSERT_NE(water, nullptr);
    for (const double moment : high_moments()) {
        SCOPED_TRACE(testing::Message() << moment << " s into the buoys");
        const int local = seconds(moment);
        const Mask seen = subject_mask(m_oPlayer, m_pBuoys, "Fender", local);
        water->SetForceCull(true);
        const Mask whole = subject_mask(m_oPlayer, m_pBuoys, "Fender", local);
        water->SetForceCull(false);
        int hidden = 0;
        for (std::size_t i = 0; i < whole.size(); ++i)
            hidden += whole[i] && !seen[i] ? 1 : 0;
        ASSERT_GT(count(whole), 150);
        EXPECT_GT(hidden, count(whole) / 12) << "of the fender's " << count(whole) << " pixels under the water";
        // The foam reads as a light line on the dark water.
        TsgSpatial* foam = spatial("Fender Waterline");
        ASSERT_NE(foam, nullptr);
        const auto [with, without] = frames_with_and_without(m_oPlayer, m_pBuoys, {foam}, local);
        const Mask ring = frames_differ(with, without);
        long lit = 0, bare = 0;
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                if (!ring[static_cast<std::size_t>(y) * SHOW_WIDTH + x])
                    continue;
                const unsigned char* p = device_test::pixel_at(with, SHOW_WIDTH, x, y);
                const unsigned char* q = device_test::pixel_at(without, SHOW_WIDTH, x, y);
                lit += p[0] + p[1] + p[2];
                bare += q[0] + q[1] + q[2];
            }
        }
        ASSERT_GT(count(ring), 40) << "the foam round it";
        EXPECT_GT(lit - bare, 40L * count(ring)) << "the foam against the water under it";
    }
}

}  // namespace
