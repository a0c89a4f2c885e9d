// A message box opens centred over the window it belongs to, frames
// counted, and inside the screen: a box of the main window (an offset typed
// wrong and left with Tab) and of a label window (the wristband's Print
// clicked with nothing chosen), the window where it opens and moved into
// each corner of the screen.  Against a real print server on the demo
// data.  Headless on the offscreen screen (no frames there), and, as
// client_main_boxes_over_windows_framed, under openbox on Xvfb at 100 %
// and at 150 % (testsupport/peers/framed-screen), where each frame is the
// X server's, looked at once the window manager has framed the window and
// Qt holds it where the server has it (client/link/layout/server_frame.h).
// There too a window the window manager frames late (held while the window
// shows, as on a busy machine) ends inside the screen, its title bar
// included.
#include <QScreen>
#include <QtTest/QtTest>

#include <signal.h>

#include <functional>
#include <memory>

#include "client/labels/uFormatFileLabel.h"
#include "client/link/dialogs/screen_fit.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/layout/layout_check.h"
#include "client/link/layout/server_frame.h"
#include "client/link/session.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "testsupport/box_watch.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/wait.h"

using namespace cv::client;
using namespace cv::client::test;

namespace {

// How far a box's centre may stand from its window's: Qt's rounding of
// places and sizes at 150 %, and an odd difference of widths halved.
constexpr int kCentreSlack = 4;

enum class Corner { kNone, kTopLeft, kTopRight, kBottomLeft, kBottomRight };

// A window that opens boxes, what the operator does there to open one, and
// what puts right what opened it.
struct Opener {
    std::unique_ptr<QWidget> window;
    std::function<void()> openBox;
    std::function<void()> afterBox = [] {};
};

Opener mainWindow() {
    cv::test::logInAs(QStringLiteral("ADMIN"));
    auto *w = new TCVSolvaneClientMain;
    w->FormCreate();
    w->show();
    w->FormActivate();
    return {std::unique_ptr<QWidget>(w),
            [w] {
                typeInto(w->edtXOffset, QStringLiteral("abc"));
                pressTab();
            },
            [w] { typeInto(w->edtXOffset, QStringLiteral("0")); }};
}

Opener wristband() {
    auto *w = new TpatientWB;
    w->FormActivate();
    w->show();
    return {std::unique_ptr<QWidget>(w), [w] { click(w->btnPrint); }};
}

}  // namespace

class BoxesOverWindowsTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    // Under a window manager: frames are the X server's.
    bool framed_ = false;

    // The window's frame in the screen's pixels, once it stands where it
    // stays; empty (and the test failed) when it never does.
    QRect settledFrame(QWidget &window) {
        QRect frame;
        if (!framed_) {
            QCoreApplication::processEvents();
            return window.frameGeometry();
        }
        const bool settled = QTest::qWaitFor([&] { return frameSettled(window, &frame); }, cv::test::kGenerousWaitMs);
        if (!settled) {
            const QRect qt = window.frameGeometry();
            qWarning("%s: the server has its frame at %d,%d %dx%d, Qt at %d,%d %dx%d (Qt's pixels)",
                     window.metaObject()->className(), frame.x(), frame.y(), frame.width(), frame.height(), qt.x(),
                     qt.y(), qt.width(), qt.height());
        }
        return settled ? frame : QRect();
    }
    QRect room(QWidget &window) { return framed_ ? roomOnServer(window) : screenRoom(&window); }

    // Moves the window's frame into a corner of the screen's room, as the
    // operator drags it there.  standing: its frame where it stands
    // (settledFrame); Qt's own idea of the frame may lag behind the window
    // manager's, so that its inside is placed by that one.
    void moveInto(QWidget &window, const QRect &standing, Corner corner) {
        if (corner == Corner::kNone) return;
        const qreal ratio = framed_ ? window.devicePixelRatioF() : 1.0;
        const QRect frame(qRound(standing.x() / ratio), qRound(standing.y() / ratio),
                          qRound(standing.width() / ratio), qRound(standing.height() / ratio));
        const QRect space = screenRoom(&window);
        const bool left = corner == Corner::kTopLeft || corner == Corner::kBottomLeft;
        const bool top = corner == Corner::kTopLeft || corner == Corner::kTopRight;
        const QPoint to(left ? space.left() : space.right() + 1 - frame.width(),
                        top ? space.top() : space.bottom() + 1 - frame.height());
        window.setGeometry(QRect(to + window.geometry().topLeft() - frame.topLeft(), window.size()));
    }

    // Whether the frame touches the corner's two sides of the room (any
    // place for kNone), within the pixel the rule keeps clear of the
    // screen's edge at a scale of a fraction and Qt's rounding to the
    // screen's pixels (at 150 %: 4 of them).
    static bool inCorner(const QRect &frame, const QRect &space, Corner corner) {
        if (corner == Corner::kNone) return true;
        const bool left = corner == Corner::kTopLeft || corner == Corner::kBottomLeft;
        const bool top = corner == Corner::kTopLeft || corner == Corner::kTopRight;
        const auto near = [](int a, int b) { return std::abs(a - b) <= 6; };
        return near(left ? frame.left() : frame.right(), left ? space.left() : space.right()) &&
               near(top ? frame.top() : frame.bottom(), top ? space.top() : space.bottom());
    }

private slots:
    void initTestCase() {
        QVERIFY(site_.make("boxesover"));
        cv::test::writeTemplatePassword(site_);
        QVERIFY(site_.run(false));
        cv::test::useInstallation(site_);
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        keepWindowsOnScreen();
        uiServices().quit = [] {};
        framed_ = QGuiApplication::platformName() == QLatin1String("xcb");
    }
    void cleanupTestCase() { site_.stop(); }

    void aBoxOpensCentredOverItsWindow_data() {
        QTest::addColumn<bool>("labelWindow");
        QTest::addColumn<int>("corner");
        const std::pair<const char *, bool> windows[] = {{"main window", false}, {"patient wristband", true}};
        const std::pair<const char *, Corner> corners[] = {{"where it opens", Corner::kNone},
                                                           {"top left", Corner::kTopLeft},
                                                           {"top right", Corner::kTopRight},
                                                           {"bottom left", Corner::kBottomLeft},
                                                           {"bottom right", Corner::kBottomRight}};
        for (const auto &[window, labelWindow] : windows)
            for (const auto &[where, corner] : corners)
                QTest::addRow("%s, %s", window, where) << labelWindow << int(corner);
    }
    void aBoxOpensCentredOverItsWindow() {
        QFETCH(bool, labelWindow);
        QFETCH(int, corner);
        const Opener opener = labelWindow ? wristband() : mainWindow();
        QWidget &window = *opener.window;
        QVERIFY(QTest::qWaitForWindowActive(&window, cv::test::kGenerousWaitMs));
        const QRect standing = settledFrame(window);
        QVERIFY(!standing.isEmpty());
        moveInto(window, standing, Corner(corner));
        // The server tells of the place the window had before the move
        // too, and Qt may take that news after the move was asked: the box
        // is opened once the window stands in its corner.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QRect frame = settledFrame(window);
                         return !frame.isEmpty() && inCorner(frame, room(window), Corner(corner));
                     },
                     cv::test::kGenerousWaitMs),
                 "the window never stood where it was moved");

        // Both looked at while the box is open, once each stands where it
        // stays.
        QRect box, parent, space;
        NextBox look([&](QMessageBox *shown) {
            box = settledFrame(*shown);
            parent = settledFrame(window);
            space = room(*shown);
            shown->reject();
        });
        opener.openBox();
        QVERIFY2(look.acted(), qPrintable(look.failure()));
        opener.afterBox();
        QVERIFY2(!box.isEmpty(), "the box never stood where it stays");
        QVERIFY2(!parent.isEmpty(), "the window never stood where it stays");
        QVERIFY2(space.contains(parent), qPrintable(frameProblem(parent, space, 0)));
        const QString seen = QStringLiteral("box %1x%2 at %3,%4 over its window %5x%6 at %7,%8")
                                 .arg(box.width())
                                 .arg(box.height())
                                 .arg(box.x())
                                 .arg(box.y())
                                 .arg(parent.width())
                                 .arg(parent.height())
                                 .arg(parent.x())
                                 .arg(parent.y());
        QVERIFY2(space.contains(box), qPrintable(frameProblem(box, space, 0)));
        const QPoint off = box.center() - parent.center();
        QVERIFY2(std::abs(off.x()) <= kCentreSlack && std::abs(off.y()) <= kCentreSlack, qPrintable(seen));
        opener.window->close();
    }

    void aWindowFramedLateEndsInsideTheScreen() {
        if (!framed_) QSKIP("needs a window manager: client_main_boxes_over_windows_framed_*");
        const pid_t manager = pid_t(qEnvironmentVariableIntValue("CV_WINDOW_MANAGER_PID"));
        QVERIFY2(manager > 0, "framed-screen names no window manager");
        // The window asks for its inside at the screen's top: framed there,
        // its title bar would stand above the screen.
        TpatientWB window;
        window.FormActivate();
        window.move(screenRoom(&window).topLeft());
        // Held while the window shows: it is framed only once let go.
        struct Held {
            pid_t pid;
            ~Held() { ::kill(pid, SIGCONT); }
        } held{manager};
        QVERIFY(::kill(manager, SIGSTOP) == 0);
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return window.isVisible(); }, cv::test::kGenerousWaitMs));
        QRect frame;
        QVERIFY2(!frameSettled(window, &frame), "framed while the window manager was held");
        QVERIFY(::kill(manager, SIGCONT) == 0);
        frame = settledFrame(window);
        QVERIFY2(!frame.isEmpty(), "the window never stood where it stays");
        QVERIFY2(room(window).contains(frame), qPrintable(frameProblem(frame, room(window), 0)));
        window.close();
    }
};

QTEST_MAIN(BoxesOverWindowsTest)
#include "boxes_over_windows_qt.moc"
