// The harbour as the show draws it: its sea a swell rolling in with the
// evening's light on it, not one flat colour, its two wide shots seen
// through two cameras, and the boat's rigging thin wire, not a box drawn
// in lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "content/krt_show.h"
#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_light.h"
#include "engine/core/tsg_object.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "player/sdk/int_parameter.h"
#include "plugins/krt/krt_player_groups.h"
#include "plugins/krt/krt_scene_importer.h"
#include "tests/content/show_frame_player.h"

namespace {

using Frame = std::vector<unsigned char>;
using Mask = std::vector<bool>;

int brightness(const Frame& frame, int x, int y)
{
    const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
    return p[0] + p[1] + p[2];
}

std::size_t at(int x, int y) { return static_cast<std::size_t>(y) * SHOW_WIDTH + x; }

class ShowHarbourTest : public ShowDocumentTest {
protected:
    void SetUp() override
    {
        ShowDocumentTest::SetUp();
        ASSERT_TRUE(m_oPlayer.open());
        m_pHarbour = m_oPlayer.krt_effect(KRT_HARBOUR.layer);
        ASSERT_NE(m_pHarbour, nullptr);
        auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(m_pHarbour)->get_importable());
        ASSERT_TRUE(scene && scene->get_root()->Get());
        std::vector<TsgObject*> found;
        scene->get_root()->Get()->CollectByName("Beam", found);
        for (TsgObject* object : found) {
            if (auto* light = TsgObject::CastTo<TsgLight>(object))
                m_pBeam = light;
        }
        ASSERT_NE(m_pBeam, nullptr);
    }

    void TearDown() override
    {
        if (m_oPlayer.m_pDriver) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }

    // The first object of the kind named `name` in the harbour's scene.
    template <class T>
    T* scene_object(const char* name)
    {
        std::vector<TsgObject*> found;
        harbour_scene()->get_root()->Get()->CollectByName(name, found);
        for (TsgObject* object : found) {
            if (auto* kind = TsgObject::CastTo<T>(object))
                return kind;
        }
        return nullptr;
    }
    KrtSceneImporterC* harbour_scene()
    {
        return dynamic_cast<KrtSceneImporterC*>(krt_scene_file(m_pHarbour)->get_importable());
    }
    // The camera the layer shows `local` ticks into the shot.
    TsgCamera* camera_at(int local)
    {
        int index = -1;
        static_cast<IntParameterC*>(m_pHarbour->attributes_group()->get_param(KrtAttributesParamGroupC::CAMERA))
            ->get_value(local, index);
        TsgCameraNode* node = harbour_scene()->get_camera_node(index);
        return node ? node->GetCamera() : nullptr;
    }

    KrtPlayerEffectC* m_pHarbour = nullptr;
    // The beam's pool is light of its own on the water: off while the
    // water's own light is measured.
    TsgLight* m_pBeam = nullptr;
};

int count(const Mask& mask) { return static_cast<int>(std::count(mask.begin(), mask.end(), true)); }

// The mask's pixels' middle, in pixels from the bottom left.
void middle(const Mask& mask, double& x, double& y)
{
    double sx = 0, sy = 0, n = 0;
    for (int row = 0; row < SHOW_HEIGHT; ++row) {
        for (int col = 0; col < SHOW_WIDTH; ++col) {
            if (mask[at(col, row)]) {
                sx += col;
                sy += row;
                ++n;
            }
        }
    }
    x = n > 0 ? sx / n : -1;
    y = n > 0 ? sy / n : -1;
}

// The leftmost and rightmost columns of the mask's pixels; -1 without any.
std::pair<int, int> columns_of(const Mask& mask)
{
    int left = -1, right = -1;
    for (int col = 0; col < SHOW_WIDTH; ++col) {
        for (int row = 0; row < SHOW_HEIGHT; ++row) {
            if (mask[at(col, row)]) {
                left = left < 0 ? col : left;
                right = col;
                break;
            }
        }
    }
    return {left, right};
}

// A moment of each of the harbour's cameras: the wide shot, the pier, the
// west quay, the tower; seconds into the shot.
constexpr double CAMERA_MOMENTS[] = {2.0, 6.0, 10.0, 14.0};

// The water holds waves of light and shade: near by, in the lower third of
// the frame, over a wide range, the slopes facing the camera as light as
// the low sky they mirror; down a column of water its brightness rises
// above and falls below its mean again and again; and a quarter second
// later the swell has rolled on.
TEST_F(ShowHarbourTest, TheWaterRollsInWithTheEveningsLightOnIt)
{
    for (const double moment : CAMERA_MOMENTS) {
        SCOPED_TRACE(testing::Message() << moment << " s into the harbour");
        const int local = seconds(moment);
        m_pBeam->SetOn(false);
        const Mask water = subject_mask(m_oPlayer, m_pHarbour, "Sea", local);
        const Frame frame = m_oPlayer.effect_frame(m_pHarbour, local);
        const Frame later = m_oPlayer.effect_frame(m_pHarbour, local + seconds(0.25));
        m_pBeam->SetOn(true);
        ASSERT_EQ(water.size(), at(0, SHOW_HEIGHT));
        std::vector<int> levels;
        int moved = 0;
        for (int y = 0; y < SHOW_HEIGHT / 3; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                if (!water[at(x, y)])
                    continue;
                levels.push_back(brightness(frame, x, y));
                moved += std::abs(brightness(frame, x, y) - brightness(later, x, y)) > 24 ? 1 : 0;
            }
        }
        const int pixels = static_cast<int>(levels.size());
        ASSERT_GT(pixels, SHOW_WIDTH * SHOW_HEIGHT / 10);
        std::sort(levels.begin(), levels.end());
        const int low = levels[pixels / 100], high = levels[pixels - 1 - pixels / 100];
        const int median = levels[pixels / 2];
        EXPECT_GT(high - low, 100) << "light and shade from " << low << " to " << high << " of 765";
        EXPECT_GT(high - median, 50) << "the low sky's light at " << high << " over the water's " << median;
        EXPECT_GT(moved, pixels / 20) << "of " << pixels << " near pixels";
        // Waves down the columns of water: crossings of the column's mean by
        // more than the dither's grain, every tenth column of the frame.
        int columns = 0, waves = 0;
        for (int x = 5; x < SHOW_WIDTH; x += SHOW_WIDTH / 10) {
            std::vector<int> column;
            for (int y = 0; y < SHOW_HEIGHT; ++y) {
                if (water[at(x, y)])
                    column.push_back(brightness(frame, x, y));
            }
            if (column.size() < SHOW_HEIGHT / 5u)
                continue;
            long sum = 0;
            for (int v : column)
                sum += v;
            const int mean = static_cast<int>(sum / static_cast<long>(column.size()));
            int side = 0, crossings = 0;
            for (int v : column) {
                const int now = v > mean + 10 ? 1 : v < mean - 10 ? -1 : 0;
                if (now != 0 && side != 0 && now != side)
                    ++crossings;
                if (now != 0)
                    side = now;
            }
            ++columns;
            waves += crossings >= 6 ? 1 : 0;
        }
        ASSERT_GT(columns, 3);
        EXPECT_GE(waves, columns * 3 / 4) << waves << " of " << columns << " columns cross waves";
    }
}

// The shot's two wide views, 0 to 4 and 8 to 12 seconds in, are not one
// still camera seen twice: the lighthouse stands elsewhere in the frame,
// or nearer or further.
TEST_F(ShowHarbourTest, TheSecondWideShotHasACameraOfItsOwn)
{
    double x[2] = {}, y[2] = {};
    int pixels[2] = {};
    const double moments[2] = {2.0, 10.0};
    for (int m = 0; m < 2; ++m) {
        const Mask tower = subject_mask(m_oPlayer, m_pHarbour, "Rooms", seconds(moments[m]));
        for (int row = 0; row < SHOW_HEIGHT; ++row) {
            for (int col = 0; col < SHOW_WIDTH; ++col) {
                if (tower[at(col, row)]) {
                    x[m] += col;
                    y[m] += row;
                    ++pixels[m];
                }
            }
        }
        ASSERT_GT(pixels[m], 1000) << "the tower at " << moments[m] << " s";
        x[m] /= pixels[m];
        y[m] /= pixels[m];
    }
    const bool moved = std::hypot(x[1] - x[0], y[1] - y[0]) > 40.0;
    const bool resized = std::abs(pixels[1] - pixels[0]) > std::min(pixels[0], pixels[1]) / 4;
    EXPECT_TRUE(moved || resized) << "the tower at (" << x[0] << ", " << y[0] << "), " << pixels[0] << " pixels, then (" << x[1] << ", "
        << y[1] << "), " << pixels[1];
}

// The boat's stay, seen wide and from the tower's camera, is one thin line
// from the masthead down to the bow, and the rigging is weathered wire that
// shows against the dusk, not black.
TEST_F(ShowHarbourTest, TheRiggingIsThinWire)
{
    for (const double moment : {2.0, 14.0}) {
        SCOPED_TRACE(testing::Message() << moment << " s into the harbour");
        const int local = seconds(moment);
        const Frame frame = m_oPlayer.effect_frame(m_pHarbour, local);
        const Mask stay = subject_mask(m_oPlayer, m_pHarbour, "Stay", local);
        const Mask rigging = subject_mask(m_oPlayer, m_pHarbour, "Rigging", local);
        // The stay's pixels about their mean: a line's spread lies along
        // one axis only.
        const double n = count(stay);
        ASSERT_GT(n, 30) << "the stay shows";
        double mx = 0, my = 0;
        middle(stay, mx, my);
        double xx = 0, xy = 0, yy = 0;
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                if (stay[at(x, y)]) {
                    xx += (x - mx) * (x - mx);
                    xy += (x - mx) * (y - my);
                    yy += (y - my) * (y - my);
                }
            }
        }
        xx /= n;
        xy /= n;
        yy /= n;
        const double mid = 0.5 * (xx + yy), half = std::sqrt(0.25 * (xx - yy) * (xx - yy) + xy * xy);
        const double along = std::sqrt(mid + half), across = std::sqrt(std::max(0.0, mid - half));
        EXPECT_GT(along, 10.0) << "the stay's length";
        EXPECT_LT(across, 1.5) << "the stay's spread across itself, " << along << " along it";
        long level = 0;
        int wire = 0;
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                if (stay[at(x, y)] || rigging[at(x, y)]) {
                    level += brightness(frame, x, y);
                    ++wire;
                }
            }
        }
        ASSERT_GT(wire, 60);
        EXPECT_GT(level / wire, 180) << "the wire's mean brightness, of 765";
    }
}

// The sun stands in the harbour's own sky: over each shot, a frame before
// and after every cut, its disc is where that camera sees the sun's place
// (or nowhere, when the camera looks away), and that place lies the way
// the sunlight comes from, as seen from the camera; no sun of the sky's
// pictures stays on the screen through the cuts.
TEST_F(ShowHarbourTest, TheSunStandsWhereEachCameraLooksOnTheSideItsLightComesFrom)
{
    auto* light = scene_object<TsgDirectionalLight>("Sunset");
    auto* sun = scene_object<TsgSpatial>("Sun");
    ASSERT_NE(light, nullptr);
    ASSERT_NE(sun, nullptr);
    TsgVector3f towards_light = light->GetDirection() * -1.0f;
    towards_light.Normalize();
    const double frame = 1.0 / 60.0;
    int seen = 0, unseen = 0;
    for (const double moment : {0.25, 4.0 - frame, 4.0, 8.0 - frame, 8.0, 12.0 - frame, 12.0, 15.75}) {
        SCOPED_TRACE(testing::Message() << moment << " s into the harbour");
        const int local = seconds(moment);
        const Mask disc = subject_mask(m_oPlayer, m_pHarbour, "Sun", local);
        TsgCamera* lens = camera_at(local);
        ASSERT_NE(lens, nullptr);
        TsgVector3f view = sun->GetWorldTranslate() - lens->GetLocation();
        view.Normalize();
        EXPECT_GT(view.Dot(towards_light), std::cos(6.0 * 3.14159265 / 180.0)) << "the sun against its light";
        // Where the camera's projection puts the sun's place: the view's
        // axes from the lens's direction and up, its field of view across
        // the frame's width.
        TsgVector3f forward = lens->GetDirection();
        forward.Normalize();
        TsgVector3f right = forward.Cross(lens->GetUp());
        right.Normalize();
        const TsgVector3f up = right.Cross(forward);
        const double depth = view.Dot(forward);
        const double focal = (SHOW_WIDTH - 1) / 2.0 / std::tan(lens->GetFieldOfView() * 3.14159265 / 360.0);
        const double x = (SHOW_WIDTH - 1) / 2.0 + focal * view.Dot(right) / depth;
        const double y = (SHOW_HEIGHT - 1) / 2.0 + focal * view.Dot(up) / depth;
        const bool inside = depth > 0 && x > 60 && x < SHOW_WIDTH - 60 && y > 60 && y < SHOW_HEIGHT - 60;
        const bool outside = depth <= 0 || x < -100 || x > SHOW_WIDTH + 100 || y < -100 || y > SHOW_HEIGHT + 100;
        double dx = 0, dy = 0;
        middle(disc, dx, dy);
        if (inside) {
            ++seen;
            EXPECT_GT(count(disc), 2000) << "the disc at (" << x << ", " << y << ")";
            // A gull crossing the disc moves its middle a few pixels.
            EXPECT_LT(std::hypot(dx - x, dy - y), 10.0)
                << "the disc at (" << dx << ", " << dy << "), its place at (" << x << ", " << y << ")";
        } else if (outside) {
            ++unseen;
            EXPECT_EQ(count(disc), 0) << "the camera looks away from (" << x << ", " << y << ")";
        }
    }
    // And no other sun: without the scene's own sky, no white sun core
    // shows in the show's frame over the harbour, high in the sky where the
    // sky's pictures would lay it (the beam's pool lies lower).
    constexpr int SUN_PICTURE_FOOT = 420;
    auto* sky = scene_object<TsgSpatial>("Evening Sky");
    ASSERT_NE(sky, nullptr);
    sky->SetForceCull(true);
    for (const double moment : {0.25, 4.0, 8.0, 12.0}) {
        const Frame shown = m_oPlayer.frame(KRT_HARBOUR.start + seconds(moment));
        int core = 0;
        for (int row = SUN_PICTURE_FOOT; row < SHOW_HEIGHT; ++row) {
            for (int col = 0; col < SHOW_WIDTH; ++col) {
                const unsigned char* p = device_test::pixel_at(shown, SHOW_WIDTH, col, row);
                core += p[0] > 250 && p[1] > 245 && p[2] > 200 ? 1 : 0;
            }
        }
        EXPECT_EQ(core, 0) << "white sun pixels " << moment << " s into the harbour without its sky";
    }
    sky->SetForceCull(false);
    EXPECT_GE(seen, 2) << "shots facing the sun";
    EXPECT_GE(unseen, 2) << "shots looking away from it";
}

// The sun is the key light: the house's wall turned a little towards the
// sun (its west face, on the left in the wide and the west quay's shots)
// is lighter than the one turned away from it (its south face, on the
// right), with the lamp's and the beam's light off.
TEST_F(ShowHarbourTest, TheHousesFaceTowardsTheSunIsTheLighter)
{
    auto* lamp = scene_object<TsgLight>("Lamp Light");
    ASSERT_NE(lamp, nullptr);
    lamp->SetOn(false);
    m_pBeam->SetOn(false);
    for (const double moment : {1.0, 9.0}) {
        SCOPED_TRACE(testing::Message() << moment << " s into the harbour");
        const int local = seconds(moment);
        const Mask walls = subject_mask(m_oPlayer, m_pHarbour, "Walls", local);
        const Frame frame = m_oPlayer.effect_frame(m_pHarbour, local);
        // The first and last few pixels of each row of the walls.
        constexpr int EDGE = 4;
        long west = 0, south = 0;
        int rows = 0;
        for (int row = 0; row < SHOW_HEIGHT; ++row) {
            int left = -1, right = -1;
            for (int col = 0; col < SHOW_WIDTH; ++col) {
                if (walls[at(col, row)]) {
                    left = left < 0 ? col : left;
                    right = col;
                }
            }
            if (left < 0 || right - left < 6 * EDGE)
                continue;
            ++rows;
            for (int k = 1; k <= EDGE; ++k) {
                west += brightness(frame, left + k, row);
                south += brightness(frame, right - k, row);
            }
        }
        ASSERT_GT(rows, 20) << "the house in the shot";
        EXPECT_GT(west * 10, south * 12) << "west " << west / (rows * EDGE) << ", south " << south / (rows * EDGE);
    }
    lamp->SetOn(true);
    m_pBeam->SetOn(true);
}

// The house stands on the quay: under its walls, in every shot that shows
// it, lies the quay and not the open water. In the wide shot it stands
// clear of the boat sailing by, a good way apart across the frame.
TEST_F(ShowHarbourTest, TheHouseStandsOnTheQuayClearOfTheBoat)
{
    int shown = 0;
    for (double moment = 0.0; moment < 16.0; moment += 0.5) {
        SCOPED_TRACE(testing::Message() << moment << " s into the harbour");
        const int local = seconds(moment);
        const Mask walls = subject_mask(m_oPlayer, m_pHarbour, "Walls", local);
        if (count(walls) < 300)
            continue;
        const Mask quay = subject_mask(m_oPlayer, m_pHarbour, "Quay", local);
        const Mask sea = subject_mask(m_oPlayer, m_pHarbour, "Sea", local);
        const Mask boat = subject_mask(m_oPlayer, m_pHarbour, "Boat", local);
        int on_quay = 0, on_water = 0, behind_boat = 0;
        for (int col = 0; col < SHOW_WIDTH; ++col) {
            int foot = -1;
            for (int row = 0; row < SHOW_HEIGHT && foot < 0; ++row)
                foot = walls[at(col, row)] ? row : -1;
            if (foot < 1 || walls[at(col, foot - 1)])
                continue;
            // Where the boat sails in front of the walls' foot, the column
            // does not show what they stand on.
            if (boat[at(col, foot - 1)]) {
                ++behind_boat;
                continue;
            }
            on_quay += quay[at(col, foot - 1)] ? 1 : 0;
            on_water += sea[at(col, foot - 1)] && !quay[at(col, foot - 1)] ? 1 : 0;
        }
        if (behind_boat > on_quay + on_water)
            continue;  // the boat hides the foot of most of the walls
        ++shown;
        EXPECT_GT(on_quay, 10) << "columns of the walls standing on the quay";
        // A wall's corner may end a pixel past the quay's edge.
        EXPECT_LE(on_water, std::max(2, on_quay / 20)) << "columns of the walls standing on the water, " << on_quay << " on the quay";
        if (moment < 4.0) {
            const auto house = columns_of(subject_mask(m_oPlayer, m_pHarbour, "House", local));
            const auto boat = columns_of(subject_mask(m_oPlayer, m_pHarbour, "Boat", local));
            ASSERT_GE(house.first, 0);
            ASSERT_GE(boat.first, 0);
            const int gap = std::max(house.first - boat.second, boat.first - house.second);
            EXPECT_GT(gap, 40) << "the house's columns " << house.first << " to " << house.second << ", the boat's "
                               << boat.first << " to " << boat.second;
        }
    }
    EXPECT_GE(shown, 8) << "the house shows in the wide shot and more";
}

// The pier stands on posts in the water, not on the sea as a slab: in the
// wide shot, under its deck, posts show in columns apart from each other
// all along it.
TEST_F(ShowHarbourTest, ThePierStandsOnPostsInTheWater)
{
    for (const double moment : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << moment << " s into the harbour");
        const int local = seconds(moment);
        const auto [left, right] = columns_of(subject_mask(m_oPlayer, m_pHarbour, "Pier", local));
        const Mask posts = subject_mask(m_oPlayer, m_pHarbour, "Pier Posts", local);
        ASSERT_GT(right - left, 100) << "the pier in the wide shot";
        ASSERT_EQ(posts.size(), static_cast<std::size_t>(SHOW_WIDTH) * SHOW_HEIGHT) << "the posts";
        // Runs of neighbouring columns that show a post.
        int runs = 0, first = -1, last = -1;
        bool in_run = false;
        for (int col = 0; col < SHOW_WIDTH; ++col) {
            int shown = 0;
            for (int row = 0; row < SHOW_HEIGHT; ++row)
                shown += posts[at(col, row)] ? 1 : 0;
            const bool post = shown >= 4;
            if (post && !in_run) {
                ++runs;
                first = first < 0 ? col : first;
            }
            if (post)
                last = col;
            in_run = post;
        }
        EXPECT_GE(runs, 4) << "posts apart under the deck";
        EXPECT_GT(last - first, (right - left) * 7 / 10)
            << "posts from column " << first << " to " << last << " under a pier from " << left << " to " << right;
    }
}

// The pier's deck, seen from above in the wide shot under the lamp's and
// the beam's light, is lit smoothly: along a row across it (its long edges
// run along the rows) no pixel steps from its neighbour as the seam
// between two differently lit triangles would. The flag's pole, standing
// on it, and the faces of its ends are left out.
TEST_F(ShowHarbourTest, ThePiersDeckIsLitWithoutASeam)
{
    for (const double moment : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << moment << " s into the harbour");
        const int local = seconds(moment);
        const Mask pier = subject_mask(m_oPlayer, m_pHarbour, "Pier", local);
        const Mask flag = subject_mask(m_oPlayer, m_pHarbour, "Flag", local);
        const Frame frame = m_oPlayer.effect_frame(m_pHarbour, local);
        const auto deck = [&](int x, int y) {
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -3; dx <= 3; ++dx) {
                    if (!pier[at(x + dx, y + dy)] || flag[at(x + dx, y + dy)])
                        return false;
                }
            }
            return true;
        };
        // Its ends' faces, seen from aside, lie in its outer tenths.
        const auto [left, right] = columns_of(pier);
        const int end = (right - left) / 10;
        int largest = 0, pixels = 0, where_x = 0, where_y = 0;
        for (int y = 2; y < SHOW_HEIGHT - 2; ++y) {
            for (int x = std::max(3, left + end); x < std::min(SHOW_WIDTH - 4, right - end); ++x) {
                if (!deck(x, y) || !deck(x + 1, y))
                    continue;
                ++pixels;
                const unsigned char* a = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
                const unsigned char* b = device_test::pixel_at(frame, SHOW_WIDTH, x + 1, y);
                const int step = std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
                if (step > largest) {
                    largest = step;
                    where_x = x;
                    where_y = y;
                }
            }
        }
        ASSERT_GT(pixels, 3000) << "the pier in the wide shot";
        EXPECT_LE(largest, 6) << "the largest step along the deck's rows, at " << where_x << "," << where_y;
    }
}

}  // namespace
