#pragma once
// "Database Synchronization": shows the steps of the start-up
// synchronisation (client/main/sync.h) while it runs inside the window's
// activation, then closes itself.  Nothing is asked of the operator.
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

namespace cv::client {

class Tsync : public QDialog {
    Q_OBJECT
public:
    explicit Tsync(QWidget *parent = nullptr);
    // Runs the synchronisation and starts the timer that closes the window.
    void FormActivate();

    QLabel *Label1;
    QPlainTextEdit *Memo1;
    QTimer *Timer1;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool activated_ = false;
};

// Opens the window modally when this is a "Client" installation whose
// operator logged in remotely (not in local mode).
void runStartUpSync(QWidget *parent);

}  // namespace cv::client
