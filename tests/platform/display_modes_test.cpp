/*
 * Runs the display mode calls against an injected list of modes, and once against the modes the
 * server reports. The tests enumerate the list, search it as a caller would, and change modes,
 * then read the screen metrics to see whether a change took effect. The injected list is shared
 * state, so the fixture clears it after each test.
 */
#include "platform/display_modes.h"

#include <gtest/gtest.h>

#include "platform/device_caps.h"
#include "platform/system_metrics.h"
#include "platform/window.h"

namespace {

class DisplayModesTest : public ::testing::Test {
protected:
    // Without this, the test of the server's modes could see a list left by an earlier test.
    void TearDown() override { platform::clear_test_display_modes(); }
};

// The tests pass index 4 as the current mode, so the screen starts at 1280 by 1024. The only
// 16-bit mode is 640 by 480, which the depth checks rely on.
const platform::DisplayMode kModes[] = {
    {640, 480, 16, 60}, {640, 480, 32, 60}, {1024, 768, 32, 60}, {1024, 768, 32, 75}, {1280, 1024, 32, 60},
};

// The device's search: mode 0 starts the walk and is never taken.
bool find_mode(DWORD width, DWORD height, DWORD bits, DEVMODEA* found) {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(nullptr, 0, &mode);
    for (DWORD i = 1; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        // Takes the first fit in list order, not the smallest: the depth must match exactly, while
        // the size may be larger than asked.
        if (mode.dmBitsPerPel == bits && mode.dmPelsWidth >= width && mode.dmPelsHeight >= height) {
            *found = mode;
            return true;
        }
    }
    return false;
}

TEST_F(DisplayModesTest, InjectedListIsEnumeratedInOrder) {
    platform::set_test_display_modes(kModes, 5, 4);
    DEVMODEA mode{};
    for (DWORD i = 0; i < 5; ++i) {
        ASSERT_TRUE(EnumDisplaySettingsA(nullptr, i, &mode));
        EXPECT_EQ(mode.dmPelsWidth, kModes[i].width);
        EXPECT_EQ(mode.dmPelsHeight, kModes[i].height);
        EXPECT_EQ(mode.dmBitsPerPel, kModes[i].bits);
        EXPECT_EQ(mode.dmDisplayFrequency, kModes[i].frequency);
        EXPECT_EQ(mode.dmFields & (DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL),
                  static_cast<DWORD>(DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL));
    }
    // An index equal to the number of modes fails, which is what ends loops such as the one in
    // find_mode.
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 5, &mode));
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 1280u);
    EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY2", 0, &mode));
}

TEST_F(DisplayModesTest, SearchAndChangeFollowTheList) {
    platform::set_test_display_modes(kModes, 5, 4);
    DEVMODEA found{};
    // Index 1 is too small at 640 by 480, so index 2, 1024 by 768 at 60 Hz, is taken before its 75
    // Hz twin.
    ASSERT_TRUE(find_mode(800, 600, 32, &found));
    EXPECT_EQ(found.dmPelsWidth, 1024u);
    EXPECT_EQ(found.dmPelsHeight, 768u);
    EXPECT_FALSE(find_mode(1600, 1200, 32, &found));
    EXPECT_FALSE(find_mode(640, 480, 24, &found));

    DEVMODEA ask{};
    ask.dmSize = sizeof ask;
    ask.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    ask.dmPelsWidth = 1024;
    ask.dmPelsHeight = 768;
    ask.dmBitsPerPel = 32;
    // CDS_TEST only asks whether the mode would be accepted, so the width must still be 1280
    // afterwards.
    EXPECT_EQ(ChangeDisplaySettingsA(&ask, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    ASSERT_EQ(ChangeDisplaySettingsA(&ask, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    // Fetched after the change, so its capabilities have to describe the new mode.
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 768);

    ask.dmPelsWidth = 800;
    ask.dmPelsHeight = 600;
    // The change needs an exact mode: 800 by 600 is not rounded up to 1024 by 768 as find_mode
    // would do, and the refusal leaves the current mode alone.
    EXPECT_EQ(ChangeDisplaySettingsA(&ask, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    // Only the named fields count: bits alone keep the size.
    DEVMODEA bits_only{};
    bits_only.dmFields = DM_BITSPERPEL;
    bits_only.dmBitsPerPel = 16;
    // The size stays 1024 by 768, and the list has no 16-bit mode of that size.
    EXPECT_EQ(ChangeDisplaySettingsA(&bits_only, 0), DISP_CHANGE_BADMODE);

    // A null mode goes back to the one that was current at the start.
    ASSERT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
}

// The mode at index 0 would fit 800 by 600, but the search starts at 1, where 640 by 480 is too
// small.
TEST_F(DisplayModesTest, OnlyFittingModeAtIndexZeroIsNeverTaken) {
    const platform::DisplayMode only[] = {{1024, 768, 32, 60}, {640, 480, 32, 60}};
    platform::set_test_display_modes(only, 2, 0);
    DEVMODEA found{};
    EXPECT_FALSE(find_mode(800, 600, 32, &found));
}

TEST_F(DisplayModesTest, RefusedChangeLeavesTheMode) {
    platform::set_test_display_modes(kModes, 5, 4);
    // The mode asked for below is in the list and would otherwise be accepted, so the failure
    // comes from this forced result alone.
    platform::set_test_display_change_result(DISP_CHANGE_FAILED);
    DEVMODEA ask{};
    ask.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    ask.dmPelsWidth = 1024;
    ask.dmPelsHeight = 768;
    ask.dmBitsPerPel = 32;
    EXPECT_EQ(ChangeDisplaySettingsA(&ask, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
}

// No list is injected here, so sizes are compared with each other and not with fixed numbers.
TEST_F(DisplayModesTest, ServerModesIncludeTheCurrentOneAtTheDesktopDepth) {
    DEVMODEA current{};
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
    EXPECT_EQ(GetDeviceCaps(GetDC(nullptr), BITSPIXEL), static_cast<int>(current.dmBitsPerPel));
    EXPECT_EQ(current.dmBitsPerPel, 32u);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), static_cast<int>(current.dmPelsWidth));
    bool listed = false;
    DEVMODEA mode{};
    DWORD i = 0;
    for (; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        // Depth is left out of the match; only size and frequency have to agree with the current
        // mode.
        listed |= mode.dmPelsWidth == current.dmPelsWidth && mode.dmPelsHeight == current.dmPelsHeight &&
                  mode.dmDisplayFrequency == current.dmDisplayFrequency;
    }
    // After the loop, i is the number of modes, so this rejects an empty list.
    EXPECT_GT(i, 0u);
    EXPECT_TRUE(listed);
    // Changing to the mode in use succeeds and changes nothing.
    current.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    EXPECT_EQ(ChangeDisplaySettingsA(&current, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), static_cast<int>(current.dmPelsWidth));
}

}  // namespace
