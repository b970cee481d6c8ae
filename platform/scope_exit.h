// Runs a clean-up when the scope ends, on every path out of it (a return, an
// exception): for what no handle owner covers, such as a temporary file to
// delete. dismiss() keeps what the scope made once it is wanted.
//
//   platform::ScopeExit removeTemporary([&] { deleteFile(temporary); });
//   ...
//   removeTemporary.dismiss();  // the file is now in place
#pragma once

#include <utility>

namespace platform {

template <typename CleanUp>
class ScopeExit {
public:
    explicit ScopeExit(CleanUp cleanUp) : cleanUp_(std::move(cleanUp)) {}
    ~ScopeExit() {
        if (active_) cleanUp_();
    }

    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    void dismiss() { active_ = false; }

private:
    CleanUp cleanUp_;
    bool active_ = true;
};

}  // namespace platform
