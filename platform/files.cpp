/*
 * Carries out Win32 find-file and current-directory calls with POSIX ones. A search reads the
 * whole directory at the start and keeps the matching names in a heap record whose address serves
 * as the handle; later calls step through that list and look up a file's details only when its
 * entry is handed out. Search patterns and directory changes pass through dusk_native_path first.
 * The record lives until FindClose frees it, and searches share no state with each other.
 */
#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One search in progress. The names stay fixed once FindFirstFileA returns, and next is the index
// of the entry to give out after that, so next == names.size() means the end.
struct FindState {
    static constexpr uint32_t MAGIC = 0x46494E44;  // "FIND"
    uint32_t magic = MAGIC;
    std::string folder;  // with a trailing slash, or empty for the current one
    std::vector<std::string> names;
    size_t next = 0;
};

// Turns a handle back into its record. The magic check rejects a record of another kind, and the
// callers answer FALSE for the null result.
FindState* find_state(HANDLE handle)
{
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    FindState* state = static_cast<FindState*>(handle);
    return state->magic == FindState::MAGIC ? state : nullptr;
}

void to_filetime(const struct timespec& ts, FILETIME* out)
{
    // 100 ns units since 1601-01-01.
    const uint64_t epoch_offset = 11644473600ULL;
    // The Unix epoch itself (0 s, 0 ns) gives 116444736000000000, which splits into high
    // 0x019DB1DE and low 0xD53E8000.
    uint64_t value = (static_cast<uint64_t>(ts.tv_sec) + epoch_offset) * 10000000ULL +
                     static_cast<uint64_t>(ts.tv_nsec) / 100;
    out->dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    out->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

void fill_find_data(const FindState& state, const std::string& name, LPWIN32_FIND_DATAA data)
{
    std::memset(data, 0, sizeof(*data));
    // The record was zeroed above, so a name cut at MAX_PATH - 1 characters still ends in a zero.
    std::strncpy(data->cFileName, name.c_str(), MAX_PATH - 1);
    struct stat st;
    std::string path = state.folder + name;
    // The entry may have vanished since the directory was read. It is still reported by name, with
    // zero size and times.
    if (stat(path.c_str(), &st) != 0) {
        data->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
        return;
    }
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (access(path.c_str(), W_OK) != 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    // NORMAL stands for "no other attribute", so it is never combined with DIRECTORY or READONLY.
    data->dwFileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    // struct stat has no creation time, so the modification time fills that field as well.
    to_filetime(st.st_mtim, &data->ftCreationTime);
    to_filetime(st.st_atim, &data->ftLastAccessTime);
    to_filetime(st.st_mtim, &data->ftLastWriteTime);
}

bool match_from(const char* pattern, const char* name)
{
    // Iterative '*' matching with one backtrack point: linear in practice.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   (*pattern && std::tolower(static_cast<unsigned char>(*pattern)) ==
                                    std::tolower(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            // The last '*' takes one more character and matching restarts behind it. With "a*b"
            // and "acab", b fails on c, then on a, then meets the final b, so the name matches.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up; what is left of the pattern may only be stars, which match nothing.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

}  // namespace

std::string dusk_native_path(const char* path)
{
    if (!path)
        return std::string();
    std::string out;
    const char* rest = path;
    if ((path[0] == 'C' || path[0] == 'c') && path[1] == ':') {
        if (path[2] == '\0')
            return ".";
        // "C:\data" becomes "./data". "C:data" skips this branch and keeps its prefix.
        if (path[2] == '\\' || path[2] == '/') {
            out = "./";
            rest = path + 3;
        }
    }
    for (; *rest; ++rest)
        out += (*rest == '\\') ? '/' : *rest;
    return out;
}

bool dusk_match_wildcard(const char* pattern, const char* name)
{
    if (!pattern || !name)
        return false;
    // Plain matching would demand a dot and so miss a name like "README".
    if (std::strcmp(pattern, "*.*") == 0)
        return true;
    return match_from(pattern, name);
}

HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data)
{
    if (!pattern || !data)
        return INVALID_HANDLE_VALUE;
    std::string native = dusk_native_path(pattern);
    std::string folder;
    std::string name_pattern = native;
    size_t slash = native.rfind('/');
    if (slash != std::string::npos) {
        folder = native.substr(0, slash + 1);
        name_pattern = native.substr(slash + 1);
    }
    if (name_pattern.empty())
        return INVALID_HANDLE_VALUE;

    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return INVALID_HANDLE_VALUE;
    FindState* state = new FindState;
    state->folder = folder;
    while (struct dirent* entry = readdir(dir)) {
        if (dusk_match_wildcard(name_pattern.c_str(), entry->d_name))
            state->names.push_back(entry->d_name);
    }
    closedir(dir);

    if (state->names.empty()) {
        delete state;
        return INVALID_HANDLE_VALUE;
    }
    fill_find_data(*state, state->names[0], data);
    state->next = 1;
    return state;
}

BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data)
{
    FindState* state = find_state(find);
    if (!state || !data || state->next >= state->names.size())
        return FALSE;
    fill_find_data(*state, state->names[state->next], data);
    ++state->next;
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE find)
{
    FindState* state = find_state(find);
    if (!state)
        return FALSE;
    state->magic = 0;
    delete state;
    return TRUE;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD buffer_length, LPSTR buffer)
{
    // No length limit of our own: getcwd sizes the result.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
        return 0;
    size_t length = std::strlen(cwd);
    DWORD result;
    // For a directory "/tmp", a buffer of 4 returns 5 and stays untouched, while a buffer of 5 is
    // filled and returns 4.
    if (!buffer || length + 1 > buffer_length) {
        result = static_cast<DWORD>(length + 1);
    } else {
        std::memcpy(buffer, cwd, length + 1);
        result = static_cast<DWORD>(length);
    }
    std::free(cwd);
    return result;
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR path)
{
    if (!path || !*path)
        return FALSE;
    std::string native = dusk_native_path(path);
    return chdir(native.c_str()) == 0 ? TRUE : FALSE;
}
