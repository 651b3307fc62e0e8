#pragma once
// Threads. A thread made by CreateThread has its message queue before it
// runs, so messages posted to its id right after creation are kept. When it
// ends, its windows are destroyed and its queue goes away.
#include "platform/kernel_handle.h"

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

#define CREATE_SUSPENDED 0x00000004
#define STILL_ACTIVE 259

// The handle is waitable (signalled when the thread has ended) and must be
// closed with CloseHandle; the thread runs on after its handle is closed.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, size_t dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    DWORD* lpThreadId);
// Starts a thread made with CREATE_SUSPENDED; returns the previous suspend
// count (1), 0 for a running thread, (DWORD)-1 for a bad handle.
DWORD ResumeThread(HANDLE hThread);
// STILL_ACTIVE while running, then the routine's result.
BOOL GetExitCodeThread(HANDLE hThread, DWORD* lpExitCode);
// Ids are never 0 and never reused within the process.
DWORD GetCurrentThreadId();
