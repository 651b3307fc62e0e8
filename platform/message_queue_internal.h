#pragma once
// Internal to platform/: the per-thread queues behind message_queue.h.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/win_messages.h"

namespace platform {

// A message sent from another thread, waiting to be handled by the owner.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    LRESULT result = 0;
    bool done = false;
    std::mutex mutex;
    std::condition_variable cv;
    void finish(LRESULT r);
};

// Guarded by state_mutex().
struct ThreadQueue {
    explicit ThreadQueue(DWORD tid);
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // Wakes the owner if it is waiting; safe without the lock.
    void wake();
    // Clears a pending wake; the owner calls it before looking at the queue.
    void drain_wake();

    DWORD tid;
    std::deque<MSG> posted;
    bool quit = false;
    int quit_code = 0;
    std::deque<std::shared_ptr<SentMessage>> sent;
    int wake_fd = -1;
};

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> current_queue();
std::shared_ptr<ThreadQueue> find_queue(DWORD tid);
// For CreateThread: the queue of a thread that has not started yet, and its
// adoption by that thread once it runs.
std::shared_ptr<ThreadQueue> create_queue(DWORD tid);
void adopt_queue(std::shared_ptr<ThreadQueue> queue, DWORD tid);
// At the end of a thread: unregisters its queue and answers pending sends.
void retire_current_queue();
// Drops the queue made for a thread that could not be started.
void discard_queue(DWORD tid);

// Puts a message at the end (or the front) of a thread's queue.
bool post_to_thread(DWORD tid, const MSG& msg, bool front = false);
// Drops queued messages of a window that goes away.
void forget_window_messages(HWND hwnd);
// The time stamp of new messages, and the last known pointer position.
DWORD message_time();
POINT last_pointer_position();
void set_last_pointer_position(int x, int y);

}  // namespace platform
