// The faults of the test double, as layers over its working machine. The
// machine knows no faults; before a platform call acts on it, the call asks
// the layers a test stacked, the last stacked first, and the first layer
// that says fail decides: the call fails as Windows fails it with that
// error, and the layers below are not asked. Every layer goes at
// fake::reset() and fake::restartFrom().
//
// A hook is told what the call is about to touch: files and folders by their
// path as the machine names them (the calls' record names them so too),
// registry keys by their name folded as the double compares them.
// fake_platform.h's fail... functions each stack one of the layers of
// fault_layers.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace fake {

// The Windows errors the double's calls tell apart (as GetLastError gives
// them); any other number fails a call as its plainest failure.
enum class WindowsError : std::uint32_t {
    AccessDenied = 5,
    WriteFault = 29,
    ReadFault = 30,
    SharingViolation = 32,
    NotSupported = 50,
    DiskFull = 112,
    UnableToRemoveReplaced = 1175,
    UnableToMoveReplacement = 1176,
    UnableToMoveReplacementKept = 1177,
};

// What a layer says of a call: go on (to the next layer, then the machine),
// or fail with `error`.
struct Verdict {
    bool fails = false;
    WindowsError error = WindowsError::AccessDenied;
};
inline constexpr Verdict GO_ON{};
constexpr Verdict failWith(WindowsError error) { return {true, error}; }

enum class OpenAccess { Read, Write };
enum class RegistryAccess { Open, Create, SetValue };

// One fault. Every hook goes on unless a layer says otherwise.
class FaultLayer {
public:
    virtual ~FaultLayer() = default;
    // Opens of a file by handle, and the making of a log file.
    virtual Verdict beforeOpen(const std::string& /*key*/, OpenAccess /*access*/) { return GO_ON; }
    // A read (a write) of a file through a handle, a copy's block or a log
    // append, after `passed` bytes have gone that way through the file.
    virtual Verdict beforeRead(const std::string& /*key*/, std::uint64_t /*passed*/) { return GO_ON; }
    virtual Verdict beforeWrite(const std::string& /*key*/, std::uint64_t /*passed*/) { return GO_ON; }
    // A rename onto `destination`: moveFileReplacing and both ReplaceFileA calls.
    virtual Verdict beforeMove(const std::string& /*destination*/) { return GO_ON; }
    // ReplaceFileA with a backup name, before it renames anything.
    virtual Verdict beforeReplace(const std::string& /*replaced*/) { return GO_ON; }
    // deleteFile and removeFileItself.
    virtual Verdict beforeDelete(const std::string& /*key*/) { return GO_ON; }
    virtual Verdict folderHold(const std::string& /*key*/) { return GO_ON; }
    virtual Verdict folderCreation(const std::string& /*key*/) { return GO_ON; }
    virtual Verdict registry(const std::string& /*foldedKey*/, RegistryAccess /*access*/) { return GO_ON; }
    virtual Verdict hashing() { return GO_ON; }
    virtual Verdict mutexCreation() { return GO_ON; }
};

// Puts `layer` on top of the stack, until the next reset; returns it.
FaultLayer& stackFault(std::unique_ptr<FaultLayer> layer);
// Layers stacked now.
int faultLayerCount();

}  // namespace fake
