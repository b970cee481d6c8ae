// Replacing an existing destination with the run's temporary file so that a
// whole file always stands somewhere: ReplaceFileA can fail half-way (a
// scanner or indexer holding a name), leaving the replaced file deleted or
// under another name. The replaced file goes to a backup name beside it;
// whatever the failure, the destination is then given back the original, or
// failing that the new file; a file that is the only whole copy is never
// removed, and the backup goes only once the destination stands (the run
// removes it when it is done with the folder: see run_folders.h).
#pragma once

enum class WholeReplace {
    Replaced,        // the new content stands at the destination
    OriginalStands,  // not replaced; the original is at the destination, the temporary may go
    TemporaryKept,   // nothing stands at the destination: the temporary (and any backup) must stay
};

// `backupPath` may hold an earlier swap's replaced file, no longer needed: it
// is overwritten. After Replaced it holds the destination's former content,
// for the caller to remove once it needs the name no more.
WholeReplace replaceKeepingWhole(const char* destinationPath, const char* temporaryPath, const char* backupPath);
