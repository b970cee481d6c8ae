#pragma once

#include "settings/patch_context.h"
#include "settings/result_code.h"

// Last apply stage: writes the level that the package brings (SPNO651 for a
// service pack, PTNO for a patch) into the installation record, encoded.
// The record is rewritten whole beside itself and swapped in, so that it
// never stands torn; RESULT_RECORD_NOT_WRITTEN when it cannot be.
ResultCode recordAppliedLevel(const PatchContext& context);

// What recordAppliedLevel would give, judged without writing anything (for
// tlvkit check): the record must be there, readable and not read-only.
ResultCode judgeRecordLevel(const PatchContext& context);
