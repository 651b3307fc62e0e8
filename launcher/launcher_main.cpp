#include "launcher/launcher_main.h"

#include <string>
#include <vector>

#include "launcher/builtin_classes.h"
#include "launcher/capabilities.h"
#include "launcher/cursor_steps.h"
#include "launcher/dialog_resources.h"
#include "launcher/export.h"
#include "launcher/fatal_error.h"
#include "launcher/fmod_loading.h"
#include "launcher/launcher_state.h"
#include "launcher/music_file.h"
#include "launcher/plugin_loading.h"
#include "launcher/progress.h"
#include "launcher/resources.h"
#include "launcher/setup_dialog.h"
#include "launcher/title_pictures.h"
#include "platform/modules.h"
#include "player/runtime/demo_player.h"

namespace {

constexpr char kPluginFolder[] = "plugins";

// The executable's real path, whole (however long: the export refuses what
// does not fit its own buffer), so the exports land where LoadLibraryA looks
// first even when PATH found the program and argv[0] names no folder. Empty
// when the system does not say: then both use the current directory.
std::string executable_path()
{
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size())
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// Step 1: an export switch writes its files and ends the run (true).
bool run_export(RunMode mode, const char* program_path)
{
    LaunchFailure failure;
    bool written = true;
    switch (mode) {
    case RunMode::EXPORT_MODULES:
        written = export_modules(program_path, &failure);
        break;
    case RunMode::EXPORT_MEDIA:
        written = export_media(program_path, &failure);
        break;
    case RunMode::EXPORT_ALL:
        written = export_modules(program_path, &failure) && export_media(program_path, &failure);
        break;
    default:
        return false;
    }
    if (!written)
        fatal_error(failure);
    return true;
}

// Step 6: the sound library, bound for the player for the rest of the process.
void bind_sound(bool from_file)
{
    FmodTable table;
    LaunchFailure failure;
    if (!load_fmod(from_file, &table, &failure))
        fatal_error(failure);
    static FmodBindingC* binding = new FmodBindingC(table);
    set_sound_binding(binding);
}

// Step 8.
void load_plugin_modules(DemoPlayerC* player, bool from_file)
{
    const ClassRegisterFn register_class = [player](PluginClass::ClassDescC* desc) { player->register_class(desc); };
    for (const char* name : {MODULE_NAME_AVIPLUGIN, MODULE_NAME_BLURPLUGIN}) {
        LaunchFailure failure;
        const bool loaded = from_file ? load_plugin_file(name, register_class, &failure)
                                      : load_plugin_memory(name, register_class, &failure);
        if (!loaded)
            fatal_error(failure);
    }
}

// Step 12: music and document, from the resources or from loose files.
void load_media(DemoPlayerC* player, bool from_files)
{
    int loaded = 0;
    if (from_files) {
        LaunchFailure failure;
        // The player plays the block in place until the process ends.
        static std::vector<unsigned char>* music = new std::vector<unsigned char>();
        if (!read_music_file(MUSIC_FILE_NAME, music, &failure))
            fatal_error(failure);
        player->set_music_data(music->data(), static_cast<int>(music->size()));
        loaded = player->load_document_file(DEMO_FILE_NAME);
    } else {
        const ResourceData music = get_resource_data(RESOURCE_TYPE_MUSIC, RESOURCE_NAME_MUSIC);
        player->set_music_data(music.m_pData, static_cast<int>(music.m_uSize));
        const ResourceData demo = get_resource_data(RESOURCE_TYPE_DEMO, RESOURCE_NAME_DEMO);
        loaded = player->load_document_memory(demo.m_pData, static_cast<int>(demo.m_uSize));
    }
    if (loaded != 0)
        fatal_error("loading demo failed.", EXIT_LOADING_FAILED);
}

}  // namespace

int launcher_main(HINSTANCE instance, int argc, const char* const* argv)
{
    LauncherState& state = launcher_state();
    const std::string program_path = executable_path();
    if (argc > 2)
        fatal_error("Invalid command-line parameters.", EXIT_COMMAND_LINE);
    state.m_eRunMode = argc == 2 ? parse_switch(argv[1]) : RunMode::NORMAL;
    if (run_export(state.m_eRunMode, program_path.c_str()))
        return 0;

    register_dialog_resources();
    platform::set_bitmap_source(title_picture_source);
    // "exit" and a closed dialog end quietly; a dialog that never showed does not.
    const INT_PTR choice = run_setup_dialog(instance);
    if (choice == -1)
        fatal_error(setup_dialog_failure_text().c_str(), EXIT_SETUP_DIALOG);
    if (choice != IDOK)
        return 0;

    start_progress_thread();
    state.m_hTestInstance = instance;
    check_capabilities();

    DemoPlayerC player;
    player.load_plugins(kPluginFolder);
    bind_sound(modules_from_files(state.m_eRunMode));
    register_builtin_classes(&player);
    load_plugin_modules(&player, modules_from_files(state.m_eRunMode));
    if (!player.init(instance, state.m_bFullscreen))
        fatal_error("Player failed to initialize.", EXIT_PLAYER_START);

    player.set_resolution(640, 480);
    if (state.m_iSizeIndex >= 0 && state.m_iSizeIndex < SIZE_COUNT)
        player.set_resolution(SIZE_TABLE[state.m_iSizeIndex].m_iWidth, SIZE_TABLE[state.m_iSizeIndex].m_iHeight);
    player.set_progress_callback(post_load_progress);
    load_media(&player, media_from_files(state.m_eRunMode));
    end_progress_thread();

    hide_cursor();
    const int result = player.run_player();
    show_cursor();
    return result;
}
