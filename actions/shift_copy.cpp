// The byte-shift copy of mode "1": the package stores its files with every
// byte raised by one, and the copy lowers them again.
#include "actions/stages.h"

#include "actions/copy_modes.h"
#include "actions/stream_copy.h"
#include "platform/platform.h"

int copyLowered(const FilePlan& plan, RunFolders& folders) { return streamCopy(plan, ByteShift::Lower, folders); }
