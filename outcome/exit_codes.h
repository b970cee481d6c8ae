// The applier's exit codes: each code once, with the meaning the README's
// table and the deployment role's map give it. What a deployment does with a
// code and the level of its event come from the outcome table
// (outcome/outcome_table.h), whose rows name these codes; a test reads
// README.md, the release's README.txt, the role and the deployment scripts
// and compares them with both tables.
#pragma once

constexpr int EXIT_APPLIED = 0;
constexpr int EXIT_VERSION_MISMATCH = 1;
constexpr int EXIT_FILE_NOT_REPLACED = 2;
constexpr int EXIT_PRODUCT_RUNNING = 3;
constexpr int EXIT_NOT_INSTALLED = 4;
constexpr int EXIT_SETTINGS_UNREADABLE = 5;
constexpr int EXIT_REGISTRY_FAILED = 6;
constexpr int EXIT_RECORD_NOT_WRITTEN = 7;
constexpr int EXIT_ALREADY_RUNNING = 9;
constexpr int EXIT_OTHER_EDITION = 10;
constexpr int EXIT_UP_TO_DATE = 12;
constexpr int EXIT_INVALID_COMMAND_LINE = 13;
constexpr int EXIT_PACKAGE_ALTERED = 14;
constexpr int EXIT_OTHER_CODE_PAGE = 15;
constexpr int EXIT_UNEXPECTED = 99;

struct ExitCodeRow {
    int code;
    const char* meaning;  // the role's words; the README's cell begins with them
    // The words `tlvkit check --help` gives the code among those a dry run
    // can end with; nullptr for a code it does not list.
    const char* checkWords;
};

inline constexpr ExitCodeRow EXIT_CODES[] = {
    {EXIT_APPLIED, "applied", "applied"},
    {EXIT_VERSION_MISMATCH, "the installed version is not the one the patch is for", "other version"},
    {EXIT_FILE_NOT_REPLACED, "a file could not be replaced", "a file it cannot replace"},
    {EXIT_PRODUCT_RUNNING,
     "the product is still running and did not close, or a file to be replaced is in use by another program",
     nullptr},
    {EXIT_NOT_INSTALLED, "the product is not installed (no installation record)", "not installed"},
    {EXIT_SETTINGS_UNREADABLE, "the patch description or the installation record cannot be read",
     "unreadable settings"},
    {EXIT_REGISTRY_FAILED, "a registry value could not be quoted; the level is not recorded", "registry"},
    {EXIT_RECORD_NOT_WRITTEN, "the files were replaced but the installation record could not be written", nullptr},
    {EXIT_ALREADY_RUNNING, "another copy of the applier is running", nullptr},
    {EXIT_OTHER_EDITION, "the patch is for the other edition", "other edition"},
    {EXIT_UP_TO_DATE, "already up to date", "up to date"},
    {EXIT_INVALID_COMMAND_LINE, "invalid command line", nullptr},
    {EXIT_PACKAGE_ALTERED, "a sealed package was altered after it was built",
     "a sealed package altered after it was built, or a signed tlvpatch.exe without a seal"},
    {EXIT_OTHER_CODE_PAGE, "the package was built for Windows of another code page (language)",
     "a sealed package built for another code page than the language's"},
    {EXIT_UNEXPECTED, "unexpected failure", "unexpected"},
};
