// The wallet card's donor blood types headless on a fixed clock
// (2025-03-05): every group of the shipped list, and groups typed, printed
// through a real cvprintserver into the demo printer and read back from
// renders of the cards.  A program of its own beside additional_dialogs_qt,
// its longest case, so that ctest runs the two side by side.
#include <QtTest/QtTest>

#include <filesystem>
#include <string>
#include <vector>

#include "client/labels/core/additional_labels.h"
#include "client/labels/tests/rendered_symbols.h"
#include "client/labels/uWalletID.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/session.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/render_helpers.h"
#include "testsupport/scripted_server.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using namespace cv::client::test;

namespace {

const QDateTime kNow(QDate(2025, 3, 5), QTime(7, 9));

}  // namespace

class AdditionalBloodTypesTest : public QObject {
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

    // The card opens with no donor blood type, and Print refuses it so.
    // Every row of the shipped donor blood-type list, chosen with the keys
    // and printed into the demo printer: the card's blood-group bar code and
    // text are those of the library's table for the row's number (1 O NEG
    // "95", 2 O POS "51", 3 A NEG "06", 4 A POS "62", 5 B NEG "17", 6 B POS
    // "73", 7 AB NEG "28", 8 AB POS "84", 9 to 12 O "55", A "66", B "77" and
    // AB "88" without an RhD type, 13 to 16 the Bombay groups), the bar code
    // read back from a render of the card; "N/A" prints no group.  Then texts
    // typed into the box: a row's text in any letter case and with blanks
    // around it prints that row's group; a text that names no row is refused
    // with a message naming it, and nothing is sent.
    void everyDonorBloodTypePrintsTheGroupItNames() {
        struct Group {
            const char *code, *printed;  // "" for no group
        };
        const struct {
            const char *text;
            Group group;
        } listed[] = {
            {"O Neg", {"=%9500", "O NEG"}},
            {"O Pos", {"=%5100", "O POS"}},
            {"A Neg", {"=%0600", "A NEG"}},
            {"A Pos", {"=%6200", "A POS"}},
            {"B Neg", {"=%1700", "B NEG"}},
            {"B Pos", {"=%7300", "B POS"}},
            {"AB Neg", {"=%2800", "AB NEG"}},
            {"AB Pos", {"=%8400", "AB POS"}},
            {"O No Rh", {"=%5500", "O"}},
            {"A No Rh", {"=%6600", "A"}},
            {"B No Rh", {"=%7700", "B"}},
            {"AB No Rh", {"=%8800", "AB"}},
            {"Para-Bombay Neg", {"=%D600", "PARA-BOMBAY NEG"}},
            {"Para-Bombay Pos", {"=%E600", "PARA-BOMBAY POS"}},
            {"Bombay Neg", {"=%G600", "BOMBAY NEG"}},
            {"Bombay Pos", {"=%H600", "BOMBAY POS"}},
            {"N/A", {"", ""}},
        };
        const QString choose = QStringLiteral(" is not a Donor Blood Type of the list. Choose one of the list, or N/A "
                                              "to print the card without one.");
        const struct {
            const char *typed;
            Group group;
            QString refusal;  // "": it prints
        } typed[] = {
            {"A Positive", {}, "\"A Positive\"" + choose},
            {"a positive", {}, "\"a positive\"" + choose},
            {"  a pos ", {"=%6200", "A POS"}, {}},
            {"AB Pos", {"=%8400", "AB POS"}, {}},
            {"bombay NEG", {"=%G600", "BOMBAY NEG"}, {}},
            {"O", {}, "\"O\"" + choose},
            {"n/a", {"", ""}, {}},
            {"", {}, qs(additional::kBloodTypeMissing)},
        };
        QVERIFY(std::filesystem::exists(cv::test::kNodeModules / "zpl-renderer-js" / "package.json"));
        cv::test::DemoSite site;
        QVERIFY(site.start("walletgroups"));
        QVERIFY(site.logIn());
        int jobs = 0;
        // The card just printed carries the group, beside the donor's name
        // and nothing else.
        const auto printedGroup = [&](const QString &what, const Group &g) {
            ++jobs;
            const std::string job = site.job(jobs);
            std::vector<std::string> codes, texts;
            for (const cv::test::ZplField &f : cv::test::zplFields(job)) (f.barCode ? codes : texts).push_back(f.data);
            const std::vector<std::string> group = *g.code ? std::vector<std::string>{g.code}
                                                           : std::vector<std::string>{};
            QVERIFY2(codes == group, qPrintable(what + "\n" + QString::fromStdString(job)));
            QCOMPARE(texts.size(), group.size() + 1);
            if (*g.printed) QCOMPARE(texts.back(), std::string(g.printed));
            QCOMPARE(code128Read(site, jobs, "card" + std::to_string(jobs), 85.8, 54.0), group);
        };
        {
            TWalletID wallet;
            wallet.show();
            QVERIFY(QTest::qWaitForWindowActive(&wallet, cv::test::kGenerousWaitMs));
            typeInto(wallet.edits[10], QStringLiteral("JANE DONOR"));
            chooseItem(wallet.cbPrinters, 0);
            QCOMPARE(wallet.cbDonorBloodType->count(), int(std::size(listed)));
            // No group is chosen at opening: Print asks for one, with the
            // focus on the box, and nothing is printed.
            QCOMPARE(wallet.cbDonorBloodType->currentIndex(), -1);
            QCOMPARE(wallet.cbDonorBloodType->currentText(), QString());
            click(wallet.btnPrint);
            QCOMPARE(ui_.boxes, QStringList{qs(additional::kBloodTypeMissing)});
            QVERIFY(wallet.cbDonorBloodType->hasFocus());
            QVERIFY(!std::filesystem::exists(site.jobPath(1)));
            ui_.clear();
            // Down takes the first row, then each next one.
            for (int i = 0; i < int(std::size(listed)); ++i) {
                const auto &e = listed[i];
                wallet.cbDonorBloodType->setFocus(Qt::MouseFocusReason);
                QTest::keyClick(wallet.cbDonorBloodType, Qt::Key_Down);
                QCOMPARE(wallet.cbDonorBloodType->currentText(), QString::fromLatin1(e.text));
                click(wallet.btnPrint);
                QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
                printedGroup(QString::fromLatin1(e.text), e.group);
            }
            for (const auto &t : typed) {
                const QString text = QString::fromLatin1(t.typed);
                ui_.clear();
                typeInto(wallet.cbDonorBloodType->lineEdit(), text);
                QCOMPARE(wallet.cbDonorBloodType->currentText(), text);
                click(wallet.btnPrint);
                if (t.refusal.isEmpty()) {
                    QVERIFY2(ui_.boxes.isEmpty(), qPrintable(text + ": " + ui_.boxes.join('|')));
                    printedGroup(text, t.group);
                    continue;
                }
                QCOMPARE(ui_.boxes, QStringList{t.refusal});
                QVERIFY(wallet.cbDonorBloodType->hasFocus());
                // Refused in the dialog: no request, so no job follows.
                QVERIFY2(!std::filesystem::exists(site.jobPath(jobs + 1)), qPrintable(text));
            }
        }
        site.stop();
        server_.useFromClient();
    }
};

QTEST_MAIN(AdditionalBloodTypesTest)
#include "additional_blood_types_qt.moc"
