// The wait's bar on a recording device: whatever box a document gives the
// scene's viewport, a bounded number of rectangles, and the box kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "player/document/file_list.h"
#include "player/document/scene.h"
#include "player/runtime/wait_bar.h"
#include "tests/player/runtime/main_loop_fakes.h"

namespace {

bool same_bits(const Box2fC& a, const Box2fC& b)
{
    const float av[4] = {a.min.x, a.min.y, a.max.x, a.max.y};
    const float bv[4] = {b.min.x, b.min.y, b.max.x, b.max.y};
    return std::memcmp(av, bv, sizeof(av)) == 0;
}

TEST(WaitBarBounds, AnyViewportDrawsABoundedBarAndKeepsItsBox)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        Box2fC box;
        bool blocks;  // whether a full bar shows blocks
    } cases[] = {
        {"the show's", {{0, 0}, {800, 600}}, true},
        {"far from the origin", {{1e9f, 0}, {1e9f + 800, 600}}, false},
        {"one unit", {{0, 0}, {1, 1}}, false},
        {"long and flat", {{0, 0}, {1e7f, 2}}, true},
        {"empty", {{5, 5}, {5, 5}}, false},
        {"inside out", {{800, 600}, {0, 0}}, false},
        {"the widest floats", {{-3e38f, -3e38f}, {3e38f, 3e38f}}, false},
        {"infinite", {{-inf, 0}, {inf, 600}}, false},
        {"not a number", {{nan, 0}, {800, nan}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRecordC record;
        FakeDriverC driver(&record);
        auto* view = static_cast<ViewAreaC*>(driver.query_interface(SUPER_CLASS_VIEW_AREA));
        view->set_viewport(c.box);
        fake_log().clear();

        draw_wait_bar(&driver, 8, 8);

        EXPECT_TRUE(same_bits(*view->get_viewport(), c.box));
        int fills = 0;
        for (const std::string& line : fake_log()) {
            if (line.rfind("bar ", 0) == 0)
                fills = std::stoi(line.substr(4));
        }
        // The edge, the face, and at most a hundred and one blocks.
        EXPECT_LE(fills, 2 + 101);
        if (c.blocks) {
            EXPECT_GT(fills, 2);
        }
    }
}

}  // namespace
