// The night sky scene: its stars stay in the sky above the water's horizon
// from every camera and the glitter on the water below it, and the stars'
// twinkle, one pair track on the billboards' size, shows in the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/krt_effects_show.h"
#include "content/night_lights.h"
#include "content/night_sky_show.h"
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

    // What `draw` returns with nothing of the scene but the water drawn.
    template <class Draw>
    auto water_alone(KrtPlayerEffectC* effect, const Draw& draw)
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
        auto drawn = draw();
        for (TsgSpatial* s : others)
            s->SetForceCull(false);
        return drawn;
    }

    // Where the water alone is drawn, nothing in front of it: its whole
    // outline up to the horizon.
    std::vector<bool> water_alone(KrtPlayerEffectC* effect, int local)
    {
        return water_alone(effect, [&] { return subject_mask(m_oPlayer, effect, NIGHT_WATER, local); });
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

// The moon's glitter lies under the moon from each camera: the glints'
// middle is below the moon's, and nearly all of them lie within the
// moon's width of that line, down the water towards the camera, not
// strung along the horizon.
TEST_F(NightSkyTest, TheGlitterLiesUnderTheMoonFromEachCamera)
{
    KrtPlayerEffectC* effect = open_sky();
    ASSERT_NE(effect, nullptr);
    const auto columns = [](const std::vector<bool>& mask, double& middle, int& left, int& right) {
        double sum = 0;
        int n = 0;
        left = SHOW_WIDTH;
        right = -1;
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                if (mask[static_cast<std::size_t>(y) * SHOW_WIDTH + x]) {
                    sum += x;
                    ++n;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        middle = n > 0 ? sum / n : -1.0;
        return n;
    };
    // Both cameras: the low one from 4 to 8 seconds in, the sky's either side.
    for (const double at : {1.0, 3.0, 4.5, 6.0, 7.5, 10.0, 13.0}) {
        SCOPED_TRACE(testing::Message() << at << " s into the night sky");
        const int local = seconds(at);
        const std::vector<bool> moon = subject_mask(m_oPlayer, effect, MOON_CARD, local);
        const std::vector<bool> glitter = subject_mask(m_oPlayer, effect, "Glitter", local);
        double moon_x = 0, glitter_x = 0;
        int moon_left = 0, moon_right = 0, left = 0, right = 0;
        ASSERT_GT(columns(moon, moon_x, moon_left, moon_right), 500) << "the moon in the frame";
        const int glints = columns(glitter, glitter_x, left, right);
        ASSERT_GT(glints, 40) << "the glitter in the frame";
        const int width = moon_right - moon_left;
        int beside = 0;
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x)
                beside += glitter[static_cast<std::size_t>(y) * SHOW_WIDTH + x] && std::abs(x - moon_x) > width ? 1 : 0;
        }
        EXPECT_LT(std::abs(glitter_x - moon_x), width / 3.0)
            << "the glitter's middle at x " << glitter_x << ", the moon's at " << moon_x;
        EXPECT_LT(beside * 10, glints) << beside << " of " << glints << " glitter pixels from x " << left << " to "
                                       << right << ", further than the moon's width " << width << " from its middle";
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

constexpr int CLAMPED = -1000;

// Where the scene's frame changes with every spatial of the given names
// culled, as the channels' rise: what those spatials add to the frame.
std::vector<int> added_light(ShowFramePlayerC& player, KrtPlayerEffectC* effect, TsgNode* root,
                             std::initializer_list<const char*> names, int local)
{
    std::vector<TsgSpatial*> subjects;
    for (const char* name : names) {
        std::vector<TsgObject*> found;
        root->CollectByName(name, found);
        for (TsgObject* object : found)
            if (auto* spatial = TsgObject::CastTo<TsgSpatial>(object))
                subjects.push_back(spatial);
    }
    const auto [with, without] = frames_with_and_without(player, effect, subjects, local);
    // Where a channel is full the light added is unknown: such pixels are
    // marked CLAMPED.
    std::vector<int> added(with.size());
    for (std::size_t i = 0; i < with.size(); ++i)
        added[i] = with[i] == 255 ? CLAMPED : static_cast<int>(with[i]) - static_cast<int>(without[i]);
    return added;
}

// The wind's gusts and its streamer are soft strokes: what they add to the
// sky rises and falls by no more than a faint stroke's light between two
// neighbouring pixels, at moments of both cameras as gusts blow.
TEST_F(NightSkyTest, TheWindsStrokesAreSoft)
{
    KrtPlayerEffectC* effect = open_sky();
    ASSERT_NE(effect, nullptr);
    for (double at : {0.5, 2.0, 5.0, 8.0, 9.5}) {
        const std::vector<int> added = added_light(m_oPlayer, effect, root_of(effect), {"Wind", "Kite"}, seconds(at));
        int drawn = 0, steepest = 0, sx = 0, sy = 0;
        for (int y = 0; y + 1 < SHOW_HEIGHT; ++y) {
            for (int x = 0; x + 1 < SHOW_WIDTH; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * SHOW_WIDTH + x) * 4;
                for (int c = 0; c < 3; ++c) {
                    drawn += c == 2 && added[i + 2] > 6 ? 1 : 0;
                    for (const std::size_t next : {i + 4, i + SHOW_WIDTH * 4}) {
                        if (added[i + c] != CLAMPED && added[next + c] != CLAMPED &&
                            std::abs(added[i + c] - added[next + c]) > steepest) {
                            steepest = std::abs(added[i + c] - added[next + c]);
                            sx = x;
                            sy = y;
                        }
                    }
                }
            }
        }
        EXPECT_GT(drawn, 200) << "the wind at " << at << " s";
        EXPECT_LE(steepest, 36) << "at " << at << " s, " << sx << "," << sy;
    }
}

// How many of the mask's pixels lie within `edge` of the frame's sides or
// top.
int at_the_edges(const std::vector<bool>& mask, int edge)
{
    int n = 0;
    for (int y = 0; y < SHOW_HEIGHT; ++y)
        for (int x = 0; x < SHOW_WIDTH; ++x)
            n += mask[static_cast<std::size_t>(y) * SHOW_WIDTH + x] &&
                         (x < edge || x >= SHOW_WIDTH - edge || y >= SHOW_HEIGHT - edge)
                     ? 1
                     : 0;
    return n;
}

// Every quarter second of the shot, from both cameras, the cloud keeps
// inside the frame's sides and top, and the moon's glitter inside its
// sides.
TEST_F(NightSkyTest, TheCloudAndTheGlitterStayInsideTheFrame)
{
    KrtPlayerEffectC* effect = open_sky();
    ASSERT_NE(effect, nullptr);
    constexpr int EDGE = 3;
    const int shot = KRT_NIGHT_SKY.end - KRT_NIGHT_SKY.start;
    for (int local = 0; local < shot; local += seconds(0.25)) {
        const double at = static_cast<double>(local) / seconds(1);
        // The whole bank, its mist as well as its billow.
        const std::vector<bool> cloud = subject_mask(m_oPlayer, effect, "Cloud Bank", local);
        int drawn = 0;
        for (bool on : cloud)
            drawn += on ? 1 : 0;
        EXPECT_GT(drawn, 2000) << "the cloud at " << at << " s";
        EXPECT_EQ(at_the_edges(cloud, EDGE), 0) << "the cloud at " << at << " s";
        const std::vector<bool> glitter = subject_mask(m_oPlayer, effect, "Glitter", local);
        EXPECT_EQ(at_the_edges(glitter, EDGE), 0) << "the glitter at " << at << " s";
    }
}

// The rock by the buoy is a rounded lump, not a box: it fills well under
// the whole of its outline's bounding box.
TEST_F(NightSkyTest, TheRockIsRounded)
{
    KrtPlayerEffectC* effect = open_sky();
    ASSERT_NE(effect, nullptr);
    const std::vector<bool> rock = subject_mask(m_oPlayer, effect, "Rock", seconds(1.0));
    int x0 = SHOW_WIDTH, x1 = -1, y0 = SHOW_HEIGHT, y1 = -1, area = 0;
    for (int y = 0; y < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            if (!rock[static_cast<std::size_t>(y) * SHOW_WIDTH + x])
                continue;
            ++area;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    ASSERT_GT(area, 300);
    EXPECT_LT(area, (x1 - x0 + 1) * (y1 - y0 + 1) * 8 / 10) << x0 << "," << y0 << " to " << x1 << "," << y1;
}

// The longer side of the box round the pixels of `after` that lie more
// than `near` from every pixel of `before`: the span of what is newly lit.
int new_light_span(const std::vector<bool>& before, const std::vector<bool>& after, int near)
{
    int x0 = SHOW_WIDTH, x1 = -1, y0 = SHOW_HEIGHT, y1 = -1;
    for (int y = 0; y < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            if (!after[static_cast<std::size_t>(y) * SHOW_WIDTH + x])
                continue;
            bool lit_before = false;
            for (int v = std::max(0, y - near); v <= std::min(SHOW_HEIGHT - 1, y + near) && !lit_before; ++v)
                for (int u = std::max(0, x - near); u <= std::min(SHOW_WIDTH - 1, x + near) && !lit_before; ++u)
                    lit_before = before[static_cast<std::size_t>(v) * SHOW_WIDTH + u];
            if (lit_before)
                continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    return x1 < 0 ? 0 : std::max(x1 - x0, y1 - y0) + 1;
}

// Over each pass of the shooting star, frame by frame at 1/60 s, what it
// newly lights lies where its head has just flown: no line of its trail
// flashes out across the sky in one frame.
TEST_F(NightSkyTest, TheShootingStarsTrailGrowsOnlyAtItsHead)
{
    KrtPlayerEffectC* effect = open_sky();
    ASSERT_NE(effect, nullptr);
    // Show seconds from the layer's start.
    const std::pair<double, double> passes[] = {{0.0, 1.5}, {7.95, 8.75}};
    for (const auto& [from, to] : passes) {
        std::vector<bool> before = subject_mask(m_oPlayer, effect, "Meteor", seconds(from));
        int widest = 0;
        double where = from;
        for (int frame = 1; from + frame / 60.0 <= to; ++frame) {
            const double at = from + frame / 60.0;
            std::vector<bool> after = subject_mask(m_oPlayer, effect, "Meteor", seconds(at));
            const int span = new_light_span(before, after, 1);
            if (span > widest) {
                widest = span;
                where = at;
            }
            before = std::move(after);
        }
        EXPECT_LE(widest, 24) << "newly lit at " << where << " s of the layer";
    }
}

// Rows of the water from the horizon down, at moments of both cameras:
// between two neighbouring rows the water steps, on the mean across the
// frame, by about as much as between the rows round them: its ripples'
// light comes and goes along every row alike. Where an edge of its
// picture rules a line across the water, that row's step stands out.
TEST_F(NightSkyTest, NoLineRulesTheWater)
{
    KrtPlayerEffectC* effect = open_sky();
    ASSERT_NE(effect, nullptr);
    for (double at : {0.5, 1.0, 2.5, 5.0, 7.0, 9.0, 12.0}) {
        const int local = seconds(at);
        const std::vector<bool> water = water_alone(effect, local);
        const std::vector<unsigned char> frame =
            water_alone(effect, [&] { return m_oPlayer.effect_frame(effect, local); });
        // The mean step across each pair of rows the water fills.
        std::vector<double> steps;
        std::vector<int> rows;
        for (int y = 0; y + 1 < SHOW_HEIGHT; ++y) {
            long sum = 0;
            int n = 0;
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                if (!water[static_cast<std::size_t>(y) * SHOW_WIDTH + x] ||
                    !water[static_cast<std::size_t>(y + 1) * SHOW_WIDTH + x])
                    continue;
                const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
                const unsigned char* q = device_test::pixel_at(frame, SHOW_WIDTH, x, y + 1);
                sum += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
                ++n;
            }
            if (n < SHOW_WIDTH * 9 / 10)
                continue;
            steps.push_back(static_cast<double>(sum) / n);
            rows.push_back(y);
        }
        ASSERT_GT(steps.size(), static_cast<std::size_t>(SHOW_HEIGHT / 3)) << "rows of water at " << at << " s";
        constexpr int ROUND = 6;
        double most = 0.0;
        int row = -1;
        for (std::size_t i = ROUND; i + ROUND < steps.size(); ++i) {
            std::vector<double> around(steps.begin() + static_cast<long>(i - ROUND),
                                       steps.begin() + static_cast<long>(i + ROUND + 1));
            std::nth_element(around.begin(), around.begin() + ROUND, around.end());
            if (steps[i] - around[ROUND] > most) {
                most = steps[i] - around[ROUND];
                row = rows[i];
            }
        }
        EXPECT_LE(most, 10.0) << "the step between rows " << row << " and " << row + 1 << " at " << at << " s";
    }
}

// How much the frame changes at each pixel with the named spatials culled:
// the sum over the three channels, bottom row first.
std::vector<int> change_by(ShowFramePlayerC& player, KrtPlayerEffectC* effect, TsgNode* root, const char* name,
                           int local)
{
    std::vector<TsgObject*> found;
    root->CollectByName(name, found);
    std::vector<TsgSpatial*> subjects;
    for (TsgObject* object : found)
        if (auto* spatial = TsgObject::CastTo<TsgSpatial>(object))
            subjects.push_back(spatial);
    const auto [with, without] = frames_with_and_without(player, effect, subjects, local);
    std::vector<int> change(static_cast<std::size_t>(SHOW_WIDTH) * SHOW_HEIGHT);
    for (std::size_t i = 0; i < change.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c)
            change[i] += std::abs(static_cast<int>(with[i * 4 + c]) - static_cast<int>(without[i * 4 + c]));
    return change;
}

// The cloud reads as a cloud from both cameras: its outline is soft,
// growing over some pixels from a veil to the whole cloud, and the side
// towards the moon, west, is lit brighter than the side away from it.
TEST_F(NightSkyTest, TheCloudIsSoftAndSilveredOnTheMoonsSide)
{
    KrtPlayerEffectC* effect = open_sky();
    ASSERT_NE(effect, nullptr);
    for (double at : {1.0, 3.0, 5.0, 7.0, 9.0}) {
        const int local = seconds(at);
        const std::vector<int> change = change_by(m_oPlayer, effect, root_of(effect), "Cloud Bank", local);
        const std::vector<unsigned char> frame = m_oPlayer.effect_frame(effect, local);
        std::vector<int> seen;
        int x0 = SHOW_WIDTH, x1 = -1;
        for (std::size_t i = 0; i < change.size(); ++i) {
            if (change[i] <= 24)
                continue;
            seen.push_back(change[i]);
            x0 = std::min(x0, static_cast<int>(i % SHOW_WIDTH));
            x1 = std::max(x1, static_cast<int>(i % SHOW_WIDTH));
        }
        ASSERT_GT(seen.size(), 2000u) << "the cloud at " << at << " s";
        std::sort(seen.begin(), seen.end());
        const int full = seen[seen.size() * 9 / 10];
        // Along each row, from either end of the cloud inwards: how many
        // pixels the change takes to grow from the first clear one to two
        // thirds of the cloud's full change.
        std::vector<int> ramps;
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            const int* row = &change[static_cast<std::size_t>(y) * SHOW_WIDTH];
            for (int way : {1, -1}) {
                int x = way > 0 ? 0 : SHOW_WIDTH - 1;
                while (x >= 0 && x < SHOW_WIDTH && row[x] <= 24)
                    x += way;
                int ramp = 0;
                while (x >= 0 && x < SHOW_WIDTH && row[x] < full * 2 / 3 && ramp < 40) {
                    x += way;
                    ++ramp;
                }
                if (x >= 0 && x < SHOW_WIDTH && ramp < 40 && row[x] >= full * 2 / 3)
                    ramps.push_back(ramp);
            }
        }
        ASSERT_GT(ramps.size(), 40u) << "rows across the cloud at " << at << " s";
        std::sort(ramps.begin(), ramps.end());
        EXPECT_GE(ramps[ramps.size() / 2], 4) << "pixels the cloud's outline takes at " << at << " s";
        // The west and the east third of the cloud, by their brightness.
        long light[2] = {0, 0};
        int n[2] = {0, 0};
        const int third = (x1 - x0) / 3;
        for (std::size_t i = 0; i < change.size(); ++i) {
            const int x = static_cast<int>(i % SHOW_WIDTH);
            const int side = x < x0 + third ? 0 : x > x1 - third ? 1 : -1;
            if (change[i] <= 24 || side < 0)
                continue;
            const unsigned char* p = &frame[i * 4];
            light[side] += p[0] + p[1] + p[2];
            ++n[side];
        }
        ASSERT_GT(n[0], 0);
        ASSERT_GT(n[1], 0);
        EXPECT_GT(light[0] / n[0], light[1] / n[1] + 30) << "the moon's side against the other at " << at << " s";
    }
}

// The near water is water under the night sky, blue, not the evening's
// brown; through the jetty, between its posts and its planks, the water
// shows.
TEST_F(NightSkyTest, TheWaterIsBlueAndTheJettyStandsOnPosts)
{
    KrtPlayerEffectC* effect = open_sky();
    ASSERT_NE(effect, nullptr);
    for (double at : {1.0, 5.0}) {
        const int local = seconds(at);
        const std::vector<unsigned char> water = water_alone(effect, [&] { return m_oPlayer.effect_frame(effect, local); });
        long rgb[3] = {0, 0, 0};
        for (int y = 0; y < SHOW_HEIGHT / 4; ++y)
            for (int x = 0; x < SHOW_WIDTH; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[c] += device_test::pixel_at(water, SHOW_WIDTH, x, y)[c];
        const long n = SHOW_WIDTH * (SHOW_HEIGHT / 4);
        EXPECT_GT(rgb[2] / n, rgb[0] / n + 25) << "blue over red at " << at << " s";
        EXPECT_GT(rgb[2] / n, rgb[1] / n + 15) << "blue over green at " << at << " s";

        // The jetty near, from the sky camera.
        if (at == 5.0)
            continue;
        const std::vector<bool> jetty = subject_mask(m_oPlayer, effect, "Jetty", local);
        auto on = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < SHOW_WIDTH && y < SHOW_HEIGHT &&
                   jetty[static_cast<std::size_t>(y) * SHOW_WIDTH + x];
        };
        // Gaps: pixels the jetty leaves to the water with the jetty close
        // on either side across them.
        int drawn = 0, gaps = 0;
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                if (on(x, y)) {
                    ++drawn;
                    continue;
                }
                bool left = false, right = false;
                for (int d = 1; d <= 8; ++d) {
                    left = left || on(x - d, y);
                    right = right || on(x + d, y);
                }
                gaps += left && right ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, 1500) << "the jetty at " << at << " s";
        EXPECT_GT(gaps, drawn / 30) << "pixels of water between the posts and planks of " << drawn << " at " << at
                                    << " s";
    }
}

}  // namespace
