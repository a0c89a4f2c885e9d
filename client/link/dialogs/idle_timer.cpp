#include "client/link/dialogs/idle_timer.h"

namespace cv::client {
namespace {
IdleTimer *g_timer = nullptr;
}

IdleTimer::IdleTimer(QObject *parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &IdleTimer::expired);
}

void IdleTimer::setMinutes(int minutes) {
    minutes_ = minutes < 0 ? 0 : minutes;
    restart();
}

void IdleTimer::setIntervalMsForTesting(int ms) {
    testMs_ = ms;
    restart();
}

void IdleTimer::restart() {
    timer_.stop();
    if (testMs_ > 0) {
        timer_.start(testMs_);
    } else if (minutes_ > 0) {
        timer_.start(minutes_ * 60 * 1000);
    }
}

IdleTimer *logInTimer() { return g_timer; }
void setLogInTimer(IdleTimer *timer) { g_timer = timer; }

}  // namespace cv::client
