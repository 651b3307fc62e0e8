/*
 * Answers the registry reads that lead to the default web browser, computing them from the
 * desktop's settings. A caller opens .htm and reads its default value, the name of a desktop
 * entry, then opens that name followed by \shell\open\command and reads a command line.
 * class_default works the value out while the key is being opened; RegQueryValueExA only copies
 * it.
 */
#include "platform/registry.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/processes.h"

// An open key is a snapshot of its default value, so later changes of the settings show only after
// opening it again. RegOpenKeyExA allocates it and RegCloseKey frees it.
struct HKEY__ {
    std::string m_sDefault;
};

namespace {

constexpr char kOpenCommand[] = "\\shell\\open\\command";

std::string trimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

std::string first_line(const std::string& text) { return trimmed(text.substr(0, text.find('\n'))); }

// The desktop entry of the default web browser, or empty.
std::string default_browser_entry()
{
    // xdg-mime is asked only when xdg-settings fails or prints an empty first line.
    std::string answer;
    if (platform::run_for_output({"xdg-settings", "get", "default-web-browser"}, &answer) &&
        !first_line(answer).empty())
        return first_line(answer);
    if (platform::run_for_output({"xdg-mime", "query", "default", "text/html"}, &answer))
        return first_line(answer);
    return std::string();
}

// The order is the precedence: the user's own folder comes first, so exec_line prefers an entry
// there to a system-wide one of the same name.
std::vector<std::string> application_folders()
{
    std::vector<std::string> folders;
    const char* data_home = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data_home && *data_home)
        folders.push_back(std::string(data_home) + "/applications/");
    else if (home && *home)
        folders.push_back(std::string(home) + "/.local/share/applications/");
    const char* data_dirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = data_dirs && *data_dirs ? data_dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty parts are skipped: /a::/b gives /a/applications/ and /b/applications/.
        if (!dir.empty())
            folders.push_back(dir + "/applications/");
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return folders;
}

// The Exec line of the entry's [Desktop Entry] group, or empty.
std::string exec_line(const std::string& entry)
{
    // An entry is a plain file name; a slash could lead out of the application folders.
    if (entry.empty() || entry.find('/') != std::string::npos)
        return std::string();
    for (const std::string& folder : application_folders()) {
        std::ifstream file(folder + entry);
        if (!file)
            continue;
        std::string line;
        bool in_entry = false;
        while (std::getline(file, line)) {
            line = trimmed(line);
            // Other groups, such as those of desktop actions, may have Exec lines of their own,
            // which must not be taken for the main one.
            if (!line.empty() && line[0] == '[')
                in_entry = line == "[Desktop Entry]";
            else if (in_entry && line.rfind("Exec=", 0) == 0)
                return line.substr(5);
        }
    }
    // Reached when no folder has a usable file; one without an Exec line in the right group does
    // not stop the search.
    return std::string();
}

// An Exec line as a command line of the registry's kind: the first file or
// URL field code becomes "%1" in quotation marks, other codes go, "%%" is %.
std::string command_from_exec(const std::string& exec)
{
    std::string command;
    bool placed = false;
    // Traced: app %U %i first becomes app "%1" with a blank left at the end, which trimmed
    // removes. A single % as the last character is kept.
    for (size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] != '%' || i + 1 == exec.size()) {
            command += exec[i];
            continue;
        }
        const char code = exec[++i];
        if (code == '%') {
            command += '%';
        } else if (!placed && (code == 'u' || code == 'U' || code == 'f' || code == 'F')) {
            command += "\"%1\"";
            placed = true;
        }
    }
    return trimmed(command);
}

bool ends_with_no_case(const std::string& text, const char* tail)
{
    const size_t length = std::strlen(tail);
    // The size is compared first, since a shorter text would put the pointer before its start.
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, tail) == 0;
}

// The default value of a key under HKEY_CLASSES_ROOT, or false.
bool class_default(const std::string& key, std::string* value)
{
    if (strcasecmp(key.c_str(), ".htm") == 0) {
        *value = default_browser_entry();
        return !value->empty();
    }
    if (ends_with_no_case(key, kOpenCommand)) {
        // The tail matches in any case, but the entry keeps the caller's spelling because it is
        // used as a file name.
        const std::string entry = key.substr(0, key.size() - std::strlen(kOpenCommand));
        const std::string exec = exec_line(entry);
        if (exec.empty())
            return false;
        *value = command_from_exec(exec);
        return !value->empty();
    }
    return false;
}

}  // namespace

LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    // Only the predefined root can be a parent; keys opened here have no subkeys.
    if (hKey != HKEY_CLASSES_ROOT)
        return ERROR_INVALID_HANDLE;
    std::string value;
    if (!lpSubKey || !class_default(lpSubKey, &value))
        return ERROR_FILE_NOT_FOUND;
    *phkResult = new HKEY__{value};
    return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                             LPDWORD lpcbData)
{
    if (!hKey || hKey == HKEY_CLASSES_ROOT)
        return ERROR_INVALID_HANDLE;
    // Only the default value exists, asked for with a null or empty name.
    if (lpValueName && *lpValueName)
        return ERROR_FILE_NOT_FOUND;
    // The size includes the closing null: a.desktop has 9 characters and needs 10 bytes.
    const DWORD needed = static_cast<DWORD>(hKey->m_sDefault.size() + 1);
    if (lpType)
        *lpType = REG_SZ;
    if (!lpcbData)
        return lpData ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    // Without a buffer the call only tells the size, so the caller can allocate and ask again.
    if (!lpData) {
        *lpcbData = needed;
        return ERROR_SUCCESS;
    }
    // Nothing is copied when the buffer is too small; the needed size goes back for a second try.
    if (*lpcbData < needed) {
        *lpcbData = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpData, hKey->m_sDefault.c_str(), needed);
    *lpcbData = needed;
    return ERROR_SUCCESS;
}

LONG WINAPI RegCloseKey(HKEY hKey)
{
    // The predefined root was not allocated by RegOpenKeyExA and must not reach the delete. A
    // closed key must not be used again.
    if (!hKey || hKey == HKEY_CLASSES_ROOT)
        return ERROR_INVALID_HANDLE;
    delete hKey;
    return ERROR_SUCCESS;
}
