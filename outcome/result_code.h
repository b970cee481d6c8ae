// Outcome codes of a run. 0 is success; a stage returns one, with what it
// names, as a Failure (outcome/failure.h), and the entry reports it through
// the outcome table (outcome/outcome_table.h), which has a row for each.
#pragma once

#include <cstdint>

using ResultCode = std::int32_t;

constexpr ResultCode RESULT_OK = 0;
constexpr ResultCode RESULT_UNEXPECTED = -1;
constexpr ResultCode RESULT_SETTINGS_UNREADABLE = 2;
constexpr ResultCode RESULT_PRODUCT_RUNNING = 4;
constexpr ResultCode RESULT_VERSION_MISMATCH = 5;
constexpr ResultCode RESULT_REFUSED_BY_USER = 7;
constexpr ResultCode RESULT_NOT_INSTALLED = 8;
constexpr ResultCode RESULT_ALREADY_RUNNING = 9;
constexpr ResultCode RESULT_STANDARD_ONLY = 10;
constexpr ResultCode RESULT_ENHANCED_ONLY = 11;
constexpr ResultCode RESULT_UP_TO_DATE = 12;
constexpr ResultCode RESULT_INVALID_COMMAND_LINE = 13;
constexpr ResultCode RESULT_FILE_NOT_REPLACED = 20;
constexpr ResultCode RESULT_REGISTRY_FAILED = 30;
constexpr ResultCode RESULT_RECORD_NOT_WRITTEN = 40;
// The package differs from what its executable's seal vouches for.
constexpr ResultCode RESULT_PACKAGE_ALTERED = 50;
// The executable is signed but carries no seal: it was not built by `tlvkit build`.
constexpr ResultCode RESULT_SIGNED_UNSEALED = 51;
// A file of the package is held by another process (a scanner, a reader):
// nothing is wrong with the package, and a later run may go through.
constexpr ResultCode RESULT_PACKAGE_IN_USE = 52;
// The seal names the ANSI code pages the package's names were built for, and
// the system's is not one of them: its names would be read as other names.
constexpr ResultCode RESULT_OTHER_CODE_PAGE = 53;
// The staged copies would not fit on a destination's volume beside the
// files they replace: refused before anything is written.
constexpr ResultCode RESULT_NOT_ENOUGH_SPACE = 54;
