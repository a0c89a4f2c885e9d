#include "library/storage/wait_gate.h"

#include <mutex>

namespace cv {
namespace {

struct Hooks {
    CVWaitEnter enter = nullptr;
    CVWaitLeave leave = nullptr;
    void *context = nullptr;
};
std::mutex gHooksMutex;
Hooks gHooks;

}  // namespace

void setWaitHooks(CVWaitEnter enter, CVWaitLeave leave, void *context) {
    std::lock_guard<std::mutex> lock(gHooksMutex);
    // Both or neither: a gate that enters must be able to leave.
    gHooks = enter && leave ? Hooks{enter, leave, context} : Hooks{};
}

WaitGate::WaitGate(std::string resource) : resource_(std::move(resource)) {
    Hooks h;
    {
        std::lock_guard<std::mutex> lock(gHooksMutex);
        h = gHooks;
    }
    if (!h.enter) return;
    allowedMs_ = h.enter(resource_.c_str(), h.context);
    leave_ = h.leave;
    context_ = h.context;
}

WaitGate::~WaitGate() {
    if (leave_) leave_(resource_.c_str(), context_);
}

}  // namespace cv
