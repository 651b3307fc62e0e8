/*
 * Checks starting programs from a command line and capturing what a program prints. WinExec gets
 * one string, which has to be split into words and passed on without a shell, while run_for_output
 * gets the words already separated. The tests start real programs, one of them a script written on
 * the spot that records its arguments.
 */
#include "platform/processes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(WinExec, SplitsTheCommandLineIntoWords)
{
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // Blanks and tabs separate words outside quotes, and quotes may open in the middle of a word.
    // A backslash is special only before a quote: one makes the quote literal, two give one
    // backslash and leave the quote its meaning, so a\\"b c" becomes a\b c. Empty quotes still
    // make a word.
    const Case cases[] = {
        {"b --new  https://a.example/", {"b", "--new", "https://a.example/"}},
        {"\"/opt/my browser/b\" -url  x", {"/opt/my browser/b", "-url", "x"}},
        {"  \t b\t", {"b"}},
        {"a\"b c\"d", {"ab cd"}},
        {"a \\\"b\\\" c", {"a", "\"b\"", "c"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\b", {"a\\b"}},
        {"a \"\"", {"a", ""}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::split_command_line(c.line), c.words) << c.line;
}

// The program starts with the words as its arguments, nothing reading
// them as shell syntax.
TEST(WinExec, StartsTheProgramWithoutAShell)
{
    TempFolder folder;
    const fs::path seen = folder.path() / "seen.txt";
    const fs::path program = folder.path() / "record";
    // The script writes to a .tmp file and renames it at the end, so seen.txt appears only with
    // its full content.
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << seen.string()
                           << ".tmp\"\n/bin/mv \"" << seen.string() << ".tmp\" \"" << seen.string() << "\"\n";
    // The new file needs execute permission before it can be started.
    fs::permissions(program, fs::perms::owner_all);

    const std::string line = "\"" + program.string() + "\" one \"two words\" $HOME;touch";
    // WinExec reports success with a value above 31; lower values are error codes.
    EXPECT_GT(WinExec(line.c_str(), 0), 31u);
    // WinExec does not wait for the program to end, so the test looks for the file up to 500
    // times, 10 ms apart, about 5 seconds.
    for (int i = 0; i < 500 && !fs::exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(seen);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A shell would have expanded $HOME and split at the semicolon; here both arrive unchanged in
    // one word.
    EXPECT_EQ(text, "one\ntwo words\n$HOME;touch\n");
}

TEST(WinExec, MissingProgramsAndEmptyLinesFail)
{
    EXPECT_EQ(WinExec("/nonexistent/browser x", 0), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(WinExec("", 0), static_cast<UINT>(ERROR_BAD_FORMAT));
    EXPECT_EQ(WinExec(nullptr, 0), static_cast<UINT>(ERROR_BAD_FORMAT));
}

TEST(RunForOutput, GivesTheStandardOutputOfAProgramThatSucceeds)
{
    std::string output;
    ASSERT_TRUE(platform::run_for_output({"/bin/echo", "a b"}, &output));
    EXPECT_EQ(output, "a b\n");
    // This program starts but exits with a failure status, which counts as failure just like a
    // program that cannot start.
    EXPECT_FALSE(platform::run_for_output({"/bin/false"}, &output));
    EXPECT_FALSE(platform::run_for_output({"/nonexistent/program"}, &output));
    EXPECT_FALSE(platform::run_for_output({}, &output));
}

}  // namespace
