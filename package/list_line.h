// A FILE or REGISTRY line of the patch description, split into its entry as
// the loader takes it. The tools judge a line through these too.
#pragma once

#include "package/load_fault.h"
#include "package/patch_context.h"

// The entry a FILE line gives, or why the loader refuses the line: too few
// fields, a field too long for its entry field, or a source or destination
// that names no path below its folder. A fault names the FILE key; the
// loader adds the line's number.
LoadFault readFileLine(const char* line, FileEntry& entry);

// The entry a REGISTRY line gives, or why the loader refuses it (too few
// fields, or one too long).
LoadFault readRegistryLine(const char* line, RegistryEntry& entry);
