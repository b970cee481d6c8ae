// The run's journal: what a run that is killed (or loses power) part-way
// leaves for the next run of the product to finish or undo. It lives beside
// the installation record, in the Windows directory, which only
// administrators can write; it is written whole (apply/files/whole_file_write.h)
// and flushed before the first file is made and again before the first
// swap, and removed once the run is over. It names every file the run makes
// or replaces, with the run's temporary and backup names beside it, the
// registry values it changes with their former data, and the record value
// that marks the run done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "package/patch_context.h"

enum class JournalState {
    Staging,   // temporary files are being made; nothing is swapped yet
    Swapping,  // files are being swapped in, then values quoted, then the level recorded
};

struct JournalFile {
    std::string destination;
    std::string temporary;  // the staged new file beside it; empty for a copy written in place
    std::string backup;     // where a replaced destination waits until the run is over
    bool existed = false;   // something stood at the destination when the run began
};

struct JournalValue {
    platform::RegistryRoot root = platform::RegistryRoot::LocalMachine;
    std::string subKey;
    std::string valueName;
    std::uint32_t type = 0;
    std::string former;  // the data as it was, its NUL included
};

struct RunJournal {
    JournalState state = JournalState::Staging;
    std::string patch;  // the package's module name, for the log
    // The installation record's value that the run writes last: once the
    // record holds it, every file and value of the run is in.
    std::string levelSection;
    std::string levelKey;
    std::string levelValue;
    std::vector<JournalFile> files;
    std::vector<JournalValue> values;
};

// "<record path>.tlvjournal"; false when it does not fit a path.
bool journalPathFor(const char* recordPath, char (&journalPath)[PATH_FIELD]);

std::string formatJournal(const RunJournal& journal);
// False for anything this build did not write.
bool parseJournal(const std::string& bytes, RunJournal* journal);

// Written whole and flushed (the kill tests stop at "journal" meanwhile).
bool writeJournal(const char* path, const RunJournal& journal);
