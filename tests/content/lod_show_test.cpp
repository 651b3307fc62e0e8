// The headland of the show: its rock's level follows the camera's distance,
// and the layer draws it in its box.
#include <gtest/gtest.h>

#include <vector>

#include "content/lod_show.h"
#include "engine/core/tsg_camera.h"
#include "engine/geometry/tsg_clod_mesh.h"
#include "engine/scene/tsg_dlod_node.h"
#include "engine/scene/tsg_node.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_scene_params.h"
#include "tests/content/show_frame_player.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

TEST(HeadlandScene, RockLevelFollowsTheCameraDistance)
{
    TsgSmartPointer<TsgNode> spRoot = show::headland();
    TsgDlodNode* pLevels = nullptr;
    for (std::int32_t i = 0; i < spRoot->GetQuantity() && pLevels == nullptr; ++i) {
        pLevels = TsgObject::CastTo<TsgDlodNode>(spRoot->GetChild(i).Get());
    }
    ASSERT_NE(pLevels, nullptr);
    spRoot->UpdateWorldTransform(0.0f);

    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    FakeRenderer renderer;
    renderer.m_pCamera = spCamera.Get();
    const struct {
        float m_fDistance;
        std::int32_t m_iLevel;
    } cases[] = {{10.8f, 0}, {HEADLAND_NEAR + 1.0f, 1}, {39.0f, 2}};
    std::int32_t iPrevious = 1 << 30;
    for (const auto& c : cases) {
        spCamera->SetLocation({0, 0, c.m_fDistance});
        TsgSpatial::DrawIfVisible(&renderer, pLevels);
        EXPECT_EQ(pLevels->GetActiveChild(), c.m_iLevel) << c.m_fDistance;
        auto* pRock = TsgObject::CastTo<TsgClodMesh>(pLevels->GetChild(c.m_iLevel).Get());
        ASSERT_NE(pRock, nullptr);
        EXPECT_EQ(pRock->GetCurrentRecord(), pRock->GetTargetRecord()) << "walked to its stored level";
        EXPECT_LT(pRock->GetTriangleQuantity(), iPrevious) << "coarser further off";
        iPrevious = pRock->GetTriangleQuantity();
    }
}

class HeadlandShow : public ShowDocumentTest {};

TEST_F(HeadlandShow, RockShowsInItsBoxNearAndFar)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_HEADLAND.layer);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->scene_params()->get_entry_count(), 1) << "the camera's track";
    FileHandleC* file = krt_scene_file(effect);
    ASSERT_NE(file, nullptr);

    const KrtShowPlaceS& p = KRT_HEADLAND;
    int previous = -1;
    for (double at : {1.0, 5.0}) {
        const int time = p.start + seconds(at);
        const std::vector<unsigned char> with = m_oPlayer.frame(time);
        const std::vector<unsigned char> without = frame_without(m_oPlayer, effect, file, time);
        const int changed = changed_in_box(with, without, p, 2);
        EXPECT_GT(changed, 40) << "the rock at " << at << " s";
        if (previous >= 0) {
            EXPECT_LT(changed, previous) << "smaller as the camera pulls away";
        }
        previous = changed;
    }
}

}  // namespace
