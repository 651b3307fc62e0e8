#pragma once
// Starting programs: WinExec, and the one-shot runs the registry's answers
// come from. No shell ever reads a command line: it is split into words
// here and the program is started directly.
#include <string>
#include <vector>

#include "platform/win_types.h"

#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2L
#endif
#define ERROR_BAD_FORMAT 11L

// Starts the program the command line names (its first word, looked up
// along PATH when it has no slash) with the other words as its arguments.
// Words are split at blanks and tabs; double quotation marks group blanks
// into a word, a backslash before a quotation mark makes it literal. Returns
// a value above 31 once the program has started, 0 when out of resources,
// ERROR_FILE_NOT_FOUND when there is no such program and ERROR_BAD_FORMAT
// for an empty command line. The show command is not used. The program runs
// on; its end is collected in the background.
UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT uCmdShow);

namespace platform {

// The words WinExec starts a command line as.
std::vector<std::string> split_command_line(const char* command_line);

// Runs the program (looked up along PATH) with the arguments, waits for its
// end and gives what it wrote on its standard output (at most 64 KB). False
// when it could not start or did not end with code 0.
bool run_for_output(const std::vector<std::string>& argv, std::string* output);

}  // namespace platform
