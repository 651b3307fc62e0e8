#pragma once
// What the launcher keeps for the length of the process.
#include "launcher/switches.h"
#include "platform/win_types.h"

struct ScreenSize {
    const char* m_sText;
    int m_iWidth;
    int m_iHeight;
};

// The setup dialog's size list, in list order.
constexpr int SIZE_COUNT = 9;
constexpr int DEFAULT_SIZE_INDEX = 3;
extern const ScreenSize SIZE_TABLE[SIZE_COUNT];

// Divides the load-progress count into percent.
constexpr int PROGRESS_DIVISOR = 155;

struct LauncherState {
    RunMode m_eRunMode = RunMode::NORMAL;
    // Stored by the setup dialog's "run".
    BYTE m_bFullscreen = 0;
    int m_iSizeIndex = DEFAULT_SIZE_INDEX;
    // The progress thread; the handle is null while none runs.
    DWORD m_uProgressThreadId = 0;
    HANDLE m_hProgressThread = nullptr;
    int m_iProgressCounter = 0;
    // The capability test's hidden window; each null when absent.
    HINSTANCE m_hTestInstance = nullptr;
    HWND m_hTestWindow = nullptr;
    HDC m_hTestDC = nullptr;
    HGLRC m_hTestRC = nullptr;
};

LauncherState& launcher_state();
