// The embedded show played by the real executable: screenshots at three
// moments show its 3D scenes in their boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

#include "content/krt_show.h"
#include "content/show.h"
#include "tests/launcher/e2e/launched_program.h"
#include "tests/launcher/e2e/window_capture.h"
#include "tests/platform/temp_folder.h"

using namespace std::chrono_literals;

namespace {

int distance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift : {16, 8, 0})
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return d;
}

// A 3D scene's water reaches across its whole box: near the foot of the box
// the colour jumps at both side edges and is the same just inside either.
// Whatever the 2D layers paint there does not end at the box's edges.
bool water_fills_the_box(const e2e::WindowPictureS& shot, const KrtShowPlaceS& place)
{
    const int left = static_cast<int>(place.x - place.width / 2);
    const int right = static_cast<int>(place.x + place.width / 2) - 1;
    const int layout_y = static_cast<int>(place.y - place.height / 2 + place.height * 0.15f);
    const int row = shot.height - 1 - layout_y;
    if (left - 4 < 0 || right + 4 >= shot.width || row < 0 || row >= shot.height)
        return false;
    const uint32_t in_left = shot.at(left + 4, row);
    const uint32_t in_right = shot.at(right - 4, row);
    return distance(in_left, shot.at(left - 4, row)) > 30 && distance(in_right, shot.at(right + 4, row)) > 30 &&
           distance(in_left, in_right) < 25;
}

TEST(KrtShowRun, ScreenshotsShowTheThreeDScenesInTheirBoxes)
{
    TempFolder folder;
    const std::filesystem::path program = folder.path() / "dusk-over-tide";
    std::filesystem::copy_file(DUSK_EXECUTABLE, program);
    e2e::LaunchedProgram run(program, {}, folder.path());
    ASSERT_TRUE(run.started());
    const unsigned long dialog = e2e::wait_for_window(run, "Dusk over Tide", 20s);
    ASSERT_NE(dialog, 0u) << run.error_text();
    // In a window: the test's server offers no display mode to switch to.
    ASSERT_TRUE(e2e::press_keys(dialog, {"space", "Return"}));
    const unsigned long player = e2e::wait_for_window(run, "Vestrand Player [0-9]+", 60s);
    ASSERT_NE(player, 0u) << run.error_text();
    const auto shown = std::chrono::steady_clock::now();

    const struct {
        const KrtShowPlaceS& place;
        double at;
    } moments[] = {{KRT_HARBOUR, 12.0}, {KRT_HARBOUR, 24.0}, {KRT_BUOYS, 42.0}};
    // Before the first 3D layer the boxes hold only the flat layers.
    std::this_thread::sleep_until(shown + 3s);
    const auto before = e2e::capture_window(player);
    ASSERT_TRUE(before.has_value());
    EXPECT_FALSE(water_fills_the_box(*before, KRT_HARBOUR));
    for (const auto& m : moments) {
        std::this_thread::sleep_until(shown + std::chrono::milliseconds(static_cast<int>(m.at * 1000)));
        ASSERT_TRUE(run.running()) << run.error_text();
        const auto shot = e2e::capture_window(player);
        ASSERT_TRUE(shot.has_value());
        EXPECT_TRUE(water_fills_the_box(*shot, m.place)) << m.place.layer << " at " << m.at << " s";
    }
    e2e::press_keys(player, {"Escape"});
    EXPECT_EQ(run.wait(30s), std::optional<int>(0)) << run.error_text();
    EXPECT_EQ(run.error_text().find("Error"), std::string::npos) << run.error_text();
}

}  // namespace
