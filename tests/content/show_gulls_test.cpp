// The gulls over the harbour are skinned meshes whose wings IK chains beat:
// in the wide shot the hanging gull's right wing tip is drawn where its
// chain puts it, up on a beat and down half a beat later, and with the
// chain stopped it stays where it was; and the flock's poses at a moment
// do not depend on what was drawn before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/gulls.h"
#include "content/krt_show.h"
#include "engine/animation/geometry/tsg_ik_controller.h"
#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_object.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_spatial.h"
#include "tests/content/show_frame_player.h"

namespace {

// Moments of the harbour's wide shot, in its layer's ticks.
const int WINGS_UP = seconds(1.0);
const int WINGS_DOWN = seconds(1.25);

// The tip of the gull's right wing as drawn: the gull's pixels in the
// rightmost columns it covers in the left half of the frame, where it
// hangs (the odd pixel elsewhere may differ from draw to draw).
struct TipS {
    double row = 0;  // mean, counted from the bottom
    int pixels = 0;
};

class ShowGullsTest : public ShowDocumentTest {
protected:
    void SetUp() override
    {
        ShowDocumentTest::SetUp();
        ASSERT_TRUE(m_oPlayer.open());
        m_pHarbour = m_oPlayer.krt_effect(KRT_HARBOUR.layer);
        ASSERT_NE(m_pHarbour, nullptr);
        auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(m_pHarbour)->get_importable());
        ASSERT_TRUE(scene && scene->get_root()->Get());
        m_pRoot = scene->get_root()->Get();
        m_pAim = spatial(show::HANGING_GULL_RIGHT_AIM);
        m_pTip = spatial(show::HANGING_GULL_RIGHT_TIP);
        ASSERT_TRUE(m_pAim && m_pTip);
        TsgSpatial* shoulder = spatial(show::HANGING_GULL_RIGHT_SHOULDER);
        for (TsgController* c = shoulder ? shoulder->GetFirstController() : nullptr; c; c = c->GetNext()) {
            if (auto* chain = TsgObject::CastTo<TsgIKController>(c))
                m_pChain = chain;
        }
        ASSERT_NE(m_pChain, nullptr);
    }

    void TearDown() override
    {
        if (m_oPlayer.m_pDriver) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }

    TsgSpatial* spatial(const char* name)
    {
        std::vector<TsgObject*> found;
        m_pRoot->CollectByName(name, found);
        return found.size() == 1 ? TsgObject::CastTo<TsgSpatial>(found[0]) : nullptr;
    }

    TipS right_tip(int local)
    {
        const std::vector<bool> mask = subject_mask(m_oPlayer, m_pHarbour, show::HANGING_GULL_SKIN, local);
        int right = -1;
        for (std::size_t i = 0; i < mask.size(); ++i) {
            if (mask[i] && static_cast<int>(i % SHOW_WIDTH) < SHOW_WIDTH / 2)
                right = std::max(right, static_cast<int>(i % SHOW_WIDTH));
        }
        TipS tip;
        for (std::size_t i = 0; right >= 0 && i < mask.size(); ++i) {
            const int x = static_cast<int>(i % SHOW_WIDTH);
            if (mask[i] && x <= right && x > right - TIP_COLUMNS) {
                tip.row += static_cast<double>(i / SHOW_WIDTH);
                ++tip.pixels;
            }
        }
        if (tip.pixels > 0)
            tip.row /= tip.pixels;
        return tip;
    }

    static constexpr int TIP_COLUMNS = 24;

    KrtPlayerEffectC* m_pHarbour = nullptr;
    TsgNode* m_pRoot = nullptr;
    TsgSpatial* m_pAim = nullptr;
    TsgSpatial* m_pTip = nullptr;
    TsgIKController* m_pChain = nullptr;
};

float distance(const TsgVector3f& a, const TsgVector3f& b)
{
    const TsgVector3f d = a - b;
    return std::sqrt(d.Dot(d));
}

TEST_F(ShowGullsTest, TheWingTipIsDrawnWhereItsChainReachesForTheAim)
{
    const TipS up = right_tip(WINGS_UP);
    const float aim_up = m_pAim->GetWorldTranslate().y;
    EXPECT_LT(distance(m_pTip->GetWorldTranslate(), m_pAim->GetWorldTranslate()), 0.05f) << "the chain reaches";
    const TipS down = right_tip(WINGS_DOWN);
    const float aim_down = m_pAim->GetWorldTranslate().y;
    EXPECT_LT(distance(m_pTip->GetWorldTranslate(), m_pAim->GetWorldTranslate()), 0.05f) << "the chain reaches";
    ASSERT_GT(up.pixels, 40);
    ASSERT_GT(down.pixels, 40);
    // The aim drops by 0.8 of the gull's units, some 65 pixels seen from
    // the wide camera; the tip's pixels drop with it.
    ASSERT_GT(aim_up - aim_down, 0.5f);
    EXPECT_GT(up.row - down.row, 30.0) << up.row << " then " << down.row;
}

TEST_F(ShowGullsTest, WithTheChainStoppedTheWingTipStaysPut)
{
    const std::int32_t passes = m_pChain->GetIterations();
    ASSERT_GT(passes, 0);
    right_tip(WINGS_UP);
    m_pChain->SetIterations(0);
    const TipS up = right_tip(WINGS_UP);
    const TipS down = right_tip(WINGS_DOWN);
    m_pChain->SetIterations(passes);
    ASSERT_GT(up.pixels, 40);
    EXPECT_GT(distance(m_pTip->GetWorldTranslate(), m_pAim->GetWorldTranslate()), 0.5f) << "the aim went on";
    EXPECT_NEAR(up.row, down.row, 3.0);
}

// The chains solve from the pose they were left in, yet a moment of the
// show looks the same whichever moment was drawn before it: every gull's
// wings reach one pose for their aims, so that the film can be entered
// anywhere. A converged pose may still differ in the last digits, which
// can tip a pixel or two on an edge.
TEST_F(ShowGullsTest, AMomentLooksTheSameWhateverWasDrawnBefore)
{
    for (const int before : {WINGS_DOWN, seconds(9.0), 0}) {
        const std::vector<unsigned char> settled = m_oPlayer.effect_frame(m_pHarbour, WINGS_UP);
        m_oPlayer.effect_frame(m_pHarbour, before);
        const std::vector<unsigned char> after = m_oPlayer.effect_frame(m_pHarbour, WINGS_UP);
        EXPECT_LE(changed_in_box(settled, after, KRT_HARBOUR, 1), 8) << "after " << before << " ticks";
    }
}

}  // namespace
