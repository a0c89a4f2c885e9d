#pragma once
// The two screens the programs are made for, offered at once by the
// offscreen platform (screens/two-screens.json): 1,280 x 1,024 at 100 %
// and 1,920 x 1,080 at 150 % (1,280 x 720 of Qt's pixels).  A window test
// calls useTestScreens() before its QApplication, opens a window on either
// with openOnScreen and looks it over with the layout check, which also
// reports a window outside its screen (client/link/layout).
#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <QtTest>

#include "testsupport/wait.h"

namespace cv::test {

inline const QStringList kTestScreens{QStringLiteral("1280x1024 at 100%"), QStringLiteral("1920x1080 at 150%")};

// Both screens, read when the application starts.
inline void useTestScreens() {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" CV_SOURCE_DIR "/testsupport/screens/two-screens.json");
}

inline QScreen *testScreen(const QString &name) {
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == name) return s;
    return nullptr;
}

// The window shown on the screen, placed a third of the way into its room
// first, as a window system may place a new window; its layout settled.
inline bool openOnScreen(QWidget &w, const QString &screen) {
    QScreen *on = testScreen(screen);
    if (!on) return false;
    const QRect room = on->availableGeometry();
    w.setScreen(on);
    w.move(room.topLeft() + QPoint(room.width() / 3, room.height() / 4));
    w.show();
    if (!QTest::qWaitForWindowExposed(&w, kGenerousWaitMs)) return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    return true;
}

}  // namespace cv::test
