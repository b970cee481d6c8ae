// What a run learns of a folder once, however many of its files lie there:
// whether the folder is a link, that the leftovers of ended runs are cleared
// from it, and the one backup name its swaps share. Asking again for every
// file would list a folder of n files n times; and with one backup name the
// replaced files are removed once per folder rather than after every swap.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "settings/patch_context.h"

class RunFolders {
public:
    explicit RunFolders(std::uint32_t processId) : processId_(processId) {}
    // Removes the backups that no longer hold the only copy of a file.
    ~RunFolders();
    RunFolders(const RunFolders&) = delete;
    RunFolders& operator=(const RunFolders&) = delete;

    // Whether the folder at `path` (no trailing separator) is a reparse point.
    bool isLink(const std::string& path);
    // Clears the leftovers beside `temporaryPath` the first time its folder is met.
    void clearLeftoversOnce(const char* temporaryPath);
    // The backup name beside `temporaryPath`, the same for every swap in its
    // folder; nullptr when it does not fit a path.
    const char* backupBeside(const char* temporaryPath);
    // The backup beside `temporaryPath` holds the only whole copy of a file: it stays.
    void keepBackupBeside(const char* temporaryPath);

private:
    struct Backup {
        char path[PATH_FIELD] = {};
        bool kept = false;
    };
    std::uint32_t processId_;
    std::map<std::string, bool> links_;
    std::set<std::string> cleared_;
    std::map<std::string, Backup> backups_;  // by folder
};
