/*
 * Checks that ShellExecuteA passes an address to the opener program found on PATH and turns
 * outcomes into Windows result codes. The fixture swaps PATH for a temporary folder, where a test
 * may install a script that records its arguments. The call and the script run apart, so tests
 * poll for the recorded file before comparing.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "temp_folder.h"

namespace {

// PATH holds only a folder with a fake opener that writes its arguments,
// one per line, to "args.txt" beside it.
class ShellExecute : public testing::Test {
protected:
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        m_sSavedPath = path ? path : "";
        setenv("PATH", m_folder.path().c_str(), 1);
    }
    void TearDown() override { setenv("PATH", m_sSavedPath.c_str(), 1); }

    // Tests that need a launch to succeed call this first; without it the folder on PATH is empty.
    void install_opener()
    {
        std::filesystem::path opener = m_folder.path() / "xdg-open";
        // The script writes args.tmp and then renames it, so a waiting test never sees a
        // half-written args.txt. /bin/mv needs its full path because PATH has no system folders.
        // The stream is a temporary, closed at the end of the statement, before anything runs the
        // script.
        std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                              << (m_folder.path() / "args.tmp").string() << "\"\n/bin/mv \""
                              << (m_folder.path() / "args.tmp").string() << "\" \""
                              << (m_folder.path() / "args.txt").string() << "\"\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    }

    // The opener's arguments once it has run, or "" after five seconds.
    std::string wait_for_arguments()
    {
        std::filesystem::path args = m_folder.path() / "args.txt";
        for (int i = 0; i < 500 && !std::filesystem::exists(args); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(args);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempFolder m_folder;
    std::string m_sSavedPath;
};

intptr_t result_of(HINSTANCE result) { return reinterpret_cast<intptr_t>(result); }

TEST_F(ShellExecute, HandsTheAddressToTheOpenerAsOneArgumentNoShellReads)
{
    install_opener();
    const std::string pwned = (m_folder.path() / "pwned").string();
    // The spaces, semicolon, $( ) and quotes would split the address or create the pwned file if a
    // shell read it.
    const std::string address = "https://dusk.example/a b?x=1;touch " + pwned + "&y=$(touch " + pwned + ")'\"";
    // Results above 32 mean success; lower ones are error codes.
    EXPECT_GT(result_of(ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, 0)), 32);
    EXPECT_EQ(wait_for_arguments(), address + "\n");
    EXPECT_FALSE(std::filesystem::exists(pwned));
}

TEST_F(ShellExecute, NullOperationOpensToo)
{
    install_opener();
    EXPECT_GT(result_of(ShellExecuteA(nullptr, nullptr, "https://dusk.example/", nullptr, nullptr, 0)), 32);
    EXPECT_EQ(wait_for_arguments(), "https://dusk.example/\n");
}

TEST_F(ShellExecute, NoOpenerOnThePathIsFileNotFound)
{
    EXPECT_EQ(result_of(ShellExecuteA(nullptr, "open", "https://dusk.example/", nullptr, nullptr, 0)), SE_ERR_FNF);
}

TEST_F(ShellExecute, OtherOperationsParametersAndNoFileAreRefused)
{
    install_opener();
    EXPECT_EQ(result_of(ShellExecuteA(nullptr, "print", "a.txt", nullptr, nullptr, 0)), SE_ERR_NOASSOC);
    EXPECT_EQ(result_of(ShellExecuteA(nullptr, "open", "a.txt", "-x", nullptr, 0)), SE_ERR_NOASSOC);
    EXPECT_EQ(result_of(ShellExecuteA(nullptr, "open", nullptr, nullptr, nullptr, 0)), SE_ERR_NOASSOC);
    EXPECT_EQ(result_of(ShellExecuteA(nullptr, "open", "", nullptr, nullptr, 0)), SE_ERR_NOASSOC);
    // The opener runs on its own, so one started by mistake gets time to leave its file before the
    // check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "args.txt"));
}

}  // namespace
