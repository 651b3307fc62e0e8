// Edges a viewer would see that no object makes: a line across the coast's
// sky, hard bars on the title's sea, the sun against the frame's top, a
// dark rim round the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/krt_effects_show.h"
#include "content/krt_mirror_show.h"
#include "content/krt_show.h"
#include "content/lod_show.h"
#include "content/night_lights.h"
#include "content/night_sky_show.h"
#include "content/show_pictures.h"
#include "content/terrain_show.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "tests/content/show_frame_player.h"

namespace {

// The largest difference in any channel between two pixels.
int step_between(const unsigned char* a, const unsigned char* b)
{
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

const unsigned char* at(const std::vector<unsigned char>& frame, int x, int y)
{
    return device_test::pixel_at(frame, SHOW_WIDTH, x, y);
}

class ShowEdgesTest : public ShowDocumentTest {
protected:
    void SetUp() override
    {
        ShowDocumentTest::SetUp();
        ASSERT_TRUE(m_oPlayer.open());
    }

    // Where the layer's frame changes with every child of the scene's root
    // but its cameras and those named in `keep` culled.
    // Those named in `standing` are culled as well, wherever they lie.
    std::vector<bool> standing_on_the_water(KrtPlayerEffectC* effect, const std::vector<std::string>& keep, int local,
                                            const std::vector<std::string>& standing = {})
    {
        auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(effect)->get_importable());
        TsgNode* root = scene ? scene->get_root()->Get() : nullptr;
        std::vector<TsgSpatial*> subjects;
        for (int i = 0; root && i < root->GetQuantity(); ++i) {
            TsgSpatial* child = root->GetChild(i).Get();
            if (!child || TsgObject::CastTo<TsgCameraNode>(child) ||
                (child->GetName() && std::find(keep.begin(), keep.end(), child->GetName()) != keep.end()))
                continue;
            subjects.push_back(child);
        }
        for (const std::string& name : standing) {
            std::vector<TsgObject*> found;
            if (root)
                root->CollectByName(name.c_str(), found);
            EXPECT_FALSE(found.empty()) << name;
            for (TsgObject* object : found) {
                if (auto* spatial = TsgObject::CastTo<TsgSpatial>(object))
                    subjects.push_back(spatial);
            }
        }
        const auto [with, without] = frames_with_and_without(m_oPlayer, effect, subjects, local);
        return frames_differ(with, without);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

// Down every column of the coast's frame from the top to the land, the sky
// runs into the hazy sea with no step a viewer sees: the haze has the
// sky's colour where they meet as the night comes down, and no glow is cut
// flat on the horizon.
TEST_F(ShowEdgesTest, TheCoastsSkyRunsIntoItsSeaWithoutALine)
{
    KrtPlayerEffectC* coast = m_oPlayer.krt_effect(KRT_COAST.layer);
    ASSERT_NE(coast, nullptr);
    for (const double at_s : {22.5, 26.0, 29.0, 32.0, 33.5}) {
        const int time = seconds(at_s);
        const std::vector<bool> land = subject_mask(m_oPlayer, coast, "Land", time - KRT_COAST.start);
        const std::vector<unsigned char> frame = m_oPlayer.frame(time);
        int largest = 0, where_x = 0, where_y = 0;
        for (int x = 5; x < SHOW_WIDTH; x += 10) {
            // Down to three rows short of the land, or to the middle of the frame.
            for (int y = SHOW_HEIGHT - 1; y > SHOW_HEIGHT / 2; --y) {
                const auto land_at = [&](int row) { return land[static_cast<std::size_t>(row) * SHOW_WIDTH + x]; };
                if (land_at(y - 1) || land_at(y - 2) || land_at(y - 3) || land_at(y - 4))
                    break;
                const int step = step_between(at(frame, x, y), at(frame, x, y - 1));
                if (step > largest) {
                    largest = step;
                    where_x = x;
                    where_y = y;
                }
            }
        }
        EXPECT_LE(largest, 6) << "at " << at_s << " s, " << where_x << "," << where_y;
    }
}

// The scenes' water and sky: what every other child of their roots stands on or in.
const std::vector<std::string> HARBOUR_SKY = {"Tide", "Evening Sky"};
const std::vector<std::string> NIGHT_SKY = {"Tide", "Stars", MOON_CARD};
const std::vector<std::string> NIGHT_BAY = {NIGHT_WATER, "Horizon Haze", "Stars", MOON_CARD, "Bright Star"};
const std::vector<std::string> HEADLAND_SEA = {"Tide", "Horizon Haze"};
const std::vector<std::string> MIRROR_SEA = {"Sea Mirror", "Ripple Light", "Glint", "Horizon Haze"};
// What the mirror's sea reflects, standing on it inside the reflection.
const std::vector<std::string> MIRRORED = {"Mirrored Lighthouse", "Boat Shadow", "Pier Footing", "Dinghy"};

// At every 3D horizon of the show (the harbour, the headland, the mirror,
// the night sky and the night buoys) the sea runs into the sky without a line: no
// step a viewer sees between two rows of a column about the row where the
// water ends, in any shot. The horizon's row is where most columns' water
// ends; columns where something standing on the water ends it lower are
// left out.
TEST_F(ShowEdgesTest, TheSeasRunIntoTheirSkiesWithoutALine)
{
    const struct {
        const KrtShowPlaceS& place;
        const char* water;
        std::vector<std::string> keep;  // the scene's water and sky
        double at;  // seconds of the show, one in each shot with a horizon
        std::vector<std::string> standing = {};  // what stands on the water inside what is kept
    } cases[] = {
        {KRT_HARBOUR, "Sea", HARBOUR_SKY, 8.0},  {KRT_HARBOUR, "Sea", HARBOUR_SKY, 12.0},
        {KRT_HARBOUR, "Sea", HARBOUR_SKY, 16.0}, {KRT_HARBOUR, "Sea", HARBOUR_SKY, 20.0},
        {KRT_BUOYS, "Water", NIGHT_SKY, 68.0},   {KRT_BUOYS, "Water", NIGHT_SKY, 72.0},
        {KRT_BUOYS, "Water", NIGHT_SKY, 79.0},
        {KRT_HEADLAND, "Sea", HEADLAND_SEA, 35.0}, {KRT_HEADLAND, "Sea", HEADLAND_SEA, 38.0},
        {KRT_HEADLAND, "Sea", HEADLAND_SEA, 41.0}, {KRT_HEADLAND, "Sea", HEADLAND_SEA, 43.5},
        {KRT_NIGHT_SKY, NIGHT_WATER, NIGHT_BAY, 53.0}, {KRT_NIGHT_SKY, NIGHT_WATER, NIGHT_BAY, 58.0},
        {KRT_NIGHT_SKY, NIGHT_WATER, NIGHT_BAY, 62.0}, {KRT_NIGHT_SKY, NIGHT_WATER, NIGHT_BAY, 65.5},
        // The mirror's sea is what its reflection draws, the harbour it
        // mirrors left out.
        {KRT_MIRROR, "Sea Mirror", MIRROR_SEA, 44.5, MIRRORED},
        {KRT_MIRROR, "Sea Mirror", MIRROR_SEA, 48.0, MIRRORED},
        {KRT_MIRROR, "Sea Mirror", MIRROR_SEA, 51.5, MIRRORED},
    };
    for (const auto& c : cases) {
        KrtPlayerEffectC* effect = m_oPlayer.krt_effect(c.place.layer);
        ASSERT_NE(effect, nullptr);
        const int time = seconds(c.at);
        const std::vector<bool> water = subject_mask(m_oPlayer, effect, c.water, time - c.place.start);
        const std::vector<bool> standing = standing_on_the_water(effect, c.keep, time - c.place.start, c.standing);
        const std::vector<unsigned char> frame = m_oPlayer.frame(time);
        std::vector<int> tops(SHOW_WIDTH, -1);
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            for (int y = 0; y < SHOW_HEIGHT; ++y)
                tops[static_cast<std::size_t>(x)] =
                    water[static_cast<std::size_t>(y) * SHOW_WIDTH + x] ? y : tops[static_cast<std::size_t>(x)];
        }
        std::vector<int> sorted = tops;
        std::sort(sorted.begin(), sorted.end());
        const int horizon = sorted[sorted.size() / 2];
        ASSERT_GT(horizon, 0) << "the water's horizon at " << c.at << " s";
        int largest = 0, where_x = 0, where_y = 0, columns = 0;
        for (int x = 2; x < SHOW_WIDTH - 2; x += 3) {
            if (std::abs(tops[static_cast<std::size_t>(x)] - horizon) > 2)
                continue;
            bool clear = true;
            for (int y = std::max(0, horizon - 14); y < std::min(SHOW_HEIGHT, horizon + 14); ++y)
                clear = clear && !standing[static_cast<std::size_t>(y) * SHOW_WIDTH + x];
            if (!clear)
                continue;
            ++columns;
            for (int y = std::max(1, horizon - 12); y < std::min(SHOW_HEIGHT, horizon + 12); ++y) {
                const int step = step_between(at(frame, x, y), at(frame, x, y - 1));
                if (step > largest) {
                    largest = step;
                    where_x = x;
                    where_y = y;
                }
            }
        }
        EXPECT_GT(columns, SHOW_WIDTH / 6) << "columns ending at the horizon, row " << horizon << ", at " << c.at;
        EXPECT_LE(largest, 6) << "at " << c.at << " s, " << where_x << "," << where_y << ", the horizon at row "
                              << horizon;
    }
}

// The sun's path on the sea while the title shows is soft light: no step
// between neighbouring pixels inside it is an edge, whatever its glints
// and the passing waves do.
TEST_F(ShowEdgesTest, TheSunsPathOnTheTitlesSeaHasNoHardEdge)
{
    // The path's box, rows from the bottom: from the shore to the horizon.
    const int left = 480, right = 640, bottom = 20, top = 178;
    for (const double at_s : {2.5, 3.0, 3.6, 4.25, 5.0}) {
        const std::vector<unsigned char> frame = m_oPlayer.frame(seconds(at_s));
        int largest = 0, brightest = 0, where_x = 0, where_y = 0;
        for (int y = bottom; y < top; ++y) {
            for (int x = left; x < right; ++x) {
                const unsigned char* p = at(frame, x, y);
                brightest = std::max(brightest, p[0] + p[1] + p[2]);
                const int step = std::max(step_between(p, at(frame, x + 1, y)), step_between(p, at(frame, x, y + 1)));
                if (step > largest) {
                    largest = step;
                    where_x = x;
                    where_y = y;
                }
            }
        }
        // The path is there, light on the dark sea.
        EXPECT_GT(brightest, 500) << "at " << at_s << " s";
        EXPECT_LE(largest, 40) << "at " << at_s << " s, " << where_x << "," << where_y;
    }
}

// While the title shows, the sun's white core stands whole inside the
// frame: it is there, and the top rows hold none of it.
TEST_F(ShowEdgesTest, TheTitlesSunStandsInsideTheFrame)
{
    for (int time = 0; time < TITLE_END; time += seconds(0.5)) {
        const std::vector<unsigned char> frame = m_oPlayer.frame(time);
        int core = 0, at_top = 0;
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                const unsigned char* p = at(frame, x, y);
                const bool white = std::min({p[0], p[1], p[2]}) > 170;
                core += white ? 1 : 0;
                at_top += white && y >= SHOW_HEIGHT - 8 ? 1 : 0;
            }
        }
        EXPECT_GT(core, 2000) << "at " << time / double(seconds(1)) << " s";
        EXPECT_EQ(at_top, 0) << "at " << time / double(seconds(1)) << " s";
    }
}

// The frame's outermost rows and columns are as light as those four
// pixels in: the lens darkens towards the corners smoothly, with no rim.
TEST_F(ShowEdgesTest, TheFramesEdgesAreAsLightAsJustInside)
{
    struct LineS {
        const char* name;
        int x, y, dx, dy, in_x, in_y;  // start, direction along, step inwards
    };
    const LineS lines[] = {
        {"bottom", 0, 0, 1, 0, 0, 1},
        {"top", 0, SHOW_HEIGHT - 1, 1, 0, 0, -1},
        {"left", 0, 0, 0, 1, 1, 0},
        {"right", SHOW_WIDTH - 1, 0, 0, 1, -1, 0},
    };
    for (const double at_s : {3.0, 12.0, 28.0, 40.0, 50.0, 62.0, 72.0}) {
        const std::vector<unsigned char> frame = m_oPlayer.frame(seconds(at_s));
        for (const LineS& line : lines) {
            const int length = line.dx ? SHOW_WIDTH : SHOW_HEIGHT;
            long edge = 0, inside = 0;
            for (int i = 0; i < length; ++i) {
                const int x = line.x + i * line.dx;
                const int y = line.y + i * line.dy;
                const unsigned char* e = at(frame, x, y);
                const unsigned char* n = at(frame, x + 4 * line.in_x, y + 4 * line.in_y);
                edge += e[0] + e[1] + e[2];
                inside += n[0] + n[1] + n[2];
            }
            EXPECT_GE(edge * 100, inside * 93) << line.name << " at " << at_s << " s: " << edge / length << " against "
                                               << inside / length;
        }
    }
}

}  // namespace
