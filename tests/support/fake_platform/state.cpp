// The test double's state for one test: starting afresh, the record of
// calls, the text rules its names follow.
#include "tests/support/fake_platform/state.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "platform/windows_text_rules.h"

namespace fs = std::filesystem;
using namespace fake::internal;

namespace {

State current;

// Removes the last test's folder when the test program ends.
struct RootRemover {
    ~RootRemover() {
        std::error_code ignored;
        if (!current.root.empty()) fs::remove_all(current.root, ignored);
    }
} rootRemover;

}  // namespace

namespace fake::internal {

State& live() {
    if (current.root.empty()) throw std::logic_error("fake::reset() must be called before the test double is used");
    return current;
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
    const fs::path previous = current.root;
    current = State{};  // closes every handle the last test left open
    std::error_code ignored;
    if (!previous.empty()) fs::remove_all(previous, ignored);

    std::string pattern = (fs::temp_directory_path() / "fake_platform.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create the double's temporary folder");
    current.root = pattern;
    makeDirectory("C:\\package");
    makeDirectory(DEFAULT_WINDOWS_DIRECTORY);
}

const std::filesystem::path& root() { return live().root; }

const std::vector<Call>& calls() { return live().calls; }

std::vector<std::uint32_t> sleeps() {
    std::vector<std::uint32_t> milliseconds;
    for (const Call& call : live().calls) {
        if (call.kind == CallKind::Sleep) milliseconds.push_back(call.number);
    }
    return milliseconds;
}

int countCalls(CallKind kind) {
    return static_cast<int>(std::count_if(live().calls.begin(), live().calls.end(),
                                          [kind](const Call& call) { return call.kind == kind; }));
}

}  // namespace fake
