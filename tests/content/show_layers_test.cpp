// Kinds and layers seen at moments of the show's clock: the harbour flag's
// shape changing through its morph.
#include <gtest/gtest.h>

#include <vector>

#include "content/harbour_flag.h"
#include "content/krt_show.h"
#include "engine/animation/geometry/tsg_morph_kiro_controller.h"
#include "tests/content/show_frame_player.h"

namespace {

using ShowLayersTest = ShowDocumentTest;

int differing(const std::vector<bool>& a, const std::vector<bool>& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

// Hanging by its pole and streaming out, the flag covers different pixels
// of the same wide shot; with its morph switched off it keeps one shape,
// so the difference is the morph's and not the camera's.
TEST_F(ShowLayersTest, TheFlagsShapeFollowsTheWind)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* harbour = m_oPlayer.krt_effect(KRT_HARBOUR.layer);
    ASSERT_NE(harbour, nullptr);
    const std::vector<TsgSpatial*> flag = scene_spatials(harbour, "Flag");
    ASSERT_EQ(flag.size(), 1u);
    auto* wind = TsgObject::CastTo<TsgMorphKiroController>(flag[0]->GetFirstController());
    ASSERT_NE(wind, nullptr);
    const int limp = seconds(show::FLAG_LIMP_AT);
    const int streaming = seconds(show::FLAG_STREAMING_AT);
    const std::vector<bool> hanging = culled_mask(m_oPlayer, harbour, flag, limp);
    const std::vector<bool> flying = culled_mask(m_oPlayer, harbour, flag, streaming);
    EXPECT_GT(count(hanging), 150);
    EXPECT_GT(count(flying), 150);
    EXPECT_GT(differing(hanging, flying), count(flying) / 2);

    wind->SetFlag(0);
    const std::vector<bool> still_first = culled_mask(m_oPlayer, harbour, flag, limp);
    const std::vector<bool> still_next = culled_mask(m_oPlayer, harbour, flag, streaming);
    wind->SetFlag(1);
    EXPECT_GT(count(still_first), 150);
    EXPECT_LT(differing(still_first, still_next), count(still_first) / 10);
}

}  // namespace
