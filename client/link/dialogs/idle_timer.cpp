/*
 * Wraps a single-shot QTimer whose timeout is forwarded as expired. g_timer is a process-wide
 * pointer set by setLogInTimer and read through logInTimer.
 */
#include "client/link/dialogs/idle_timer.h"

namespace cv::client {
namespace {
IdleTimer *g_timer = nullptr;
}

IdleTimer::IdleTimer(QObject *parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &IdleTimer::expired);
}

void IdleTimer::setIntervalMs(int ms) {
    // With a test value of 500, a requested 300000 becomes 500, while 0 stays 0.
    interval_ = ms <= 0 ? 0 : (testMs_ > 0 ? testMs_ : ms);
    restart();
}

void IdleTimer::setIntervalMsForTesting(int ms) {
    testMs_ = ms;
    interval_ = ms;
    restart();
}

void IdleTimer::restart() {
    timer_.stop();
    if (interval_ > 0) timer_.start(interval_);
}

IdleTimer *logInTimer() { return g_timer; }
void setLogInTimer(IdleTimer *timer) { g_timer = timer; }

}  // namespace cv::client
