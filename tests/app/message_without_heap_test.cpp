// The last-resort message (exit 99) is formatted after something unexpected,
// perhaps an exhausted heap: formatting must not allocate. Every allocation of
// this test program goes through the operator new below, which fails while
// a test forbids it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "app/message_format.h"
#include "tests/support/cp932.h"
#include "tests/support/fake_platform.h"

// Sanitizers bring their own operator new: the test stands down under them.
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_WATCHED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define HEAP_WATCHED 0
#endif
#endif
#ifndef HEAP_WATCHED
#define HEAP_WATCHED 1
#endif

namespace {
bool heapForbidden = false;
int refusedAllocations = 0;
}  // namespace

#if HEAP_WATCHED
void* operator new(std::size_t size) {
    if (heapForbidden) {
        ++refusedAllocations;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#endif

namespace {

TEST(MessageWithoutHeapTest, FormattingAllocatesNothingWhetherOrNotTheTextIsCut) {
    if (!HEAP_WATCHED) GTEST_SKIP() << "allocations are not watched under a sanitizer";
    fake::reset();
    fake::setUiLanguage(1041);
    const std::string japanese = toCp932("予期しないエラーが発生しました。%sを終了します。");
    const std::string shortName = toCp932("製品");
    const std::string longName(400, 'n');
    const std::string longJapanese = [] {
        std::string text;
        for (int i = 0; i < 200; ++i) text += toCp932("表");
        return text;
    }();
    const struct {
        const char* label;
        const std::string* format;
        const std::string* argument;
        bool whole;
    } cases[] = {
        {"fits", &japanese, &shortName, true},
        {"cut in single-byte text", &japanese, &longName, false},
        {"cut in double-byte text", &japanese, &longJapanese, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        char buffer[MESSAGE_BUFFER_SIZE];
        refusedAllocations = 0;
        heapForbidden = true;
        bool whole = false;
        try {
            whole = formatMessage(buffer, sizeof buffer, c.format->c_str(), {c.argument->c_str()});
        } catch (const std::bad_alloc&) {
            buffer[0] = '\0';
        }
        heapForbidden = false;
        EXPECT_EQ(refusedAllocations, 0);
        EXPECT_EQ(whole, c.whole);
        const std::string text(buffer);
        EXPECT_LT(text.size(), sizeof buffer);
        EXPECT_EQ(text.compare(0, 10, c.format->substr(0, 10)), 0);
    }
}

}  // namespace
