#include "library/storage/wait_gate.h"

#include <mutex>

#include "library/storage/result_codes.h"

namespace cv {
namespace {

struct Hooks {
    CVWaitEnter enter = nullptr;
    CVWaitLeave leave = nullptr;
    void *context = nullptr;
};
struct AnswerHook {
    CVWaitAnswer answer = nullptr;
    void *context = nullptr;
};
struct ResultHook {
    CVWaitResult result = nullptr;
    void *context = nullptr;
};
std::mutex gHooksMutex;
Hooks gHooks;
AnswerHook gAnswer;
ResultHook gResult;
// JobFollows alive on this thread.
thread_local int tJobsFollowing = 0;

}  // namespace

void setWaitHooks(CVWaitEnter enter, CVWaitLeave leave, void *context) {
    std::lock_guard<std::mutex> lock(gHooksMutex);
    // Both or neither: a gate that enters must be able to leave.
    gHooks = enter && leave ? Hooks{enter, leave, context} : Hooks{};
}

void setAnswerWaitHook(CVWaitAnswer answer, void *context) {
    std::lock_guard<std::mutex> lock(gHooksMutex);
    gAnswer = answer ? AnswerHook{answer, context} : AnswerHook{};
}

void setWaitResultHook(CVWaitResult result, void *context) {
    std::lock_guard<std::mutex> lock(gHooksMutex);
    gResult = result ? ResultHook{result, context} : ResultHook{};
}

WaitGate::WaitGate(std::string resource) : resource_(std::move(resource)) {
    Hooks h;
    AnswerHook a;
    ResultHook r;
    {
        std::lock_guard<std::mutex> lock(gHooksMutex);
        h = gHooks;
        a = gAnswer;
        r = gResult;
    }
    if (!h.enter) return;
    allowedMs_ = h.enter(resource_.c_str(), h.context);
    leave_ = h.leave;
    context_ = h.context;
    // Only a printer's wait has a job whose result it can tell.
    if (!resource_.empty()) {
        result_ = r.result;
        resultContext_ = r.context;
    }
    // Only a bounded printer wait has an answer to extend.
    if (a.answer && allowedMs_ > 0) answerMs_ = a.answer(resource_.c_str(), a.context);
}

int32_t WaitGate::settle(int32_t printerResult) {
    settled_ = printFunctionResult(printerResult);
    return printerResult;
}

WaitGate::~WaitGate() {
    // The result goes with the gate's end, not with settle: the code that
    // settles is still inside the wait.
    const bool printedBeforeAnother = settled_ == 0 && tJobsFollowing > 0;
    if (result_ && settled_ >= 0 && !printedBeforeAnother)
        result_(resource_.c_str(), settled_, settled_ == 0 ? "" : errorText(static_cast<unsigned>(settled_)),
                resultContext_);
    if (leave_) leave_(resource_.c_str(), context_);
}

JobFollows::JobFollows(bool follows) : follows_(follows) {
    if (follows_) ++tJobsFollowing;
}

JobFollows::~JobFollows() {
    if (follows_) --tJobsFollowing;
}

}  // namespace cv
