#pragma once
// Waits that touch none of the library's shared state: the transport of a
// finished job to its printer and the derivation of a password key.  A
// caller that serialises its calls into the library under a lock of its own
// (the print server) sets hooks (CVSetWaitHooks) that let go of that lock
// for such a wait and take it again after, so that one dead printer or one
// log-in does not hold up every other caller.  Without hooks a wait is just
// the work.
//
// Open a WaitGate only where the code holds nothing of the library: no file,
// no table handle, no shared map; only values of its own.
#include <string>

#include "library/interface/public/cv_base.h"

namespace cv {

void setWaitHooks(CVWaitHook enter, CVWaitHook leave, void *context);

// enter(resource) when made, leave(resource) when destroyed.  `resource`
// names what is waited for: a printer's interface text, "" for computing.
class WaitGate {
public:
    explicit WaitGate(std::string resource);
    ~WaitGate();
    WaitGate(const WaitGate &) = delete;
    WaitGate &operator=(const WaitGate &) = delete;

private:
    std::string resource_;
    CVWaitHook leave_ = nullptr;
    void *context_ = nullptr;
};

}  // namespace cv
