// Work on a list side by side: each index exactly once, never by more
// workers than asked, and once an index fails, every earlier index has been
// worked on and no later one is begun by a worker that saw the failure.
#include "apply/files/side_by_side.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include "tests/support/fake_platform.h"

namespace {

TEST(SideBySideTest, EachIndexIsWorkedOnOnceByNoMoreWorkersThanAsked) {
    const struct {
        std::size_t count;
        std::uint32_t workers;
        bool threads;
        std::uint32_t mostWorkers;
    } cases[] = {
        {0, 4, true, 0}, {1, 4, true, 1}, {3, 8, true, 3}, {200, 1, true, 1}, {200, 4, true, 4}, {200, 4, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " items, " + std::to_string(c.workers) + " workers" +
                     (c.threads ? "" : ", no thread to be had"));
        fake::reset();
        fake::refuseThreads(!c.threads);
        std::vector<std::atomic<int>> taken(c.count);
        std::mutex guard;
        std::set<std::uint32_t> workers;
        workSideBySide(c.count, c.workers, [&](std::size_t index, std::uint32_t worker) {
            ++taken[index];
            std::lock_guard<std::mutex> lock(guard);
            workers.insert(worker);
            return true;
        });
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(taken[i].load(), 1) << i;
        EXPECT_LE(workers.size(), c.mostWorkers);
        for (const std::uint32_t worker : workers) EXPECT_LT(worker, std::max<std::uint32_t>(c.mostWorkers, 1));
    }
}

TEST(SideBySideTest, AFailureStopsTheTakingOfLaterIndicesButNotOfEarlierOnes) {
    constexpr std::size_t COUNT = 500;
    for (const std::uint32_t workers : {1u, 4u}) {
        for (const std::size_t failing : {std::size_t{0}, std::size_t{7}, COUNT - 1}) {
            for (const bool throws : {false, true}) {
                SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(failing) +
                             (throws ? " throws" : " fails"));
                fake::reset();
                std::vector<std::atomic<int>> taken(COUNT);
                workSideBySide(COUNT, workers, [&](std::size_t index, std::uint32_t) {
                    ++taken[index];
                    if (index == failing && throws) throw std::runtime_error("failed");
                    return index != failing;
                });
                for (std::size_t i = 0; i <= failing; ++i) EXPECT_EQ(taken[i].load(), 1) << i;
                int later = 0;
                for (std::size_t i = failing + 1; i < COUNT; ++i) {
                    EXPECT_LE(taken[i].load(), 1) << i;
                    later += taken[i].load();
                }
                // Side by side, the others may take more before they see the
                // failure: that costs time, never an outcome.
                if (workers == 1) {
                    EXPECT_EQ(later, 0);
                }
            }
        }
    }
}

}  // namespace
