#include "client/main/uCVSolvaneClientMain.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/uConnectionSettings.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/login_rules.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/main/startup.h"

namespace cv::client {

TCVSolvaneClientMain::TCVSolvaneClientMain(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("CVSolvaneClientMain"));
    setWindowTitle(QStringLiteral("Corvanta"));
    setMinimumSize(800, 600);
    setMaximumSize(808, 608);
    resize(800, 600);
    logInTimer = new IdleTimer(this);
    setLogInTimer(logInTimer);
    connect(logInTimer, &IdleTimer::expired, this, &TCVSolvaneClientMain::idleLogOut);

    auto *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    mnuSetup = menuBar()->addMenu(QStringLiteral("&Setup"));
    mnuSetup->addAction(QStringLiteral("&Connection Settings"), this, [this] {
        TconnectionSettings dlg(this);
        dlg.exec();
    });
    auto *labels = menuBar()->addMenu(QStringLiteral("&Labels"));
    for (const char *name : {"Intended &Recipient", "&Match Unit / Intended Recipient", "Patient &Wristband",
                             "W&allet ID Card", "&Custom"}) {
        QAction *a = labels->addAction(QString::fromUtf8(name));
        a->setVisible(false);
        nonproductionItems.append(a);
    }
    auto *label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
}

void TCVSolvaneClientMain::showLogIn() {
    gSecurityLvl.clear();
    if (usesRemoteLogIn(gServerType)) {
        TlogInClient dlg(this);
        dlg.exec();
        // In local mode the address in force is this machine's: storing it
        // would lose the central server's address.
        if (!gLocalMode) writeClientSettings(gDataPath, gRemoteIP, gRemotePort);
    } else {
        TlogIn dlg(this);
        dlg.exec();
    }
}

void TCVSolvaneClientMain::FormCreate() {
    mnuSetup->menuAction()->setVisible(false);
    gMainFormCreated = false;
    gClientDir = us(QDir::currentPath());
    ConfigResult config = loadConfiguration();
    if (config == ConfigResult::kBadMaxIdle) {
        QMessageBox::critical(this, QStringLiteral("Error"), qs(badMaxIdleMessage()));
        return;
    }
    if (config == ConfigResult::kOk && gSecurityLvl.empty()) showLogIn();
    std::u16string reply = GetServerVersion();
    if (!reply.empty()) setWindowTitle(qs(cv::client::windowTitle(gServerType, versionFromReply(reply))));
    if (gServerType == u"Nonproduction")
        for (QAction *a : nonproductionItems) a->setVisible(true);
    logInTimer->setMinutes(gMaxIdle);
    gMainFormCreated = true;
}

void TCVSolvaneClientMain::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    if (activated_) return;
    activated_ = true;
    // Without a logged-in user the program ends at its first activation.
    if (gSecurityLvl.empty()) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    if (auto *label = qobject_cast<QLabel *>(centralWidget()))
        label->setText(QStringLiteral("Logged in as %1").arg(qs(gUserID)));
}

void TCVSolvaneClientMain::idleLogOut() {
    // The idle time-out sends no log-out: it reads the configuration again
    // and shows the log-in dialog in place.
    hide();
    if (loadConfiguration() == ConfigResult::kOk) showLogIn();
    if (gSecurityLvl.empty()) {
        close();
        return;
    }
    show();
    logInTimer->setMinutes(gMaxIdle);
}

void TCVSolvaneClientMain::closeEvent(QCloseEvent *e) {
    if (!gSecurityLvl.empty()) LogOutUser();
    gSecurityLvl.clear();
    QMainWindow::closeEvent(e);
}

}  // namespace cv::client
