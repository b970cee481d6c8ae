// The owner of a raw Win32 handle inside platform/win32, so that every path
// out of a call closes it. Both "no handle" values Win32 returns (nullptr and
// INVALID_HANDLE_VALUE) count as empty.
#pragma once

#include <windows.h>

namespace platform {

template <auto Close>
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() {
        if (*this) Close(handle_);
    }

    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

using KernelHandle = OwnedHandle<CloseHandle>;  // files, processes
using FindHandle = OwnedHandle<FindClose>;      // a FindFirstFileA search

}  // namespace platform
