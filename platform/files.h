#pragma once
// Files and directories: the find-file calls and the current directory.
// Paths in Win32 form are accepted: backslashes become slashes and a leading
// "C:\" stands for the current directory.
#include <string>

#include "platform/win_types.h"

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;

// `pattern` is a folder (optional) and a file name with the wildcards '*'
// and '?', matched without regard to case; "*.*" matches every name.
// Entries come in the order the file system lists them.
HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL WINAPI FindClose(HANDLE find);

// Returns the length written without the terminating zero, or, when the
// buffer is too small (or null), the size needed including it; 0 on failure.
DWORD WINAPI GetCurrentDirectoryA(DWORD buffer_length, LPSTR buffer);
BOOL WINAPI SetCurrentDirectoryA(LPCSTR path);

// The path a Win32 path names on this system ("C:\stubs.txt" -> "./stubs.txt",
// "plugins\a.dll" -> "plugins/a.dll").
std::string dusk_native_path(const char* path);

// True when `name` matches the wildcard `pattern` as FindFirstFileA matches.
bool dusk_match_wildcard(const char* pattern, const char* name);
