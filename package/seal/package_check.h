// The applier's first look at its package, before the description is read:
// when the executable carries a seal, the seal record beside it must have
// that digest, and the description must be as the record says.
#pragma once

#include <string>

#include "package/seal/seal_record.h"
#include "package/profile_file.h"
#include "outcome/failure.h"

// Fills `seal` for the package in `moduleDir`. An executable without a seal
// gives 0, an unsealed `seal` and `description` untouched. Otherwise the
// description is read once, whole, into `description`, and those very bytes
// are compared with the record: the loader takes its values from them and
// never opens the file again. Returns 0; RESULT_PACKAGE_ALTERED naming
// the record's name of the file that differs (or the record itself);
// RESULT_PACKAGE_IN_USE naming the file that another process holds; RESULT_SETTINGS_UNREADABLE when the record itself
// gives the description more than PROFILE_SIZE_LIMIT bytes;
// RESULT_OTHER_CODE_PAGE when the whole package is as sealed but the record
// names code pages and the system's ANSI code page is not one of them; or
// RESULT_UNEXPECTED when the system cannot hash.
Failure checkPackageSeal(const char* moduleDir, PackageSeal* seal, ProfileFile* description);

// 0 when `bytes` are what the record's entry `name` says; RESULT_PACKAGE_ALTERED
// naming `name` when they differ or it has none; RESULT_UNEXPECTED when they
// cannot be hashed.
// The refusal of a package bound to `codePages` where the system's is none of
// them; the failure's detail lists them ("932, 1252") for the message.
Failure otherCodePageRefusal(const std::vector<std::uint32_t>& codePages);

Failure compareWithSeal(const PackageSeal& seal, const char* name, const std::string& bytes);

// RESULT_PACKAGE_ALTERED naming `name` as the file that differs.
Failure packageAltered(const char* name);

// RESULT_PACKAGE_IN_USE naming `name` as the package file another process
// holds: not a change to the package, and gone when it lets go.
Failure packageFileInUse(const char* name);
