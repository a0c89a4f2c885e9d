// The question boxes, headless, driven with real key events while they are
// open: Enter never answers them (a scanner ends its data with Enter), what
// is typed is kept and shown, and after the answer it goes to whoever takes
// it, or is named with the sound "Close" when nobody does.
#include <QtTest/QtTest>

#include <QMessageBox>
#include <QPushButton>

#include "client/link/dialogs/ui_services.h"
#include "testsupport/wait.h"

using namespace cv::client;

namespace {

QMessageBox *openQuestion() {
    QMessageBox *box = nullptr;
    (void)QTest::qWaitFor(
        [&box] {
            box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            return box != nullptr && box->isVisible();
        },
        cv::test::kGenerousWaitMs);
    return box;
}

QAbstractButton *buttonOf(QMessageBox *box, QMessageBox::StandardButton which) { return box->button(which); }

// Types text as a keyboard or a scanner does, into the control that has the
// focus; "\n" is Enter, "\t" Tab.
void typeKeys(const QString &text) {
    for (QChar c : text) {
        QWidget *at = QApplication::focusWidget();
        if (!at) at = QApplication::activeModalWidget();
        if (c == u'\n') QTest::keyClick(at, Qt::Key_Return);
        else if (c == u'\t') QTest::keyClick(at, Qt::Key_Tab);
        else QTest::keyClicks(at, QString(c));
    }
}

}  // namespace

class QuestionBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        uiServices().typedWhileAsked = nullptr;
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
        uiServices().typedWhileAsked = [&](const QStringList &s, const QString &u) {
            handed = true;
            took = s;
            tookUnfinished = u;
            return true;
        };
        bool stayedOpen = false;
        QString shown;
        QTimer::singleShot(0, [&] {
            QMessageBox *box = openQuestion();
            if (!box) return;
            typeKeys(typed);
            stayedOpen = QApplication::activeModalWidget() == box && box->isVisible();
            shown = box->informativeText();
            QTest::mouseClick(buttonOf(box, yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
        });
        const BoxAnswer answer = showBox(nullptr, BoxKind::kConfirmation, QStringLiteral("Were any tests positive?"),
                                         BoxButtons::kYesNo);
        QVERIFY(stayedOpen);
        QCOMPARE(answer, yes ? BoxAnswer::kYes : BoxAnswer::kNo);
        QCOMPARE(took, scans);
        QCOMPARE(tookUnfinished, unfinished);
        QCOMPARE(handed, !scans.isEmpty() || !unfinished.isEmpty());
        for (const QString &s : scans + QStringList{unfinished})
            QVERIFY2(shown.contains(s), qPrintable(shown));
        QCOMPARE(sounds_, 0);
    }

    // Nobody takes what was typed: after the answer the operator hears the
    // sound and is told which scan was not used.
    void aScanNobodyTakesIsNamed() {
        QString named;
        QTimer::singleShot(0, [&] {
            QMessageBox *question = openQuestion();
            if (!question) return;
            typeKeys(QStringLiteral("&>0270012359\n"));
            QTimer::singleShot(0, [&] {
                QMessageBox *told = openQuestion();
                if (!told) return;
                named = told->text();
                QTest::mouseClick(buttonOf(told, QMessageBox::Ok), Qt::LeftButton);
            });
            QTest::mouseClick(buttonOf(question, QMessageBox::No), Qt::LeftButton);
        });
        QCOMPARE(showBox(nullptr, BoxKind::kConfirmation, QStringLiteral("Go on?"), BoxButtons::kYesNo), BoxAnswer::kNo);
        QCOMPARE(sounds_, 1);
        QCOMPARE(named, unusedScanMessage({QStringLiteral("&>0270012359")}));
        QCOMPARE(named, QStringLiteral("The scan \"&>0270012359\" came while a question was open and was not used; "
                                       "scan it again."));
    }

    // A box that only tells keeps its OK button as the default: Enter
    // closes it.
    void aBoxThatOnlyTellsClosesOnEnter() {
        QTimer::singleShot(0, [] {
            if (QMessageBox *box = openQuestion()) QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(showBox(nullptr, BoxKind::kInformation, QStringLiteral("Your label is printing")), BoxAnswer::kOk);
    }

private:
    int sounds_ = 0;
};

QTEST_MAIN(QuestionBoxTest)
#include "question_box_qt.moc"
