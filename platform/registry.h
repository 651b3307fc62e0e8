#pragma once
// A small read-only key store in place of the registry: it answers the
// class of web pages and their open command from the desktop's default
// browser, and nothing else.
//   HKEY_CLASSES_ROOT\.htm                      -> the browser's desktop entry
//                                                  ("xdg-settings get
//                                                  default-web-browser", else
//                                                  "xdg-mime query default
//                                                  text/html")
//   HKEY_CLASSES_ROOT\<entry>\shell\open\command -> its Exec line, the first
//                                                  file or URL field code as
//                                                  "%1" in quotation marks
// Every other key is not found.
#include "platform/win_types.h"

struct HKEY__;
typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define KEY_QUERY_VALUE 0x0001
#define REG_SZ 1
#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0L
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2L
#endif
#define ERROR_INVALID_HANDLE 6L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MORE_DATA 234L

LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// Only the default value (name null or empty) exists, as REG_SZ with its
// terminating zero counted in the size.
LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                             LPDWORD lpcbData);
LONG WINAPI RegCloseKey(HKEY hKey);
