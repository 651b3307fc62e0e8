// The driver's information dialog, driven by real key events and a close
// request while the driver's thread runs the modal loop.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "device/opengl/opengl_info_dialog.h"
#include "device_test_support.h"
#include "platform/dialogs.h"
#include "platform/test_input.h"
#include "platform/threads.h"
#include "platform/window_enable.h"

using namespace device_test;

namespace {

std::string gl_string(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// What the helper thread saw of the open dialog.
struct Seen {
    bool m_bFound = false;
    std::string m_sText;
    bool m_bOwnerDisabled = false;
    bool m_bTimedOut = false;
};

HWND wait_for_dialog(int ms)
{
    DWORD start = GetTickCount();
    while (static_cast<int>(GetTickCount() - start) < ms) {
        HWND dialog = FindWindowA(WC_DIALOG, "OpenGL Device Driver");
        if (dialog && IsWindowVisible(dialog))
            return dialog;
        Sleep(5);
    }
    return nullptr;
}

// Runs configure on this thread while another finds the dialog, reads its
// text and ends it with `finish`. The modal loop is told to quit when the
// dialog never appears, so a failure cannot hang the test.
bool configure_with(OpenGLDriverC* driver, const std::function<void(HWND)>& finish, Seen* seen)
{
    DWORD own_thread = GetCurrentThreadId();
    HWND owner = driver->get_hwnd();
    std::thread helper([&] {
        HWND dialog = wait_for_dialog(5000);
        if (!dialog) {
            seen->m_bTimedOut = true;
            PostThreadMessageA(own_thread, WM_QUIT, 0, 0);
            return;
        }
        seen->m_bFound = true;
        HWND text = GetDlgItem(dialog, IDC_OPENGL_INFO_TEXT);
        LRESULT length = text ? SendMessageA(text, WM_GETTEXTLENGTH, 0, 0) : 0;
        std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
        GetDlgItemTextA(dialog, IDC_OPENGL_INFO_TEXT, buffer.data(), static_cast<int>(buffer.size()));
        seen->m_sText = buffer.data();
        seen->m_bOwnerDisabled = owner && !IsWindowEnabled(owner);
        finish(dialog);
    });
    bool result = driver->configure();
    helper.join();
    // A quit posted by the helper must not reach later tests.
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    return result;
}

void press(HWND dialog, WORD vk)
{
    platform::test_send_key(dialog, vk, true);
    // The press may already have ended the dialog.
    platform::test_send_key(dialog, vk, false);
}

struct EndCase {
    const char* name;
    std::function<void(HWND)> finish;
    bool result;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class DriverConfigure : public ::testing::TestWithParam<EndCase> {};

TEST_P(DriverConfigure, ShowsTheContextAndAnswersByTheButton)
{
    DriverPtr driver = windowed_driver(64, 48);
    ASSERT_TRUE(driver);
    driver->activate();
    const std::string vendor = gl_string(GL_VENDOR);
    const std::string renderer = gl_string(GL_RENDERER);
    const std::string version = gl_string(GL_VERSION);
    ASSERT_FALSE(vendor.empty());

    Seen seen;
    bool result = configure_with(driver.get(), GetParam().finish, &seen);
    ASSERT_FALSE(seen.m_bTimedOut) << "the dialog never appeared";
    EXPECT_EQ(result, GetParam().result);

    const std::string head = "VENDOR:\r\n" + vendor + "\r\n\r\nRENDERER:\r\n" + renderer + "\r\n\r\nVERSION:\r\n" +
                             version + "\r\n\r\nEXTENSIONS:\r\n";
    ASSERT_EQ(seen.m_sText.rfind(head, 0), 0u) << seen.m_sText.substr(0, 200);
    EXPECT_EQ(seen.m_sText, OpenGLDriverC::info_text());
    EXPECT_NE(seen.m_sText.find("\r\nGL_ARB_multitexture\r\n"), std::string::npos);
    EXPECT_TRUE(seen.m_bOwnerDisabled);
    // The dialog is gone and the device window takes input again.
    EXPECT_EQ(FindWindowA(WC_DIALOG, "OpenGL Device Driver"), nullptr);
    EXPECT_TRUE(IsWindowEnabled(driver->get_hwnd()));
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, DriverConfigure,
    ::testing::Values(EndCase{"EnterIsOk", [](HWND d) { press(d, VK_RETURN); }, true},
                      EndCase{"EscapeIsCancel", [](HWND d) { press(d, VK_ESCAPE); }, false},
                      EndCase{"CloseIsCancel", [](HWND d) { platform::test_send_close_request(d); }, false},
                      EndCase{"CancelButton", [](HWND d) { press(d, VK_TAB); press(d, VK_RETURN); }, false}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
