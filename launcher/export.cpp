/*
 * Writes embedded resources to files in the program's own folder. Each single export picks a
 * resource type and a path format, export_resource builds the target path from them, and
 * write_resource fetches the bytes and stores them. Failures go through launch_failed under one
 * exit code with the resource's name, and the group exports stop at the first false result.
 */
#include "launcher/export.h"

#include <cstdio>
#include <string>

#include "launcher/resources.h"
#include "platform/files.h"

namespace {

constexpr char kExportFailed[] = "%s failed to be exported.";

// Drive ("C:" or empty) and folder (up to and with the last separator).
void split_program_path(const char* path, std::string* drive, std::string* folder)
{
    drive->clear();
    folder->clear();
    if (!path)
        return;
    // "C:\show\demo.exe" gives "C:" and "\show\"; a bare "demo.exe" leaves both parts empty, so
    // the target is relative to the current directory.
    std::string rest(path);
    if (rest.size() >= 2 && rest[1] == ':') {
        *drive = rest.substr(0, 2);
        rest.erase(0, 2);
    }
    size_t separator = rest.find_last_of("\\/");
    if (separator != std::string::npos)
        *folder = rest.substr(0, separator + 1);
}

bool write_resource(const char* type, const char* resource_name, const char* target, LaunchFailure* failure)
{
    ResourceData data = get_resource_data(type, resource_name);
    // Tested before the open, because mode "wb" would already have emptied an existing target.
    if (!data.m_pData)
        return launch_failed(failure, EXIT_MODULE_OR_EXPORT_FAILED, kExportFailed, resource_name);
    std::FILE* file = std::fopen(dusk_native_path(target).c_str(), "wb");
    if (!file)
        return launch_failed(failure, EXIT_MODULE_OR_EXPORT_FAILED, kExportFailed, resource_name);
    // An item size of zero makes fwrite return 0, so an empty resource has to count as written
    // without the call.
    bool written = data.m_uSize == 0 || std::fwrite(data.m_pData, data.m_uSize, 1, file) == 1;
    // Closing flushes buffered bytes, so a full disk may show up only here.
    if (std::fclose(file) != 0)
        written = false;
    if (!written)
        return launch_failed(failure, EXIT_MODULE_OR_EXPORT_FAILED, kExportFailed, resource_name);
    return true;
}

// `format` takes the drive, the folder and then (for "%s%s%s") the name.
bool export_resource(const char* program_path, const char* type, const char* resource_name, const char* format,
                     const char* file_name, LaunchFailure* failure)
{
    std::string drive;
    std::string folder;
    split_program_path(program_path, &drive, &folder);
    char target[MAX_PATH];
    int length = std::snprintf(target, sizeof(target), format, drive.c_str(), folder.c_str(), file_name);
    // snprintf returns the length the whole path needs, so a result of MAX_PATH or more means it
    // was cut short.
    if (length < 0 || length >= static_cast<int>(sizeof(target)))
        return launch_failed(failure, EXIT_MODULE_OR_EXPORT_FAILED, kExportFailed, resource_name);
    return write_resource(type, resource_name, target, failure);
}

}  // namespace

bool export_music(const char* program_path, const char* resource_name, LaunchFailure* failure)
{
    // This format uses only drive and folder; printf ignores the surplus empty name.
    return export_resource(program_path, RESOURCE_TYPE_MUSIC, resource_name, "%s%smusic.mp3", "", failure);
}

bool export_demo(const char* program_path, const char* resource_name, LaunchFailure* failure)
{
    return export_resource(program_path, RESOURCE_TYPE_DEMO, resource_name, "%s%sdemo.dmo", "", failure);
}

bool export_dll(const char* program_path, const char* resource_name, LaunchFailure* failure)
{
    return export_resource(program_path, RESOURCE_TYPE_MODULE, resource_name, "%s%s%s", resource_name, failure);
}

bool export_modules(const char* program_path, LaunchFailure* failure)
{
    return export_dll(program_path, MODULE_NAME_FMOD, failure) &&
           export_dll(program_path, MODULE_NAME_AVIPLUGIN, failure) &&
           export_dll(program_path, MODULE_NAME_BLURPLUGIN, failure);
}

bool export_media(const char* program_path, LaunchFailure* failure)
{
    return export_demo(program_path, RESOURCE_NAME_DEMO, failure) &&
           export_music(program_path, RESOURCE_NAME_MUSIC, failure);
}
