// The real executable with its own show on a first play, Mesa's shader
// cache off: what the window shows between "run" and the show's first
// frame, read from screenshots while the show's clock (the sound trace) has
// not started.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/launcher/e2e/launched_program.h"
#include "tests/launcher/e2e/window_capture.h"
#include "tests/platform/temp_folder.h"

using namespace std::chrono_literals;

namespace {

bool close_to(uint32_t pixel, int r, int g, int b)
{
    const int pr = (pixel >> 16) & 0xFF;
    const int pg = (pixel >> 8) & 0xFF;
    const int pb = pixel & 0xFF;
    return std::abs(pr - r) <= 8 && std::abs(pg - g) <= 8 && std::abs(pb - b) <= 8;
}

// How far the wait's bar on the middle row reaches: the last x of its
// blocks past its left end, 0 with none yet; none when no bar is shown.
std::optional<int> bar_reach(const e2e::WindowPictureS& shot)
{
    const int row = shot.height / 2;
    int face = -1;
    int block = -1;
    for (int x = 0; x < shot.width; ++x) {
        const uint32_t p = shot.at(x, row);
        if (face < 0 && close_to(p, 212, 208, 200))
            face = x;
        if (close_to(p, 10, 36, 106))
            block = x;
    }
    if (face < 0)
        return std::nullopt;
    return block < 0 ? 0 : block - shot.width / 4;
}

// A viewer who presses "run" sees, within a few seconds, a bar that moves
// on while the show prepares, not a blank window; leaving then ends the run.
TEST(ShowWait, AFirstPlayShowsABarThatMovesOnBeforeTheShowStarts)
{
    TempFolder folder;
    const std::filesystem::path program = folder.path() / "dusk-over-tide";
    std::filesystem::copy_file(DUSK_EXECUTABLE, program);
    e2e::LaunchedProgram run(program, {}, folder.path(), {{"MESA_SHADER_CACHE_DISABLE", "true"}});
    ASSERT_TRUE(run.started());
    const unsigned long dialog = e2e::wait_for_window(run, "Dusk over Tide", 60s);
    ASSERT_NE(dialog, 0u) << run.error_text();
    ASSERT_TRUE(e2e::press_keys(dialog, {"space", "Return"}));
    const auto pressed = std::chrono::steady_clock::now();
    const unsigned long player = e2e::wait_for_window(run, "Vestrand Player [0-9]+", 60s);
    ASSERT_NE(player, 0u) << run.error_text();
    const std::filesystem::path trace = folder.path() / "stubs.txt";

    std::optional<int> first;
    std::optional<int> further;
    std::chrono::steady_clock::duration first_after{};
    const auto deadline = pressed + 120s;
    while (run.running() && std::chrono::steady_clock::now() < deadline) {
        const std::optional<e2e::WindowPictureS> shot = e2e::capture_window(player);
        // Read after the picture: a picture taken before the clock's first
        // reading belongs to the wait.
        if (!e2e::traced_stream_times(trace).empty())
            break;
        const std::optional<int> reach = shot ? bar_reach(*shot) : std::nullopt;
        if (reach && !first) {
            first = reach;
            first_after = std::chrono::steady_clock::now() - pressed;
        } else if (reach && *reach > *first) {
            further = reach;
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(first.has_value()) << "no bar before the show started: " << run.end_text() << ": "
                                   << run.error_text();
    // Generous: on the development machine it shows within a second.
    EXPECT_LT(first_after, 30s);
    EXPECT_TRUE(further.has_value()) << "the bar stood at " << *first << " until the show started";
    ASSERT_TRUE(e2e::press_keys(player, {"Escape"}));
    EXPECT_EQ(run.wait(120s), std::optional<int>(0)) << run.error_text();
}

}  // namespace
