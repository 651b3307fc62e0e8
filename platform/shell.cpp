#include "platform/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

HINSTANCE shell_result(intptr_t value) { return reinterpret_cast<HINSTANCE>(value); }

}  // namespace

HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR, int)
{
    if (operation && std::strcmp(operation, "open") != 0)
        return shell_result(SE_ERR_NOASSOC);
    if (!file || !*file || (parameters && *parameters))
        return shell_result(SE_ERR_NOASSOC);

    char opener[] = "xdg-open";
    // The argument is passed as it is; nothing parses it as a command line.
    char* argv[] = {opener, const_cast<char*>(file), nullptr};
    pid_t child = 0;
    int error = posix_spawnp(&child, opener, nullptr, nullptr, argv, environ);
    if (error != 0)
        return shell_result(error == ENOMEM ? SE_ERR_OOM : SE_ERR_FNF);
    // Some openers stay until the browser closes; reap without waiting here.
    try {
        std::thread([child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the finished opener stays a zombie; it still ran.
    }
    return shell_result(42);
}
