// The copy both modes share: the source streamed, each byte shifted as the
// mode asks, into the run's own temporary file, flushed to disk, then swapped in
// whole; or, when no temporary name fits beside the destination, written in
// place as the mode's own call would.
#pragma once

#include <cstdint>

#include "apply/files/byte_shift.h"
#include "apply/files/file_plan.h"
#include "apply/files/run_folders.h"

// 0, or -1 with the destination untouched (in place: as far as the failing
// write got, as with the mode's own call).
int streamCopy(const FilePlan& plan, ByteShift shift, RunFolders& folders);

// The destination's attributes: as the run found them when it has, else read now.
std::uint32_t destinationAttributes(const FilePlan& plan);
// The refusal of the plan's mode for the destination as it is now.
bool destinationRefused(const FilePlan& plan);
