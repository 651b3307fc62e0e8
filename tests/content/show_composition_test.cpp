// The film's layers in their depth order, seen in its frames: the sky's
// pictures behind the 3D scenes, the sea's picture hiding what sets below
// the horizon, and the night falling over the whole frame at the close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "content/krt_effects_show.h"
#include "content/krt_mirror_show.h"
#include "content/krt_show.h"
#include "content/lod_show.h"
#include "content/show_pictures.h"
#include "content/terrain_show.h"
#include "player/document/layer.h"
#include "player/sdk/active_range.h"
#include "tests/content/show_frame_player.h"

namespace {

// The top of the sea's picture, in rows from the bottom: the painted horizon.
constexpr int HORIZON = 180;

int count(const std::vector<bool>& mask) { return static_cast<int>(std::count(mask.begin(), mask.end(), true)); }

// The named layers off the show's clock while it lives: their ranges lie
// past its end, so they draw nothing at all.
class HiddenC {
public:
    HiddenC(ShowFramePlayerC& player, std::initializer_list<const char*> layers)
    {
        SceneC* scene = player.get_scene();
        for (int l = 0; l < scene->get_layer_count(); ++l) {
            LayerC* layer = scene->get_layer(l);
            if (std::find_if(layers.begin(), layers.end(), [&](const char* name) {
                    return std::string(layer->get_name()) == name;
                }) != layers.end())
                m_apLayers.push_back(layer);
        }
        shift(AWAY);
    }
    ~HiddenC() { shift(-AWAY); }
    HiddenC(const HiddenC&) = delete;
    HiddenC& operator=(const HiddenC&) = delete;

    int hidden() const { return static_cast<int>(m_apLayers.size()); }

private:
    static constexpr int AWAY = 4 * SHOW_LENGTH;

    // The range's keys count from its start: they move with it, in order.
    void shift(int by)
    {
        for (LayerC* layer : m_apLayers) {
            ActiveRangeC* range = layer->get_active_range();
            range->set_start(range->get_start() + by);
        }
    }

    std::vector<LayerC*> m_apLayers;
};

class ShowCompositionTest : public ShowDocumentTest {
protected:
    void SetUp() override
    {
        ShowDocumentTest::SetUp();
        ASSERT_TRUE(m_oPlayer.open());
    }
};

// Where the scene's subject stands, every pixel of the show's frame is the
// scene's own, whatever the pictures under it paint: no sun, glow or haze
// band lies across the tower, the coast's land or the headland's rock. At
// the moments marked the sun's disc stands right there in the sky, so the
// case holds only with the sun behind the object. (The harbour's sun is
// the scene's own: its depth is the scene's to keep.)
TEST_F(ShowCompositionTest, NearerObjectsStandInFrontOfEveryPicture)
{
    const struct {
        const KrtShowPlaceS& place;
        const char* subject;
        double at;  // seconds of the show
        bool sun_behind;
    } cases[] = {
        {KRT_HARBOUR, "Tower", 12.0, false}, {KRT_HARBOUR, "Tower", 16.0, false},
        {KRT_HARBOUR, "Tower", 8.0, false},  {KRT_COAST, "Land", 26.0, true},
        {KRT_HEADLAND, "Rock Levels", 42.0, true},
    };
    // The lens over everything would darken both frames alike: off.
    const HiddenC lens(m_oPlayer, {"Vignette"});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.subject) + " at " + std::to_string(c.at) + " s");
        KrtPlayerEffectC* effect = m_oPlayer.krt_effect(c.place.layer);
        ASSERT_NE(effect, nullptr);
        const int time = seconds(c.at);
        const int local = time - c.place.start;
        const std::vector<bool> subject = subject_mask(m_oPlayer, effect, c.subject, local);
        ASSERT_GT(count(subject), 1000);
        if (c.sun_behind) {
            FileHandleC* scene = krt_scene_file(effect);
            // The glow, white where it meets the disc, is taken off both.
            const HiddenC glow(m_oPlayer, {"Sun Glow"});
            const std::vector<unsigned char> sky = frame_without(m_oPlayer, effect, scene, time);
            std::vector<unsigned char> sunless;
            {
                const HiddenC sun(m_oPlayer, {"Sun"});
                ASSERT_EQ(sun.hidden(), 1);
                sunless = frame_without(m_oPlayer, effect, scene, time);
            }
            const std::vector<bool> disc = frames_differ(sky, sunless);
            int behind = 0;
            for (std::size_t i = 0; i < disc.size(); ++i)
                behind += disc[i] && subject[i] ? 1 : 0;
            EXPECT_GT(behind, 300) << "the sun's disc meets the subject";
        }
        const std::vector<bool> changed = frames_differ(m_oPlayer.frame(time), m_oPlayer.effect_frame(effect, local));
        int own = 0;
        for (std::size_t i = 0; i < subject.size(); ++i)
            own += subject[i] && !changed[i] ? 1 : 0;
        EXPECT_GT(own, count(subject) * 98 / 100) << "of " << count(subject);
    }
}

// Below the painted horizon the sea's picture hides whatever of the sky's
// pictures sets: the sun (down to 120 rows from the bottom at the end of
// its path) and its glow leave every row under it as
// it is without them, from the first second to the last.
TEST_F(ShowCompositionTest, WhatSetsBelowTheHorizonIsHidden)
{
    const HiddenC lens(m_oPlayer, {"Vignette"});
    int sky_drawn = 0;
    for (int time = 0; time < SHOW_LENGTH; time += seconds(2)) {
        const std::vector<unsigned char> with = m_oPlayer.frame(time);
        std::vector<unsigned char> without;
        {
            const HiddenC sky(m_oPlayer, {"Sun", "Sun Glow"});
            ASSERT_EQ(sky.hidden(), 2);
            without = m_oPlayer.frame(time);
        }
        const std::vector<bool> changed = frames_differ(with, without);
        const auto horizon = changed.begin() + static_cast<std::ptrdiff_t>(HORIZON) * SHOW_WIDTH;
        sky_drawn += std::count(horizon, changed.end(), true) > 0 ? 1 : 0;
        EXPECT_EQ(std::count(changed.begin(), horizon, true), 0) << "below the horizon at " << time / seconds(1)
                                                                  << " s";
    }
    // Not hidden everywhere: the sky's pictures show above it, in the
    // shots whose cameras face the sun (not over the harbour, whose sun
    // is its own, nor over the coast, nor at night).
    EXPECT_GT(sky_drawn, 8);
}

// The largest step between two neighbouring rows of the sky, in any
// channel, from the painted horizon to the frame's top; where it is. The
// glow is steepest near the sun, some ten levels a row; an edge a viewer
// sees is twice that and more.
struct RowStepS {
    int size = 0;
    int x = 0, y = 0;  // the lower of the two rows, counted from the bottom
};
RowStepS largest_row_step(const std::vector<unsigned char>& frame)
{
    RowStepS largest;
    for (int y = HORIZON + 1; y + 1 < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            const unsigned char* a = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
            const unsigned char* b = device_test::pixel_at(frame, SHOW_WIDTH, x, y + 1);
            const int step = std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
            if (step > largest.size)
                largest = {step, x, y};
        }
    }
    return largest;
}

// The sky is soft gradients from the top of the frame down to the horizon:
// the night coming down, the afterglow, the haze on the horizon and the
// sun's glow meet without an edge a viewer could see, at every moment.
// What stands in the sky (the 3D scenes with their stars and moon, the
// sun's disc, the title, the skyline under the lens) is taken off.
TEST_F(ShowCompositionTest, TheSkyHasNoEdgeBetweenTheTopAndTheHorizon)
{
    const HiddenC objects(m_oPlayer, {KRT_HARBOUR.layer, KRT_COAST.layer, KRT_HEADLAND.layer, KRT_MIRROR.layer,
                                      KRT_NIGHT_SKY.layer, KRT_BUOYS.layer, "Sun", "Title", "Vignette"});
    ASSERT_EQ(objects.hidden(), 9);
    for (const double at : {1.0, 3.0, 12.0, 21.0, 30.0, 36.0, 40.0, 44.0, 48.0, 56.0, 62.0, 70.0}) {
        const RowStepS step = largest_row_step(m_oPlayer.frame(seconds(at)));
        EXPECT_LE(step.size, 16) << "at " << at << " s, " << step.x << "," << step.y;
    }
}

// Every shot of the harbour ends its sea at the horizon: all the frame
// shows of the pictures under the scene lies above all it shows of the
// sea, so the sea ends in one straight line across the frame rather than
// at the edge or the corner of a slab. The pictures show where the scene's
// frame changes with the colour cleared under it.
TEST_F(ShowCompositionTest, TheHarboursSeaEndsAtItsHorizon)
{
    KrtPlayerEffectC* harbour = m_oPlayer.krt_effect(KRT_HARBOUR.layer);
    ASSERT_NE(harbour, nullptr);
    SceneC* main = m_oPlayer.get_scene();
    const ColorC clear = *main->get_clear_color();
    // Seconds into the shot: wide, by the pier, at the tower.
    for (const double at : {2.0, 5.5, 6.5, 13.0, 15.0}) {
        SCOPED_TRACE(std::to_string(at) + " s into the harbour");
        const int local = seconds(at);
        const std::vector<bool> sea = subject_mask(m_oPlayer, harbour, "Sea", local);
        const std::vector<unsigned char> dark = m_oPlayer.effect_frame(harbour, local);
        main->set_clear_color({0.9f, 0.9f, 0.2f, 1.0f});
        const std::vector<unsigned char> light = m_oPlayer.effect_frame(harbour, local);
        main->set_clear_color(clear);
        const std::vector<bool> sky = frames_differ(dark, light);
        int sea_top = -1;
        int sky_foot = SHOW_HEIGHT;
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * SHOW_WIDTH + x;
                sea_top = sea[i] ? y : sea_top;
                sky_foot = sky[i] ? std::min(sky_foot, y) : sky_foot;
            }
        }
        ASSERT_GT(count(sea), SHOW_WIDTH * 100) << "the sea in the shot";
        ASSERT_LT(sky_foot, SHOW_HEIGHT) << "the sky in the shot";
        EXPECT_LE(sea_top - sky_foot, 2) << "the sea reaches row " << sea_top << ", the sky comes down to row "
                                         << sky_foot;
    }
}

// How far two frames lie apart, summed over their pixels' channels.
long difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    long sum = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        sum += (i % 4 == 3) ? 0 : std::abs(a[i] - b[i]);
    return sum;
}

// The title card fades out as a whole, its frame with it, and is gone by
// the cut to the harbour: from the cut on the frame is the same without
// the title's layer, but for a stray pixel.
TEST_F(ShowCompositionTest, TheTitleIsGoneOverTheHarbour)
{
    const auto with_and_without = [&](double at) {
        const int time = seconds(at);
        std::pair<std::vector<unsigned char>, std::vector<unsigned char>> frames;
        frames.first = m_oPlayer.frame(time);
        const HiddenC title(m_oPlayer, {"Title"});
        EXPECT_EQ(title.hidden(), 1);
        frames.second = m_oPlayer.frame(time);
        return frames;
    };
    // Shown whole, then two thirds of the way out.
    const auto whole = with_and_without(4.5);
    const auto fading = with_and_without(5.5);
    const long shown = difference(whole.first, whole.second);
    EXPECT_GT(count(frames_differ(whole.first, whole.second)), 10000) << "the title over the dusk";
    EXPECT_LT(difference(fading.first, fading.second), shown / 2) << "the card fades, frame and all";
    for (const double at : {6.0, 6.25, 6.5}) {
        const auto frames = with_and_without(at);
        // A gull's wing may settle a pixel apart from one frame to the next.
        EXPECT_LE(count(frames_differ(frames.first, frames.second)), 20) << "over the harbour at " << at << " s";
    }
}

// How far the rows [bottom, top) lie from the night's colour, summed over
// their channels.
long distance_from_night(const std::vector<unsigned char>& frame, int bottom, int top)
{
    const int night[3] = {5, 5, 15};
    long sum = 0;
    for (int y = bottom; y < top; ++y)
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
            for (int c = 0; c < 3; ++c)
                sum += std::abs(p[c] - night[c]);
        }
    return sum;
}

// The night falls over the whole frame at once: halfway through, the top,
// the middle and the bottom of the frame are the same share of the way
// from their colours to the night's; in the last half-second no pixel, the moon's included, is more
// than a glimmer.
TEST_F(ShowCompositionTest, TheNightFallsOverTheWholeFrame)
{
    const int halfway = SHOW_LENGTH - NIGHT_FALL / 2;
    const std::vector<unsigned char> falling = m_oPlayer.frame(halfway);
    std::vector<unsigned char> clear;
    {
        const HiddenC night(m_oPlayer, {"Night Fall"});
        ASSERT_EQ(night.hidden(), 1);
        clear = m_oPlayer.frame(halfway);
    }
    const int bands[][2] = {{40, 100}, {270, 330}, {500, 560}};
    std::vector<double> kept;
    for (const auto& band : bands) {
        const long lit = distance_from_night(clear, band[0], band[1]);
        ASSERT_GT(lit, 10L * SHOW_WIDTH * (band[1] - band[0])) << "rows " << band[0] << " are night already";
        kept.push_back(static_cast<double>(distance_from_night(falling, band[0], band[1])) / lit);
    }
    for (double share : kept) {
        EXPECT_LT(share, 0.8);
        EXPECT_NEAR(share, kept[1], 0.08) << "the middle keeps " << kept[1];
    }

    for (const int time : {SHOW_LENGTH - seconds(0.5), SHOW_LENGTH - seconds(0.25), SHOW_LENGTH - 1}) {
        const std::vector<unsigned char> frame = m_oPlayer.frame(time);
        int brightest = 0;
        for (std::size_t i = 0; i + 3 < frame.size(); i += 4)
            brightest = std::max({brightest, int(frame[i]), int(frame[i + 1]), int(frame[i + 2])});
        EXPECT_LE(brightest, 20) << "at " << time << " ticks";
    }
}

}  // namespace
