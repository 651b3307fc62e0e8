#pragma once
// The Win32 base types the rest of the system is written against. These are
// our own declarations; the values are facts of the interface.
#include <cstddef>
#include <cstdint>

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* HANDLE;

#define TRUE 1
#define FALSE 0
// GL headers define some of these too; either order of includes works.
#ifndef WINAPI
#define WINAPI
#endif
#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef APIENTRY
#define APIENTRY
#endif

// Opaque handles, distinct types as in Win32.
#define DUSK_DECLARE_HANDLE(name) struct name##__; typedef struct name##__* name
DUSK_DECLARE_HANDLE(HWND);
DUSK_DECLARE_HANDLE(HINSTANCE);
DUSK_DECLARE_HANDLE(HDC);
DUSK_DECLARE_HANDLE(HGLRC);
DUSK_DECLARE_HANDLE(HMENU);
DUSK_DECLARE_HANDLE(HICON);
DUSK_DECLARE_HANDLE(HCURSOR);
DUSK_DECLARE_HANDLE(HBRUSH);
DUSK_DECLARE_HANDLE(HFONT);
DUSK_DECLARE_HANDLE(HBITMAP);
DUSK_DECLARE_HANDLE(HRSRC);
DUSK_DECLARE_HANDLE(HGLOBAL_);
#undef DUSK_DECLARE_HANDLE
typedef HINSTANCE HMODULE;
typedef void* HGLOBAL;

typedef intptr_t(WINAPI* FARPROC)();

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define MAX_PATH 260

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINT {
    LONG x;
    LONG y;
};

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    int64_t QuadPart;
};
