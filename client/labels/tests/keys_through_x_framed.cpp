// Keys typed into a label window's free-text line that holds a person's
// text, sent through the X server as a keyboard and a scanner send them
// (XTEST into Xvfb under openbox, testsupport/peers/framed-screen), each
// key stamped by the server at the pace asked (the server waits before
// each key, not this program), against a real print server on the demo
// data.  The client reads each key's time from its X event, so that the
// pace is the one typed, however late a busy machine reads the keys:
// - a scanner's donation number, ended by Enter, at 5 to 100 ms between
//   keys or paused once for 300 ms (a wireless scanner's batches), is read
//   whole as a scan typed at an empty line: Match Unit / Intended
//   Recipient puts it into its donation number, the line keeping its text;
//   a line of a window that reads no scans takes it as its text, never
//   glued to what it held;
// - a typist's keys at 15 to 45 ms, ended by Enter or Tab, stay where they
//   were typed, the line's text kept.
#include <QtTest/QtTest>

#include <functional>
#include <memory>
#include <vector>

#include "client/labels/register_label_dialogs.h"
#include "client/labels/uFormatFileLabel.h"
#include "client/labels/uInstructionLabel.h"
#include "client/labels/uIntendedRecInfo.h"
#include "client/labels/uMatchUnitIntendedRec.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

// Xlib last: its macros name what Qt's headers declare.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef None
#undef Bool
#undef Status
#undef Unsorted

using namespace cv::client;

namespace {

// Keys sent through the X server on a connection of their own, as the
// keyboard sends them: each character's key pressed and released, Shift
// around a capital or a symbol typed with it.
class XKeys {
public:
    // The screen is this test's own: no key repeats there, however late a
    // busy server makes a key's release.
    XKeys() : display_(XOpenDisplay(nullptr)) {
        if (display_) XAutoRepeatOff(display_);
    }
    ~XKeys() {
        if (display_) XCloseDisplay(display_);
    }
    XKeys(const XKeys &) = delete;
    XKeys &operator=(const XKeys &) = delete;

    bool usable() const {
        int event = 0, error = 0, major = 0, minor = 0;
        return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
    }

    // Each character of keys, its key pressed gapsMs[i] after the one
    // before (the X server waits that long before it makes the key, and
    // stamps it then), "\n" Enter, "\t" Tab.  Returns once the server has
    // made every key.
    void type(const QString &keys, const std::vector<int> &gapsMs) {
        static const QString shifted = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?");
        const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QChar c = keys.at(i);
            const unsigned long gap = static_cast<unsigned long>(gapsMs.at(static_cast<size_t>(i)));
            KeySym sym = c.unicode();
            if (c == u'\n') sym = XK_Return;
            if (c == u'\t') sym = XK_Tab;
            const bool shifted_ = c.isUpper() || shifted.contains(c);
            const KeyCode code = XKeysymToKeycode(display_, sym);
            if (code == 0 || XkbKeycodeToKeysym(display_, code, 0, shifted_ ? 1 : 0) != sym)
                qFatal("no key of the X server's keyboard types %s", qPrintable(QString(c)));
            if (shifted_) XTestFakeKeyEvent(display_, shift, True, gap);
            XTestFakeKeyEvent(display_, code, True, shifted_ ? 0 : gap);
            XTestFakeKeyEvent(display_, code, False, 0);
            if (shifted_) XTestFakeKeyEvent(display_, shift, False, 0);
        }
        XSync(display_, False);
    }

private:
    Display *display_;
};

// Counts the Enter and Tab keys the program has read (released), once
// each, at the window that takes them.
class EndsRead : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyRelease && qobject_cast<QWindow *>(watched)) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) ++count;
        }
        return false;
    }
};

// A line of a window: the window, the line clicked before typing, its
// text (a grid value's is its editor's while one is open), and whether
// what the keys do there is done (a grid stores a value and closes its
// editor on its next turn after Enter).
struct Line {
    std::function<std::unique_ptr<TLabelPrintFrame>()> open;
    std::function<void(TLabelPrintFrame *)> click;
    std::function<QString(TLabelPrintFrame *)> text;
    std::function<bool(TLabelPrintFrame *)> done = [](TLabelPrintFrame *) { return true; };
};

Line matchUnitLine2() {
    return {[] { return std::make_unique<TmatchUnitIntendedRec>(); },
            [](TLabelPrintFrame *w) { cv::client::test::click(static_cast<TmatchUnitIntendedRec *>(w)->edtMatchUnit2); },
            [](TLabelPrintFrame *w) { return static_cast<TmatchUnitIntendedRec *>(w)->edtMatchUnit2->text(); }};
}

Line intendedRecipientName() {
    return {[] { return std::make_unique<TintendedRecInfo>(); },
            [](TLabelPrintFrame *w) { cv::client::test::click(static_cast<TintendedRecInfo *>(w)->edtPatient); },
            [](TLabelPrintFrame *w) { return static_cast<TintendedRecInfo *>(w)->edtPatient->text(); }};
}

Line instructionLine1() {
    return {[] { return std::make_unique<TInstructionLbl>(); },
            [](TLabelPrintFrame *w) { cv::client::test::click(static_cast<TInstructionLbl *>(w)->edtLine[0]); },
            [](TLabelPrintFrame *w) { return static_cast<TInstructionLbl *>(w)->edtLine[0]->text(); }};
}

Line wristbandRow1() {
    return {[] {
                auto w = std::make_unique<TpatientWB>();
                w->FormActivate();
                return std::unique_ptr<TLabelPrintFrame>(std::move(w));
            },
            [](TLabelPrintFrame *w) {
                cv::client::test::clickCell(static_cast<TpatientWB *>(w)->sgWristbandData, 0, 1);
            },
            [](TLabelPrintFrame *w) {
                QTableWidget *grid = static_cast<TpatientWB *>(w)->sgWristbandData;
                const QModelIndex at = grid->model()->index(0, 1);
                if (auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(at))) return editor->text();
                return grid->item(0, 1)->text();
            },
            [](TLabelPrintFrame *w) {
                QTableWidget *grid = static_cast<TpatientWB *>(w)->sgWristbandData;
                return grid->indexWidget(grid->model()->index(0, 1)) == nullptr;
            }};
}

// The keys of a row, each after its gap.
struct Keys {
    QString keys;
    std::vector<int> gapsMs;
};

// keys, each gapMs after the one before, the first after a person's pause.
Keys evenly(const QString &keys, int gapMs, int pauseMs) {
    std::vector<int> gaps(static_cast<size_t>(keys.size()), gapMs);
    gaps[0] = pauseMs;
    return {keys, gaps};
}

const QString kScan = QStringLiteral("=W12342600012300\n");
constexpr int kBeforeTheScanMs = 1000;  // the person's pause before pulling the trigger
constexpr int kBeforeTheWordMs = 400;   // a typist's pause before the next word

}  // namespace

Q_DECLARE_METATYPE(Line)
Q_DECLARE_METATYPE(Keys)

class KeysThroughXTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;
    XKeys x_;
    EndsRead ends_;

private slots:
    void initTestCase() {
        if (!x_.usable()) QFAIL("the X server has no XTEST");
        QVERIFY(site_.start("keysthroughx"));
        QVERIFY(site_.logIn());
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        gMenuSet = std::u16string(127, u'0');
        labelClock() = [] { return QDateTime(QDate(2026, 3, 5), QTime(7, 9)); };
        // The boxes recorded, the keys' times the X server's own.
        const auto keyTime = uiServices().keyTime;
        ui_.install();
        uiServices().keyTime = keyTime;
        registerLabelDialogs();
        refuseScansAtControls();
        qApp->installEventFilter(&ends_);
    }
    void cleanupTestCase() { site_.stop(); }
    void init() { ui_.clear(); }

    // The line holds "Base", typed by a person; then the row's keys.
    void aScanIsReadWholeAndAPersonsKeysStayAsTyped_data() {
        QTest::addColumn<Line>("line");
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QString>("text");    // the line's after the keys
        QTest::addColumn<QString>("number");  // Match Unit's donation number after them
        const QString read = QStringLiteral("W123426000123003");
        const QString asText = kScan.chopped(1);
        std::vector<int> paused = evenly(kScan, 5, kBeforeTheScanMs).gapsMs;
        paused[5] = 300;
        const struct {
            const char *name;
            Keys keys;
            bool scan;
            QString typed;  // the person's keys as the line keeps them
        } paces[] = {
            {"a scanner, 5 ms", evenly(kScan, 5, kBeforeTheScanMs), true, {}},
            {"a scanner, 20 ms", evenly(kScan, 20, kBeforeTheScanMs), true, {}},
            {"a slow scanner, 60 ms", evenly(kScan, 60, kBeforeTheScanMs), true, {}},
            {"a slow scanner, 100 ms", evenly(kScan, 100, kBeforeTheScanMs), true, {}},
            {"a wireless scanner, a 300 ms pause", {kScan, paused}, true, {}},
            {"a typist's word and Enter", {QStringLiteral("son\n"), {kBeforeTheWordMs, 15, 45, 30}}, false,
             QStringLiteral("son")},
            {"a typist's digits and Tab", {QStringLiteral("45\t"), {kBeforeTheWordMs, 40, 45}}, false,
             QStringLiteral("45")},
        };
        const struct {
            const char *name;
            Line line;
            bool readsScans;
        } lines[] = {
            {"Match Unit Line 2", matchUnitLine2(), true},
            {"Intended Recipient's name", intendedRecipientName(), false},
            {"Instruction Line 1", instructionLine1(), false},
            {"a wristband row", wristbandRow1(), false},
        };
        for (const auto &l : lines)
            for (const auto &p : paces) {
                QString text = QStringLiteral("Base") + p.typed;
                if (p.scan && !l.readsScans) text = asText;
                QTest::addRow("%s, %s", l.name, p.name)
                    << l.line << p.keys << text << (p.scan && l.readsScans ? read : QString());
            }
    }
    void aScanIsReadWholeAndAPersonsKeysStayAsTyped() {
        QFETCH(Line, line);
        QFETCH(Keys, keys);
        QFETCH(QString, text);
        QFETCH(QString, number);
        std::unique_ptr<TLabelPrintFrame> w = line.open();
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY2(QTest::qWaitForWindowActive(w.get(), cv::test::kGenerousWaitMs), "the window never came up");
        line.click(w.get());
        x_.type(QStringLiteral("Base"), {300, 150, 150, 150});
        QTRY_COMPARE_WITH_TIMEOUT(line.text(w.get()), QStringLiteral("Base"), cv::test::kGenerousWaitMs);
        const int endsBefore = ends_.count;
        x_.type(keys.keys, keys.gapsMs);
        QTRY_COMPARE_WITH_TIMEOUT(ends_.count, endsBefore + 1, cv::test::kGenerousWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(line.done(w.get()), cv::test::kGenerousWaitMs);
        QCOMPARE(line.text(w.get()), text);
        if (auto *match = qobject_cast<TmatchUnitIntendedRec *>(w.get())) QCOMPARE(match->edtDIN->text(), number);
        QCOMPARE(ui_.boxes, QStringList{});
        QVERIFY2(w->isVisible(), "the keys closed the window");
    }
};

QTEST_MAIN(KeysThroughXTest)
#include "keys_through_x_framed.moc"
