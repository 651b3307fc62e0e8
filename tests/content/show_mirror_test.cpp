// The mirror's shot as the show draws it: never still, the boat resting on
// its own shadow on the pier, and the sea of the dusk's colour, the same as
// the headland's before the cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "content/krt_mirror_show.h"
#include "content/lod_show.h"
#include "engine/core/tsg_object.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_spatial.h"
#include "plugins/krt/krt_scene_importer.h"
#include "tests/content/show_frame_player.h"

namespace {

using Frame = std::vector<unsigned char>;
using Mask = std::vector<bool>;

std::size_t at(int x, int y) { return static_cast<std::size_t>(y) * SHOW_WIDTH + x; }

int count(const Mask& mask)
{
    int n = 0;
    for (bool on : mask)
        n += on ? 1 : 0;
    return n;
}

int brightness(const Frame& frame, int x, int y)
{
    const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
    return p[0] + p[1] + p[2];
}

class ShowMirrorTest : public ShowDocumentTest {
protected:
    void SetUp() override
    {
        ShowDocumentTest::SetUp();
        ASSERT_TRUE(m_oPlayer.open());
        m_pMirror = m_oPlayer.krt_effect(KRT_MIRROR.layer);
        ASSERT_NE(m_pMirror, nullptr);
    }

    void TearDown() override
    {
        if (m_oPlayer.m_pDriver) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }

    // The mirror's frame at `local` with the spatials of the names culled.
    Frame without(std::initializer_list<const char*> names, int local)
    {
        auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(m_pMirror)->get_importable());
        std::vector<TsgSpatial*> culled;
        for (const char* name : names) {
            std::vector<TsgObject*> found;
            scene->get_root()->Get()->CollectByName(name, found);
            for (TsgObject* object : found) {
                if (auto* spatial = TsgObject::CastTo<TsgSpatial>(object))
                    culled.push_back(spatial);
            }
        }
        EXPECT_FALSE(culled.empty());
        for (TsgSpatial* s : culled)
            s->SetForceCull(true);
        Frame frame = m_oPlayer.effect_frame(m_pMirror, local);
        for (TsgSpatial* s : culled)
            s->SetForceCull(false);
        return frame;
    }

    KrtPlayerEffectC* m_pMirror = nullptr;
};

// The frame's brightness in blocks of BLOCK pixels square: what moves on
// the scale of things, not of the water's flecks.
constexpr int BLOCK = 20;
std::vector<int> blocks(const Frame& frame)
{
    std::vector<int> means;
    for (int by = 0; by < SHOW_HEIGHT / BLOCK; ++by) {
        for (int bx = 0; bx < SHOW_WIDTH / BLOCK; ++bx) {
            int sum = 0;
            for (int y = by * BLOCK; y < (by + 1) * BLOCK; ++y) {
                for (int x = bx * BLOCK; x < (bx + 1) * BLOCK; ++x)
                    sum += brightness(frame, x, y);
            }
            means.push_back(sum / (BLOCK * BLOCK));
        }
    }
    return means;
}

// Every quarter second of the shot the picture has moved on as a whole,
// not only in the water's grain: the camera drifts, the dinghy bobs, the
// lamp fades, the ripples run.
TEST_F(ShowMirrorTest, TheShotNeverStandsStill)
{
    std::vector<int> before = blocks(m_oPlayer.effect_frame(m_pMirror, 0));
    const int all = static_cast<int>(before.size());
    int least = all;
    double when = 0;
    for (double moment = 0.25; moment < 8.0; moment += 0.25) {
        const std::vector<int> next = blocks(m_oPlayer.effect_frame(m_pMirror, seconds(moment)));
        int moved = 0;
        for (int b = 0; b < all; ++b)
            moved += std::abs(next[b] - before[b]) > 9 ? 1 : 0;
        if (moved < least) {
            least = moved;
            when = moment;
        }
        before = next;
    }
    EXPECT_GT(least, all / 12) << "blocks of " << all << " changed at " << when << " s, the fewest";
}

// The boat sits on the pier's planks, its shadow going off behind it: in
// no column of its red hull does the shadow show beneath the hull's keel,
// as it does under a boat hanging over the planks.
TEST_F(ShowMirrorTest, TheBoatRestsOnItsShadow)
{
    for (const double moment : {0.5, 4.0, 7.5}) {
        SCOPED_TRACE(testing::Message() << moment << " s into the shot");
        const int local = seconds(moment);
        const Frame frame = m_oPlayer.effect_frame(m_pMirror, local);
        // The shadow goes with what casts it: culled, the boat takes both.
        const Mask both = frames_differ(frame, without({"Hull", "Sail"}, local));
        ASSERT_GT(count(both), 2000);
        int hull_columns = 0, shadow_beneath = 0;
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            int keel = -1, lowest = -1;
            for (int y = SHOW_HEIGHT - 1; y >= 0; --y) {
                if (!both[at(x, y)])
                    continue;
                const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
                lowest = y;
                if (p[0] > 60 && p[0] * 10 > p[1] * 18)
                    keel = y;
            }
            if (keel < 0)
                continue;
            ++hull_columns;
            shadow_beneath += lowest < keel - 3 ? 1 : 0;
        }
        ASSERT_GT(hull_columns, 60);
        EXPECT_LT(shadow_beneath, hull_columns / 10) << "of " << hull_columns << " columns of the hull";
    }
}

// The mean colour of the mask's pixels of the frame.
void mean_colour(const Frame& frame, const Mask& mask, double (&mean)[3])
{
    double sum[3] = {};
    int n = 0;
    for (int y = 0; y < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            if (!mask[at(x, y)])
                continue;
            const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
            ++n;
        }
    }
    for (int c = 0; c < 3; ++c)
        mean[c] = n > 0 ? sum[c] / n : -1.0;
}

// Across the cut from the headland to the mirror the sea keeps the dusk's
// colour: its mean on either side differs by a few levels a channel, not
// by a blue of its own.
TEST_F(ShowMirrorTest, TheSeaKeepsTheDusksColourAcrossTheCut)
{
    KrtPlayerEffectC* headland = m_oPlayer.krt_effect(KRT_HEADLAND.layer);
    ASSERT_NE(headland, nullptr);
    const int before = KRT_HEADLAND.end - KRT_HEADLAND.start - seconds(0.25);
    const int after = seconds(0.25);
    const Mask headland_sea = subject_mask(m_oPlayer, headland, "Sea", before);
    // The reflection draws its sea whatever the sea's own cull says: the
    // sea is what the whole reflection draws but the tower and its image.
    Mask mirror_sea = subject_mask(m_oPlayer, m_pMirror, "Sea Mirror", after);
    const Mask tower = frames_differ(m_oPlayer.effect_frame(m_pMirror, after), without({"Stone", "Lamp"}, after));
    for (std::size_t i = 0; i < mirror_sea.size(); ++i)
        mirror_sea[i] = mirror_sea[i] && !tower[i];
    ASSERT_GT(count(headland_sea), SHOW_WIDTH * SHOW_HEIGHT / 5);
    ASSERT_GT(count(mirror_sea), SHOW_WIDTH * SHOW_HEIGHT / 5);
    double was[3], is[3];
    mean_colour(m_oPlayer.effect_frame(headland, before), headland_sea, was);
    mean_colour(m_oPlayer.effect_frame(m_pMirror, after), mirror_sea, is);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(is[c], was[c], 15.0) << "channel " << c << ": " << is[0] << ", " << is[1] << ", " << is[2]
                                         << " after " << was[0] << ", " << was[1] << ", " << was[2];
}

}  // namespace
