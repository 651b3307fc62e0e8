/*
 * Starts programs with posix_spawnp from lists of words. WinExec splits its line with
 * split_command_line, starts the result and leaves the child to a detached thread, while
 * run_for_output takes ready-made words and blocks until the child has ended. Both build their
 * argument array through argv_of.
 */
#include "platform/processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace {

// The pointers lead into `words`, which must outlive the array unchanged; the closing null marks
// its end for the spawn call.
std::vector<char*> argv_of(const std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    return argv;
}

void reap_in_background(pid_t child)
{
    try {
        std::thread([child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the finished program stays a zombie; it still ran.
    }
}

}  // namespace

namespace platform {

std::vector<std::string> split_command_line(const char* command_line)
{
    std::vector<std::string> words;
    if (!command_line)
        return words;
    const char* p = command_line;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string word;
        bool quoted = false;
        // Marks switch quoting without ending the word: "a b"c d gives the words a bc and d, and
        // "" alone gives an empty word.
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\') {
                size_t backslashes = 0;
                while (*p == '\\') {
                    ++backslashes;
                    ++p;
                }
                if (*p == '"') {
                    // 2n backslashes and a mark: n backslashes, the mark quotes;
                    // 2n + 1: n backslashes and a literal mark.
                    word.append(backslashes / 2, '\\');
                    // Three backslashes and a mark give one backslash and a literal mark. After an
                    // even count the mark stays unread, and the next pass switches quoting.
                    if (backslashes % 2 == 1) {
                        word += '"';
                        ++p;
                    }
                } else {
                    // Backslashes not followed by a mark stand for themselves, so C:\dir stays as
                    // it is.
                    word.append(backslashes, '\\');
                }
                continue;
            }
            if (*p == '"') {
                quoted = !quoted;
                ++p;
                continue;
            }
            word += *p++;
        }
        words.push_back(word);
    }
    return words;
}

bool run_for_output(const std::vector<std::string>& argv, std::string* output)
{
    if (argv.empty())
        return false;
    int pipe_ends[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy dup2 makes as its standard
    // output stays open.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> words = argv_of(argv);
    pid_t child = 0;
    const int error = posix_spawnp(&child, words[0], &actions, nullptr, words.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this write end is open, the read below would never see the end of the output.
    close(pipe_ends[1]);
    if (error != 0) {
        close(pipe_ends[0]);
        return false;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipe_ends[0], buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Output past the limit is still read but dropped, as a child facing a full pipe would
        // block and never end.
        if (text.size() < 65536)
            text.append(buffer, static_cast<size_t>(got));
    }
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    if (output)
        *output = text;
    return true;
}

}  // namespace platform

UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT)
{
    const std::vector<std::string> words = platform::split_command_line(lpCmdLine);
    if (words.empty() || words[0].empty())
        return ERROR_BAD_FORMAT;
    std::vector<char*> argv = argv_of(words);
    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    // A file that exists but may not be executed also counts as not found.
    if (error == ENOENT || error == ENOTDIR || error == EACCES)
        return ERROR_FILE_NOT_FOUND;
    if (error != 0)
        return 0;
    reap_in_background(child);
    return 33;
}
