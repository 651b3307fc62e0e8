// The lighthouse and the headland as the show draws them at moments of its
// clock: the lamp lit on one beat and dark on another, fading between, the
// beam's pool of light in one place on the sea and then in another, the
// headland rock's level following the camera out and back, and the tower
// mirrored in the calm sea, which reads as water under a drifting camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "content/krt_mirror_show.h"
#include "content/krt_show.h"
#include "content/lighthouse_lamp.h"
#include "content/lod_show.h"
#include "engine/cameras_lights/tsg_light.h"
#include "engine/core/tsg_object.h"
#include "engine/geometry/tsg_clod_mesh.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/scene/tsg_dlod_node.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_spatial.h"
#include "plugins/krt/krt_scene_importer.h"
#include "tests/content/show_frame_player.h"

namespace {

using Frame = std::vector<unsigned char>;
using Mask = std::vector<bool>;

// The objects of the effect's scene named `name` that are of class T, each
// once however many links reach it.
template <class T>
std::vector<T*> scene_objects(KrtPlayerEffectC* effect, const char* name)
{
    std::vector<T*> of_class;
    FileHandleC* file = krt_scene_file(effect);
    auto* scene = file ? dynamic_cast<KrtSceneImporterC*>(file->get_importable()) : nullptr;
    if (!scene || !scene->get_root()->Get())
        return of_class;
    std::vector<TsgObject*> found;
    scene->get_root()->Get()->CollectByName(name, found);
    for (TsgObject* object : found) {
        T* cast = TsgObject::CastTo<T>(object);
        if (cast && std::find(of_class.begin(), of_class.end(), cast) == of_class.end())
            of_class.push_back(cast);
    }
    return of_class;
}

int brightness(const Frame& frame, int x, int y)
{
    const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
    return p[0] + p[1] + p[2];
}

// Where `a` is brighter than `b` by more than `by` (of 765).
Mask brighter(const Frame& a, const Frame& b, int by)
{
    Mask mask(static_cast<std::size_t>(SHOW_WIDTH) * SHOW_HEIGHT, false);
    for (int y = 0; y < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x)
            mask[static_cast<std::size_t>(y) * SHOW_WIDTH + x] = brightness(a, x, y) > brightness(b, x, y) + by;
    }
    return mask;
}

// Where the two frames differ clearly.
Mask differs(const Frame& a, const Frame& b) { return frames_differ(a, b); }

int count(const Mask& mask)
{
    int n = 0;
    for (bool on : mask)
        n += on ? 1 : 0;
    return n;
}

int common(const Mask& a, const Mask& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] && b[i] ? 1 : 0;
    return n;
}

// The mean column and row of the mask's pixels.
void centre(const Mask& mask, double& x, double& y)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int row = 0; row < SHOW_HEIGHT; ++row) {
        for (int col = 0; col < SHOW_WIDTH; ++col) {
            if (mask[static_cast<std::size_t>(row) * SHOW_WIDTH + col]) {
                sx += col;
                sy += row;
                ++n;
            }
        }
    }
    x = n > 0 ? sx / n : -1;
    y = n > 0 ? sy / n : -1;
}

class ShowLighthouseTest : public ShowDocumentTest {
protected:
    // The effect of the place's layer, the player open; null without either.
    KrtPlayerEffectC* open_at(const KrtShowPlaceS& place)
    {
        return m_oPlayer.open() ? m_oPlayer.krt_effect(place.layer) : nullptr;
    }

    // The one object of class T named `name` in the effect's scene, or null.
    template <class T>
    T* the_object(KrtPlayerEffectC* effect, const char* name)
    {
        const std::vector<T*> found = scene_objects<T>(effect, name);
        EXPECT_EQ(found.size(), 1u) << name;
        return found.size() == 1 ? found[0] : nullptr;
    }

    // The frame with the spatials named `name` culled.
    Frame without(KrtPlayerEffectC* effect, const char* name, int local)
    {
        std::vector<TsgSpatial*> culled = scene_objects<TsgSpatial>(effect, name);
        EXPECT_FALSE(culled.empty()) << name << " is not in the scene";
        for (TsgSpatial* s : culled)
            s->SetForceCull(true);
        Frame frame = m_oPlayer.effect_frame(effect, local);
        for (TsgSpatial* s : culled)
            s->SetForceCull(false);
        return frame;
    }

    // The mirror scene's effect, the player open, and the sea's reflection
    // in it; false without either.
    bool open_mirror(KrtPlayerEffectC*& mirror, TsgPlanarReflection*& reflection)
    {
        mirror = open_at(KRT_MIRROR);
        reflection = mirror ? the_object<TsgPlanarReflection>(mirror, "Sea Mirror") : nullptr;
        return reflection != nullptr;
    }

    // What the tower adds to the frame at `local` on its own (`tower`) and
    // through the sea's reflection beyond itself (`image`).
    void reflection_of_tower(KrtPlayerEffectC* mirror, TsgPlanarReflection* reflection, int local, Mask& tower,
                             Mask& image)
    {
        // The tower's own boxes: the reflection holds the node that groups
        // them and shows it during its pass whatever the node's own cull says.
        std::vector<TsgSpatial*> boxes;
        for (const char* name : {"Tower", "Band", "Lamp"}) {
            for (TsgSpatial* box : scene_objects<TsgSpatial>(mirror, name))
                boxes.push_back(box);
        }
        ASSERT_EQ(boxes.size(), 3u);
        const auto tower_adds = [&](float reflectance) {
            const float kept = reflection->GetReflectance();
            reflection->SetReflectance(reflectance);
            const Frame with = m_oPlayer.effect_frame(mirror, local);
            for (TsgSpatial* box : boxes)
                box->SetForceCull(true);
            const Frame without_tower = m_oPlayer.effect_frame(mirror, local);
            for (TsgSpatial* box : boxes)
                box->SetForceCull(false);
            reflection->SetReflectance(kept);
            return differs(with, without_tower);
        };
        tower = tower_adds(0.0f);
        image = tower_adds(reflection->GetReflectance());
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = image[i] && !tower[i];
    }
};

// Half a beat into beat `beat` of the harbour's shot; the first eight beats
// are the wide camera's.
int mid_beat(int beat) { return beats(beat + 0.5); }

TEST_F(ShowLighthouseTest, TheLampIsLitOnOneBeatAndDarkOnAnother)
{
    KrtPlayerEffectC* harbour = open_at(KRT_HARBOUR);
    ASSERT_NE(harbour, nullptr);
    const int lit_beat = 1;
    const int dark_beat = 3;
    ASSERT_TRUE(show::lamp_lit_on_beat(lit_beat));
    ASSERT_FALSE(show::lamp_lit_on_beat(dark_beat));
    const Frame lit = m_oPlayer.effect_frame(harbour, mid_beat(lit_beat));
    const Frame dark = m_oPlayer.effect_frame(harbour, mid_beat(dark_beat));
    // The glass is where the lamp takes pixels while lit.
    const Mask glass = differs(lit, without(harbour, "Lamp", mid_beat(lit_beat)));
    ASSERT_GT(count(glass), 400) << "the lamp's glass seen wide";
    long lit_sum = 0, dark_sum = 0;
    for (int y = 0; y < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            if (glass[static_cast<std::size_t>(y) * SHOW_WIDTH + x]) {
                lit_sum += brightness(lit, x, y);
                dark_sum += brightness(dark, x, y);
            }
        }
    }
    // Glowing yellow against the dark housing: far more than half as bright.
    EXPECT_GT(lit_sum, 2 * dark_sum) << lit_sum / count(glass) << " lit, " << dark_sum / count(glass) << " dark";
}

// Round a turn of the lamp, frame by frame at 60 a second, the glass
// brightens or dims by little at each frame and by much over the turn:
// it fades rather than snapping, seen wide and from the tower's camera.
TEST_F(ShowLighthouseTest, TheLampFadesRoundEachTurn)
{
    KrtPlayerEffectC* harbour = open_at(KRT_HARBOUR);
    ASSERT_NE(harbour, nullptr);
    // Turns of the lamp in seconds of the shot, none at a cut.
    for (const double turn : {1.0, 2.0, 13.0}) {
        SCOPED_TRACE(testing::Message() << "the turn at " << turn << " s");
        const int first = seconds(turn - 0.35);
        const Frame start = m_oPlayer.effect_frame(harbour, first);
        const Mask glass = differs(start, without(harbour, "Lamp", first));
        ASSERT_GT(count(glass), 200);
        const auto glass_level = [&](const Frame& frame) {
            long sum = 0;
            for (int y = 0; y < SHOW_HEIGHT; ++y) {
                for (int x = 0; x < SHOW_WIDTH; ++x)
                    sum += glass[static_cast<std::size_t>(y) * SHOW_WIDTH + x] ? brightness(frame, x, y) : 0;
            }
            return sum / count(glass);
        };
        Frame before = start;
        int largest = 0;
        for (int frame = 1; frame <= 42; ++frame) {
            const Frame next = m_oPlayer.effect_frame(harbour, first + frame * seconds(1) / 60);
            for (int y = 0; y < SHOW_HEIGHT; ++y) {
                for (int x = 0; x < SHOW_WIDTH; ++x) {
                    if (glass[static_cast<std::size_t>(y) * SHOW_WIDTH + x])
                        largest = std::max(largest, std::abs(brightness(next, x, y) - brightness(before, x, y)));
                }
            }
            before = next;
        }
        EXPECT_LT(largest, 60) << "the largest step of a glass pixel between frames, of 765";
        EXPECT_GT(std::abs(glass_level(before) - glass_level(start)), 200) << "over the turn";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShowLighthouseTest, TheBeamsPoolOfLightMovesOverTheSea)
{
    KrtPlayerEffectC* harbour = open_at(KRT_HARBOUR);
    ASSERT_NE(harbour, nullptr);
    TsgLight* beam = the_object<TsgLight>(harbour, "Beam");
    ASSERT_NE(beam, nullptr);
    // The pool is what the beam adds to the sea, at two moments a beat
    // apart of the wide camera, as its target sweeps from the west.
    Mask pools[2];
    const int moments[2] = {mid_beat(1), mid_beat(3)};
    for (int m = 0; m < 2; ++m) {
        const Frame lit = m_oPlayer.effect_frame(harbour, moments[m]);
        beam->SetOn(false);
        const Frame unlit = m_oPlayer.effect_frame(harbour, moments[m]);
        beam->SetOn(true);
        pools[m] = brighter(lit, unlit, 60);
        // The boat sailing through the beam takes its light too; the pool is
        // what it leaves on the water.
        const Mask boat = differs(lit, without(harbour, "Boat", moments[m]));
        for (std::size_t i = 0; i < pools[m].size(); ++i)
            pools[m][i] = pools[m][i] && !boat[i];
        const Mask sea = differs(lit, without(harbour, "Sea", moments[m]));
        EXPECT_GT(count(pools[m]), 1500) << "the pool at " << m;
        EXPECT_GT(common(pools[m], sea), count(pools[m]) * 3 / 4) << "the pool lies on the sea";
    }
    double x[2], y[2];
    for (int m = 0; m < 2; ++m)
        centre(pools[m], x[m], y[m]);
    // The target moves four units east and as many towards the camera.
    EXPECT_GT(x[1] - x[0], 60.0) << "from (" << x[0] << ", " << y[0] << ") to (" << x[1] << ", " << y[1] << ")";
    EXPECT_LT(common(pools[0], pools[1]), count(pools[0]) / 2) << "it has left its place";
}

// The headland's rock is drawn at the level its distance from the camera
// asks for: the camera pulls back for five seconds and comes back for five,
// and the rock grows coarser step by step, then finer again the same way.
TEST_F(ShowLighthouseTest, TheRocksLevelFollowsTheCameraOutAndBack)
{
    KrtPlayerEffectC* headland = open_at(KRT_HEADLAND);
    ASSERT_NE(headland, nullptr);
    TsgDlodNode* levels = the_object<TsgDlodNode>(headland, "Rock Levels");
    ASSERT_NE(levels, nullptr);
    // Close by, half way, furthest, half way back, close by again.
    const double moments[5] = {0.5, 2.5, 5.0, 7.5, 9.5};
    int drawn[5] = {};
    for (int m = 0; m < 5; ++m) {
        const int local = seconds(moments[m]);
        const Frame frame = m_oPlayer.effect_frame(headland, local);
        const std::int32_t level = levels->GetActiveChild();
        ASSERT_GE(level, 0) << moments[m];
        ASSERT_LT(level, levels->GetQuantity()) << moments[m];
        auto* rock = TsgObject::CastTo<TsgClodMesh>(levels->GetChild(level).Get());
        ASSERT_NE(rock, nullptr);
        drawn[m] = rock->GetTriangleQuantity();
        EXPECT_GT(count(differs(frame, without(headland, "Rock Levels", local))), 400) << "the rock at " << moments[m];
    }
    for (int m = 0; m < 2; ++m) {
        EXPECT_GT(drawn[m], drawn[m + 1]) << "coarser pulling back, at " << moments[m + 1] << " s";
        EXPECT_LT(drawn[m + 2], drawn[m + 3]) << "finer coming back, at " << moments[m + 3] << " s";
    }
    for (int m = 0; m < 2; ++m)
        EXPECT_EQ(drawn[m], drawn[4 - m]) << "as fine at the same distance both ways, at " << moments[m] << " s";
}

// The lowest and highest rows of the mask (rows count up from the frame's
// foot) and its mean column; false when it is empty.
bool extent(const Mask& mask, int& low, int& high, double& x)
{
    low = SHOW_HEIGHT;
    high = -1;
    for (int row = 0; row < SHOW_HEIGHT; ++row) {
        for (int col = 0; col < SHOW_WIDTH; ++col) {
            if (mask[static_cast<std::size_t>(row) * SHOW_WIDTH + col]) {
                low = std::min(low, row);
                high = std::max(high, row);
            }
        }
    }
    double y = 0;
    centre(mask, x, y);
    return high >= 0;
}

// The calm sea mirrors the tower standing on its water line: what the
// tower adds to the frame beyond itself lies under its foot, in its column,
// and only while the sea reflects.
TEST_F(ShowLighthouseTest, TheSeaMirrorsTheTowerUnderItsFoot)
{
    KrtPlayerEffectC* mirror = nullptr;
    TsgPlanarReflection* reflection = nullptr;
    ASSERT_TRUE(open_mirror(mirror, reflection));
    const int local = seconds(3.0);
    Mask tower, image;
    ASSERT_NO_FATAL_FAILURE(reflection_of_tower(mirror, reflection, local, tower, image));
    int foot = 0, top = 0, image_low = 0, image_high = 0;
    double tower_x = 0, image_x = 0;
    ASSERT_TRUE(extent(tower, foot, top, tower_x)) << "no tower";
    ASSERT_TRUE(extent(image, image_low, image_high, image_x)) << "no reflection";
    EXPECT_GT(count(image), 300);
    // Under the foot in every column the tower stands in, and under its
    // lowest row in any other: seen from above, the reflection of the foot's
    // back corners lies above its front corner's row, beside the tower's
    // side, but never above the tower's own foot in that column.
    std::vector<int> column_foot(SHOW_WIDTH, SHOW_HEIGHT);
    for (int row = 0; row < SHOW_HEIGHT; ++row) {
        for (int col = 0; col < SHOW_WIDTH; ++col) {
            if (tower[static_cast<std::size_t>(row) * SHOW_WIDTH + col])
                column_foot[col] = std::min(column_foot[col], row);
        }
    }
    int astray = 0;
    for (int row = 0; row < SHOW_HEIGHT; ++row) {
        for (int col = 0; col < SHOW_WIDTH; ++col) {
            if (!image[static_cast<std::size_t>(row) * SHOW_WIDTH + col])
                continue;
            int below = SHOW_HEIGHT;
            for (int near = std::max(0, col - 2); near <= std::min(SHOW_WIDTH - 1, col + 2); ++near)
                below = std::min(below, column_foot[near]);
            astray += row > (below < SHOW_HEIGHT ? below : foot) + 3 ? 1 : 0;
        }
    }
    EXPECT_LT(astray, 20) << "tower rows " << foot << "-" << top << ", image " << image_low << "-" << image_high;
    EXPECT_NEAR(image_x, tower_x, 25.0);
    EXPECT_LE(image_high - image_low, top - foot);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The start, middle and end of the mirror's shot, in seconds.
constexpr double MIRROR_MOMENTS[3] = {0.5, 4.0, 7.5};

// The water at dusk reads as water, not as a test card: its pixels, calm,
// glinting or rippled, are neither black nor white but of the dusk's
// slate blue lit by the sky, and the tower's reflection lies in it, at the
// start, middle and end of the shot.
TEST_F(ShowLighthouseTest, TheMirrorSeaReadsAsWaterThatHoldsTheTower)
{
    KrtPlayerEffectC* mirror = nullptr;
    TsgPlanarReflection* reflection = nullptr;
    ASSERT_TRUE(open_mirror(mirror, reflection));
    for (const double moment : MIRROR_MOMENTS) {
        const int local = seconds(moment);
        const Frame frame = m_oPlayer.effect_frame(mirror, local);
        Mask tower, image;
        ASSERT_NO_FATAL_FAILURE(reflection_of_tower(mirror, reflection, local, tower, image));
        // The sea is what the mirror draws but the tower, the glint's water
        // and the ripples, less the pier, the boats and their images.
        Mask water = subject_mask(m_oPlayer, mirror, "Sea Mirror", local);
        const Mask glint = subject_mask(m_oPlayer, mirror, "Glint Water", local);
        const Mask ripples = subject_mask(m_oPlayer, mirror, "Ripple Light", local);
        ASSERT_EQ(water.size(), glint.size());
        ASSERT_EQ(water.size(), ripples.size());
        ASSERT_GT(count(ripples), SHOW_WIDTH * SHOW_HEIGHT / 20) << "the ripples at " << moment << " s";
        std::vector<TsgSpatial*> moorings;
        for (const char* name : {"Boat Shadow", "Pier Footing", "Dinghy"}) {
            for (TsgSpatial* spatial : scene_objects<TsgSpatial>(mirror, name))
                moorings.push_back(spatial);
        }
        ASSERT_EQ(moorings.size(), 3u);
        const auto [with_moorings, without_moorings] = frames_with_and_without(m_oPlayer, mirror, moorings, local);
        const Mask moored = differs(with_moorings, without_moorings);
        for (std::size_t i = 0; i < water.size(); ++i)
            water[i] = ((water[i] && !tower[i]) || glint[i] || ripples[i]) && !moored[i];
        long sum[3] = {};
        int pixels = 0, black = 0, white = 0, warm = 0;
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * SHOW_WIDTH + x;
                if (!water[at])
                    continue;
                const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
                const int low = std::min({p[0], p[1], p[2]});
                const int high = std::max({p[0], p[1], p[2]});
                black += high < 24 ? 1 : 0;
                white += low > 215 ? 1 : 0;
                // The tower's warm colours are the reflection's own.
                warm += !image[at] && p[0] >= p[2] ? 1 : 0;
                for (int c = 0; c < 3; ++c)
                    sum[c] += p[c];
                ++pixels;
            }
        }
        ASSERT_GT(pixels, SHOW_WIDTH * SHOW_HEIGHT / 5) << "the sea at " << moment << " s";
        const double r = double(sum[0]) / pixels, g = double(sum[1]) / pixels, b = double(sum[2]) / pixels;
        EXPECT_LT(black, pixels / 20) << "near black at " << moment << " s";
        EXPECT_LT(white, pixels / 50) << "near white at " << moment << " s";
        // The glint's flecks, the sunset's on the water, are warm by their
        // nature and cover about a fiftieth of it; the rest is blue.
        EXPECT_LT(warm, pixels / 40) << "water no bluer than red at " << moment << " s";
        // Blue above green above red, and light enough to read, a little
        // lighter than the headland's sea before it.
        EXPECT_GT(b, g + 10) << moment << " s: " << r << ", " << g << ", " << b;
        EXPECT_GT(g, r) << moment << " s: " << r << ", " << g << ", " << b;
        EXPECT_GT(r + g + b, 100.0) << moment << " s: " << r << ", " << g << ", " << b;
        EXPECT_GT(common(image, water), 2000) << "the tower's reflection in the sea at " << moment << " s";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The mirror's shot drifts: the tower takes another place on the screen at
// its end than at its start, and the tower and its reflection stay clear of
// the frame's edges all the while.
TEST_F(ShowLighthouseTest, TheMirrorShotMovesWithTheTowerAndItsImageInFrame)
{
    KrtPlayerEffectC* mirror = nullptr;
    TsgPlanarReflection* reflection = nullptr;
    ASSERT_TRUE(open_mirror(mirror, reflection));
    constexpr int EDGE = 3;
    double tower_x[3] = {}, tower_y[3] = {};
    for (int m = 0; m < 3; ++m) {
        Mask tower, image;
        ASSERT_NO_FATAL_FAILURE(reflection_of_tower(mirror, reflection, seconds(MIRROR_MOMENTS[m]), tower, image));
        ASSERT_GT(count(tower), 3000) << MIRROR_MOMENTS[m] << " s";
        ASSERT_GT(count(image), 1000) << MIRROR_MOMENTS[m] << " s";
        centre(tower, tower_x[m], tower_y[m]);
        for (const Mask* subject : {&tower, &image}) {
            int edge = 0;
            for (int y = 0; y < SHOW_HEIGHT; ++y) {
                for (int x = 0; x < SHOW_WIDTH; ++x) {
                    const bool at_edge = x < EDGE || y < EDGE || x >= SHOW_WIDTH - EDGE || y >= SHOW_HEIGHT - EDGE;
                    edge += at_edge && (*subject)[static_cast<std::size_t>(y) * SHOW_WIDTH + x] ? 1 : 0;
                }
            }
            EXPECT_EQ(edge, 0) << (subject == &tower ? "the tower" : "its reflection") << " at " << MIRROR_MOMENTS[m] << " s";
        }
    }
    EXPECT_GT(std::hypot(tower_x[2] - tower_x[0], tower_y[2] - tower_y[0]), 20.0)
        << "from (" << tower_x[0] << ", " << tower_y[0] << ") to (" << tower_x[2] << ", " << tower_y[2] << ")";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
