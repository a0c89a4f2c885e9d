// The message boxes, headless, driven with real key events while they are
// open: Enter never answers a question, nor closes a message while the
// operator scans (a scanner ends its data with Enter); what is typed is kept
// and shown, and after the box it goes to whoever takes it, or is named
// with the sound "Close" when nobody does.  A test whose box never opens
// closes whatever box is open and fails, instead of waiting for ever.
#include <QtTest/QtTest>

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

#include "client/link/dialogs/ui_services.h"
#include "testsupport/box_watch.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::client::test::AnyBox;
using cv::client::test::NextBox;
using cv::client::test::openBox;
using cv::client::test::WhenReady;

namespace {

// Types text as a keyboard or a scanner does, into the control that has the
// focus; "\n" is Enter, "\t" Tab, "\e" Escape.
void typeKeys(const QString &text) {
    for (QChar c : text) {
        QWidget *at = QApplication::focusWidget();
        if (!at) at = QApplication::activeModalWidget();
        if (c == u'\n') QTest::keyClick(at, Qt::Key_Return);
        else if (c == u'\t') QTest::keyClick(at, Qt::Key_Tab);
        else if (c == u'\x1b') QTest::keyClick(at, Qt::Key_Escape);
        else QTest::keyClicks(at, QString(c));
    }
}

// Runs held's wait until code has been scanned at window during it (its
// characters, then Enter); false when the wait never came.
bool scanDuringTheWait(InputHold &held, QWidget *window, const QString &code) {
    std::atomic<bool> typed{false};
    WhenReady duringTheWait([] { return QApplication::overrideCursor() != nullptr; },
                            [&] {
                                QTest::keyClicks(window, code);
                                QTest::keyClick(window, Qt::Key_Return);
                                typed = true;
                            },
                            QStringLiteral("the wait"));
    held.run([&typed] { cv::test::waitUntil([&] { return typed.load(); }); });
    return duringTheWait.acted();
}

}  // namespace

class QuestionBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        scanner_.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scanner_, cv::test::kGenerousWaitMs));
    }
    void init() {
        setScanReceiver(&scanner_, nullptr);
        uiServices().closeSound = [this] { ++sounds_; };
        sounds_ = 0;
    }

    // Keys typed while a Yes/No question is open, then the answer clicked:
    // the box stays open through every key, shows what was typed, and hands
    // it over after the answer.
    void typedKeysNeitherAnswerNorVanish_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("scans");
        QTest::addColumn<QString>("unfinished");
        QTest::newRow("a scan ended by Enter") << "&>0270012359\n" << false << QStringList{"&>0270012359"} << "";
        QTest::newRow("Enter alone") << "\n\n" << true << QStringList{} << "";
        QTest::newRow("a scan ended by Tab") << "=%5100\t" << true << QStringList{"=%5100"} << "";
        QTest::newRow("two scans") << "=<E0002V00\n&(N0001\n" << false << QStringList{"=<E0002V00", "&(N0001"} << "";
        QTest::newRow("a scan still arriving") << "=W0000" << false << QStringList{} << "=W0000";
        // The letters of the buttons' access keys answer nothing without Alt.
        QTest::newRow("the access keys' letters") << "yn\n" << false << QStringList{"yn"} << "";
    }
    void typedKeysNeitherAnswerNorVanish() {
        QFETCH(QString, typed);
        QFETCH(bool, yes);
        QFETCH(QStringList, scans);
        QFETCH(QString, unfinished);
        QStringList took;
        QString tookUnfinished;
        bool handed = false;
        setScanReceiver(&scanner_, [&](const QStringList &s, const QString &u) {
            handed = true;
            took = s;
            tookUnfinished = u;
            return true;
        });
        bool open = false;
        QString shown;
        NextBox question([&](QMessageBox *box) {
            typeKeys(typed);
            open = openBox() == box;
            shown = box->informativeText();
            QTest::mouseClick(box->button(yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
        });
        const BoxAnswer answer = showBox(&scanner_, BoxKind::kConfirmation,
                                         QStringLiteral("Were any tests positive?"), BoxButtons::kYesNo);
        QVERIFY2(question.acted(), qPrintable(question.failure()));
        QVERIFY(open);
        QCOMPARE(answer, yes ? BoxAnswer::kYes : BoxAnswer::kNo);
        QCOMPARE(took, scans);
        QCOMPARE(tookUnfinished, unfinished);
        QCOMPARE(handed, !scans.isEmpty() || !unfinished.isEmpty());
        for (const QString &s : scans + QStringList{unfinished})
            QVERIFY2(shown.contains(s), qPrintable(shown));
        QCOMPARE(sounds_, 0);
    }

    // Nobody takes what was typed: the question names it as not used, with
    // the sound as the scan ends, and no box names it again after the
    // answer.
    void aScanNobodyTakesIsNamedInTheQuestionOnly() {
        QString shown, namedAfter;
        int soundsAtScan = 0;
        NextBox question([&](QMessageBox *box) {
            typeKeys(QStringLiteral("&>0270012359\n"));
            shown = box->informativeText();
            soundsAtScan = sounds_;
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
        AnyBox after(&namedAfter, [&question] { return question.acted(); });
        QCOMPARE(showBox(nullptr, BoxKind::kConfirmation, QStringLiteral("Go on?"), BoxButtons::kYesNo), BoxAnswer::kNo);
        QVERIFY2(question.acted(), qPrintable(question.failure()));
        QCOMPARE(shown, QStringLiteral("Typed meanwhile, not used here; scan it again afterwards: &>0270012359"));
        QCOMPARE(soundsAtScan, 1);
        QVERIFY2(!after.acted(), qPrintable(namedAfter));
        QCOMPARE(sounds_, 1);
    }

    // A box that only tells, with its OK button: while the operator scans,
    // Enter and what a scanner sends never close it (the scan is kept for
    // after it), a click or Escape does, and its last line says so; when
    // nobody scans, Enter closes it as any dialog's default button, and the
    // box says only what it tells.
    void aBoxThatTellsClosesOnEnterOnlyWhenNobodyScans_data() {
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("openAfterTyping");
        QTest::addColumn<bool>("click");  // else Escape closes it
        QTest::addColumn<QStringList>("handed");
        QTest::newRow("scanning, a scan and Enter") << true << "=%6200\n" << true << true << QStringList{"=%6200"};
        QTest::newRow("scanning, Enter alone") << true << "\n" << true << true << QStringList{};
        QTest::newRow("scanning, a scan, then Escape") << true << "=%6200\t" << true << false
                                                       << QStringList{"=%6200"};
        QTest::newRow("nobody scans, Enter") << false << "\n" << false << false << QStringList{};
    }
    void aBoxThatTellsClosesOnEnterOnlyWhenNobodyScans() {
        QFETCH(bool, scanning);
        QFETCH(QString, typed);
        QFETCH(bool, openAfterTyping);
        QFETCH(bool, click);
        QFETCH(QStringList, handed);
        QStringList took;
        if (scanning)
            setScanReceiver(&scanner_, [&took](const QStringList &s, const QString &) {
                took << s;
                return true;
            });
        bool open = false;
        QString text;
        NextBox told([&](QMessageBox *box) {
            text = box->text();
            typeKeys(typed);
            open = openBox() == box;
            if (!open) return;
            if (click) QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            else typeKeys(QStringLiteral("\x1b"));
        });
        QCOMPARE(showBox(&scanner_, BoxKind::kInformation, QStringLiteral("Your label is printing")), BoxAnswer::kOk);
        QVERIFY2(told.acted(), qPrintable(told.failure()));
        QCOMPARE(open, openAfterTyping);
        QCOMPARE(took, handed);
        QCOMPARE(sounds_, 0);
        QCOMPARE(text, scanning ? QStringLiteral("Your label is printing\n\n") +
                                      QString::fromStdU16String(std::u16string(kEnterHeldAtBox))
                                : QStringLiteral("Your label is printing"));
    }

    // A box of another window while one window scans: at a label dialog
    // (a window the operator scans at) it holds Enter, and what was typed
    // there is named in that box and nowhere else: it is never handed to
    // the scanning window, and no box names it again once the operator has
    // closed the one that did; a window that takes no scans
    // (administration, reports) closes it on Enter.
    void keysGoBackToTheWindowThatKeptThem_data() {
        QTest::addColumn<QString>("at");  // "scanning", "label dialog", "administration"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("openAfterTyping");
        QTest::addColumn<QStringList>("handed");  // to the scanning window
        QTest::addColumn<QString>("shown");       // the box's own words on what was typed
        QTest::addColumn<int>("sounds");          // the sound "Close": a scan refused as it ends
        QTest::newRow("the scanning window") << "scanning" << "=%5100\n" << true << QStringList{"=%5100"}
                                             << "Typed meanwhile, kept for after this message: =%5100" << 0;
        QTest::newRow("a label dialog") << "label dialog" << "=%6200\n" << true << QStringList{}
                                        << "Typed meanwhile, not used here; scan it again afterwards: =%6200" << 1;
        QTest::newRow("a label dialog, a scan still arriving")
            << "label dialog" << "=W0001" << true << QStringList{}
            << "Typed meanwhile, not used here; scan it again afterwards: =W0001" << 0;
        QTest::newRow("an administration window") << "administration" << "\n" << false << QStringList{} << "" << 0;
    }
    void keysGoBackToTheWindowThatKeptThem() {
        QFETCH(QString, at);
        QFETCH(QString, typed);
        QFETCH(bool, openAfterTyping);
        QFETCH(QStringList, handed);
        QFETCH(QString, shown);
        QFETCH(int, sounds);
        QStringList took;
        setScanReceiver(&scanner_, [&took](const QStringList &s, const QString &u) {
            took << s;
            if (!u.isEmpty()) took << u;
            return true;
        });
        QDialog other(&scanner_);
        if (at == QStringLiteral("label dialog")) markScannedAt(&other);
        QWidget *window = at == QStringLiteral("scanning") ? static_cast<QWidget *>(&scanner_) : &other;
        if (window == &other) {
            other.show();
            QVERIFY(QTest::qWaitForWindowExposed(&other, cv::test::kGenerousWaitMs));
        }
        bool open = false;
        QString shownSeen;
        NextBox told([&](QMessageBox *box) {
            typeKeys(typed);
            open = openBox() == box;
            shownSeen = box->informativeText();
            if (open) QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        QString namedAfter;
        AnyBox naming(&namedAfter, [&told] { return told.acted(); });
        showBox(window, BoxKind::kInformation, QStringLiteral("The label has printed."));
        QVERIFY2(told.acted(), qPrintable(told.failure()));
        QCOMPARE(open, openAfterTyping);
        QCOMPARE(shownSeen, shown);
        QCOMPARE(took, handed);
        QVERIFY2(!naming.acted(), qPrintable(namedAfter));
        QCOMPARE(sounds_, sounds);
        setScanReceiver(&scanner_, nullptr);
    }

    // A label dialog prints while another window scans: what the scanner
    // sent during the wait is named at the dialog once the wait ends, and
    // the scanning window gets none of it.
    void keysTypedDuringALabelDialogsPrintAreNamedThere() {
        QStringList took;
        setScanReceiver(&scanner_, [&took](const QStringList &s, const QString &) {
            took << s;
            return true;
        });
        QDialog dialog(&scanner_);
        markScannedAt(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, cv::test::kGenerousWaitMs));
        QString named;
        QWidget *namedIn = nullptr;
        {
            InputHold held(&dialog, kWhilePrinting);
            QVERIFY2(scanDuringTheWait(held, &dialog, QStringLiteral("=%6200")), "the wait never came");
            WhenReady naming([] { return openBox() != nullptr; },
                             [&] {
                                 named = openBox()->text();
                                 namedIn = openBox()->parentWidget();
                                 QTest::mouseClick(openBox()->button(QMessageBox::Ok), Qt::LeftButton);
                             },
                             QStringLiteral("the box naming the scan"));
            held.end();
            QVERIFY2(naming.acted(), qPrintable(naming.failure()));
        }
        QCOMPARE(named, unusedScanMessage({QStringLiteral("=%6200")}, kWhilePrinting) + QStringLiteral("\n\n") +
                            QString::fromStdU16String(std::u16string(kEnterHeldAtBox)));
        QCOMPARE(namedIn, static_cast<QWidget *>(&dialog));
        QVERIFY(took.isEmpty());
        QCOMPARE(sounds_, 1);
        setScanReceiver(&scanner_, nullptr);
    }

    // The scanning window prints and, on the way, a dialog of its own (the
    // volume prompt) opens a box: what is typed at that box is named there
    // and dropped as it closes, and a scan made at the window during the
    // print goes back to it afterwards, with no box about either.
    void aBoxOfAnotherWindowWithinAPrintKeepsItsKeysApart() {
        QStringList took;
        setScanReceiver(&scanner_, [&took](const QStringList &s, const QString &) {
            took << s;
            return true;
        });
        QDialog prompt(&scanner_);
        markScannedAt(&prompt);
        prompt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prompt, cv::test::kGenerousWaitMs));
        QString shown, namedAfter;
        {
            InputHold held(&scanner_, kWhilePrinting);
            NextBox told([&](QMessageBox *box) {
                typeKeys(QStringLiteral("450\n"));
                shown = box->informativeText();
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            });
            errorBox(&prompt, QStringLiteral("The valid range is greater than or equal to 100 and less than 500."));
            QVERIFY2(told.acted(), qPrintable(told.failure()));
            prompt.hide();
            QVERIFY2(scanDuringTheWait(held, &scanner_, QStringLiteral("=%6200")), "the wait never came");
            AnyBox naming(&namedAfter);
            held.end();
            QVERIFY2(!naming.acted(), qPrintable(namedAfter));
        }
        QCOMPARE(shown, QStringLiteral("Typed meanwhile, not used here; type it again afterwards: 450"));
        QCOMPARE(took, QStringList{QStringLiteral("=%6200")});
        QCOMPARE(sounds_, 1);
        setScanReceiver(&scanner_, nullptr);
    }

    // The window's input held while it waits: the keys typed meanwhile are
    // kept, and a box opened before the hold ends shows them, keeps what is
    // typed into it after them, and the whole goes over in the order typed
    // once the hold ends, not when the box closes.
    void keysTypedWhileHeldGoOverAfterTheBoxInOrder() {
        QStringList took;
        QWidget window;
        setScanReceiver(&window, [&took](const QStringList &s, const QString &) {
            took << s;
            return true;
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, cv::test::kGenerousWaitMs));
        QString shown;
        QStringList tookWhenBoxClosed;
        {
            InputHold held(&window, QStringLiteral("a label was being printed"));
            QVERIFY2(scanDuringTheWait(held, &window, QStringLiteral("=%5100")), "the wait never came");
            QVERIFY(took.isEmpty());
            NextBox told([&](QMessageBox *box) {
                shown = box->informativeText();
                typeKeys(QStringLiteral("=%6200\n"));
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            });
            errorBox(&window, QStringLiteral("ERR(127) LPD data record ack invalid"));
            QVERIFY2(told.acted(), qPrintable(told.failure()));
            tookWhenBoxClosed = took;
        }
        QVERIFY2(shown.contains(QStringLiteral("=%5100")), qPrintable(shown));
        QVERIFY(tookWhenBoxClosed.isEmpty());
        QCOMPARE(took, (QStringList{QStringLiteral("=%5100"), QStringLiteral("=%6200")}));
        setScanReceiver(&window, nullptr);
    }

private:
    int sounds_ = 0;
    QWidget scanner_;  // a window that takes scans while a test sets its receiver
};

QTEST_MAIN(QuestionBoxTest)
#include "question_box_qt.moc"
