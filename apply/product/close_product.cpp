#include "apply/stages.h"

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "package/products.h"

namespace {

constexpr int MAX_POLLS = 10;
constexpr std::uint32_t POLL_INTERVAL_MS = 1000;
// A window that is gone may belong to a process still shutting down and
// holding its files: give it time before they are replaced.
constexpr std::uint32_t SETTLE_MS = 3000;

platform::WindowRef findProductWindow(const char* windowName) {
    if (windowSearchFor(windowName) == WindowSearch::ByClass) return platform::findWindowByClass(windowName);
    return platform::findWindowByTitle(windowName);
}

ResultCode closeAll(const Product& product) {
    // Every window is handled even when an earlier one stays, so that as much
    // as possible of the product is closed before the user is told.
    // A single window's own code is passed on; of several, any failure reads
    // as the product still running.
    ResultCode result = RESULT_OK;
    int count = 0;
    for (const char* window : product.windows) {
        if (window == nullptr) continue;
        ++count;
        const ResultCode closed = closeProductWindow(window);
        if (result == RESULT_OK) result = closed;
    }
    return (result != RESULT_OK && count > 1) ? RESULT_PRODUCT_RUNNING : result;
}

}  // namespace

ResultCode closeProductWindow(const char* windowName) {
    try {
        const platform::WindowRef window = findProductWindow(windowName);
        if (window != 0) {
            platform::postQuitMessage(window);
            for (int poll = 0; poll < MAX_POLLS; ++poll) {
                platform::sleepMilliseconds(POLL_INTERVAL_MS);
                if (findProductWindow(windowName) == 0) break;
            }
        }
        if (findProductWindow(windowName) != 0) return RESULT_PRODUCT_RUNNING;
        platform::sleepMilliseconds(SETTLE_MS);
        return RESULT_OK;
    } catch (...) {
        return RESULT_UNEXPECTED;
    }
}

ResultCode closeProduct(const PatchContext& context) {
    try {
        const Product* product = findProduct(context.target[0]);
        return product != nullptr ? closeAll(*product) : RESULT_OK;
    } catch (...) {
        return RESULT_UNEXPECTED;
    }
}
