#pragma once
// The main window's idle timer: its expiry starts the idle re-log-in.  The
// dialogs restart it on every handled operator action.  An interval of 0
// means the timer never fires.
#include <QObject>
#include <QTimer>

namespace cv::client {

class IdleTimer : public QObject {
    Q_OBJECT
public:
    explicit IdleTimer(QObject *parent = nullptr);
    // Sets the idle time (0: never) and restarts.
    void setIntervalMs(int ms);
    int intervalMs() const { return interval_; }
    // Starts the time again from now (disable and enable).
    void restart();
    void stop() { timer_.stop(); }
    bool isActive() const { return timer_.isActive(); }
    // Testing: this interval in place of every interval that is not 0.
    void setIntervalMsForTesting(int ms);

signals:
    void expired();

private:
    QTimer timer_;
    int interval_ = 0;
    int testMs_ = 0;
};

// The timer of the main window, when one exists; dialogs restart it.
IdleTimer *logInTimer();
void setLogInTimer(IdleTimer *timer);
inline void restartIdleTimer() {
    if (IdleTimer *t = logInTimer()) t->restart();
}

}  // namespace cv::client
