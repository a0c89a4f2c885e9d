#pragma once
// The time one job may take at its printer, as the host allows it through
// the wait hooks (wait_gate.h): every wait of a transport is its own setting
// cut to what is left, and the job's data goes out only while enough is left
// for the printer's answer to it.  Once the data has gone, the printer's
// answer to it may be waited for until a later end, when the host allows
// one (its answer hook): a printer slower to answer than its earlier steps
// suggested is still heard.  So a job the host gives up on has either been
// answered by its printer, or none of its data reached the printer, or its
// data went out and no answer came within the longest wait the host allows
// (the job may have printed: the host says so).  Without a bound every wait
// keeps its own setting.
#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>

namespace cv {

class PrintDeadline {
public:
    using Clock = std::chrono::steady_clock;

    PrintDeadline() = default;  // no bound
    // allowedMs from now (less than 0: no bound); answerReserveMs: the time
    // kept for the printer's answer to the job's data, but never more than
    // half of what is allowed, so that a short bound still lets jobs print.
    // answerAllowedMs: from now, how long the answer to data that has gone
    // out may be waited for in all (less than allowedMs: allowedMs).
    PrintDeadline(int allowedMs, int answerReserveMs, int answerAllowedMs = -1)
        : reserveMs_(std::max(0, answerReserveMs)) {
        if (allowedMs < 0) return;
        const auto now = Clock::now();
        at_ = now + std::chrono::milliseconds(allowedMs);
        answerAt_ = now + std::chrono::milliseconds(std::max(allowedMs, answerAllowedMs));
        reserveMs_ = std::min(reserveMs_, allowedMs / 2);
    }

    // Less than a millisecond left: no wait can be cut to anything.
    bool passed() const { return at_ && leftMs() == 0; }
    // Whole milliseconds left (INT_MAX without a bound, 0 once passed).
    int leftMs() const {
        if (!at_) return INT_MAX;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*at_ - Clock::now()).count();
        return left > 0 ? static_cast<int>(std::min<long long>(left, INT_MAX)) : 0;
    }
    // A wait's own time-out, cut to what is left.
    int cut(int stepMs) const { return std::min(stepMs, leftMs()); }
    // When a wait of stepMs of its own, starting now, must end.
    Clock::time_point end(int stepMs) const {
        const auto own = Clock::now() + std::chrono::milliseconds(stepMs);
        return at_ ? std::min(own, *at_) : own;
    }
    // When a wait of stepMs of its own for the answer to data that has gone
    // out, starting now, must end.
    Clock::time_point answerEnd(int stepMs) const {
        const auto own = Clock::now() + std::chrono::milliseconds(stepMs);
        return answerAt_ ? std::min(own, *answerAt_) : own;
    }
    // True when at least ms are left.
    bool leaves(long long ms) const { return leftMs() >= ms; }
    // True when what is left covers the printer's answer to the job's data:
    // the reserve, and no less than the slowest answer of this printer so far.
    bool coversAnswer(int slowestAnswerMs = 0) const { return leaves(std::max(reserveMs_, slowestAnswerMs)); }
    int reserveMs() const { return reserveMs_; }

private:
    std::optional<Clock::time_point> at_, answerAt_;
    int reserveMs_ = 0;
};

}  // namespace cv
