// The faults the double knows, one layer each. A test stacks them with
// fake::stackFault, or through the fail... functions of fake_platform.h.
// Paths are Windows paths, mapped when the layer is made (a file that exists
// then is found whatever the case of its name).
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/fake_platform.h"
#include "tests/support/fake_platform/faults/fault_layer.h"

namespace fake::faults {

// Reads of the file fail once `afterBytes` bytes have passed through it (a
// read that starts below the limit passes whole; 0: the first fails).
class ReadsFailAfter : public FaultLayer {
public:
    ReadsFailAfter(const std::string& windowsPath, std::uint64_t afterBytes);
    Verdict beforeRead(const std::string& key, std::uint64_t passed) override;

private:
    std::string key_;
    std::uint64_t afterBytes_;
};

// Writes of the file fail the same way: every one from the limit on, or
// (Once) only the first, after which the volume has room again.
class WritesFailAfter : public FaultLayer {
public:
    enum class Strikes { Always, Once };
    WritesFailAfter(const std::string& windowsPath, std::uint64_t afterBytes, Strikes strikes = Strikes::Always);
    Verdict beforeWrite(const std::string& key, std::uint64_t passed) override;

private:
    std::string key_;
    std::uint64_t afterBytes_;
    Strikes strikes_;
    bool struck_ = false;
};

// Renames onto the file fail (moves and ReplaceFileA alike).
class MovesOntoFail : public FaultLayer {
public:
    explicit MovesOntoFail(const std::string& windowsPath);
    Verdict beforeMove(const std::string& destination) override;

private:
    std::string key_;
};

// ReplaceFileA with a backup name fails once on the file, with the error
// that `fault` stands for (1175, 1176, 1177), leaving what Windows documents.
class ReplaceFails : public FaultLayer {
public:
    ReplaceFails(const std::string& windowsPath, ReplaceFault fault);
    Verdict beforeReplace(const std::string& replaced) override;

private:
    std::string key_;
    ReplaceFault fault_;
    bool struck_ = false;
};

// Holding the folder fails (access denied, or held elsewhere).
class FolderHoldFails : public FaultLayer {
public:
    explicit FolderHoldFails(const std::string& windowsFolder);
    Verdict folderHold(const std::string& key) override;

private:
    std::string key_;
};

// Making the folder for administrators fails (the user is no administrator).
class FolderCreationFails : public FaultLayer {
public:
    explicit FolderCreationFails(const std::string& windowsFolder);
    Verdict folderCreation(const std::string& key) override;

private:
    std::string key_;
};

// The registry key refuses what `denied` names: Access, to open it to read
// and set values or to make it; Write, to set a value through a handle.
class RegistryDenied : public FaultLayer {
public:
    enum class Denied { Access, Write };
    RegistryDenied(const std::string& rootAndSubKey, Denied denied);
    Verdict registry(const std::string& foldedKey, RegistryAccess access) override;

private:
    std::string foldedKey_;
    Denied denied_;
};

// No SHA-256 provider: beginSha256 gives nothing.
class HashingFails : public FaultLayer {
public:
    Verdict hashing() override;
};

// The named mutex cannot be made (the name belongs to another kind of object).
class MutexCreationFails : public FaultLayer {
public:
    Verdict mutexCreation() override;
};

}  // namespace fake::faults
