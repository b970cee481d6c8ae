#include "trail/run_log.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/scoped_handles.h"
#include "package/bounded_text.h"
#include "package/products.h"
#include "trail/escaped_text.h"
#include "trail/log_folder.h"
#include "trail/run_header.h"

namespace {

// Lines written before the file opens: enough for a run's start (the seal
// check, the description), bounded so that a run that never opens its log
// cannot grow without end.
constexpr std::size_t PENDING_SIZE = 32 * 1024;
constexpr std::size_t LINE_SIZE = 2048;
constexpr std::size_t MAX_OPEN_STAGES = 8;
constexpr std::size_t MAX_RECOVERY_LINES = 32;
constexpr std::size_t WARNING_SIZE = 1024;
constexpr unsigned MAX_NAME_ATTEMPTS = 10;

struct OpenStage {
    const char* name;
    std::uint32_t startedAt;
};

struct RunLog {
    platform::ScopedLog file;
    platform::ScopedFolder folder;  // held while the file is written, so it cannot be swapped for a link
    bool openTried;
    std::uint32_t startedAt;
    platform::LocalTime startedOn;
    char pending[PENDING_SIZE];
    std::size_t pendingUsed;
    unsigned pendingDropped;
    OpenStage stages[MAX_OPEN_STAGES];
    std::size_t stageCount;
    char recovery[MAX_RECOVERY_LINES][LINE_SIZE];
    std::size_t recoveryCount;
    unsigned recoveryDropped;
    char path[PATH_FIELD];
    char warning[WARNING_SIZE];
};

// One per process, as the run is: no heap, so a run out of memory still logs.
RunLog& current() {
    static RunLog log{};
    return log;
}

// Appends one finished line (CR LF included) to the file, or to the buffer.
void emit(const char* line, std::size_t length) {
    RunLog& log = current();
    if (log.file) {
        platform::appendLog(log.file.get(), line, static_cast<std::uint32_t>(length));
        return;
    }
    if (log.openTried) return;  // no file this run, and no one to read the buffer
    if (log.pendingUsed + length > PENDING_SIZE) {
        ++log.pendingDropped;
        return;
    }
    std::memcpy(log.pending + log.pendingUsed, line, length);
    log.pendingUsed += length;
}

// The time, then `text` with its control characters escaped.
void writeStampedLine(const platform::LocalTime& now, const char* text) {
    char line[LINE_SIZE];
    const int stamp = std::snprintf(line, sizeof line, "%02u:%02u:%02u.%03u ", now.hour, now.minute, now.second,
                                    now.milliseconds);
    if (stamp < 0) return;
    std::size_t length = static_cast<std::size_t>(stamp);
    escapeControls(text != nullptr ? text : "", line + length, sizeof line - length - 2);
    length += std::strlen(line + length);
    line[length++] = '\r';
    line[length++] = '\n';
    emit(line, length);
}

void writeLine(const char* text) { writeStampedLine(platform::localTime(), text); }

// The header tells the run as it stood at its start: stamped with that time,
// it reads in order before the lines that waited for the file.
void writeHeaderLine(const char* text) { writeStampedLine(current().startedOn, text); }

std::uint32_t elapsedSince(std::uint32_t startedAt) { return platform::tickMilliseconds() - startedAt; }

void writePending() {
    RunLog& log = current();
    if (log.pendingUsed > 0) platform::appendLog(log.file.get(), log.pending, static_cast<std::uint32_t>(log.pendingUsed));
    log.pendingUsed = 0;
    if (log.pendingDropped > 0) {
        char text[128];
        std::snprintf(text, sizeof text, "(%u earlier lines were not kept: too many before the log opened)",
                      log.pendingDropped);
        log.pendingDropped = 0;
        writeLine(text);
    }
}

void writeRecovery() {
    RunLog& log = current();
    writeLine("Recovery:");
    if (log.recoveryCount == 0) writeLine("  nothing was restored or removed");
    for (std::size_t i = 0; i < log.recoveryCount; ++i) writeLine(log.recovery[i]);
    if (log.recoveryDropped > 0) {
        char text[96];
        std::snprintf(text, sizeof text, "  (%u more not listed)", log.recoveryDropped);
        writeLine(text);
    }
}

void rememberRecovery(const char* line) {
    RunLog& log = current();
    if (log.recoveryCount == MAX_RECOVERY_LINES) {
        ++log.recoveryDropped;
        return;
    }
    copyText(log.recovery[log.recoveryCount++], LINE_SIZE, line);
}

}  // namespace

void logLine(const char* text) { writeLine(text); }

void logStage(const char* stageName, bool starting) {
    RunLog& log = current();
    char text[LINE_SIZE];
    if (starting) {
        if (log.stageCount < MAX_OPEN_STAGES) log.stages[log.stageCount++] = {stageName, platform::tickMilliseconds()};
        std::snprintf(text, sizeof text, "Stage %s: started", stageName);
        writeLine(text);
        return;
    }
    // The latest start of that name: stages nest, and an unmatched end is still written.
    std::uint32_t elapsed = 0;
    for (std::size_t i = log.stageCount; i-- > 0;) {
        if (std::strcmp(log.stages[i].name, stageName) != 0) continue;
        elapsed = elapsedSince(log.stages[i].startedAt);
        log.stageCount = i;
        break;
    }
    std::snprintf(text, sizeof text, "Stage %s: ended after %lu ms", stageName, static_cast<unsigned long>(elapsed));
    writeLine(text);
}

StageTimer::StageTimer(const char* stageName) : name_(stageName) { logStage(name_, true); }

StageTimer::~StageTimer() {
    if (result_ != 0) {
        char text[LINE_SIZE];
        std::snprintf(text, sizeof text, "Stage %s: failed with result code %d", name_, result_);
        writeLine(text);
    }
    logStage(name_, false);
}

void logFile(const char* action, const char* destinationPath, std::uint64_t bytes) {
    // Indented as the recovery section lists it; written here without the indent.
    char text[LINE_SIZE];
    std::snprintf(text, sizeof text, "  File %s: %s (%llu bytes)", action,
                  destinationPath != nullptr ? destinationPath : "", static_cast<unsigned long long>(bytes));
    writeLine(text + 2);
    if (std::strcmp(action, "restored") == 0 || std::strcmp(action, "removed") == 0) rememberRecovery(text);
}

const char* copiedAction(std::uint32_t attributesBefore) {
    return attributesBefore != platform::INVALID_ATTRIBUTES ? "replaced" : "added";
}

std::uint64_t fileBytes(const char* path) {
    std::uint64_t size = 0;
    return platform::fileSize(path, &size) ? size : 0;
}

void logRegistry(const char* action, const char* valueName) {
    char text[LINE_SIZE];
    std::snprintf(text, sizeof text, "Registry value %s: %s", action, valueName != nullptr ? valueName : "");
    writeLine(text);
}

void startRunLog() {
    RunLog& log = current();
    log.file.reset();
    log.folder.reset();
    log.openTried = false;
    log.startedAt = platform::tickMilliseconds();
    log.startedOn = platform::localTime();
    log.pendingUsed = 0;
    log.pendingDropped = 0;
    log.stageCount = 0;
    log.recoveryCount = 0;
    log.recoveryDropped = 0;
    log.path[0] = '\0';
    log.warning[0] = '\0';
}

void openRunLog(const PatchContext* context, bool sealed) {
    RunLog& log = current();
    if (log.openTried) return;
    log.openTried = true;
    // A description that names no product was not read, whatever a failed load left behind.
    if (context != nullptr && findProduct(context->target[0]) == nullptr) context = nullptr;
    LogFolder folder = openLogFolder(log.warning, sizeof log.warning);
    if (!folder.handle) return;
    log.folder = std::move(folder.handle);
    // A name stands already only when this process ran before within the
    // same second (a test, or a recycled process id): the next one is tried.
    char name[PATH_FIELD];
    for (unsigned attempt = 0; attempt < MAX_NAME_ATTEMPTS && !log.file; ++attempt) {
        logFileName(context, log.startedOn, platform::processId(), attempt, name, sizeof name);
        if (!joinPath(folder.path, name, log.path, sizeof log.path)) break;
        log.file = platform::ScopedLog(platform::createLogFile(log.path));
    }
    if (!log.file) {
        std::snprintf(log.warning, sizeof log.warning, "Warning: no run log was written: %s could not be created.",
                      log.path);
        log.path[0] = '\0';
        log.folder.reset();
        return;
    }
    writeRunHeader(context, sealed, log.startedOn, writeHeaderLine);
    writePending();
    keepNewestLogs(folder.path, name);
}

void finishRunLog(const RunEnd& end) {
    openRunLog(nullptr);
    RunLog& log = current();
    writeRecovery();
    char text[LINE_SIZE];
    std::snprintf(text, sizeof text, "Outcome: result code %d, exit code %d", end.resultCode, end.exitCode);
    writeLine(text);
    // The box's text line by line: its own line breaks are the message's, its
    // arguments came escaped.
    const char* message = end.message != nullptr && end.message[0] != '\0' ? end.message : "(no message)";
    for (const char* at = message; *at != '\0';) {
        const std::size_t length = std::strcspn(at, "\r\n");
        std::snprintf(text, sizeof text, "  %.*s", static_cast<int>(length), at);
        writeLine(text);
        at += length;
        if (*at == '\r') ++at;
        if (*at == '\n') ++at;
    }
    std::snprintf(text, sizeof text, "Total time: %lu ms", static_cast<unsigned long>(elapsedSince(log.startedAt)));
    writeLine(text);
    if (log.file) platform::flushLog(log.file.get());
    log.file.reset();
    log.folder.reset();
}

const char* runLogWarning() { return current().warning; }

const char* runLogPath() { return current().path; }
