// Undoing or finishing one file of a run from what its journal line names,
// judged from what stands on disk: the one home of these rules, for a run
// that fails (rolled back at once) and for the next run after a kill.
//
// A replaced destination's former file waits at its backup name from its
// swap until the run is over, so that each file can be put back on its own.
#pragma once

#include "apply/run_journal.h"

// Puts the destination back as it was before the run: a backup is moved
// back onto it (a destination left empty by a half-done swap, with no
// backup, is given the new file rather than nothing); a new file the run
// moved in is removed; the run's temporary file goes. `swapsBegan`: the run
// had begun to swap (before that, only temporary files are removed: nothing
// at a destination is the run's). False when the destination could not be
// put back (the backup then stays).
bool restoreFile(const JournalFile& file, bool swapsBegan);

// The run got through: its temporary and backup files go. False when one stays.
bool settleFile(const JournalFile& file);
