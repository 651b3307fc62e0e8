/*
 * Tests the stack of host contexts, the scope guard that puts a context on it and takes it off,
 * the conversion between ticks and seconds, and the file lookup made through a context. The
 * fixture's tests share one stack, which must be empty when a test starts and is drained when it
 * ends. In the lookup tests a call goes from resolveHostFile to the context's file list, then from
 * a found handle to its importable, which may be told to show its properties. Fakes at both ends
 * fix the answers and record which names, ids and pointers arrive.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/tsg_host_context.h"
#include "platform/debug_output.h"
#include "player/sdk/class_id.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/tick_clock.h"
#include "player/sdk/importable.h"

namespace {

// Misses on purpose: with null for an answer, resolveHostFile has to take its reporting path,
// while the arguments it passed stay here to be compared.
class RecordingFileList : public HostFileListI {
public:
    FileHandleC* find_file(const char* sName, const ClassIdC& classId, const SuperClassIdC& superClassId) override
    {
        m_aNames.push_back(sName);
        m_lastClass = classId;
        m_lastSuper = superClassId;
        return nullptr;
    }

    std::vector<std::string> m_aNames;
    ClassIdC m_lastClass;
    SuperClassIdC m_lastSuper;
};

// The user pointer must be a live std::string. Text is appended, so the reports of several lookups
// add up in call order.
void captureDebug(const char* sText, void* pUser)
{
    static_cast<std::string*>(pUser)->append(sText);
}

// Keeps every test's stack balanced even when an expectation fails.
class TsgHostContextTest : public testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no test runs on top of records
    // left by another.
    void SetUp() override { ASSERT_EQ(host_context_top(), nullptr); }
    // Leftover entries would point at contexts local to the finished test, so they are popped
    // before the next one looks at the stack.
    void TearDown() override
    {
        while (host_context_top() != nullptr) {
            host_context_pop();
        }
    }
};

} // namespace

TEST_F(TsgHostContextTest, PushPopTopAndAnEmptyPop)
{
    TsgHostContext a(TsgHostContext::KIND_LOAD);
    TsgHostContext b(TsgHostContext::KIND_SAVE);
    // Popping before anything was pushed must do nothing; the same is tried below once the stack
    // has been filled and emptied again.
    host_context_pop();
    EXPECT_EQ(host_context_top(), nullptr);
    host_context_push(&a);
    host_context_push(&b);
    EXPECT_EQ(host_context_top(), &b);
    host_context_pop();
    EXPECT_EQ(host_context_top(), &a);
    host_context_pop();
    EXPECT_EQ(host_context_top(), nullptr);
    host_context_pop();
    EXPECT_EQ(host_context_top(), nullptr);
}

TEST_F(TsgHostContextTest, ScopesNestAndTakeOutOnlyTheirOwnRecord)
{
    TsgHostContext outer(TsgHostContext::KIND_LOAD);
    TsgHostContext inner;
    {
        TsgHostContextScope outerScope(outer);
        {
            TsgHostContextScope innerScope(inner);
            EXPECT_EQ(host_context_top(), &inner);
        }
        EXPECT_EQ(host_context_top(), &outer);

        // A record pushed by hand and never popped stays; the guard's own
        // record goes.
        TsgHostContext stray;
        {
            // The stack here is outer, inner, stray. When the guard ends it has to find inner
            // below the top, leaving outer, stray; a plain pop would take stray instead.
            TsgHostContextScope scope(inner);
            host_context_push(&stray);
        }
        EXPECT_EQ(host_context_top(), &stray);
        host_context_pop();
        EXPECT_EQ(host_context_top(), &outer);
    }
    EXPECT_EQ(host_context_top(), nullptr);

    // A guard whose record was popped by hand leaves the rest alone.
    host_context_push(&outer);
    {
        // The pop inside the block removes inner, so the guard finds no record of its own at its
        // end. Popping whatever is on top would lose outer.
        TsgHostContextScope scope(inner);
        host_context_pop();
    }
    EXPECT_EQ(host_context_top(), &outer);
}

TEST_F(TsgHostContextTest, ConstructorsFillTheirKindAndReArmTheTimingWarning)
{
    TickClockC clock(120, 8, 1);
    RecordingFileList files;
    int iDevice = 0;
    int iRegistry = 0;
    // Addresses of two local ints serve as distinct non-null pointers; the test only compares
    // them.
    auto* pDevice = reinterpret_cast<GraphicsDriverC*>(&iDevice);
    auto* pRegistry = reinterpret_cast<DeviceRegistryC*>(&iRegistry);

    // The flag is static, so it is set again before each of the three constructors; otherwise the
    // first one's reset would hide a later one that leaves it alone.
    TsgHostContext::s_bTimingWarningShown = true;
    TsgHostContext none;
    EXPECT_FALSE(TsgHostContext::s_bTimingWarningShown);
    EXPECT_EQ(none.m_iKind, 0);
    EXPECT_EQ(none.m_pFileList, nullptr);
    EXPECT_EQ(none.m_pTimeContext, nullptr);

    TsgHostContext::s_bTimingWarningShown = true;
    TsgHostContext bind(&files, &clock);
    EXPECT_FALSE(TsgHostContext::s_bTimingWarningShown);
    EXPECT_EQ(bind.m_iKind, 1);
    EXPECT_EQ(bind.m_pFileList, &files);
    EXPECT_EQ(bind.m_pTimeContext, &clock);
    EXPECT_EQ(bind.m_pDevice, nullptr);

    TsgHostContext::s_bTimingWarningShown = true;
    TsgHostContext frame(pDevice, &clock, pRegistry);
    EXPECT_FALSE(TsgHostContext::s_bTimingWarningShown);
    EXPECT_EQ(frame.m_iKind, 3);
    EXPECT_EQ(frame.m_pDevice, pDevice);
    EXPECT_EQ(frame.m_pTimeContext, &clock);
    EXPECT_EQ(frame.m_pDeviceRegistry, pRegistry);
    EXPECT_EQ(frame.m_pFileList, nullptr);
    EXPECT_EQ(frame.m_pParams, nullptr);
    // Passing a clock does not set a time: seconds and ticks start at zero until SetTime is
    // called.
    EXPECT_EQ(frame.m_fSeconds, 0.0f);
    EXPECT_EQ(frame.m_iTicks, 0);
}

TEST_F(TsgHostContextTest, TimeConversion)
{
    TickClockC clock(120, 8, 2);  // 4096 ticks per second
    TsgHostContext timed(nullptr, &clock);
    timed.SetTime(4096);
    EXPECT_EQ(timed.m_iTicks, 4096);
    EXPECT_FLOAT_EQ(timed.m_fSeconds, 1.0f);
    // Negative times keep their sign: -2048 / 4096 is -0.5.
    timed.SetTime(-2048);
    EXPECT_FLOAT_EQ(timed.m_fSeconds, -0.5f);

    TsgHostContext untimed(TsgHostContext::KIND_LOAD);
    // A value no conversion here would give, so it shows that SetTime without a clock stores the
    // ticks but leaves the seconds untouched.
    untimed.m_fSeconds = 3.25f;
    untimed.SetTime(4096);
    EXPECT_EQ(untimed.m_iTicks, 4096);
    EXPECT_EQ(untimed.m_fSeconds, 3.25f);
    EXPECT_EQ(untimed.SecondsToTicks(1.0f), 0);

    // At 4096 ticks per second, 1e9 seconds would be about 4.1e12 ticks, far beyond 32 bits, so
    // the result is held at the type's limits. NaN has no tick value and gives 0.
    const struct {
        float fSeconds;
        std::int32_t iTicks;
    } aCases[] = {
        {0.5f, 2048},
        {1.0f, 4096},
        {0.3f, 1228},    // 1228.8 truncated
        {-0.3f, -1228},  // toward zero
        {0.0f, 0},
        {1e9f, std::numeric_limits<std::int32_t>::max()},
        {-1e9f, std::numeric_limits<std::int32_t>::min()},
        {std::nanf(""), 0},
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(timed.SecondsToTicks(c.fSeconds), c.iTicks) << c.fSeconds;
    }
}

TEST_F(TsgHostContextTest, ResolveHostFileCutsAtTheSecondDotAndReportsAMiss)
{
    RecordingFileList files;
    TsgHostContext context(&files, nullptr);
    std::string sDebug;
    // The hook keeps a pointer to the local sDebug, so it has to be removed before this test
    // returns.
    dusk_set_debug_output_hook(captureDebug, &sDebug);

    const ClassIdC classId(0x11, 0x22);
    const SuperClassIdC superId(0x2000001);
    EXPECT_EQ(resolveHostFile(&context, "picture", classId, superId), nullptr);
    EXPECT_EQ(resolveHostFile(&context, "picture.png", classId, superId), nullptr);
    EXPECT_EQ(resolveHostFile(&context, "picture.png.a.b", classId, superId), nullptr);
    // A leading dot counts as the first one, so the cut falls before ".x" and ".png" is looked up.
    EXPECT_EQ(resolveHostFile(&context, ".png.x", classId, superId), nullptr);
    EXPECT_EQ(files.m_aNames, (std::vector<std::string>{"picture", "picture.png", "picture.png", ".png"}));
    EXPECT_EQ(files.m_lastClass, classId);
    EXPECT_EQ(files.m_lastSuper, superId);
    // The report quotes the shortened name, the one the list was asked for, not the caller's.
    EXPECT_EQ(sDebug, "No file handle for 'picture'!\nNo file handle for 'picture.png'!\n"
                      "No file handle for 'picture.png'!\nNo file handle for '.png'!\n");

    // The report is bounded; a long name is cut, not overrun.
    sDebug.clear();
    const std::string sLong(3000, 'n');
    EXPECT_EQ(resolveHostFile(&context, sLong.c_str(), classId, superId), nullptr);
    // The whole message would take 3023 characters: 20 before the name, 3000 of name and 3 after
    // it. Only the report is cut; the list still gets the full name.
    EXPECT_EQ(sDebug.size(), 1023u);
    EXPECT_EQ(files.m_aNames.back(), sLong);

    dusk_set_debug_output_hook(nullptr, nullptr);

    // Without a file list nothing is asked.
    TsgHostContext bare(TsgHostContext::KIND_LOAD);
    EXPECT_EQ(resolveHostFile(&bare, "picture.png", classId, superId), nullptr);
    EXPECT_EQ(resolveHostFile(nullptr, "picture.png", classId, superId), nullptr);
    // Five is the four short names plus the long one.
    EXPECT_EQ(files.m_aNames.size(), 5u);
}

namespace {

// Records the property calls it gets.
class PropertiesImportable : public ImportableI {
public:
    // One entry per show_properties call, so the number of entries also tells how often the dialog
    // was asked for.
    struct Shown {
        DeviceRegistryC* devices;
        TickClockC* time_context;
        void* host_files;
    };

    DataObjectI* create() override { return new PropertiesImportable(); }
    DocObjectI* create_from(DocObjectI*) override { return new PropertiesImportable(); }
    void copy(const DocObjectI*) override {}
    void restore(const DocObjectI*) override {}
    int save(ChunkWriterI*) override { return 0; }
    int load(ChunkFileReaderC*) override { return 0; }
    const char* get_file_name() override { return "picture.png"; }
    bool show_properties(DeviceRegistryC* devices, TickClockC* time_context, void* host_files) override
    {
        m_aShown.push_back({devices, time_context, host_files});
        return m_bShowResult;
    }
    bool has_properties() override { return m_bHasProperties; }
    void initialize(int, DeviceRegistryC*, TickClockC*) override {}
    SuperClassIdC get_super_class_id() override { return SUPER_CLASS_IMPORTER; }
    ClassIdC get_class_id() override { return ClassIdC(1, 2); }
    const char* get_class_name() override { return "Properties"; }
    const char* get_info() override { return ""; }
    void update(int, DeviceRegistryC*, TickClockC*) override {}
    int get_duration(TickClockC*) override { return -1; }
    float get_start_time(TickClockC*) override { return 0.0f; }
    float get_end_time(TickClockC*) override { return 0.0f; }
    ClassIdC get_default_effect() override { return ClassIdC(); }

    // Off at first, so a lookup can find the file and still show nothing; the test switches it on
    // later.
    bool m_bHasProperties = false;
    bool m_bShowResult = true;
    std::vector<Shown> m_aShown;
};

// Answers every lookup with one handle.
class OneFileList : public HostFileListI {
public:
    explicit OneFileList(FileHandleC* pHandle) : m_pHandle(pHandle) {}
    FileHandleC* find_file(const char*, const ClassIdC&, const SuperClassIdC&) override { return m_pHandle; }
    // Not owned, and public so that a test can swap the handle between lookups.
    FileHandleC* m_pHandle;
};

} // namespace

TEST_F(TsgHostContextTest, AFoundFileShowsItsPropertiesWithTheContextsPointers)
{
    PropertiesImportable image;
    FileHandleC handle;
    // The image is declared before the handle, so it outlives the handle that refers to it.
    handle.set_importable(&image);
    OneFileList files(&handle);
    TickClockC clock(120, 8, 4);
    TsgHostContext context(&files, &clock);
    auto* pDevices = reinterpret_cast<DeviceRegistryC*>(&files);  // only passed on, never used
    context.m_pDeviceRegistry = pDevices;

    // Without properties nothing is shown.
    EXPECT_EQ(resolveHostFile(&context, "picture.png.0", ClassIdC(), SuperClassIdC()), &handle);
    EXPECT_TRUE(image.m_aShown.empty());

    image.m_bHasProperties = true;
    image.m_bShowResult = false;  // the dialog's answer does not change the lookup
    EXPECT_EQ(resolveHostFile(&context, "picture.png", ClassIdC(), SuperClassIdC()), &handle);
    // Fatal on a mismatch, since the lines below index the first entry.
    ASSERT_EQ(image.m_aShown.size(), 1u);
    EXPECT_EQ(image.m_aShown[0].devices, pDevices);
    EXPECT_EQ(image.m_aShown[0].time_context, &clock);
    // The pointer arrives as void*, so the expected one is converted to the interface type first;
    // an address taken through a different base could differ.
    EXPECT_EQ(image.m_aShown[0].host_files, static_cast<HostFileListI*>(&files));

    // A folder has no importable to ask.
    FileHandleC folder;
    folder.set_flags(FileHandleC::FLAG_FOLDER);
    files.m_pHandle = &folder;
    EXPECT_EQ(resolveHostFile(&context, "Pictures", ClassIdC(), SuperClassIdC()), &folder);
    // Still the one call from before: the folder's handle is returned without showing anything.
    EXPECT_EQ(image.m_aShown.size(), 1u);
}
