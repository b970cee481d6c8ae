#pragma once

#include <string>

#include "package/patch_context.h"
#include "outcome/result_code.h"

// Last apply stage: writes the level that the package brings (SPNO651 for a
// service pack, PTNO for a patch) into the installation record, encoded.
// The record is rewritten whole beside itself and swapped in, so that it
// never stands torn; RESULT_RECORD_NOT_WRITTEN when it cannot be.
ResultCode recordAppliedLevel(const PatchContext& context);

// The record's value that the last stage writes, encoded as stored.
struct AppliedLevel {
    std::string section;
    std::string key;
    std::string encoded;
};
AppliedLevel appliedLevel(const PatchContext& context);

// Whether the record at `recordPath` holds `level` now: a run that got so
// far had every file and value in.
bool recordHoldsLevel(const char* recordPath, const AppliedLevel& level);

// What recordAppliedLevel would give, judged without writing anything (for
// tlvkit check): the record must be there, readable and not read-only.
ResultCode judgeRecordLevel(const PatchContext& context);
