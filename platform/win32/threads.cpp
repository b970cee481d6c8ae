// Threads and semaphores over the Win32 API. A thread's body and argument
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

// A counting semaphore of the process's own, over a slim lock and a
// condition variable: where a kernel semaphore costs a call into the system
// at every wait and signal (under Wine a round trip to its server), these
// stay in the process unless a thread must sleep.
struct Semaphore {
    SRWLOCK lock;
    CONDITION_VARIABLE changed;
    std::uint32_t count;
    std::uint32_t maximum;
};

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
    if (initialCount > maximumCount) return nullptr;
    Semaphore* semaphore = new (std::nothrow) Semaphore;
    if (semaphore == nullptr) return nullptr;
    InitializeSRWLock(&semaphore->lock);
    InitializeConditionVariable(&semaphore->changed);
    semaphore->count = initialCount;
    semaphore->maximum = maximumCount;
    return semaphore;
}

void signalSemaphore(SemaphoreHandle semaphore) {
    auto* counted = static_cast<Semaphore*>(semaphore);
    AcquireSRWLockExclusive(&counted->lock);
    const bool raised = counted->count < counted->maximum;
    if (raised) ++counted->count;
    ReleaseSRWLockExclusive(&counted->lock);
    if (raised) WakeConditionVariable(&counted->changed);
}

void waitSemaphore(SemaphoreHandle semaphore) {
    auto* counted = static_cast<Semaphore*>(semaphore);
    AcquireSRWLockExclusive(&counted->lock);
    while (counted->count == 0) SleepConditionVariableSRW(&counted->changed, &counted->lock, INFINITE, 0);
    --counted->count;
    ReleaseSRWLockExclusive(&counted->lock);
}

void closeSemaphore(SemaphoreHandle semaphore) { delete static_cast<Semaphore*>(semaphore); }

}  // namespace platform
