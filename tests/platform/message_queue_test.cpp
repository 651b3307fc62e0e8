/*
 * Exercises a thread's message queue and the thread calls around it: posting, fetching, peeking,
 * quitting, turning keys into characters, and starting, suspending and waiting for threads. Worker
 * threads run a GetMessageA loop and return the quit message's wParam, which the test reads back
 * as the exit code once the wait has succeeded. The tests that post to their own thread share one
 * queue, so they take out what they put in; a leftover message would turn up in the next test.
 */
#include "platform/message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/kernel_handle.h"
#include "platform/perf_counter.h"
#include "platform/threads.h"
#include "platform_test_support.h"

namespace {

struct Received {
    std::vector<UINT> messages;
    std::vector<WPARAM> params;
};

// Starts late on purpose, then collects thread messages until WM_QUIT.
DWORD WINAPI late_collector(LPVOID param) {
    auto* r = static_cast<Received*>(param);
    // The delay gives the creator time to post before this thread makes its first queue call, so
    // the messages have to be held for a thread that has not used its queue yet.
    Sleep(50);
    MSG m;
    BOOL got;
    // GetMessageA returns 0 for WM_QUIT and -1 for an error, and BOOL is a signed int, so the
    // comparison with zero ends the loop in both cases.
    while ((got = GetMessageA(&m, nullptr, 0, 0)) > 0) {
        r->messages.push_back(m.message);
        r->params.push_back(m.wParam);
    }
    // The value 1000 marks an error, so it cannot be mistaken for the quit code 7 the test
    // expects.
    return got == 0 ? static_cast<DWORD>(m.wParam) : 1000;
}

TEST(MessageQueue, MessagesPostedBeforeTheThreadRunsAreKept) {
    Received r;
    DWORD tid = 0;
    // The thread writes into r on this stack without a lock. That holds because r is read only
    // after the wait below has seen the thread end.
    HANDLE h = CreateThread(nullptr, 0, late_collector, &r, 0, &tid);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(tid, 0u);
    ASSERT_TRUE(PostThreadMessageA(tid, WM_USER + 1, 34, 0));
    ASSERT_TRUE(PostThreadMessageA(tid, WM_QUIT, 7, 0));
    ASSERT_EQ(WaitForSingleObject(h, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 7u);
    // Two messages were posted, but WM_QUIT ends the loop before it is recorded, so one remains.
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(r.params[0], 34u);
    EXPECT_TRUE(CloseHandle(h));
    // A handle that is already closed has to be refused.
    EXPECT_FALSE(CloseHandle(h));
    // The ended thread has no queue any more.
    EXPECT_FALSE(PostThreadMessageA(tid, WM_USER, 0, 0));
}

TEST(MessageQueue, PostingToAnUnknownThreadFails) { EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0u, WM_USER, 0, 0)); }

TEST(MessageQueue, QuitRequestComesAfterPostedMessages) {
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, 0, 0));
    // The quit request is a state of the queue rather than an entry in it: the message posted
    // after it still comes out first, so the order is WM_USER + 1, WM_USER + 2, then WM_QUIT with
    // 3.
    PostQuitMessage(3);
    // With a null window the message goes to the calling thread's own queue.
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 2, 0, 0));
    MSG m;
    ASSERT_GT(GetMessageA(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    ASSERT_GT(GetMessageA(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
    // The quit request is handed out once; after that the queue is empty.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, PeekWithoutRemovingLeavesTheMessage) {
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 5, 1, 2));
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 5));
    EXPECT_EQ(m.lParam, 2);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, RangeFilterSkipsButKeepsOtherMessages) {
    PostMessageA(nullptr, WM_USER + 1, 0, 0);
    PostMessageA(nullptr, WM_USER + 9, 0, 0);
    MSG m;
    // The older WM_USER + 1 lies below the range 5 to 10 and is passed over, so the later WM_USER
    // + 9 comes out first.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 5, WM_USER + 10, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 9));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER + 5, WM_USER + 10, PM_REMOVE));
    // A range of 0 to 0 means no filter, which brings back the message skipped above.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
}

TEST(MessageQueue, TranslateMessagePutsTheCharacterNext) {
    struct Case {
        WPARAM vk;
        WPARAM character;
    };
    // The letter key is expected to give the lower case character, as no shift key is down.
    const Case cases[] = {{VK_ESCAPE, 27}, {VK_RETURN, 13}, {VK_BACK, 8}, {'Q', 'q'}, {'7', '7'}};
    for (const Case& c : cases) {
        // This marker is queued before the translation. WM_CHAR coming out ahead of it shows that
        // the character goes to the front of the queue, not to its end.
        PostMessageA(nullptr, WM_USER + 3, 0, 0);
        MSG key{};
        key.message = WM_KEYDOWN;
        key.wParam = c.vk;
        key.lParam = 1;
        EXPECT_TRUE(TranslateMessage(&key));
        MSG m;
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_CHAR));
        EXPECT_EQ(m.wParam, c.character) << "vk " << c.vk;
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 3));
    }
    MSG arrow{};
    arrow.message = WM_KEYDOWN;
    arrow.wParam = VK_LEFT;
    // An arrow key has no character, so the call reports false and queues nothing.
    EXPECT_FALSE(TranslateMessage(&arrow));
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

DWORD WINAPI count_until_quit(LPVOID param) {
    // The counter is atomic because the test reads it while this thread still exists.
    auto* count = static_cast<std::atomic<int>*>(param);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        ++*count;
    }
    return static_cast<DWORD>(m.wParam);
}

TEST(Threads, SuspendedThreadWaitsForResume) {
    std::atomic<int> count{0};
    DWORD tid = 0;
    HANDLE h = CreateThread(nullptr, 0, count_until_quit, &count, CREATE_SUSPENDED, &tid);
    ASSERT_NE(h, nullptr);
    PostThreadMessageA(tid, WM_USER, 0, 0);
    // The thread has a message waiting but must not run, so the wait has to use up its 50 ms.
    EXPECT_EQ(WaitForSingleObject(h, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(count.load(), 0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    // ResumeThread returns the suspend count from before the call, which is 1 for a thread created
    // suspended.
    EXPECT_EQ(ResumeThread(h), 1u);
    PostThreadMessageA(tid, WM_QUIT, 9, 0);
    ASSERT_EQ(WaitForSingleObject(h, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    // The message posted during the suspension is counted; WM_QUIT ends the loop uncounted.
    EXPECT_EQ(count.load(), 1);
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 9u);
    CloseHandle(h);
}

TEST(Threads, IdsAreDistinctAndWaitOnBadHandleFails) {
    DWORD me = GetCurrentThreadId();
    DWORD other = 0;
    HANDLE h = CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD { *static_cast<DWORD*>(p) = GetCurrentThreadId(); return 0; }, &other, 0,
        nullptr);
    ASSERT_NE(h, nullptr);
    // The thread writes its id into a local variable of this test, so the wait has to come before
    // the read.
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, me);
    EXPECT_EQ(GetCurrentThreadId(), me);
    // The handle was closed above, so the wait must report failure, not a timeout.
    EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_FAILED));
}

}  // namespace
