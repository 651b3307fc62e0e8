// The real executable plays a KRT scene: a document made for the test (read
// as a loose file) with one glowing cube sliding along a Kiro track over a
// flat background, seen through two cameras that cut on the beat.
// Screenshots at three moments find the cube where the track, the scene
// time and the camera put it. The embedded show's 3D layers are checked
// frame by frame in the content tests.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "content/krt_show.h"
#include "content/mp3_writer.h"
#include "content/music_synth.h"
#include "device/opengl/opengl_driver.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "player/document/file_chunk_writer.h"
#include "player/runtime/document_writer.h"
#include "tests/content/krt_cube_scene.h"
#include "tests/launcher/e2e/launched_program.h"
#include "tests/launcher/e2e/window_capture.h"
#include "tests/platform/temp_folder.h"

using namespace std::chrono_literals;

namespace {

constexpr int W = 800;
constexpr int H = 600;
constexpr double LENGTH = 4.0;

// demo.dmo and music.mp3 in the folder; empty on success.
std::string write_cube_show(const std::filesystem::path& folder)
{
    ShowDocumentC document;
    document.devices.add_device(new OpenGLDriverC());
    document.music_file_name = "music.mp3";
    FileHandleC* backdrop = show::add_scene_file(document, "Backdrop", W, H, seconds(LENGTH), {0.1f, 0.2f, 0.4f, 1});
    FileHandleC* cube = show::add_krt_scene(document, "cube.krt", krt_cube_scene());
    show::set_scene(document.scene, "Cube Show", W, H, seconds(LENGTH), {0, 0, 0, 1});
    LayerC* layer = show::add_layer(&document.scene, "Cube", 0, seconds(LENGTH));
    KrtPlayerEffectC* effect = show::add_krt_player(layer, "Cube", cube, W / 2, H / 2, W, H, 0, seconds(LENGTH));
    // Camera 0 for the first two seconds, camera 1 for the next two.
    show::cut_cameras(effect, {0, 1}, 4);
    LayerC* back = show::add_layer(&document.scene, "Backdrop", 0, seconds(LENGTH));
    show::add_scene_effect(back, "Backdrop", backdrop, W / 2, H / 2, 0, seconds(LENGTH));
    DocumentSourceC source;
    source.m_pScene = &document.scene;
    source.m_pFileList = &document.files;
    source.m_pDevices = &document.devices;
    source.m_sMusicFileName = document.music_file_name.c_str();
    FileChunkWriterC writer((folder / "demo.dmo").string());
    if (write_document(&writer, source) != 0)
        return "the document could not be written";
    return write_mp3(synthesise_music(MUSIC_SAMPLE_RATE, LENGTH + 1.0), (folder / "music.mp3").string());
}

// The mean x of the red pixels of the middle row, or none.
std::optional<int> red_centre(const e2e::WindowPictureS& shot)
{
    long sum = 0;
    int count = 0;
    const int row = shot.height / 2;
    for (int x = 0; x < shot.width; ++x) {
        const uint32_t p = shot.at(x, row);
        if (((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90) {
            sum += x;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return static_cast<int>(sum / count);
}

TEST(KrtShowRun, ScreenshotsFindTheCubeWhereTrackTimeAndCameraPutIt)
{
    TempFolder folder;
    const std::filesystem::path program = folder.path() / "dusk-over-tide";
    std::filesystem::copy_file(DUSK_EXECUTABLE, program);
    ASSERT_EQ(write_cube_show(folder.path()), "");
    e2e::LaunchedProgram run(program, {"/sm"}, folder.path());
    ASSERT_TRUE(run.started());
    const unsigned long dialog = e2e::wait_for_window(run, "Dusk over Tide", 20s);
    ASSERT_NE(dialog, 0u) << run.error_text();
    // In a window: the test's server offers no display mode to switch to.
    ASSERT_TRUE(e2e::press_keys(dialog, {"space", "Return"}));
    const unsigned long player = e2e::wait_for_window(run, "Vestrand Player [0-9]+", 30s);
    ASSERT_NE(player, 0u) << run.error_text();
    const auto shown = std::chrono::steady_clock::now();

    // Pixel x of the cube at scene x for a camera at cx (the box fills the
    // 800-pixel window, 60 degrees across).
    auto pixel_of = [](double x, double cx) { return static_cast<int>(W / 2 + (x - cx) / (6.0 * 0.57735) * (W / 2)); };
    const struct {
        double at;
        double cube_x;
        double camera_x;
    } moments[] = {{0.7, -1.3, 0.0}, {1.5, -0.5, 0.0}, {3.0, 1.0, 2.0}};
    for (const auto& m : moments) {
        std::this_thread::sleep_until(shown + std::chrono::milliseconds(static_cast<int>(m.at * 1000)));
        ASSERT_TRUE(run.running()) << run.error_text();
        const auto shot = e2e::capture_window(player);
        ASSERT_TRUE(shot.has_value());
        ASSERT_EQ(shot->width, W);
        const std::optional<int> centre = red_centre(*shot);
        ASSERT_TRUE(centre.has_value()) << "no cube at " << m.at << " s";
        // The window appears a little before the first frame: allow for a
        // quarter of a second of the track (about 29 pixels) either way.
        EXPECT_NEAR(*centre, pixel_of(m.cube_x, m.camera_x), 40) << m.at << " s";
        // Around the cube, the backdrop drawn before the scene.
        const uint32_t corner = shot->at(5, 5);
        EXPECT_EQ(corner, 0x1A3366u) << std::hex << corner;
    }
    EXPECT_EQ(run.wait(20s), std::optional<int>(0)) << run.error_text();
}

}  // namespace
