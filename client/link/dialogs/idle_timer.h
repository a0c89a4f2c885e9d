#pragma once
// The main window's idle timer: its expiry starts the idle re-log-in.  The
// dialogs restart it on every handled operator action.  A MaxIdle of 0
// minutes means the timer never fires.
#include <QObject>
#include <QTimer>

namespace cv::client {

class IdleTimer : public QObject {
    Q_OBJECT
public:
    explicit IdleTimer(QObject *parent = nullptr);
    // Sets the idle time in minutes (0: never) and restarts.
    void setMinutes(int minutes);
    int minutes() const { return minutes_; }
    // Starts the time again from now (disable and enable).
    void restart();
    void stop() { timer_.stop(); }
    bool isActive() const { return timer_.isActive(); }
    // Testing: the interval in milliseconds instead of minutes.
    void setIntervalMsForTesting(int ms);

signals:
    void expired();

private:
    QTimer timer_;
    int minutes_ = 0;
    int testMs_ = 0;
};

// The timer of the main window, when one exists; dialogs restart it.
IdleTimer *logInTimer();
void setLogInTimer(IdleTimer *timer);
inline void restartIdleTimer() {
    if (IdleTimer *t = logInTimer()) t->restart();
}

}  // namespace cv::client
