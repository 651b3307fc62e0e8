// The player's run over the real OpenGL device: its window, its clear and
// the quit message its window posts on ESC and on a close request.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>

#include "device_test_support.h"
#include "platform/display_modes.h"
#include "platform/test_input.h"
#include "player/document/file_list.h"
#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/sdk/active_range.h"
#include "tests/player/runtime/main_loop_fakes.h"

using namespace device_test;

namespace {

constexpr char DEVICE_CLASS[] = "VestrandOpenGLDevice";
constexpr int kTicksPerSecond = 4096;  // tempo 120, beats 8

// What the effect saw; it outlives the effect, which the run releases.
struct FrameRecordC {
    // Called with the window on the first frame, it returns whether its input was sent. It may be
    // empty; the effect then just looks.
    std::function<bool(HWND)> m_fnOnFirstFrame;
    bool m_bSent = false;
    int m_iFrames = 0;
    HWND m_hWnd = nullptr;
    int m_iWidth = 0;
    int m_iHeight = 0;
    // Red, green and blue of two opposite corners and the centre, in that order.
    std::vector<std::vector<int>> m_aCorners;
};

// Looks at the device in the frames the player draws.
class WindowEffectC : public FakeEffectC {
public:
    explicit WindowEffectC(FrameRecordC* record) : m_pRecord(record) {}
    // Counts each call but inspects the window on the first one alone. If no OpenGL driver is
    // registered, the record keeps its null window and m_bSent stays false, which the quit test
    // then reports.
    void do_frame(int, DeviceRegistryC* devices, TickClockC*) override
    {
        FrameRecordC& r = *m_pRecord;
        ++r.m_iFrames;
        if (r.m_iFrames != 1)
            return;
        auto* driver =
            dynamic_cast<OpenGLDriverC*>(devices->get_by_super_class(SUPER_CLASS_GRAPHICS_DRIVER));
        if (!driver)
            return;
        r.m_hWnd = driver->get_hwnd();
        RECT client{};
        GetClientRect(r.m_hWnd, &client);
        r.m_iWidth = client.right;
        r.m_iHeight = client.bottom;
        std::vector<unsigned char> pixels = read_back(r.m_iWidth, r.m_iHeight);
        for (auto [x, y] : {std::pair{0, 0}, {r.m_iWidth - 1, r.m_iHeight - 1}, {r.m_iWidth / 2, r.m_iHeight / 2}}) {
            const unsigned char* p = pixel_at(pixels, r.m_iWidth, x, y);
            r.m_aCorners.push_back({p[0], p[1], p[2]});
        }
        // Sending comes last, so the size and pixels are on record before the input can end the
        // run.
        if (r.m_fnOnFirstFrame)
            r.m_bSent = r.m_fnOnFirstFrame(r.m_hWnd);
    }

private:
    FrameRecordC* m_pRecord;
};

// One layer with one effect over the whole scene.
void add_effect(SceneC* scene, FrameRecordC* record)
{
    LayerC* layer = LayerC::create_layer(scene);
    layer->get_active_range()->add_key(0);
    // Far behind the longest scene here, 60 * 4096 = 245760 ticks, so the range doesn't end the
    // effect before the scene does.
    layer->get_active_range()->add_key(1 << 30);
    // The effect just borrows the record, which therefore has to live until run_player() has
    // returned.
    auto* effect = new WindowEffectC(record);
    effect->set_name("window");
    effect->get_active_range()->add_key(0);
    effect->get_active_range()->add_key(1 << 30);
    layer->insert_effect(effect);
    scene->add_layer(layer);
}

struct QuitCase {
    const char* name;
    std::function<bool(HWND)> send;
    // Whether the loop ends on what was sent, long before the scene's end.
    bool quits;
};

// GoogleTest finds this by overload and prints the name instead of the raw bytes of the case.
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class PlayerWindow : public ::testing::TestWithParam<QuitCase> {
protected:
    void SetUp() override { fake_log().clear(); }
};

// Runs the player with an effect that sends input on its first frame, then tells from the elapsed
// time whether that input ended the loop.
TEST_P(PlayerWindow, QuitMessageOfTheWindowEndsTheRun)
{
    const QuitCase& c = GetParam();
    LoopPlayerC player;
    // Quitting runs end within a second; the others at the scene's end.
    const int seconds = c.quits ? 60 : 1;
    player.scene()->set_settings(320, 240, seconds * kTicksPerSecond, 120, 8, 4);
    player.scene()->set_clear_color(ColorC(1.0f, 0.5f, 0.0f, 1.0f));
    FrameRecordC record;
    record.m_fnOnFirstFrame = c.send;
    add_effect(player.scene(), &record);
    player.get_device_registry()->add_device(new OpenGLDriverC());

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(player.run_player(), 0);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    // Without this, a run whose effect got no frame would pass the colour loop below on an empty
    // list.
    ASSERT_TRUE(record.m_bSent);
    ASSERT_NE(record.m_hWnd, nullptr);
    // The scene's clear colour over the whole 320 x 240 window.
    EXPECT_EQ(record.m_iWidth, 320);
    EXPECT_EQ(record.m_iHeight, 240);
    for (const std::vector<int>& p : record.m_aCorners) {
        EXPECT_EQ(p[0], 255);
        // 0.5 * 255 is 127.5, which may be stored as 127 or 128.
        EXPECT_NEAR(p[1], 128, 1);
        EXPECT_EQ(p[2], 0);
    }
    if (c.quits) {
        // A 60 second scene that ends in under 20 can't have reached its own end, and the wide
        // margin leaves room for a slow start.
        EXPECT_LT(elapsed, std::chrono::seconds(20));
    } else {
        // The one second scene must run out; 10 ms are allowed for timer rounding.
        EXPECT_GE(elapsed, std::chrono::milliseconds(990));
    }
    // Teardown: window, its context and the main context are gone.
    EXPECT_FALSE(IsWindow(record.m_hWnd));
    EXPECT_EQ(FindWindowA(DEVICE_CLASS, nullptr), nullptr);
    EXPECT_EQ(OpenGLDriverC::get_main_gl_context(), nullptr);
    EXPECT_EQ(player.get_device_registry(), nullptr);
    EXPECT_EQ(player.get_scene(), nullptr);
}

// The Q key is the control: it is pressed the same way as Escape but must leave the run to its
// natural end. The names returned by the last lambda become test suffixes, so they have to be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Input, PlayerWindow,
    ::testing::Values(QuitCase{"Escape", [](HWND h) { return platform::test_press_key(h, VK_ESCAPE); }, true},
                      QuitCase{"CloseRequest", [](HWND h) { return platform::test_send_close_request(h); }, true},
                      QuitCase{"OtherKey", [](HWND h) { return platform::test_press_key(h, 'Q'); }, false}),
    [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

TEST(PlayerWindowRun, LengthZeroMakesTheWindowDrawsNothingAndTearsDown)
{
    fake_log().clear();
    DebugCapture debug;
    LoopPlayerC player;
    player.scene()->set_settings(320, 240, 0, 120, 8, 4);
    FrameRecordC record;
    add_effect(player.scene(), &record);
    player.get_device_registry()->add_device(new OpenGLDriverC());

    ASSERT_EQ(player.run_player(), 0);

    // A scene of length 0 still brings the device up and down again and counts as a success, but
    // no frame reaches the effect.
    EXPECT_EQ(record.m_iFrames, 0);
    EXPECT_NE(debug.text().find("Device Create\n"), std::string::npos);
    EXPECT_NE(debug.text().find("Device Destroy\n"), std::string::npos);
    EXPECT_EQ(FindWindowA(DEVICE_CLASS, nullptr), nullptr);
    EXPECT_EQ(OpenGLDriverC::get_main_gl_context(), nullptr);
    EXPECT_EQ(player.get_scene(), nullptr);
}

TEST(PlayerWindowRun, FullscreenWithoutAFittingModeRunsNothingAndLeavesNoWindow)
{
    fake_log().clear();
    // Only 16-bit modes beyond mode 0 against a 32-bit desktop.
    std::vector<platform::DisplayMode> modes = {{1280, 1024, 32, 60}, {800, 600, 16, 60}, {1024, 768, 16, 60}};
    // 800 x 600 is in the list with 16 bits per pixel, so the wanted size alone isn't enough for a
    // fit. The modes have to be set before the run looks for one.
    platform::set_test_display_modes(modes.data(), modes.size(), 0);
    LoopPlayerC player(1);
    player.scene()->set_settings(800, 600, kTicksPerSecond, 120, 8, 4);
    FrameRecordC record;
    add_effect(player.scene(), &record);
    player.get_device_registry()->add_device(new OpenGLDriverC());

    ::testing::internal::CaptureStderr();
    const int result = player.run_player();
    const std::string boxes = ::testing::internal::GetCapturedStderr();
    // Removed before the checks, so that the made-up modes don't last into later tests.
    platform::clear_test_display_modes();

    EXPECT_EQ(result, -1);
    // Two messages are expected: the missing mode and the failed start of the device that follows
    // from it.
    EXPECT_NE(boxes.find("Error!: Could not find proper display settigs for fullscreen display."), std::string::npos)
        << boxes;
    EXPECT_NE(boxes.find("Error: Could not initialise graphics device (init fullscreen)."), std::string::npos)
        << boxes;
    EXPECT_EQ(record.m_iFrames, 0);
    EXPECT_EQ(FindWindowA(DEVICE_CLASS, nullptr), nullptr);
    EXPECT_EQ(OpenGLDriverC::get_main_gl_context(), nullptr);
}

}  // namespace
