// What every run of a product does first: finish what an earlier run of it
// left when it was killed (or the power went) part-way, as its journal
// (apply/run_journal.h) tells. A run that had recorded its level got
// through, and only its temporary and backup files are removed (forward);
// any other is rolled back to the installation as it was before it: every
// file put back, every value set back, every file it made removed (back).
// Only the names the journal gives are touched, and of those only the ones
// named as a run's own files are ever removed.
#pragma once

#include "package/patch_context.h"
#include "outcome/failure.h"

// RESULT_OK when there was nothing to finish or all of it is finished (the
// journal is then gone); RESULT_PRODUCT_RUNNING naming the first
// destination in list order that could not be put back (in use, most likely: a later run
// may go through), the journal kept; RESULT_UNEXPECTED for a journal that
// cannot be read, kept as it is. `context.recovery` says what was found and done.
Failure finishInterruptedRun(PatchContext& context);
