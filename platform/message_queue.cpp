/*
 * Keeps one message queue for each thread in a table keyed by thread id and runs the calls that
 * post, send, take and dispatch. Posting adds a message under state_mutex() and then writes to the
 * queue's eventfd; take, behind GetMessageA, PeekMessageA and WaitMessage, clears that wake, pumps
 * X11 events, answers sent messages, and then looks for a posted message, the quit request and a
 * window to paint, in that order. A message sent to another thread is a shared SentMessage that
 * the sender waits on. Window procedures run here with state_mutex() released, so they can post
 * and send themselves.
 */
#include "platform/message_queue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>

#include "platform/message_queue_internal.h"
#include "platform/perf_counter.h"
#include "platform/state_internal.h"
#include "platform/threads_internal.h"
#include "platform/window_internal.h"
#include "platform/x11_events_internal.h"

namespace platform {
namespace {

// Callers hold state_mutex(). The map is allocated once and never destroyed, so a thread_local
// holder that is torn down late, at process exit, still finds a live table.
std::map<DWORD, std::shared_ptr<ThreadQueue>>& queues() {
    static auto* table = new std::map<DWORD, std::shared_ptr<ThreadQueue>>;
    return *table;
}

// Retires the queue when a thread that was not made by CreateThread ends.
struct QueueHolder {
    // Null until the first current_queue() or adopt_queue(), and null again after
    // retire_current_queue(), so a queue that was already retired is not retired twice.
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (queue) {
            retire_current_queue();
        }
    }
};
thread_local QueueHolder t_holder;

// Read and written without state_mutex(), hence atomic; make_msg copies them into each message it
// builds.
std::atomic<int> g_pointer_x{0};
std::atomic<int> g_pointer_y{0};

// The window test comes first, so WM_QUIT gets past the range but not past a window filter: it
// normally has no window, and a filter window rejects messages without one.
bool passes_filter(const MSG& m, HWND filter, UINT lo, UINT hi) {
    if (filter == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd) {
            return false;
        }
    } else if (filter) {
        if (!m.hwnd || !is_same_or_descendant(filter, m.hwnd)) {
            return false;
        }
    }
    if (m.message == WM_QUIT || (lo == 0 && hi == 0)) {
        return true;
    }
    return m.message >= lo && m.message <= hi;
}

// True for the two filters that name no window: null and -1. take uses it both to skip the window
// lookup and to decide whether the quit request may be returned.
bool thread_filter(HWND filter) { return !filter || filter == reinterpret_cast<HWND>(-1); }

// Time and pointer position are those of the call: for posted messages the moment of posting, for
// WM_QUIT and WM_PAINT made in take the moment they are taken.
MSG make_msg(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    m.time = message_time();
    m.pt = last_pointer_position();
    return m;
}

// Handles what other threads sent to this one.
void handle_sent(const std::shared_ptr<ThreadQueue>& q) {
    // One message per round, popped before its procedure runs, so a procedure that itself takes
    // messages does not meet the same one again. The lock covers only the pop: the procedure may
    // run long, post or send, and other threads must be able to reach this queue meanwhile.
    for (;;) {
        std::shared_ptr<SentMessage> s;
        {
            StateLock lock(state_mutex());
            if (q->sent.empty()) {
                return;
            }
            s = q->sent.front();
            q->sent.pop_front();
        }
        s->finish(call_window_procedure(s->hwnd, s->message, s->wparam, s->lparam));
    }
}

// Sleeps until another thread wakes the queue or the X11 socket has data. Without an X11
// connection only the eventfd can bring work, so the timeout is -1, no limit; with one, poll
// returns after 20 ms at the latest. The caller looks at everything again whatever the reason for
// the return.
void wait_for_wake(const std::shared_ptr<ThreadQueue>& q) {
    pollfd fds[2];
    fds[0] = {q->wake_fd, POLLIN, 0};
    int n = 1;
    int xfd = x11_connection_fd();
    if (xfd >= 0) {
        fds[1] = {xfd, POLLIN, 0};
        n = 2;
    }
    // Events that Xlib read during other calls never show on the socket:
    // look again now and then.
    poll(fds, n, xfd >= 0 ? 20 : -1);
}

// 1 found, 0 nothing, -1 bad filter window.
int take(MSG* out, HWND filter, UINT lo, UINT hi, UINT flags, bool wait) {
    if (!out) {
        return -1;
    }
    std::shared_ptr<ThreadQueue> q = current_queue();
    if (!thread_filter(filter) && !find_window(filter)) {
        return -1;
    }
    bool remove = (flags & PM_REMOVE) != 0;
    for (;;) {
        // Must come before the look at the queue. A message posted after this line leaves the
        // eventfd readable, so the poll below returns at once; clearing after the look would
        // swallow that wake and leave the message lying there.
        q->drain_wake();
        pump_x11_events();
        handle_sent(q);
        {
            StateLock lock(state_mutex());
            for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
                if (passes_filter(*it, filter, lo, hi)) {
                    *out = *it;
                    if (remove) {
                        q->posted.erase(it);
                    }
                    return 1;
                }
            }
            // The quit request is a flag, not a queued message, so it comes up only when no posted
            // message passes the filter, however early it was made. It ignores lo and hi. A peek
            // without PM_REMOVE leaves it set for the next call.
            if (q->quit && thread_filter(filter)) {
                *out = make_msg(nullptr, WM_QUIT, static_cast<WPARAM>(q->quit_code), 0);
                if (remove) {
                    q->quit = false;
                }
                return 1;
            }
            // WM_PAINT is made up on the spot when nothing else matches, and PM_REMOVE has nothing
            // to erase: the same window is reported again as long as window_needing_paint returns
            // it.
            if ((lo == 0 && hi == 0) || (WM_PAINT >= lo && WM_PAINT <= hi)) {
                if (HWND p = window_needing_paint(q->tid, filter)) {
                    *out = make_msg(p, WM_PAINT, 0, 0);
                    return 1;
                }
            }
        }
        if (!wait) {
            return 0;
        }
        wait_for_wake(q);
    }
}

}  // namespace

// Sets result and done under the message's own mutex, so a sender that sees done also sees the
// result.
void SentMessage::finish(LRESULT r) {
    std::lock_guard<std::mutex> lock(mutex);
    result = r;
    done = true;
    cv.notify_all();
}

ThreadQueue::ThreadQueue(DWORD id) : tid(id), wake_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ThreadQueue::~ThreadQueue() {
    if (wake_fd >= 0) {
        close(wake_fd);
    }
}

// The write adds 1 to the eventfd's counter and one read resets it to 0, so three wakes before a
// look cost the owner a single round. The descriptor does not block: drain_wake returns at once
// when nothing is pending.
void ThreadQueue::wake() {
    uint64_t one = 1;
    if (wake_fd >= 0) {
        ssize_t r = write(wake_fd, &one, sizeof one);
        (void)r;
    }
}

void ThreadQueue::drain_wake() {
    uint64_t value;
    if (wake_fd >= 0) {
        ssize_t r = read(wake_fd, &value, sizeof value);
        (void)r;
    }
}

// After the first call the thread's own holder answers without the lock. The table is searched
// before a queue is made because create_queue may have registered one under this id, perhaps with
// messages in it.
std::shared_ptr<ThreadQueue> current_queue() {
    if (t_holder.queue) {
        return t_holder.queue;
    }
    DWORD tid = current_thread_id();
    StateLock lock(state_mutex());
    auto& table = queues();
    auto it = table.find(tid);
    if (it == table.end()) {
        it = table.emplace(tid, std::make_shared<ThreadQueue>(tid)).first;
    }
    t_holder.queue = it->second;
    return t_holder.queue;
}

std::shared_ptr<ThreadQueue> find_queue(DWORD tid) {
    StateLock lock(state_mutex());
    auto it = queues().find(tid);
    return it == queues().end() ? nullptr : it->second;
}

std::shared_ptr<ThreadQueue> create_queue(DWORD tid) {
    auto q = std::make_shared<ThreadQueue>(tid);
    StateLock lock(state_mutex());
    queues()[tid] = q;
    return q;
}

// Runs on the new thread. Setting the id and the holder together makes current_queue() return the
// queue others have been posting to since create_queue.
void adopt_queue(std::shared_ptr<ThreadQueue> queue, DWORD tid) {
    set_current_thread_id(tid);
    t_holder.queue = std::move(queue);
}

void retire_current_queue() {
    std::shared_ptr<ThreadQueue> q = std::move(t_holder.queue);
    if (!q) {
        return;
    }
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
        StateLock lock(state_mutex());
        auto it = queues().find(q->tid);
        // Erases the entry only if it is still this queue; another queue registered under the same
        // id stays.
        if (it != queues().end() && it->second == q) {
            queues().erase(it);
        }
        pending.swap(q->sent);
        q->posted.clear();
    }
    // Done after state_mutex() is released, so it is never held together with a message's mutex.
    // Each waiting sender gets 0 instead of waiting for a thread that has ended.
    for (auto& s : pending) {
        s->finish(0);
    }
}

void discard_queue(DWORD tid) {
    StateLock lock(state_mutex());
    queues().erase(tid);
}

bool post_to_thread(DWORD tid, const MSG& msg, bool front) {
    std::shared_ptr<ThreadQueue> q;
    {
        StateLock lock(state_mutex());
        auto it = queues().find(tid);
        if (it == queues().end()) {
            return false;
        }
        q = it->second;
        if (front) {
            q->posted.push_front(msg);
        } else {
            q->posted.push_back(msg);
        }
    }
    // The local shared_ptr keeps the queue and its eventfd alive here even if the owner retires
    // the queue right after the unlock.
    q->wake();
    return true;
}

void forget_window_messages(HWND hwnd) {
    StateLock lock(state_mutex());
    for (auto& [tid, q] : queues()) {
        (void)tid;
        std::erase_if(q->posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    }
}

DWORD message_time() { return GetTickCount(); }

POINT last_pointer_position() { return POINT{g_pointer_x.load(), g_pointer_y.load()}; }

void set_last_pointer_position(int x, int y) {
    g_pointer_x.store(x);
    g_pointer_y.store(y);
}

}  // namespace platform

using namespace platform;

BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return post_to_thread(idThread, make_msg(nullptr, Msg, wParam, lParam)) ? TRUE : FALSE;
}

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!hWnd) {
        // Asking current_queue() for the id also makes the queue when this is the thread's first
        // call, so the post finds one.
        return post_to_thread(current_queue()->tid, make_msg(nullptr, Msg, wParam, lParam)) ? TRUE : FALSE;
    }
    DWORD tid = window_thread(hWnd);
    if (!tid) {
        return FALSE;
    }
    return post_to_thread(tid, make_msg(hWnd, Msg, wParam, lParam)) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    DWORD tid = window_thread(hWnd);
    if (!tid) {
        return 0;
    }
    std::shared_ptr<ThreadQueue> own = current_queue();
    // Within one thread the procedure is called directly, ahead of everything already queued.
    if (tid == own->tid) {
        return call_window_procedure(hWnd, Msg, wParam, lParam);
    }
    std::shared_ptr<ThreadQueue> target = find_queue(tid);
    if (!target) {
        return 0;
    }
    auto s = std::make_shared<SentMessage>();
    s->hwnd = hWnd;
    s->message = Msg;
    s->wparam = wParam;
    s->lparam = lParam;
    {
        StateLock lock(state_mutex());
        target->sent.push_back(s);
    }
    target->wake();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(s->mutex);
            // Waits in slices of 10 ms so the loop can get to the two checks below; finish() ends
            // a slice early.
            if (s->cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return s->done; })) {
                return s->result;
            }
        }
        // Meanwhile answer what others send to us, so two senders never
        // wait on each other for ever.
        handle_sent(own);
        // The target may have retired its queue before or after the push above. Once the table no
        // longer holds that same queue nobody will take the message from it, so this returns the
        // result if one arrived and 0 otherwise.
        if (find_queue(tid) != target) {
            std::lock_guard<std::mutex> lock(s->mutex);
            return s->done ? s->result : 0;
        }
    }
}

BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    int r = take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE, true);
    // A null lpMsg also ends here, so the read of lpMsg->message below has a valid pointer.
    if (r < 0) {
        return -1;
    }
    return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    return take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg, false) > 0 ? TRUE : FALSE;
}

namespace {

// A key's character when the key press did not say (messages made by hand).
WPARAM character_of_key(WPARAM vk) {
    switch (vk) {
        case VK_ESCAPE:
        case VK_RETURN:
        case VK_BACK:
        case VK_TAB:
        case VK_SPACE:
            return vk;
        default:
            break;
    }
    if (vk >= '0' && vk <= '9') {
        return vk;
    }
    if (vk >= 'A' && vk <= 'Z') {
        // Letters come out in lower case: 'A' is 65, and 65 - 65 + 97 gives 97, 'a'. No modifier
        // key is considered.
        return vk - 'A' + 'a';
    }
    return 0;
}

}  // namespace

BOOL TranslateMessage(const MSG* lpMsg) {
    if (!lpMsg) {
        return FALSE;
    }
    UINT m = lpMsg->message;
    if (m == WM_KEYUP || m == WM_SYSKEYUP) {
        return TRUE;
    }
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) {
        return FALSE;
    }
    // The top bit of lPrivate says the key press carries its own character in the low 16 bits:
    // 0x80000041 gives 0x41. With the bit set and those bits zero, the key has no character and
    // character_of_key is not asked.
    WPARAM ch = (lpMsg->lPrivate & 0x80000000u) ? (lpMsg->lPrivate & 0xFFFFu) : character_of_key(lpMsg->wParam);
    if (ch == 0) {
        return FALSE;
    }
    DWORD tid = lpMsg->hwnd ? window_thread(lpMsg->hwnd) : current_queue()->tid;
    if (!tid) {
        return FALSE;
    }
    MSG c = *lpMsg;
    c.message = (m == WM_KEYDOWN) ? WM_CHAR : WM_SYSCHAR;
    c.wParam = ch;
    c.lPrivate = 0;
    // The character comes before anything queued after the key.
    post_to_thread(tid, c, true);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* lpMsg) {
    if (!lpMsg || !lpMsg->hwnd) {
        return 0;
    }
    // A window procedure runs only on the thread that owns the window; a message for another
    // thread's window is dropped with 0.
    if (window_thread(lpMsg->hwnd) != current_queue()->tid) {
        return 0;
    }
    return call_window_procedure(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

void PostQuitMessage(int nExitCode) {
    std::shared_ptr<ThreadQueue> q = current_queue();
    {
        StateLock lock(state_mutex());
        // A second call before the request is taken only replaces the exit code; the loop still
        // sees one WM_QUIT.
        q->quit = true;
        q->quit_code = nExitCode;
    }
    q->wake();
}

BOOL WaitMessage() {
    MSG m;
    // PM_NOREMOVE leaves what was found in place, so the next GetMessageA or PeekMessageA can
    // return it.
    take(&m, nullptr, 0, 0, PM_NOREMOVE, true);
    return TRUE;
}
