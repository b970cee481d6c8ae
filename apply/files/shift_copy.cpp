// The byte-shift copy of mode "1": the package stores its files with every
// byte raised by one, and the copy lowers them again.
#include "apply/stages.h"

#include "apply/files/copy_modes.h"
#include "apply/files/stream_copy.h"
#include "platform/platform.h"

int copyLowered(const FilePlan& plan, RunFolders& folders) { return streamCopy(plan, ByteShift::Lower, folders); }
