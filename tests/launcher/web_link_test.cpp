#include "launcher/web_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "launcher_files.h"
#include "tests/platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class WebLink : public testing::Test {
protected:
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        m_sSavedPath = path ? path : "";
        setenv("PATH", m_folder.path().c_str(), 1);
    }
    void TearDown() override { setenv("PATH", m_sSavedPath.c_str(), 1); }

    TempFolder m_folder;
    std::string m_sSavedPath;
};

TEST_F(WebLink, OpensTheAddressWithTheDesktopOpener)
{
    const fs::path seen = m_folder.path() / "seen.txt";
    const fs::path opener = m_folder.path() / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << seen.string() << ".tmp\"\n/bin/mv \""
                          << seen.string() << ".tmp\" \"" << seen.string() << "\"\n";
    fs::permissions(opener, fs::perms::owner_all);

    EXPECT_TRUE(open_web_page(0, DEMO_WEB_ADDRESS));
    for (int i = 0; i < 500 && !fs::exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(file_bytes(seen), DEMO_WEB_ADDRESS);
}

TEST_F(WebLink, NoOpenerIsAQuietFailure)
{
    EXPECT_FALSE(open_web_page(0, DEMO_WEB_ADDRESS));
}

}  // namespace
