// Threads and semaphores of the Win32 API. A thread's body and argument
// travel in a small record the new thread frees, so that nothing is shared
// with the caller once it has started.
#include <windows.h>

#include <new>

#include "platform/platform.h"

namespace {

struct ThreadStart {
    void (*body)(void*);
    void* argument;
};

DWORD WINAPI runThread(void* parameter) {
    const ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    start.body(start.argument);
    return 0;
}

// The workers copy through blocks on the heap and call no deep recursion:
// a small stack keeps a 32-bit process's address space for the data.
constexpr SIZE_T WORKER_STACK = 256u << 10;

}  // namespace

namespace platform {

ThreadHandle startThread(void (*body)(void*), void* argument) {
    ThreadStart* start = new (std::nothrow) ThreadStart{body, argument};
    if (start == nullptr) return nullptr;
    HANDLE thread = CreateThread(nullptr, WORKER_STACK, runThread, start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) delete start;
    return thread;
}

void joinThread(ThreadHandle thread) {
    if (thread == nullptr) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

SemaphoreHandle createSemaphore(std::uint32_t initialCount, std::uint32_t maximumCount) {
    return CreateSemaphoreA(nullptr, static_cast<LONG>(initialCount), static_cast<LONG>(maximumCount), nullptr);
}

void signalSemaphore(SemaphoreHandle semaphore) { ReleaseSemaphore(semaphore, 1, nullptr); }

void waitSemaphore(SemaphoreHandle semaphore) { WaitForSingleObject(semaphore, INFINITE); }

void closeSemaphore(SemaphoreHandle semaphore) {
    if (semaphore != nullptr) CloseHandle(semaphore);
}

}  // namespace platform
