// The real executable plays a KRT scene: a document made for the test (read
// as a loose file) with one glowing cube sliding along a Kiro track over a
// flat background, seen through two cameras that cut on the beat.
// Screenshots from three moments of the show's clock (read from the sound
// trace) find the cube where the track, the scene time and the camera put it. The embedded show's 3D layers are checked
// frame by frame in the content tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
// The cube slides for 4 s and the cameras cycle every 4 s; the show goes on
// long after the slide (the cube holds its end), so that a machine drawing
// a frame every few seconds still shows frames past each moment. The test
// ends it with Escape.
constexpr double SHOW = 40.0;

// demo.dmo and music.mp3 in the folder; empty on success.
std::string write_cube_show(const std::filesystem::path& folder)
{
    ShowDocumentC document;
    document.devices.add_device(new OpenGLDriverC());
    document.music_file_name = "music.mp3";
    FileHandleC* backdrop = show::add_scene_file(document, "Backdrop", W, H, seconds(SHOW), {0.1f, 0.2f, 0.4f, 1});
    FileHandleC* cube = show::add_krt_scene(document, "cube.krt", krt_cube_scene());
    show::set_scene(document.scene, "Cube Show", W, H, seconds(SHOW), {0, 0, 0, 1});
    LayerC* layer = show::add_layer(&document.scene, "Cube", 0, seconds(SHOW));
    KrtPlayerEffectC* effect = show::add_krt_player(layer, "Cube", cube, W / 2, H / 2, W, H, 0, seconds(SHOW));
    // Camera 0 for two seconds, camera 1 for the next two, over and over.
    show::cut_cameras(effect, {0, 1}, 4);
    LayerC* back = show::add_layer(&document.scene, "Backdrop", 0, seconds(SHOW));
    show::add_scene_effect(back, "Backdrop", backdrop, W / 2, H / 2, 0, seconds(SHOW));
    DocumentSourceC source;
    source.m_pScene = &document.scene;
    source.m_pFileList = &document.files;
    source.m_pDevices = &document.devices;
    source.m_sMusicFileName = document.music_file_name.c_str();
    FileChunkWriterC writer((folder / "demo.dmo").string());
    if (write_document(&writer, source) != 0)
        return "the document could not be written";
    return write_mp3(synthesise_music(MUSIC_SAMPLE_RATE, SHOW + 1.0), (folder / "music.mp3").string());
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
    const unsigned long dialog = e2e::wait_for_window(run, "Dusk over Tide", 60s);
    ASSERT_NE(dialog, 0u) << run.error_text();
    // In a window: the test's server offers no display mode to switch to.
    ASSERT_TRUE(e2e::press_keys(dialog, {"space", "Return"}));
    const unsigned long player = e2e::wait_for_window(run, "Vestrand Player [0-9]+", 60s);
    ASSERT_NE(player, 0u) << run.error_text();
    const std::filesystem::path trace = folder.path() / "stubs.txt";

    // The cube's scene x at show time t (ms) and the camera's x then.
    auto cube_x = [](int t) { return std::clamp(-2.0 + t / 1000.0, -2.0, 2.0); };
    auto camera_x = [](int t) { return t % 4000 < 2000 ? 0.0 : 2.0; };
    // Pixel x of the middle of the cube's outline on the middle row, the cube
    // at scene x seen from a camera at cx, 6 units away (the view is 60
    // degrees across the 800-pixel window).
    auto pixel_of = [](double x, double cx) {
        double left = 1e9;
        double right = -1e9;
        for (const double dx : {-0.5, 0.5}) {
            for (const double dz : {-0.5, 0.5}) {
                const double across = (x - cx + dx) / (6.0 - dz);
                left = std::min(left, across);
                right = std::max(right, across);
            }
        }
        return static_cast<int>(std::lround(W / 2 + (left + right) / 2 / 0.57735 * (W / 2)));
    };
    // The moments are read from the show's clock, never from the test's: a
    // busy machine draws fewer frames, not other ones.
    for (const int at : {700, 1500, 3000}) {
        SCOPED_TRACE("from " + std::to_string(at) + " ms");
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        std::optional<e2e::WindowPictureS> shot;
        std::optional<int> centre;
        int earliest = 0;
        int latest = 0;
        while (run.running() && std::chrono::steady_clock::now() < deadline) {
            const std::vector<int> before = e2e::traced_stream_times(trace);
            if (before.size() < 2 || before.back() < at) {
                std::this_thread::sleep_for(10ms);
                continue;
            }
            // The frame on screen read one of the last readings before the
            // capture (the newest may still be drawing, the ones before it
            // may still be on their way through the server) or a later one.
            const bool settled = before.size() >= 4;
            earliest = before[settled ? before.size() - 4 : 0];
            shot = e2e::capture_window(player);
            if (!shot)
                break;  // the show ended
            latest = e2e::traced_stream_times(trace).back();
            centre = red_centre(*shot);
            // Around the camera cut either camera may show; before a few
            // frames were drawn the window may show none yet.
            if (camera_x(earliest) == camera_x(latest) && (centre || settled))
                break;
            shot.reset();
        }
        ASSERT_TRUE(shot.has_value()) << "nothing captured: " << run.end_text() << ": " << run.error_text();
        ASSERT_EQ(shot->width, W);
        ASSERT_TRUE(centre.has_value()) << "no cube between " << earliest << " and " << latest << " ms";
        // Where the track put the cube at the readings around the capture,
        // with a few pixels for the edge pixels that are only partly red.
        const int left = pixel_of(cube_x(earliest), camera_x(earliest));
        const int right = pixel_of(cube_x(latest), camera_x(latest));
        EXPECT_GE(*centre, left - 4) << "shown between " << earliest << " and " << latest << " ms";
        EXPECT_LE(*centre, right + 4) << "shown between " << earliest << " and " << latest << " ms";
        // Around the cube, the backdrop drawn before the scene.
        const uint32_t corner = shot->at(5, 5);
        EXPECT_EQ(corner, 0x1A3366u) << std::hex << corner;
    }
    ASSERT_TRUE(e2e::press_keys(player, {"Escape"}));
    EXPECT_EQ(run.wait(120s), std::optional<int>(0)) << run.error_text();
}

}  // namespace
