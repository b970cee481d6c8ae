// What a returned failure names, read the way each message reads it: empty
// when the failure names no such thing.
#pragma once

#include "outcome/failure.h"

// The destination of a file not replaced or in use.
inline const char* failedFileOf(const Failure& failure) {
    return failure.named == Named::Destination ? failure.subject.c_str() : "";
}

// root\subKey\valueName of the value not quoted.
inline const char* failedRegistryValueOf(const Failure& failure) {
    return failure.named == Named::RegistryValue ? failure.subject.c_str() : "";
}

// The package file that differs from its seal.
inline const char* alteredFileOf(const Failure& failure) {
    return failure.code == RESULT_PACKAGE_ALTERED ? failure.subject.c_str() : "";
}

// The package file another process holds.
inline const char* busyFileOf(const Failure& failure) {
    return failure.code == RESULT_PACKAGE_IN_USE ? failure.subject.c_str() : "";
}
