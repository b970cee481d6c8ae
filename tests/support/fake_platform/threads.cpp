// Threads and semaphores of the host, for the run's workers. The double's
// calls that workers make take lockCalls(), so its machine sees one call at
// a time; a semaphore is waited on outside every call.
#include "tests/support/fake_platform/state.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct Semaphore {
    std::mutex guard;
    std::condition_variable changed;
    std::uint32_t count;
    std::uint32_t maximum;
};

}  // namespace

namespace platform {

ThreadHandle startThread(void (*body)(void*), void* argument) {
    if (fake::internal::live().threadsRefused) return nullptr;
    return new std::thread(body, argument);
}

void joinThread(ThreadHandle thread) {
    if (thread == nullptr) return;
    auto* running = static_cast<std::thread*>(thread);
    running->join();
    delete running;
}

SemaphoreHandle createSemaphore(std::uint32_t initialCount, std::uint32_t maximumCount) {
    if (initialCount > maximumCount) return nullptr;
    return new Semaphore{{}, {}, initialCount, maximumCount};
}

void signalSemaphore(SemaphoreHandle semaphore) {
    auto* counted = static_cast<Semaphore*>(semaphore);
    {
        std::lock_guard<std::mutex> lock(counted->guard);
        if (counted->count == counted->maximum) return;  // Windows refuses to pass its maximum
        ++counted->count;
    }
    counted->changed.notify_one();
}

void waitSemaphore(SemaphoreHandle semaphore) {
    auto* counted = static_cast<Semaphore*>(semaphore);
    std::unique_lock<std::mutex> lock(counted->guard);
    counted->changed.wait(lock, [counted] { return counted->count > 0; });
    --counted->count;
}

void closeSemaphore(SemaphoreHandle semaphore) { delete static_cast<Semaphore*>(semaphore); }

}  // namespace platform

namespace fake {

void refuseThreads(bool refused) { internal::live().threadsRefused = refused; }

}  // namespace fake
