#pragma once
// Per-thread message queues and the calls that post, send, take and
// dispatch messages.
//
// Every thread has one queue, made at its first call here, at
// GetCurrentThreadId, at window creation, or by CreateThread before the new
// thread runs. A queue holds, in the order they are taken: messages sent
// from other threads (handled inside GetMessage/PeekMessage, never returned),
// posted and input messages in arrival order, the quit request of
// PostQuitMessage, and WM_PAINT for windows that need painting.
#include "platform/win_messages.h"

// Posts to the thread's queue; FALSE when no thread of that id has one.
BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
// Posts to the queue of the window's thread; a null window posts a thread
// message to the calling thread. FALSE for a window that does not exist.
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Calls the window procedure and returns its result; for a window of another
// thread, waits until that thread handles it in its GetMessage/PeekMessage
// (0 when the window or thread goes away first).
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Waits for a message. Filter: a null window takes every message of the
// thread, (HWND)-1 only thread messages, a window only its own and its
// descendants' messages (never the quit request). Range min..max, 0..0 for
// all; WM_QUIT passes any range. Returns 0 for WM_QUIT (its wParam is the
// exit code), -1 for a filter window that does not exist, else nonzero.
BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// As GetMessage without waiting; TRUE when a message was found. PM_REMOVE
// takes it out (WM_PAINT stays until the window is validated).
BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// WM_KEYDOWN/WM_SYSKEYDOWN of a key with a character: puts WM_CHAR (or
// WM_SYSCHAR) with that character next in the queue and returns TRUE.
// ESC gives 27, Enter 13, Backspace 8, Tab 9.
BOOL TranslateMessage(const MSG* lpMsg);
// Calls the procedure of the message's window; 0 for thread messages.
LRESULT DispatchMessageA(const MSG* lpMsg);
// Asks the calling thread's loop to end: WM_QUIT with the exit code comes
// after every posted message.
void PostQuitMessage(int nExitCode);
// Waits until the calling thread's queue has something to take.
BOOL WaitMessage();

inline BOOL PostThreadMessage(DWORD t, UINT m, WPARAM w, LPARAM l) { return PostThreadMessageA(t, m, w, l); }
inline BOOL PostMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return PostMessageA(h, m, w, l); }
inline LRESULT SendMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return SendMessageA(h, m, w, l); }
inline BOOL GetMessage(LPMSG msg, HWND h, UINT lo, UINT hi) { return GetMessageA(msg, h, lo, hi); }
inline BOOL PeekMessage(LPMSG msg, HWND h, UINT lo, UINT hi, UINT rm) { return PeekMessageA(msg, h, lo, hi, rm); }
inline LRESULT DispatchMessage(const MSG* msg) { return DispatchMessageA(msg); }
