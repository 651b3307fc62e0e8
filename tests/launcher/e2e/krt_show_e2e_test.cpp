// The embedded show played by the real executable: screenshots at three
// moments show its 3D scenes in their boxes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "content/krt_show.h"
#include "content/show.h"
#include "player/runtime/scene_importer.h"
#include "player/sdk/file_handle.h"
#include "tests/launcher/e2e/launched_program.h"
#include "tests/launcher/e2e/window_capture.h"
#include "tests/platform/temp_folder.h"

using namespace std::chrono_literals;

namespace {

// The flat colours the show's 2D layers paint: the clear colours of its
// scenes. Anything else inside a 3D box was drawn by a mesh.
std::vector<uint32_t> flat_colours()
{
    ShowDocumentC document;
    build_show(document);
    auto rgb = [](const ColorC& c) {
        auto byte = [](float v) { return static_cast<uint32_t>(std::lround(v * 255.0f)); };
        return (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
    };
    std::vector<uint32_t> colours{rgb(*document.scene.get_clear_color())};
    for (int i = 0; i < document.files.get_file_count(); ++i) {
        if (SceneC* scene = show::scene_of(document.files.get_file(i)))
            colours.push_back(rgb(*scene->get_clear_color()));
    }
    return colours;
}

bool near_any(uint32_t p, const std::vector<uint32_t>& colours)
{
    for (uint32_t c : colours) {
        int d = 0;
        for (int shift : {16, 8, 0})
            d = std::max(d, std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((c >> shift) & 0xFF)));
        if (d <= 6)
            return true;
    }
    return false;
}

// The share of the box's pixels (layout coordinates, origin bottom left)
// that are none of the flat colours.
double mesh_share(const e2e::WindowPictureS& shot, const KrtShowPlaceS& place, const std::vector<uint32_t>& flat)
{
    int meshes = 0;
    int total = 0;
    const int x0 = static_cast<int>(place.x - place.width / 2);
    const int y0 = static_cast<int>(place.y - place.height / 2);
    for (int y = y0 + 4; y < y0 + place.height - 4; y += 3) {
        for (int x = x0 + 4; x < x0 + place.width - 4; x += 3) {
            const int row = shot.height - 1 - y;
            if (x < 0 || x >= shot.width || row < 0 || row >= shot.height)
                continue;
            ++total;
            if (!near_any(shot.at(x, row), flat))
                ++meshes;
        }
    }
    return total ? static_cast<double>(meshes) / total : 0.0;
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
    const std::vector<uint32_t> flat = flat_colours();

    const struct {
        const KrtShowPlaceS& place;
        double at;
    } moments[] = {{KRT_HARBOUR, 12.0}, {KRT_HARBOUR, 24.0}, {KRT_BUOYS, 42.0}};
    // Before the first 3D layer the boxes hold only the flat layers.
    std::this_thread::sleep_until(shown + 3s);
    const auto before = e2e::capture_window(player);
    ASSERT_TRUE(before.has_value());
    EXPECT_LT(mesh_share(*before, KRT_HARBOUR, flat), 0.05);
    for (const auto& m : moments) {
        std::this_thread::sleep_until(shown + std::chrono::milliseconds(static_cast<int>(m.at * 1000)));
        ASSERT_TRUE(run.running()) << run.error_text();
        const auto shot = e2e::capture_window(player);
        ASSERT_TRUE(shot.has_value());
        EXPECT_GT(mesh_share(*shot, m.place, flat), 0.3) << m.place.layer << " at " << m.at << " s";
    }
    e2e::press_keys(player, {"Escape"});
    EXPECT_EQ(run.wait(30s), std::optional<int>(0)) << run.error_text();
    EXPECT_EQ(run.error_text().find("Error"), std::string::npos) << run.error_text();
}

}  // namespace
