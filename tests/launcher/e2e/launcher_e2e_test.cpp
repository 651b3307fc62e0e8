// The real executable under the test's X server: its dialogs driven by key
// presses through the server, its exit codes, its boxes' lines on standard
// error, its exports and its sound trace.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>

#include "tests/launcher/e2e/launched_program.h"
#include "tests/launcher/e2e/short_show.h"
#include "content/picture_writer.h"
#include "plugins/images/jpg_importer.h"
#include "plugins/images/png_importer.h"
#include "tests/player/runtime/cut_document.h"
#include "tests/launcher/launcher_files.h"
#include "tests/platform/temp_folder.h"

using namespace std::chrono_literals;
using e2e::LaunchedProgram;

namespace {

// Both titles are used as patterns for the whole window title, so the dialog and the player's
// window cannot be taken for each other.
constexpr char kTitle[] = "Dusk over Tide";
// The device numbers its windows from 0.
constexpr char kPlayerTitle[] = "Vestrand Player [0-9]+";

// Compares whole lines, so a message with text before or after it does not count.
bool has_line(const std::string& text, const std::string& line)
{
    for (const std::string& l : e2e::lines_of(text)) {
        if (l == line)
            return true;
    }
    return false;
}

// Lines of `text` that start with `prefix`, in order.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& l : e2e::lines_of(text)) {
        if (l.rfind(prefix, 0) == 0)
            found.push_back(l);
    }
    return found;
}

// How many lines of `text` match `pattern` whole.
int lines_matching(const std::string& text, const std::string& pattern)
{
    // regex_match wants the pattern to cover the line from end to end; dots and brackets meant
    // literally have to be escaped by the caller.
    const std::regex line(pattern);
    int count = 0;
    for (const std::string& l : e2e::lines_of(text))
        count += std::regex_match(l, line) ? 1 : 0;
    return count;
}

// Gives each test a folder with the executable in it, which is also the folder the program usually
// runs in. The usual course is to write a show, start the program, answer the setup dialog, wait
// for the exit code, and only then read the trace and the error text, which are complete once the
// process has ended.
class LauncherRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A copy of its own, so exports and module files land in the test's folder.
        m_oProgram = m_oFolder.path() / "dusk-over-tide";
        std::filesystem::copy_file(DUSK_EXECUTABLE, m_oProgram);
    }

    const std::filesystem::path& folder() const { return m_oFolder.path(); }
    // Written by the program in the folder it runs in. Several tests take its absence as the sign
    // that the run ended before any sound call.
    std::filesystem::path trace_file() const { return folder() / "stubs.txt"; }

    // A failed ASSERT leaves only this method, as in answer_setup(): the calling test records the
    // failure and runs on.
    void write_show(double seconds)
    {
        const std::string error = e2e::write_short_show(folder(), seconds);
        ASSERT_EQ(error, "");
    }

    // Waits for the setup dialog and types the keys there.
    void answer_setup(LaunchedProgram& run, const std::vector<std::string>& keys)
    {
        const unsigned long dialog = e2e::wait_for_window(run, kTitle, 60s);
        ASSERT_NE(dialog, 0u) << run.end_text() << ": " << run.error_text();
        ASSERT_TRUE(e2e::press_keys(dialog, keys));
    }

    // A LaunchedProgram local to a test body is destroyed, and its process killed if need be,
    // before this member goes.
    TempFolder m_oFolder;
    std::filesystem::path m_oProgram;
};

// Follows one show from the dialog to the exit and then reads the trace as a fixed sequence: five
// calls to start the sound, one reading a frame, three calls to end it.
TEST_F(LauncherRun, ShowPlaysToItsLengthWithTheCursorHiddenAndTracesEverySoundCall)
{
    constexpr double kSeconds = 3.0;
    write_show(kSeconds);
    LaunchedProgram run(m_oProgram, {"/sm"}, folder());
    ASSERT_TRUE(run.started());
    const unsigned long dialog = e2e::wait_for_window(run, kTitle, 60s);
    ASSERT_NE(dialog, 0u) << run.error_text();
    // Comparing with an optional makes "could not be told" a failure too, where a plain test for
    // false might let it pass.
    EXPECT_EQ(e2e::cursor_blank_over(dialog), std::optional<bool>(false));
    // In a window: the test's server offers no display mode to switch to.
    ASSERT_TRUE(e2e::press_keys(dialog, {"space", "Return"}));
    // Taken before the search for the player's window, so that the time spent finding it counts
    // towards the show's length.
    const auto shown = std::chrono::steady_clock::now();
    const unsigned long player = e2e::wait_for_window(run, kPlayerTitle, 60s);
    ASSERT_NE(player, 0u) << run.error_text();
    EXPECT_EQ(e2e::cursor_blank_over(player), std::optional<bool>(true));
    EXPECT_EQ(run.wait(60s), std::optional<int>(0)) << run.error_text();
    // A lower bound only: 3.0 s less 500 ms asks for at least 2500 ms, and a slow machine may take
    // longer.
    EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(int(kSeconds * 1000) - 500));
    EXPECT_EQ(run.error_text().find("Fatal Error"), std::string::npos) << run.error_text();

    const auto trace = e2e::file_lines(trace_file());
    ASSERT_TRUE(trace.has_value());
    // The call that opens the stream carries the length of the music, so it must be the exact size
    // of the file in the folder.
    const std::string size = std::to_string(std::filesystem::file_size(folder() / "music.mp3"));
    // The brackets capture the pointer, so that the stream returned by the open call can be
    // demanded in the later patterns.
    const std::string ptr = "(0x[0-9a-f]+)";
    std::smatch m;
    size_t i = 0;
    // Five calls before the frames, at least one reading and three calls after them make nine. The
    // check also keeps the next five indexed reads inside the trace.
    ASSERT_GE(trace->size(), 9u);
    EXPECT_EQ((*trace)[i++], "Called: FSOUND_Init(44100, 32, 0) = 1");
    ASSERT_TRUE(std::regex_match((*trace)[i++], m,
                                 std::regex("Called: FSOUND_Stream_OpenFile\\(0x[0-9a-f]+, 32811, " + size +
                                            "\\) = " + ptr)))
        << (*trace)[i - 1];
    // Copied out at once, because the next match fills m again.
    const std::string stream = m[1];
    EXPECT_TRUE(std::regex_match((*trace)[i++], std::regex("Called: FSOUND_Stream_SetTime\\(" + stream +
                                                           ", 0\\) = 1")))
        << (*trace)[i - 1];
    ASSERT_TRUE(std::regex_match((*trace)[i++], m,
                                 std::regex("Called: FSOUND_Stream_Play\\(-1, " + stream + "\\) = ([0-9]+)")))
        << (*trace)[i - 1];
    const std::string channel = m[1];
    EXPECT_TRUE(std::regex_match((*trace)[i++], std::regex("Called: FSOUND_Stream_SetPan\\(" + channel +
                                                           ", -1\\) = -?[0-9]+")))
        << (*trace)[i - 1];
    // One position a frame, never going back, until the scene's length.
    const std::regex get_time("Called: FSOUND_Stream_GetTime\\(" + stream + "\\) = ([0-9]+)");
    // The loop below ends at the first line that is not a reading of this stream; the size check
    // after it then decides whether that was the right place.
    int frames = 0;
    // Starts below zero so that a first reading of 0 passes.
    int last = -1;
    while (i < trace->size() && std::regex_match((*trace)[i], m, get_time)) {
        const int ms = std::stoi(m[1]);
        EXPECT_GE(ms, last);
        last = ms;
        ++frames;
        ++i;
    }
    // A busy machine draws few frames: several, whatever its speed.
    EXPECT_GE(frames, 3);
    // For 3.0 s the last reading must be 2400 ms or later: the last frame may begin some time
    // before the scene's end.
    EXPECT_GE(last, int(kSeconds * 1000) - 600);
    // An ASSERT, since the three reads below index the trace without a check of their own. A stray
    // line among the readings also shows here, as more than three lines would be left.
    ASSERT_EQ(trace->size(), i + 3) << "after the frames: " << (i < trace->size() ? (*trace)[i] : "");
    EXPECT_TRUE(std::regex_match((*trace)[i++], std::regex("Called: FSOUND_Stream_Stop\\(" + stream + "\\) = 1")));
    EXPECT_TRUE(std::regex_match((*trace)[i++], std::regex("Called: FSOUND_Stream_Close\\(" + stream + "\\) = 1")));
    EXPECT_EQ((*trace)[i++], "Called: FSOUND_Close()");
}

// The sound calls are debugger output: the trace file always has them, the
// terminal only when DUSK_DEBUG_OUTPUT=1 asks for them.
TEST_F(LauncherRun, SoundCallsReachStandardErrorOnlyWhenAsked)
{
    write_show(1.0);
    // A null value stands for a variable that is not set at all, which has to behave like "0".
    const struct {
        const char* value;
        bool printed;
    } cases[] = {{nullptr, false}, {"0", false}, {"1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        // The cases share a folder, so the trace of the run before must go or it could be read as
        // this one's.
        std::filesystem::remove(trace_file());
        std::map<std::string, std::string> set;
        // Leaving the variable out of `set` would not do: the child inherits the test's
        // environment, which may hold it, so it has to be removed by name.
        std::vector<std::string> unset;
        if (c.value)
            set["DUSK_DEBUG_OUTPUT"] = c.value;
        else
            unset.push_back("DUSK_DEBUG_OUTPUT");
        LaunchedProgram run(m_oProgram, {"/sm"}, folder(), set, unset);
        answer_setup(run, {"space", "Return"});
        ASSERT_EQ(run.wait(60s), std::optional<int>(0)) << run.error_text();
        const auto trace = e2e::file_lines(trace_file());
        ASSERT_TRUE(trace.has_value());
        // Keeps the comparison below from passing on two empty lists.
        ASSERT_GE(trace->size(), 4u);
        // Other output may stand between the sound calls on standard error, so only lines with the
        // prefix are taken; when asked for, they must equal the trace in number and order.
        const std::vector<std::string> printed = lines_starting(run.error_text(), "Called: ");
        // The message's front() is evaluated only when the check fails, and then the list is not
        // empty.
        if (c.printed)
            EXPECT_EQ(printed, *trace);
        else
            EXPECT_TRUE(printed.empty()) << printed.size() << " lines, the first " << printed.front();
    }
}

TEST_F(LauncherRun, EscapeEndsTheShowEarly)
{
    // Long enough that an end in the first half can be put down to the key and not to the show's
    // length.
    constexpr double kSeconds = 60.0;
    write_show(kSeconds);
    LaunchedProgram run(m_oProgram, {"/sm"}, folder());
    answer_setup(run, {"space", "Return"});
    const unsigned long player = e2e::wait_for_window(run, kPlayerTitle, 60s);
    ASSERT_NE(player, 0u) << run.error_text();
    ASSERT_TRUE(e2e::press_keys(player, {"Escape"}));
    EXPECT_EQ(run.wait(120s), std::optional<int>(0)) << run.error_text();
    // Early by the show's own clock, however slowly the machine ran it.
    const std::vector<int> times = e2e::traced_stream_times(trace_file());
    // back() below needs a reading, and a run that never drew a frame would prove nothing about
    // Escape.
    ASSERT_FALSE(times.empty());
    // The bound is 30000 ms on the show's clock; the time the test itself took plays no part.
    EXPECT_LT(times.back(), int(kSeconds * 1000) / 2);
    // The early end must still go through the closing of the sound: the last call traced is the
    // same as after a full show.
    const auto trace = e2e::file_lines(trace_file());
    ASSERT_TRUE(trace.has_value());
    ASSERT_FALSE(trace->empty());
    EXPECT_EQ(trace->back(), "Called: FSOUND_Close()");
}

// Leaving by the dialog is a normal end: code 0, no sound call and no error line, unlike a dialog
// that cannot be opened, which gives code 1.
TEST_F(LauncherRun, ExitInTheSetupDialogEndsWithoutPlayer)
{
    write_show(3.0);
    LaunchedProgram run(m_oProgram, {"/sm"}, folder());
    // The focus starts on "Fullscreen"; four Tabs reach "exit".
    answer_setup(run, {"Tab", "Tab", "Tab", "Tab", "Return"});
    EXPECT_EQ(run.wait(60s), std::optional<int>(0)) << run.error_text();
    EXPECT_FALSE(std::filesystem::exists(trace_file()));
    EXPECT_EQ(run.error_text().find("Error"), std::string::npos) << run.error_text();
}

// A display number no X server answers on this machine.
std::string unanswered_display()
{
    // Goes from :97 down to :1 and takes the first that cannot be opened. The empty result means
    // that all of them answered, which the caller has to check for.
    for (int number = 97; number > 0; --number) {
        const std::string name = ":" + std::to_string(number);
        Display* display = XOpenDisplay(name.c_str());
        if (!display)
            return name;
        XCloseDisplay(display);
    }
    return "";
}

// Without a display the setup dialog cannot be made: that is a failure with
// its reason, not an "exit".
TEST_F(LauncherRun, NoDisplayEndsWithItsReasonAndCode1)
{
    write_show(2.0);
    const std::string display = unanswered_display();
    ASSERT_NE(display, "");
    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;
        std::vector<std::string> unset;
        std::string line;
    };
    // Both cases fail at the same step for different reasons, and the line must tell them apart: a
    // display that does not answer is quoted by name, while a missing variable is reported as not
    // set. The second case needs the removal, as the child would otherwise inherit the test's own
    // display.
    const Case cases[] = {
        {"a display no server answers", {{"DISPLAY", display}}, {},
         "Fatal Error: The setup dialog could not be opened: the X display \"" + display + "\" could not be opened."},
        {"no display", {}, {"DISPLAY"},
         "Fatal Error: The setup dialog could not be opened: no X display is named (DISPLAY is not set)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The box would wait without DUSK_NONINTERACTIVE if it had a display.
        LaunchedProgram run(m_oProgram, {"/sm"}, folder(), c.environment, c.unset);
        EXPECT_EQ(run.wait(60s), std::optional<int>(1)) << run.end_text() << ": " << run.error_text();
        EXPECT_TRUE(has_line(run.error_text(), c.line)) << run.error_text();
        EXPECT_FALSE(std::filesystem::exists(trace_file()));
    }
}

// Two switches that are each valid alone are refused just like three unknown words: it is the
// number of arguments that counts.
TEST_F(LauncherRun, TwoArgumentsEndBeforeAnyDialog)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/ed", "/em"}, std::vector<std::string>{"x", "y", "z"}}) {
        LaunchedProgram run(m_oProgram, args, folder());
        // A dialog would wait for keys that never come.
        EXPECT_EQ(run.wait(60s), std::optional<int>(1)) << args[0];
        EXPECT_TRUE(has_line(run.error_text(), "Fatal Error: Invalid command-line parameters.")) << run.error_text();
    }
    // "/ed" would have written the first file and "/em" the second, so their absence shows that
    // neither switch was acted on.
    EXPECT_FALSE(std::filesystem::exists(folder() / "fmod.dll"));
    EXPECT_FALSE(std::filesystem::exists(folder() / "demo.dmo"));
}

// "/eD" stands for the modules, "/EM" for the media and "/Ea" for both; the mixed letters show
// that case does not matter.
TEST_F(LauncherRun, ExportSwitchesWriteTheEmbeddedFilesInAnyCase)
{
    // The files the exports are compared with, byte for byte and under the same file names.
    const std::filesystem::path modules[] = {DUSK_FMOD_MODULE, DUSK_AVIPLUGIN_MODULE, DUSK_BLURPLUGIN_MODULE};
    const std::filesystem::path media[] = {DUSK_CONTENT_DEMO, DUSK_CONTENT_MUSIC};
    struct Case {
        const char* argument;
        bool modules;
        bool media;
    };
    for (const Case& c : {Case{"/eD", true, false}, Case{"/EM", false, true}, Case{"/Ea", true, true}}) {
        SCOPED_TRACE(c.argument);
        // Everything but the program goes, so that a file written for one switch is not taken for
        // the output of the next.
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            if (entry.path() != m_oProgram)
                std::filesystem::remove(entry.path());
        }
        // An older file of the name is overwritten.
        write_bytes(folder() / "demo.dmo", "old");
        LaunchedProgram run(m_oProgram, {c.argument}, folder());
        EXPECT_EQ(run.wait(60s), std::optional<int>(0)) << run.error_text();
        for (const auto& module : modules) {
            const auto written = folder() / module.filename();
            // Checked both ways: a module must be there when the switch asks for it and must not
            // be there otherwise.
            EXPECT_EQ(std::filesystem::exists(written), c.modules) << written;
            if (c.modules) {
                EXPECT_TRUE(file_bytes(written) == file_bytes(module)) << written;
            }
        }
        // Absence cannot be checked here as for the modules, since the test itself put a demo.dmo
        // in the folder; its old content is looked at below instead.
        for (const auto& file : media) {
            const auto written = folder() / file.filename();
            if (c.media) {
                EXPECT_TRUE(file_bytes(written) == file_bytes(file)) << written;
            }
        }
        // An export of the modules alone must leave the user's document as it was.
        if (!c.media) {
            EXPECT_EQ(file_bytes(folder() / "demo.dmo"), "old");
        }
    }
}

// One unknown argument still leads to the setup dialog, unlike a wrong number of arguments. Escape
// there ends the program with code 0.
TEST_F(LauncherRun, UnknownSwitchRunsNormally)
{
    LaunchedProgram run(m_oProgram, {"/xyz"}, folder());
    answer_setup(run, {"Escape"});
    EXPECT_EQ(run.wait(60s), std::optional<int>(0)) << run.error_text();
}

TEST_F(LauncherRun, ExportedModulesRunTheShowFromFiles)
{
    // Written before the export, which is safe for it: "/ed" writes the modules only and leaves
    // demo.dmo alone.
    write_show(2.0);
    {
        LaunchedProgram exported(m_oProgram, {"/ed"}, folder());
        ASSERT_EQ(exported.wait(60s), std::optional<int>(0)) << exported.error_text();
    }
    {
        LaunchedProgram run(m_oProgram, {"/SA"}, folder());
        answer_setup(run, {"space", "Return"});
        EXPECT_EQ(run.wait(60s), std::optional<int>(0)) << run.error_text();
        const auto trace = e2e::file_lines(trace_file());
        ASSERT_TRUE(trace.has_value());
        // The first line shows that the run got as far as starting the sound with the modules
        // taken from files.
        EXPECT_EQ(trace->front(), "Called: FSOUND_Init(44100, 32, 0) = 1");
    }
    // "/sd" takes the modules from the files: without them it cannot start.
    struct Case {
        const char* removed;
        const char* message;
    };
    // The removals add up: the second run lacks both files and is still expected to name fmod.dll,
    // so the order of the cases matters.
    for (const Case& c : {Case{"blurplugin.dll", "Fatal Error: blurplugin.dll failed to be loaded."},
                          Case{"fmod.dll", "Fatal Error: fmod.dll failed to be loaded."}}) {
        std::filesystem::remove(folder() / c.removed);
        LaunchedProgram run(m_oProgram, {"/sd"}, folder());
        // No "space" to choose a window here: that matters only to runs that reach the player, and
        // this one has to stop at the missing module.
        answer_setup(run, {"Return"});
        EXPECT_EQ(run.wait(60s), std::optional<int>(1)) << run.error_text();
        EXPECT_TRUE(has_line(run.error_text(), c.message)) << run.error_text();
    }
}

// "/sa" loads its modules the way the system looks for them: the
// executable's folder first, then the current one; the media come from the
// current folder.
TEST_F(LauncherRun, FileModulesAreLookedForBesideTheExecutableBeforeTheCurrentFolder)
{
    // Keeps the executable's folder apart from the one it runs in, which the fixture makes the
    // same; only so can the search order be seen.
    const std::filesystem::path bin = folder() / "bin";
    const std::filesystem::path here = folder() / "here";
    std::filesystem::create_directory(bin);
    std::filesystem::create_directory(here);
    const std::filesystem::path program = bin / "dusk-over-tide";
    // m_oProgram names no file from here on; the rest of the test uses `program`.
    std::filesystem::rename(m_oProgram, program);
    ASSERT_EQ(e2e::write_short_show(here, 2.0), "");
    {
        LaunchedProgram exported(program, {"/ed"}, here);
        ASSERT_EQ(exported.wait(60s), std::optional<int>(0)) << exported.error_text();
    }
    const char* modules[] = {"fmod.dll", "aviplugin.dll", "blurplugin.dll"};
    for (const char* name : modules) {
        // Besides checking the export, this sets the starting point for the cases below: whole
        // modules in bin and none in here.
        ASSERT_TRUE(std::filesystem::exists(bin / name)) << name << " is written beside the executable";
        ASSERT_FALSE(std::filesystem::exists(here / name)) << name;
    }
    struct Case {
        const char* what;
        // Called when the case's turn comes, not when the list is built, because each arrangement
        // works on the files the case before it left behind. The cases cannot be reordered or run
        // singly.
        std::function<void()> arrange;
        std::optional<int> code;
        const char* message;
    };
    const Case cases[] = {
        {"whole modules beside the program, cut ones here",
         [&] {
             for (const char* name : modules)
                 write_bytes(here / name, "cut");
         },
         0, nullptr},
        {"a cut module beside the program, a whole one here",
         [&] {
             // Copied before the one in bin is cut, so the current folder holds a module that
             // would load. The run must fail all the same: a broken file found first is not passed
             // over for a whole one further on.
             std::filesystem::copy_file(bin / "fmod.dll", here / "fmod.dll",
                                        std::filesystem::copy_options::overwrite_existing);
             std::filesystem::resize_file(bin / "fmod.dll", 100);
         },
         1, "Fatal Error: fmod.dll failed to be loaded."},
        {"no module beside the program, whole ones here",
         [&] {
             for (const char* name : modules) {
                 // fmod.dll is left out because the case before cut the one in bin and put a whole
                 // one in here; copying it would overwrite the whole file with the cut one.
                 if (std::string(name) != "fmod.dll")
                     std::filesystem::copy_file(bin / name, here / name,
                                                std::filesystem::copy_options::overwrite_existing);
                 std::filesystem::remove(bin / name);
             }
         },
         0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // Does nothing when there is no trace yet, as before the first case.
        std::filesystem::remove(here / "stubs.txt");
        LaunchedProgram run(program, {"/sa"}, here);
        answer_setup(run, {"space", "Return"});
        EXPECT_EQ(run.wait(60s), c.code) << run.error_text();
        // A case without a message is one that has to play, and its trace must then lie in the
        // current folder, not beside the program.
        if (c.message) {
            EXPECT_TRUE(has_line(run.error_text(), c.message)) << run.error_text();
        } else {
            const auto trace = e2e::file_lines(here / "stubs.txt");
            ASSERT_TRUE(trace.has_value()) << "the show ran in the current folder";
            EXPECT_EQ(trace->front(), "Called: FSOUND_Init(44100, 32, 0) = 1");
        }
    }
}

// Found through PATH, the program's first argument names no folder: the
// exports still land beside the executable, where the modules are looked
// for first, and none in the current folder.
TEST_F(LauncherRun, ExportsThroughThePathLandBesideTheExecutable)
{
    const std::filesystem::path bin = folder() / "bin";
    const std::filesystem::path here = folder() / "here";
    std::filesystem::create_directory(bin);
    std::filesystem::create_directory(here);
    std::filesystem::rename(m_oProgram, bin / "dusk-over-tide");
    const char* path = std::getenv("PATH");
    // The bare name is looked up in the PATH given here, with bin in front, and reaches the
    // program unchanged as its first argument. The test's own PATH follows when there is one.
    LaunchedProgram exported("dusk-over-tide", {"/ea"}, here,
                             {{"PATH", bin.string() + (path ? std::string(":") + path : std::string())}});
    // Tells a name that was not found on PATH from an export that failed.
    ASSERT_TRUE(exported.started());
    ASSERT_EQ(exported.wait(60s), std::optional<int>(0)) << exported.error_text();
    for (const char* name : {"fmod.dll", "aviplugin.dll", "blurplugin.dll", "demo.dmo", "music.mp3"}) {
        EXPECT_TRUE(std::filesystem::exists(bin / name)) << name;
        EXPECT_FALSE(std::filesystem::exists(here / name)) << name;
    }
}

// The build embeds its stand-in modules from a folder of their own: an
// export in the executable's folder, and whatever is done to the files it
// writes, leave what the next build embeds unchanged.
TEST(LauncherBuild, ExportInTheExecutablesFolderLeavesTheEmbeddedModulesAlone)
{
    // The built executable itself and not a copy, since the folder it lies in is what matters. The
    // test therefore has to remove what the export writes there.
    const std::filesystem::path program = DUSK_EXECUTABLE;
    const std::filesystem::path beside = program.parent_path();
    const std::filesystem::path embedded[] = {DUSK_FMOD_MODULE, DUSK_AVIPLUGIN_MODULE, DUSK_BLURPLUGIN_MODULE};
    std::vector<std::string> before;
    for (const auto& module : embedded) {
        before.push_back(file_bytes(module));
        // Keeps the comparisons below from passing on empty contents.
        ASSERT_GT(before.back().size(), 1000u) << module;
        // Files stay behind when an ASSERT further down ends the test early; this reports them at
        // the next run instead of taking them for a new export.
        ASSERT_FALSE(std::filesystem::exists(beside / module.filename())) << "left by an earlier run";
    }
    // A current folder of its own, so the files can turn up beside the executable only because the
    // program chose that place.
    TempFolder work;
    {
        LaunchedProgram exported(program, {"/ed"}, work.path());
        ASSERT_EQ(exported.wait(60s), std::optional<int>(0)) << exported.error_text();
    }
    for (size_t i = 0; i < std::size(embedded); ++i) {
        const std::filesystem::path written = beside / embedded[i].filename();
        SCOPED_TRACE(written.string());
        ASSERT_TRUE(std::filesystem::exists(written));
        EXPECT_EQ(file_bytes(written), before[i]);
        // As a user cutting the exported module down.
        std::filesystem::resize_file(written, 10);
        // This would fail if both paths led to one file, as with a link: cutting the export to 10
        // bytes would then cut the embedded module too.
        EXPECT_EQ(file_bytes(embedded[i]), before[i]);
        std::filesystem::remove(written);
    }
}

// A module file cut short (or empty) is a module that fails to load, never a
// crash inside the system loader.
TEST_F(LauncherRun, CutModuleFilesFailToLoadWithCode1)
{
    {
        // Supplies whole modules to start from; each case then spoils a single one.
        LaunchedProgram exported(m_oProgram, {"/ed"}, folder());
        ASSERT_EQ(exported.wait(60s), std::optional<int>(0)) << exported.error_text();
    }
    struct Case {
        const char* name;
        size_t length;
        const char* message;
    };
    for (const Case& c : {Case{"aviplugin.dll", 3000, "Fatal Error: aviplugin.dll failed to be loaded."},
                          Case{"aviplugin.dll", 0, "Fatal Error: aviplugin.dll failed to be loaded."},
                          Case{"fmod.dll", 5000, "Fatal Error: fmod.dll failed to be loaded."}}) {
        SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(c.length));
        const std::filesystem::path module = folder() / c.name;
        const std::filesystem::path kept = folder() / "kept.dll";
        // The whole file is kept aside and renamed back over the cut one at the end, so a case
        // never meets the damage of the one before.
        std::filesystem::copy_file(module, kept, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(module, c.length);
        LaunchedProgram run(m_oProgram, {"/sa"}, folder());
        answer_setup(run, {"Return"});
        // wait() gives no value for a death by signal, so code 1 tells a module that was refused
        // from a crash while loading it.
        EXPECT_EQ(run.wait(60s), std::optional<int>(1)) << run.error_text();
        EXPECT_TRUE(has_line(run.error_text(), c.message)) << run.error_text();
        std::filesystem::rename(kept, module);
    }
}

// The show's own document cut to `size` bytes, with its music.
void write_cut_show(const std::filesystem::path& folder, const std::vector<uint8_t>& whole, uint32_t size)
{
    // `size` must not be larger than the whole document: the range is formed without a check.
    EXPECT_EQ(e2e::write_show_files(folder, 2.0, std::vector<uint8_t>(whole.begin(), whole.begin() + size)), "");
}

// A picture of the short show's: a painted gradient.
PaintedPictureS gradient()
{
    // 32 x 16 pixels of 3 bytes make 1536 values. They rise by 7 and wrap at 256: index 36 gives
    // 252 and index 37 gives 259 - 256 = 3.
    PaintedPictureS picture{32, 16, 3, {}};
    for (int i = 0; i < 32 * 16 * 3; ++i)
        picture.pixels.push_back(static_cast<uint8_t>(i * 7));
    return picture;
}

TEST_F(LauncherRun, LooseMediaThatCannotBeLoadedEndWithCode10)
{
    write_show(2.0);
    // `spoil` prepares the folder for one failure, `messages` are whole line ends expected in this
    // order, and `reason` is a regular expression that one line must match.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> spoil;
        std::vector<std::string> messages;
        std::string reason = "";  // the pattern of one more line, when given
    };
    const std::string show_text = file_bytes(DUSK_CONTENT_DEMO);
    const std::vector<uint8_t> show(show_text.begin(), show_text.end());
    const std::vector<cut_document::TopChunkS> chunks = cut_document::top_chunks(show);
    ASSERT_GT(chunks.size(), 3u);
    // The last chunk has to end with the document, so that a cut counted from its start is sure to
    // fall within the last chunk of all.
    ASSERT_EQ(chunks.back().end, show.size());
    // Inside the data of its first large file entry, and inside the header of its last chunk.
    const auto entry = std::find_if(chunks.begin(), chunks.end(), [](const cut_document::TopChunkS& c) {
        // Longer than 1000 bytes, so that the cut 500 bytes after its start leaves part of the
        // entry on either side.
        return c.id == 0x1000 && c.end - c.start > 1000;
    });
    ASSERT_NE(entry, chunks.end());
    // With an entry from byte 200 to byte 5000 the cut is at 700, and the reason must then name
    // all three: the chunk at 200, its end at 5000 and the end of the data at 700.
    const uint32_t first_cut = entry->start + 500;
    // Five bytes are too few for a chunk header, so the reader has to report a cut header and not
    // a chunk that runs past the end.
    const uint32_t last_cut = chunks.back().start + 5;
    const std::vector<std::string> failed_load = {"Load Error: Loading file failed.", "Following error occured:",
                                                  "Fatal Error: loading demo failed."};
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(85);
    std::vector<uint8_t> noise;
    // 500 bytes behind the 8 of a PNG signature make the 508 that the expected reason names, with
    // the first chunk at byte 8.
    for (int i = 0; i < 500; ++i)
        noise.push_back(static_cast<uint8_t>(random()));
    std::vector<uint8_t> cut_jpeg = write_jpeg(gradient(), false);
    // Leaves more than 200 bytes after the cut of 100, so only the tail of the picture is missing.
    ASSERT_GT(cut_jpeg.size(), 300u);
    cut_jpeg.resize(cut_jpeg.size() - 100);
    // The cases run in one folder, one after the other. "no music" still meets the corrupt
    // demo.dmo of the case before it and is expected to report the music; the later cases write
    // their document anew.
    const Case cases[] = {
        {"corrupt demo",
         [](const std::filesystem::path& f) { write_bytes(f / "demo.dmo", "this is not a player document"); },
         {"Load Error: File is in wrong format.", "Fatal Error: loading demo failed."}},
        {"no music", [](const std::filesystem::path& f) { std::filesystem::remove(f / "music.mp3"); },
         {"Fatal Error: loading music failed."}},
        {"a scene stream that does not load",
         [](const std::filesystem::path& f) { ASSERT_EQ(e2e::write_show_with_unreadable_scene(f, 2.0), ""); },
         {"Load Error: Loading file failed.", "Following error occured:", "Fatal Error: loading demo failed."},
         "- KRT scene 'cube\\.krt': its stream failed to load at record .*"},
        {"a PNG that is noise after its signature",
         [&](const std::filesystem::path& f) {
             ASSERT_EQ(e2e::write_show_with_picture(f, 2.0, new e2e::StoredPictureC<PngImporterC>("noise.png", noise)),
                       "");
         },
         failed_load,
         "- PNG picture 'noise\\.png': it does not decode: (a chunk|chunk '[A-Za-z]{4}') at byte 8 declares [0-9]+ "
         "bytes of data, past the end of the data at byte 508"},
        {"a JPEG cut short",
         [&](const std::filesystem::path& f) {
             ASSERT_EQ(
                 e2e::write_show_with_picture(f, 2.0, new e2e::StoredPictureC<JpgImporterC>("cut.jpg", cut_jpeg)), "");
         },
         failed_load, "- JPG picture 'cut\\.jpg': it does not decode: Premature end of JPEG file"},
        {"a picture missing when the document was made",
         [](const std::filesystem::path& f) {
             auto* missing = new PngImporterC();
             // The import must fail for the case to mean anything: the picture goes into the
             // document without bytes, and the player has to notice that on loading.
             EXPECT_FALSE(missing->import_file("gone.png", nullptr));
             ASSERT_EQ(e2e::write_show_with_picture(f, 2.0, missing), "");
         },
         failed_load, "- PNG picture 'gone\\.png': the document holds none of its bytes"},
        {"the show's document cut inside a file entry",
         [&](const std::filesystem::path& f) { write_cut_show(f, show, first_cut); }, failed_load,
         "- Document: chunk 0x1000 at byte " + std::to_string(entry->start) + " ends at byte " +
             std::to_string(entry->end) + ", past the end of the data \\(byte " + std::to_string(first_cut) +
             "\\)"},
        {"the show's document cut inside its last chunk's header",
         [&](const std::filesystem::path& f) { write_cut_show(f, show, last_cut); }, failed_load,
         "- Document: a chunk header at byte " + std::to_string(chunks.back().start) +
             " is cut by the end of the data \\(byte " + std::to_string(last_cut) + "\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(folder());
        LaunchedProgram run(m_oProgram, {"/sm"}, folder());
        answer_setup(run, {"Return"});
        EXPECT_EQ(run.wait(60s), std::optional<int>(10)) << run.error_text();
        const std::string errors = run.error_text();
        size_t at = 0;
        for (const std::string& message : c.messages) {
            // Searching on from the last hit makes the order count, and the added line break
            // refuses a line that goes on after the message. After a miss `at` is npos, so the
            // messages that follow fail as well.
            at = errors.find(message + "\n", at);
            EXPECT_NE(at, std::string::npos) << message << " in order in:\n" << errors;
        }
        // The first two cases give no pattern and are judged by their messages alone.
        if (!c.reason.empty()) {
            EXPECT_EQ(lines_matching(errors, c.reason), 1) << c.reason << " in:\n" << errors;
        }
        // The player never ran.
        EXPECT_FALSE(std::filesystem::exists(trace_file()));
    }
}

TEST_F(LauncherRun, MissingFragmentProgramsEndBeforeThePlayerWithCode0)
{
    write_show(2.0);
    // The leading minus has Mesa hide the extension from the program, so the check for it can be
    // tested on a driver that does offer it.
    LaunchedProgram run(m_oProgram, {"/sm"}, folder(), {{"MESA_EXTENSION_OVERRIDE", "-GL_ARB_fragment_program"}});
    answer_setup(run, {"Return"});
    // Code 0 in spite of the fatal line, unlike modules (1) and media (10) that fail to load. The
    // code alone does not tell this end from a show that played, which is why the lines and the
    // missing trace are checked too.
    EXPECT_EQ(run.wait(60s), std::optional<int>(0)) << run.error_text();
    const auto fatal = lines_starting(run.error_text(), "Fatal Error: ");
    // Exactly one: the run must stop at this message and not go on to a second failure.
    ASSERT_EQ(fatal.size(), 1u) << run.error_text();
    EXPECT_EQ(fatal[0],
              "Fatal Error: This demo requires OpenGL 1.3 or higer and ARB_vertex_program + ARB_fragment_program "
              "extensions. These capabilities are not supported by your hardware or software. Some effects can be "
              "incorrect.");
    EXPECT_TRUE(has_line(run.error_text(),
                         "Tip: upgrade to the latest graphics card drivers or download avi version of the demo."));
    // No sound library was bound: the player was never made.
    EXPECT_FALSE(std::filesystem::exists(trace_file()));
}

}  // namespace
