/*
 * Runs threads behind waitable kernel handles. CreateThread builds the ThreadObject and the
 * message queue on the calling thread, then starts a detached thread in run_thread, which adopts
 * the queue, waits until resumed, calls the routine and cleans up before it marks the object
 * ended. The running thread holds its own reference to the object, so closing the handle does not
 * disturb it.
 */
#include "platform/threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/kernel_handle_internal.h"
#include "platform/message_queue_internal.h"
#include "platform/state_internal.h"
#include "platform/threads_internal.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

// 0 means no id given yet; allocate_thread_id starts above it.
thread_local DWORD t_thread_id = 0;

class ThreadObject : public KernelObject {
public:
    // The ended flag is never cleared, so every later wait succeeds at once. A wait of 0
    // milliseconds just polls.
    DWORD wait(DWORD milliseconds) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto ended = [this] { return m_bEnded; };
        if (milliseconds == INFINITE) {
            m_cv.wait(lock, ended);
            return WAIT_OBJECT_0;
        }
        return m_cv.wait_for(lock, std::chrono::milliseconds(milliseconds), ended) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

    void end(DWORD code) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_uExitCode = code;
        m_bEnded = true;
        m_cv.notify_all();
    }

    DWORD exit_code() {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A routine that itself returns 259 looks like a running thread here; waiting on the
        // handle tells the two apart.
        return m_bEnded ? m_uExitCode : STILL_ACTIVE;
    }

    // Returns the previous suspend count.
    DWORD resume() {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The suspend count is a flag, so it is 0 or 1 and a single resume is enough.
        DWORD previous = m_bSuspended ? 1 : 0;
        m_bSuspended = false;
        m_cv.notify_all();
        return previous;
    }

    void wait_until_resumed() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_bSuspended; });
    }

    // CreateThread sets these two without the lock, before the thread starts. Afterwards the id
    // does not change, and the flag is touched only under m_mutex.
    DWORD m_uId = 0;
    bool m_bSuspended = false;

private:
    std::mutex m_mutex;
    // Serves both the wait for the end and the wait for the resume, so each waiter checks its own
    // condition again after a wake-up.
    std::condition_variable m_cv;
    bool m_bEnded = false;
    DWORD m_uExitCode = 0;
};

void run_thread(std::shared_ptr<ThreadObject> self, std::shared_ptr<ThreadQueue> queue,
                LPTHREAD_START_ROUTINE routine, LPVOID parameter) {
    adopt_queue(std::move(queue), self->m_uId);
    self->wait_until_resumed();
    DWORD code = routine(parameter);
    // The thread's windows go with it.
    for (HWND hwnd : top_level_windows_of(self->m_uId)) {
        DestroyWindow(hwnd);
    }
    retire_current_queue();
    // Signalled last, so whoever waits on the handle finds the windows destroyed and the queue
    // retired.
    self->end(code);
}

}  // namespace

DWORD allocate_thread_id() {
    static std::atomic<DWORD> next{1000};
    // fetch_add returns the old value, so the first id is 1004, the next 1008.
    return next.fetch_add(4) + 4;
}

DWORD current_thread_id() {
    if (t_thread_id == 0) {
        t_thread_id = allocate_thread_id();
    }
    return t_thread_id;
}

void set_current_thread_id(DWORD tid) { t_thread_id = tid; }

}  // namespace platform

using namespace platform;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, DWORD* lpThreadId) {
    if (!lpStartAddress) {
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    object->m_uId = allocate_thread_id();
    object->m_bSuspended = (dwCreationFlags & CREATE_SUSPENDED) != 0;
    std::shared_ptr<ThreadQueue> queue = create_queue(object->m_uId);
    try {
        std::thread(run_thread, object, queue, lpStartAddress, lpParameter).detach();
    } catch (const std::system_error&) {
        // No thread came to adopt the queue, so it has to be removed here.
        discard_queue(object->m_uId);
        return nullptr;
    }
    if (lpThreadId) {
        *lpThreadId = object->m_uId;
    }
    // The thread may already have ended by now; the object keeps its ended state and exit code, so
    // the new handle still reports them.
    return register_kernel_object(object);
}

DWORD ResumeThread(HANDLE hThread) {
    // The cast gives null for a handle to another kind of kernel object, which is then refused as
    // a bad handle.
    auto object = std::dynamic_pointer_cast<ThreadObject>(find_kernel_object(hThread));
    if (!object) {
        return static_cast<DWORD>(-1);
    }
    return object->resume();
}

BOOL GetExitCodeThread(HANDLE hThread, DWORD* lpExitCode) {
    auto object = std::dynamic_pointer_cast<ThreadObject>(find_kernel_object(hThread));
    if (!object || !lpExitCode) {
        return FALSE;
    }
    *lpExitCode = object->exit_code();
    return TRUE;
}

DWORD GetCurrentThreadId() { return current_queue()->tid; }
