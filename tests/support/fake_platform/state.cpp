// The test double's state for one test: starting afresh, the record of
// calls, the text rules its names follow, and the check that a test closed
// every handle it opened.
#include "tests/support/fake_platform/state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "package/windows_text_rules.h"

using namespace fake::internal;

namespace {

State current;

// A handle still open fails the running test, naming what was left open,
// and is then closed, so that it is reported once.
void closeLeftOpen(const char* when) {
    std::set<std::string> left;
    for (const auto& [handle, file] : current.openFiles) left.insert("file " + file->key);
    for (const auto& [handle, key] : current.openKeys) left.insert("registry key " + key->name);
    for (const auto& [handle, key] : current.heldFolders) left.insert("folder " + *key);
    for (const auto& [handle, key] : current.openLogs) left.insert("log " + *key);
    if (!left.empty()) {
        std::string list;
        for (const std::string& item : left) list += "\n  " + item;
        ADD_FAILURE() << when << ", handles of the test double are still open:" << list;
    }
    current.openFiles.clear();
    current.openKeys.clear();
    current.heldFolders.clear();
    current.openLogs.clear();
}

// Checks at the end of every test too, not only at the next reset(): a test
// run alone (as ctest runs them) has no next reset().
class OpenHandleCheck : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (current.started) closeLeftOpen("At the end of the test");
    }
};

const bool openHandleCheckInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new OpenHandleCheck);
    return true;
}();

}  // namespace

namespace fake::internal {

State& live() {
    if (!current.started) throw std::logic_error("fake::reset() must be called before the test double is used");
    return current;
}

std::unique_lock<std::recursive_mutex> lockCalls() {
    static std::recursive_mutex calls;
    return std::unique_lock<std::recursive_mutex>(calls);
}

void record(fake::CallKind kind, const std::string& argument, std::uint32_t number) {
    live().calls.push_back({kind, argument, number});
}

bool japanese() { return current.uiLanguage == JAPANESE; }

std::size_t characterLength(const std::string& text, std::size_t at) {
    return windows_text::characterLength(text, at, japanese());
}

std::string folded(const std::string& text) {
    std::string result = text;
    for (std::size_t at = 0; at < result.size();) {
        const std::size_t length = characterLength(result, at);
        if (length == 1 && result[at] >= 'A' && result[at] <= 'Z') result[at] = static_cast<char>(result[at] + 32);
        at += length;
    }
    return result;
}

bool sameName(const std::string& a, const std::string& b) { return folded(a) == folded(b); }

std::string orEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace fake::internal

namespace fake {

void reset() {
    if (current.started) closeLeftOpen("At fake::reset()");
    removeFaultLayers();
    current = State{};
    current.started = true;
    makeDirectory("C:\\package");
    makeDirectory(DEFAULT_WINDOWS_DIRECTORY);
}

namespace {

// Nodes that share no data with `nodes`: what the one keeps, the other's
// handles cannot change.
Nodes copied(const Nodes& nodes) {
    Nodes copy = nodes;
    for (auto& [key, node] : copy) node.data = std::make_shared<NodeData>(*node.data);
    return copy;
}

}  // namespace

struct MachineImage {
    Nodes nodes;
    std::map<std::string, RegistryKeyState> registry;
};

// Every write made so far is in the nodes already: nothing is buffered.
std::shared_ptr<const MachineImage> imageOfMachine() {
    State& state = live();
    auto image = std::make_shared<MachineImage>();
    image->nodes = copied(state.nodes);
    image->registry = state.registry;
    return image;
}

void restartFrom(const MachineImage& image) {
    State& state = live();
    state.openFiles.clear();
    state.openKeys.clear();
    state.heldFolders.clear();
    state.nodes = copied(image.nodes);
    state.registry = image.registry;
    state.mutexOwned = false;  // a killed process's mutex is let go
    state.heldOpen.clear();
    removeFaultLayers();
    state.hooksBefore.clear();
    state.afterOpens.clear();
    state.stopPoints = nullptr;
    state.calls.clear();
    state.boxes.clear();
    state.events.clear();
}

const std::vector<Call>& calls() { return live().calls; }

std::vector<std::uint32_t> sleeps() {
    std::vector<std::uint32_t> milliseconds;
    for (const Call& call : live().calls) {
        if (call.kind == CallKind::Sleep) milliseconds.push_back(call.number);
    }
    return milliseconds;
}

int countCallsUnder(CallKind kind, const std::string& windowsFolder) {
    const std::string folder = requireKey(windowsFolder);
    return static_cast<int>(std::count_if(live().calls.begin(), live().calls.end(), [&](const Call& call) {
        return call.kind == kind && isBelow(call.argument, folder);
    }));
}

int countCalls(CallKind kind) {
    return static_cast<int>(std::count_if(live().calls.begin(), live().calls.end(),
                                          [kind](const Call& call) { return call.kind == kind; }));
}

namespace {

int countFor(const std::map<std::string, int>& counts, const std::string& windowsPath) {
    const auto found = counts.find(requireKey(windowsPath));
    return found != counts.end() ? found->second : 0;
}

}  // namespace

int attributeReads(const std::string& windowsPath) { return countFor(live().attributeReads, windowsPath); }
int writeProbes(const std::string& windowsPath) { return countFor(live().writeProbes, windowsPath); }
int folderListings(const std::string& windowsFolder) { return countFor(live().folderListings, windowsFolder); }
int readOpens(const std::string& windowsPath) { return countFor(live().readOpens, windowsPath); }

void afterOpen(const std::string& windowsPath, std::function<void()> action) {
    live().afterOpens[requireKey(windowsPath)] = std::move(action);
}

}  // namespace fake
