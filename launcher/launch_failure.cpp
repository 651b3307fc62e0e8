/*
 * Formats a failure text of whatever length it needs and stores it with the exit code.
 */
#include "launcher/launch_failure.h"

#include <cstdio>
#include <vector>

bool launch_failed(LaunchFailure* failure, int exit_code, const char* format, const char* name)
{
    if (!failure)
        return false;
    int length = std::snprintf(nullptr, 0, format, name);
    // When formatting fails, the single '\0' makes the text empty.
    std::vector<char> text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0)
        std::snprintf(text.data(), text.size(), format, name);
    failure->m_sText = text.data();
    failure->m_iExitCode = exit_code;
    return false;
}
