// Whether one FILE entry can be staged, and under which names, decided before
// anything is made. The applier (sealed and unsealed alike), tlvkit's build
// and tlvkit's check all ask this one function, so that none of them can pass
// an entry that another refuses.
#pragma once

#include <cstdint>

#include "apply/files/file_plan.h"
#include "package/patch_context.h"

class RunFolders;

enum class FileRefusal {
    None,
    Plan,             // the plan's own fault (plan.fault): mode, a path too long, a temporary's name
    SealNameTooLong,  // SET\<platform>\<name> does not fit a path, so the seal cannot name it
    SourceLink,       // a link on the way to the source: in a sealed package, the package is altered
    WaysNotHeld,      // a folder of the source or the destination cannot be held (missing, denied, a link)
    Destination,      // a folder stands there, or attributes that the mode's own call refuses
    NoNameBeside,     // sealed: no numbered temporary or backup name fits beside the destination
    NoBackupName,     // written in place, and no backup name fits beside the journal either
};

struct FileJudgement {
    FileRefusal refusal;
    FilePlan plan;  // temporaryPath: the numbered temporary, empty when the copy is written in place
    bool inPlace;   // unsealed only: no temporary name fits beside the destination
    char sealName[PATH_FIELD];    // SET\<platform>\<sourceName>, as the seal's record names it
    char backupPath[PATH_FIELD];  // beside the destination, or beside the journal when in place
    std::uint32_t destinationAttributes;  // as the run's write probe reads them (INVALID_ATTRIBUTES: absent)
};

// Tools size names before any run exists: they assume the widest process id
// a run can have, so that no id makes a name that they passed too long.
constexpr std::uint32_t WIDEST_PROCESS_ID = 0xFFFFFFFFu;

struct EntryTurn {
    std::uint32_t number;     // the entry's place in the list, from 1
    std::uint32_t processId;  // the run whose temporary and backup names these are
    const char* journalPath;  // where the run's journal stands
    bool sealed;              // the package is sealed: its copies are checked, never written in place
    // The folders the run holds; nullptr for tools, which judge no links.
    RunFolders* folders;
};

// The entry judged in the run's own order: the plan, the name the seal would
// give it, the links on its ways, the destination as the run's write probe
// reads it, then the names the run would write beside it.
FileJudgement judgeFileEntry(const PatchContext& context, const FileEntry& entry, const EntryTurn& turn);
