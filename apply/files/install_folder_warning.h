// The warning a run gives when accounts other than administrators may write
// the installation folder (as one made at the root of C: lets every
// authenticated user do): a standard user could change the product's files
// between runs, or race a run. Warned, never refused: such folders are common
// (the product's own examples install to C:\Tolva), and the run itself holds
// its folders so that the race cannot redirect it. The warning goes into the
// run's event text; the exit code does not change.
#pragma once

#include <cstddef>

#include "apply/files/run_folders.h"
#include "package/patch_context.h"

constexpr std::size_t INSTALL_FOLDER_WARNING_SIZE = 1200;

// Holds the installation folder for the run (through `folders`) and reads,
// through that handle, who may write it; the warning is kept for the event.
// Forgets any warning of an earlier run first.
void checkInstallFolderWriters(const PatchContext& context, RunFolders& folders);
void forgetInstallFolderWarning();

// The warning of this run, or "" when there is none (administrators only,
// the folder could not be held, or the system cannot tell, as under Wine).
const char* installFolderWarning();
