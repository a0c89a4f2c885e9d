#include "library/storage/wait_gate.h"

#include <mutex>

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
std::mutex gHooksMutex;
Hooks gHooks;
AnswerHook gAnswer;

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

WaitGate::WaitGate(std::string resource) : resource_(std::move(resource)) {
    Hooks h;
    AnswerHook a;
    {
        std::lock_guard<std::mutex> lock(gHooksMutex);
        h = gHooks;
        a = gAnswer;
    }
    if (!h.enter) return;
    allowedMs_ = h.enter(resource_.c_str(), h.context);
    leave_ = h.leave;
    context_ = h.context;
    // Only a bounded printer wait has an answer to extend.
    if (a.answer && allowedMs_ > 0) answerMs_ = a.answer(resource_.c_str(), a.context);
}

WaitGate::~WaitGate() {
    if (leave_) leave_(resource_.c_str(), context_);
}

}  // namespace cv
