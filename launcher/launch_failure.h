#pragma once
// A launcher step that failed: the text of its "Fatal Error" box and the
// process exit code. The steps report it; the entry function shows it.
#include <string>

// Exit codes of the "Fatal Error" box.
constexpr int EXIT_MODULE_OR_EXPORT_FAILED = 1;
constexpr int EXIT_LOADING_FAILED = 10;

struct LaunchFailure {
    std::string m_sText;
    int m_iExitCode = 0;
};

// Fills *failure (when given) with the text of `format` ("%s" once, filled
// with `name`) and the code; returns false so a step can end with it.
bool launch_failed(LaunchFailure* failure, int exit_code, const char* format, const char* name = "");
