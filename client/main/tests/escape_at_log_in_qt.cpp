// The windows whose closing ends the client, headless, against a real
// print server on the demo data: the first log-in window, the one that
// comes back after Log Out and after the idle log-out, and the expired
// password's window.  Escape, pressed as an operator closes a box, leaves
// each open; their own buttons (a click, the Space key on them, or their
// Alt key, which types nothing into the field with the focus) and the
// title bar's close button still end the client.  After Escape the
// operator logs in, and the label kept for the next operator is there.
#include <QtTest/QtTest>

#include <optional>

#include "client/admin/uChangePassword.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/main/scan_entry.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "testsupport/box_watch.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::client::test::WhenReady;

namespace {

QString q(const std::u16string &s) { return QString::fromStdU16String(s); }

// The modal window of that class once it is shown and has the keyboard.
template <typename Window>
Window *activeWindow() {
    auto *w = qobject_cast<Window *>(QApplication::activeModalWidget());
    if (!w || !w->isVisible()) return nullptr;
    if (!w->isActiveWindow()) QApplication::setActiveWindow(w);
    return w->isActiveWindow() ? w : nullptr;
}

// The user ID and the demo password typed, OK clicked.
void typeLogIn(TlogInBase *dlg, const QString &user) {
    cv::client::test::typeInto(dlg->edtUserName, user);
    cv::client::test::typeInto(dlg->edtPassword, q(cv::test::kDemoPassword));
    cv::client::test::click(dlg->btnOK);
}

// Escape at the window's control with the focus, as at a box; true when
// the window is still open and in front after it.
bool escapeKeepsOpen(QDialog *window) {
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Escape);
    QCoreApplication::processEvents();
    return window->isVisible() && QApplication::activeModalWidget() == window;
}

// The title bar's close button: the close request the window system sends.
void closeByTitleBar(QDialog *window) {
    QCloseEvent close;
    QApplication::sendEvent(window->windowHandle(), &close);
}

}  // namespace

class EscapeAtLogInTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;
    int quits_ = 0;

    // user logged in through the first log-in window, the window shown
    // (its session set-up, the password change included, follows at once).
    void logInFirst(TCVSolvaneClientMain &w, const QString &user) {
        WhenReady first([] { return activeWindow<TlogIn>() != nullptr; },
                        [user] { typeLogIn(activeWindow<TlogIn>(), user); }, QStringLiteral("the first log-in"));
        w.FormCreate();
        QVERIFY2(first.acted(), qPrintable(first.failure()));
        QCOMPARE(q(gUserID), user);
        w.show();
        QApplication::setActiveWindow(&w);
    }

private slots:
    void initTestCase() {
        QVERIFY(site_.make("escape"));
        cv::test::writeTemplatePassword(site_);
        QVERIFY(site_.run(false));
        cv::test::useInstallation(site_);
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        ui_.install();
        // The client's end, as far as a test can have it: counted, and the
        // window that asked for it goes without a log-in.
        uiServices().quit = [this] {
            ++quits_;
            QTimer::singleShot(0, [] {
                if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) d->reject();
            });
        };
    }
    void cleanupTestCase() { site_.stop(); }
    void init() {
        gSecurityLvl.clear();
        ui_.clear();
        quits_ = 0;
    }

    void escapeLeavesTheWindowOpen_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("then");  // what the operator does after Escape
        for (const char *window : {"first log-in", "log-in after Log Out", "log-in after the idle log-out"})
            for (const char *then : {"log in", "Quit clicked", "Space on Quit", "Alt+Q on Quit", "title bar's close"})
                QTest::newRow((std::string(window) + ", " + then).c_str()) << window << then;
        for (const char *then : {"Cancel clicked", "Space on Cancel", "Alt+C on Cancel", "title bar's close"})
            QTest::newRow((std::string("expired password, ") + then).c_str()) << "expired password" << then;
    }
    void escapeLeavesTheWindowOpen() {
        QFETCH(QString, window);
        QFETCH(QString, then);
        const bool expired = window == QStringLiteral("expired password");
        const bool first = window == QStringLiteral("first log-in");
        const bool logsIn = then == QStringLiteral("log in");
        TCVSolvaneClientMain w;
        bool keptOpen = false;
        // What the field with the focus held before the Alt key, and after.
        QString fieldBefore, fieldAfter;
        // After Escape: the window's own way on.
        auto goOn = [&](QDialog *d, QPushButton *ends, QLineEdit *field, const std::function<void()> &logIn) {
            if (then.endsWith(QStringLiteral("clicked"))) {
                cv::client::test::click(ends);
            } else if (then.startsWith(QStringLiteral("Alt+"))) {
                QVERIFY(field->hasFocus());
                fieldBefore = field->text();
                const Qt::Key key = then.startsWith(QStringLiteral("Alt+Q")) ? Qt::Key_Q : Qt::Key_C;
                QTest::keyClick(field, key, Qt::AltModifier);
                fieldAfter = field->text();
                // A key the field took reached no button: the window is
                // closed as its title bar would, for the test to go on to
                // its verdict.
                if (fieldAfter != fieldBefore) closeByTitleBar(d);
            } else if (then.startsWith(QStringLiteral("Space"))) {
                ends->setFocus(Qt::TabFocusReason);
                QTest::keyClick(ends, Qt::Key_Space);
            } else if (then == QStringLiteral("title bar's close")) {
                closeByTitleBar(d);
            } else {
                logIn();
            }
        };
        auto atLogIn = [&] {
            // The idle log-out's window: the idle time is the site's again.
            w.logInTimer->setIntervalMsForTesting(0);
            TlogIn *d = activeWindow<TlogIn>();
            keptOpen = escapeKeepsOpen(d);
            if (keptOpen) goOn(d, d->btnQuit, d->edtUserName, [d] { typeLogIn(d, QStringLiteral("ADMIN")); });
        };
        auto atChange = [&] {
            TChangePassword *d = activeWindow<TChangePassword>();
            keptOpen = escapeKeepsOpen(d);
            if (keptOpen) goOn(d, d->btnCancel, d->edtNewPassword, {});
        };
        // The window looked at opens after a first log-in of its own (ADMIN,
        // or EXPIRED whose password the set-up then asks to change), but
        // for the first log-in row, where it is the first.
        std::optional<WhenReady> looked;
        auto lookAtLogIn = [&] {
            looked.emplace([] { return activeWindow<TlogIn>() != nullptr; }, atLogIn, window);
        };
        // The set-up that asks for the new password may run as soon as the
        // window shows.
        if (expired)
            looked.emplace([] { return activeWindow<TChangePassword>() != nullptr; }, atChange, window);
        if (first) {
            lookAtLogIn();
            w.FormCreate();
            w.show();
            QApplication::setActiveWindow(&w);
        } else {
            logInFirst(w, expired ? QStringLiteral("EXPIRED") : QStringLiteral("ADMIN"));
            if (QTest::currentTestFailed()) return;
        }
        w.FormActivate();
        if (!first && !expired) {
            QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
            // ADMIN's label, kept for whoever logs in next.
            QTest::mouseClick(w.scanEntry->ChkBoxScan, Qt::LeftButton);
            QTest::keyClicks(w.edtScan, QStringLiteral("=%5100"));
            QTest::keyClick(w.edtScan, Qt::Key_Return);
            QCOMPARE(q(w.label.gABORhCode), QStringLiteral("51"));
            lookAtLogIn();
            if (window == QStringLiteral("log-in after Log Out")) w.mnuLogOut->trigger();
            else w.logInTimer->setIntervalMsForTesting(1);
        }
        QTRY_VERIFY2_WITH_TIMEOUT(looked->acted(), qPrintable(looked->failure()), cv::test::kGenerousWaitMs);
        QVERIFY2(keptOpen, "Escape closed the window");
        if (logsIn) {
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget() && !gSecurityLvl.empty(),
                                     cv::test::kGenerousWaitMs);
            QCOMPARE(q(gUserID), QStringLiteral("ADMIN"));
            QVERIFY(w.isVisible());
            if (!first) QCOMPARE(q(w.label.gABORhCode), QStringLiteral("51"));
            QCOMPARE(quits_, 0);
            QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
            w.close();
            return;
        }
        // The client ends: the main window closes with nobody logged in.
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), cv::test::kGenerousWaitMs);
        QVERIFY(gSecurityLvl.empty());
        QCOMPARE(quits_, then.contains(QStringLiteral("Quit")) ? 1 : 0);
        QCOMPARE(fieldAfter, fieldBefore);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
    }
};

QTEST_MAIN(EscapeAtLogInTest)
#include "escape_at_log_in_qt.moc"
