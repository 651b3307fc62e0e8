/*
 * Checks a sound library binding at three levels: passing calls on and tracing them, playing
 * through the real module, and filling the function table. TraceTest runs a binding over a fake
 * table whose entries log to g_aCalls, so that a call can be compared in three records: that log,
 * the trace file and the debugger text. RealModule puts the real library under the same fixture,
 * loaded from a file, from memory or by load_fmod. The remaining tests hide or drop entries to see
 * which of them a bind can do without, and check what a failed load reports.
 */
#include "launcher/fmod_binding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "launcher/fmod_loading.h"
#include "launcher/module_loader.h"
#include "launcher_files.h"
#include "platform/debug_output.h"
#include "platform/modules.h"
#include "tests/modules/fmod/sine_mp3.h"
#include "tests/platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Every call of the fake library, as "name(arguments)".
std::vector<std::string> g_aCalls;

// The attribute lets the compiler check the arguments against the format. GCC takes it in this
// position on a declaration but not on a definition, hence the separate prototype.
std::string args(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string args(const char* format, ...)
{
    char text[256];
    va_list list;
    va_start(list, format);
    std::vsnprintf(text, sizeof(text), format, list);
    va_end(list);
    return text;
}

// The fake entries only compare this address and the trace only prints it, so no object has to
// exist there.
FSOUND_STREAM* const kStream = reinterpret_cast<FSOUND_STREAM*>(uintptr_t(0x5eed0));
const char kMusic[] = "music block";

// Lambdas without captures convert to plain function pointers, which is why the log has to be a
// global. Results such as 9, 3 and 1234 differ from the usual 1, so a wrapper that returned a
// fixed success would be noticed.
FmodTable fake_table()
{
    FmodTable t;
    t.m_pInit = [](int rate, int channels, unsigned flags) {
        g_aCalls.push_back(args("Init(%d,%d,%u)", rate, channels, flags));
        return 1;
    };
    t.m_pGetError = [] {
        g_aCalls.push_back("GetError()");
        return 9;
    };
    t.m_pSetOutput = [](int type) {
        g_aCalls.push_back(args("SetOutput(%d)", type));
        return 1;
    };
    t.m_pStreamOpen = [](const char* data, unsigned mode, int offset, int length) {
        // Compares the address, not the text: the wrapper must hand on the caller's own pointer,
        // and a wrong one is logged as "?" without being read.
        g_aCalls.push_back(args("Stream_Open(%s,%u,%d,%d)", data == kMusic ? "music" : "?", mode, offset, length));
        return kStream;
    };
    t.m_pStreamSetTime = [](FSOUND_STREAM* s, int ms) {
        g_aCalls.push_back(args("Stream_SetTime(%d,%d)", s == kStream, ms));
        return 1;
    };
    t.m_pStreamPlay = [](int channel, FSOUND_STREAM* s) {
        g_aCalls.push_back(args("Stream_Play(%d,%d)", channel, s == kStream));
        return 3;
    };
    t.m_pSetPan = [](int channel, int pan) {
        g_aCalls.push_back(args("SetPan(%d,%d)", channel, pan));
        return 1;
    };
    t.m_pStreamGetTime = [](FSOUND_STREAM* s) {
        g_aCalls.push_back(args("Stream_GetTime(%d)", s == kStream));
        return 1234;
    };
    t.m_pStreamStop = [](FSOUND_STREAM* s) {
        g_aCalls.push_back(args("Stream_Stop(%d)", s == kStream));
        return 1;
    };
    t.m_pStreamClose = [](FSOUND_STREAM* s) {
        g_aCalls.push_back(args("Stream_Close(%d)", s == kStream));
        return 0;
    };
    t.m_pClose = [] { g_aCalls.push_back("Close()"); };
    t.m_pSetBufferSize = [](int ms) {
        g_aCalls.push_back(args("SetBufferSize(%d)", ms));
        return 1;
    };
    return t;
}

void collect(const char* text, void* user) { *static_cast<std::string*>(user) += text; }

// Runs in a fresh current directory, so "C:\stubs.txt" is its stubs.txt,
// and collects the debugger output.
class TraceTest : public testing::Test {
protected:
    // g_aCalls outlives each test and must be emptied here. The directory changes first, so that a
    // trace file written from now on lands in the temporary folder.
    void SetUp() override
    {
        fs::current_path(m_folder.path());
        g_aCalls.clear();
        dusk_set_debug_output_hook(collect, &m_sDebug);
    }
    // The hook holds the address of m_sDebug, so it has to go before the fixture's members are
    // destroyed.
    void TearDown() override { dusk_set_debug_output_hook(nullptr, nullptr); }

    std::string trace() const { return file_bytes(m_folder.path() / "stubs.txt"); }

    CurrentDirectoryGuard m_restore;
    TempFolder m_folder;
    std::string m_sDebug;
};

std::string pointer_text(const void* p) { return args("%p", p); }

TEST_F(TraceTest, EveryCallAppendsItsLineInOrder)
{
    FmodBindingC binding(fake_table());
    const std::string s = pointer_text(kStream);
    const std::string m = pointer_text(kMusic);

    // The fake entry would return 1, so this 0 shows that the wrapper answers by itself and does
    // not ask the table.
    EXPECT_EQ(binding.FSOUND_SetOutput(2), 0);
    EXPECT_EQ(binding.FSOUND_Init(44100, 32, 0), 1);
    // 0x802B is 32768 + 43 = 32811, the form in which the trace and the log both print it. The
    // wrapper takes three arguments and the entry four: the added offset appears as 0 in the log,
    // ahead of the length 1000.
    EXPECT_EQ(binding.FSOUND_Stream_OpenFile(kMusic, 0x802B, 1000), kStream);
    EXPECT_EQ(binding.FSOUND_GetError(), 9);
    EXPECT_EQ(binding.FSOUND_Stream_SetTime(kStream, 250), 1);
    EXPECT_EQ(binding.FSOUND_Stream_Play(-1, kStream), 3);
    // The trace uses the wrapper's name, while the log shows that the entry reached is SetPan.
    EXPECT_EQ(binding.FSOUND_Stream_SetPan(3, -1), 1);
    EXPECT_EQ(binding.FSOUND_Stream_GetTime(kStream), 1234);
    EXPECT_EQ(binding.FSOUND_Stream_Stop(kStream), 1);
    EXPECT_EQ(binding.FSOUND_Stream_Close(kStream), 0);
    binding.FSOUND_Close();

    const std::string expected = "Called: FSOUND_Init(44100, 32, 0) = 1\n"
                                 "Called: FSOUND_Stream_OpenFile(" + m + ", 32811, 1000) = " + s + "\n"
                                 "Called: FSOUND_GetError() = 9\n"
                                 "Called: FSOUND_Stream_SetTime(" + s + ", 250) = 1\n"
                                 "Called: FSOUND_Stream_Play(-1, " + s + ") = 3\n"
                                 "Called: FSOUND_Stream_SetPan(3, -1) = 1\n"
                                 "Called: FSOUND_Stream_GetTime(" + s + ") = 1234\n"
                                 "Called: FSOUND_Stream_Stop(" + s + ") = 1\n"
                                 "Called: FSOUND_Stream_Close(" + s + ") = 0\n"
                                 "Called: FSOUND_Close()\n";
    EXPECT_EQ(trace(), expected);
    EXPECT_EQ(m_sDebug, expected);
    // The set output wrapper calls nothing; the others pass their arguments on.
    EXPECT_EQ(g_aCalls, (std::vector<std::string>{
                            "Init(44100,32,0)", "Stream_Open(music,32811,0,1000)", "GetError()",
                            "Stream_SetTime(1,250)", "Stream_Play(-1,1)", "SetPan(3,-1)", "Stream_GetTime(1)",
                            "Stream_Stop(1)", "Stream_Close(1)", "Close()"}));
}

TEST_F(TraceTest, SetOutputWritesNothingAndCloseOneLine)
{
    FmodBindingC binding(fake_table());
    // Written after the binding exists, so the checks see what the calls alone do to a file with
    // older text: SetOutput leaves it as it is, Close appends.
    write_bytes("stubs.txt", "earlier run\n");
    EXPECT_EQ(binding.FSOUND_SetOutput(2), 0);
    EXPECT_EQ(trace(), "earlier run\n");
    binding.FSOUND_Close();
    binding.FSOUND_Close();
    EXPECT_EQ(trace(), "earlier run\nCalled: FSOUND_Close()\nCalled: FSOUND_Close()\n");
    EXPECT_EQ(m_sDebug, "Called: FSOUND_Close()\nCalled: FSOUND_Close()\n");
}

TEST_F(TraceTest, WithoutATraceFileTheDebuggerStillGetsTheText)
{
    // A directory of this name cannot be opened as a file, so only the debugger is left to receive
    // the text.
    fs::create_directory("stubs.txt");
    trace_call("Called: %s(%d)", "FSOUND_Stream_GetTime", 7);
    // A line may be built from several calls. Nothing is added between them or at the end: the
    // newline comes from this format.
    trace_call(" = %d\n", 40);
    EXPECT_EQ(m_sDebug, "Called: FSOUND_Stream_GetTime(7) = 40\n");
}

TEST_F(TraceTest, LongTextsAreTracedWhole)
{
    const std::string long_name(5000, 'n');
    trace_call("Called: %s", long_name.c_str());
    EXPECT_EQ(trace(), "Called: " + long_name);
}

// The real module, loaded from its file and from memory, through the binding.
class RealModule : public TraceTest {
protected:
    void SetUp() override
    {
        // Replaces any inherited value, and does so before a test body loads the module.
        setenv("DUSK_SOUND", "silent", 1);
        TraceTest::SetUp();
    }

    // Takes one stream from opening to closing and then checks the trace. A failed ASSERT leaves
    // only this helper, so the calling test still goes on to release its module. The binding is
    // gone by then, as it lives in this scope.
    void play_briefly(const FmodTable& table)
    {
        FmodBindingC binding(table);
        const std::string mp3 = make_sine_mp3(1.0, 44100, 2);
        ASSERT_FALSE(mp3.empty());
        ASSERT_EQ(binding.FSOUND_Init(44100, 32, 0), 1);
        void* stream = binding.FSOUND_Stream_OpenFile(mp3.data(), FSOUND_MODE_MUSIC_MEMORY, int(mp3.size()));
        ASSERT_NE(stream, nullptr);
        int channel = binding.FSOUND_Stream_Play(FSOUND_FREE, stream);
        EXPECT_GE(channel, 0);
        EXPECT_EQ(binding.FSOUND_Stream_SetPan(channel, FSOUND_STEREOPAN), 1);
        EXPECT_GE(binding.FSOUND_Stream_GetTime(stream), 0);
        EXPECT_EQ(binding.FSOUND_Stream_Stop(stream), 1);
        EXPECT_EQ(binding.FSOUND_Stream_Close(stream), 1);
        EXPECT_EQ(binding.FSOUND_GetError(), 0);
        binding.FSOUND_Close();

        const std::string s = pointer_text(stream);
        // The stream address and the channel are known from the run and are matched exactly. The
        // data address is matched as any hexadecimal number and the play time as any digits, since
        // the time depends on how fast the test runs.
        const std::string pattern = "Called: FSOUND_Init\\(44100, 32, 0\\) = 1\n"
                                    "Called: FSOUND_Stream_OpenFile\\(0x[0-9a-f]+, 32811, " +
                                    std::to_string(mp3.size()) + "\\) = " + s + "\n" +
                                    "Called: FSOUND_Stream_Play\\(-1, " + s + "\\) = " + std::to_string(channel) +
                                    "\n" + "Called: FSOUND_Stream_SetPan\\(" + std::to_string(channel) +
                                    ", -1\\) = 1\n" + "Called: FSOUND_Stream_GetTime\\(" + s + "\\) = [0-9]+\n" +
                                    "Called: FSOUND_Stream_Stop\\(" + s + "\\) = 1\n" +
                                    "Called: FSOUND_Stream_Close\\(" + s + "\\) = 1\n" +
                                    "Called: FSOUND_GetError\\(\\) = 0\n" + "Called: FSOUND_Close\\(\\)\n";
        // regex_match has to cover the whole trace, so an extra or missing line fails.
        EXPECT_TRUE(std::regex_match(trace(), std::regex(pattern))) << trace();
    }
};

TEST_F(RealModule, BoundFromItsFile)
{
    HMODULE module = LoadLibraryA(DUSK_FMOD_MODULE);
    ASSERT_NE(module, nullptr);
    FmodTable table;
    ASSERT_TRUE(bind_fmod_file(module, &table));
    // A bind succeeds without the two optional entries, so its result does not prove that they
    // were found.
    EXPECT_NE(table.m_pSetOutput, nullptr);
    EXPECT_NE(table.m_pSetBufferSize, nullptr);
    play_briefly(table);
    FreeLibrary(module);
}

TEST_F(RealModule, BoundFromMemory)
{
    const std::string image = file_bytes(DUSK_FMOD_MODULE);
    HMODULE module = load_module_memory(image.data(), image.size(), 0);
    ASSERT_NE(module, nullptr);
    FmodTable table;
    ASSERT_TRUE(bind_fmod_memory(module, &table));
    EXPECT_NE(table.m_pSetOutput, nullptr);
    EXPECT_NE(table.m_pSetBufferSize, nullptr);
    play_briefly(table);
    free_module_memory(module);
}

TEST_F(RealModule, LoadedFromTheEmbeddedResource)
{
    FmodTable table;
    LaunchFailure failure;
    HMODULE module = nullptr;
    // The first argument selects the source: false for the embedded image, true for fmod.dll in
    // the current directory. The caller owns the returned module and must release it in the
    // matching way, here with free_module_memory.
    ASSERT_TRUE(load_fmod(false, &table, &failure, &module)) << failure.m_sText;
    play_briefly(table);
    EXPECT_TRUE(free_module_memory(module));
}

TEST_F(RealModule, LoadedFromTheFileInTheCurrentDirectory)
{
    fs::copy_file(DUSK_FMOD_MODULE, m_folder.path() / "fmod.dll");
    FmodTable table;
    LaunchFailure failure;
    HMODULE module = nullptr;
    ASSERT_TRUE(load_fmod(true, &table, &failure, &module)) << failure.m_sText;
    play_briefly(table);
    EXPECT_TRUE(FreeLibrary(module));
}

// The one name a resolver hides from modules loaded while it is set.
const char* g_pHidden = nullptr;

FARPROC hiding_get_proc_address(HMODULE module, LPCSTR name)
{
    // A value below 0x10000 is an ordinal in place of a name. It must be sorted out first, because
    // strcmp would read it as an address.
    if (reinterpret_cast<uintptr_t>(name) >= 0x10000 && std::strcmp(name, g_pHidden) == 0)
        return nullptr;
    return GetProcAddress(module, name);
}

// Hides one entry per round and binds again. Only SetOutput and SetBufferSize may be lacking; any
// other gap must make the bind fail.
TEST(FmodBind, EveryEntryThePlayerCallsMustBeThere)
{
    const std::string image = file_bytes(DUSK_FMOD_MODULE);
    const struct {
        const char* name;
        bool bound;
    } cases[] = {
        {"_FSOUND_Stream_Close@4", false}, {"_FSOUND_Stream_Open@16", false}, {"_FSOUND_GetError@0", false},
        {"_FSOUND_Init@12", false},        {"_FSOUND_Close@0", false},        {"_FSOUND_SetOutput@4", true},
        {"_FSOUND_Stream_Play@8", false},  {"_FSOUND_Stream_SetTime@8", false},
        {"_FSOUND_Stream_GetTime@4", false}, {"_FSOUND_Stream_Stop@4", false}, {"_FSOUND_SetPan@8", false},
        {"_FSOUND_SetBufferSize@4", true},
    };
    const ModuleResolver hiding = {LoadLibraryA, hiding_get_proc_address, FreeLibrary};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_pHidden = c.name;
        // Set only around the load. The bind below runs after the reset and must still miss the
        // name, so the module has to keep the resolver it was loaded with. g_pHidden therefore
        // stays set until then.
        set_module_resolver(&hiding);
        HMODULE module = load_module_memory(image.data(), image.size(), 0);
        set_module_resolver(nullptr);
        ASSERT_NE(module, nullptr);
        FmodTable table;
        EXPECT_EQ(bind_fmod_memory(module, &table), c.bound);
        free_module_memory(module);
    }
}

TEST(FmodBind, FilesLackingAnEntry)
{
    const fs::path fixtures = DUSK_LAUNCHER_FIXTURES;
    const struct {
        const char* file;
        bool bound;
    } cases[] = {{"fmod_no_gettime.dll", false}, {"fmod_no_init.dll", false}, {"fmod_no_optional.dll", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        HMODULE module = LoadLibraryA((fixtures / c.file).c_str());
        ASSERT_NE(module, nullptr);
        FmodTable table;
        EXPECT_EQ(bind_fmod_file(module, &table), c.bound);
        FreeLibrary(module);
    }
    FmodTable table;
    EXPECT_FALSE(bind_fmod_file(nullptr, &table));
    EXPECT_FALSE(bind_fmod_memory(nullptr, &table));
}

TEST(FmodLoad, FailuresSayWhatFailed)
{
    TempFolder folder;
    CurrentDirectoryGuard restore;
    fs::current_path(folder.path());
    FmodTable table;
    LaunchFailure failure;
    EXPECT_FALSE(load_fmod(true, &table, &failure));
    EXPECT_EQ(failure.m_sText, "fmod.dll failed to be loaded.");
    EXPECT_EQ(failure.m_iExitCode, 1);

    fs::copy_file(fs::path(DUSK_LAUNCHER_FIXTURES) / "fmod_no_gettime.dll", "fmod.dll");
    // Cleared so that the text of the first failure cannot pass for that of the second.
    failure = LaunchFailure();
    EXPECT_FALSE(load_fmod(true, &table, &failure));
    EXPECT_EQ(failure.m_sText, "fmod.dll failed to be initialized.");
    EXPECT_EQ(failure.m_iExitCode, 1);
    // A refused module must not leave its entry points in the caller's table.
    EXPECT_EQ(table.m_pInit, nullptr);
}

}  // namespace
