// The Application log: events are recorded, in order.
#include "tests/support/fake_platform/state.h"

using namespace fake::internal;

namespace platform {

void writeEvent(const char* source, EventKind kind, std::uint32_t id, const char* text) {
    record(fake::CallKind::ReportEvent, orEmpty(source), id);
    live().events.push_back({orEmpty(source), kind, id, orEmpty(text)});
}

}  // namespace platform

namespace fake {

const std::vector<Event>& events() { return live().events; }

}  // namespace fake
