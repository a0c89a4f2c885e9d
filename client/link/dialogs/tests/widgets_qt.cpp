// The shared widgets headless: routines, typing filter, field leaving, grid
// menu, opener registry.
#include <QtTest/QtTest>

#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "client/link/dialogs/field_leaving.h"
#include "client/link/dialogs/grid_menu.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/qt_routines.h"
#include "client/link/dialogs/typing_filter.h"
#include "client/link/dialogs/uConnectionSettings.h"
#include "common/prot_ini.h"
#include "client/link/dialogs/ui_services.h"
#include "testsupport/wait.h"

using namespace cv::client;

// Runs the shared dialog helpers headless. initTestCase reroutes the message boxes and the close
// sound through uiServices, so each test reads what would have been shown or played and no modal
// box ever blocks.
class WidgetsTest : public QObject {
    Q_OBJECT

private:
    // The text of every box asked for since the last init, in order.
    QStringList boxes_;
    // How often the close sound was asked for since the last init.
    int sounds_ = 0;

private slots:
    void initTestCase() {
        // Every box answers kOk at once, so a helper that waits for an answer carries on as if the
        // operator confirmed it.
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons) {
            boxes_ << text;
            return BoxAnswer::kOk;
        };
        uiServices().closeSound = [this] { ++sounds_; };
    }
    // Runs before each test function and before each data row, so the counts belong to one case
    // alone.
    void init() {
        boxes_.clear();
        sounds_ = 0;
    }

    // A field's check runs on every leaving by the operator, a second one
    // without a change too; a refusal's focus back, another field's focus
    // set by a check and a move to another window are no leaving.
    void checksRunOnEveryLeaving() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *a = new QLineEdit(&window), *b = new QLineEdit(&window);
        layout->addWidget(a);
        layout->addWidget(b);
        int aLeft = 0, bLeft = 0, afterRefusal = 0;
        // While true, a's first check puts the focus back and refuses. It is set false before b is
        // left, so that Tab ends on a.
        bool refuse = true;
        onLeaving(a, [&] {
            ++aLeft;
            if (!refuse) return true;
            a->setFocus();  // the focus back, as a refusal gives it
            return false;
        });
        // Counts only while refusing. A count above zero would mean a check ran after a refusal.
        onLeaving(a, [&] {
            if (refuse) ++afterRefusal;
            return true;
        });
        onLeaving(b, [&] {
            ++bLeft;
            return true;
        });
        window.show();
        // Focus and key events reach a widget only in the active window, so the test waits for it.
        QVERIFY(QTest::qWaitForWindowActive(&window, cv::test::kGenerousWaitMs));
        a->setFocus();
        QTest::keyClicks(a, "x");
        // Two Tabs with no change between them: a's check runs both times, and each refusal keeps
        // the focus on a.
        for (int left = 1; left <= 2; ++left) {
            QTest::keyClick(a, Qt::Key_Tab);
            QCOMPARE(aLeft, left);
            QVERIFY(a->hasFocus());
        }
        QCOMPARE(afterRefusal, 0);  // a refusal ends the field's checks
        QCOMPARE(bLeft, 0);        // the focus went back before b had it
        // Focus given by focusForCheck is no leaving of a, so aLeft stays at 2.
        focusForCheck(b);
        QCOMPARE(aLeft, 2);
        QVERIFY(b->hasFocus());
        // Activating another window takes the focus from b without running b's check.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other, cv::test::kGenerousWaitMs));
        QCOMPARE(bLeft, 0);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, cv::test::kGenerousWaitMs));
        refuse = false;
        // b's check passes, and Tab wraps to a, the window's only other edit.
        QTest::keyClick(b, Qt::Key_Tab);
        QCOMPARE(bLeft, 1);
        QVERIFY(a->hasFocus());
    }

    // Each call replaces the items. "old" is gone even after the failed read, and the last call
    // drops the row with one cell, so three rows give two items.
    void fillComboBoxAddsNothingForAFailedOrEmptyRead() {
        QComboBox box;
        box.addItem(QStringLiteral("old"));
        fillComboBox(&box, {{u"ERROR", u"Connection to Corvanta Print Server failed."}}, 1);
        QCOMPARE(box.count(), 0);
        fillComboBox(&box, {{u"", u""}}, 0);
        QCOMPARE(box.count(), 0);
        fillComboBox(&box, {}, 0);
        QCOMPARE(box.count(), 0);
        fillComboBox(&box, {{u"1", u"Zebra"}, {u"2"}, {u"3", u"SATO"}}, 1);
        QCOMPARE(box.count(), 2);  // the short row is skipped
        QCOMPARE(box.currentText(), QStringLiteral("Zebra"));
    }

    void reservedCharacterIsRefusedWithItsMessage() {
        QLineEdit edit;
        edit.setText(QStringLiteral("say \"hi\""));
        // The refusal shows the message and leaves the text as it was.
        QVERIFY(!checkReservedChar(&edit, u'"', QStringLiteral("double quote")));
        QCOMPARE(boxes_, QStringList{QStringLiteral(
                             "The double quote (\") is a reserved character and is not permitted.")});
        QCOMPARE(edit.text(), QStringLiteral("say \"hi\""));
        edit.setText(QStringLiteral("fine"));
        QVERIFY(checkReservedChar(&edit, u'"', QStringLiteral("double quote")));
    }

    void offsetRange_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Accepted: an empty text, an optional sign, up to three whole digits and up to two
        // decimals, with or without a leading digit.
        for (const char *ok : {"", "0", "-999.99", "999.99", "+5", ".5", "12.3", "-.25"})
            QTest::newRow(ok) << QString::fromUtf8(ok) << true;
        // Refused: four whole digits, three decimals, a second dot, letters, a lone sign or dot, a
        // sign after a digit, or a leading space.
        for (const char *bad : {"1000", "-1000", "1.234", "1.2.3", "a1", "1a", "+", "-", ".", "1-2", " 1"})
            QTest::newRow(bad) << QString::fromUtf8(bad) << false;
    }
    // Runs once per data row. A refused text gives exactly one sound and the single
    // kOffsetRangeMessage box; an accepted one gives neither.
    void offsetRange() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(validOffsetText(text), valid);
        QLineEdit edit;
        edit.setText(text);
        QCOMPARE(checkDecimalRange(&edit), valid);
        QCOMPARE(sounds_, valid ? 0 : 1);
        QCOMPARE(boxes_, valid ? QStringList() : QStringList{kOffsetRangeMessage});
    }

    void typingFilterDropsSoundsAndStepsBack() {
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *digits = new QLineEdit(&form);
        auto *next = new QLineEdit(&form);
        layout->addWidget(digits);
        layout->addWidget(next);
        digits->setMaxLength(4);
        // No pointer is kept: the filter is tested only through what the edit ends up holding.
        new TypingFilter(digits, TypingFilter::digits(), true);
        form.show();
        // Makes form active directly, so focus and the simulated keys go to digits.
        QApplication::setActiveWindow(&form);
        digits->setFocus();
        QTest::keyClicks(digits, QStringLiteral("12"));
        digits->setCursorPosition(1);
        // The filter takes the X back out and puts the cursor where it was, with one sound.
        QTest::keyClick(digits, Qt::Key_X);  // "1X2" for a moment
        QCOMPARE(digits->text(), QStringLiteral("12"));
        QCOMPARE(digits->cursorPosition(), 1);
        QCOMPARE(sounds_, 1);
        // Filled by the operator: the focus moves on.
        digits->setCursorPosition(2);
        QTest::keyClicks(digits, QStringLiteral("34"));
        QCOMPARE(digits->text(), QStringLiteral("1234"));
        // Polled, because the move to the next field may arrive after the key event returns.
        QTRY_VERIFY_WITH_TIMEOUT(next->hasFocus(), cv::test::kGenerousWaitMs);
        // Filled by the program: it stays.
        digits->setFocus();
        // Text set by the program fills the field but does not move the focus.
        digits->setText(QStringLiteral("9876"));
        QVERIFY(digits->hasFocus());
    }

    void gridCopiesAllWithTabsAndCarriageReturns() {
        QTableWidget grid(2, 2);
        grid.setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Name")});
        grid.setItem(0, 0, new QTableWidgetItem(QStringLiteral("W0001")));
        grid.setItem(0, 1, new QTableWidgetItem(QStringLiteral("Northfield")));
        grid.setItem(1, 0, new QTableWidgetItem(QStringLiteral("W0002")));
        new GridMenu(&grid);
        // The header row comes first. Cells are joined by tabs and rows by carriage returns, an
        // empty cell adds nothing, and there is no trailing return.
        QCOMPARE(GridMenu::allText(&grid),
                 QStringLiteral("Code\tName\rW0001\tNorthfield\rW0002\t"));
        // GridMenu switches the grid to a custom context menu.
        QCOMPARE(grid.contextMenuPolicy(), Qt::CustomContextMenu);
        // Of the three cells checked afterwards, only (0,0) is emptied.
        clearGrid(&grid, 0, 1);
        QCOMPARE(grid.item(0, 0)->text(), QString());
        QCOMPARE(grid.item(0, 1)->text(), QStringLiteral("Northfield"));
        QCOMPARE(grid.item(1, 0)->text(), QStringLiteral("W0002"));
    }

    void emptyOpenerSlotSaysNotAvailable() {
        QVERIFY(!hasOpener(QStringLiteral("TNoSuchWindow")));
        // An unregistered name gives no result and the not-available box.
        QCOMPARE(openDialog(QStringLiteral("TNoSuchWindow"), nullptr), std::optional<int>());
        QCOMPARE(boxes_, QStringList{notAvailableMessage(QStringLiteral("TNoSuchWindow"))});
        // Once registered, openDialog returns what the opener returns.
        registerOpener(QStringLiteral("TNoSuchWindow"), [](QWidget *) { return 7; });
        QCOMPARE(openDialog(QStringLiteral("TNoSuchWindow"), nullptr), std::optional<int>(7));
        // Registering nullptr empties the slot again, leaving the registry as this test found it.
        registerOpener(QStringLiteral("TNoSuchWindow"), nullptr);
        QVERIFY(!hasOpener(QStringLiteral("TNoSuchWindow")));
    }

    // The connection settings rewrite "CVClient.ini", which on a "Client"
    // installation holds the site's template password and is shared with
    // the data folder's group alone: an older one readable by all is so no
    // more, a new one has the folder's group.
    void connectionSettingsAreSharedWithTheDataFoldersGroupAlone() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string config = dir.path().toStdString() + "/Config";
        std::filesystem::create_directories(config);
        const std::string ini = config + "/CVClient.ini";
        {
            cv::TProtIniFile older(ini);
            older.WriteString("CVPrtSrvr", "TemplatePassword", "Tmpl4site7");
        }
        // The older file is readable by all.
        std::filesystem::permissions(ini, std::filesystem::perms(0664));
        // The rewrite narrows the mode to 0660 and keeps the other keys, such as the template
        // password.
        QVERIFY(writeClientSettings(dir.path().toStdU16String(), u"010.000.000.001", u"6001"));
        QCOMPARE(int(std::filesystem::status(ini).permissions() & std::filesystem::perms::all), 0660);
        QCOMPARE(QString::fromStdString(cv::TProtIniFile(ini).ReadString("CVPrtSrvr", "TemplatePassword", "")),
                 QStringLiteral("Tmpl4site7"));

        std::filesystem::remove(ini);
        // A uid of -1 leaves the folder's owner as it is and changes only its group, to 1. The new
        // ini must take that group.
        QCOMPARE(chown(dir.path().toLocal8Bit().constData(), static_cast<uid_t>(-1), 1), 0);
        QVERIFY(writeClientSettings(dir.path().toStdU16String(), u"010.000.000.001", u"6001"));
        struct stat st;
        QCOMPARE(stat(ini.c_str(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0660);
        QCOMPARE(int(st.st_gid), 1);
    }

    void listExtentIsTheWidestItemPlus65() {
        QListWidget list;
        list.addItems({QStringLiteral("a"), QStringLiteral("a much longer item")});
        int widest = QFontMetrics(list.font()).horizontalAdvance(QStringLiteral("a much longer item"));
        // The extent is the widest item's text advance plus 65 pixels.
        QCOMPARE(setListBoxExtent(&list), widest + 65);
    }
};

// Creates the application object the widgets need, then runs every private slot in order.
QTEST_MAIN(WidgetsTest)
#include "widgets_qt.moc"
