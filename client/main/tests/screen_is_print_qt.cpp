// What the on-screen label shows is what the printed label carries: the main
// window headless against the demo installation (demo data, demo printer,
// print server).  The operator scans a donation number, a collection date,
// a blood group and each demo product into the scan box and prints a "Full
// Face"; quadrants I to III show the statements, the donor line, the
// collection date (as text or with its bar code) and the eye-readable codes
// exactly where the printed label carries them.
#include <QtTest/QtTest>

#include "client/labels/uLabelPrompts.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/session.h"
#include "client/main/label_preview.h"
#include "client/main/print_panel.h"
#include "client/main/scan_entry.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/render_helpers.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using namespace cv::client::test;

namespace {

// Answers each volume prompt that opens as the operator would: the middle
// of the range the label's product gives the group asked, typed, then OK.
class VolumeAnswers : public QObject {
public:
    VolumeAnswers(QObject *parent, const LabelState &label) : QObject(parent) {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [&label] {
            auto *prompt = qobject_cast<TUnknownVolumePrompt *>(QApplication::activeModalWidget());
            if (!prompt || !prompt->isVisible() || !prompt->edtUnknownVolume->text().isEmpty()) return;
            const TStringArray &rec = label.gProductRec.at(0);
            const size_t code = static_cast<size_t>(label.gUnknownVolumeField);
            const int low = QString::fromStdU16String(rec.at(code + 2)).toInt();
            const int high = QString::fromStdU16String(rec.at(code + 3)).toInt();
            typeInto(prompt->edtUnknownVolume, QString::number(high > low ? (low + high) / 2 : low));
            click(prompt->btnOK);
        });
        timer->start(20);
    }
};

QString text(const QLabel *l) { return l->isVisibleTo(l->parentWidget()) ? l->text() : QString(); }

}  // namespace

class ScreenIsPrintTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;
    TCVSolvaneClientMain *window_ = nullptr;

    template <typename W>
    W *control(const char *name) {
        return namedControl<W>(window_->preview, name);
    }

    void scan(const QString &structures) {
        typeInto(window_->edtScan, structures);
        QTest::keyClick(window_->edtScan, Qt::Key_Return);
    }

private slots:
    void initTestCase() {
        QVERIFY(site_.start("screenprint"));
        cv::test::useInstallation(site_);
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        ui_.install();
        uiServices().quit = [] {};
        cv::test::logInAs(QStringLiteral("ADMIN"));
        window_ = new TCVSolvaneClientMain;
        window_->FormCreate();
        window_->show();
        window_->FormActivate();
        QVERIFY(QTest::qWaitForWindowExposed(window_, cv::test::kGenerousWaitMs));
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        click(window_->scanEntry->ChkBoxScan);
        QVERIFY(window_->scanEntry->ChkBoxScan->isChecked());
        chooseItem(window_->cbSelectLabel, QStringLiteral("Full Face"));
        QCOMPARE(window_->cbSelectLabel->currentText(), QStringLiteral("Full Face"));
        chooseItem(window_->cbSelectPrinter, QStringLiteral("Demo Zebra, full-face stock"));
        QCOMPARE(window_->cbSelectPrinter->currentText(), QStringLiteral("Demo Zebra, full-face stock"));
    }

    void cleanupTestCase() {
        window_->close();
        delete window_;
        site_.stop();
    }

    // Each demo product on a label of the demo's first facility, O Pos.
    void eachDemoProductShowsWhatPrints_data() {
        QTest::addColumn<QString>("product");
        const TStringArray2D products = GetTableRows(u"AltPCode", {u"ICCBBAProdCode"}, {u""}, {0});
        QCOMPARE(products.size(), size_t(10));
        for (const TStringArray &p : products)
            QTest::newRow(toWire(p.at(0)).c_str()) << QString::fromStdU16String(p.at(0));
    }
    void eachDemoProductShowsWhatPrints() {
        QFETCH(QString, product);
        ui_.clear();
        scan(QStringLiteral("=W00012512345600&*0250601430=%5100=<") + product + QStringLiteral("V00&>0300052359"));
        QVERIFY2(ui_.boxes.size() <= 1, qPrintable(ui_.boxes.join('|')));  // a caution code's question, No

        // What the screen shows.
        const bool statement = control<QLabel>("memoQuadOnePIIRRx")->isVisibleTo(window_->preview->quad[0]) ||
                               control<QLabel>("memoQuadOnePIIRRx2")->isVisibleTo(window_->preview->quad[0]);
        const bool dateBarCode = control<QLabel>("imgCollectionDateTime")->isVisibleTo(window_->preview->quad[0]);
        const QString lines = text(control<QLabel>("lblCollDateTimeDonorType")) + QLatin1Char('|') +
                              text(control<QLabel>("lblCollDateTime"));
        const QString abo = text(control<QLabel>("lblAboRhEyeReadable"));
        const QString productCode = text(control<QLabel>("lblProductEyeReadable"));
        const QString shortText = text(control<QLabel>("lblProductEyeReadable2"));

        // What prints.
        auto *answers = new VolumeAnswers(this, window_->label);
        click(window_->printPanel->btnPrint);
        delete answers;
        QVERIFY2(ui_.boxes.size() <= 1, qPrintable(ui_.boxes.join('|')));
        static int jobs = 0;
        const std::string job = site_.job(++jobs);
        QVERIFY2(job.find("^XA") != std::string::npos, job.c_str());
        QStringList texts;
        bool printedBarCode = false;
        for (const cv::test::ZplField &f : cv::test::zplFields(job)) {
            if (f.barCode) printedBarCode = printedBarCode || f.data.rfind("&*", 0) == 0;
            else texts << QString::fromLatin1(f.data.c_str());
        }

        QCOMPARE(statement, texts.contains(QStringLiteral("Properly identify intended recipient.")));
        QCOMPARE(dateBarCode, printedBarCode);
        QCOMPARE(lines.contains(QStringLiteral("VOLUNTEER DONOR")), texts.contains(QStringLiteral("VOLUNTEER DONOR")));
        QCOMPARE(lines.contains(QStringLiteral("01 MAR 2025 14:30")), texts.contains(QStringLiteral("01 MAR 2025 14:30")));
        QVERIFY2(texts.contains(abo), qPrintable(abo));
        QVERIFY2(texts.contains(productCode), qPrintable(productCode));
        // The short donation text beside the product code ("" for a
        // volunteer donation) prints as shown.
        QVERIFY2(texts.contains(shortText), qPrintable(shortText));
    }
};

QTEST_MAIN(ScreenIsPrintTest)
#include "screen_is_print_qt.moc"
