// A scan made right after a list, a menu or a date's drop-down closed,
// headless with real keys and clicks against a real print server on the
// demo data and the shipped lookup lists.  Each list of the main window (in
// scan mode, a label type chosen) and of two label windows (Match Unit /
// Intended Recipient, Intended Recipient) is opened with a click and
// closed by Escape, by a click beside it or by a choice, and the scanner
// then sends a code as it does, its keys at once and Enter.  The scan is
// never lost: the main window decodes a blood group (A POS, "=%6200") from
// its scan box (the label's group is the scanned one, the scan box empty,
// no box, no menu left open); Match Unit reads a product code into Product
// Code; Intended Recipient, which takes no scan, names the blood group
// whole, as scanned, and the control it reached in one box.  Nothing is
// chosen by the scan, and the label windows stay open.
#include <QtTest/QtTest>

#include <QCalendarWidget>
#include <QMenuBar>
#include <QTableView>
#include <memory>

#include "client/labels/label_print_frame.h"
#include "client/labels/uIntendedRecInfo.h"
#include "client/labels/uMatchUnitIntendedRec.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/main/scan_entry.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::client::test::typeAsKeyboard;

namespace {

const QString kScan = QStringLiteral("=%6200");  // A POS
const QString kOtherScan = QStringLiteral("=%5100");
const QString kProductScan = QStringLiteral("=<E0002V00");  // the demo's E0002

// A click as the window system sends it: to the window at that point, so
// that an open list or menu sees a click beside it as the operator's does.
void clickAt(QWidget *widget, QPoint at = {}) {
    if (at.isNull()) at = widget->rect().center();
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
}

// The window active again with its focus, as a desktop leaves it once its
// list or menu has closed (the headless platform makes the list the active
// window and gives the activation back late).
bool backAt(QWidget *window) {
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, cv::test::kGenerousWaitMs))
        return false;
    QCoreApplication::processEvents();
    if (!window->isActiveWindow()) window->windowHandle()->requestActivate();
    return QTest::qWaitFor([window] { return window->isActiveWindow() && QApplication::focusWidget(); },
                           cv::test::kGenerousWaitMs);
}

// A point of the window where a click reaches nothing that acts or takes
// the focus: a caption of a label window's form, a bare part of the main
// window's left panel.
QWidget *besideTheList(QWidget *window) {
    if (auto *main = qobject_cast<TCVSolvaneClientMain *>(window)) return main->findChild<QWidget *>(QStringLiteral("clearGroups"));
    for (QLabel *caption : window->findChildren<QLabel *>())
        if (caption->isVisible() && caption->text() == QStringLiteral("Patient Name"))
            return caption;
    qFatal("no place beside the list");
}

// Opens a list, a date's drop-down or a menu of the menu bar with a click;
// the popup that opened.
QWidget *openWithAClick(QWidget *window, const QString &name) {
    QAction *menu = nullptr;
    if (auto *main = qobject_cast<TCVSolvaneClientMain *>(window))
        for (QAction *a : main->menuBar()->actions())
            if (a->text() == name) menu = a;
    if (menu) {
        auto *bar = static_cast<TCVSolvaneClientMain *>(window)->menuBar();
        clickAt(bar, bar->actionGeometry(menu).center());
    } else if (auto *date = window->findChild<QDateEdit *>(name)) {
        // The drop-down's arrow at the field's right end.
        clickAt(date, QPoint(date->width() - 6, date->height() / 2));
    } else if (auto *list = window->findChild<QComboBox *>(name)) {
        // An editable list opens from its arrow; a plain one from anywhere.
        clickAt(list, list->isEditable() ? QPoint(list->width() - 6, list->height() / 2) : QPoint());
    }
    (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, cv::test::kGenerousWaitMs);
    return QApplication::activePopupWidget();
}

// The scanning option a menu's choice takes: it opens no window, and the
// blood group scanned after it asks nothing.
const QString kOptionChosen = QStringLiteral("Unknown Intended Use Resolved on Product Code Scan");

// A choice in the open popup with a click: a list's first item, a date a
// week on in the calendar, the scanning option of the menu.
void chooseWithAClick(QWidget *popup) {
    if (auto *menu = qobject_cast<QMenu *>(popup)) {
        for (QAction *a : menu->actions())
            if (a->text() == kOptionChosen) {
                clickAt(menu, menu->actionGeometry(a).center());
                return;
            }
        qFatal("the menu does not offer the option");
    }
    if (auto *calendar = popup->findChild<QCalendarWidget *>()) {
        auto *days = calendar->findChild<QTableView *>();
        const QModelIndex today = days->currentIndex();
        const QModelIndex later = days->model()->index(std::min(today.row() + 1, days->model()->rowCount() - 1), today.column());
        clickAt(days->viewport(), days->visualRect(later).center());
        return;
    }
    auto *items = popup->findChild<QAbstractItemView *>();
    if (!items) qFatal("the open list shows no items");
    clickAt(items->viewport(), items->visualRect(items->model()->index(0, 0)).center());
}

struct ListState {
    QStringList lists;  // each list's current text, each date's
    bool operator==(const ListState &) const = default;
};

ListState statesOf(const QWidget *window) {
    ListState s;
    for (const QComboBox *list : window->findChildren<QComboBox *>()) s.lists << list->currentText();
    for (const QDateEdit *date : window->findChildren<QDateEdit *>()) s.lists << date->date().toString(Qt::ISODate);
    return s;
}

}  // namespace

class ClosedListsTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;
    std::unique_ptr<TCVSolvaneClientMain> main_;

    // The label window of that caption, shown and active.
    std::unique_ptr<QDialog> labelWindow(const QString &caption) {
        std::unique_ptr<QDialog> w;
        if (caption == QLatin1String("Match Unit")) w = std::make_unique<TmatchUnitIntendedRec>();
        else w = std::make_unique<TintendedRecInfo>();
        w->show();
        QApplication::setActiveWindow(w.get());
        if (!QTest::qWaitForWindowActive(w.get(), cv::test::kGenerousWaitMs)) qFatal("the window never came up");
        return w;
    }

private slots:
    void initTestCase() {
        QVERIFY(site_.make("closedlists"));
        cv::test::writeTemplatePassword(site_);
        QVERIFY(site_.run(false));
        cv::test::useInstallation(site_);
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        ui_.install();
        uiServices().quit = [] {};
        // As for every window the dialog opener opens.
        refuseScansAtControls();
        cv::test::logInAs(QStringLiteral("ADMIN"));
        main_ = std::make_unique<TCVSolvaneClientMain>();
        main_->FormCreate();
        main_->show();
        main_->FormActivate();
        QApplication::setActiveWindow(main_.get());
        QVERIFY(QTest::qWaitForWindowActive(main_.get(), cv::test::kGenerousWaitMs));
        main_->scanEntry->ChkBoxScan->click();
        QVERIFY(main_->scanEntry->scanModeItem->isChecked());
        cv::client::test::chooseItem(main_->cbSelectLabel, QStringLiteral("ABO-Rh"));
        cv::client::test::chooseItem(main_->cbSelectPrinter, 0);
        QVERIFY(main_->cbSelectPrinter->currentIndex() >= 0);
    }
    void cleanupTestCase() {
        if (main_) main_->close();
        main_.reset();
        site_.stop();
    }
    void init() { ui_.clear(); }

    void aScanAfterAListClosesIsNeverLost_data() {
        QTest::addColumn<QString>("window");  // "main", or a label window's caption
        QTest::addColumn<QString>("list");    // a list's or a date's object name, or a menu's title
        QTest::addColumn<QString>("way");     // "Escape", "click beside", "choice"
        QTest::addColumn<QString>("scan");
        QTest::addColumn<QString>("box");     // the one box that names the scan; "": none
        using Lists = QList<QPair<QString, QString>>;  // a list, and how a box names it
        Lists mainLists{{"cbSelectLabel", ""}, {"cbSelectPrinter", ""}, {"cbDivided1", ""}, {"cbDivided2", ""}};
        for (QAction *a : main_->menuBar()->actions())
            if (a->isVisible() && a->menu()) mainLists.append({a->text(), ""});
        const QString printers = QStringLiteral("the list \"Select Printer\"");
        struct Window {
            QString caption;
            Lists lists;
            QString scan;
        };
        const QList<Window> windows{
            {QStringLiteral("main"), mainLists, kScan},
            // Match Unit reads the product code into its field wherever
            // the focus is.
            {QStringLiteral("Match Unit"), {{"cbPrinters", ""}, {"dtpBirthDate", ""}}, kProductScan},
            {QStringLiteral("Intended Recipient"),
             {{"cbPrinters", printers},
              {"dtpBirthDate", QStringLiteral("the field \"Select Date\" in \"Birth Date\"")},
              {"cbBDateFormat", QStringLiteral("the list \"Date  Format\" in \"Birth Date\"")},
              {"dtpColDate", QStringLiteral("the field \"Select Date\" in \"Collection Date\"")},
              {"cbCDateFormat", QStringLiteral("the list \"Date  Format\" in \"Collection Date\"")}},
             kScan},
        };
        for (const Window &w : windows)
            for (const auto &[list, named] : w.lists)
                for (const QString way : {"Escape", "click beside", "choice"}) {
                    // A menu's choice runs its command: only the scanning
                    // option's opens no window.
                    if (way == QLatin1String("choice") && list.contains(u'&') && list != QLatin1String("Scanning &Options"))
                        continue;
                    const QString box =
                        named.isEmpty() ? QString()
                                        : QStringLiteral("The scan \"%1\" came while the focus was on %2 and was not "
                                                         "used; scan it again.")
                                              .arg(w.scan, named);
                    QTest::newRow(qPrintable(w.caption + ", " + QString(list).remove(u'&') + ", " + way))
                        << w.caption << list << way << w.scan << box;
                }
    }
    void aScanAfterAListClosesIsNeverLost() {
        QFETCH(QString, window);
        QFETCH(QString, list);
        QFETCH(QString, way);
        QFETCH(QString, scan);
        QFETCH(QString, box);
        std::unique_ptr<QDialog> label;
        QWidget *at = main_.get();
        if (window == QLatin1String("main")) {
            // The label's group is another before the scan.
            main_->activateWindow();
            QVERIFY(backAt(main_.get()));
            main_->edtScan->setFocus(Qt::MouseFocusReason);
            typeAsKeyboard(kOtherScan + u'\n');
            QCOMPARE(QString::fromStdU16String(main_->label.gABORhCode), QStringLiteral("51"));
        } else {
            label = labelWindow(window);
            at = label.get();
        }
        ui_.clear();
        const ListState before = statesOf(at);
        QWidget *open = openWithAClick(at, list);
        QVERIFY2(open, "the list never opened");
        if (way == QLatin1String("Escape")) QTest::keyClick(open->focusWidget() ? open->focusWidget() : open, Qt::Key_Escape);
        else if (way == QLatin1String("click beside")) clickAt(besideTheList(at), QPoint(3, 3));
        else chooseWithAClick(open);
        QVERIFY2(backAt(at), "the window never had the keys again");
        const bool chosen = way == QLatin1String("choice");
        const ListState closed = statesOf(at);
        QWidget *focus = QApplication::focusWidget();
        ui_.clear();
        typeAsKeyboard(scan + u'\n');
        QVERIFY2(!QApplication::activePopupWidget(), "the scan opened a list or a menu");
        QCOMPARE(statesOf(at), closed);
        if (!chosen) QCOMPARE(closed, before);
        QCOMPARE(ui_.boxes, box.isEmpty() ? QStringList{} : QStringList{box});
        QCOMPARE(ui_.sounds, box.isEmpty() ? 0 : 1);
        if (window == QLatin1String("main")) {
            QCOMPARE(QString::fromStdU16String(main_->label.gABORhCode), QStringLiteral("62"));
            QCOMPARE(main_->edtScan->text(), QString());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(main_->edtScan));
        } else {
            if (window == QLatin1String("Match Unit"))
                QCOMPARE(static_cast<TmatchUnitIntendedRec *>(label.get())->edtProductCode->text(),
                         QStringLiteral("E0002V00"));
            QCOMPARE(QApplication::focusWidget(), focus);
            QVERIFY2(label->isVisible(), "the scan closed the window");
        }
        if (QAction *option = main_->menuItem(kOptionChosen)) option->setChecked(false);
    }
};

QTEST_MAIN(ClosedListsTest)
#include "closed_lists_qt.moc"
