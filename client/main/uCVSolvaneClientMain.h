#pragma once
// The main labelling window.  Its creation reads the configuration, shows
// the log-in dialog and titles the window with the print server's version.
#include <QMainWindow>
#include <QMenu>

namespace cv::client {

class IdleTimer;

class TCVSolvaneClientMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TCVSolvaneClientMain(QWidget *parent = nullptr);
    // The creation handler: configuration, log-in, version in the title.
    void FormCreate();
    IdleTimer *logInTimer;
    QMenu *mnuSetup;
    QList<QAction *> nonproductionItems;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    // Shows the log-in dialog of the installation type; on a remote log-in
    // outside local mode the server address is stored for the next start.
    void showLogIn();
    void idleLogOut();
    bool activated_ = false;
};

}  // namespace cv::client
