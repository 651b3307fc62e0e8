// The default path, full screen, on a real X server: an Xorg of the test's
// own on the dummy video driver with modes from 640 x 480 to 1280 x 1024.
// "run" with Fullscreen ticked switches the screen to the chosen size and
// the show fills it; its end and ESC both restore the mode found; a size the
// server lacks ends with the display-settings box and code 255, the mode
// unchanged. Where Xorg or its dummy driver is missing, or the server does
// not start, the tests skip. The server is the test's alone and is ended
// with it, so no display the machine uses ever changes.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "tests/launcher/e2e/launched_program.h"
#include "tests/launcher/e2e/short_show.h"
#include "tests/platform/temp_folder.h"

// Each test gets a server of its own, a temporary folder with a copy of the program and a short
// show, and DISPLAY pointing at that server. start types the size choice into the launcher's
// dialog; from then on the tests measure from outside, with screen_size and window_size asking the
// server over their own connections. m_oFound is read before the program runs and is what the
// screen must be again, or still be, once it has ended. A DummyXorg that could not start reports
// it through an empty display(), which SetUp turns into a skip.
extern char** environ;

using namespace std::chrono_literals;
using e2e::LaunchedProgram;

namespace {

constexpr char kXorg[] = "/usr/bin/Xorg";
constexpr char kDummyDriver[] = "/usr/lib/xorg/modules/drivers/dummy_drv.so";
// The first entry of Modes is the one SetUp expects to find, 1280x1024. No mode of 1600x1200 may
// be added, since a test relies on its absence. Each mode must fit the monitor's ranges: 640x480
// has a 25.18 MHz clock over 800 x 525 total pixels, about 31.5 kHz and 60 Hz.
constexpr char kConfig[] = R"(Section "Monitor"
    Identifier "Monitor0"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1280x1024" 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
    Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
    Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
    Modeline "640x480" 25.18 640 656 752 800 480 490 492 525 -hsync -vsync
EndSection
Section "Device"
    Identifier "Card0"
    Driver "dummy"
    VideoRam 32768
EndSection
Section "Screen"
    Identifier "Screen0"
    Device "Card0"
    Monitor "Monitor0"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1280x1024" "1024x768" "800x600" "640x480"
        Virtual 1280 1024
    EndSubSection
EndSection
)";

// One Xorg on the dummy driver, started by the test and ended with it.
class DummyXorg {
public:
    // Blocks until the server has named its display, has ended, or 15 seconds have passed. Failure
    // throws nothing here; it just leaves the display name empty.
    explicit DummyXorg(const std::filesystem::path& folder)
    {
        const std::filesystem::path config = folder / "xorg.conf";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the server reads it.
        std::ofstream(config) << kConfig;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        // These strings stay in named locals because argv only holds pointers into them.
        const std::string log = (folder / "xorg.log").string();
        const std::string config_path = config.string();
        const std::string display_fd = std::to_string(fds[1]);
        // The server picks a free display number itself and writes it to the -displayfd pipe.
        // Without -noreset it would reset whenever its last client leaves, and screen_size
        // connects and disconnects all the time.
        const char* argv[] = {kXorg,   "-config",   config_path.c_str(), "-noreset", "-nolisten", "tcp",
                              "-logfile", log.c_str(), "-displayfd",     display_fd.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawn(&pid, kXorg, &actions, nullptr, const_cast<char**>(argv), environ) == 0)
            m_iPid = pid;
        posix_spawn_file_actions_destroy(&actions);
        // The parent's write end must go, or the read below would never see end of file when the
        // server dies.
        close(fds[1]);
        if (m_iPid <= 0) {
            close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts clients.
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
            char c = 0;
            // One byte at a time, without blocking, so that the deadline holds even if the server
            // writes nothing. Text such as "5" and a newline becomes the display ":5".
            const ssize_t got = read(fds[0], &c, 1);
            if (got == 1) {
                number += c;
                continue;
            }
            // Ends the wait early when the pipe is closed or the server process has exited.
            if (got == 0 || waitpid(m_iPid, nullptr, WNOHANG) == m_iPid)
                break;
            std::this_thread::sleep_for(20ms);
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos)
            m_sDisplay = ":" + number.substr(0, number.find('\n'));
    }
    ~DummyXorg()
    {
        if (m_iPid > 0) {
            kill(m_iPid, SIGTERM);
            int status = 0;
            // Gives the server up to 5 seconds (100 polls of 50 ms) to leave after SIGTERM.
            for (int i = 0; i < 100 && waitpid(m_iPid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(50ms);
            // If the loop already collected the process, this returns -1 and not 0, so SIGKILL
            // goes only to a server that is still running.
            if (waitpid(m_iPid, &status, WNOHANG) == 0) {
                kill(m_iPid, SIGKILL);
                waitpid(m_iPid, &status, 0);
            }
        }
    }
    // The destructor ends the process it holds, so two objects must not share one pid.
    DummyXorg(const DummyXorg&) = delete;
    DummyXorg& operator=(const DummyXorg&) = delete;

    const std::string& display() const { return m_sDisplay; }

private:
    // Stays -1 until a spawn succeeds. The destructor tests for a positive value because kill with
    // -1 would signal every process the user may signal.
    pid_t m_iPid = -1;
    std::string m_sDisplay;
};

// The screen's current size through RandR, as the server reports it now.
std::optional<std::pair<int, int>> screen_size(const std::string& display_name)
{
    // A new connection for each call, so nothing remembered from an earlier poll can hide a mode
    // switch. The result is empty if the server cannot be reached or lacks RandR.
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
        return std::nullopt;
    std::optional<std::pair<int, int>> size;
    int event_base = 0;
    int error_base = 0;
    if (XRRQueryExtension(display, &event_base, &error_base)) {
        if (XRRScreenConfiguration* conf = XRRGetScreenInfo(display, DefaultRootWindow(display))) {
            Rotation rotation = 0;
            const SizeID current = XRRConfigCurrentConfiguration(conf, &rotation);
            int count = 0;
            XRRScreenSize* sizes = XRRConfigSizes(conf, &count);
            // The sizes belong to conf, so the chosen one is copied out before conf is freed.
            if (current < count)
                size = std::make_pair(sizes[current].width, sizes[current].height);
            XRRFreeScreenConfigInfo(conf);
        }
    }
    XCloseDisplay(display);
    return size;
}

std::optional<std::pair<int, int>> window_size(const std::string& display_name, unsigned long window)
{
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
        return std::nullopt;
    XWindowAttributes attributes{};
    std::optional<std::pair<int, int>> size;
    if (XGetWindowAttributes(display, window, &attributes))
        size = std::make_pair(attributes.width, attributes.height);
    XCloseDisplay(display);
    return size;
}

// Compares whole lines, so text that merely contains the wanted message does not count.
bool has_line(const std::string& text, const std::string& line)
{
    for (const std::string& l : e2e::lines_of(text)) {
        if (l == line)
            return true;
    }
    return false;
}

class FullscreenRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kXorg) || !std::filesystem::exists(kDummyDriver))
            GTEST_SKIP() << "Xorg or its dummy video driver is not installed (scripts/setup installs them)";
        m_pServer = std::make_unique<DummyXorg>(m_oServerFolder.path());
        if (m_pServer->display().empty())
            GTEST_SKIP() << "Xorg on the dummy driver did not start here; see "
                         << (m_oServerFolder.path() / "xorg.log").string();
        const char* display = std::getenv("DISPLAY");
        m_oSavedDisplay = display ? std::optional<std::string>(display) : std::nullopt;
        // xdotool types into the test's server.
        setenv("DISPLAY", m_pServer->display().c_str(), 1);
        // Taken before the program starts, as the mode each test compares with at the end.
        m_oFound = screen_size(m_pServer->display());
        ASSERT_TRUE(m_oFound.has_value());
        ASSERT_EQ(*m_oFound, std::make_pair(1280, 1024));
        m_oProgram = m_oFolder.path() / "dusk-over-tide";
        std::filesystem::copy_file(DUSK_EXECUTABLE, m_oProgram);
        ASSERT_EQ(e2e::write_short_show(m_oFolder.path(), 2.0), "");
    }
    void TearDown() override
    {
        if (m_oSavedDisplay)
            setenv("DISPLAY", m_oSavedDisplay->c_str(), 1);
        else if (m_pServer)
            unsetenv("DISPLAY");
        m_pServer.reset();
    }

    // Starts the show from files, ticks nothing off and picks a size.
    std::unique_ptr<LaunchedProgram> start(const std::vector<std::string>& keys)
    {
        auto run = std::make_unique<LaunchedProgram>(m_oProgram, std::vector<std::string>{"/sm"}, m_oFolder.path(),
                                                     std::map<std::string, std::string>{
                                                         {"DISPLAY", m_pServer->display()}});
        // Keys are sent only once the dialog's window exists.
        const unsigned long dialog = e2e::wait_for_window(*run, "Dusk over Tide", 60s);
        EXPECT_NE(dialog, 0u) << run->error_text();
        if (dialog) {
            EXPECT_TRUE(e2e::press_keys(dialog, keys));
        }
        return run;
    }

    // Waits for the show's window and checks that it fills a screen
    // switched to the size; its window id, or 0.
    unsigned long expect_show_fills(LaunchedProgram& run, std::pair<int, int> size)
    {
        const unsigned long window = e2e::wait_for_window(run, "Vestrand Player [0-9]+", 60s);
        EXPECT_NE(window, 0u) << run.error_text();
        if (!window)
            return 0;
        std::optional<std::pair<int, int>> screen;
        std::optional<std::pair<int, int>> shown;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The window can appear before the mode switch and its own resize are done, so both sizes
        // are polled for up to 10 seconds and must match in the same pass. The loop also stops
        // when the program ends; the checks after it then report the last sizes seen.
        do {
            screen = screen_size(m_pServer->display());
            shown = window_size(m_pServer->display(), window);
            if (screen == size && shown == size)
                break;
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < deadline && run.running());
        EXPECT_EQ(screen, size);
        EXPECT_EQ(shown, size);
        return window;
    }

    TempFolder m_oServerFolder;
    TempFolder m_oFolder;
    std::unique_ptr<DummyXorg> m_pServer;
    std::optional<std::string> m_oSavedDisplay;
    std::optional<std::pair<int, int>> m_oFound;
    std::filesystem::path m_oProgram;
};

// Tab to the size list, Home and two Downs: 640 x 480; Return presses run.
const std::vector<std::string> kPick640 = {"Tab", "Home", "Down", "Down", "Return"};

TEST_F(FullscreenRun, TheShowFillsTheChosenModeAndItsEndRestoresTheModeFound)
{
    auto run = start(kPick640);
    // Without this check the last comparison could pass although the mode had never changed.
    expect_show_fills(*run, {640, 480});
    // No key is sent to the show: it has to end by itself, with code 0, within the minute.
    EXPECT_EQ(run->wait(60s), std::optional<int>(0)) << run->error_text();
    EXPECT_EQ(screen_size(m_pServer->display()), m_oFound);
}

TEST_F(FullscreenRun, EscapeEndsTheShowAndRestoresTheModeFound)
{
    // Four Downs from the first entry pick the fifth.
    auto run = start({"Tab", "Home", "Down", "Down", "Down", "Down", "Return"});  // 1024 x 768
    const unsigned long window = expect_show_fills(*run, {1024, 768});
    // The key press below needs a window to go to.
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(e2e::press_keys(window, {"Escape"}));
    EXPECT_EQ(run->wait(60s), std::optional<int>(0)) << run->error_text();
    EXPECT_EQ(screen_size(m_pServer->display()), m_oFound);
}

TEST_F(FullscreenRun, ASizeTheServerLacksEndsWithTheModeErrorAndCode255)
{
    // End goes to the last entry, a size that kConfig does not offer.
    auto run = start({"Tab", "End", "Return"});  // 1600 x 1200
    EXPECT_EQ(run->wait(60s), std::optional<int>(255)) << run->error_text();
    // The text has to match the program's line letter for letter, spelling included.
    EXPECT_TRUE(has_line(run->error_text(), "Error!: Could not find proper display settigs for fullscreen display."))
        << run->error_text();
    EXPECT_EQ(screen_size(m_pServer->display()), m_oFound);
}

}  // namespace
