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
#include "engine/core/tsg_light.h"
#include "engine/core/tsg_object.h"
#include "engine/scene/tsg_node.h"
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

    KrtPlayerEffectC* m_pHarbour = nullptr;
    // The beam's pool is light of its own on the water: off while the
    // water's own light is measured.
    TsgLight* m_pBeam = nullptr;
};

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
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                if (stay[at(x, y)]) {
                    sx += x;
                    sy += y;
                    ++n;
                }
            }
        }
        ASSERT_GT(n, 30) << "the stay shows";
        const double mx = sx / n, my = sy / n;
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

}  // namespace
