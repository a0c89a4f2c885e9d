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
#include <cstdint>
#include <string>

#include "library/interface/public/cv_base.h"

namespace cv {

void setWaitHooks(CVWaitEnter enter, CVWaitLeave leave, void *context);
void setAnswerWaitHook(CVWaitAnswer answer, void *context);
void setWaitResultHook(CVWaitResult result, void *context);

// enter(resource) when made, leave(resource) when destroyed.  `resource`
// names what is waited for: a printer's interface text, "" for computing.
class WaitGate {
public:
    explicit WaitGate(std::string resource);
    ~WaitGate();
    WaitGate(const WaitGate &) = delete;
    WaitGate &operator=(const WaitGate &) = delete;

    // What enter allowed: the milliseconds the wait may take from the
    // gate's making, 0 when it must not begin, less than 0 for no bound
    // (also without hooks).
    int32_t allowedMs() const { return allowedMs_; }
    // What the answer hook allowed for the printer's answer to data that
    // has gone out, in milliseconds from the gate's making; less than 0:
    // no more than allowedMs.
    int32_t answerMs() const { return answerMs_; }

    // The printer layer's result of the job this gate waits for, which
    // ends the wait: the host is told it (as the print function reports
    // it) right before leave.  Returns printerResult.
    int32_t settle(int32_t printerResult);

private:
    std::string resource_;
    CVWaitLeave leave_ = nullptr;
    void *context_ = nullptr;
    CVWaitResult result_ = nullptr;
    void *resultContext_ = nullptr;
    int32_t settled_ = -1;  // the print function's code, once settled
    int32_t allowedMs_ = -1;
    int32_t answerMs_ = -1;
};

// Marks the jobs of a print function that another job of it follows when
// they print: while one lives on this thread (made with true), a printer's
// wait whose job printed tells the host no result, since the function's
// result is the last job's; a job that fails still tells its result, which
// ends the function (it sends nothing more).  So the host hears exactly one
// result per print function, the one it reports.
class JobFollows {
public:
    explicit JobFollows(bool follows);
    ~JobFollows();
    JobFollows(const JobFollows &) = delete;
    JobFollows &operator=(const JobFollows &) = delete;

private:
    bool follows_;
};

}  // namespace cv
