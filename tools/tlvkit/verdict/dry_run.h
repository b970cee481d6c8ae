// What the applier would decide for one package on one installation, found
// by running its own loaders, precondition check, file and registry plans,
// order of stages and outcome table over the portable host; nothing on disk
// is changed.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "package/patch_context.h"
#include "outcome/result_code.h"

namespace tlvkit {

enum class Stage { Loading, Preconditions, Files, Registry, Record, Passed };

struct FileVerdict {
    std::string mode;
    std::string sourceName;
    std::string sourcePath;   // as the applier forms it; empty when it does not fit
    bool sourcePresent;
    std::string destination;  // completed
    bool inPlace;             // no temporary name fits beside it: written in place
    std::string problem;      // why the applier would not replace it; empty when it would try
    // The problem is one the applier finds before it copies any file (the
    // entry's plan, the destination's attributes): for a sealed package, it
    // comes before any source is read and checked against the seal.
    bool refusedBeforeCopying;
    bool seen;                // false: its drive is not mapped, so its folder and attributes are unknown
    bool destinationPresent;  // a file stands at the destination: the copy replaces it, else adds it
};

// What a copy that goes through does to the destination: "replaced",
// "added", or "added or replaced" where its drive cannot be seen.
std::string changeWord(const FileVerdict& file);

struct RegistryVerdict {
    RegistryEntry entry;
    bool quoted;        // the applier would touch it (action 0)
    std::string problem;
};

struct LanguageOutcome {
    std::uint16_t language;
    ResultCode code;
    int exitCode;
    bool hasBox;
    std::string title;    // code page of the language (932 for Japanese)
    std::string message;
    Stage stage;          // where the run would stop in this language
    // Destinations that this language's code page reads as other names than
    // code page 932 does, each as "written name\tname meant" (UTF-8), for
    // the files the run would write.
    std::vector<std::string> otherNames;
};

struct DryRun {
    std::uint16_t language;      // the interface language that the verdict is for
    Stage stage;                 // where the run would stop
    ResultCode code;
    int exitCode;
    std::string why;             // for a refused load: what the loader could not read
    std::string recordNote;      // when the record file stands in for another name
    std::string recordFile;      // host path of the record the applier reads
    std::unique_ptr<PatchContext> context;  // as loaded under `language`
    std::vector<FileVerdict> files;
    std::vector<RegistryVerdict> registries;
    std::vector<std::string> unknowns;  // what this dry run cannot know, and how to let it
    LanguageOutcome japanese;
    LanguageOutcome english;
};

// `package`: a package folder (its tlvpatch.exe is the executable modelled)
// or the executable itself. `record`: an installation record file, read as
// the record of whatever product the package targets; or a folder standing
// for the Windows directory. The verdict is the one under `language` (1041
// or 1033); the messages are given in both. `drives`: the host folders that
// stand for drive letters (capitals), where the destinations are looked for.
// `sealed`: the package is sealed, so its files are copied as the applier
// copies a sealed package's; `codePages`: the ANSI code pages its seal binds
// it to (empty: any), so that a language of another code page is refused
// before anything is loaded, as the applier refuses it.
DryRun dryRun(const std::filesystem::path& package, const std::filesystem::path& record, std::uint16_t language,
              const std::map<char, std::string>& drives = {}, bool sealed = false,
              const std::vector<std::uint32_t>& codePages = {});

}  // namespace tlvkit
