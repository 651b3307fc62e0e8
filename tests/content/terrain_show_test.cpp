// The coast of the show: a grid of terrain pages that the KRT Player's
// frame refines for the camera flying along it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/terrain_show.h"
#include "engine/cameras_lights/tsg_light.h"
#include "engine/geometry/tsg_terrain_page.h"
#include "engine/scene/tsg_node.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_scene_importer.h"
#include "plugins/krt/krt_scene_params.h"
#include "tests/content/scene_culling.h"
#include "tests/content/show_frame_player.h"
#include "tests/device/opengl/device_test_support.h"

namespace {

std::vector<TsgTerrainPage*> pagesOf(TsgNode* root)
{
    std::vector<TsgTerrainPage*> pages;
    for (std::int32_t i = 0; i < root->GetQuantity(); ++i) {
        if (auto* node = TsgObject::CastTo<TsgNode>(root->GetChild(i).Get())) {
            for (std::int32_t k = 0; k < node->GetQuantity(); ++k) {
                if (auto* page = TsgObject::CastTo<TsgTerrainPage>(node->GetChild(k).Get()))
                    pages.push_back(page);
            }
        }
    }
    return pages;
}

// The pages fit edge to edge into one height field with water and cliffs,
// made the same every time.
TEST(CoastScene, PagesMakeOneSeamlessCoast)
{
    TsgSmartPointer<TsgNode> spRoot = show::coast();
    TsgSmartPointer<TsgNode> spAgain = show::coast();
    const std::vector<TsgTerrainPage*> pages = pagesOf(spRoot.Get());
    const std::vector<TsgTerrainPage*> again = pagesOf(spAgain.Get());
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(COAST_PAGES * COAST_PAGES));
    ASSERT_EQ(again.size(), pages.size());
    const int n = COAST_SIZE;
    int under = 0;
    int cliff = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        ASSERT_EQ(pages[i]->GetSize(), n);
        EXPECT_EQ(pages[i]->GetHeights(), again[i]->GetHeights()) << "deterministic";
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                const float x = pages[i]->GetOriginX() + pages[i]->GetSpacing() * static_cast<float>(c);
                const float y = pages[i]->GetOriginY() + pages[i]->GetSpacing() * static_cast<float>(r);
                const float h = pages[i]->SampleHeight(x, y);
                under += h < -0.5f ? 1 : 0;
                cliff += h > 6.0f ? 1 : 0;
            }
        }
    }
    EXPECT_GT(under, n * n / 2) << "water along the front";
    EXPECT_GT(cliff, n * n / 2) << "cliffs behind it";
    // Page (column, row) = pages[column + COAST_PAGES * row]: shared edges agree.
    const float width = static_cast<float>(n - 1) * pages[0]->GetSpacing();
    const auto& h = [&](int p, int c, int r) { return pages[static_cast<std::size_t>(p)]->GetHeights()[static_cast<std::size_t>(c + n * r)]; };
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(h(0, n - 1, k), h(1, 0, k)) << k;
        EXPECT_EQ(h(2, n - 1, k), h(3, 0, k)) << k;
        EXPECT_EQ(h(0, k, n - 1), h(2, k, 0)) << k;
        EXPECT_EQ(h(1, k, n - 1), h(3, k, 0)) << k;
    }
    EXPECT_FLOAT_EQ(pages[1]->GetOriginX(), pages[0]->GetOriginX() + width);
    EXPECT_FLOAT_EQ(pages[2]->GetOriginY(), pages[0]->GetOriginY() + width);
}

// The pages' pictures wrap, so where a page ends its edge blends its last
// texels with its first, at every mipmap level a little more of them: on
// both sides of every seam between two pages that blend is the same, and
// no line shows where they meet.
TEST(CoastScene, PagesBlendAlikeAcrossEverySeam)
{
    const auto texel = [](const PaintedPictureS& p, int i, int j, int c) {
        return static_cast<int>(p.pixels[static_cast<std::size_t>((j * p.width + i) * p.channels + c)]);
    };
    // The colour a page's wrapped edge shows, blending `k` texels either
    // side of it, at `along` along the edge; `across_x` for its left and
    // right edge, otherwise its top and bottom.
    const auto edge = [&](const PaintedPictureS& p, bool across_x, int along, int k, int c) {
        const int side = across_x ? p.width : p.height;
        int sum = 0;
        for (int t = 0; t < k; ++t) {
            for (const int at : {t, side - 1 - t})
                sum += across_x ? texel(p, at, along, c) : texel(p, along, at, c);
        }
        return sum / (2 * k);
    };
    std::vector<PaintedPictureS> pictures;
    for (int row = 0; row < COAST_PAGES; ++row)
        for (int column = 0; column < COAST_PAGES; ++column)
            pictures.push_back(show::coast_ground(column, row));
    for (int row = 0; row < COAST_PAGES; ++row) {
        for (int column = 0; column < COAST_PAGES; ++column) {
            const PaintedPictureS& a = pictures[static_cast<std::size_t>(column + COAST_PAGES * row)];
            for (const bool across_x : {true, false}) {
                if ((across_x ? column : row) + 1 == COAST_PAGES)
                    continue;
                const PaintedPictureS& b =
                    pictures[static_cast<std::size_t>(across_x ? column + 1 + COAST_PAGES * row : column + COAST_PAGES * (row + 1))];
                int worst = 0;
                for (int along = 0; along < (across_x ? a.height : a.width); ++along)
                    for (const int k : {1, 2, 4, 8})
                        for (int c = 0; c < 3; ++c)
                            worst = std::max(worst, std::abs(edge(a, across_x, along, k, c) - edge(b, across_x, along, k, c)));
                EXPECT_LE(worst, 3) << "page " << column << ", " << row << (across_x ? " and the next along" : " and the next inland");
            }
        }
    }
}

class CoastShow : public ShowDocumentTest {};

// Real frames of the built document: the coast fills the frame, the view
// changes as the camera flies on, and the pages refine for each view: their
// triangles change along the flight and stay short of the full grid.
TEST_F(CoastShow, TerrainShowsInItsBoxAlongTheFlight)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_COAST.layer);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->scene_params()->get_entry_count(), 5 + COAST_PAGES * COAST_PAGES)
        << "the camera's, the tide's and the two hazes' colours' tracks, the pages' and the water's pictures";
    FileHandleC* file = krt_scene_file(effect);
    ASSERT_NE(file, nullptr);

    const KrtShowPlaceS& p = KRT_COAST;
    const int full = COAST_PAGES * COAST_PAGES * 2 * (COAST_SIZE - 1) * (COAST_SIZE - 1);
    std::vector<int> counts;
    const auto differing = [&](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        return changed_in_box(a, b, p, 2);
    };
    const int samples = static_cast<int>(p.width / 2 * p.height / 2);
    std::vector<std::vector<unsigned char>> shown;
    for (double at : {1.0, 6.0, 11.0}) {
        const int time = p.start + seconds(at);
        shown.push_back(m_oPlayer.frame(time));
        ASSERT_EQ(effect->terrain_pages().size(), static_cast<std::size_t>(COAST_PAGES * COAST_PAGES));
        int triangles = 0;
        for (TsgTerrainPage* page : effect->terrain_pages())
            triangles += page->GetTriangleQuantity();
        EXPECT_GT(triangles, 50) << at << " s";
        EXPECT_LT(triangles, full) << "refined for the view, not to the full grid, at " << at << " s";
        counts.push_back(triangles);
        const std::vector<unsigned char> without = frame_without(m_oPlayer, effect, file, time);
        EXPECT_GT(differing(shown.back(), without), samples / 3) << "the coast at " << at << " s";
    }
    EXPECT_TRUE(counts[0] != counts[1] || counts[1] != counts[2]) << "the refinement follows the camera";
    EXPECT_GT(differing(shown[0], shown[1]), samples / 20) << "the flight moves the view";
    EXPECT_GT(differing(shown[1], shown[2]), samples / 20) << "the flight moves the view";
}

// The coast is lit: across the land, next to each other, its pixels differ
// in brightness with the slopes turned to and from the sun, not only by
// the haze's slow fade with distance.
TEST_F(CoastShow, TheLandIsShadedByTheSun)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_COAST.layer);
    ASSERT_NE(effect, nullptr);
    for (double at : {1.0, 6.0, 11.0}) {
        const int local = seconds(at);
        const std::vector<bool> land = subject_mask(m_oPlayer, effect, "Coast Page", local);
        const std::vector<unsigned char> frame = m_oPlayer.effect_frame(effect, local);
        const auto brightness = [&](int x, int y) {
            const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
            return (p[0] + p[1] + p[2]) / 3.0;
        };
        double steps = 0.0;
        int pairs = 0;
        for (int y = 0; y < SHOW_HEIGHT; y += 2) {
            for (int x = 0; x + 8 < SHOW_WIDTH; x += 2) {
                const std::size_t i = static_cast<std::size_t>(y) * SHOW_WIDTH + x;
                if (!land[i] || !land[i + 8])
                    continue;
                steps += std::abs(brightness(x + 8, y) - brightness(x, y));
                ++pairs;
            }
        }
        ASSERT_GT(pairs, SHOW_WIDTH * SHOW_HEIGHT / 40) << "the land is in the frame at " << at << " s";
        EXPECT_GT(steps / pairs, 2.0) << "the land's shading at " << at << " s";
    }
}

// The camera turns to the island as it flies past: at no moment of the
// shot does the land reach the frame's left or right edge.
TEST_F(CoastShow, TheIslandStaysWholeAcrossTheFrame)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_COAST.layer);
    ASSERT_NE(effect, nullptr);
    const int length = KRT_COAST.end - KRT_COAST.start;
    for (int local = 0; local < length; local += seconds(0.5)) {
        const std::vector<bool> land = subject_mask(m_oPlayer, effect, "Coast Page", local);
        int on_edges = 0;
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * SHOW_WIDTH;
            on_edges += (land[row] ? 1 : 0) + (land[row + SHOW_WIDTH - 1] ? 1 : 0);
        }
        EXPECT_EQ(on_edges, 0) << "land on the side edges " << local / static_cast<double>(seconds(1))
                               << " s into the shot";
    }
}

// Under the island lies the sea, not the sky: at every moment of the shot
// the frame's lowest rows beside the land are the water's blue-green,
// darker than the sky over the horizon, however the camera turns.
TEST_F(CoastShow, TheSeaLiesUnderTheIsland)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_COAST.layer);
    ASSERT_NE(effect, nullptr);
    const int length = KRT_COAST.end - KRT_COAST.start;
    for (int local = 0; local < length; local += seconds(1)) {
        SCOPED_TRACE(testing::Message() << local / static_cast<double>(seconds(1)) << " s into the shot");
        const std::vector<bool> land = subject_mask(m_oPlayer, effect, "Coast Page", local);
        const std::vector<unsigned char> frame = m_oPlayer.frame(KRT_COAST.start + local);
        long sea[3] = {0, 0, 0}, sky[3] = {0, 0, 0};
        int under = 0, over = 0;
        for (int x = 0; x < SHOW_WIDTH; x += 2) {
            for (int y = 0; y < SHOW_HEIGHT / 8; y += 2) {
                if (land[static_cast<std::size_t>(y) * SHOW_WIDTH + x])
                    continue;
                const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
                for (int c = 0; c < 3; ++c)
                    sea[c] += p[c];
                ++under;
            }
            for (int y = SHOW_HEIGHT * 7 / 8; y < SHOW_HEIGHT; y += 2) {
                const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
                for (int c = 0; c < 3; ++c)
                    sky[c] += p[c];
                ++over;
            }
        }
        ASSERT_GT(under, SHOW_WIDTH * SHOW_HEIGHT / 8 / 4 / 4) << "open water along the bottom";
        const double r = static_cast<double>(sea[0]) / under, g = static_cast<double>(sea[1]) / under,
                     b = static_cast<double>(sea[2]) / under;
        EXPECT_GT(g, r + 4.0) << "the sea's colour (" << r << ", " << g << ", " << b << ")";
        EXPECT_GT(b, g) << "the sea's colour (" << r << ", " << g << ", " << b << ")";
        EXPECT_LT(r + g + b, static_cast<double>(sky[0] + sky[1] + sky[2]) / over)
            << "the sea (" << r << ", " << g << ", " << b << ") darker than the sky";
    }
}

// The land stands in front of the sea behind it, and the sea in front of
// the floor under it, whichever the scene draws first.
TEST_F(CoastShow, DepthDecidesBetweenLandAndWater)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_COAST.layer);
    ASSERT_NE(effect, nullptr);
    for (double at : {1.0, 6.0, 11.0}) {
        const NearerShownS shown = nearer_shown(m_oPlayer, effect, "Coast Page", "Water", seconds(at));
        ASSERT_GT(shown.shared, 5000) << at << " s";
        EXPECT_GT(shown.first, shown.shared / 10) << "the land over the water at " << at << " s";
        EXPECT_GT(shown.last, shown.shared / 10) << "the water over the sea floor at " << at << " s";
    }
}

// Flown over, not along a wall: in every column of every frame of the
// shot the scene covers one run of pixels from the bottom of the frame up
// to the horizon, with the sky over it, so no edge of the ground or the
// water stands inside the frame, and the horizon lies in the top half.
TEST_F(CoastShow, TheGroundEndsOnlyAtTheHorizon)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_COAST.layer);
    ASSERT_NE(effect, nullptr);
    const int length = KRT_COAST.end - KRT_COAST.start;
    for (int local = 0; local < length; local += seconds(0.5)) {
        SCOPED_TRACE(std::to_string(local / static_cast<double>(seconds(1))) + " s into the shot");
        const std::vector<bool> covered =
            frames_differ(culled_frame(m_oPlayer, effect, {}, local), culled_frame(m_oPlayer, effect, {"Coast"}, local));
        int broken = 0;
        int low = SHOW_HEIGHT;
        int high = 0;
        for (int x = 0; x < SHOW_WIDTH; x += 4) {
            // Rows bottom first: the first row the scene leaves open is the
            // horizon; nothing of the scene may lie above it.
            int y = 0;
            while (y < SHOW_HEIGHT && covered[static_cast<std::size_t>(y) * SHOW_WIDTH + x])
                ++y;
            low = std::min(low, y);
            high = std::max(high, y);
            for (int above = y; above < SHOW_HEIGHT; ++above)
                broken += covered[static_cast<std::size_t>(above) * SHOW_WIDTH + x] ? 1 : 0;
        }
        EXPECT_EQ(broken, 0) << "pixels of the scene over open sky";
        EXPECT_GT(low, SHOW_HEIGHT / 2) << "the horizon in the top half of the frame";
        EXPECT_LT(high, SHOW_HEIGHT * 9 / 10) << "sky over the horizon";
    }
}

// The water rolls and takes the light as the harbour's does: over its near
// rows its brightness spreads with the swell's slopes (flat water is one
// colour within a few levels), a quarter second on most of it has changed
// as the tide carries the swell in, and with the sky's light on it put out
// it darkens.
TEST_F(CoastShow, TheWaterIsLitAndRolls)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_COAST.layer);
    ASSERT_NE(effect, nullptr);
    auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(effect)->get_importable());
    ASSERT_NE(scene, nullptr);
    auto* sky = TsgObject::CastTo<TsgLight>(scene->get_root()->Get()->FindByName("Dusk Sky"));
    ASSERT_NE(sky, nullptr) << "the light the water takes";
    const auto brightness = [](const std::vector<unsigned char>& frame, int x, int y) {
        const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
        return p[0] + p[1] + p[2];
    };
    for (double at : {1.0, 6.0, 11.0}) {
        SCOPED_TRACE(testing::Message() << at << " s into the shot");
        const int local = seconds(at);
        const std::vector<bool> water = subject_mask(m_oPlayer, effect, "Water", local);
        const std::vector<bool> land = subject_mask(m_oPlayer, effect, "Coast Page", local);
        const std::vector<unsigned char> frame = m_oPlayer.effect_frame(effect, local);
        const std::vector<unsigned char> later = m_oPlayer.effect_frame(effect, local + seconds(0.25));
        sky->SetOn(false);
        const std::vector<unsigned char> unlit = m_oPlayer.effect_frame(effect, local);
        sky->SetOn(true);
        double sum = 0.0, squares = 0.0;
        int pixels = 0, rolled = 0, darker = 0;
        for (int y = 0; y < SHOW_HEIGHT / 3; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * SHOW_WIDTH + x;
                if (!water[i] || land[i])
                    continue;
                const int b = brightness(frame, x, y);
                sum += b;
                squares += static_cast<double>(b) * b;
                ++pixels;
                rolled += std::abs(brightness(later, x, y) - b) > 6 ? 1 : 0;
                darker += brightness(unlit, x, y) < b - 24 ? 1 : 0;
            }
        }
        ASSERT_GT(pixels, SHOW_WIDTH * SHOW_HEIGHT / 3 / 4) << "open water along the bottom";
        const double mean = sum / pixels;
        EXPECT_GT(std::sqrt(squares / pixels - mean * mean), 6.0) << "the spread of the water's brightness about " << mean;
        EXPECT_GT(rolled, pixels / 4) << "of " << pixels << " pixels of water changed by the swell";
        EXPECT_GT(darker, pixels / 2) << "of " << pixels << " pixels of water darkened without the sky's light";
    }
}

// The shore meets the water in a smooth line: along the island's near
// waterline, the lowest row of land in each column follows a curve. Over
// the flight hardly a column (one in 125) lies more than two pixels off
// the mean of the eight about it; a shore that steps from the land to the
// sea floor is cut along the pages' triangles into teeth, three times as
// many.
TEST_F(CoastShow, TheWaterlineIsSmooth)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* effect = m_oPlayer.krt_effect(KRT_COAST.layer);
    ASSERT_NE(effect, nullptr);
    int rough = 0, columns = 0;
    for (double at : {1.0, 6.0, 11.0}) {
        const std::vector<bool> land = subject_mask(m_oPlayer, effect, "Coast Page", seconds(at));
        std::vector<int> shore(SHOW_WIDTH, -1);
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            for (int y = 0; y < SHOW_HEIGHT && shore[static_cast<std::size_t>(x)] < 0; ++y)
                shore[static_cast<std::size_t>(x)] = land[static_cast<std::size_t>(y) * SHOW_WIDTH + x] ? y : -1;
        }
        int left = 0, right = SHOW_WIDTH - 1;
        while (left < SHOW_WIDTH && shore[static_cast<std::size_t>(left)] < 0)
            ++left;
        while (right > left && shore[static_cast<std::size_t>(right)] < 0)
            --right;
        ASSERT_GT(right - left, SHOW_WIDTH / 3) << "the island across the frame at " << at << " s";
        // Its middle three fifths: towards its ends the shore turns away
        // from the camera and runs steeply up the frame.
        const int from = left + (right - left) / 5, to = right - (right - left) / 5;
        for (int x = from; x <= to; ++x) {
            double around = 0.0;
            for (int k = -4; k <= 4; ++k)
                around += k == 0 ? 0 : shore[static_cast<std::size_t>(x + k)];
            rough += std::fabs(shore[static_cast<std::size_t>(x)] - around / 8.0) > 2.0 ? 1 : 0;
            ++columns;
        }
    }
    EXPECT_LE(rough, columns / 125) << "of " << columns << " columns off the waterline's curve";
}

}  // namespace
