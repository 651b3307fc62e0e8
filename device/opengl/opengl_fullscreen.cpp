// Fullscreen display modes of the device window and the way back.
#include "device/opengl/display_mode_search.h"
#include "device/opengl/opengl_driver.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace {

constexpr char NO_MODE_TEXT[] = "Could not find proper display settigs for fullscreen display.";
constexpr char CHANGE_FAILED_TEXT[] = "Cannot change to requested fullscreen display mode.";
constexpr char MODE_ERROR_CAPTION[] = "Error!";

void bring_forward(HWND hwnd)
{
    SetFocus(hwnd);
    BringWindowToTop(hwnd);
    SetForegroundWindow(hwnd);
    UpdateWindow(hwnd);
}

}  // namespace

void OpenGLDriverC::restore_display_mode()
{
    // The flag lets destroy call this unconditionally: the desktop's stored mode is set again only
    // after a change made here.
    if (m_bDisplayModeChanged) {
        ChangeDisplaySettingsA(nullptr, 0);
        m_bDisplayModeChanged = false;
    }
}

// Used by init_device for a window already created as a popup. No windowed state is saved, so
// set_windowed returns false after it.
bool OpenGLDriverC::enter_fullscreen_mode(int width, int height, int color_bits)
{
    // Zero asks for the desktop's own colour depth.
    if (color_bits == 0)
        color_bits = desktop_color_bits();
    DEVMODEA found;
    if (!find_display_mode(color_bits, width, height, &found)) {
        MessageBoxA(nullptr, NO_MODE_TEXT, MODE_ERROR_CAPTION, MB_OK);
        return false;
    }
    DEVMODEA wanted{};
    wanted.dmSize = sizeof wanted;
    // Only the fields named here are requested, so the refresh rate is left to Windows.
    wanted.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    wanted.dmBitsPerPel = found.dmBitsPerPel;
    wanted.dmPelsWidth = found.dmPelsWidth;
    wanted.dmPelsHeight = found.dmPelsHeight;
    if (ChangeDisplaySettingsA(&wanted, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
        MessageBoxA(nullptr, CHANGE_FAILED_TEXT, MODE_ERROR_CAPTION, MB_OK);
        return false;
    }
    m_bDisplayModeChanged = true;
    ShowWindow(m_hWnd, SW_SHOWMAXIMIZED);
    bring_forward(m_hWnd);
    // The mode found may be larger than the one asked for: the picture
    // follows the screen it is shown on.
    int mode_width = static_cast<int>(found.dmPelsWidth);
    int mode_height = static_cast<int>(found.dmPelsHeight);
    // set_size returns early when the viewport box is empty, so the dimension is recorded here
    // first and holds in that case too.
    m_pViewArea->set_dimension(0, 0, mode_width, mode_height);
    set_size(0, 0, mode_width, mode_height);
    return true;
}

bool OpenGLDriverC::set_fullscreen(int width, int height, int color_bits)
{
    if (!m_hWnd)
        return false;
    if (color_bits == 0)
        color_bits = desktop_color_bits();
    DEVMODEA found;
    if (!find_display_mode(color_bits, width, height, &found)) {
        MessageBoxA(nullptr, NO_MODE_TEXT, MODE_ERROR_CAPTION, MB_OK);
        return false;
    }
    // The window is touched only after the mode change succeeds, so each failure up to here leaves
    // it as it was.
    if (ChangeDisplaySettingsA(&found, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
        MessageBoxA(nullptr, CHANGE_FAILED_TEXT, MODE_ERROR_CAPTION, MB_OK);
        return false;
    }
    m_bDisplayModeChanged = true;
    // Saved before the window is moved, because the resulting WM_SIZE and the set_size below both
    // replace the layout.
    m_oSavedLayout = *m_pViewArea->get_layout();
    m_iSavedMode = m_iMode;
    m_iSavedStyle = GetWindowLongA(m_hWnd, GWL_STYLE);
    m_iSavedExStyle = GetWindowLongA(m_hWnd, GWL_EXSTYLE);
    m_hSavedParent = GetParent(m_hWnd);
    GetWindowRect(m_hWnd, &m_oSavedRect);
    m_bHasSavedWindow = true;
    // Set before the window calls below, so that set_size takes its non-child branch: it then fits
    // the layout to the viewport box and does not move the window itself.
    m_iMode = DEVICE_MODE_FULLSCREEN;
    SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    SetWindowLongA(m_hWnd, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    SetParent(m_hWnd, nullptr);
    ShowWindow(m_hWnd, SW_SHOW);
    int mode_width = static_cast<int>(found.dmPelsWidth);
    int mode_height = static_cast<int>(found.dmPelsHeight);
    MoveWindow(m_hWnd, 0, 0, mode_width, mode_height, TRUE);
    bring_forward(m_hWnd);
    set_size(0, 0, mode_width, mode_height);
    return true;
}

bool OpenGLDriverC::set_windowed()
{
    // Only a window that set_fullscreen took over has a state to go back to.
    if (!m_hWnd || !m_bHasSavedWindow)
        return false;
    // The desktop gets its own size back first, so the parent's client area and the saved
    // rectangle are applied at the normal resolution.
    restore_display_mode();
    m_bHasSavedWindow = false;
    // Restored before the moves below, so that a DEVICE_MODE_CHILD window ignores their WM_SIZE
    // again.
    m_iMode = m_iSavedMode;
    SetWindowLongA(m_hWnd, GWL_STYLE, m_iSavedStyle);
    SetWindowLongA(m_hWnd, GWL_EXSTYLE, m_iSavedExStyle);
    SetParent(m_hWnd, m_hSavedParent);
    RECT area{};
    if (m_hSavedParent) {
        GetClientRect(m_hSavedParent, &area);
        MoveWindow(m_hWnd, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    } else {
        // A top-level window has no parent to cover: back to where it was.
        MoveWindow(m_hWnd, m_oSavedRect.left, m_oSavedRect.top,
                   m_oSavedRect.right - m_oSavedRect.left, m_oSavedRect.bottom - m_oSavedRect.top,
                   TRUE);
        GetClientRect(m_hWnd, &area);
    }
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    // The order matters in child mode: with the dimension already at, say, 640 x 480, the set_size
    // below computes a growth of (640 - 640) * 0.5 = 0 and leaves the restored layout alone. In
    // the other modes set_size works the layout out anew from the viewport box.
    m_pViewArea->set_dimension(area.left, area.top, width, height);
    m_pViewArea->set_layout(m_oSavedLayout);
    ShowWindow(m_hWnd, SW_SHOW);
    UpdateWindow(m_hWnd);
    set_size(area.left, area.top, width, height);
    return true;
}
