#pragma once
#include <string>
#include <vector>

#include "platform/message_queue.h"
#include "player/runtime/demo_player.h"
#include "player/sdk/device_registry.h"
#include "player/runtime/sound_binding.h"
#include "player/sdk/graphics_driver.h"
#include "tests/player/document/document_fakes.h"
#include "tests/player/runtime/scene_fakes.h"

// An effect that logs its initialisation and every frame it draws.
class CountingEffectC : public FakeEffectC {
public:
    void do_frame(int time, DeviceRegistryC*, TickClockC*) override
    {
        fake_log().push_back(std::string(get_name()) + " " + std::to_string(time));
        if (++m_iFrames == m_iQuitOnFrame)
            PostMessageA(nullptr, PLAYER_QUIT_MESSAGE_ID, 0, 0);
    }
    // The frame, counted from 1, that posts the quit message; 0 for none.
    int m_iQuitOnFrame = 0;
    int m_iFrames = 0;
};

// What the fake driver saw; it outlives the driver, which the run destroys.
struct DriverRecordC {
    int m_iMode = 0;
    int m_iWidth = 0;
    int m_iHeight = 0;
    int m_iFrames = 0;
    int m_iClearFlags = 0;
    bool m_bDestroyed = false;
    bool m_bInitializerSet = false;
};

// A painter that logs, at each end of its drawing, "bar" and how many
// rectangles it filled since its begin: the wait's bar, which fills more
// of them the further it stands.
class CountingPainterC : public RecordingPainterC {
public:
    explicit CountingPainterC(RecordingViewC** view) : RecordingPainterC(&m_oLog, view) {}
    void fill_rect(const ColorC*) override { ++m_iFills; }
    void begin_draw() override { m_iFills = 0; }
    void end_draw() override { fake_log().push_back("bar " + std::to_string(m_iFills)); }

private:
    SceneDeviceLogC m_oLog;
    int m_iFills = 0;
};

class FakeDriverC : public GraphicsDriverC {
public:
    explicit FakeDriverC(DriverRecordC* record, bool fail = false) : m_pRecord(record), m_bFail(fail) {}
    ~FakeDriverC() override { m_pRecord->m_bDestroyed = true; }
    DataObjectI* create() override { return new FakeDriverC(m_pRecord); }
    ClassIdC get_class_id() override { return FAKE_DEVICE_CLASS; }
    const char* get_class_name() override { return "Fake Driver"; }
    int save(ChunkWriterI*) override { return 0; }
    int load(ChunkFileReaderC*) override { return 0; }
    bool init_device(HINSTANCE, HWND, int, int mode, int width, int height, int,
                     SceneInitializerC* initializer) override
    {
        m_pRecord->m_iMode = mode;
        m_pRecord->m_iWidth = width;
        m_pRecord->m_iHeight = height;
        m_pRecord->m_bInitializerSet = initializer != nullptr;
        return !m_bFail;
    }
    DevicePartC* query_interface(SuperClassIdC id) override
    {
        if (id == SUPER_CLASS_VIEW_AREA)
            return &m_oView;
        if (id == SUPER_CLASS_GUI_PAINTER)
            return &m_oPainter;
        return nullptr;
    }
    void destroy() override {}
    // A frame reaches the window: counted, and "shown" in the log.
    void flush() override
    {
        ++m_pRecord->m_iFrames;
        fake_log().push_back("shown");
    }
    void activate() override {}
    HWND get_hwnd() override { return nullptr; }
    bool configure() override { return true; }
    bool set_fullscreen(int, int, int) override { return true; }
    bool set_windowed() override { return true; }
    void clear(int flags, const ColorC*, float, int) override { m_pRecord->m_iClearFlags = flags; }
    void begin_frame() override {}
    void end_frame() override {}
    void begin_draw() override {}
    void end_draw() override {}
    void set_size(int, int, int, int) override {}
    RenderTargetC* create_buffer() override { return nullptr; }
    RenderTargetC* set_render_target(RenderTargetC*) override { return nullptr; }

private:
    DriverRecordC* m_pRecord;
    bool m_bFail;
    RecordingViewC m_oView;
    RecordingViewC* m_pView = &m_oView;
    CountingPainterC m_oPainter{&m_pView};
};

// A sound library whose stream position follows a script, one entry per
// query; after the script the last position repeats (a stalled stream).
// Starting the stream leaves the line "play" in the log.
class ScriptedSoundC : public SoundBindingI {
public:
    int FSOUND_Init(int, int, int) override { return m_bInitFails ? 0 : 1; }
    int FSOUND_GetError() override { return 3; }
    int FSOUND_SetOutput(int) override { return 1; }
    void* FSOUND_Stream_OpenFile(const void*, int, int) override { return this; }
    int FSOUND_Stream_SetTime(void*, int) override { return 1; }
    // The music, and with it the clock, starts here.
    int FSOUND_Stream_Play(int, void*) override
    {
        fake_log().push_back("play");
        return 1;
    }
    int FSOUND_Stream_SetPan(int, int) override { return 1; }
    int FSOUND_Stream_GetTime(void*) override
    {
        if (m_aTimes.empty())
            return 0;
        const size_t at = m_uNext < m_aTimes.size() ? m_uNext++ : m_aTimes.size() - 1;
        return m_aTimes[at];
    }
    int FSOUND_Stream_Stop(void*) override { ++m_iStops; return 1; }
    int FSOUND_Stream_Close(void*) override { ++m_iStreamCloses; return 1; }
    void FSOUND_Close() override { ++m_iCloses; }

    std::vector<int> m_aTimes;
    size_t m_uNext = 0;
    bool m_bInitFails = false;
    int m_iStops = 0;
    int m_iStreamCloses = 0;
    int m_iCloses = 0;
};

// A player whose document is put together in code.
class LoopPlayerC : public DemoPlayerC {
public:
    LoopPlayerC(uint8_t fullscreen = 0)
    {
        init(nullptr, fullscreen);
        m_pScene = new SceneC();
        m_pFileList = new FileListC();
    }
    SceneC* scene() { return m_pScene; }
    FileListC* files() { return m_pFileList; }
    bool has_time_context() const { return m_pTimeContext != nullptr; }
    using DemoPlayerC::debug_print;
};
