/*
 * Runs the launcher's exports against a temporary folder and compares the files written with the
 * fixtures the resources should match. The fixture supplies a program path inside "bin"; the
 * exports take their target folder from that path, so no program file has to exist there. Failures
 * are read back through LaunchFailure.
 */
#include "launcher/export.h"

#include <gtest/gtest.h>

#include <string>

#include "launcher/resources.h"
#include "launcher_files.h"
#include "tests/platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class Export : public testing::Test {
protected:
    void SetUp() override
    {
        // An export into a missing folder fails, as a case further down shows, so "bin" has to
        // exist first.
        fs::create_directory(m_folder.path() / "bin");
        m_sProgram = (m_folder.path() / "bin" / "dusk-over-tide").string();
    }
    fs::path beside_program(const char* name) const { return m_folder.path() / "bin" / name; }

    TempFolder m_folder;
    std::string m_sProgram;
    LaunchFailure m_failure;
};

TEST_F(Export, EmbeddedResourcesAreFoundWithoutRegardToCase)
{
    ResourceData demo = get_resource_data("dmo", "DEMO");
    ASSERT_NE(demo.m_pData, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(demo.m_pData), demo.m_uSize), file_bytes(DUSK_DEMO_FIXTURE));
    ResourceData fmod = get_resource_data("Dll", "FMOD.dll");
    ASSERT_NE(fmod.m_pData, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fmod.m_pData), fmod.m_uSize), file_bytes(DUSK_FMOD_MODULE));
    // By the Win32 convention, "#" and digits name a type or resource by number instead of by
    // text.
    ResourceData bitmap = get_resource_data("#2", "#211");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bitmap.m_pData), bitmap.m_uSize),
              file_bytes(DUSK_MUSIC_FIXTURE));

    ResourceData missing = get_resource_data("DLL", "nothere.dll");
    EXPECT_EQ(missing.m_pData, nullptr);
    EXPECT_EQ(missing.m_uSize, 0u);
}

TEST_F(Export, MediaAreWrittenNextToTheProgramAndOverwritten)
{
    // Longer than either resource, so a file that is not truncated shows.
    write_bytes(beside_program("demo.dmo"), std::string(1 << 20, 'x'));
    // The first pass replaces the long filler, the second the output of the first.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(export_media(m_sProgram.c_str(), &m_failure)) << m_failure.m_sText;
        EXPECT_EQ(file_bytes(beside_program("demo.dmo")), file_bytes(DUSK_DEMO_FIXTURE));
        EXPECT_EQ(file_bytes(beside_program("music.mp3")), file_bytes(DUSK_MUSIC_FIXTURE));
    }
    // The folder above "bin" stays without a copy, so the target is the program's own folder and
    // not its parent.
    EXPECT_FALSE(fs::exists(m_folder.path() / "demo.dmo"));
}

TEST_F(Export, ModulesAreWrittenUnderTheirNames)
{
    ASSERT_TRUE(export_modules(m_sProgram.c_str(), &m_failure)) << m_failure.m_sText;
    EXPECT_EQ(file_bytes(beside_program("fmod.dll")), file_bytes(DUSK_FMOD_MODULE));
    EXPECT_EQ(file_bytes(beside_program("aviplugin.dll")), file_bytes(DUSK_AVIPLUGIN_MODULE));
    EXPECT_EQ(file_bytes(beside_program("blurplugin.dll")), file_bytes(DUSK_BLURPLUGIN_MODULE));
}

TEST_F(Export, AnEmptyResourceGivesAnEmptyFile)
{
    // The three old bytes must go: an empty resource is a success that truncates the file, unlike
    // a missing one, which the "tune" case below reports as a failure.
    write_bytes(beside_program("music.mp3"), "old");
    ASSERT_TRUE(export_music(m_sProgram.c_str(), "silence", &m_failure)) << m_failure.m_sText;
    EXPECT_TRUE(fs::exists(beside_program("music.mp3")));
    EXPECT_EQ(fs::file_size(beside_program("music.mp3")), 0u);
}

TEST_F(Export, WindowsPathsAndBareNames)
{
    // The working directory belongs to the whole process, and both program paths below are
    // resolved against it.
    CurrentDirectoryGuard restore;
    fs::current_path(m_folder.path());
    // The drive is dropped and backslashes separate folders, so "C:\bin\DUSK.EXE" leads to
    // "bin/demo.dmo" under the current folder.
    ASSERT_TRUE(export_demo("C:\\bin\\DUSK.EXE", "demo", &m_failure)) << m_failure.m_sText;
    EXPECT_EQ(file_bytes(beside_program("demo.dmo")), file_bytes(DUSK_DEMO_FIXTURE));
    // No folder: the current one.
    ASSERT_TRUE(export_dll("dusk.exe", "aviplugin.dll", &m_failure)) << m_failure.m_sText;
    EXPECT_EQ(file_bytes(m_folder.path() / "aviplugin.dll"), file_bytes(DUSK_AVIPLUGIN_MODULE));
}

TEST_F(Export, FailuresNameTheResource)
{
    // The 240 letters, two slashes and "demo.dmo" come to 250 characters before the temporary
    // folder's own path is counted.
    const std::string long_folder = m_folder.path().string() + "/" + std::string(240, 'd') + "/";
    const std::string unwritable = (m_folder.path() / "no-such-folder" / "prog").string();
    struct Case {
        const char* what;
        std::string program;
        // The single-resource exports share this signature, so one table can drive them all.
        bool (*run)(const char*, const char*, LaunchFailure*);
        const char* resource;
        const char* text;
    } cases[] = {
        {"missing resource", m_sProgram, export_dll, "nothere.dll", "nothere.dll failed to be exported."},
        {"missing music", m_sProgram, export_music, "tune", "tune failed to be exported."},
        {"path too long", long_folder + "prog", export_demo, "demo", "demo failed to be exported."},
        {"folder missing", unwritable, export_music, "music", "music failed to be exported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case keeps the text of one failure from satisfying the next.
        LaunchFailure failure;
        EXPECT_FALSE(c.run(c.program.c_str(), c.resource, &failure));
        EXPECT_EQ(failure.m_sText, c.text);
        EXPECT_EQ(failure.m_iExitCode, 1);
    }
    // A failed lookup must not leave an empty file behind.
    EXPECT_FALSE(fs::exists(beside_program("nothere.dll")));
}

TEST_F(Export, ThePathMayFillTheBufferLessOne)
{
    // MAX_PATH - 1 characters in all fit; one more does not.
    std::string folder = m_folder.path().string() + "/";
    const size_t name_length = std::string("demo.dmo").size();
    // Takes off the terminator, the folder with its slash, the file name and the slash before it.
    // With a MAX_PATH of 260 and a folder part of 20, that leaves 230 letters, and 20 + 230 + 1 +
    // 8 = 259.
    std::string sub(MAX_PATH - 1 - folder.size() - name_length - 1, 'f');
    fs::create_directory(folder + sub);
    std::string fits = folder + sub + "/prog";
    ASSERT_EQ(folder.size() + sub.size() + 1 + name_length, size_t(MAX_PATH - 1));
    EXPECT_TRUE(export_demo(fits.c_str(), "demo", &m_failure)) << m_failure.m_sText;
    EXPECT_EQ(file_bytes(folder + sub + "/demo.dmo"), file_bytes(DUSK_DEMO_FIXTURE));

    // One letter more makes the path MAX_PATH characters long, with no room for the terminator.
    // The folder is created all the same, so the length is what makes the export fail.
    std::string sub2 = sub + "g";
    fs::create_directory(folder + sub2);
    std::string too_long = folder + sub2 + "/prog";
    EXPECT_FALSE(export_demo(too_long.c_str(), "demo", &m_failure));
    EXPECT_EQ(m_failure.m_sText, "demo failed to be exported.");
    EXPECT_FALSE(fs::exists(folder + sub2 + "/demo.dmo"));
}

}  // namespace
