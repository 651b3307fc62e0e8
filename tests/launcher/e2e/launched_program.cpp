/*
 * Starts the program under test as a child process, follows it to its end and drives its windows
 * through the X server. running() is the one place where the child's end is polled for and its
 * exit code or signal stored; wait(), end_text() and wait_for_window() learn of the end through
 * it. Windows and keys go through xdotool in a shell, while the cursor check talks to the X server
 * directly. The text functions at the end turn files and traces into lines and clock readings.
 */
#include "tests/launcher/e2e/launched_program.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace e2e {

// The exit status is dropped and a pipe that cannot be opened gives an empty text, so callers
// judge by the text alone.
std::string command_output(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return text;
    char buffer[256];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    pclose(pipe);
    return text;
}

namespace {

// The first executable file of the name in the folders of `path`, relative
// ones taken from `start`, the folder the program starts in; empty when none.
std::filesystem::path found_on_path(const std::filesystem::path& name, const std::string& path,
                                    const std::filesystem::path& start)
{
    std::istringstream folders(path);
    for (std::string entry; std::getline(folders, entry, ':');) {
        // An empty entry stands for the folder the child starts in: "/usr/bin::tools" with start
        // "/t" tries /usr/bin, then /t/. and then /t/tools.
        const std::filesystem::path folder = entry.empty() ? "." : entry;
        const std::filesystem::path candidate = (folder.is_relative() ? start / folder : folder) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

}  // namespace

// A start that fails is not reported here: m_iPid keeps its -1 and started() tells.
LaunchedProgram::LaunchedProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& folder,
                                 const std::map<std::string, std::string>& environment,
                                 const std::vector<std::string>& unset)
    : m_oErrorFile(folder / "launched-stderr.txt")
{
    // One value per name: the inherited variables come first, then the two fixed settings, then
    // the caller's, and the removals last, so `unset` wins over all of them.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    variables["DUSK_NONINTERACTIVE"] = "1";
    variables["DUSK_SOUND"] = "silent";
    for (const auto& [name, value] : environment)
        variables[name] = value;
    for (const std::string& name : unset)
        variables.erase(name);
    std::vector<std::string> env_texts;
    for (const auto& [name, value] : variables)
        env_texts.push_back(name + "=" + value);
    // envp points into env_texts, which must be complete by now and outlive posix_spawn: a later
    // push_back could move the strings and leave the pointers dangling.
    std::vector<char*> envp;
    for (std::string& text : env_texts)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    std::vector<std::string> arg_texts = {program.string()};
    arg_texts.insert(arg_texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : arg_texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in this order. The error file is opened after the change of
    // folder, so `folder` has to be absolute for parent and child to mean the same file.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_oErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // env_texts is already built, so the empty PATH this lookup inserts when the variable was
    // removed does not reach the child.
    const std::filesystem::path file = program.has_parent_path() ? program : found_on_path(program, variables["PATH"], folder);
    pid_t pid = -1;
    if (!file.empty() && posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
        m_iPid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

LaunchedProgram::~LaunchedProgram()
{
    // A child that running() has reaped must not be signalled, as its number may belong to another
    // process by now. SIGKILL cannot be ignored, so the blocking waitpid returns and no zombie
    // stays.
    if (m_iPid > 0 && !m_bEnded) {
        kill(m_iPid, SIGKILL);
        waitpid(m_iPid, nullptr, 0);
    }
}

bool LaunchedProgram::running()
{
    if (m_iPid <= 0 || m_bEnded)
        return false;
    int status = 0;
    const pid_t done = waitpid(m_iPid, &status, WNOHANG);
    if (done == 0)
        return true;
    // A child can be reaped once only; the flag keeps later calls from waiting on a number that is
    // gone. It is set on a waitpid error too, with neither code nor signal stored.
    m_bEnded = true;
    if (done == m_iPid && WIFEXITED(status))
        m_oExitCode = WEXITSTATUS(status);
    if (done == m_iPid && WIFSIGNALED(status))
        m_iSignal = WTERMSIG(status);
    return false;
}

std::string LaunchedProgram::end_text()
{
    if (running())
        return "running";
    if (m_oExitCode)
        return "exit " + std::to_string(*m_oExitCode);
    return "signal " + std::to_string(m_iSignal);
}

std::optional<int> LaunchedProgram::wait(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running()) {
        // Passing the limit does not kill the child: the caller may wait again, and the destructor
        // ends it at the latest.
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_oExitCode;
}

std::string LaunchedProgram::error_text() const
{
    std::ifstream in(m_oErrorFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

unsigned long wait_for_window(LaunchedProgram& program, const std::string& title, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // xdotool takes the name as a regular expression, so `title` may be a pattern. It must hold no
    // single quote, which would end the shell's quoting.
    const std::string command = "xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null";
    while (std::chrono::steady_clock::now() < deadline && program.running()) {
        std::istringstream found(command_output(command));
        unsigned long window = 0;
        if (found >> window)
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

bool press_keys(unsigned long window, const std::vector<std::string>& keys)
{
    // --sync holds the keys back until the window has the focus; --delay puts 60 ms between them.
    // The names go to the shell unquoted.
    std::string command = "xdotool windowfocus --sync " + std::to_string(window) + " key --delay 60";
    for (const std::string& key : keys)
        command += " " + key;
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// None means the question could not be answered: no display, no XFixes extension or no cursor
// image.
std::optional<bool> cursor_blank_over(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    std::optional<bool> blank;
    int event_base = 0;
    int error_base = 0;
    if (XFixesQueryExtension(display, &event_base, &error_base)) {
        // The position counts from the window's top left corner. XSync has the move carried out
        // before the pause, which gives the program time to react to it.
        XWarpPointer(display, None, window, 0, 0, 0, 0, 20, 20);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
            bool transparent = true;
            for (size_t i = 0; i < size_t(image->width) * image->height; ++i) {
                // Bits 24 to 31 are the alpha: 0xFF000000 is opaque black, 0 is clear. One pixel
                // with any alpha makes the cursor visible.
                if ((image->pixels[i] >> 24) & 0xFF)
                    transparent = false;
            }
            blank = transparent;
            XFree(image);
        }
    }
    XCloseDisplay(display);
    return blank;
}

std::optional<std::vector<std::string>> file_lines(const std::filesystem::path& path)
{
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return lines_of(text.str());
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<int> traced_stream_times(const std::filesystem::path& trace)
{
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    // The program appends the result to a call's line in a second write.
    all.erase(all.rfind('\n') == std::string::npos ? 0 : all.rfind('\n') + 1);
    std::vector<int> times;
    constexpr std::string_view call = "Called: FSOUND_Stream_GetTime(";
    for (const std::string& line : lines_of(all)) {
        if (line.rfind(call, 0) != 0)
            continue;
        const size_t equals = line.rfind(") = ");
        if (equals == std::string::npos)
            continue;
        const char* first = line.data() + equals + 4;
        const char* last = line.data() + line.size();
        int ms = 0;
        const auto [end, error] = std::from_chars(first, last, ms);
        // Requiring the number to reach the line's end drops a result such as "12x" instead of
        // reading it as 12.
        if (error == std::errc() && end == last)
            times.push_back(ms);
    }
    return times;
}

}  // namespace e2e
