// What the label windows offer and say, headless with real keys and clicks
// against a real cvprintserver on the demo data: each window with a
// format list offers only the files it can print (every file of the demo's
// Format folder, and a set file of each kind more, against each list), and
// a field's refusal on leaving it names the field.
#include <QtTest/QtTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "client/labels/uCBDonationID.h"
#include "client/labels/uFormatFileLabel.h"
#include "client/labels/uInstructionLabel.h"
#include "client/labels/uUnitIDSet.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using namespace cv::client::test;

namespace {

// The windows with a format list, by caption.
std::unique_ptr<TLabelPrintFrame> formatWindow(const QString &caption) {
    if (caption == "Patient Wristband") return std::make_unique<TpatientWB>();
    if (caption == "Custom") return std::make_unique<TcustomLabel>();
    if (caption == "Unit ID Set") return std::make_unique<TunitIDSet>();
    if (caption == "Codabar Donation ID") return std::make_unique<TCBDonationID>();
    return nullptr;
}

// The format files of the test's folder and the windows that offer each:
// the demo's own (the Codabar set SET1, the unit ID set UNIT1, the
// wristband template WB1) and a second set of each kind.
struct FormatCase {
    const char *file;
    QStringList offeredBy;
};
const std::vector<FormatCase> &formatCases() {
    static const std::vector<FormatCase> cases = {
        {"SET0", {"Codabar Donation ID"}},
        {"SET1", {"Codabar Donation ID"}},
        {"UNIT0", {"Unit ID Set"}},
        {"UNIT1", {"Unit ID Set"}},
        {"WB1", {"Patient Wristband", "Custom"}},
    };
    return cases;
}

}  // namespace

class LabelFixesTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;

    std::filesystem::path formatFolder() const { return std::filesystem::path(site_.dir) / "Format"; }

private slots:
    void initTestCase() {
        ui_.install();
        gClientDir = u"" CV_SOURCE_DIR "/client";
        gReplyTimeoutMs = cv::test::kGenerousWaitMs;
        QVERIFY(site_.start("labelfixes"));
        // A second set of each kind, copied from the demo's.
        std::filesystem::copy_file(formatFolder() / "SET1.FMT", formatFolder() / "SET0.FMT");
        std::filesystem::copy_file(formatFolder() / "UNIT1.FMT", formatFolder() / "UNIT0.FMT");
    }
    void cleanupTestCase() { site_.stop(); }
    void init() {
        QVERIFY(site_.logIn());
        gMenuSet = std::u16string(127, u'0');
        ui_.clear();
    }

    // Every file of the folder has its row: none is left untried.
    void everyFormatFileIsTried() {
        std::set<QString> onDisk, tried;
        for (const auto &entry : std::filesystem::directory_iterator(formatFolder()))
            onDisk.insert(QString::fromStdString(entry.path().stem().string()));
        for (const FormatCase &c : formatCases()) tried.insert(QString::fromLatin1(c.file));
        QVERIFY(onDisk == tried);
    }

    // Each window lists a file exactly when it prints it: the set windows
    // their kind of set, the wristband and the custom label the templates.
    // A file a window offers is chosen with the keys.
    void eachWindowOffersOnlyWhatItPrints_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("offered");
        for (const char *window : {"Patient Wristband", "Custom", "Unit ID Set", "Codabar Donation ID"})
            for (const FormatCase &c : formatCases())
                QTest::addRow("%s, %s", window, c.file)
                    << QString::fromLatin1(window) << QString::fromLatin1(c.file)
                    << c.offeredBy.contains(QString::fromLatin1(window));
    }
    void eachWindowOffersOnlyWhatItPrints() {
        QFETCH(QString, window);
        QFETCH(QString, file);
        QFETCH(bool, offered);
        std::unique_ptr<TLabelPrintFrame> w = formatWindow(window);
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get(), cv::test::kGenerousWaitMs));
        QCOMPARE(w->windowTitle(), window);
        const int at = w->cbFormatFile->findText(file);
        QCOMPARE(at >= 0, offered);
        if (!offered) return;
        chooseItem(w->cbFormatFile, at);
        QCOMPARE(w->cbFormatFile->currentText(), file);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        // A template's grid names its values.
        if (auto *grid = dynamic_cast<TFormatFileLabel *>(w.get()))
            QCOMPARE(grid->sgWristbandData->item(0, 0)->text(), QStringLiteral("Patient Name"));
    }

    // A refusal on leaving a field names the field, with its sentence as
    // Print gives it: the Instruction label's title and ten lines, and the
    // Codabar Donation ID's fields.
    void aRefusalOnLeavingNamesItsField_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");  // the field's object name, or "line n"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("told");
        const QString tilde = QStringLiteral("The tilde (~) is a reserved character and is not permitted in the %1.");
        const QString quote =
            QStringLiteral("The double quote (\") is a reserved character and is not permitted in the %1.");
        QTest::newRow("Instruction, Title, ~") << "Instruction" << "edtTitle" << "KEEP ~COLD" << tilde.arg("Title");
        for (int n = 1; n <= 10; ++n)
            QTest::addRow("Instruction, Line %d, ~", n)
                << "Instruction" << QStringLiteral("line %1").arg(n) << "1~6 C" << tilde.arg(QStringLiteral("Line %1").arg(n));
        QTest::newRow("Instruction, Line 4, \"") << "Instruction" << "line 4" << "\"COLD\"" << quote.arg("Line 4");
        QTest::newRow("Codabar Donation ID, Bar Code Number of 6")
            << "Codabar Donation ID" << "edtBarCodeNumber" << "123456"
            << "The Bar Code Number entered is invalid it must contain 7 digits.";
        QTest::newRow("Codabar Donation ID, Donation Number, ~")
            << "Codabar Donation ID" << "edtDonationNumber" << "12~4" << tilde.arg("Donation Number");
    }
    void aRefusalOnLeavingNamesItsField() {
        QFETCH(QString, window);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, told);
        std::unique_ptr<TLabelPrintFrame> w;
        QLineEdit *edit = nullptr;
        if (window == "Instruction") {
            auto instruction = std::make_unique<TInstructionLbl>();
            edit = field.startsWith("line ") ? instruction->edtLine[size_t(field.mid(5).toInt() - 1)]
                                             : instruction->edtTitle;
            w = std::move(instruction);
        } else {
            w = formatWindow(window);
            QVERIFY(w);
            edit = w->findChild<QLineEdit *>(field);
        }
        QVERIFY(edit);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get(), cv::test::kGenerousWaitMs));
        typeInto(edit, typed);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        pressTab();
        QCOMPARE(ui_.boxes, QStringList{told});
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->text(), typed);  // kept for the operator to correct
        // A click into another field leaves it the same way.
        ui_.clear();
        click(w->edtXOffset);
        QCOMPARE(ui_.boxes, QStringList{told});
        QVERIFY(edit->hasFocus());
    }
};

QTEST_MAIN(LabelFixesTest)
#include "label_fixes_qt.moc"
