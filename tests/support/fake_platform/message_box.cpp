// Message boxes: recorded, answered from the scripted queue.
#include "tests/support/fake_platform/state.h"

using namespace fake::internal;

namespace platform {

bool windowStationVisible() { return live().windowStationVisible; }

int showMessageBox(const char* text, const char* caption, std::uint32_t flags) {
    State& state = live();
    record(fake::CallKind::MessageBox, orEmpty(text), flags);
    state.boxes.push_back({orEmpty(text), orEmpty(caption), flags});
    if (state.boxAnswers.empty()) return ANSWER_OK;
    const int answer = state.boxAnswers.front();
    state.boxAnswers.pop_front();
    return answer;
}

}  // namespace platform

namespace fake {

void setWindowStationVisible(bool visible) { live().windowStationVisible = visible; }

void queueBoxAnswer(int answer) { live().boxAnswers.push_back(answer); }

const std::vector<ShownBox>& shownBoxes() { return live().boxes; }

}  // namespace fake
