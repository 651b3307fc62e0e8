/*
 * Steps the ShowCursor display count one per call, stopping on the returned count or at the shared
 * cap.
 */
#include "launcher/cursor_steps.h"

#include "platform/cursor.h"

namespace {

constexpr int kMaxCalls = 101;

}  // namespace

void hide_cursor()
{
    for (int i = 0; i < kMaxCalls; ++i) {
        if (ShowCursor(FALSE) <= 0)
            return;
    }
}

void show_cursor()
{
    for (int i = 0; i < kMaxCalls; ++i) {
        if (ShowCursor(TRUE) >= 0)
            return;
    }
}
