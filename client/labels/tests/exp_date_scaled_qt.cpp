// The Expiration Date and Time window at 150 % (QT_SCALE_FACTOR=1.5, set
// before the application starts), headless against a real cvprintserver on
// the demo data: each demo facility found with "Find Facility" (the find
// window's choice made for it) keeps the window within a 1,600 pixel
// screen, its long names broken at words, every text whole.
#include <QtTest/QtTest>

#include "client/labels/register_label_dialogs.h"
#include "client/labels/uExpDateTime.h"
#include "client/link/dialogs/opener.h"
#include "client/link/layout/layout_check.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using namespace cv::client::test;

namespace {

constexpr double kScale = 1.5;
constexpr int kScreenPixels = 1600;


}  // namespace

class ExpDateScaledTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;
    QString chosen_;  // what the find window returns

private slots:
    void initTestCase() {
        QCOMPARE(qApp->devicePixelRatio(), kScale);
        ui_.install();
        registerLabelDialogs();
        // The find window (a maintenance window, above the label windows)
        // returns the facility the test chooses.
        registerOpener(QStringLiteral("TFindFacility"), [this](QWidget *) {
            clientContext().label.gFoundFacility = chosen_.toStdU16String();
            return int(QDialog::Accepted);
        });
        gClientDir = u"" CV_SOURCE_DIR "/client";
        gReplyTimeoutMs = cv::test::kGenerousWaitMs;
        QVERIFY(site_.start("expscaled"));
        QVERIFY(site_.logIn());
    }
    void cleanupTestCase() { site_.stop(); }

    void aFoundFacilityKeepsTheWindowOnTheScreen_data() {
        QTest::addColumn<QString>("facility");
        QTest::addColumn<QStringList>("nameLines");  // as the window shows the name
        QTest::newRow("W1234, the longest name")
            << "W1234"
            << QStringList{"Westmoor Regional Blood and", "Tissue Centre of the Upper", "Valley Counties"};
        QTest::newRow("W0001") << "W0001" << QStringList{"Northfield Blood Centre"};
        QTest::newRow("W0000") << "W0000" << QStringList{"Community Blood Center"};
        QTest::newRow("A9999") << "A9999" << QStringList{"Alder Point Donor Centre"};
    }
    void aFoundFacilityKeepsTheWindowOnTheScreen() {
        QFETCH(QString, facility);
        QFETCH(QStringList, nameLines);
        resetClientContext();
        ui_.clear();
        TExpDateTime w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        chosen_ = facility;
        click(w.btnFindFacility);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QCOMPARE(w.edtFacilityWorldCode->text(), facility);
        const QString shown = w.memoFacilityData->toPlainText();
        QVERIFY2(shown.contains(nameLines.join('\n')), qPrintable(shown));
        // The window takes the room its texts need, all of it on the screen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QCOMPARE(w.size(), w.size().expandedTo(w.minimumSizeHint()));
        const int pixels = qRound(w.frameGeometry().width() * w.devicePixelRatioF());
        QVERIFY2(pixels <= kScreenPixels, qPrintable(QStringLiteral("%1 pixels wide").arg(pixels)));
        QVERIFY2(w.btnExit->geometry().right() < w.width(), "Exit at the window's edge");
        const QStringList problems = layoutProblems(&w);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        // Each line of the facility's pane stays beside its caption.
        const QStringList captions = w.memoFacilityFields->toPlainText().split('\n');
        const QStringList values = shown.split('\n');
        QCOMPARE(values.size(), captions.size());
        QCOMPARE(captions[values.indexOf(nameLines[0])], QStringLiteral("Facility Name:"));
        for (int i = 1; i < nameLines.size(); ++i) QCOMPARE(captions[values.indexOf(nameLines[i])], QString());
        w.close();
    }
};

int main(int argc, char **argv) {
    // The scale and the screen, 1,920 x 1,080, are read when the
    // application starts.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kScale));
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" CV_SOURCE_DIR "/testsupport/screens/1920x1080.json");
    QApplication app(argc, argv);
    ExpDateScaledTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "exp_date_scaled_qt.moc"
