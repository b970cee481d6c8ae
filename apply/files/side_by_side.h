// A list's items worked on by a few threads side by side: each item once,
// taken in list order, so that a failing item stops the taking of later
// ones and every item before it has been worked on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Calls `work(index, worker)` for every index below `count` on up to
// `workers` threads: the caller's (worker 0) and as many more as can be
// had, each worker one at a time. Once a call returns false (or throws), no
// later index is taken. Every thread has ended when it returns.
void workSideBySide(std::size_t count, std::uint32_t workers,
                    const std::function<bool(std::size_t index, std::uint32_t worker)>& work);
