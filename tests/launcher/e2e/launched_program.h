#pragma once
// The real executable started as a process of its own, in a folder of the
// test's, with its standard error kept, and the X tools that drive it as a
// user would: xdotool for windows and keys, XFixes for the cursor.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// Text a command prints on its standard output.
std::string command_output(const std::string& command);

class LaunchedProgram {
public:
    // Starts `program` with `arguments` in `folder`, with the environment of
    // the test plus `environment` (DUSK_NONINTERACTIVE=1 and
    // DUSK_SOUND=silent always) and without the variables named in `unset`.
    // A bare name is looked for in that environment's PATH, as a shell
    // does, and is the program's first argument.
    LaunchedProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& folder,
                    const std::map<std::string, std::string>& environment = {},
                    const std::vector<std::string>& unset = {});
    // Kills the process when it still runs.
    ~LaunchedProgram();
    LaunchedProgram(const LaunchedProgram&) = delete;
    LaunchedProgram& operator=(const LaunchedProgram&) = delete;

    bool started() const { return m_iPid > 0; }
    // Waits for the end: the exit code, or none after the time limit or a
    // death by signal.
    std::optional<int> wait(std::chrono::milliseconds limit);
    bool running();
    // What the process wrote on its standard error so far.
    std::string error_text() const;
    // How the process ended ("running", "exit N", "signal N"), for failure
    // messages.
    std::string end_text();

private:
    int m_iPid = -1;
    bool m_bEnded = false;
    std::optional<int> m_oExitCode;
    int m_iSignal = 0;
    std::filesystem::path m_oErrorFile;
};

// The first X window whose title is exactly `title`, waited for while the
// program runs; 0 when it does not appear within the limit.
unsigned long wait_for_window(LaunchedProgram& program, const std::string& title, std::chrono::milliseconds limit);
// Gives the window the focus and types the keys (xdotool key names) there
// through the X server's input extension.
bool press_keys(unsigned long window, const std::vector<std::string>& keys);
// Puts the pointer in the window and tells whether the cursor the server
// shows there is fully transparent.
std::optional<bool> cursor_blank_over(unsigned long window);

// The lines of a text file; none when it does not exist.
std::optional<std::vector<std::string>> file_lines(const std::filesystem::path& path);
// The lines of `text`.
std::vector<std::string> lines_of(const std::string& text);
// The milliseconds every finished FSOUND_Stream_GetTime line of a sound trace
// returned, in order: the show's clock, one reading a frame. A line still
// being written is left out.
std::vector<int> traced_stream_times(const std::filesystem::path& trace);

}  // namespace e2e
