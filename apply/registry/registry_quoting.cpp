#include "apply/registry/registry_quotes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "apply/registry/registry_plan.h"
#include "apply/stages.h"
#include "platform/platform.h"
#include "platform/scoped_handles.h"
#include "trail/run_log.h"

namespace {

constexpr std::uint32_t VALUE_BUFFER_SIZE = 1024;
constexpr char QUOTE = '"';

bool isText(std::uint32_t type) { return type == platform::VALUE_SZ || type == platform::VALUE_EXPAND_SZ; }

// `text` wrapped in double quotes where one is missing, with its NUL, in
// `result`; empty when nothing needs adding. False when the result would not
// fit the value's buffer, rather than write a shortened value.
bool quoted(const std::string& text, std::string& result) {
    result.clear();
    if (text.empty()) return true;
    const bool opening = text.front() != QUOTE;
    const bool closing = text.back() != QUOTE;
    if (!opening && !closing) return true;
    result = (opening ? std::string(1, QUOTE) : std::string()) + text;
    if (closing) result += QUOTE;
    if (result.size() + 1 > VALUE_BUFFER_SIZE) return false;
    result += '\0';
    return true;
}

// The value's data as it stands into `read`, its key left open in `key`;
// false when it cannot be read.
bool readValue(const RegistryEntry& entry, platform::RegistryRoot root, platform::ScopedRegistryKey& key,
               JournalValue& read) {
    key = platform::ScopedRegistryKey(platform::openRegistryKey(root, entry.subKey));
    if (!key) return false;
    unsigned char value[VALUE_BUFFER_SIZE] = {};
    std::uint32_t type = 0;
    std::uint32_t size = sizeof value;
    if (!platform::queryRegistryValue(key.get(), entry.valueName, &type, value, &size)) return false;
    const std::size_t bytesRead = size < sizeof value ? size : sizeof value;
    read = {root, entry.subKey, entry.valueName, type, std::string(reinterpret_cast<const char*>(value), bytesRead)};
    return true;
}

// Only text is quoted; any other value is left as it is (empty `form`).
// Registry strings need not end with a NUL: the returned size bounds the
// text. False when the quoted text would not fit.
bool quotedForm(const JournalValue& value, std::string& form) {
    form.clear();
    if (!isText(value.type)) return true;
    const std::size_t nul = value.former.find('\0');
    return quoted(value.former.substr(0, nul), form);
}

// Sets the value back to `former` unless it holds that already: a value the
// run never got to write is not written, so that a key that refuses writes
// does not keep a run from being undone.
bool setBack(const JournalValue& former) {
    platform::ScopedRegistryKey key(platform::openRegistryKey(former.root, former.subKey.c_str()));
    if (!key) return false;
    unsigned char value[VALUE_BUFFER_SIZE] = {};
    std::uint32_t type = 0;
    std::uint32_t size = sizeof value;
    if (platform::queryRegistryValue(key.get(), former.valueName.c_str(), &type, value, &size) &&
        type == former.type && std::string(reinterpret_cast<const char*>(value), size) == former.former) {
        return true;
    }
    const bool set = platform::setRegistryValue(key.get(), former.valueName.c_str(), former.type,
                                                reinterpret_cast<const unsigned char*>(former.former.data()),
                                                static_cast<std::uint32_t>(former.former.size()));
    logRegistry(set ? "set back" : "not set back", former.valueName.c_str());
    return set;
}

// 30 naming the value, as the run log and the message name it.
Failure notQuoted(const RegistryEntry& entry, ResultCode code) {
    char name[FAILED_REGISTRY_VALUE_SIZE];
    nameRegistryValue(entry, name, sizeof name);
    logRegistry("not quoted", name);
    return {code, Named::RegistryValue, name};
}

}  // namespace

QuotePlan planQuotes(const PatchContext& context) {
    QuotePlan plan{RESULT_OK, {}};
    for (const RegistryEntry& entry : context.registries) {
        const RegistryPlan step = planRegistryEntry(entry);
        if (step.step == RegistryStep::Skip) continue;
        platform::ScopedRegistryKey key;
        JournalValue former;
        std::string text;
        if (step.step != RegistryStep::Quote || !readValue(entry, step.root, key, former) ||
            !quotedForm(former, text)) {
            plan.result = notQuoted(entry, RESULT_REGISTRY_FAILED);
            plan.quotes.clear();
            return plan;
        }
        if (text.empty()) {
            logRegistry(isText(former.type) ? "unchanged (quoted already)" : "unchanged (not text)", entry.valueName);
            continue;
        }
        plan.quotes.push_back({&entry, std::move(former), std::move(text), std::move(key)});
    }
    return plan;
}

Failure applyQuotes(const std::vector<PlannedQuote>& quotes) {
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        const PlannedQuote& quote = quotes[i];
        if (!platform::setRegistryValue(quote.key.get(), quote.former.valueName.c_str(), quote.former.type,
                                        reinterpret_cast<const unsigned char*>(quote.quoted.data()),
                                        static_cast<std::uint32_t>(quote.quoted.size()))) {
            Failure failure = notQuoted(*quotes[i].entry, RESULT_REGISTRY_FAILED);
            std::vector<JournalValue> written;
            for (std::size_t j = 0; j < i; ++j) written.push_back(quotes[j].former);
            restoreValues(written);
            return failure;
        }
        logRegistry("quoted", quote.former.valueName.c_str());
        platform::stopPoint("registry");
    }
    return RESULT_OK;
}

bool restoreValues(const std::vector<JournalValue>& values) {
    bool all = true;
    // Last first: a value listed twice ends as it was before the first write.
    for (auto value = values.rbegin(); value != values.rend(); ++value) {
        all = setBack(*value) && all;
    }
    return all;
}

Failure quoteRegistryValues(const PatchContext& context) {
    try {
        const QuotePlan plan = planQuotes(context);
        return plan.result != RESULT_OK ? plan.result : applyQuotes(plan.quotes);
    } catch (...) {
        return RESULT_UNEXPECTED;
    }
}
