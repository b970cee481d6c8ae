// Runs one differential case on a Wine prefix of its own: builds its package
// with the native tlvkit, lays out its machine, asks tlvkit.exe check there
// for the exit code, then runs the package's tlvpatch.exe /Silent.
#pragma once

#include <cstdint>
#include <string>

#include "tests/e2e/harness/differential_case.h"
#include "tests/e2e/harness/wine_prefix.h"

namespace e2e {

struct CaseResult {
    int predicted = -1;        // tlvkit.exe check's exit code
    std::int64_t actual = -1;  // the applier's
    std::string checkOutput;   // what check printed
    std::string problem;       // why the case could not be run to the end; "" when it was
    std::string retried;       // why a first attempt was run again: Wine could not start a program
};

// Where a case's package lies, as Windows sees it.
std::string packageFolderOf(const DifferentialCase& drawn);

// The command lines that check and apply the case, as run in the prefix.
std::vector<std::string> checkArguments(const DifferentialCase& drawn);

// Lays the case out over whatever an earlier case of the prefix left (its
// own folders are new; the installation records are replaced), then checks
// and applies it. The registry of the case must be imported beforehand.
CaseResult runCase(const WinePrefix& prefix, const DifferentialCase& drawn);

}  // namespace e2e
