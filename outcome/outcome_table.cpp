#include "outcome/outcome_table.h"

const OutcomeRow* findOutcomeRow(ResultCode code) {
    for (const OutcomeRow& row : OUTCOME_TABLE) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

const OutcomeRow* firstRowExitingWith(int exitCode) {
    for (const OutcomeRow& row : OUTCOME_TABLE) {
        if (row.exitCode == exitCode) return &row;
    }
    return nullptr;
}

const ExitCodeRow* findExitCodeRow(int exitCode) {
    for (const ExitCodeRow& row : EXIT_CODES) {
        if (row.code == exitCode) return &row;
    }
    return nullptr;
}

const char* exitCodeMeaning(int exitCode) {
    const ExitCodeRow* row = findExitCodeRow(exitCode);
    return row != nullptr ? row->meaning : "";
}
