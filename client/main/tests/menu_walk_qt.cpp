// The main window's whole menu walked for each level on both installation
// types that offer it, against a real print server on loopback: what each
// operator sees, that each shown item opens its window, and what every
// command does to the idle time and the focus.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QDesktopServices>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <QMenuBar>

#include <fstream>
#include <set>

#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/admin/register_admin_dialogs.h"
#include "client/labels/register_label_dialogs.h"
#include "client/main/menu_table.h"
#include "client/main/scan_entry.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/pdf_text.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::test::DemoSite;
using cv::test::logInAs;

namespace {

QString q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// The shown items of one menu.
QStringList shownIn(const TCVSolvaneClientMain &w, const char16_t *menu) {
    QStringList out;
    for (size_t i = 0; i < kMainMenu.size(); ++i)
        if (kMainMenu[i].menu == menu && w.menuItems[static_cast<int>(i)]->isVisible())
            out << q(kMainMenu[i].caption);
    return out;
}

QMenu *menuTitled(const TCVSolvaneClientMain &w, const QString &title) {
    for (QAction *a : w.menuBar()->actions())
        if (a->text() == title) return a->menu();
    return nullptr;
}

const QStringList kAdminOnly{QStringLiteral("Security Level &Defaults and Custom User Settings"),
                             QStringLiteral("&User Maintenance")};

// Stands for the desktop's viewer: notes what it was asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

}  // namespace

class MenuWalkTest : public QObject {
    Q_OBJECT

private:
    DemoSite demo_;
    cv::client::test::UiCapture ui_;
    QStringList &boxes_ = ui_.boxes;
    QStringList opened_;  // class names the fakes were opened as
    // With realWindows_, a fake opens the registered window and records
    // "class name: caption" of the modal window it shows.
    bool realWindows_ = false;
    QHash<QString, DialogOpener> real_;
    QStringList shown_;

    int openReal(const QString &name, QWidget *parent) {
        QWidget *before = QApplication::activeModalWidget();
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == before) return;
            shown_ << QStringLiteral("%1: %2").arg(modal->metaObject()->className(), modal->windowTitle());
            modal->close();
        });
        closer.start();
        return real_.value(name)(parent);
    }

    void useServerType(const QString &serverType) {
        demo_.writeInstallation(serverType.toStdString());
        cv::test::useInstallation(demo_);
    }

    // The window shown, the administrator logged in on "Standalone" and the
    // idle time running.
    void showLoggedIn(TCVSolvaneClientMain &w) {
        useServerType(QStringLiteral("Standalone"));
        logInAs(QStringLiteral("ADMIN"));
        w.FormCreate();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, cv::test::kGenerousWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!gSecurityLvl.empty() && w.logInTimer->intervalMs() > 0, cv::test::kGenerousWaitMs);
    }

private slots:
    void initTestCase() {
        QVERIFY(demo_.make("menuwalk"));
        cv::test::writeTemplatePassword(demo_);
        QVERIFY(demo_.run(false));
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        ui_.install();
        uiServices().quit = [] {};
        // Every window of the menu is a fake that records its class name
        // and, when asked, opens the real window.
        registerAdminDialogs();
        registerLabelDialogs();
        for (const MenuItemSpec &spec : kMainMenu) {
            if (spec.opens.empty()) continue;
            const QString name = q(spec.opens);
            if (hasOpener(name)) real_.insert(name, openerOf(name));
            registerOpener(name, [this, name](QWidget *parent) {
                opened_ << name;
                return realWindows_ && real_.contains(name) ? openReal(name, parent) : int(QDialog::Accepted);
            });
        }
    }

    void cleanupTestCase() { demo_.stop(); }

    void init() {
        gSecurityLvl.clear();
        gMenuSet.clear();
        gLocalMode = false;
        gPasswordExpired = false;
        boxes_.clear();
        opened_.clear();
        shown_.clear();
        realWindows_ = false;
    }

    // Levels 0 to 3 on both types: who sees the administrator's two items
    // and the additional labels; every shown item is enabled and opens its
    // own window; "&Setup" is never shown.
    void eachLevelSeesItsMenuAndEveryItemOpensItsWindow_data() {
        QTest::addColumn<QString>("serverType");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("additional");
        const QStringList all{"&Instruction",     "Intended &Recipient", "&Match Unit / Intended Recipient",
                              "Patient &Wristband", "&Unit ID Set",      "W&allet ID Card",
                              "&Custom"};
        const QStringList standalone{"&Instruction", "&Unit ID Set"};
        for (const char *type : {"Nonproduction", "Standalone"}) {
            const bool np = QByteArray(type) == "Nonproduction";
            QTest::addRow("%s level 3", type) << type << "ADMIN" << true << (np ? all : standalone);
            // The supervisor's and the user's templates deny the five
            // nonproduction labels.
            QTest::addRow("%s level 2", type) << type << "SUPER" << false << standalone;
            QTest::addRow("%s level 1", type) << type << "CLERK" << false << standalone;
            QTest::addRow("%s level 0", type) << type << "FULLFACE" << false << QStringList();
        }
    }
    void eachLevelSeesItsMenuAndEveryItemOpensItsWindow() {
        QFETCH(QString, serverType);
        QFETCH(QString, user);
        QFETCH(bool, admin);
        QFETCH(QStringList, additional);
        useServerType(serverType);
        logInAs(user);
        TCVSolvaneClientMain w;
        w.FormCreate();
        w.FormActivate();
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        QVERIFY(!w.mnuSetup->menuAction()->isVisible());
        const QStringList maintenance = shownIn(w, u"&Maintenance");
        for (const QString &item : kAdminOnly) QVERIFY2(maintenance.contains(item) == admin, qPrintable(item));
        QCOMPARE(shownIn(w, u"&Additional Labels"), additional);
        for (size_t i = 0; i < kMainMenu.size(); ++i) {
            const MenuItemSpec &spec = kMainMenu[i];
            QAction *item = w.menuItems[static_cast<int>(i)];
            if (!item->isVisible() || spec.opens.empty() || spec.menu == u"&Setup") continue;
            QVERIFY2(item->isEnabled(), qPrintable(item->text()));
            opened_.clear();
            item->trigger();
            QCOMPARE(opened_, QStringList{q(spec.opens)});
        }
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        w.close();
    }

    // Each item of the administrator's menu on "Nonproduction" opens the
    // real window of its class, with its caption.
    void eachItemOpensItsWindowWithItsCaption() {
        useServerType(QStringLiteral("Nonproduction"));
        logInAs(QStringLiteral("ADMIN"));
        TCVSolvaneClientMain w;
        w.FormCreate();
        w.FormActivate();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, cv::test::kGenerousWaitMs));
        realWindows_ = true;
        for (size_t i = 0; i < kMainMenu.size(); ++i) {
            const MenuItemSpec &spec = kMainMenu[i];
            QAction *item = w.menuItems[static_cast<int>(i)];
            if (item->isVisible() && !spec.opens.empty()) item->trigger();
        }
        const QStringList expected{
            "TFacilityMaintenance: Facility Maintenance",
            "TlicensedProducts: Licensed Products by Facility",
            "TNCodeEdit: NCode Edit",
            "TPrinterPortConfiguration: Printer Port Configuration",
            "TProductEdit: Product Maintenance",
            "TEditSelvix: Selvix Maintenance",
            "TRCATestTextBuilder: Red Cell Antigen Default Test Message Maintenance",
            "TSecurityLvlDefaults: Security Level Defaults and Custom User Settings",
            "TUserMaintenance: User Maintenance",
            "TcbABORhDateTime: Codabar ABO-Rh Label",
            "TcbAutologous: Codabar Autologous",
            "TCBDonationID: Codabar Donation ID",
            "TCBExpirDateTime: Codabar Expiration Date and Time",
            "TCBProduct: Codabar Product Label Information",
            "TInstructionLbl: Instruction",
            "TintendedRecInfo: Intended Recipient",
            "TmatchUnitIntendedRec: Match Unit / Intended Recipient",
            "TpatientWB: Patient Wristband",
            "TunitIDSet: Unit ID Set",
            "TWalletID: Wallet ID Card",
            "TcustomLabel: Custom",
            "TActivityLog: Activity Log",
            "TDatabaseReports: Database Reports",
            "TAuditLog: Label Audit Reports",
            "TVerification: Verification",
            "TAbout: About",
        };
        QStringList shown = shown_;
        shown.replaceInStrings(QStringLiteral("cv::client::"), QString());
        QCOMPARE(shown, expected);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        w.close();
    }

    // A log-out from an operator without right 31 hides nothing from the
    // next one who has it.
    void theNextOperatorSeesHisItemsAfterLogOut() {
        useServerType(QStringLiteral("Nonproduction"));
        logInAs(QStringLiteral("FULLFACE"));
        TCVSolvaneClientMain w;
        w.FormCreate();
        w.FormActivate();
        QAction *matchUnit = w.menuItem(QStringLiteral("&Match Unit / Intended Recipient"));
        QVERIFY(!matchUnit->isVisible());
        logInAs(QStringLiteral("ADMIN"));
        w.mnuLogOut->trigger();
        QCOMPARE(QString::fromStdU16String(gUserID), QStringLiteral("ADMIN"));
        QVERIFY(matchUnit->isVisible());
        QVERIFY(matchUnit->isEnabled());
        w.close();
    }

    // A menu that would open on nothing is not offered: CLERK has no
    // maintenance or report item, FULLFACE no item of the label menus
    // either.  The next operator after a log-out gets his menus back.
    void aMenuWithNothingToOpenIsHidden_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("administrator") << "ADMIN" << QStringList();
        QTest::newRow("user") << "CLERK" << QStringList{"&Maintenance", "&Reports"};
        QTest::newRow("custom") << "FULLFACE"
                                << QStringList{"&Maintenance", "&CodaBar Labels", "&Additional Labels", "&Reports"};
    }
    void aMenuWithNothingToOpenIsHidden() {
        QFETCH(QString, user);
        QFETCH(QStringList, hidden);
        useServerType(QStringLiteral("Standalone"));
        logInAs(user);
        TCVSolvaneClientMain w;
        w.FormCreate();
        w.FormActivate();
        auto hiddenMenus = [&w] {
            QStringList out;
            for (QAction *title : w.menuBar()->actions()) {
                if (title->isVisible() || !title->menu()) continue;
                if (title->menu() == w.mnuSetup || title->text() == QStringLiteral("Scanning &Options")) continue;
                out << title->text();
                for (QAction *item : title->menu()->actions())
                    if (item->isVisible()) out << title->text() + QStringLiteral(" hides ") + item->text();
            }
            return out;
        };
        QCOMPARE(hiddenMenus(), hidden);
        logInAs(QStringLiteral("ADMIN"));
        w.mnuLogOut->trigger();
        QCOMPARE(hiddenMenus(), QStringList());
        w.close();
    }

    // "&Corvanta Client User Guide" opens the guide the build made below the
    // client's start folder in the desktop's viewer; without it a box says
    // so and nothing is opened.
    void userGuideOpensFromHelpOrIsMissedInABox() {
        UrlCatcher viewer;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &viewer, "open");
        TCVSolvaneClientMain w;
        showLoggedIn(w);
        if (QTest::currentTestFailed()) return;
        const std::u16string kept = gClientDir;
        gClientDir = QStringLiteral(CV_BINARY_DIR "/client/main").toStdU16String();
        w.menuItem(QStringLiteral("&Corvanta Client User Guide"))->trigger();
        QCOMPARE(viewer.opened.size(), 1);
        QVERIFY2(viewer.opened[0].toLocalFile().endsWith(QStringLiteral("/Data/UsersGuide/CorvantaClientUserGuide.pdf")),
                 qPrintable(viewer.opened[0].toString()));
        QVERIFY(QFileInfo::exists(viewer.opened[0].toLocalFile()));
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        QTemporaryDir empty;
        gClientDir = empty.path().toStdU16String();
        w.menuItem(QStringLiteral("&Corvanta Client User Guide"))->trigger();
        QCOMPARE(viewer.opened.size(), 1);
        QCOMPARE(boxes_.size(), 1);
        QVERIFY2(boxes_[0].startsWith(QStringLiteral("The Corvanta Client User Guide was not found")),
                 qPrintable(boxes_[0]));
        gClientDir = kept;
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        w.close();
    }

    // The guide the build made: a few pages with the sections of the
    // operator's work, and every picture its source names drawn in it.
    void userGuideHoldsItsSectionsAndPictures() {
        const QString guide = QStringLiteral(CV_BINARY_DIR "/client/main/Data/UsersGuide/CorvantaClientUserGuide.pdf");
        QVERIFY2(QFileInfo::exists(guide), qPrintable(guide));
        QVERIFY(cv::test::pdfPages(guide) >= 4);
        const QString text = cv::test::pdfText(guide);
        for (const char *section : {"Corvanta Client User Guide", "Logging in", "The main window", "Scan mode",
                                    "Label types", "Printing", "Other labels", "Administration"})
            QVERIFY2(text.contains(QString::fromLatin1(section)), section);
        QFile source(QStringLiteral(CV_SOURCE_DIR "/docs/user-guide.md"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const int named = int(QString::fromUtf8(source.readAll()).count(QRegularExpression(QStringLiteral(R"(!\[)"))));
        QVERIFY(named >= 5);
        // pdfimages lists one picture a line below its two header lines.
        const QStringList images = cv::test::programOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), guide})
                                       .split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(images.size() - 2, named);
    }

    // Every command and opening "&Maintenance", "&Reports" or "&Help"
    // restart the idle time and leave the focus in the scan box in scan
    // mode; "&Options" does neither.
    void commandsRestartTheIdleTimeAndRefocusTheScanBox_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("item");  // empty: only the menu opened
        QTest::addColumn<bool>("operatorAction");
        QTest::newRow("maintenance opened") << "&Maintenance" << "" << true;
        QTest::newRow("reports opened") << "&Reports" << "" << true;
        QTest::newRow("help opened") << "&Help" << "" << true;
        QTest::newRow("options opened") << "&Options" << "" << false;
        QTest::newRow("a maintenance window") << "" << "&Facility Maintenance" << true;
        QTest::newRow("a codabar label") << "" << "A&BO-Rh" << true;
        QTest::newRow("a report") << "" << "&Label Audit" << true;
        QTest::newRow("about") << "" << "&About" << true;
        QTest::newRow("user guide") << "" << "&Corvanta Client User Guide" << true;
        QTest::newRow("an option") << "" << "Quad III (Product) Click Brings Up Selvix List" << false;
    }
    void commandsRestartTheIdleTimeAndRefocusTheScanBox() {
        QFETCH(QString, title);
        QFETCH(QString, item);
        QFETCH(bool, operatorAction);
        TCVSolvaneClientMain w;
        showLoggedIn(w);
        if (QTest::currentTestFailed()) return;
        w.menuItem(QStringLiteral("Set To Scan Mode"))->setChecked(true);
        w.edtXOffset->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(w.edtXOffset->hasFocus(), cv::test::kGenerousWaitMs);
        w.logInTimer->stop();
        if (item.isEmpty()) {
            QMenu *menu = menuTitled(w, title);
            QVERIFY(menu);
            menu->popup(w.mapToGlobal(QPoint(0, 0)));
            menu->hide();
        } else {
            w.menuItem(item)->trigger();
        }
        QCOMPARE(w.logInTimer->isActive(), operatorAction);
        QCOMPARE(w.edtScan->hasFocus(), operatorAction);
        w.close();
    }

    // A press on the captions "Select Label", "Select Printer", "Div. 1",
    // "Div. 2" or on either group box of the left panel restarts the idle
    // time and, in scan mode, refocuses the scan box.
    void pressesOnCaptionsAndGroupsRestartTheIdleTime_data() {
        QTest::addColumn<QString>("caption");  // a QLabel's text or a QGroupBox's title
        QTest::addColumn<bool>("scanMode");
        for (const char *c : {"Select Label", "Select Printer", "Div. 1", "Div. 2", "Offsets", "Number of Labels"})
            QTest::newRow(c) << c << true;
        QTest::newRow("Div. 1, not scan mode") << "Div. 1" << false;
    }
    void pressesOnCaptionsAndGroupsRestartTheIdleTime() {
        QFETCH(QString, caption);
        QFETCH(bool, scanMode);
        TCVSolvaneClientMain w;
        showLoggedIn(w);
        if (QTest::currentTestFailed()) return;
        w.menuItem(QStringLiteral("Set To Scan Mode"))->setChecked(scanMode);
        w.edtXOffset->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(w.edtXOffset->hasFocus(), cv::test::kGenerousWaitMs);
        w.logInTimer->stop();
        QWidget *target = nullptr;
        for (QLabel *l : w.findChildren<QLabel *>())
            if (l->text().remove(u'&') == caption) target = l;
        for (QGroupBox *g : w.findChildren<QGroupBox *>())
            if (g->title() == caption) target = g;
        QVERIFY2(target, qPrintable(caption));
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(w.logInTimer->isActive());
        QCOMPARE(w.edtScan->hasFocus(), scanMode);
        w.close();
    }

    // Tab in scan mode, from any control of the window, goes to the scan
    // box; outside scan mode it moves on as usual.
    void tabInScanModeGoesToTheScanBox_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("scanMode");
        QTest::newRow("offset, scan mode") << "edtXOffset" << true;
        QTest::newRow("scan box, scan mode") << "edtScan" << true;
        QTest::newRow("label type, scan mode") << "cbSelectLabel" << true;
        QTest::newRow("offset, not scan mode") << "edtXOffset" << false;
    }
    void tabInScanModeGoesToTheScanBox() {
        QFETCH(QString, from);
        QFETCH(bool, scanMode);
        TCVSolvaneClientMain w;
        showLoggedIn(w);
        if (QTest::currentTestFailed()) return;
        w.menuItem(QStringLiteral("Set To Scan Mode"))->setChecked(scanMode);
        QWidget *start = from == "edtScan" ? static_cast<QWidget *>(w.edtScan)
                         : from == "cbSelectLabel" ? static_cast<QWidget *>(w.cbSelectLabel)
                                                   : static_cast<QWidget *>(w.edtXOffset);
        start->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(start->hasFocus(), cv::test::kGenerousWaitMs);
        QTest::keyClick(start, Qt::Key_Tab);
        QCOMPARE(w.edtScan->hasFocus(), scanMode);
        w.close();
    }

    // In scan mode Tab stays in the scan box and a letter goes there: each
    // list of the left panel is reached by Alt and the letter its caption
    // underlines, with no mouse.  F4 opens the list, the arrows and Enter
    // choose, and the cursor is back in the scan box for the next scan;
    // Alt+D checks "Divided Unit".  No menu title shown then, nor another
    // caption of the panel, takes the same key.
    void eachListHasAKeyInScanMode() {
        TCVSolvaneClientMain w;
        showLoggedIn(w);
        if (QTest::currentTestFailed()) return;
        cv::client::test::click(w.scanEntry->ChkBoxScan);
        QVERIFY(w.menuItem(QStringLiteral("Set To Scan Mode"))->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(w.edtScan->hasFocus(), cv::test::kGenerousWaitMs);
        auto captionOf = [&w](QWidget *control) {
            if (auto *box = qobject_cast<QCheckBox *>(control)) return box->text();
            for (const QLabel *l : w.findChildren<QLabel *>())
                if (l->buddy() == control) return l->text();
            return QString();
        };
        struct Reach {
            Qt::Key key;
            QWidget *control;
            QString caption;  // as shown, the key's letter marked
            int choose;       // the list's item chosen; -1: a check box
        } const reaches[] = {
            {Qt::Key_B, w.cbSelectLabel, QStringLiteral("Select La&bel"), w.cbSelectLabel->findText("Full Face")},
            {Qt::Key_T, w.cbSelectPrinter, QStringLiteral("Select Prin&ter"), 0},
            {Qt::Key_1, w.cbDivided1, QStringLiteral("Div. &1"), 2},
            {Qt::Key_2, w.cbDivided2, QStringLiteral("Div. &2"), 1},
            {Qt::Key_D, w.cbDivUnit, QStringLiteral("&Divided Unit"), -1},
        };
        QVERIFY(reaches[0].choose >= 0);
        QStringList keys;
        for (const Reach &r : reaches) {
            QCOMPARE(captionOf(r.control), r.caption);
            keys << QKeySequence(QKeyCombination(Qt::AltModifier, r.key)).toString();
            QVERIFY(w.edtScan->hasFocus());
            const bool checked = w.cbDivUnit->isChecked();
            QTest::keyClick(w.edtScan, r.key, Qt::AltModifier);
            if (r.choose < 0) {
                QTRY_COMPARE_WITH_TIMEOUT(w.cbDivUnit->isChecked(), !checked, cv::test::kGenerousWaitMs);
            } else {
                QCOMPARE(QApplication::focusWidget(), r.control);
                auto *list = qobject_cast<QComboBox *>(r.control);
                QVERIFY2(list->count() > r.choose, qPrintable(r.caption));
                cv::client::test::chooseItem(list, r.choose);
                QCOMPARE(list->currentIndex(), r.choose);
            }
            QTRY_VERIFY2_WITH_TIMEOUT(w.edtScan->hasFocus(), qPrintable(r.caption + ": the cursor stays away"),
                                      cv::test::kGenerousWaitMs);
        }
        QCOMPARE(w.cbSelectLabel->currentText(), QStringLiteral("Full Face"));
        QCOMPARE(q(w.label.divided1), QStringLiteral("B"));
        QCOMPARE(q(w.label.divided2), QStringLiteral("a"));
        // The menu titles' and the buttons' keys shown in scan mode are
        // others (Alt+P is Print's).
        for (QAction *title : w.menuBar()->actions()) {
            if (!title->isVisible()) continue;
            const QString key = QKeySequence::mnemonic(title->text()).toString();
            QVERIFY2(key.isEmpty() || !keys.contains(key), qPrintable(title->text()));
        }
        for (const QAbstractButton *button : w.findChildren<QAbstractButton *>()) {
            if (!button->isVisibleTo(&w) || qobject_cast<const QCheckBox *>(button)) continue;
            const QString key = QKeySequence::mnemonic(button->text()).toString();
            QVERIFY2(key.isEmpty() || !keys.contains(key), qPrintable(button->text()));
        }
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
        w.close();
    }
};

QTEST_MAIN(MenuWalkTest)
#include "menu_walk_qt.moc"
