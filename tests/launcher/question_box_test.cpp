#include "launcher/question_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/kernel_handle.h"
#include "platform/perf_counter.h"
#include "platform/test_input.h"
#include "platform/threads.h"
#include "platform/window.h"

namespace {

struct AnswerC {
    std::vector<WORD> keys;
    bool found = false;
};

// Finds the box by its caption and presses the keys in it.
DWORD WINAPI press_in_box(LPVOID param)
{
    auto* answer = static_cast<AnswerC*>(param);
    HWND box = nullptr;
    for (int i = 0; i < 500 && !box; ++i) {
        box = FindWindowA(platform::kMessageBoxClass, "Question");
        if (!box)
            Sleep(10);
    }
    if (!box)
        return 1;
    answer->found = true;
    for (WORD key : answer->keys)
        platform::test_press_key(box, key);
    return 0;
}

TEST(QuestionBox, AsksYesOrNoUnderItsCaption)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(question_box("Play again?"), IDYES);  // boxes answer their default here
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Question: Play again?\n");
}

// Each button pressed through the box window: Yes (the default), No after
// moving the focus, and Escape, which a box without Cancel ignores.
TEST(QuestionBox, AnswersTheButtonPressed)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    setenv("DUSK_NONINTERACTIVE", "0", 1);
    struct Case {
        std::vector<WORD> keys;
        int answer;
    };
    const Case cases[] = {
        {{VK_RETURN}, IDYES},
        {{VK_TAB, VK_RETURN}, IDNO},
        {{VK_TAB, VK_SPACE}, IDNO},
        {{VK_ESCAPE, VK_RETURN}, IDYES},
    };
    for (const Case& c : cases) {
        AnswerC answer{c.keys};
        HANDLE thread = CreateThread(nullptr, 0, press_in_box, &answer, 0, nullptr);
        testing::internal::CaptureStderr();
        const int result = question_box("Play again?");
        testing::internal::GetCapturedStderr();
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        EXPECT_TRUE(answer.found);
        EXPECT_EQ(result, c.answer);
    }
    setenv("DUSK_NONINTERACTIVE", "1", 1);
}

}  // namespace
