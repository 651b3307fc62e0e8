// The film is steady: between two neighbouring frames at 1/60 s nothing
// but a cut or a beat changes much of the picture, so a picture's
// parameters follow their keys rather than fresh draws every frame, and
// what comes in during the title comes in softly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "content/show_pictures.h"
#include "plugins/extimage/ext_image_effect.h"
#include "tests/content/show_frame_player.h"

namespace {

// The ticks of frame `n` at 60 frames a second.
int sixtieth(int n) { return static_cast<int>(std::lround(n * seconds(1) / 60.0)); }

// How many pixels change by more than 40 levels in any channel.
int jumped(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        const bool jump = std::abs(a[i] - b[i]) > 40 || std::abs(a[i + 1] - b[i + 1]) > 40 ||
                          std::abs(a[i + 2] - b[i + 2]) > 40;
        n += jump ? 1 : 0;
    }
    return n;
}

// Whether (from, to] holds a half beat (a beat's flash may fall on one) or
// a whole second (every cut does).
bool crosses_a_beat(int from, int to)
{
    const int half_beat = beats(0.5);
    return from / half_beat != to / half_beat || from / seconds(1) != to / seconds(1);
}

class ShowSteadyTest : public ShowDocumentTest {
protected:
    void SetUp() override
    {
        ShowDocumentTest::SetUp();
        ASSERT_TRUE(m_oPlayer.open());
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

// Over the spans of the sun's glow (its first 44 s, breathing on the beat),
// away from cuts and half beats, no pair of neighbouring frames changes
// more than a small share of the frame: the glow is the same picture from
// one frame to the next. The title has no flash: there even the frames
// across its beats hold, while its glints and frame come in.
TEST_F(ShowSteadyTest, NeighbouringFramesChangeLittleAwayFromCutsAndBeats)
{
    const struct {
        int first;  // frame at 1/60 s
        int frames;
        bool across_beats;  // the title's, which has no flash
    } spans[] = {
        {55, 12, true},  {115, 10, true},  {230, 14, true},  {910, 16, false},
        {1596, 14, false}, {2160, 12, false}, {2476, 12, false},
    };
    const int small_share = SHOW_WIDTH * SHOW_HEIGHT / 50;
    for (const auto& span : spans) {
        std::vector<unsigned char> previous = m_oPlayer.frame(sixtieth(span.first));
        for (int n = span.first + 1; n < span.first + span.frames; ++n) {
            std::vector<unsigned char> next = m_oPlayer.frame(sixtieth(n));
            const int from = sixtieth(n - 1);
            const int to = sixtieth(n);
            if (span.across_beats || !crosses_a_beat(from, to)) {
                EXPECT_LE(jumped(previous, next), small_share)
                    << (n - 1) / 60.0 << " s to " << n / 60.0 << " s";
            }
            previous = std::move(next);
        }
    }
}

// The title's frame comes in as one soft line and never steps: over the
// title's first three seconds no pair of neighbouring frames changes more
// than a sliver of the picture, beats or none. The card's own growth moves
// its edges by a pixel or two a frame; a step of its frame's width moves
// every edge of the frame at once.
TEST_F(ShowSteadyTest, TheTitleComesInWithoutSteps)
{
    const int sliver = SHOW_WIDTH * SHOW_HEIGHT / 120;
    int largest = 0;
    double at = 0.0;
    std::vector<unsigned char> previous = m_oPlayer.frame(sixtieth(60));
    for (int n = 61; n <= 180; ++n) {
        std::vector<unsigned char> next = m_oPlayer.frame(sixtieth(n));
        const int changed = jumped(previous, next);
        if (changed > largest) {
            largest = changed;
            at = n / 60.0;
        }
        previous = std::move(next);
    }
    EXPECT_LE(largest, sliver) << "at " << at << " s";
}

// Once grown in, the title card holds still until it fades: over its hold
// the card alone is the same picture from one frame to the next. A card
// still creeping in size moves its frame's edges a pixel at a time, and
// its frame, a few pixels and a fraction wide, turns a pixel wider and
// back again.
TEST_F(ShowSteadyTest, TheTitleCardHoldsStillOnceIn)
{
    auto* title = m_oPlayer.effect_in<ExtImageEffectC>("Title");
    ASSERT_NE(title, nullptr);
    int largest = 0;
    double at = 0.0;
    std::vector<unsigned char> previous = m_oPlayer.effect_frame(title, sixtieth(120));
    for (int n = 121; n <= 270; ++n) {
        std::vector<unsigned char> next = m_oPlayer.effect_frame(title, sixtieth(n));
        int changed = 0;
        for (std::size_t i = 0; i < next.size(); i += 4) {
            changed += std::abs(next[i] - previous[i]) > 8 || std::abs(next[i + 1] - previous[i + 1]) > 8 ||
                       std::abs(next[i + 2] - previous[i + 2]) > 8;
        }
        if (changed > largest) {
            largest = changed;
            at = n / 60.0;
        }
        previous = std::move(next);
    }
    EXPECT_EQ(largest, 0) << "pixels of the card changed at " << at << " s";
}

}  // namespace
