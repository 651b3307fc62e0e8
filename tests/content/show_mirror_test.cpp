// The mirror's shot as the show draws it: never still, the boat resting on
// its own shadow on the pier, and the sea of the dusk's colour, the same as
// the headland's before the cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/krt_mirror_show.h"
#include "content/lod_show.h"
#include "engine/core/tsg_object.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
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
    Frame without(const std::vector<const char*>& names, int local)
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

    TsgSpatial* root()
    {
        auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(m_pMirror)->get_importable());
        return scene != nullptr ? scene->get_root()->Get() : nullptr;
    }

    KrtPlayerEffectC* m_pMirror = nullptr;
};

// What stands over the sea: the tower, the boat on the pier with its
// shadow, the pier's footing and the dinghy.
const std::vector<const char*> HARBOUR = {"Mirrored Lighthouse", "Boat Shadow", "Pier Footing", "Dinghy"};

// A mesh of the scene and the box its vertices fill in the world, or in
// its own model space.
struct PlacedS {
    std::string name;
    TsgVector3f low{FLT_MAX, FLT_MAX, FLT_MAX}, high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::vector<TsgVector3f> model;
};

std::vector<PlacedS> placed_meshes(TsgSpatial* top)
{
    std::vector<PlacedS> placed;
    std::vector<TsgSpatial*> todo{top};
    while (!todo.empty()) {
        TsgSpatial* spatial = todo.back();
        todo.pop_back();
        if (auto* node = TsgObject::CastTo<TsgNode>(spatial)) {
            for (std::int32_t i = 0; i < node->GetQuantity(); ++i) {
                if (TsgSmartPointer<TsgSpatial> child = node->GetChild(i))
                    todo.push_back(child.Get());
            }
            continue;
        }
        auto* mesh = TsgObject::CastTo<TsgTriMesh>(spatial);
        if (mesh == nullptr || mesh->GetVertexContainer() == nullptr)
            continue;
        PlacedS p{mesh->GetName() != nullptr ? mesh->GetName() : "", {}, {}, mesh->GetVertexContainer()->GetArray()};
        for (const TsgVector3f& v : p.model) {
            const TsgVector3f w = mesh->GetWorldMatrix().TransformPoint(v);
            p.low = {std::min(p.low.x, w.x), std::min(p.low.y, w.y), std::min(p.low.z, w.z)};
            p.high = {std::max(p.high.x, w.x), std::max(p.high.y, w.y), std::max(p.high.z, w.z)};
        }
        placed.push_back(std::move(p));
    }
    return placed;
}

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
// no column of the boat does its shadow show beneath its keel, as it does
// under a boat hanging over the planks. Culled, the boat takes its shadow
// with it; of what changes then, the shadow is what the shadow's factor
// darkened, the rest is the boat, its shaded bilge too.
TEST_F(ShowMirrorTest, TheBoatRestsOnItsShadow)
{
    for (const double moment : {0.5, 4.0, 7.5}) {
        SCOPED_TRACE(testing::Message() << moment << " s into the shot");
        const int local = seconds(moment);
        const Frame frame = m_oPlayer.effect_frame(m_pMirror, local);
        const Frame bare = without({"Hull", "Sail"}, local);
        const Mask both = frames_differ(frame, bare);
        ASSERT_GT(count(both), 2000);
        // Per column the boat's lowest pixel and the shadow's.
        std::vector<int> keel(SHOW_WIDTH, -1), lowest_shadow(SHOW_WIDTH, -1);
        int shaded = 0;
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            for (int y = 0; y < SHOW_HEIGHT; ++y) {
                if (!both[at(x, y)])
                    continue;
                const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
                const unsigned char* q = device_test::pixel_at(bare, SHOW_WIDTH, x, y);
                bool darkened = brightness(bare, x, y) > 60;
                for (int c = 0; c < 3; ++c)
                    darkened = darkened && std::abs(p[c] - TsgPlanarShadow::SHADOW_FACTOR * q[c]) <= 3.0f;
                if (darkened) {
                    ++shaded;
                    if (lowest_shadow[x] < 0)
                        lowest_shadow[x] = y;
                } else if (keel[x] < 0) {
                    keel[x] = y;
                }
            }
        }
        // The hull's ends overhang the planks and shade them, as hulls do:
        // the middle half of the boat's columns stands on its keel.
        std::vector<int> columns;
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            if (keel[x] >= 0)
                columns.push_back(x);
        }
        ASSERT_GT(columns.size(), 60u);
        // Under a round bilge the planks show a sliver of shade; a boat
        // hanging over them shows its whole shadow beneath.
        constexpr int GAP = 8;
        int boat_columns = 0, shadow_beneath = 0;
        for (std::size_t i = columns.size() / 4; i < columns.size() * 3 / 4; ++i) {
            const int x = columns[i];
            ++boat_columns;
            shadow_beneath += lowest_shadow[x] >= 0 && lowest_shadow[x] < keel[x] - GAP ? 1 : 0;
        }
        ASSERT_GT(shaded, 500) << "the shadow";
        EXPECT_LT(shadow_beneath, boat_columns / 10) << "of " << boat_columns << " columns of the boat";
    }
}

// The pier stands in the water: under its deck the planks have a
// thickness, and piles at both its ends reach from them down into the sea.
TEST_F(ShowMirrorTest, ThePierStandsOnPilesInTheWater)
{
    m_oPlayer.effect_frame(m_pMirror, seconds(4.0));
    const std::vector<PlacedS> placed = placed_meshes(root());
    const auto deck = std::find_if(placed.begin(), placed.end(), [](const PlacedS& p) { return p.name == "Pier Deck"; });
    ASSERT_NE(deck, placed.end());
    const float length = deck->high.x - deck->low.x;
    bool planks = false;
    int piles = 0;
    float west = FLT_MAX, east = -FLT_MAX;
    for (auto p = placed.begin(); p != placed.end(); ++p) {
        const bool under = p != deck && p->high.y <= deck->high.y + 1e-3f && p->low.x >= deck->low.x - 0.2f &&
                           p->high.x <= deck->high.x + 0.2f && p->low.z >= deck->low.z - 0.2f &&
                           p->high.z <= deck->high.z + 0.2f;
        if (!under)
            continue;
        planks = planks || (p->high.y >= deck->high.y - 0.02f && p->high.y - p->low.y >= 0.08f &&
                            p->high.x - p->low.x >= 0.9f * length);
        if (p->low.y < 0.0f && p->high.y >= deck->high.y - 0.2f) {
            ++piles;
            west = std::min(west, p->low.x);
            east = std::max(east, p->high.x);
        }
    }
    EXPECT_TRUE(planks) << "the deck's thickness under its top";
    EXPECT_GE(piles, 3) << "piles in the water";
    EXPECT_GT(east - west, 0.8f * length) << "piles at both ends";
}

// The boats are hulls, not boxes: towards the bow their plan narrows to a
// point.
TEST_F(ShowMirrorTest, TheBoatsAreHulls)
{
    for (const char* name : {"Hull", "Dinghy Hull"}) {
        std::vector<TsgObject*> found;
        root()->CollectByName(name, found);
        ASSERT_FALSE(found.empty()) << name;
        float bow = -FLT_MAX, beam = 0.0f;
        std::vector<TsgVector3f> points;
        for (TsgObject* object : found) {
            if (auto* spatial = TsgObject::CastTo<TsgSpatial>(object)) {
                for (const PlacedS& p : placed_meshes(spatial))
                    points.insert(points.end(), p.model.begin(), p.model.end());
            }
        }
        for (const TsgVector3f& v : points) {
            bow = std::max(bow, v.x);
            beam = std::max(beam, std::fabs(v.z));
        }
        float near_bow = 0.0f;
        for (const TsgVector3f& v : points) {
            if (v.x >= 0.9f * bow)
                near_bow = std::max(near_bow, std::fabs(v.z));
        }
        EXPECT_LT(near_bow, 0.6f * beam) << name << ": " << near_bow << " wide near the bow of " << beam;
    }
}

// The sea shows no tiles: along the rows near the camera its pixels repeat
// at no period, as a small picture of a few crossing waves laid again and
// again does (more than half alike at its period); water of many waves is
// alike by a third at most at any shift.
TEST_F(ShowMirrorTest, TheSeaShowsNoTiles)
{
    for (const double moment : {0.5, 4.0, 7.5}) {
        const int local = seconds(moment);
        const Frame frame = m_oPlayer.effect_frame(m_pMirror, local);
        // The frame's lowest rows are open sea but for the tower's image.
        const Mask tower = frames_differ(frame, without({"Stone", "Lamp"}, local));
        constexpr int ROWS = 50, LONGEST = 320;
        std::vector<double> correlation(LONGEST, 0.0);
        int rows = 0;
        for (int y = 10; y < 10 + ROWS; ++y) {
            // The row's longest run clear of the tower's image.
            int best = 0, best_at = 0;
            for (int x = 0, run = 0; x < SHOW_WIDTH; ++x) {
                run = !tower[at(x, y)] ? run + 1 : 0;
                if (run > best) {
                    best = run;
                    best_at = x - run + 1;
                }
            }
            if (best < LONGEST + 160)
                continue;
            std::vector<double> s;
            for (int x = best_at; x < best_at + best; ++x)
                s.push_back(brightness(frame, x, y));
            double mean = 0.0;
            for (double v : s)
                mean += v / static_cast<double>(s.size());
            double power = 0.0;
            for (double& v : s) {
                v -= mean;
                power += v * v / static_cast<double>(s.size());
            }
            if (power <= 0.0)
                continue;
            ++rows;
            for (int lag = 1; lag < LONGEST; ++lag) {
                double sum = 0.0;
                for (std::size_t i = 0; i + lag < s.size(); ++i)
                    sum += s[i] * s[i + lag];
                correlation[lag] += sum / static_cast<double>(s.size() - lag) / power;
            }
        }
        ASSERT_GT(rows, ROWS / 2) << moment << " s: rows of open sea";
        // Past the grain of the water itself (where the likeness first
        // falls to nothing), the strongest likeness at any shift.
        int lag = 1;
        while (lag < LONGEST && correlation[lag] > 0.0)
            ++lag;
        double strongest = 0.0;
        int period = 0;
        for (; lag < LONGEST; ++lag) {
            if (correlation[lag] / rows > strongest) {
                strongest = correlation[lag] / rows;
                period = lag;
            }
        }
        EXPECT_LT(strongest, 0.4) << moment << " s: the rows repeat every " << period << " pixels";
    }
}

// The sea mirrors all that stands over it, not the tower alone. What a
// subject's cull takes from the frame beyond what it takes with the sea's
// reflectance at nothing is its image in the water.
TEST_F(ShowMirrorTest, TheSeaMirrorsThePierAndTheBoatAsWellAsTheTower)
{
    auto* mirror = TsgObject::CastTo<TsgPlanarReflection>(root()->FindByName("Sea Mirror"));
    ASSERT_NE(mirror, nullptr);
    const float reflectance = mirror->GetReflectance();
    ASSERT_GT(reflectance, 0.2f);
    const struct {
        const char* what;
        std::vector<const char*> names;
    } subjects[] = {
        {"the tower", {"Stone", "Lamp"}},
        {"the pier", {"Pier Planks", "Pier Pile"}},
        {"the boat", {"Hull", "Sail"}},
    };
    for (const auto& subject : subjects) {
        int least = SHOW_WIDTH * SHOW_HEIGHT;
        double when = 0.0;
        for (const double moment : {0.5, 2.0, 4.0, 7.5}) {
            const int local = seconds(moment);
            Mask with_image = frames_differ(m_oPlayer.effect_frame(m_pMirror, local), without(subject.names, local));
            mirror->SetReflectance(0.0f);
            const Mask bare = frames_differ(m_oPlayer.effect_frame(m_pMirror, local), without(subject.names, local));
            mirror->SetReflectance(reflectance);
            for (std::size_t i = 0; i < with_image.size(); ++i)
                with_image[i] = with_image[i] && !bare[i];
            if (count(with_image) < least) {
                least = count(with_image);
                when = moment;
            }
        }
        EXPECT_GT(least, 100) << subject.what << ": pixels of its image at " << when << " s, the fewest";
    }
}

// The near water changes alike from one frame to the next: the glint's
// flecks lie over the ripples, so that neither flickers in patches as two
// layers in one plane at one depth do, some frames all still and the next
// a patch of flecks gone at once.
TEST_F(ShowMirrorTest, TheNearWaterChangesAlikeFromFrameToFrame)
{
    const auto sixtieth = [](int n) { return static_cast<int>(std::lround(n * seconds(1) / 60.0)); };
    // The frame's lowest rows, open water but for the tower's image.
    constexpr int ROWS = 100;
    int largest = 0;
    double at = 0.0;
    Frame previous = m_oPlayer.effect_frame(m_pMirror, sixtieth(30));
    for (int n = 31; n <= 150; ++n) {
        Frame next = m_oPlayer.effect_frame(m_pMirror, sixtieth(n));
        int jumped = 0;
        for (int y = 0; y < ROWS; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                const unsigned char* p = device_test::pixel_at(previous, SHOW_WIDTH, x, y);
                const unsigned char* q = device_test::pixel_at(next, SHOW_WIDTH, x, y);
                jumped += std::abs(p[0] - q[0]) > 40 || std::abs(p[1] - q[1]) > 40 || std::abs(p[2] - q[2]) > 40;
            }
        }
        if (jumped > largest) {
            largest = jumped;
            at = n / 60.0;
        }
        previous = std::move(next);
    }
    EXPECT_LE(largest, SHOW_WIDTH * ROWS / 400) << "pixels of the near water jumped at " << at << " s";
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
    // sea is what the whole reflection draws but what stands over it and
    // its image.
    Mask mirror_sea = subject_mask(m_oPlayer, m_pMirror, "Sea Mirror", after);
    const Mask standing = frames_differ(m_oPlayer.effect_frame(m_pMirror, after), without(HARBOUR, after));
    for (std::size_t i = 0; i < mirror_sea.size(); ++i)
        mirror_sea[i] = mirror_sea[i] && !standing[i];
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
