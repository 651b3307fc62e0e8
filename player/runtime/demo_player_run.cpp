/*
 * Plays the loaded scene from start to end. The run opens the music and the device windows,
 * initializes effects and importables, draws some frames ahead, and then loops: take window
 * messages, turn the clock into a scene time, draw. The clock follows the music stream when there
 * is one and the performance counter otherwise; the stream and the sound library's state are
 * globals shared by the music and clock methods. A run needs init and a document load before it,
 * and it destroys both the document and the device registry at its end.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/debug_output.h"
#include "platform/device_caps.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/perf_counter.h"
#include "platform/window.h"
#include "player/document/file_list.h"
#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/runtime/demo_player.h"
#include "player/sdk/device_registry.h"
#include "player/runtime/first_draw_times.h"
#include "player/runtime/nested_scene.h"
#include "player/runtime/scene_effect.h"
#include "player/runtime/scene_image_importer.h"
#include "player/runtime/scene_importer.h"
#include "player/runtime/sound_binding.h"
#include "player/runtime/wait_bar.h"
#include "player/sdk/active_range.h"
#include "player/sdk/box2f.h"
#include "player/sdk/effect.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/graphics_driver.h"
#include "player/sdk/importable.h"
#include "player/sdk/tick_clock.h"
#include "player/sdk/view_area.h"

namespace {

// Once per process: the sound library's state and the instance handle.
bool g_bSoundInitialised = false;
// Null means no music is open, which makes get_clock_ms run on the counter alone.
void* g_pStream = nullptr;
int g_iChannel = -1;
HINSTANCE g_hInstance = nullptr;

constexpr int kMusicMemoryMode = 0x802B;
constexpr int kMusicFileMode = 0x2B;
constexpr int kMusicFilePartMode = 0x2002B;
constexpr int kDeviceControlId = 123;
// Colour, depth and stencil, and the fourth bit drivers have always been given.
constexpr int kClearFlags = 15;
// A music position unchanged for this long of counter time means the stream
// ended or stalled: the counter carries the frame time on until it moves.
constexpr int64_t kMusicStallMs = 500;

// Scene times are in ticks. With the default tempo 120 and 4 beats the rate is 120 * 4 * 4.2667 =
// 2048 ticks a second, so the default length 0x5000 (20480 ticks) plays for 10 seconds.
double ticks_per_second(const SceneC* scene)
{
    return static_cast<double>(scene->get_tempo()) * scene->get_beats() * 4.266666666666667;
}

// The file part and extension of a path: drive and folders removed.
const char* file_part(const char* path)
{
    // Keeps the position after the last separator seen: "D:\work\tune.mp3" gives "tune.mp3". A
    // path without separators comes back whole, and one that ends in a separator gives an empty
    // string. The result points into the argument.
    const char* part = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':')
            part = p + 1;
    }
    return part;
}

}  // namespace

bool DemoPlayerC::init(HINSTANCE instance, uint8_t fullscreen)
{
    g_hInstance = instance;
    m_bFullscreen = fullscreen;
    // Deleting null does nothing, so this serves the first call as well as a call after a run,
    // which leaves the pointer null.
    delete m_pDeviceRegistry;
    m_pDeviceRegistry = new DeviceRegistryC();
    m_oClassRegistry.register_internal_class(SceneImporterDescC::instance());
    m_oClassRegistry.register_internal_class(SceneImageImporterDescC::instance());
    m_oClassRegistry.register_internal_class(SceneEffectDescC::instance());
    return true;
}

// Used by fullscreen runs only; a windowed run takes the scene's size.
void DemoPlayerC::set_resolution(int width, int height)
{
    m_iRequestedWidth = width;
    m_iRequestedHeight = height;
}

// Only the address and size are kept, and the stream is opened from them in open_music. A block
// set here goes before the document's music file name; a null block brings the file name back into
// use.
void DemoPlayerC::set_music_data(const void* data, int size)
{
    m_pMusicData = data;
    m_iMusicSize = size;
}

int64_t DemoPlayerC::query_ms()
{
    // Zeroed first, so a frequency query that writes nothing ends in the check below and not in a
    // division by a random value.
    LARGE_INTEGER counter{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    if (frequency.QuadPart <= 0)
        return 0;
    // Whole seconds and the rest apart, so counter x 1000 never overflows.
    const int64_t seconds = counter.QuadPart / frequency.QuadPart;
    const int64_t rest = counter.QuadPart % frequency.QuadPart;
    // With a frequency of 10000000, a counter of 25000000 gives 2 seconds and a rest of 5000000,
    // so 2000 + 500 = 2500 ms.
    return seconds * 1000 + rest * 1000 / frequency.QuadPart;
}

void DemoPlayerC::debug_print(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 255 characters and still terminated.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    OutputDebugStringA(text);
}

const char* DemoPlayerC::fmod_error_text(int code)
{
    // The error code is the index, so the order of the texts matters: 9 gives "File not found",
    // and 20 is already outside the table.
    static const char* const kTexts[] = {
        "No errors",
        "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
        "This command failed because FSOUND_Init was not called",
        "Error initializing output device.",
        "The output device is already in use and cannot be reused.",
        "Playing the sound failed.",
        "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
        "Error setting cooperative level for hardware.",
        "Error creating hardware sound buffer.",
        "File not found",
        "Unknown file format",
        "Error loading file",
        "Not enough memory ",
        "The version number of this file format is not supported",
        "An invalid parameter was passed to this function",
        "Tried to use an EAX command on a non EAX enabled channel or output.",
        "Tried to use an advanced EAX2 command on a non EAX2 enabled channel or output.",
        "Failed to allocate a new channel",
        "Recording not supported on this device",
        "Required Mediaplayer codec is not installed",
    };
    if (code < 0 || code >= static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0])))
        return "Unknown error";
    return kTexts[code];
}

// False means there is no stream to play. True does not promise one: with no music block and no
// file name the library is started but no stream is opened. The caller plays on in each case, with
// the counter as its clock.
bool DemoPlayerC::open_music()
{
    SoundBindingI* sound = sound_binding();
    if (!sound)
        return false;
    sound->FSOUND_SetOutput(2);
    if (!sound->FSOUND_Init(44100, 32, 0)) {
        MessageBoxA(nullptr, fmod_error_text(sound->FSOUND_GetError()), "FMOD Error", MB_OK | MB_ICONERROR);
        return false;
    }
    // Set only once the library has started, because close_sound uses it to decide whether there
    // is anything to undo.
    g_bSoundInitialised = true;
    if (m_pMusicData) {
        debug_print("load music data from memory\n");
        // For a memory block the first argument is the data itself and the last its size; the file
        // calls below pass a path and 0.
        g_pStream = sound->FSOUND_Stream_OpenFile(m_pMusicData, kMusicMemoryMode, m_iMusicSize);
    } else {
        if (m_sMusicFileName.empty())
            return true;
        if (g_pStream) {
            sound->FSOUND_Stream_Close(g_pStream);
            g_pStream = nullptr;
        }
        g_pStream = sound->FSOUND_Stream_OpenFile(m_sMusicFileName.c_str(), kMusicFileMode, 0);
        // When the stored path does not open, the bare file name is tried, so the music can be
        // found without the folder the document names.
        if (!g_pStream)
            g_pStream = sound->FSOUND_Stream_OpenFile(file_part(m_sMusicFileName.c_str()), kMusicFilePartMode, 0);
    }
    return g_pStream != nullptr;
}

void DemoPlayerC::start_clock()
{
    SoundBindingI* sound = sound_binding();
    // No position seen yet: the first reading normally differs from -1, counts as movement and
    // starts the stall timing afresh.
    m_iMusicLastMs = -1;
    m_iClockLastMs = 0;
    m_iClockStartTick = 0;
    m_dTicksPerSecond = ticks_per_second(m_pScene);
    // The rate must be set before this line, as it is the divisor. With a start tick of 0 the
    // start is simply now; a start tick of 2048 at 2048 ticks a second would put it 1000 ms in the
    // past.
    m_iClockStartTime = query_ms() - static_cast<int64_t>(m_iClockStartTick * 1000 / m_dTicksPerSecond);
    if (sound && g_bSoundInitialised && g_pStream) {
        sound->FSOUND_Stream_SetTime(g_pStream, 0);
        g_iChannel = sound->FSOUND_Stream_Play(-1, g_pStream);
        sound->FSOUND_Stream_SetPan(g_iChannel, -1);
        m_iMusicLastCounterMs = query_ms();
    }
}

// Say the stream stops moving at 10000 ms. For the next 499 ms of counter time the result stays
// 10000; after 600 ms it is 10600. If the stream then moves on to 10020, 10600 is returned until
// the stream has passed it.
int64_t DemoPlayerC::get_clock_ms()
{
    SoundBindingI* sound = sound_binding();
    const int64_t now = query_ms();
    if (!sound || !g_bSoundInitialised || !g_pStream)
        return now - m_iClockStartTime;
    const int64_t music = sound->FSOUND_Stream_GetTime(g_pStream);
    int64_t time = music;
    if (music != m_iMusicLastMs) {
        // A moving stream renews both values, so the stall is measured from the last change of
        // position and not from the start.
        m_iMusicLastMs = music;
        m_iMusicLastCounterMs = now;
    } else if (now - m_iMusicLastCounterMs >= kMusicStallMs) {
        time = music + (now - m_iMusicLastCounterMs);
    }
    // After a stall the stream resumes behind the counter's time: hold the
    // time until the stream catches up.
    if (time < m_iClockLastMs)
        time = m_iClockLastMs;
    m_iClockLastMs = time;
    return time;
}

void DemoPlayerC::stop_music()
{
    SoundBindingI* sound = sound_binding();
    // The stream is only stopped here and stays open; close_sound closes it at the end of the run.
    if (sound && g_pStream)
        sound->FSOUND_Stream_Stop(g_pStream);
}

void DemoPlayerC::close_sound()
{
    SoundBindingI* sound = sound_binding();
    // Makes a call without a started library, or a second call, do nothing.
    if (!g_bSoundInitialised)
        return;
    if (sound) {
        if (g_pStream)
            sound->FSOUND_Stream_Close(g_pStream);
        sound->FSOUND_Close();
    }
    g_pStream = nullptr;
    g_iChannel = -1;
    g_bSoundInitialised = false;
}

void DemoPlayerC::init_effects(int reason)
{
    // This clock lives only for the length of the call, so an effect or importable must not keep
    // its address. It is separate from m_pTimeContext, which the frames are drawn with.
    TickClockC clock(m_pScene->get_tempo(), m_pScene->get_beats(), m_pScene->get_accuracy());
    for (int l = 0; l < m_pScene->get_layer_count(); ++l) {
        LayerC* layer = m_pScene->get_layer(l);
        if (!layer)
            continue;
        for (int e = 0; e < layer->get_effect_count(); ++e) {
            if (EffectI* effect = layer->get_effect(e))
                effect->initialize(reason, m_pDeviceRegistry, &clock);
        }
    }
    for (int i = 0; i < m_pFileList->get_file_count(); ++i) {
        FileHandleC* file = m_pFileList->get_file(i);
        if (ImportableI* importable = file ? file->get_importable() : nullptr)
            importable->initialize(reason, m_pDeviceRegistry, &clock);
    }
}

// Opens every graphics driver in the registry and passes over other devices. With no driver at all
// it still returns true; run_player finds that out when it asks the registry for one.
bool DemoPlayerC::open_devices()
{
    for (int i = 0; i < m_pDeviceRegistry->get_device_count(); ++i) {
        DevicePartC* device = m_pDeviceRegistry->get_device(i);
        if (!device || device->get_super_class_id() != SUPER_CLASS_GRAPHICS_DRIVER)
            continue;
        // The cast relies on the super class check above.
        auto* driver = static_cast<GraphicsDriverC*>(device);
        const int width = m_pScene->get_width();
        const int height = m_pScene->get_height();
        HDC screen = GetDC(nullptr);
        // The colour depth is taken from the desktop, through a screen context that has to be
        // released again.
        const int color_bits = GetDeviceCaps(screen, BITSPIXEL);
        ReleaseDC(nullptr, screen);
        if (auto* view = static_cast<ViewAreaC*>(driver->query_interface(SUPER_CLASS_VIEW_AREA))) {
            const Box2fC box(Vec2fC(0.0f, 0.0f), Vec2fC(static_cast<float>(width), static_cast<float>(height)));
            view->set_layout(box);
            view->set_viewport(box);
        }
        if (m_bFullscreen) {
            // One missing value replaces both, so the size never mixes two sources: a request of
            // 1024 x 0 for a 640 x 480 scene becomes 640 x 480.
            if (m_iRequestedWidth == 0 || m_iRequestedHeight == 0) {
                m_iRequestedWidth = width;
                m_iRequestedHeight = height;
            }
            if (!driver->init_device(g_hInstance, nullptr, kDeviceControlId, DEVICE_MODE_FULLSCREEN,
                                     m_iRequestedWidth, m_iRequestedHeight, color_bits, &m_oInitializer)) {
                MessageBoxA(nullptr, "Could not initialise graphics device (init fullscreen).", "Error", MB_OK);
                return false;
            }
        } else if (!driver->init_device(g_hInstance, nullptr, kDeviceControlId, DEVICE_MODE_WINDOW, width, height,
                                        color_bits, &m_oInitializer)) {
            MessageBoxA(nullptr, "Could not initialise graphics device (init windowed).", "Error", MB_OK);
            return false;
        }
    }
    return true;
}

void DemoPlayerC::draw_frame(GraphicsDriverC* driver, int frame_time, bool shown)
{
    m_pTimeContext->set_state(1);
    driver->activate();
    driver->begin_frame();
    driver->clear(kClearFlags, m_pScene->get_clear_color(), 1.0f, 0);
    driver->begin_draw();
    draw_scene_layers(m_pScene, frame_time, m_pDeviceRegistry, m_pTimeContext);
    driver->end_draw();
    driver->end_frame();
    // An unshown frame goes through the same drawing steps and lacks only this call.
    if (shown)
        driver->flush();
}

void DemoPlayerC::show_wait(GraphicsDriverC* driver, int done, int total)
{
    driver->activate();
    driver->begin_frame();
    driver->clear(kClearFlags, m_pScene->get_clear_color(), 1.0f, 0);
    driver->begin_draw();
    draw_wait_bar(driver, done, total);
    driver->end_draw();
    driver->end_frame();
    driver->flush();
}

bool DemoPlayerC::prepare_frames(GraphicsDriverC* driver, MSG* message)
{
    const std::vector<int> times = first_draw_times(m_pScene);
    // Without such times no bar is shown either.
    if (times.empty())
        return true;
    // What an effect draws for the first time is made then (programs,
    // textures, buffers, the driver's code for each state): drawn here,
    // unshown, it costs the loading and not the music's first beats. It
    // can take seconds, so the window shows a bar that moves on after
    // each frame, and the window's messages are taken between them: a
    // viewer who leaves before the show began is not kept waiting.
    const int total = static_cast<int>(times.size());
    show_wait(driver, 0, total);
    for (int i = 0; i < total; ++i) {
        // Takes all waiting messages before each frame, which keeps the window responsive between
        // slow frames.
        while (PeekMessageA(message, driver->get_hwnd(), 0, 0, PM_REMOVE)) {
            TranslateMessage(message);
            DispatchMessageA(message);
            // The quit message is dispatched first and then left in the caller's message, where
            // the condition of run_player's loop finds it; this is why that loop draws nothing
            // after an early quit.
            if (message->message == PLAYER_QUIT_MESSAGE_ID)
                return false;
        }
        draw_frame(driver, times[static_cast<size_t>(i)], false);
        // Shown, the bar also waits for the drawing queued above, which is
        // then done before the clock starts.
        show_wait(driver, i + 1, total);
    }
    return true;
}

int DemoPlayerC::run_player()
{
    if (!m_pScene || !m_pFileList || !m_pDeviceRegistry)
        return -1;
    delete m_pTimeContext;
    m_pTimeContext = new TickClockC(m_pScene->get_tempo(), m_pScene->get_beats(), m_pScene->get_accuracy());
    // The initializer is handed to init_device, so it needs its scene, file list and registry
    // before open_devices runs.
    m_oInitializer.set_scene(m_pScene);
    m_oInitializer.set_file_list(m_pFileList);
    m_oInitializer.set_device_registry(m_pDeviceRegistry);
    // The result is not needed: a run without music goes on silently.
    open_music();
    if (!open_devices()) {
        close_sound();
        return -1;
    }
    // Comes after the devices are open, because effects and importables are given the device
    // registry to initialize with.
    init_effects(EffectI::INIT_PLAYBACK);
    auto* driver = static_cast<GraphicsDriverC*>(m_pDeviceRegistry->get_by_super_class(SUPER_CLASS_GRAPHICS_DRIVER));
    if (!driver) {
        close_sound();
        return -1;
    }
    MSG message{};
    prepare_frames(driver, &message);
    // Started only after the frames drawn ahead, so the time they took is not part of the show.
    start_clock();
    const int64_t length = m_pScene->get_length();
    const double rate = ticks_per_second(m_pScene);
    while (message.message != PLAYER_QUIT_MESSAGE_ID) {
        if (PeekMessageA(&message, driver->get_hwnd(), 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
            // Goes back to the loop condition, so waiting messages are all handled before the next
            // frame, and a quit message ends the loop without another one.
            continue;
        }
        // Milliseconds to ticks: at 2048 ticks a second, 2500 ms is tick 5120.
        const int64_t frame_time = static_cast<int64_t>(static_cast<double>(get_clock_ms()) * rate * 0.001);
        if (frame_time >= length)
            break;
        // The frame time is below the length here, and the length came from an int, so the cast
        // loses nothing.
        draw_frame(driver, static_cast<int>(frame_time));
    }
    stop_music();
    // The document goes before the device registry, since its effects and importables were
    // initialized with those devices.
    release_document();
    delete m_pDeviceRegistry;
    m_pDeviceRegistry = nullptr;
    delete m_pTimeContext;
    m_pTimeContext = nullptr;
    // The initializer is a member and outlives the run, so its pointers to the destroyed objects
    // are cleared.
    m_oInitializer.set_scene(nullptr);
    m_oInitializer.set_file_list(nullptr);
    m_oInitializer.set_device_registry(nullptr);
    close_sound();
    return 0;
}
