#pragma once
// Shared by the device tests: a driver with a real window, taking messages
// the way the player's loop does, and reading pixels back.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/opengl/opengl_driver.h"
#include "platform/debug_output.h"
#include "platform/message_queue.h"
#include "platform/perf_counter.h"
#include "platform/window.h"

#include <GL/gl.h>

namespace device_test {

struct DriverDeleter {
    void operator()(OpenGLDriverC* driver) const { DataObjectI::release(driver); }
};
using DriverPtr = std::unique_ptr<OpenGLDriverC, DriverDeleter>;

// A driver in an ordinary window whose viewport and layout box are the
// document's (0, 0)-(width, height), as the player sets them.
inline DriverPtr windowed_driver(int width, int height)
{
    DriverPtr driver(new OpenGLDriverC());
    Box2fC box(Vec2fC(0, 0), Vec2fC(static_cast<float>(width), static_cast<float>(height)));
    driver->get_view_area()->set_layout(box);
    driver->get_view_area()->set_viewport(box);
    if (!driver->init_device(nullptr, nullptr, 123, DEVICE_MODE_WINDOW, width, height, 0, nullptr))
        return nullptr;
    return driver;
}

// Takes the window's messages (translated and dispatched) until one
// satisfies `match` or `ms` milliseconds pass.
inline bool pump_until(HWND hwnd, const std::function<bool(const MSG&)>& match, int ms = 3000)
{
    DWORD start = GetTickCount();
    while (static_cast<int>(GetTickCount() - start) < ms) {
        MSG m;
        if (PeekMessageA(&m, hwnd, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
            if (match(m))
                return true;
        } else {
            Sleep(1);
        }
    }
    return false;
}

inline void pump_for(HWND hwnd, int ms)
{
    pump_until(hwnd, [](const MSG&) { return false; }, ms);
}

// The back buffer as RGBA bytes, bottom row first.
inline std::vector<unsigned char> read_back(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

inline const unsigned char* pixel_at(const std::vector<unsigned char>& pixels, int width, int x, int y)
{
    return &pixels[(static_cast<size_t>(y) * width + x) * 4];
}

inline std::vector<int> gl_viewport()
{
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
}

// Collects the debugger output while it lives.
class DebugCapture {
public:
    DebugCapture() { dusk_set_debug_output_hook(&DebugCapture::hook, this); }
    ~DebugCapture() { dusk_set_debug_output_hook(nullptr, nullptr); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;
    const std::string& text() const { return m_sText; }

private:
    static void hook(const char* text, void* user)
    {
        static_cast<DebugCapture*>(user)->m_sText += text;
    }
    std::string m_sText;
};

}  // namespace device_test
