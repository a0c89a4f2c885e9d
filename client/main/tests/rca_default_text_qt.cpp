// The red-cell-antigen default text in the main window, headless, against
// the demo data on a real print server: a fragment text changed in the
// maintenance window opened from the menu shows at once in quadrant IV and
// in 2-D section 3 for the label's "=\" code; an operator's own message
// stays.
#include <QTextEdit>
#include <QtTest/QtTest>

#include "client/labels/uRCATestText.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/main/label_preview.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "testsupport/demo_site.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::test::DemoSite;

namespace {

// Runs fn on the maintenance window once the menu has opened it.
void whenBuilderShows(std::function<void(TRCATestTextBuilder &)> fn) {
    QTimer::singleShot(0, [fn] {
        (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, cv::test::kGenerousWaitMs);
        auto *w = qobject_cast<TRCATestTextBuilder *>(QApplication::activeModalWidget());
        if (!w) {
            if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
            return;
        }
        fn(*w);
    });
}

QString shown(const TCVSolvaneClientMain &w, const char *edit) {
    return w.preview->findChild<QTextEdit *>(QString::fromLatin1(edit))->toPlainText();
}

}  // namespace

class RcaDefaultTextTest : public QObject {
    Q_OBJECT

private:
    DemoSite site_;
    QStringList boxes_;

private slots:
    void initTestCase() {
        QVERIFY(site_.make("rcaview"));
        writeTemplatePassword(site_);
        QVERIFY(site_.run(false));
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons) {
            boxes_ << text;
            return BoxAnswer::kYes;
        };
        uiServices().closeSound = [] {};
        uiServices().quit = [] {};
        useInstallation(site_);
    }
    void cleanupTestCase() { site_.stop(); }

    // typed: the operator's own message, which the new wording must leave.
    void maintainedTextShowsAtOnce_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("default text") << "" << "C+; c+; E+; e+" << "C pos; c+; E+; e+";
        QTest::newRow("own message") << "Typed here" << "Typed here" << "Typed here";
    }
    void maintainedTextShowsAtOnce() {
        QFETCH(QString, typed);
        QFETCH(QString, before);
        QFETCH(QString, after);
        boxes_.clear();
        cv::test::logInAs(QStringLiteral("ADMIN"));
        TCVSolvaneClientMain w;
        w.FormCreate();
        w.FormActivate();
        QVERIFY(w.label.gPrintDefaultTestMsg);
        w.label.gTestCode = u"=\\400000000000000000";
        w.label.gTestType = u"12";
        if (!typed.isEmpty()) {
            w.label.gTestMessage = typed.toStdU16String();
            w.label.gDefaultTestMsgActive = false;
        }
        w.preview->refresh();
        QCOMPARE(shown(w, "rchEditSmall"), before);

        QString first;
        whenBuilderShows([&first](TRCATestTextBuilder &b) {
            b.selectRow(0);
            first = b.edtName->text();
            b.edtPositive->setText(QStringLiteral("C pos"));
            emit b.edtPositive->textEdited(QStringLiteral("C pos"));
            b.btnSaveClick();
            b.reject();
        });
        w.menuItem(QStringLiteral("&Red Cell Antigen Default Test Message Maintenance"))->trigger();
        QCOMPARE(first, QStringLiteral("C"));
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        QCOMPARE(shown(w, "rchEditSmall"), after);
        QCOMPARE(shown(w, "rchEdtTestInfoSection3"), after);
        QCOMPARE(QString::fromStdU16String(w.label.gTestMessage), after);
        w.close();
    }
};

QTEST_MAIN(RcaDefaultTextTest)
#include "rca_default_text_qt.moc"
