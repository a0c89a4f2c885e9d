// What the on-screen label shows is what the printed label carries: the main
// window headless against the demo installation (demo data, demo printer,
// print server).  The operator scans a donation number, a collection date,
// a blood group and each demo product (volunteer, directed and autologous
// donations) into the scan box and prints a "Full Face"; quadrants I to III
// show the statements, the donor line, the collection date (as text or with
// its bar code) and the eye-readable codes exactly where the printed label
// carries them.  The product's default test message prints wherever the
// screen shows it, the collection date follows the product on the label,
// and quadrant IV shows the processing legend only where the label prints it.
// Quadrant I centres each line of every demo facility's block where the
// label centres it.  The 2-D label of every demo facility and every shipped
// group shows no line its job does not print.
#include <QtTest/QtTest>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "client/labels/uExpDateTime.h"
#include "client/labels/uLabelPrompts.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/session.h"
#include "client/main/label_preview.h"
#include "client/main/print_panel.h"
#include "client/main/scan_entry.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "common/zebra_font.h"
#include "testsupport/box_watch.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/printed_text.h"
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

// The expiration dialog, when it is open in front of the operator.
TExpDateTime *openExpirationDialog() {
    auto *dlg = qobject_cast<TExpDateTime *>(QApplication::activeModalWidget());
    return dlg && dlg->isVisible() ? dlg : nullptr;
}

QString text(const QLabel *l) { return l->isVisibleTo(l->parentWidget()) ? l->text() : QString(); }
QString text(const QTextEdit *e) { return e->isVisibleTo(e->parentWidget()) ? e->toPlainText() : QString(); }

// Every text of a job joined, without blanks (a long text prints wrapped
// over several fields).
std::string jobText(const std::string &job) {
    std::string all;
    for (const cv::test::ZplField &f : cv::test::zplFields(job))
        if (!f.barCode) all += f.data;
    all.erase(std::remove(all.begin(), all.end(), ' '), all.end());
    return all;
}
std::string withoutBlanks(QString t) { return t.remove(QLatin1Char(' ')).toStdString(); }

// The demo's first facility, collection on 1 March 2025 at 14:30, O Pos,
// expiring 5 January 2030 at 23:59, around a product scan.
QString demoLabel(const QString &productScan) {
    return QStringLiteral("=W00012512345600&*0250601430=%5100") + productScan + QStringLiteral("&>0300052359");
}
const QString kCollectionText = QStringLiteral("01 MAR 2025 14:30");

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

    int jobs_ = 0;

    void scan(const QString &structures) {
        typeInto(window_->edtScan, structures);
        QTest::keyClick(window_->edtScan, Qt::Key_Return);
    }

    // The label type and the first printer of its stock, chosen with keys.
    void chooseType(const QString &type) {
        chooseItem(window_->cbSelectLabel, type);
        QCOMPARE(window_->cbSelectLabel->currentText(), type);
        chooseItem(window_->cbSelectPrinter, 0);
        QVERIFY(window_->cbSelectPrinter->currentIndex() == 0);
    }

    // Clicks Print, answering the volume prompts; the job printed, or ""
    // when nothing was sent.
    std::string print() {
        auto *answers = new VolumeAnswers(this, window_->label);
        click(window_->printPanel->btnPrint);
        delete answers;
        if (!std::filesystem::exists(site_.jobPath(jobs_ + 1))) return {};
        return site_.job(++jobs_);
    }

    // The collection date quadrant I shows, as text beside the statements
    // or under its bar code ("" when none).
    QString shownCollectionDate() {
        for (const char *name : {"lblCollDateTime", "lblCollDateTimeDonorType"})
            if (text(control<QLabel>(name)) == kCollectionText) return kCollectionText;
        return {};
    }

    // Clicks the preview where the expiration dialog opens; the operator
    // there types the processing facility (none for ""), leaves the legend
    // as offered and clicks OK.  False (the test failed) when no dialog came.
    bool typeProcessingFacility(const QString &facility, QWidget *panel, QPoint at) {
        WhenReady answers([] { return openExpirationDialog() != nullptr; },
                          [facility] {
                              TExpDateTime *dlg = openExpirationDialog();
                              typeInto(dlg->edtFacilityWorldCode, facility);
                              click(dlg->btnOK);
                          },
                          QStringLiteral("the expiration dialog"));
        QTest::mouseClick(panel, Qt::LeftButton, {}, at);
        if (!answers.acted()) qWarning("%s", qPrintable(answers.failure()));
        return answers.acted();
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
    void init() { chooseType(QStringLiteral("Full Face")); }

    void cleanupTestCase() {
        window_->close();
        delete window_;
        site_.stop();
    }

    // Each demo product on a label of the demo's first facility, O Pos, as a
    // volunteer donation; and two of them as a directed and an autologous
    // donation, whose donor lines and short texts differ.
    void eachDemoProductShowsWhatPrints_data() {
        QTest::addColumn<QString>("product");
        const TStringArray2D products = GetTableRows(u"AltPCode", {u"ICCBBAProdCode"}, {u""}, {0});
        QCOMPARE(products.size(), size_t(10));
        for (const TStringArray &p : products)
            QTest::newRow(toWire(p.at(0)).c_str()) << QString::fromStdU16String(p.at(0)) + QStringLiteral("V00");
        for (const char *donation : {"E0002D00", "E0002A00", "E0005D00", "E0010A00"})
            QTest::newRow(donation) << QString::fromLatin1(donation);
    }
    void eachDemoProductShowsWhatPrints() {
        QFETCH(QString, product);
        ui_.clear();
        scan(demoLabel(QStringLiteral("=<") + product));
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
        const std::string job = print();
        QVERIFY2(ui_.boxes.size() <= 1, qPrintable(ui_.boxes.join('|')));
        QVERIFY2(job.find("^XA") != std::string::npos, job.c_str());
        QStringList texts;
        bool printedBarCode = false;
        for (const cv::test::ZplField &f : cv::test::zplFields(job)) {
            if (f.barCode) printedBarCode = printedBarCode || f.data.rfind("&*", 0) == 0;
            else texts << QString::fromLatin1(f.data.c_str());
        }

        QCOMPARE(statement, texts.contains(QStringLiteral("Properly identify intended recipient.")));
        QCOMPARE(dateBarCode, printedBarCode);
        for (const QString &donor : {QStringLiteral("VOLUNTEER DONOR"), QStringLiteral("PAID DONOR"),
                                     QStringLiteral("AUTOLOGOUS DONOR")})
            QCOMPARE(lines.contains(donor), texts.contains(donor));
        QCOMPARE(lines.contains(QStringLiteral("01 MAR 2025 14:30")), texts.contains(QStringLiteral("01 MAR 2025 14:30")));
        QVERIFY2(texts.contains(abo), qPrintable(abo));
        QVERIFY2(texts.contains(productCode), qPrintable(productCode));
        // The short donation text beside the product code ("" for a
        // volunteer donation) prints as shown.
        QVERIFY2(texts.contains(shortText), qPrintable(shortText));
    }

    // E0010's default test message ("Hemoglobin S negative", no message of
    // the operator's) in quadrant IV or 2-D section 3, and in the job of
    // each label type printed from that screen.
    void theProductsTestMessagePrintsWhereShown_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("linear");  // quadrant IV shows it, else section 3
        QTest::newRow("Full Face") << "Full Face" << true;
        QTest::newRow("Full Face 2D") << "Full Face 2D" << false;
        QTest::newRow("ABO-Rh / Date & Time") << "ABO-Rh / Date & Time" << true;
    }
    void theProductsTestMessagePrintsWhereShown() {
        QFETCH(QString, type);
        QFETCH(bool, linear);
        const QString message = QStringLiteral("Hemoglobin S negative");
        ui_.clear();
        chooseType(type);
        scan(demoLabel(QStringLiteral("=<E0010V00")));
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QVERIFY(window_->label.gTestMessage.empty());
        const QString shown = linear ? text(control<QTextEdit>("rchEditLarge")) + text(control<QTextEdit>("rchEditSmall"))
                                     : text(control<QTextEdit>("rchEdtTestInfoSection3"));
        QVERIFY2(shown.contains(message), qPrintable(shown));
        const std::string job = print();
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QVERIFY2(jobText(job).find(withoutBlanks(message)) != std::string::npos, job.c_str());
    }

    // A collection date scanned once stays with the label: hidden under a
    // product that carries none (E0003, "0"), shown and printed again under
    // one that does (E0004 and E0007, "1"); once cleared, such a product is
    // not printed, and the operator is told which date is missing.
    void theCollectionDateFollowsTheProduct() {
        const struct Step {
            QString scan;     // "" clicks "Clear Coll Date"
            bool dateShown;   // on the screen and in the job
            QString refusal;  // "": it prints
        } steps[] = {
            {demoLabel(QStringLiteral("=<E0003V00")), false, {}},
            {QStringLiteral("=<E0004V00"), true, {}},
            {QStringLiteral("=<E0007V00"), true, {}},
            {QStringLiteral("=<E0003V00"), false, {}},
            {QString(), false, {}},  // E0003 requires no date: it prints without one
            {QStringLiteral("=<E0004V00"), false,
             QStringLiteral("Product E0004 requires a Collection Date, which the label lacks. Enter it before "
                            "printing.")},
            {QStringLiteral("=<E0007V00"), false,
             QStringLiteral("Product E0007 requires a Collection Date, which the label lacks. Enter it before "
                            "printing.")},
        };
        for (const Step &step : steps) {
            const QString &refusal = step.refusal;
            ui_.clear();
            if (step.scan.isEmpty()) {
                click(window_->preview->btn3sectionpanels);
                click(namedControl<QPushButton>(window_, "btnCollDateClear"));
                click(window_->preview->btn4quadpanels);
            } else {
                scan(step.scan);
            }
            const QString at = step.scan.isEmpty() ? QStringLiteral("Clear Coll Date") : step.scan;
            QVERIFY2(ui_.boxes.isEmpty(), qPrintable(at + ": " + ui_.boxes.join('|')));
            QCOMPARE(shownCollectionDate(), step.dateShown ? kCollectionText : QString());
            const std::string job = print();
            if (!refusal.isEmpty()) {
                QVERIFY2(job.empty(), qPrintable(at));
                QCOMPARE(ui_.boxes, QStringList{refusal});
                continue;
            }
            QVERIFY2(ui_.boxes.isEmpty(), qPrintable(at + ": " + ui_.boxes.join('|')));
            QVERIFY2(job.find("^XA") != std::string::npos, qPrintable(at));
            const bool printed = jobText(job).find(withoutBlanks(kCollectionText)) != std::string::npos;
            QVERIFY2(printed == step.dateShown, qPrintable(at + "\n" + QString::fromStdString(job)));
        }
    }

    // Quadrant IV's processing legend (the expiration dialog offers
    // "Collected and Processed By") stands on the screen only where the label
    // prints it: above a processing facility that has a name, and not
    // without one (none chosen, or the demo's W5555, which has no name).
    void theProcessingLegendPrintsWhereShown_data() {
        QTest::addColumn<QString>("facility");
        QTest::addColumn<bool>("legend");
        QTest::newRow("no facility") << "" << false;
        QTest::newRow("a facility without a name") << "W5555" << false;
        QTest::newRow("a named facility") << "W0001" << true;
    }
    void theProcessingLegendPrintsWhereShown() {
        QFETCH(QString, facility);
        QFETCH(bool, legend);
        const QString kLegend = QStringLiteral("Collected and Processed By");
        ui_.clear();
        scan(demoLabel(QStringLiteral("=<E0010V00")));
        QVERIFY(typeProcessingFacility(facility, control<QWidget>("pnlQuad4"), QPoint(10, 10)));
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QCOMPARE(QString::fromStdU16String(window_->label.gProcMessage), kLegend);
        const QString shown = text(control<QTextEdit>("rchEditLarge")) + text(control<QTextEdit>("rchEditSmall"));
        QVERIFY2(shown.contains(QStringLiteral("Hemoglobin S negative")), qPrintable(shown));
        QCOMPARE(shown.contains(kLegend), legend);
        const std::string job = print();
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QCOMPARE(jobText(job).find(withoutBlanks(kLegend)) != std::string::npos, legend);
    }

    // Quadrant I's facility block on the screen against the Full Face job:
    // a label of each demo facility (its donation number, with a product
    // it may be licensed for), each line the screen shows centred on the
    // point of the quadrant where the job centres the line it prints, the
    // job's line by the width it prints at (the Zebra font's), the screen's
    // by the width it is drawn at, to within a pixel of the screen.
    void theFacilityBlockIsCentredWhereItPrints_data() {
        QTest::addColumn<QString>("facility");
        for (const TStringArray &row : GetTableRows(u"Facility", {u"CollFacWrldCode"}, {u"00000"}, {0}))
            if (row.size() > 1 && !row[1].empty())
                QTest::newRow(toWire(row[0]).c_str()) << QString::fromStdU16String(row[0]);
    }
    void theFacilityBlockIsCentredWhereItPrints() {
        QFETCH(QString, facility);
        ui_.clear();
        scan(QStringLiteral("=") + facility + QStringLiteral("2512345600&*0250601430=%5100=<E0001V00&>0300052359"));
        QVERIFY2(ui_.boxes.size() <= 1, qPrintable(ui_.boxes.join('|')));  // E0001's question, No
        auto *memo = control<QLabel>("MemoFacilityInfo");
        QVERIFY(memo->isVisibleTo(window_->preview->quad[0]));
        // The screen's lines, each centred in the memo's text area; in the
        // quadrant's dots (its panel is the quadrant).
        const QRect area = memo->contentsRect().translated(memo->pos());
        const double shownCentre = (area.x() + area.width() / 2.0) / kPreviewPixelsPerDot;
        const QStringList shown = memo->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY(!shown.isEmpty());

        const std::string job = print();
        QVERIFY2(ui_.boxes.size() <= 1, qPrintable(ui_.boxes.join('|')));
        std::vector<cv::test::ZplField> texts;
        for (const cv::test::ZplField &f : cv::test::zplFields(job))
            if (!f.barCode) texts.push_back(f);
        const auto first = std::search(texts.begin(), texts.end(), shown.begin(), shown.end(),
                                       [](const cv::test::ZplField &f, const QString &line) {
                                           return cv::test::printedText(f.data) == line.toStdString();
                                       });
        QVERIFY2(first != texts.end(), qPrintable(shown.join('\n') + QStringLiteral("\nnot printed in:\n") +
                                                   QString::fromStdString(job)));
        QStringList misplaced;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const cv::test::ZplField &f = first[i];
            // From the field's origin (the job's label home, ^LH1,1, a dot
            // in) as wide as "^A0,h,w" prints it.
            const double width = cv::zebraTextPrintWidth((f.width + 0.5) / cv::kZebraCharDotsPerMm,
                                                         cv::test::printedText(f.data)) *
                                 cv::kZebraLabelDotsPerMm;
            const double printedCentre = f.x + 1 + width / 2;
            if (std::abs(printedCentre - shownCentre) * kPreviewPixelsPerDot > 1)
                misplaced << QStringLiteral("%1: printed centred on dot %2, shown on dot %3")
                                 .arg(shown[i])
                                 .arg(printedCentre, 0, 'f', 1)
                                 .arg(shownCentre, 0, 'f', 1);
        }
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join('\n')));
    }

    // The 2-D label on the screen against the job it prints: a label of
    // each demo facility (its donation number, and as the processing
    // facility typed in the expiration dialog) and of each shipped group,
    // printed as "Full Face 2D".  Every line that a section shows is printed
    // (blanks aside: the label centres and spaces its fields); the
    // facility blocks' and the group's lines are held to the print line for
    // line by the model's tests.
    void the2DLabelShowsOnlyWhatPrints_data() {
        QTest::addColumn<QString>("facility");
        QTest::addColumn<QString>("group");
        for (const TStringArray &row : GetTableRows(u"Facility", {u"CollFacWrldCode"}, {u"00000"}, {0}))
            if (row.size() > 1 && !row[1].empty())
                QTest::newRow(toWire(row[0]).c_str()) << QString::fromStdU16String(row[0]) << QStringLiteral("51");
        const TStringArray2D &groups = window_->session.gABORhGroups;
        for (const TStringArray &g : groups)
            QTest::newRow(toWire(g.at(0)).c_str()) << QStringLiteral("W0001") << QString::fromStdU16String(g.at(1));
    }
    void the2DLabelShowsOnlyWhatPrints() {
        QFETCH(QString, facility);
        QFETCH(QString, group);
        ui_.clear();
        chooseType(QStringLiteral("Full Face 2D"));
        scan(QStringLiteral("=") + facility + QStringLiteral("2512345600&*0250601430=%") + group +
             QStringLiteral("00=<E0001V00&>0300052359"));
        QVERIFY2(ui_.boxes.size() <= 1, qPrintable(ui_.boxes.join('|')));  // E0001's question, No
        ui_.clear();
        click(window_->preview->btn3sectionpanels);
        QVERIFY(typeProcessingFacility(facility, window_->preview->section[0], QPoint(300, 150)));
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QStringList shown;
        for (TPreviewPanel *section : window_->preview->section)
            for (QWidget *w : section->findChildren<QWidget *>()) {
                if (!w->isVisibleTo(section)) continue;
                QString t;
                if (auto *l = qobject_cast<QLabel *>(w)) t = l->text();
                if (auto *e = qobject_cast<QTextEdit *>(w)) t = e->toPlainText();
                if (auto *g = qobject_cast<TGroupLetters *>(w)) t = g->lines().join(QLatin1Char('\n'));
                for (const QString &line : t.split(QLatin1Char('\n')))
                    if (!line.trimmed().isEmpty()) shown << line;
            }
        const std::string job = print();
        click(window_->preview->btn4quadpanels);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QVERIFY2(job.find("^XA") != std::string::npos, job.c_str());
        const std::string printed = jobText(job);
        QStringList missing;
        for (const QString &line : shown)
            if (printed.find(withoutBlanks(line)) == std::string::npos) missing << line;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("shown, not printed:\n") + missing.join('\n') +
                                               QStringLiteral("\njob:\n") + QString::fromStdString(job)));
    }
};

QTEST_MAIN(ScreenIsPrintTest)
#include "screen_is_print_qt.moc"
