// The night's skies belong to their scenes: the stars and the moon move
// with the camera that sees them at every cut, and the moon stands whole
// above each scene's horizon.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/krt_effects_show.h"
#include "content/night_lights.h"
#include "tests/content/show_frame_player.h"

namespace {

class NightSkiesTest : public ShowDocumentTest {};

// The sky's bright points in the upper third of a frame: stars' cores and
// the moon.
std::vector<bool> bright_sky(const std::vector<unsigned char>& frame)
{
    std::vector<bool> bright(frame.size() / 4, false);
    for (int y = SHOW_HEIGHT * 2 / 3; y < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
            bright[static_cast<std::size_t>(y) * SHOW_WIDTH + x] = std::min({p[0], p[1], p[2]}) > 140;
        }
    }
    return bright;
}

// A frame before each cut of the night and the first after it: what shines
// in the sky before stands somewhere else after, but for a chance pixel or
// two where a star of one shot falls on a star of the next.
TEST_F(NightSkiesTest, TheStarsAndTheMoonMoveWithTheCameraAtEveryCut)
{
    ASSERT_TRUE(m_oPlayer.open());
    for (const int cut : {56, 60, 66, 70, 74}) {
        const std::vector<bool> before = bright_sky(m_oPlayer.frame(seconds(cut) - TICKS_PER_SECOND / 60));
        const std::vector<bool> after = bright_sky(m_oPlayer.frame(seconds(cut)));
        int shone = 0, kept = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            shone += before[i] ? 1 : 0;
            kept += before[i] && after[i] ? 1 : 0;
        }
        EXPECT_GT(shone, 30) << "the sky's lights before the cut at " << cut << " s";
        EXPECT_LT(kept, 40) << "of " << shone << " pixels at the cut at " << cut << " s";
    }
}

// Every half second of both night scenes the moon, wherever its scene's
// camera shows it, is a whole disc: its lowest row is narrow, not a flat
// edge where the sea cuts it.
TEST_F(NightSkiesTest, TheMoonIsWholeWhereverItShows)
{
    ASSERT_TRUE(m_oPlayer.open());
    int seen = 0;
    for (const KrtShowPlaceS* place : {&KRT_NIGHT_SKY, &KRT_BUOYS}) {
        KrtPlayerEffectC* effect = m_oPlayer.krt_effect(place->layer);
        ASSERT_NE(effect, nullptr) << place->layer;
        for (int local = 0; local < place->end - place->start; local += seconds(0.5)) {
            const std::vector<bool> moon = subject_mask(m_oPlayer, effect, MOON_CARD, local);
            int widest = 0, lowest = -1, area = 0, tallest = 0;
            for (int y = 0; y < SHOW_HEIGHT; ++y) {
                int width = 0;
                for (int x = 0; x < SHOW_WIDTH; ++x)
                    width += moon[static_cast<std::size_t>(y) * SHOW_WIDTH + x] ? 1 : 0;
                if (width > 0 && lowest < 0)
                    lowest = width;
                widest = std::max(widest, width);
                area += width;
                tallest += width > 0 ? 1 : 0;
            }
            if (area == 0)
                continue;
            ++seen;
            EXPECT_GT(widest, 30) << place->layer << " at " << local / seconds(1.0) << " s";
            EXPECT_LT(lowest, widest / 2) << place->layer << " at " << static_cast<double>(local) / seconds(1)
                                          << " s: cut flat";
            // A disc fills about 0.785 of its box. Near the frame's side of
            // a wide view the card, turned to the camera, is drawn wider
            // than tall, but not as flat as a disc the sea cuts in half.
            const std::string when = std::string(place->layer) + " at " + std::to_string(local / seconds(1.0)) + " s";
            EXPECT_GT(area, widest * tallest * 7 / 10) << when;
            EXPECT_GT(tallest * 4, widest * 3) << when << ": " << widest << " wide, " << tallest << " tall";
        }
    }
    EXPECT_GT(seen, 20) << "half seconds the moon shows";
}

// Each cut of the night sky, and the cut from it to the buoys, changes the
// view, the sky as well as the water: across the cut an eighth of the
// frame's upper half, where both shots show sky, differs. A cut that kept
// the cloud and the moon in place would change a twelfth.
TEST_F(NightSkiesTest, EachCutOfTheNightSkyChangesTheSky)
{
    ASSERT_TRUE(m_oPlayer.open());
    for (const int cut : {56, 60, 66}) {
        const std::vector<bool> differ =
            frames_differ(m_oPlayer.frame(seconds(cut) - TICKS_PER_SECOND / 60), m_oPlayer.frame(seconds(cut)));
        int changed = 0;
        for (int y = SHOW_HEIGHT / 2; y < SHOW_HEIGHT; ++y)
            for (int x = 0; x < SHOW_WIDTH; ++x)
                changed += differ[static_cast<std::size_t>(y) * SHOW_WIDTH + x] ? 1 : 0;
        const double share = static_cast<double>(changed) / (SHOW_WIDTH * SHOW_HEIGHT / 2);
        EXPECT_GT(share, 0.125) << "of the sky changes at the cut at " << cut << " s";
    }
}

}  // namespace
