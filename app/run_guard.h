// One applier at a time on the whole machine, whatever the session and the
// account, decided by a guard that only an administrator can create: the
// mutex of a private namespace bounded by Administrators, or where private
// namespaces are missing (Wine) a lock file in the Windows directory.
//
// The session mutex TOLVA_PATCH, which every build of the product line takes,
// is taken afterwards. Every applier takes the machine guard before it, so
// while we hold the guard no other applier can hold the session name: held
// or refused, it was taken by some other program (anyone may create the name
// first), and the run goes on, noting it. Older appliers took the session
// name first and the machine guard second: they still meet the guard.
#pragma once

#include "outcome/result_code.h"

// RESULT_OK when the run may go on (*sessionNameSquatted then tells whether
// another program held the session name); RESULT_ALREADY_RUNNING when
// another copy holds the machine guard; RESULT_UNEXPECTED when no guard
// could be made.
ResultCode takeRunGuards(bool* sessionNameSquatted);
