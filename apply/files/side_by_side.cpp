#include "apply/files/side_by_side.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/platform.h"

namespace {

struct Shared {
    std::size_t count;
    const std::function<bool(std::size_t, std::uint32_t)>& work;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
};

void takeItems(Shared& shared, std::uint32_t worker) {
    while (!shared.stopped.load()) {
        const std::size_t index = shared.next.fetch_add(1);
        if (index >= shared.count) return;
        bool done = false;
        try {
            done = shared.work(index, worker);
        } catch (...) {
            done = false;
        }
        if (!done) shared.stopped.store(true);
    }
}

struct Worker {
    Shared* shared;
    std::uint32_t number;
};

void runWorker(void* argument) {
    const Worker& worker = *static_cast<Worker*>(argument);
    takeItems(*worker.shared, worker.number);
}

}  // namespace

void workSideBySide(std::size_t count, std::uint32_t workers,
                    const std::function<bool(std::size_t index, std::uint32_t worker)>& work) {
    Shared shared{count, work};
    // More threads than items would only wait.
    const std::uint32_t extra =
        workers > 1 && count > 1 ? static_cast<std::uint32_t>(std::min<std::size_t>(workers, count)) - 1 : 0;
    std::vector<Worker> others(extra);
    std::vector<platform::ThreadHandle> threads;
    threads.reserve(extra);  // no allocation may fail once a thread runs
    for (std::uint32_t i = 0; i < extra; ++i) {
        others[i] = Worker{&shared, i + 1};
        const platform::ThreadHandle thread = platform::startThread(runWorker, &others[i]);
        if (thread == nullptr) break;
        threads.push_back(thread);
    }
    takeItems(shared, 0);
    for (const platform::ThreadHandle thread : threads) platform::joinThread(thread);
}
