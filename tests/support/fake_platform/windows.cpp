// Windows of other processes, found by class or title, and how they react
// to WM_QUIT.
#include "tests/support/fake_platform/state.h"

#include <algorithm>

using namespace fake::internal;

namespace {

platform::WindowRef findWindow(const std::string& name, bool byTitle) {
    record(fake::CallKind::FindWindow, name, byTitle ? 1 : 0);
    for (const Window& window : live().windows) {
        if (sameName(byTitle ? window.window.title : window.window.className, name)) return window.ref;
    }
    return 0;
}

}  // namespace

namespace platform {

WindowRef findWindowByClass(const char* className) { return findWindow(orEmpty(className), false); }

WindowRef findWindowByTitle(const char* title) { return findWindow(orEmpty(title), true); }

void postQuitMessage(WindowRef window) {
    std::vector<Window>& windows = live().windows;
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [window](const Window& candidate) { return candidate.ref == window; });
    record(fake::CallKind::PostQuit, found != windows.end() ? found->window.title : "",
           static_cast<std::uint32_t>(window));
    if (found == windows.end() || found->quitPosted) return;
    found->quitPosted = true;
    if (found->window.closesAfterSleeps == 0) {
        windows.erase(found);
    } else if (found->window.closesAfterSleeps > 0) {
        found->sleepsLeft = found->window.closesAfterSleeps;
    }
}

}  // namespace platform

namespace fake {

void addWindow(const FakeWindow& window) {
    State& state = live();
    state.windows.push_back({window, state.nextWindowRef++});
}

int windowCount() { return static_cast<int>(live().windows.size()); }

}  // namespace fake
