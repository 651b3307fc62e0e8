#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/debug_output.h"
#include "platform/perf_counter.h"
#include "platform/threads.h"

#include "player/document/file_list.h"
#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/runtime/scene_initializer.h"
#include "player/sdk/active_range.h"
#include "tests/player/runtime/main_loop_fakes.h"

namespace {

struct EffectSpecC {
    const char* m_pName;
    int m_iStart;
    int m_iEnd;
};

void set_range(ActiveRangeC* range, int start, int end)
{
    range->set_start(start);
    range->add_key(start);
    range->add_key(end);
}

// Effects in `effects` end up at indices 0, 1, ... of the layer.
LayerC* add_layer(SceneC* scene, int start, int end, const std::vector<EffectSpecC>& effects,
                  CountingEffectC** last = nullptr)
{
    LayerC* layer = LayerC::create_layer(scene);
    set_range(layer->get_active_range(), start, end);
    for (auto it = effects.rbegin(); it != effects.rend(); ++it) {
        auto* effect = new CountingEffectC();
        effect->set_name(it->m_pName);
        set_range(effect->get_active_range(), it->m_iStart, it->m_iEnd);
        layer->insert_effect(effect);
        if (last && it == effects.rbegin())
            *last = effect;
    }
    scene->add_layer(layer);
    return layer;
}

bool is_bar_line(const std::string& line) { return line.rfind("bar ", 0) == 0; }

bool is_frame_line(const std::string& line)
{
    return line != "play" && line != "shown" && !is_bar_line(line) && line.rfind("init ", 0) != 0 &&
           line.rfind("effect ", 0) != 0 && line.rfind("image ", 0) != 0;
}

// Frame lines of the play only: those after the music started, or without
// music after the last frame of the wait's bar, without the other fakes'
// lines.
std::vector<std::string> frames_of(const std::vector<std::string>& log)
{
    auto from = log.begin();
    for (auto it = log.begin(); it != log.end(); ++it) {
        if (*it == "play" || is_bar_line(*it))
            from = it + 1;
    }
    std::vector<std::string> frames;
    for (auto it = from; it != log.end(); ++it) {
        if (is_frame_line(*it))
            frames.push_back(*it);
    }
    return frames;
}

class MainLoopTest : public testing::Test {
protected:
    void SetUp() override { fake_log().clear(); }
    void TearDown() override { set_sound_binding(nullptr); }

    // Tempo 120, beats 8: 4096 ticks per second.
    static void set_scene(SceneC* scene, int length)
    {
        scene->set_settings(800, 600, length, 120, 8, 4);
    }
    void use_music(LoopPlayerC& player, std::vector<int> times)
    {
        m_oSound.m_aTimes = std::move(times);
        set_sound_binding(&m_oSound);
        player.set_music_data(m_aMusic, sizeof(m_aMusic));
    }

    ScriptedSoundC m_oSound;
    DriverRecordC m_oRecord;
    uint8_t m_aMusic[4] = {1, 2, 3, 4};
};

TEST_F(MainLoopTest, DrawsLastLayerAndLastEffectFirstAtLocalTimes)
{
    LoopPlayerC player;
    set_scene(player.scene(), 4096);
    add_layer(player.scene(), 0, 4096, {{"a0", 0, 10000}, {"a1", 0, 10000}, {"a2", 2000, 3000}});
    add_layer(player.scene(), 1000, 4096, {{"b0", 0, 10000}, {"b1", 0, 10000}});
    add_layer(player.scene(), 5000, 6000, {{"c0", 0, 10000}});
    player.get_device_registry()->add_device(new FakeDriverC(&m_oRecord));
    // Music at 0, 250, 500 ms: ticks 0, 1024, 2048; 1000 ms is the end.
    use_music(player, {0, 250, 500, 1000});

    ASSERT_EQ(player.run_player(), 0);

    const std::vector<std::string> expected = {
        "a1 0",    "a0 0",                                                     // b not yet, a2 not yet
        "b1 24",   "b0 24",   "a1 1024", "a0 1024",                            // b from its own start
        "b1 1048", "b0 1048", "a2 48",   "a1 2048", "a0 2048",                 // a2 from its start
    };
    EXPECT_EQ(frames_of(fake_log()), expected);
    // And the wait's frames before the clock starts: one before the frames
    // prepared at 0, 1000 and 2000, and one after each.
    EXPECT_EQ(m_oRecord.m_iFrames, 3 + 4);
    EXPECT_EQ(m_oRecord.m_iClearFlags, 15);
    EXPECT_TRUE(m_oRecord.m_bInitializerSet);
}

TEST_F(MainLoopTest, InitialisesEveryEffectOnceBeforeTheFirstFrame)
{
    LoopPlayerC player;
    set_scene(player.scene(), 4096);
    add_layer(player.scene(), 0, 4096, {{"a0", 0, 10000}});
    add_layer(player.scene(), 5000, 6000, {{"c0", 0, 10000}});
    player.files()->add_importable(new FakeImageC("pics/a.png", 16), 0);
    player.get_device_registry()->add_device(new FakeDriverC(&m_oRecord));
    use_music(player, {0, 1000});

    ASSERT_EQ(player.run_player(), 0);

    ASSERT_GE(fake_log().size(), 4u);
    EXPECT_EQ(fake_log()[0], "init effect a0 1");
    EXPECT_EQ(fake_log()[1], "init effect c0 1");
    EXPECT_EQ(fake_log()[2], "init image pics/a.png 1");
    // Then the wait's bar, and the first frame drawn.
    EXPECT_TRUE(is_bar_line(fake_log()[3])) << fake_log()[3];
    const auto first = std::find_if(fake_log().begin(), fake_log().end(), is_frame_line);
    ASSERT_NE(first, fake_log().end());
    EXPECT_EQ(*first, "a0 0");
}

// Before the music starts, a frame at each time an effect is first drawn,
// none of them shown; the wait's bar is shown before the first of them and
// after each, standing further each time; then the play begins at 0.
TEST_F(MainLoopTest, PreparesEachEffectUnshownBeforeTheMusicStarts)
{
    LoopPlayerC player;
    set_scene(player.scene(), 8192);
    add_layer(player.scene(), 0, 8192, {{"a0", 0, 10000}, {"a1", 2000, 3000}});
    add_layer(player.scene(), 1000, 8192, {{"b0", 500, 10000}});
    add_layer(player.scene(), 9000, 9500, {{"c0", 0, 10000}});  // past the end
    player.get_device_registry()->add_device(new FakeDriverC(&m_oRecord));
    use_music(player, {0, 2000});

    ASSERT_EQ(player.run_player(), 0);

    std::vector<std::string> run;
    std::vector<int> fills;
    for (const std::string& line : fake_log()) {
        if (line.rfind("init ", 0) == 0 || line.rfind("effect ", 0) == 0)
            continue;
        if (is_bar_line(line)) {
            fills.push_back(std::stoi(line.substr(4)));
            run.push_back("bar");
        } else {
            run.push_back(line);
        }
    }
    const std::vector<std::string> expected = {
        "bar",    "shown",                           // the bar, before anything is prepared
        "a0 0",   "bar",     "shown",                // a0 first, at 0
        "b0 0",   "a0 1500", "bar",   "shown",       // b0 from 1000 + 500
        "b0 500", "a1 0",    "a0 2000", "bar", "shown",  // a1 from 2000
        "play",   "a0 0",    "shown",                // the play from 0, no bar
    };
    EXPECT_EQ(run, expected);
    ASSERT_EQ(fills.size(), 4u);
    for (size_t i = 1; i < fills.size(); ++i)
        EXPECT_GT(fills[i], fills[i - 1]) << "the bar after the prepared frame " << i;
}

// What a run costs when each effect's first draw takes long, as the first
// draw of what a driver without a shader cache compiles does: every frame
// 16 ms, an effect's first draw 700 ms more. The music plays on meanwhile:
// its position is what the run has spent since the stream started.
struct RunCostS {
    int64_t m_iSpent = 0;
    int64_t m_iStarted = -1;
    std::vector<int> m_aSeen;
};

class CostlyEffectC : public CountingEffectC {
public:
    explicit CostlyEffectC(RunCostS* cost) : m_pCost(cost) {}
    void do_frame(int time, DeviceRegistryC* devices, TickClockC* clock) override
    {
        CountingEffectC::do_frame(time, devices, clock);
        if (!m_bDrawn)
            m_pCost->m_iSpent += 700;
        m_bDrawn = true;
    }

private:
    RunCostS* m_pCost;
    bool m_bDrawn = false;
};

class CostClockSoundC : public ScriptedSoundC {
public:
    explicit CostClockSoundC(RunCostS* cost) : m_pCost(cost) {}
    int FSOUND_Stream_Play(int channel, void* stream) override
    {
        m_pCost->m_iStarted = m_pCost->m_iSpent;
        return ScriptedSoundC::FSOUND_Stream_Play(channel, stream);
    }
    // Read at the start of each frame, which then costs its 16 ms.
    int FSOUND_Stream_GetTime(void*) override
    {
        const int position = m_pCost->m_iStarted < 0 ? 0 : static_cast<int>(m_pCost->m_iSpent - m_pCost->m_iStarted);
        m_pCost->m_aSeen.push_back(position);
        m_pCost->m_iSpent += 16;
        return position;
    }

private:
    RunCostS* m_pCost;
};

// Three scenes cut one after the other, one with an effect of its own from
// half its length: no step of the music's clock between two frames is
// longer than a few frames, and each effect is seen from its first frame.
TEST_F(MainLoopTest, AFirstPlayStepsTheClockByAFrameAtEveryCut)
{
    RunCostS cost;
    LoopPlayerC player;
    set_scene(player.scene(), 3 * 4096);
    const struct {
        const char* name;
        int layer_start;
        int start;  // in the layer
    } effects[] = {{"s0", 0, 0}, {"s1", 4096, 0}, {"s1b", 4096, 2048}, {"s2", 8192, 0}};
    for (const auto& e : effects) {
        LayerC* layer = LayerC::create_layer(player.scene());
        set_range(layer->get_active_range(), e.layer_start, e.layer_start + 4096);
        auto* effect = new CostlyEffectC(&cost);
        effect->set_name(e.name);
        set_range(effect->get_active_range(), e.start, 4096);
        layer->insert_effect(effect);
        player.scene()->add_layer(layer);
    }
    player.get_device_registry()->add_device(new FakeDriverC(&m_oRecord));
    CostClockSoundC sound(&cost);
    set_sound_binding(&sound);
    player.set_music_data(m_aMusic, sizeof(m_aMusic));

    ASSERT_EQ(player.run_player(), 0);
    set_sound_binding(nullptr);

    ASSERT_FALSE(cost.m_aSeen.empty());
    EXPECT_EQ(cost.m_aSeen.front(), 0);
    int largest = 0;
    int at = 0;
    for (size_t i = 1; i < cost.m_aSeen.size(); ++i) {
        if (cost.m_aSeen[i] - cost.m_aSeen[i - 1] > largest) {
            largest = cost.m_aSeen[i] - cost.m_aSeen[i - 1];
            at = cost.m_aSeen[i - 1];
        }
    }
    EXPECT_LE(largest, 3 * 16) << "ms, the clock's largest step, from " << at << " ms";
    // 3000 ms at 16 ms a frame.
    EXPECT_GT(cost.m_aSeen.size(), 150u);
    // 16 ms is 65.5 ticks.
    const std::vector<std::string> frames = frames_of(fake_log());
    for (const auto& e : effects) {
        const std::string name = std::string(e.name) + " ";
        auto first = std::find_if(frames.begin(), frames.end(),
                                  [&](const std::string& line) { return line.rfind(name, 0) == 0; });
        ASSERT_NE(first, frames.end()) << e.name;
        EXPECT_LT(std::stoi(first->substr(name.size())), 2 * 66) << e.name << " first seen at";
    }
}

TEST_F(MainLoopTest, LengthZeroDrawsNothingAndStillTearsDown)
{
    LoopPlayerC player;
    set_scene(player.scene(), 0);
    add_layer(player.scene(), 0, 4096, {{"a0", 0, 10000}});
    player.get_device_registry()->add_device(new FakeDriverC(&m_oRecord));
    use_music(player, {0});

    ASSERT_EQ(player.run_player(), 0);

    EXPECT_TRUE(frames_of(fake_log()).empty());
    EXPECT_EQ(m_oRecord.m_iFrames, 0);
    EXPECT_TRUE(m_oRecord.m_bDestroyed);
    EXPECT_EQ(player.get_scene(), nullptr);
    EXPECT_EQ(player.get_file_list(), nullptr);
    EXPECT_EQ(player.get_device_registry(), nullptr);
    EXPECT_FALSE(player.has_time_context());
    EXPECT_EQ(m_oSound.m_iStops, 1);
    EXPECT_EQ(m_oSound.m_iStreamCloses, 1);
    EXPECT_EQ(m_oSound.m_iCloses, 1);
}

// A quit message taken from the queue ends the loop: one the first played
// frame posts, after that frame; one posted while the frames are prepared
// (the viewer leaving before the show began), before any frame plays and
// before any other frame is prepared.
TEST_F(MainLoopTest, QuitMessageEndsTheLoopWithoutAnotherFrame)
{
    const struct {
        int quit_on;  // the frame of a0 that posts it, counted from 1
        std::vector<std::string> prepared;
        std::vector<std::string> played;
    } cases[] = {
        {4, {"a0 0", "b0 0", "a0 1000", "c0 0", "b0 1000", "a0 2000"}, {"a0 0"}},
        {1, {"a0 0"}, {}},
        {2, {"a0 0", "b0 0", "a0 1000"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quit_on);
        fake_log().clear();
        DriverRecordC record;
        LoopPlayerC player;
        set_scene(player.scene(), 4096);
        CountingEffectC* effect = nullptr;
        add_layer(player.scene(), 0, 4096, {{"a0", 0, 10000}}, &effect);
        add_layer(player.scene(), 1000, 4096, {{"b0", 0, 10000}});
        add_layer(player.scene(), 2000, 4096, {{"c0", 0, 10000}});
        effect->m_iQuitOnFrame = c.quit_on;
        player.get_device_registry()->add_device(new FakeDriverC(&record));
        use_music(player, {0, 100, 200, 300, 400, 500});

        ASSERT_EQ(player.run_player(), 0);

        std::vector<std::string> prepared;
        for (const std::string& line : fake_log()) {
            if (line == "play")
                break;
            if (is_frame_line(line))
                prepared.push_back(line);
        }
        EXPECT_EQ(prepared, c.prepared);
        EXPECT_EQ(frames_of(fake_log()), c.played);
        EXPECT_TRUE(record.m_bDestroyed);
    }
}

// Posts the quit message to the thread that made it when a run goes on
// for longer than it may, so a clock that never reaches the end fails the
// test instead of hanging it.
class WatchdogC {
public:
    explicit WatchdogC(std::chrono::milliseconds limit) : m_uThread(GetCurrentThreadId())
    {
        m_oThread = std::thread([this, limit] {
            const auto end = std::chrono::steady_clock::now() + limit;
            while (!m_bDone && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!m_bDone) {
                m_bFired = true;
                PostThreadMessageA(m_uThread, PLAYER_QUIT_MESSAGE_ID, 0, 0);
            }
        });
    }
    ~WatchdogC() { stop(); }
    void stop()
    {
        m_bDone = true;
        if (m_oThread.joinable())
            m_oThread.join();
    }
    bool fired() const { return m_bFired; }

private:
    DWORD m_uThread;
    std::thread m_oThread;
    std::atomic<bool> m_bDone{false};
    std::atomic<bool> m_bFired{false};
};

// The counter held at `start_ms` and moved on by `step_ms` after each frame
// a SteppingDriverC shows: every frame lands at a time known beforehand,
// however long the machine took to draw it. Released with the test.
class SteppedCounterC {
public:
    SteppedCounterC(int64_t start_ms, int64_t step_ms) : m_iAtMs(start_ms), m_iStepMs(step_ms) { hold(); }
    ~SteppedCounterC() { platform::set_test_counter_offset(0); }
    SteppedCounterC(const SteppedCounterC&) = delete;
    SteppedCounterC& operator=(const SteppedCounterC&) = delete;
    void step()
    {
        m_iAtMs += m_iStepMs;
        hold();
    }
    int64_t ms() const { return m_iAtMs; }

private:
    void hold() { platform::hold_test_counter(m_iAtMs * 1000000); }
    int64_t m_iAtMs;
    int64_t m_iStepMs;
};

class SteppingDriverC : public FakeDriverC {
public:
    SteppingDriverC(DriverRecordC* record, SteppedCounterC* counter) : FakeDriverC(record), m_pCounter(counter) {}
    void flush() override
    {
        FakeDriverC::flush();
        m_pCounter->step();
    }

private:
    SteppedCounterC* m_pCounter;
};

std::vector<int> frame_times(const std::vector<std::string>& log)
{
    std::vector<int> times;
    for (const std::string& frame : frames_of(log))
        times.push_back(std::stoi(frame.substr(3)));
    return times;
}

// 25 ms of counter time a frame: 102.4 ticks.
constexpr int kStepMs = 25;
constexpr int kStepTicks = 103;

TEST_F(MainLoopTest, StalledMusicHandsTheTimeToTheCounter)
{
    SteppedCounterC counter(1000, kStepMs);
    LoopPlayerC player;
    set_scene(player.scene(), 4096);  // 1 s
    add_layer(player.scene(), 0, 4096, {{"a0", 0, 10000}});
    player.get_device_registry()->add_device(new SteppingDriverC(&m_oRecord, &counter));
    // The stream stops at 100 ms, long before the scene's end.
    use_music(player, {0, 25, 50, 75, 100});

    WatchdogC watchdog(std::chrono::seconds(5));
    ASSERT_EQ(player.run_player(), 0);
    watchdog.stop();
    EXPECT_FALSE(watchdog.fired()) << "the run did not reach its end";

    const std::vector<int> times = frame_times(fake_log());
    ASSERT_FALSE(times.empty());
    int previous = -1;
    for (int time : times) {
        EXPECT_GE(time, previous);
        EXPECT_LT(time, 4096);
        previous = time;
    }
    // Carried on to the end, well past the stream's last position (409).
    EXPECT_GE(previous + kStepTicks, 4096);
}

// A stream that plays on the counter's time, stands still at `stall_at` ms
// for `stall_for` ms and then plays on from where it stood; every position
// it reports is kept.
class StallingSoundC : public ScriptedSoundC {
public:
    StallingSoundC(const SteppedCounterC& counter, int stall_at, int stall_for)
        : m_oCounter(counter), m_iStallAt(stall_at), m_iStallFor(stall_for)
    {
    }
    int FSOUND_Stream_Play(int channel, void* stream) override
    {
        m_iStartMs = m_oCounter.ms();
        return ScriptedSoundC::FSOUND_Stream_Play(channel, stream);
    }
    int FSOUND_Stream_GetTime(void*) override
    {
        const int played = static_cast<int>(m_oCounter.ms() - m_iStartMs);
        int position = played;
        if (played >= m_iStallAt + m_iStallFor)
            position = played - m_iStallFor;
        else if (played >= m_iStallAt)
            position = m_iStallAt;
        m_aSeen.push_back(position);
        return position;
    }

    std::vector<int> m_aSeen;
    int64_t m_iStartMs = 0;

private:
    const SteppedCounterC& m_oCounter;
    int m_iStallAt;
    int m_iStallFor;
};

// One hiccup of the sound output: the frames follow the counter while the
// stream stands still, then the stream again once it has caught up with the
// time already shown; the time never runs backwards.
TEST_F(MainLoopTest, MusicThatStallsAndMovesOnLeadsTheTimeAgain)
{
    const double kRate = 120 * 8 * 4.266666666666667;  // ticks per second
    SteppedCounterC counter(1000, 10);
    LoopPlayerC player;
    set_scene(player.scene(), 4096);  // 1 s of music
    add_layer(player.scene(), 0, 4096, {{"a0", 0, 10000}});
    player.get_device_registry()->add_device(new SteppingDriverC(&m_oRecord, &counter));
    StallingSoundC sound(counter, 100, 600);
    set_sound_binding(&sound);
    player.set_music_data(m_aMusic, sizeof(m_aMusic));

    WatchdogC watchdog(std::chrono::seconds(5));
    ASSERT_EQ(player.run_player(), 0);
    watchdog.stop();
    set_sound_binding(nullptr);
    EXPECT_FALSE(watchdog.fired()) << "the run did not reach its end";

    const std::vector<std::string> frames = frames_of(fake_log());
    // One position per frame, and one more for the time that ended the run.
    ASSERT_EQ(sound.m_aSeen.size(), frames.size() + 1);
    int previous = 0;
    int following = 0;
    int held = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const int time = std::stoi(frames[i].substr(3));
        ASSERT_GE(time, previous) << "frame " << i;
        const int stream = static_cast<int>(static_cast<double>(sound.m_aSeen[i]) * kRate * 0.001);
        // Past the point where the stream overtakes what the counter showed.
        if (sound.m_aSeen[i] > 100 + 600) {
            EXPECT_EQ(time, stream) << "frame " << i << " at stream " << sound.m_aSeen[i] << " ms";
            ++following;
        }
        if (time > stream)
            ++held;
        previous = time;
    }
    EXPECT_GT(following, 0);
    EXPECT_GT(held, 0);  // the counter did carry the time through the stall
    // The run ends on the stream's time, so it lasts the stall longer.
    EXPECT_GE(counter.ms() - sound.m_iStartMs, 1000 + 600);
}

TEST_F(MainLoopTest, CounterClockWithoutSoundReachesTheEnd)
{
    SteppedCounterC counter(1000, 20);
    LoopPlayerC player;
    set_scene(player.scene(), 819);  // 200 ms
    add_layer(player.scene(), 0, 4096, {{"a0", 0, 10000}});
    player.get_device_registry()->add_device(new SteppingDriverC(&m_oRecord, &counter));

    WatchdogC watchdog(std::chrono::seconds(5));
    ASSERT_EQ(player.run_player(), 0);
    watchdog.stop();

    EXPECT_FALSE(watchdog.fired()) << "the run did not reach its end";
    // The wait's two frames (before and after the one prepared frame)
    // shown before the clock starts, then one frame each 20 ms from 0 to
    // 180 ms; 200 ms ends the run.
    EXPECT_EQ(m_oRecord.m_iFrames, 2 + 10);
    EXPECT_EQ(counter.ms(), 1000 + 2 * 20 + 200);
}

// The counter clock on a machine that has been up long: its milliseconds
// pass 2^31 and 2^32 during the run, or the counter x 1000 would not fit
// in 64 bits. The frame time still runs from 0 to the scene's end, a frame
// each 25 ms.
TEST_F(MainLoopTest, CounterClockHoldsOnMachinesThatRanLong)
{
    const int64_t kDay = int64_t{24} * 3600 * 1000;
    const std::vector<int> expected = {0, 102, 204, 307, 409, 512, 614, 716, 819, 921, 1024, 1126, 1228};
    for (int64_t uptime : {(int64_t{1} << 31) - 100, (int64_t{1} << 32) - 100, 200 * kDay}) {
        SCOPED_TRACE(uptime);
        fake_log().clear();
        SteppedCounterC counter(uptime, kStepMs);
        LoopPlayerC player;
        set_scene(player.scene(), 1229);  // 300 ms
        add_layer(player.scene(), 0, 4096, {{"a0", 0, 10000}});
        player.get_device_registry()->add_device(new SteppingDriverC(&m_oRecord, &counter));

        WatchdogC watchdog(std::chrono::seconds(5));
        ASSERT_EQ(player.run_player(), 0);
        watchdog.stop();

        EXPECT_FALSE(watchdog.fired()) << "the run did not reach its end";
        EXPECT_EQ(frame_times(fake_log()), expected);
    }
}

TEST(DebugPrintTest, TextIsCutToTheBuffer)
{
    std::string seen;
    dusk_set_debug_output_hook([](const char* text, void* user) { *static_cast<std::string*>(user) += text; },
                               &seen);
    const std::string long_text(1000, 'x');
    LoopPlayerC::debug_print("%s|%d", long_text.c_str(), 42);
    LoopPlayerC::debug_print("frame %d of %s\n", 7, "intro");
    dusk_set_debug_output_hook(nullptr, nullptr);
    EXPECT_EQ(seen, std::string(255, 'x') + "frame 7 of intro\n");
}

struct WindowCaseC {
    uint8_t m_bFullscreen;
    int m_iRequestedWidth;
    int m_iRequestedHeight;
    int m_iMode;
    int m_iWidth;
    int m_iHeight;
};

TEST_F(MainLoopTest, DeviceWindowSizeFollowsModeAndRequest)
{
    const WindowCaseC cases[] = {
        {0, 1024, 768, DEVICE_MODE_WINDOW, 800, 600},      // windowed ignores the request
        {0, 0, 0, DEVICE_MODE_WINDOW, 800, 600},
        {1, 0, 0, DEVICE_MODE_FULLSCREEN, 800, 600},       // 0 x 0 takes the scene's
        {1, 1024, 0, DEVICE_MODE_FULLSCREEN, 800, 600},
        {1, 1024, 768, DEVICE_MODE_FULLSCREEN, 1024, 768},
    };
    for (const WindowCaseC& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.m_bFullscreen) << " " << c.m_iRequestedWidth << "x"
                                        << c.m_iRequestedHeight);
        DriverRecordC record;
        LoopPlayerC player(c.m_bFullscreen);
        set_scene(player.scene(), 0);
        player.set_resolution(c.m_iRequestedWidth, c.m_iRequestedHeight);
        player.get_device_registry()->add_device(new FakeDriverC(&record));
        ASSERT_EQ(player.run_player(), 0);
        EXPECT_EQ(record.m_iMode, c.m_iMode);
        EXPECT_EQ(record.m_iWidth, c.m_iWidth);
        EXPECT_EQ(record.m_iHeight, c.m_iHeight);
    }
}

TEST_F(MainLoopTest, FailedDeviceWindowClosesTheSoundLibrary)
{
    LoopPlayerC player;
    set_scene(player.scene(), 4096);
    player.get_device_registry()->add_device(new FakeDriverC(&m_oRecord, true));
    use_music(player, {0});

    testing::internal::CaptureStderr();
    EXPECT_EQ(player.run_player(), -1);
    const std::string boxes = testing::internal::GetCapturedStderr();

    EXPECT_NE(boxes.find("Error: Could not initialise graphics device (init windowed)."), std::string::npos);
    EXPECT_EQ(m_oSound.m_iCloses, 1);
    EXPECT_EQ(m_oSound.m_iStreamCloses, 1);
}

TEST_F(MainLoopTest, NoGraphicsDriverOrNoDocumentRunsNothing)
{
    LoopPlayerC player;
    set_scene(player.scene(), 4096);
    use_music(player, {0});
    EXPECT_EQ(player.run_player(), -1);
    EXPECT_EQ(m_oSound.m_iCloses, 1);

    DemoPlayerC empty;
    empty.init(nullptr, 0);
    EXPECT_EQ(empty.run_player(), -1);
}

TEST_F(MainLoopTest, SoundStartFailureShowsTheBoxAndRunsOnTheCounter)
{
    LoopPlayerC player;
    set_scene(player.scene(), 41);  // 10 ms
    player.get_device_registry()->add_device(new FakeDriverC(&m_oRecord));
    use_music(player, {0});
    m_oSound.m_bInitFails = true;

    testing::internal::CaptureStderr();
    EXPECT_EQ(player.run_player(), 0);
    const std::string boxes = testing::internal::GetCapturedStderr();

    EXPECT_NE(boxes.find("FMOD Error: Error initializing output device."), std::string::npos);
    EXPECT_EQ(m_oSound.m_iCloses, 0);
}

TEST(SceneInitializerTest, InitialisesOnlyWhenAllThreeAreSet)
{
    fake_log().clear();
    SceneC scene;
    add_layer(&scene, 0, 100, {{"a0", 0, 100}, {"a1", 0, 100}});
    FileListC files;
    files.add_importable(new FakeImageC("pics/a.png", 16), 0);
    DeviceRegistryC devices;

    SceneInitializerC initializer;
    initializer.set_scene(&scene);
    initializer.set_file_list(&files);
    initializer.initialize_all(1);
    EXPECT_TRUE(fake_log().empty());

    initializer.set_device_registry(&devices);
    initializer.initialize_all(2);
    EXPECT_EQ(fake_log(), (std::vector<std::string>{"init effect a0 2", "init effect a1 2", "init image pics/a.png 2"}));
}

}  // namespace
