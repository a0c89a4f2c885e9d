// Find Facility opened from the donation number window and from the
// expiration window, all three real windows, on the demo data against a
// real print server, driven with keys and clicks: the finder marks the
// facility whose code the window's field holds (letter case aside), OK
// takes the row clicked into that field, and Cancel leaves the field as it
// was.
#include <QtTest/QtTest>

#include <memory>

#include "client/admin/facility_grid.h"
#include "client/admin/register_admin_dialogs.h"
#include "client/admin/uFindFacility.h"
#include "client/labels/register_label_dialogs.h"
#include "client/labels/uDIN_ColFac.h"
#include "client/labels/uExpDateTime.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "testsupport/box_watch.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::client::test::WhenReady;

namespace {

// The window whose field the finder serves, with what the test needs of it.
struct Caller {
    std::unique_ptr<QDialog> window;
    QLineEdit *code;
    QPushButton *find;
};

Caller donationNumberWindow() {
    auto w = std::make_unique<TDIN_ColFac>();
    Caller c{nullptr, w->edtFIN, w->btnFindFacility};
    c.window = std::move(w);
    return c;
}

Caller expirationWindow() {
    auto w = std::make_unique<TExpDateTime>();
    Caller c{nullptr, w->edtFacilityWorldCode, w->btnFindFacility};
    c.window = std::move(w);
    return c;
}

using Opening = Caller (*)();

// The caller's window shown and active, as the operator finds it.
[[nodiscard]] bool shownActive(const Caller &caller) {
    caller.window->show();
    QApplication::setActiveWindow(caller.window.get());
    return QTest::qWaitForWindowActive(caller.window.get(), cv::test::kGenerousWaitMs);
}

}  // namespace

Q_DECLARE_METATYPE(Opening)

class FindFacilityTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;

private slots:
    void initTestCase() {
        gReplyTimeoutMs = cv::test::kGenerousWaitMs;  // the server here answers
        QVERIFY(site_.start("findfacility"));
        QVERIFY(site_.logIn());
        // The windows' lookup lists are read below the folder the client
        // starts in.
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        gMenuSet = std::u16string(127, u'0');
        ui_.install();
        registerLabelDialogs();
        registerAdminDialogs();
    }
    void cleanupTestCase() { site_.stop(); }

    void theFinderMarksTheCodeTypedAndTheFieldShowsTheOneTaken_data() {
        QTest::addColumn<Opening>("open");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("take");  // the row clicked before OK; "" Cancel
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("shown");
        for (const auto &[name, open] :
             {std::pair{"donation number", &donationNumberWindow}, std::pair{"expiration", &expirationWindow}}) {
            const QString window = QString::fromLatin1(name);
            QTest::newRow(qPrintable(window + ", one typed, another taken"))
                << open << "W0001" << "W1234" << "W0001" << "W1234";
            QTest::newRow(qPrintable(window + ", one typed, Cancel"))
                << open << "W0001" << "" << "W0001" << "W0001";
            QTest::newRow(qPrintable(window + ", none typed, one taken"))
                << open << "" << "A9999" << "" << "A9999";
        }
    }
    void theFinderMarksTheCodeTypedAndTheFieldShowsTheOneTaken() {
        QFETCH(Opening, open);
        QFETCH(QString, typed);
        QFETCH(QString, take);
        QFETCH(QString, marked);
        QFETCH(QString, shown);
        resetClientContext();
        ui_.clear();
        Caller caller = open();
        QVERIFY(shownActive(caller));
        if (!typed.isEmpty()) cv::client::test::typeInto(caller.code, typed);
        QString markedSeen = QStringLiteral("<none>");
        WhenReady finder(
            [] { return qobject_cast<TFindFacility *>(QApplication::activeModalWidget()) != nullptr; },
            [&] {
                auto *f = qobject_cast<TFindFacility *>(QApplication::activeModalWidget());
                const QModelIndexList rows = f->sgFacility->selectionModel()->selectedRows();
                markedSeen = rows.isEmpty() ? QString() : facilityCell(f->sgFacility, rows.first().row(), 0);
                if (take.isEmpty()) {
                    QTest::mouseClick(f->btnCancel, Qt::LeftButton);
                    return;
                }
                for (int row = 0; row < f->sgFacility->rowCount(); ++row)
                    if (facilityCell(f->sgFacility, row, 0) == take) cv::client::test::clickCell(f->sgFacility, row, 1);
                QTest::mouseClick(f->btnOK, Qt::LeftButton);
            },
            QStringLiteral("Find Facility"));
        QTest::mouseClick(caller.find, Qt::LeftButton);
        QVERIFY2(finder.acted(), qPrintable(finder.failure()));
        QCOMPARE(markedSeen, marked);
        QCOMPARE(caller.code->text(), shown);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        caller.window->close();
    }

    // With the keys alone: the finder opens at OK with the facility typed
    // marked, and Enter takes the marked row, from OK or from the list
    // after an arrow moved the mark to the next facility; Enter at Cancel
    // cancels.  The finder closes either way.
    void enterTakesTheMarkedRow_data() {
        QTest::addColumn<QStringList>("keys");  // "Tab", "Backtab", "Down", "Return"
        QTest::addColumn<QString>("shown");
        QTest::newRow("Enter at OK") << QStringList{"Return"} << "W0001";
        QTest::newRow("Down in the list, Enter") << QStringList{"Backtab", "Down", "Return"} << "W0002";
        QTest::newRow("Enter at Cancel") << QStringList{"Tab", "Return"} << "W0001";
    }
    void enterTakesTheMarkedRow() {
        QFETCH(QStringList, keys);
        QFETCH(QString, shown);
        resetClientContext();
        ui_.clear();
        Caller caller = donationNumberWindow();
        QVERIFY(shownActive(caller));
        cv::client::test::typeInto(caller.code, QStringLiteral("w0001"));
        QStringList path;
        bool closed = false;
        WhenReady finder(
            [] { return qobject_cast<TFindFacility *>(QApplication::activeModalWidget()) != nullptr; },
            [&] {
                auto *f = qobject_cast<TFindFacility *>(QApplication::activeModalWidget());
                // The keys go to the finder once it is the active window, as
                // a desktop makes it (the headless platform when asked).
                QApplication::setActiveWindow(f);
                if (!QTest::qWaitForWindowActive(f, cv::test::kGenerousWaitMs)) return;
                path << f->focusWidget()->objectName();
                for (const QString &key : keys) {
                    const Qt::Key k = key == "Tab"       ? Qt::Key_Tab
                                      : key == "Backtab" ? Qt::Key_Backtab
                                      : key == "Down"    ? Qt::Key_Down
                                                         : Qt::Key_Return;
                    QTest::keyClick(f->focusWidget(), k, k == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                    if (!f->isVisible()) break;
                    path << f->focusWidget()->objectName();
                }
                closed = !f->isVisible();
                if (!closed) f->reject();
            },
            QStringLiteral("Find Facility"));
        QTest::mouseClick(caller.find, Qt::LeftButton);
        QVERIFY2(finder.acted(), qPrintable(finder.failure()));
        QVERIFY2(closed, qPrintable("the finder stayed open: " + path.join(' ')));
        QCOMPARE(caller.code->text(), shown);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        caller.window->close();
    }
};

QTEST_MAIN(FindFacilityTest)
#include "find_facility_qt.moc"
