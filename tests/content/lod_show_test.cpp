// The headland of the show: its rock's level follows the camera's distance,
// and the layer draws it in its box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/lod_show.h"
#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/geometry/tsg_clod_mesh.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_dlod_node.h"
#include "engine/scene/tsg_node.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_scene_importer.h"
#include "plugins/krt/krt_scene_params.h"
#include "tests/content/scene_culling.h"
#include "tests/content/show_frame_player.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

TsgDlodNode* rockLevels(TsgNode* root)
{
    for (std::int32_t i = 0; i < root->GetQuantity(); ++i) {
        if (auto* levels = TsgObject::CastTo<TsgDlodNode>(root->GetChild(i).Get()))
            return levels;
    }
    return nullptr;
}

// Which cells of a grid over the view the rock's triangles cover, seen from
// `eye` looking along -z tilted down by `pitch`; the grid spans `half` of
// the view's tangent to either side of its centre.
std::vector<bool> silhouette(TsgClodMesh& rock, const TsgVector3f& eye, float pitch, float half)
{
    constexpr int CELLS = 160;
    const TsgVector3f forward(0, -std::sin(pitch), -std::cos(pitch));
    const TsgVector3f up(0, std::cos(pitch), -std::sin(pitch));
    const TsgVector3f right(1, 0, 0);
    std::vector<bool> covered(CELLS * CELLS, false);
    rock.SelectRecord();
    for (std::int32_t t = 0; t < rock.GetTriangleQuantity(); ++t) {
        TsgVector3f corner[3];
        rock.GetTriangle(t, corner[0], corner[1], corner[2]);
        float sx[3], sy[3];
        for (int k = 0; k < 3; ++k) {
            const TsgVector3f v = corner[k] - eye;
            const float depth = v.Dot(forward);
            sx[k] = (v.Dot(right) / depth / half + 1.0f) * 0.5f * CELLS;
            sy[k] = (v.Dot(up) / depth / half + 1.0f) * 0.5f * CELLS;
        }
        const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (area == 0.0f)
            continue;
        const int x0 = std::max(0, static_cast<int>(std::min({sx[0], sx[1], sx[2]})));
        const int x1 = std::min(CELLS - 1, static_cast<int>(std::max({sx[0], sx[1], sx[2]})));
        const int y0 = std::max(0, static_cast<int>(std::min({sy[0], sy[1], sy[2]})));
        const int y1 = std::min(CELLS - 1, static_cast<int>(std::max({sy[0], sy[1], sy[2]})));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float px = static_cast<float>(x) + 0.5f;
                const float py = static_cast<float>(y) + 0.5f;
                float w[3];
                for (int k = 0; k < 3; ++k) {
                    const int a = (k + 1) % 3, b = (k + 2) % 3;
                    w[k] = ((sx[b] - sx[a]) * (py - sy[a]) - (sy[b] - sy[a]) * (px - sx[a])) / area;
                }
                if (w[0] >= 0 && w[1] >= 0 && w[2] >= 0)
                    covered[static_cast<std::size_t>(y * CELLS + x)] = true;
            }
        }
    }
    return covered;
}

// Every level keeps the rock's outline: seen from where the camera stands
// near and far, each covers most of what the full rock covers.
TEST(HeadlandScene, EveryLevelKeepsTheRocksSilhouette)
{
    TsgSmartPointer<TsgNode> spRoot = show::headland();
    TsgDlodNode* pLevels = rockLevels(spRoot.Get());
    ASSERT_NE(pLevels, nullptr);
    ASSERT_EQ(pLevels->GetQuantity(), 3);
    spRoot->UpdateWorldTransform(0.0f);
    for (const TsgVector3f& eye : {TsgVector3f(0, 1, 10), TsgVector3f(0, 7, 30)}) {
        auto* pFull = TsgObject::CastTo<TsgClodMesh>(pLevels->GetChild(0).Get());
        ASSERT_NE(pFull, nullptr);
        const float half = 0.6f * 8.0f / (eye.z - 4.0f);
        const std::vector<bool> full = silhouette(*pFull, eye, 0.25f, half);
        const auto count = [](const std::vector<bool>& m) { return std::count(m.begin(), m.end(), true); };
        ASSERT_GT(count(full), 1000) << "the full rock fills the grid";
        for (std::int32_t level = 1; level < 3; ++level) {
            auto* pRock = TsgObject::CastTo<TsgClodMesh>(pLevels->GetChild(level).Get());
            ASSERT_NE(pRock, nullptr);
            const std::vector<bool> coarse = silhouette(*pRock, eye, 0.25f, half);
            long kept = 0;
            for (std::size_t i = 0; i < full.size(); ++i)
                kept += full[i] && coarse[i] ? 1 : 0;
            EXPECT_GT(static_cast<double>(kept), 0.9 * static_cast<double>(count(full)))
                << "level " << level << " from z " << eye.z << ": " << kept << " of " << count(full);
            EXPECT_LT(count(coarse), 1.2 * static_cast<double>(count(full))) << "level " << level;
        }
    }
}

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
    EXPECT_EQ(effect->scene_params()->get_entry_count(), 4)
        << "the camera's and the tide's tracks, the sea's and the haze's pictures";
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

// The sun sets behind the headland, and its light comes from there: while
// its bright disc shows, the way from the camera to it is the way the
// scene's sunlight comes from, within a few degrees.
TEST_F(HeadlandShow, TheSunlightComesFromTheSunBehindTheRock)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_HEADLAND.layer);
    ASSERT_NE(effect, nullptr);
    auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(effect)->get_importable());
    ASSERT_TRUE(scene && scene->get_root()->Get());
    std::vector<TsgObject*> found;
    scene->get_root()->Get()->CollectByName("Low Sun", found);
    ASSERT_EQ(found.size(), 1u);
    auto* light = TsgObject::CastTo<TsgDirectionalLight>(found[0]);
    ASSERT_NE(light, nullptr);
    TsgVector3f towards_light = light->GetDirection() * -1.0f;
    towards_light.Normalize();
    TsgCameraNode* node = scene->get_camera_node(0);
    ASSERT_NE(node, nullptr);
    for (const double moment : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << moment << " s into the headland");
        const std::vector<unsigned char> frame = m_oPlayer.frame(KRT_HEADLAND.start + seconds(moment));
        double sx = 0, sy = 0;
        int core = 0;
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
                // The disc's yellow-white core, warmer where the haze veils it.
                if (p[0] > 240 && p[1] > 220) {
                    sx += x;
                    sy += y;
                    ++core;
                }
            }
        }
        ASSERT_GT(core, 100) << "the sun's disc in the frame";
        // The way to the disc's middle through the camera's projection: its
        // field of view across the frame's width.
        const TsgCamera* lens = node->GetCamera();
        TsgVector3f forward = lens->GetDirection();
        forward.Normalize();
        TsgVector3f right = forward.Cross(lens->GetUp());
        right.Normalize();
        const TsgVector3f up = right.Cross(forward);
        const float focal = (SHOW_WIDTH - 1) / 2.0f / std::tan(lens->GetFieldOfView() * 3.14159265f / 360.0f);
        TsgVector3f view = forward * focal + right * static_cast<float>(sx / core - (SHOW_WIDTH - 1) / 2.0) +
                           up * static_cast<float>(sy / core - (SHOW_HEIGHT - 1) / 2.0);
        view.Normalize();
        EXPECT_GT(view.Dot(towards_light), std::cos(6.0 * 3.14159265 / 180.0))
            << "the disc at (" << sx / core << ", " << sy / core << ")";
    }
}

// The rock's summit stands in front of the sea behind it, and the sea in
// front of the rock's foot under its surface.
TEST_F(HeadlandShow, DepthDecidesBetweenRockAndSea)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_HEADLAND.layer);
    ASSERT_NE(effect, nullptr);
    for (double at : {1.0, 5.0, 9.0}) {
        const NearerShownS shown = nearer_shown(m_oPlayer, effect, "Rock Levels", "Sea", seconds(at));
        ASSERT_GT(shown.shared, 1000) << at << " s";
        EXPECT_GT(shown.first, shown.shared / 10) << "the rock over the sea at " << at << " s";
        EXPECT_GT(shown.last, shown.shared / 20) << "the sea over the rock's foot at " << at << " s";
    }
}

// The rock stands in the sea: in the film's frames, under the lowest pixel
// of the rock in each column lies dark water, no light of the sky's
// pictures between.
TEST_F(HeadlandShow, TheRocksFootMeetsTheSea)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_HEADLAND.layer);
    ASSERT_NE(effect, nullptr);
    for (double at : {34.25, 38.0, 40.0, 43.75}) {
        const int time = seconds(at);
        const std::vector<bool> rock = subject_mask(m_oPlayer, effect, "Rock Levels", time - KRT_HEADLAND.start);
        const std::vector<unsigned char> frame = m_oPlayer.frame(time);
        int columns = 0;
        int lit = 0;
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            // Rows bottom first: the rock's lowest pixel in the column.
            int foot = 0;
            while (foot < SHOW_HEIGHT && !rock[static_cast<std::size_t>(foot) * SHOW_WIDTH + x])
                ++foot;
            if (foot == SHOW_HEIGHT || foot < 10)
                continue;
            ++columns;
            for (int y = foot - 8; y < foot; ++y) {
                const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
                lit += p[0] + p[1] + p[2] > 300 ? 1 : 0;
            }
        }
        EXPECT_GT(columns, 100) << at << " s";
        EXPECT_EQ(lit, 0) << "light under the rock at " << at << " s";
    }
}

// The sea keeps moving while the camera stands far off: half a second
// apart, a good share of the sea's pixels change, not only the rock's
// outline as the camera drifts.
TEST_F(HeadlandShow, TheSeaMovesWhileTheCameraIsFarOff)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_HEADLAND.layer);
    ASSERT_NE(effect, nullptr);
    for (double at : {2.5, 4.0, 5.5, 7.0}) {
        const int time = seconds(at);
        const int later = seconds(at + 0.5);
        std::vector<bool> sea = subject_mask(m_oPlayer, effect, "Sea", time);
        const std::vector<bool> rock = subject_mask(m_oPlayer, effect, "Rock Levels", time);
        for (std::size_t i = 0; i < sea.size(); ++i)
            sea[i] = sea[i] && !rock[i];
        const MaskChangeS water = changed_in_mask(m_oPlayer.effect_frame(effect, time),
                                                  m_oPlayer.effect_frame(effect, later), sea, 6);
        ASSERT_GT(water.shown, SHOW_WIDTH * SHOW_HEIGHT / 4) << at << " s";
        EXPECT_GT(water.changed, water.shown / 5) << "the sea's pixels that change from " << at << " s";
    }
}

// The rock changes level without a jump a viewer could see: at each
// moment the camera's distance crosses from one level to the next, the
// frames one tick either side differ in few of the rock's pixels.
TEST_F(HeadlandShow, TheRockChangesLevelWithoutAJump)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_HEADLAND.layer);
    ASSERT_NE(effect, nullptr);
    auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(effect)->get_importable());
    ASSERT_NE(scene, nullptr);
    std::vector<TsgObject*> found;
    scene->get_root()->Get()->CollectByName("Rock Levels", found);
    ASSERT_EQ(found.size(), 1u);
    auto* levels = TsgObject::CastTo<TsgDlodNode>(found[0]);
    ASSERT_NE(levels, nullptr);
    const auto level_at = [&](int local) {
        m_oPlayer.effect_frame(effect, local);
        return levels->GetActiveChild();
    };
    const int length = KRT_HEADLAND.end - KRT_HEADLAND.start;
    const int step = seconds(0.25);
    int changes = 0;
    int previous = level_at(0);
    for (int local = step; local < length; local += step) {
        const int level = level_at(local);
        if (level == previous)
            continue;
        // The tick at which the level changes.
        int lo = local - step;
        int hi = local;
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            (level_at(mid) == previous ? lo : hi) = mid;
        }
        ++changes;
        // The rock's outline either side: its area and its summit's row.
        const std::vector<bool> before = subject_mask(m_oPlayer, effect, "Rock Levels", lo);
        const std::vector<bool> after = subject_mask(m_oPlayer, effect, "Rock Levels", hi);
        const auto area = [](const std::vector<bool>& m) { return static_cast<int>(std::count(m.begin(), m.end(), true)); };
        const auto summit = [](const std::vector<bool>& m) {
            const auto last = std::find(m.rbegin(), m.rend(), true);
            return static_cast<int>(std::distance(last, m.rend()) - 1) / SHOW_WIDTH;
        };
        ASSERT_GT(area(before), 1000);
        const double at = lo / static_cast<double>(seconds(1));
        EXPECT_LE(std::abs(summit(before) - summit(after)), 1)
            << "the summit from level " << previous << " to " << level << " at " << at << " s";
        EXPECT_LT(std::abs(area(before) - area(after)), area(before) / 50)
            << "the outline from level " << previous << " to " << level << " at " << at << " s, of " << area(before);
        previous = level;
    }
    EXPECT_EQ(changes, 4) << "out to the far level and back";
}

}  // namespace
