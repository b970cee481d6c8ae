#include "trail/log_folder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "package/bounded_text.h"
#include "package/level_rules.h"
#include "package/products.h"

namespace {

constexpr char UNREAD_NAME[] = "Package-Unread";
constexpr char LOG_PATTERN[] = "*.log";
constexpr std::size_t WARNING_TAIL_SIZE = 800;

bool allOf(const char* begin, const char* end, int (*test)(int)) {
    if (begin == end) return false;
    for (const char* at = begin; at != end; ++at) {
        if (test(static_cast<unsigned char>(*at)) == 0) return false;
    }
    return true;
}

// The product part of a name: the stem of its installation record ("Tolva"),
// plain ASCII whatever the interface language.
bool productWord(const PatchContext& context, char* word, std::size_t size) {
    const Product* product = findProduct(context.target[0]);
    if (product == nullptr) return false;
    const char* dot = std::strchr(product->recordFile, '.');
    const std::size_t length = dot != nullptr ? static_cast<std::size_t>(dot - product->recordFile)
                                              : std::strlen(product->recordFile);
    if (length + 1 > size) return false;
    std::memcpy(word, product->recordFile, length);
    word[length] = '\0';
    return true;
}

// What the name is sorted by: its date, time and process, as numbers.
struct Stamped {
    std::string name;
    unsigned long date;
    unsigned long time;
    unsigned long process;
    unsigned long attempt;
};

bool parseName(const char* name, Stamped& stamped) {
    const char* parts[5] = {name};
    std::size_t count = 1;
    for (const char* at = name; *at != '\0'; ++at) {
        if (*at != '-') continue;
        if (count == 5) return false;
        parts[count++] = at + 1;
    }
    if (count != 5) return false;
    const char* end = name + std::strlen(name);
    constexpr std::size_t SUFFIX = 4;  // ".log"
    if (end - parts[4] <= static_cast<std::ptrdiff_t>(SUFFIX) || std::strcmp(end - SUFFIX, ".log") != 0) return false;

    // The process id, then ".<attempt>" when there is one.
    const char* processEnd = end - SUFFIX;
    const char* attempt = std::find(parts[4], processEnd, '.');
    const bool again = attempt != processEnd;
    const bool fits = allOf(parts[0], parts[1] - 1, std::isalpha) && allOf(parts[1], parts[2] - 1, std::isalnum) &&
                      parts[3] - 1 - parts[2] == 8 && allOf(parts[2], parts[3] - 1, std::isdigit) &&
                      parts[4] - 1 - parts[3] == 6 && allOf(parts[3], parts[4] - 1, std::isdigit) &&
                      attempt - parts[4] <= 10 && allOf(parts[4], attempt, std::isdigit) &&
                      (!again || (processEnd - attempt <= 3 && allOf(attempt + 1, processEnd, std::isdigit)));
    if (!fits) return false;
    stamped.name = name;
    stamped.date = std::strtoul(parts[2], nullptr, 10);
    stamped.time = std::strtoul(parts[3], nullptr, 10);
    stamped.process = std::strtoul(parts[4], nullptr, 10);
    stamped.attempt = again ? std::strtoul(attempt + 1, nullptr, 10) : 0;
    return true;
}

void collect(const char* name, void* context) {
    Stamped stamped;
    if (parseName(name, stamped)) static_cast<std::vector<Stamped>*>(context)->push_back(stamped);
}

bool newer(const Stamped& a, const Stamped& b) {
    if (a.date != b.date) return a.date > b.date;
    if (a.time != b.time) return a.time > b.time;
    if (a.process != b.process) return a.process > b.process;
    return a.attempt > b.attempt;
}

void refuse(char* warning, std::size_t size, const char* folder, const char* why) {
    std::snprintf(warning, size, "Warning: no run log was written: the folder %s %s", folder, why);
}

}  // namespace

bool joinPath(const char* folder, const char* name, char* path, std::size_t size) {
    return copyText(path, size, folder) && appendText(path, size, "\\") && appendText(path, size, name);
}

LogFolder openLogFolder(char* warning, std::size_t warningSize) {
    LogFolder folder{};
    char windows[PATH_FIELD] = {};
    const std::uint32_t length = platform::windowsDirectory(windows, sizeof windows);
    char logs[PATH_FIELD];
    if (length == 0 || length >= sizeof windows || !joinPath(windows, "Logs", logs, sizeof logs) ||
        !joinPath(logs, LOG_FOLDER_NAME, folder.path, sizeof folder.path)) {
        refuse(warning, warningSize, "in the Windows directory", "could not be named.");
        return folder;
    }
    // %WINDIR%\Logs stands on every Windows; a bare Wine prefix may lack it.
    if (platform::fileAttributes(logs) == platform::INVALID_ATTRIBUTES) platform::createAdministratorsFolder(logs);
    if (platform::createAdministratorsFolder(folder.path) == platform::FolderCreation::Failed) {
        refuse(warning, warningSize, folder.path, "could not be made (is the applier run as an administrator?).");
        return folder;
    }
    std::uint32_t attributes = platform::INVALID_ATTRIBUTES;
    platform::ScopedFolder held(platform::holdFolder(folder.path, &attributes));
    if (!held || (attributes & platform::ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & platform::ATTRIBUTE_REPARSE_POINT) != 0) {
        refuse(warning, warningSize, folder.path, "is no plain folder (a file or a link stands there).");
        return folder;
    }
    char accounts[512];
    if (platform::folderWriters(held.get(), accounts, sizeof accounts) == platform::FolderWriters::Others) {
        char why[WARNING_TAIL_SIZE];
        std::snprintf(why, sizeof why,
                      "may be written by accounts other than administrators (%s). Allow only Administrators and "
                      "SYSTEM to write it, or remove it so that the next run makes it anew.",
                      accounts);
        refuse(warning, warningSize, folder.path, why);
        return folder;
    }
    folder.handle = std::move(held);
    return folder;
}

void logFileName(const PatchContext* context, const platform::LocalTime& on, std::uint32_t processId,
                 unsigned attempt, char* name, std::size_t size) {
    char product[PATH_FIELD];
    char level[32];
    if (context != nullptr && productWord(*context, product, sizeof product)) {
        const bool servicePack = recordsServicePack(*context);
        const long number = servicePack ? context->spNo : context->ptNo;
        std::snprintf(level, sizeof level, "%s%ld", servicePack ? "SP" : "PT", number > 0 ? number : 0L);
    } else {
        std::snprintf(product, sizeof product, "%s", UNREAD_NAME);
        level[0] = '\0';
    }
    char again[16] = "";
    if (attempt > 0) std::snprintf(again, sizeof again, ".%u", attempt);
    std::snprintf(name, size, "%s%s%s-%04u%02u%02u-%02u%02u%02u-%lu%s.log", product, level[0] != '\0' ? "-" : "",
                  level, on.year, on.month, on.day, on.hour, on.minute, on.second,
                  static_cast<unsigned long>(processId), again);
}

bool isRunLogName(const char* name) {
    Stamped ignored;
    return parseName(name, ignored);
}

void keepNewestLogs(const char* folder, const char* ownName) {
    char pattern[PATH_FIELD];
    if (!joinPath(folder, LOG_PATTERN, pattern, sizeof pattern)) return;
    std::vector<Stamped> logs;
    try {
        platform::listMatchingNames(pattern, collect, &logs);
    } catch (...) {
        return;  // out of memory: the old logs wait for the next run
    }
    std::sort(logs.begin(), logs.end(), newer);
    std::size_t kept = 1;  // our own
    for (const Stamped& log : logs) {
        if (log.name == ownName) continue;
        if (kept < MAX_KEPT_LOGS) {
            ++kept;
            continue;
        }
        char path[PATH_FIELD];
        if (joinPath(folder, log.name.c_str(), path, sizeof path)) platform::removeFileItself(path);
    }
}
