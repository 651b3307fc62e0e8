/*
 * Gathers the class descriptors of plugin modules and of the program itself in one list, and finds
 * or creates classes from it by ID or index. A folder scan loads each DLL, checks its API version
 * and appends its descriptors; built-in descriptors join the same list under a fixed module name.
 * Lookups walk the list in order of registration, so for a repeated ID the first entry wins.
 */
#include "player/sdk/class_registry.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "player/runtime/plugin_dll.h"
#include "player/sdk/data_object.h"
#include "player/sdk/plugin_exports.h"

namespace {

const char INTERNAL_MODULE[] = "<internal>";

__attribute__((format(printf, 1, 2))) void debug_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up the list it is given, so the length is measured on a copy and
    // args stays fresh for the real formatting.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length >= 0) {
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        OutputDebugStringA(text.data());
    }
    va_end(args);
}

// The current directory at any length; false when it cannot be read.
bool read_current_directory(std::string& out)
{
    DWORD needed = GetCurrentDirectoryA(0, nullptr);
    // The directory may change between the two calls; try a few times.
    for (int attempt = 0; attempt < 4 && needed != 0; ++attempt) {
        std::vector<char> buffer(needed);
        DWORD length = GetCurrentDirectoryA(needed, buffer.data());
        if (length == 0)
            return false;
        // On success the call returns the length without the terminator, so it is below the buffer
        // size: "C:\demo" needs 8 and returns 7. If the directory has grown longer, it returns the
        // new size needed, which the next attempt allocates.
        if (length < needed) {
            out.assign(buffer.data(), length);
            return true;
        }
        needed = length;
    }
    return false;
}

}  // namespace

ClassRegistryC::ClassRegistryC() = default;

ClassRegistryC::~ClassRegistryC()
{
    m_aModules.clear();
    m_aEntries.clear();
}

void ClassRegistryC::load_plugins(const char* folder)
{
    if (!folder)
        return;
    // Without the directory to come back to, the scan would leave the
    // process inside the folder; nothing is loaded then.
    std::string previous;
    if (!read_current_directory(previous))
        return;
    if (!SetCurrentDirectoryA(folder))
        return;
    scan_current_directory();
    SetCurrentDirectoryA(previous.c_str());
}

void ClassRegistryC::scan_current_directory()
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("*.dll", &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const char* file_name = data.cFileName;
        debug_printf("Loading plugin %s...\n", file_name);
        auto module = std::make_unique<PluginDllC>();
        if (!module->load(file_name)) {
            OutputDebugStringA("Failed.\n");
            // In a do-while, continue goes on to FindNextFileA, so one bad file does not end the
            // scan; the unique_ptr destroys the rejected module.
            continue;
        }
        unsigned version = static_cast<unsigned>(module->get_api_version());
        debug_printf("API version: %d.%d\n", static_cast<int>(version >> 16),
                     static_cast<int>(version & 0xFFFF));
        // Both halves of the version must match before any descriptor is asked for.
        if (version != static_cast<unsigned>(PLUGIN_API_VERSION)) {
            OutputDebugStringA("Failed.\n");
            continue;
        }
        debug_printf("%d classes\n", module->get_classdesc_count());
        // The count is asked again after every index.
        for (int i = 0; i < module->get_classdesc_count(); ++i) {
            PluginClass::ClassDescC* desc = module->get_classdesc(i);
            if (!desc)
                continue;
            const char* name = desc->get_name();
            debug_printf(" * %s\n", name ? name : "");
            m_aEntries.push_back(Entry{desc, file_name});
        }
        // Only the pointer moves, so the module object stays at its address; it has to live on
        // because the entries above keep descriptors it handed out.
        m_aModules.push_back(std::move(module));
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

void ClassRegistryC::register_internal_class(PluginClass::ClassDescC* desc)
{
    // A null entry would break every later lookup.
    if (desc)
        m_aEntries.push_back(Entry{desc, INTERNAL_MODULE});
}

DataObjectI* ClassRegistryC::create_class(const ClassIdC& class_id)
{
    PluginClass::ClassDescC* desc = get_classdesc_by_id(class_id);
    return desc ? desc->create() : nullptr;
}

int ClassRegistryC::get_class_count() { return static_cast<int>(m_aEntries.size()); }

PluginClass::ClassDescC* ClassRegistryC::get_classdesc_by_id(const ClassIdC& class_id)
{
    for (const Entry& entry : m_aEntries) {
        if (entry.desc->get_class_id() == class_id)
            return entry.desc;
    }
    return nullptr;
}

PluginClass::ClassDescC* ClassRegistryC::get_classdesc(int index)
{
    if (index < 0 || index >= get_class_count())
        return nullptr;
    return m_aEntries[static_cast<size_t>(index)].desc;
}

const char* ClassRegistryC::get_dll_name(int index)
{
    if (index < 0 || index >= get_class_count())
        return nullptr;
    // The text belongs to the entry, and registering another class may move the entries, so the
    // pointer should not be held across a registration.
    return m_aEntries[static_cast<size_t>(index)].module.c_str();
}
