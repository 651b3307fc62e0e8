#include "launcher/fatal_error.h"

#include <cstdio>
#include <cstdlib>

#include "platform/message_box.h"

void fatal_error(const char* text, int exit_code)
{
    char message[512];
    std::snprintf(message, sizeof(message), "%s", text ? text : "");
    MessageBoxA(nullptr, message, "Fatal Error", MB_OK | MB_ICONEXCLAMATION);
    std::fflush(nullptr);
    // As the process's end on the desktop: no static destructors under the
    // feet of the progress thread.
    std::_Exit(exit_code);
}

void fatal_error(const LaunchFailure& failure) { fatal_error(failure.m_sText.c_str(), failure.m_iExitCode); }
