// What the scenes place is drawn where the scene puts it: each subject,
// culled, takes pixels out of its layer's frame at a moment of the show's
// clock, and a subject moved by its controller takes different pixels at
// two moments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/krt_effects_show.h"
#include "content/krt_mirror_show.h"
#include "content/krt_show.h"
#include "engine/core/tsg_object.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_spatial.h"
#include "player/document/layer.h"
#include "player/runtime/scene_image_importer.h"
#include "plugins/extimage/ext_image_effect.h"
#include "plugins/extimage/image_attributes_param_group.h"
#include "plugins/krt/krt_scene_importer.h"
#include "tests/content/show_frame_player.h"

namespace {

class ShowSubjectsTest : public ShowDocumentTest {
protected:
    std::vector<bool> subject_mask(KrtPlayerEffectC* effect, const char* name, int local)
    {
        return ::subject_mask(m_oPlayer, effect, name, local);
    }
};

int count(const std::vector<bool>& mask)
{
    int n = 0;
    for (bool on : mask)
        n += on ? 1 : 0;
    return n;
}

TEST_F(ShowSubjectsTest, EachSubjectIsDrawnAtItsMoment)
{
    ASSERT_TRUE(m_oPlayer.open());
    const struct {
        const KrtShowPlaceS& place;
        const char* subject;
        double at;
        int at_least;
    } subjects[] = {
        // The dinghy by the pier, to its keyframes.
        {KRT_HARBOUR, "Dinghy", 2.0, 1000},
        // The house on the quay: its walls and its roof, each through its
        // partition.
        {KRT_HARBOUR, "Walls", 2.0, 300},
        {KRT_HARBOUR, "Roof", 2.0, 300},
        // The lighthouse from outside: the outside scene of its rooms.
        {KRT_HARBOUR, "Rooms", 2.0, 1000},
        // The billboard cards of the brightest stars.
        {KRT_NIGHT_SKY, "Bright Star", 2.0, 80},
        // The fender drifting across the buoys' channel.
        {KRT_BUOYS, "Fender", 1.0, 60},
        // The buoys' floats along the channel, seen from its side.
        {KRT_BUOYS, "Float", 7.0, 8000},
    };
    for (const auto& s : subjects) {
        KrtPlayerEffectC* effect = m_oPlayer.krt_effect(s.place.layer);
        ASSERT_NE(effect, nullptr) << s.place.layer;
        EXPECT_GE(count(subject_mask(effect, s.subject, seconds(s.at))), s.at_least) << s.subject;
    }
}

// How many of the mask's pixels lie in the box [x0, x1) x [y0, y1), rows
// counted from the bottom.
int count_in(const std::vector<bool>& mask, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += mask[static_cast<std::size_t>(y) * SHOW_WIDTH + x] ? 1 : 0;
    return n;
}

// The harbour's subjects stay inside the frame of their shots: the tower
// and its flag whole in the low shot by the pier, no dinghy close by its lens darkening
// the corner, the gulls under the top edge of the second wide shot.
TEST_F(ShowSubjectsTest, TheHarboursSubjectsStayInsideTheFrame)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* harbour = m_oPlayer.krt_effect(KRT_HARBOUR.layer);
    ASSERT_NE(harbour, nullptr);
    constexpr int EDGE = 3;
    constexpr int W = SHOW_WIDTH;
    constexpr int H = SHOW_HEIGHT;
    const struct {
        const char* subject;
        double from, to;  // seconds of the shot, every quarter second
        int at_least;
        int x0, y0, x1, y1;  // the part of the frame the subject keeps out of
    } cases[] = {
        // The pier's camera, 4 to 8 s into the shot: both side edges and the top.
        {"Tower", 5.0, 5.0, 3000, W - EDGE, 0, W, H},
        {"Tower", 5.0, 5.0, 3000, 0, 0, EDGE, H},
        {"Tower", 5.0, 5.0, 3000, 0, H - EDGE, W, H},
        // The flag, streaming out towards the right edge in every gust.
        {"Flag", 4.0, 7.75, 300, W - EDGE, 0, W, H},
        {"Dinghy", 4.0, 7.75, 0, W / 2, 0, W, H / 3},
        // The second wide shot, from the west quay, 8 to 12 s in, as the
        // gliding gulls pass over.
        {"Gulls", 9.0, 11.0, 500, 0, H - EDGE, W, H},
    };
    for (const auto& c : cases) {
        for (double at = c.from; at <= c.to; at += 0.25) {
            const std::vector<bool> mask = subject_mask(harbour, c.subject, seconds(at));
            EXPECT_GE(count(mask), c.at_least) << c.subject << " at " << at;
            EXPECT_EQ(count_in(mask, c.x0, c.y0, c.x1, c.y1), 0)
                << c.subject << " at " << at << " in " << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
        }
    }
}

// The house across the water and the sailing boat stay whole in every shot
// of the harbour, every quarter second, and the boat on the mirror's pier
// every half second and at the last: no pixel of either on the frame's
// edges; the boat is in every shot, the house in the wide one.
TEST_F(ShowSubjectsTest, TheHouseAndTheBoatStayWholeInEveryShot)
{
    ASSERT_TRUE(m_oPlayer.open());
    constexpr int EDGE = 3;
    constexpr int W = SHOW_WIDTH;
    constexpr int H = SHOW_HEIGHT;
    const struct {
        const KrtShowPlaceS& place;
        const char* subject;
        double seen_from, seen_to;  // seconds of the shot it must show in
        int at_least;
        double step;
    } cases[] = {
        {KRT_HARBOUR, "House", 0.0, 3.75, 300, 0.25},
        {KRT_HARBOUR, "Boat", 0.0, 15.75, 500, 0.25},
        // The camera drifts on steadily: what it leaves it leaves by the
        // end. The canvas reaches furthest, the ensign astern of the hull.
        {KRT_MIRROR, "Sail", 0.0, 7.75, 500, 0.5},
    };
    for (const auto& c : cases) {
        KrtPlayerEffectC* effect = m_oPlayer.krt_effect(c.place.layer);
        ASSERT_NE(effect, nullptr);
        const double last = static_cast<double>(c.place.end - c.place.start) / seconds(1) - 0.25;
        std::vector<double> moments;
        for (double at = 0.0; at < last; at += c.step)
            moments.push_back(at);
        moments.push_back(last);
        for (const double at : moments) {
            const std::vector<bool> mask = subject_mask(effect, c.subject, seconds(at));
            if (at >= c.seen_from && at <= c.seen_to) {
                EXPECT_GE(count(mask), c.at_least) << c.subject << " at " << at;
            }
            const int edges = count_in(mask, 0, 0, EDGE, H) + count_in(mask, W - EDGE, 0, W, H) +
                              count_in(mask, 0, 0, W, EDGE) + count_in(mask, 0, H - EDGE, W, H);
            EXPECT_EQ(edges, 0) << c.subject << " at " << at << " s into the " << c.place.layer << " shot";
        }
    }
}

// Subjects moved by their controllers cover different pixels at two
// moments of one camera: the dinghy bobbing and swinging to its keyframes,
// the fender drifting on its three axis tracks.
TEST_F(ShowSubjectsTest, MovedSubjectsLeaveTheirPlace)
{
    ASSERT_TRUE(m_oPlayer.open());
    const struct {
        const KrtShowPlaceS& place;
        const char* subject;
        double first, next;
    } moves[] = {
        {KRT_HARBOUR, "Dinghy", 1.0, 2.0},
        {KRT_BUOYS, "Fender", 0.5, 1.5},
    };
    for (const auto& m : moves) {
        KrtPlayerEffectC* effect = m_oPlayer.krt_effect(m.place.layer);
        ASSERT_NE(effect, nullptr) << m.place.layer;
        const std::vector<bool> first = subject_mask(effect, m.subject, seconds(m.first));
        const std::vector<bool> next = subject_mask(effect, m.subject, seconds(m.next));
        ASSERT_EQ(first.size(), next.size()) << m.subject;
        int moved = 0;
        for (std::size_t i = 0; i < first.size(); ++i)
            moved += first[i] != next[i] ? 1 : 0;
        EXPECT_GT(count(first), 40) << m.subject;
        EXPECT_GT(moved, count(first) / 4) << m.subject << ": of " << count(first) << " pixels";
    }
}

// The night water's colour comes from its programs, whose tint a track
// darkens: on the water at two moments of the front camera, twelve seconds
// apart, the blue has dropped.
TEST_F(ShowSubjectsTest, TheNightWaterDarkensThroughItsProgramsConstant)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* buoys = m_oPlayer.krt_effect(KRT_BUOYS.layer);
    ASSERT_NE(buoys, nullptr);
    const int moments[2] = {seconds(0.5), seconds(12.5)};
    const std::vector<bool> first = subject_mask(buoys, "Water", moments[0]);
    const std::vector<bool> next = subject_mask(buoys, "Water", moments[1]);
    const std::vector<unsigned char> frames[2] = {m_oPlayer.effect_frame(buoys, moments[0]),
                                                  m_oPlayer.effect_frame(buoys, moments[1])};
    ASSERT_EQ(first.size(), next.size());
    long blue[2] = {0, 0};
    int water = 0;
    for (int y = 0; y < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * SHOW_WIDTH + x;
            if (!first[i] || !next[i])
                continue;
            ++water;
            for (int m = 0; m < 2; ++m)
                blue[m] += device_test::pixel_at(frames[m], SHOW_WIDTH, x, y)[2];
        }
    }
    ASSERT_GT(water, SHOW_WIDTH * SHOW_HEIGHT / 10) << "the water fills the lower frame";
    // The tint's blue falls from 0.44 to 0.28 between the moments, by 0.7
    // to 1 of it in the bands: at least 25 levels of 255.
    EXPECT_GT(blue[0] - blue[1], 25L * water) << blue[0] / water << " then " << blue[1] / water;
}

// The sun's path on the water is the sun's own scene drawn through Scene
// to Image: while the title shows, the picture adds light where it lies,
// and with its file unlinked that light is gone.
TEST_F(ShowSubjectsTest, TheSunsPathIsItsSceneDrawnAsAPicture)
{
    ASSERT_TRUE(m_oPlayer.open());
    EffectI* path = nullptr;
    SceneC* main = m_oPlayer.get_scene();
    for (int l = 0; l < main->get_layer_count(); ++l) {
        LayerC* layer = main->get_layer(l);
        if (std::string(layer->get_name()) == "Sun Path" && layer->get_effect_count() == 1)
            path = layer->get_effect(0);
    }
    auto* picture = dynamic_cast<ExtImageEffectC*>(path);
    ASSERT_NE(picture, nullptr);
    FileHandleC* file = nullptr;
    int local = 0;
    dynamic_cast<FileParameterC*>(picture->attributes_group()->get_param(ImageAttributesParamGroupC::IMAGE_SOURCE))
        ->get_value(0, file, local);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(dynamic_cast<SceneImageImporterC*>(file->get_importable()), nullptr);
    const int time = seconds(3);
    const std::vector<unsigned char> with = m_oPlayer.frame(time);
    picture->link_main_file(0, nullptr);
    const std::vector<unsigned char> without = m_oPlayer.frame(time);
    picture->link_main_file(0, file);
    int brighter = 0;
    for (int y = 0; y < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            const unsigned char* a = device_test::pixel_at(with, SHOW_WIDTH, x, y);
            const unsigned char* b = device_test::pixel_at(without, SHOW_WIDTH, x, y);
            brighter += a[0] + a[1] + a[2] > b[0] + b[1] + b[2] + 24 ? 1 : 0;
        }
    }
    EXPECT_GT(brighter, 1000);
}

}  // namespace
