/*
 * Checks the count that ShowCursor moves and which cursors and icons can be loaded.
 */
#include "platform/cursor.h"

#include <gtest/gtest.h>

#include "platform/window.h"

namespace {

TEST(Cursor, DisplayCounterCountsBothWays) {
    // Read first, so the next checks hold from whatever count the test starts with.
    int base = platform::cursor_display_count();
    EXPECT_EQ(ShowCursor(FALSE), base - 1);
    EXPECT_EQ(ShowCursor(TRUE), base);
    EXPECT_EQ(ShowCursor(TRUE), base + 1);
    // The launcher's loops: hide until the count is below 0, show until it
    // is 0 or more again.
    int count = 0;
    // From a count of 1 this takes two calls, 0 and then -1. The limit of 101 ends the loop if the
    // count never gets there.
    for (int calls = 0; calls < 101 && (count = ShowCursor(FALSE)) >= 0; ++calls) {
    }
    EXPECT_EQ(count, -1);
    for (int calls = 0; calls < 101 && (count = ShowCursor(TRUE)) < 0; ++calls) {
    }
    EXPECT_EQ(count, 0);
}

TEST(Cursor, OnlySystemIdsLoad) {
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_NE(LoadIconA(nullptr, IDI_WINLOGO), nullptr);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, "custom"), nullptr);
    EXPECT_EQ(LoadIconA(reinterpret_cast<HINSTANCE>(1), IDI_APPLICATION), nullptr);
}

}  // namespace
