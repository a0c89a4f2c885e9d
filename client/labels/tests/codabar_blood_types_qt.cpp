// The ABO/Rh Codabar label's blood types headless on a fixed clock
// (2025-03-05 07:09): every row of the shipped list printed through a real
// cvprintserver into the demo printer and read back from renders of the
// labels.  A program of its own beside codabar_dialogs_qt, its longest
// case, so that ctest runs the two side by side.
#include <QtTest/QtTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "client/labels/tests/filled_codabar_dialog.h"
#include "client/labels/tests/rendered_symbols.h"
#include "client/labels/uCBABORhDateTime.h"
#include "client/link/session.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/render_helpers.h"
#include "testsupport/scripted_server.h"
#include "testsupport/ui_capture.h"

using namespace cv::client;
using namespace cv::client::test;

namespace {

const QDateTime kNow(QDate(2025, 3, 5), QTime(7, 9));

}  // namespace

class CodabarBloodTypesTest : public QObject {
    Q_OBJECT

private:
    ScriptedServer server_;
    cv::client::test::UiCapture ui_;

private slots:
    void initTestCase() {
        ui_.install();
        labelClock() = [] { return kNow; };
        gClientDir = u"" CV_SOURCE_DIR "/client";
    }
    void init() {
        ui_.clear();
        gMenuSet = std::u16string(127, u'0');
        server_.useFromClient();
    }

    // Every row of the shipped blood-type list, chosen with the keys and
    // printed into the demo printer: codes 1 to 8 print the printer's group
    // symbol of the library's numbering (1 O Neg, 2 O Pos, 3 A Neg, 4 A Pos,
    // 5 B Neg, 6 B Pos, 7 AB Neg, 8 AB Pos; the Zebra font's characters
    // "6", "2", "7", "3", "8", "4", "9", "5"), with the rule under the
    // positive groups only; the others their Codabar block, which reads back
    // from a render of the label.
    void everyBloodTypePrintsTheGroupItNames() {
        const struct {
            const char *text;
            const char *symbol;   // the ^AM character of codes 1 to 8
            const char *codabar;  // the block of codes 9 to 18
            bool rule;            // the rule under the block
        } expected[] = {
            {"O Rh Negative", "6", "", false},          {"O Rh Positive", "2", "", true},
            {"A Rh Negative", "7", "", false},          {"A Rh Positive", "3", "", true},
            {"B Rh Negative", "8", "", false},          {"B Rh Positive", "4", "", true},
            {"AB Rh Negative", "9", "", false},         {"AB Rh Positive", "5", "", true},
            {"For Further Manufacture", "", "D490B", true}, {"Biohazard", "", "D580B", true},
            {"Not for Transfusion", "", "D470B", true}, {"For Emergency Use Only", "", "D710B", true},
            {"For Autologous Use Only", "", "D400B", true}, {"Hold for Further Processing", "", "D390B", true},
            {"O", "", "D550B", true},                   {"A", "", "D660B", true},
            {"B", "", "D770B", true},                   {"AB", "", "D880B", true},
        };
        cv::test::DemoSite site;
        QVERIFY(site.start("codabartypes"));
        QVERIFY(site.logIn());
        QVERIFY(std::filesystem::exists(cv::test::kNodeModules / "zpl-renderer-js" / "package.json"));
        auto dialog = filledDialog("abo");
        QVERIFY(dialog);
        auto *w = static_cast<TcbABORhDateTime *>(dialog.get());
        // The expiry header's rule, and the one under a block.
        const std::string rule = "^GB492,";
        QCOMPARE(w->cbBloodType->count(), int(std::size(expected)));
        for (int i = 0; i < w->cbBloodType->count(); ++i) {
            const auto &e = expected[i];
            const QString offered = w->cbBloodType->itemText(i);
            QCOMPARE(offered, QString::fromLatin1(e.text));
            chooseItem(w->cbBloodType, i);
            QCOMPARE(w->cbBloodType->currentIndex(), i);
            click(w->btnPrint);
            QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
            const std::string job = site.job(i + 1);
            size_t rules = 0;
            for (size_t at = job.find(rule); at != std::string::npos; at = job.find(rule, at + 1)) ++rules;
            QVERIFY2(rules == (e.rule ? 2u : 1u), qPrintable(offered + "\n" + QString::fromStdString(job)));
            const bool symbol = *e.symbol != 0;
            QVERIFY2(job.find(std::string("^AM^FD") + e.symbol + "^FS") != std::string::npos || !symbol,
                     qPrintable(offered + "\n" + QString::fromStdString(job)));
            QVERIFY2((job.find("^AM^FD") != std::string::npos) == symbol, qPrintable(offered));
            // The date (A..C) and the registration (A..1B) besides the block.
            const std::vector<std::string> printed = cv::test::codabarFields(job);
            const bool block = std::find(printed.begin(), printed.end(), e.codabar) != printed.end();
            QVERIFY2(block == !symbol, qPrintable(offered + "\n" + QString::fromStdString(job)));
            QCOMPARE(printed.size(), symbol ? size_t(2) : size_t(3));
            const std::string tag = "type" + std::to_string(i + 1);
            QCOMPARE(codabarRead(site, i + 1, tag, 43.2, 76.2), sorted(printed));
        }
        site.stop();
        server_.useFromClient();
    }
};

QTEST_MAIN(CodabarBloodTypesTest)
#include "codabar_blood_types_qt.moc"
