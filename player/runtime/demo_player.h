#pragma once
#include <cstdint>
#include <string>

#include "platform/win_types.h"
#include "player/sdk/class_registry.h"
#include "player/runtime/document_reader.h"
#include "player/runtime/scene_initializer.h"
#include "player/sdk/class_id.h"

class DeviceRegistryC;
class GraphicsDriverC;
class FileListC;
class SceneC;
class TickClockC;
struct MSG;

// The player the launcher drives for a whole run: its class registry with
// the plugin modules, its devices, the document, the time context, the
// music and the frame loop.
class DemoPlayerC {
public:
    // Empty registries and strings, default device (0, 0), nothing loaded.
    DemoPlayerC();
    DemoPlayerC(const DemoPlayerC&) = delete;
    DemoPlayerC& operator=(const DemoPlayerC&) = delete;
    // Releases the scene, then the file list, destroys the device registry
    // and the time context; the class registry, which unloads the plugin
    // modules, goes last.
    virtual ~DemoPlayerC();

    void load_plugins(const char* folder);
    void register_class(PluginClass::ClassDescC* desc);
    // Keeps both, makes the device registry and registers the built-in
    // Scene importer, Scene to Image importer and Scene effect; always true.
    bool init(HINSTANCE instance, uint8_t fullscreen);
    // The fullscreen size; 0 in either takes the scene's.
    void set_resolution(int width, int height);
    void set_progress_callback(ProgressCallbackFn callback) { m_pProgress = callback; }
    // Replace the scene and file list with a document's; 0 on success, else
    // the failing code after a "Load Error" box.
    int load_document_file(const char* path);
    // The block is read in place.
    int load_document_memory(const void* data, int size);
    // A music block played in place; it must outlive the run.
    void set_music_data(const void* data, int size);
    // Opens the music and the device windows, plays the scene to its end or
    // to the window's quit request, and tears everything down: 0 after a
    // run, -1 when nothing could run.
    int run_player();

    SceneC* get_scene() const { return m_pScene; }
    FileListC* get_file_list() const { return m_pFileList; }
    DeviceRegistryC* get_device_registry() const { return m_pDeviceRegistry; }
    ClassRegistryC* get_class_registry() { return &m_oClassRegistry; }
    const std::string& get_music_file_name() const { return m_sMusicFileName; }
    const std::string& get_device_name() const { return m_sDeviceName; }
    const ClassIdC& get_default_device() const { return m_oDefaultDevice; }

protected:
    void release_document();
    // Both loads after their reader is open: read, and report a failure.
    int read_opened_document(ChunkFileReaderC* reader);

    void init_effects(int reason);
    bool open_music();
    void start_clock();
    // Milliseconds since start_clock.
    int64_t get_clock_ms();
    void stop_music();
    // Undoes the sound library's start-up: the stream, then the library.
    void close_sound();
    bool open_devices();
    // One frame of the loop at `frame_time`, swapped to the window when shown.
    void draw_frame(GraphicsDriverC* driver, int frame_time, bool shown = true);
    // Before the clock starts: draws, unshown, a frame at each time an effect
    // is first drawn, showing the wait's bar before and after each. Messages
    // for the window are dispatched between the frames; false when the quit
    // message was taken, which is left in `message`.
    bool prepare_frames(GraphicsDriverC* driver, MSG* message);
    // A frame of the clear colour and the wait's bar, shown.
    void show_wait(GraphicsDriverC* driver, int done, int total);
    static int64_t query_ms();
    static const char* fmod_error_text(int code);
    static void debug_print(const char* format, ...);

    DeviceRegistryC* m_pDeviceRegistry = nullptr;  // owned; made by init
    TickClockC* m_pTimeContext = nullptr;          // owned; made by run_player
    FileListC* m_pFileList = nullptr;              // owned; made by each load
    SceneC* m_pScene = nullptr;                    // owned; made by each load
    ClassRegistryC m_oClassRegistry;
    uint8_t m_bFullscreen = 0;
    std::string m_sMusicFileName;
    ClassIdC m_oDefaultDevice;
    std::string m_sDeviceName;
    SceneInitializerC m_oInitializer;
    int32_t m_iClockStartTick = 0;
    // Counter milliseconds; 64 bits, as the counter runs far past 2^31 ms.
    int64_t m_iClockStartTime = 0;
    double m_dTicksPerSecond = 0.0;
    const void* m_pMusicData = nullptr;
    int32_t m_iMusicSize = 0;
    int32_t m_iRequestedWidth = 0;
    int32_t m_iRequestedHeight = 0;
    ProgressCallbackFn m_pProgress = nullptr;
    // The music clock's last position and the counter time it was reached:
    // while the position stands still for long the counter carries the time
    // on; once it moves again the stream leads. The time handed out last
    // keeps the clock from running backwards across the change.
    int64_t m_iMusicLastMs = -1;
    int64_t m_iMusicLastCounterMs = 0;
    int64_t m_iClockLastMs = 0;
};

// Message the device window posts when the run should end (ESC, close).
constexpr unsigned int PLAYER_QUIT_MESSAGE_ID = 0x806E;
