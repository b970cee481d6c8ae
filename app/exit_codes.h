// The applier's exit codes: each code once, with the meaning the README's
// table and the deployment role's map give it and what a deployment does
// with it. The outcome table and tlvkit check name the codes from here; a test
// reads README.md, the release's README.txt and the role and compares them
// with this table.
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

// What a deployment does with a code.
enum class Deployment {
    Changed,    // the patch was applied
    Unchanged,  // nothing to do: a success
    Retry,      // try again after a wait
    Failed,
};

struct ExitCodeRow {
    int code;
    const char* meaning;  // the role's words; the README's cell begins with them
    Deployment deployment;
};

inline constexpr ExitCodeRow EXIT_CODES[] = {
    {EXIT_APPLIED, "applied", Deployment::Changed},
    {EXIT_VERSION_MISMATCH, "the installed version is not the one the patch is for", Deployment::Failed},
    {EXIT_FILE_NOT_REPLACED, "a file could not be replaced", Deployment::Failed},
    {EXIT_PRODUCT_RUNNING,
     "the product is still running and did not close, or a file to be replaced is in use by another program",
     Deployment::Retry},
    {EXIT_NOT_INSTALLED, "the product is not installed (no installation record)", Deployment::Failed},
    {EXIT_SETTINGS_UNREADABLE, "the patch description or the installation record cannot be read",
     Deployment::Failed},
    {EXIT_REGISTRY_FAILED, "a registry value could not be quoted; the level is not recorded", Deployment::Failed},
    {EXIT_RECORD_NOT_WRITTEN, "the files were replaced but the installation record could not be written",
     Deployment::Failed},
    {EXIT_ALREADY_RUNNING, "another copy of the applier is running", Deployment::Retry},
    {EXIT_OTHER_EDITION, "the patch is for the other edition", Deployment::Failed},
    {EXIT_UP_TO_DATE, "already up to date", Deployment::Unchanged},
    {EXIT_INVALID_COMMAND_LINE, "invalid command line", Deployment::Failed},
    {EXIT_PACKAGE_ALTERED, "a sealed package was altered after it was built", Deployment::Failed},
    {EXIT_OTHER_CODE_PAGE, "the package was built for Windows of another code page (language)", Deployment::Failed},
    {EXIT_UNEXPECTED, "unexpected failure", Deployment::Failed},
};
