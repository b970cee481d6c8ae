// The faults of files: reads and writes that stop after so many bytes,
// renames onto a file, and ReplaceFileA's half-way failures.
#include "tests/support/fake_platform/faults/fault_layers.h"

#include <memory>

#include "tests/support/fake_platform/state.h"

using namespace fake::internal;

namespace fake::faults {

ReadsFailAfter::ReadsFailAfter(const std::string& windowsPath, std::uint64_t afterBytes)
    : key_(requireKey(windowsPath)), afterBytes_(afterBytes) {}

Verdict ReadsFailAfter::beforeRead(const std::string& key, std::uint64_t passed) {
    return key == key_ && passed >= afterBytes_ ? failWith(WindowsError::ReadFault) : GO_ON;
}

WritesFailAfter::WritesFailAfter(const std::string& windowsPath, std::uint64_t afterBytes, Strikes strikes)
    : key_(requireKey(windowsPath)), afterBytes_(afterBytes), strikes_(strikes) {}

Verdict WritesFailAfter::beforeWrite(const std::string& key, std::uint64_t passed) {
    if (key != key_ || passed < afterBytes_ || (strikes_ == Strikes::Once && struck_)) return GO_ON;
    struck_ = true;
    return failWith(WindowsError::DiskFull);
}

MovesOntoFail::MovesOntoFail(const std::string& windowsPath) : key_(requireKey(windowsPath)) {}

Verdict MovesOntoFail::beforeMove(const std::string& destination) {
    return destination == key_ ? failWith(WindowsError::AccessDenied) : GO_ON;
}

ReplaceFails::ReplaceFails(const std::string& windowsPath, ReplaceFault fault)
    : key_(requireKey(windowsPath)), fault_(fault) {}

Verdict ReplaceFails::beforeReplace(const std::string& replaced) {
    if (replaced != key_ || struck_) return GO_ON;
    struck_ = true;
    switch (fault_) {
        case ReplaceFault::RemoveReplaced: return failWith(WindowsError::UnableToRemoveReplaced);
        case ReplaceFault::MoveReplacement: return failWith(WindowsError::UnableToMoveReplacement);
        case ReplaceFault::MoveReplacementKept: return failWith(WindowsError::UnableToMoveReplacementKept);
    }
    return failWith(WindowsError::UnableToRemoveReplaced);
}

}  // namespace fake::faults

namespace fake {

void failReadsAfter(const std::string& windowsPath, std::uint64_t afterBytes) {
    stackFault(std::make_unique<faults::ReadsFailAfter>(windowsPath, afterBytes));
}

void failWritesAfter(const std::string& windowsPath, std::uint64_t afterBytes) {
    stackFault(std::make_unique<faults::WritesFailAfter>(windowsPath, afterBytes));
}

void failOneWriteAfter(const std::string& windowsPath, std::uint64_t afterBytes) {
    stackFault(std::make_unique<faults::WritesFailAfter>(windowsPath, afterBytes,
                                                          faults::WritesFailAfter::Strikes::Once));
}

void failMovesOnto(const std::string& windowsPath) {
    stackFault(std::make_unique<faults::MovesOntoFail>(windowsPath));
}

void failReplace(const std::string& windowsPath, ReplaceFault fault) {
    stackFault(std::make_unique<faults::ReplaceFails>(windowsPath, fault));
}

}  // namespace fake
