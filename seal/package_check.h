// The applier's first look at its package, before the description is read:
// when the executable carries a seal, the seal record beside it must have
// that digest, and the description must be as the record says.
#pragma once

#include "platform/scoped_handles.h"
#include "seal/seal_record.h"
#include "settings/result_code.h"

// Fills `seal` for the package in `moduleDir`. An executable without a seal
// gives 0 and an unsealed `seal`. Otherwise the description is left open in
// `descriptionHold`, readable by others and changeable by none, so that what
// the loader reads next is what was checked. Returns 0, RESULT_PACKAGE_ALTERED
// with alteredFile naming the record's name of the file that differs (or the
// record itself), or RESULT_UNEXPECTED when the system cannot hash.
ResultCode checkPackageSeal(const char* moduleDir, PackageSeal* seal, platform::ScopedFile* descriptionHold);

// Hashes the open file and compares it with the record's entry `name`;
// false (alteredFile = name) when it differs or has no entry. Throws
// RESULT_UNEXPECTED when the file cannot be read or hashed.
bool matchesSeal(const PackageSeal& seal, const char* name, platform::FileHandle file);

// Notes `name` as the file that differs and gives RESULT_PACKAGE_ALTERED.
ResultCode packageAltered(const char* name);
