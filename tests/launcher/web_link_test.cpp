/*
 * Checks how a web page is opened when the desktop's tools are replaced by small shell scripts.
 * The fixture points PATH and the XDG data variables into a temporary folder, so a test decides
 * which tools and desktop entries exist by writing them there. The scripts record the arguments
 * they receive in seen.txt, and the test polls for that file. Between them the tests cover the
 * desktop opener, the fallback to the default browser's command line, the cutting of that command
 * at its placeholder, and the failures when nothing suitable is found.
 */
#include "launcher/web_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "launcher_files.h"
#include "tests/platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class WebLink : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"PATH", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            const char* value = std::getenv(name);
            // An empty optional marks a variable that was not set, so TearDown can unset it again
            // instead of leaving it as an empty string. The text is copied because the setenv
            // calls below may invalidate the pointer from getenv.
            m_aSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // PATH holds this folder alone, so the scripts rely on shell built-ins and call /bin/mv by
        // its full path.
        setenv("PATH", m_folder.path().c_str(), 1);
        // No desktop entries but the test's own.
        fs::create_directories(m_folder.path() / "data" / "applications");
        setenv("XDG_DATA_HOME", (m_folder.path() / "data").c_str(), 1);
        // The folder "none" is not created, so no system-wide desktop entries are found through
        // it.
        setenv("XDG_DATA_DIRS", (m_folder.path() / "none").c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_aSaved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    // An executable script in the test's folder.
    fs::path script(const std::string& name, const std::string& body)
    {
        const fs::path path = m_folder.path() / name;
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before it is made executable and run.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    // A browser that writes its arguments, one a line, to seen.txt.
    fs::path browser()
    {
        const fs::path seen = m_folder.path() / "seen.txt";
        // The arguments go to a .tmp file that is then renamed. Pollers only test whether seen.txt
        // exists, so it must not appear half written.
        return script("fakebrowser", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + seen.string() +
                                         ".tmp\"\n/bin/mv \"" + seen.string() + ".tmp\" \"" + seen.string() + "\"\n");
    }
    void desktop_entry(const std::string& name, const std::string& exec)
    {
        // The second group has an Exec line of its own, which a reader must not take for the
        // entry's main command.
        std::ofstream(m_folder.path() / "data" / "applications" / name)
            << "[Desktop Entry]\nName=Fake\nType=Application\nExec=" << exec << "\n[Desktop Action new]\nExec=nothing\n";
    }
    std::string wait_for_seen()
    {
        // The browser runs as a separate process and may finish after open_web_page returns, so
        // this polls for up to 500 * 10 ms, or five seconds.
        const fs::path seen = m_folder.path() / "seen.txt";
        for (int i = 0; i < 500 && !fs::exists(seen); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return file_bytes(seen);
    }

    TempFolder m_folder;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_aSaved;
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
    // No script has been written, so neither an opener nor a way to learn the default browser is
    // on PATH.
    EXPECT_FALSE(open_web_page(0, DEMO_WEB_ADDRESS));
}

TEST(BrowserCommand, CutsAtThePlaceholder)
{
    struct Case {
        const char* command;
        const char* expected;
    };
    // The result is the command up to the placeholder, then a blank, then the address. For b.exe
    // -new "%1" -x the cut falls at the opening quote and leaves "b.exe -new " with its own blank,
    // so two blanks precede the address and -x is dropped. Without a placeholder the whole command
    // is kept and gets one blank.
    const Case cases[] = {
        // Cut before the opening mark: the blank before it stays.
        {"\"C:\\Program Files\\B\\b.exe\" -url \"%1\"", "\"C:\\Program Files\\B\\b.exe\" -url  https://a.example/"},
        {"b.exe %1", "b.exe  https://a.example/"},
        {"b.exe", "b.exe https://a.example/"},
        {"b.exe -new \"%1\" -x", "b.exe -new  https://a.example/"},
        // A quoted placeholder is taken before an earlier bare one.
        {"b.exe %1 \"%1\"", "b.exe %1  https://a.example/"},
        {"", " https://a.example/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(browser_command(c.command, "https://a.example/"), c.expected) << c.command;
}

// Without the shell's opener, the page opens in the browser the registry
// names: the desktop's default browser and its entry's command line.
TEST_F(WebLink, FallsBackToTheDefaultBrowsersCommand)
{
    // No xdg-open is written in this test, which is what forces the fallback.
    const fs::path program = browser();
    script("xdg-settings", "[ \"$1 $2\" = \"get default-web-browser\" ] && echo fake.desktop\n");
    desktop_entry("fake.desktop", program.string() + " --new-window %u");

    char value[260] = {};
    ASSERT_EQ(read_registry_default(HKEY_CLASSES_ROOT, ".htm", value), 0);
    EXPECT_STREQ(value, "fake.desktop");
    ASSERT_EQ(read_registry_default(HKEY_CLASSES_ROOT, "fake.desktop\\shell\\open\\command", value), 0);
    // The entry's %u is presented as a quoted "%1", the form that browser_command cuts at.
    EXPECT_EQ(std::string(value), program.string() + " --new-window \"%1\"");

    EXPECT_TRUE(open_web_page(0, DEMO_WEB_ADDRESS));
    EXPECT_EQ(wait_for_seen(), std::string("--new-window\n") + DEMO_WEB_ADDRESS + "\n");
}

TEST_F(WebLink, TheMimeDefaultAnswersWhenTheSettingsDoNot)
{
    const fs::path program = browser();
    script("xdg-settings", "exit 1\n");
    // "$*" joins the arguments, so the script answers only this exact query and prints nothing for
    // another.
    script("xdg-mime", "[ \"$*\" = \"query default text/html\" ] && echo other.desktop\n");
    desktop_entry("other.desktop", program.string() + " %U --quiet %f");
    EXPECT_TRUE(open_web_page(0, DEMO_WEB_ADDRESS));
    // Cut at the placeholder: what followed it is gone.
    EXPECT_EQ(wait_for_seen(), std::string(DEMO_WEB_ADDRESS) + "\n");
}

TEST_F(WebLink, KeysTheStoreDoesNotHoldFailWithTheirCode)
{
    // The text is a marker: the check after the failing reads shows that none of them wrote to the
    // buffer.
    char value[260] = "untouched";
    EXPECT_EQ(read_registry_default(HKEY_CLASSES_ROOT, ".htm", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read_registry_default(HKEY_CLASSES_ROOT, ".txt", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read_registry_default(HKEY_CLASSES_ROOT, "missing.desktop\\shell\\open\\command", value),
              ERROR_FILE_NOT_FOUND);
    // A root key other than HKEY_CLASSES_ROOT gives a different code from a key that is merely
    // absent.
    EXPECT_EQ(read_registry_default(reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)), ".htm", value),
              ERROR_INVALID_HANDLE);
    EXPECT_STREQ(value, "untouched");
    // A browser named but without an entry opens nothing.
    script("xdg-settings", "echo gone.desktop\n");
    EXPECT_FALSE(open_web_page(0, DEMO_WEB_ADDRESS));
}

}  // namespace
