// The two windows of the red-cell-antigen default test text against a
// scripted print server holding a 134-row "DS12TestText": the exact row
// changes their "Save" sends, and what a refused row leaves.
#include <QtTest/QtTest>

#include "client/labels/uRCATestText.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "common/rca_test_text.h"
#include "protocol/wire.h"
#include "testsupport/operator_input.h"
#include "testsupport/scripted_server.h"
#include "testsupport/wait.h"
#include "testsupport/ui_capture.h"

using namespace cv::client;
using namespace cv::client::test;

namespace {

using Row = std::vector<std::string>;

const char *const kNames =
    "ISBTCode|Name|AKA|PosInDS12|Positive|Negative|NT|NI|Antigen|PossibleResults|TextPos|TextNeg|TextNT|TextNI|"
    "PrintOrder|DS12Order|Separator|UseBuilder";

// Row i (from 1): "Antigen i" on position (i-1) % 16 + 1, printed in
// reverse order (PrintOrder 135 - i); the last row reads positions 17+18.
std::vector<Row> table() {
    std::vector<Row> rows;
    for (int i = 1; i <= 134; ++i) {
        const std::string n = std::to_string(i);
        rows.push_back({"", "Antigen " + n, "", std::to_string((i - 1) % 16 + 1), "1", "0", "2", "3456789",
                        i <= 4 ? "T" : "F", "", "A" + n + "+", "A" + n + "-", "", "", std::to_string(135 - i), n, ";^",
                        "T"});
    }
    rows.back()[cv::kDS12PosInDS12] = "17";
    rows.back()[cv::kDS12Positive] = "";
    rows.back()[cv::kDS12Negative] = "01,02";
    return rows;
}

// Serves the table to "RGE"/"RNX" in DS12Order; records every "RCH" and
// refuses the one numbered refuseAt (from 1).
struct Ds12Server {
    ScriptedServer server;
    std::vector<Row> rows = table();
    std::vector<std::string> changes;
    int refuseAt = 0;

    Ds12Server() {
        server.useFromClient();
        server.setHandler([this](const ScriptedServer::Request &q) -> ScriptedServer::Reply {
            cv::wire::RequestText r;
            if (!cv::wire::parseRequestText(q.text, &r)) return {"ERR,\"700\",\"Malformed request\""};
            if (r.verb == "RCH") {
                changes.push_back(q.text);
                if (static_cast<int>(changes.size()) == refuseAt) return {"ERR,\"160\",\"Row locked by another user\""};
                return {"ACK"};
            }
            const int key = std::stoi(cv::wire::splitEscapedList(r.fields[2])[0]);
            for (const Row &row : rows) {
                const int order = std::stoi(row[cv::kDS12Order]);
                if (r.verb == "RGE" ? order >= key : order > key)
                    return {cv::wire::recordReply("18", "names", row)};
            }
            return {"ERR,\"211\",\"ISAM - Read past end of file\""};
        });
    }
    // The values of each change, split.
    std::vector<Row> changedRows() const {
        std::vector<Row> out;
        for (const std::string &text : changes) {
            cv::wire::RequestText r;
            if (!cv::wire::parseRequestText(text, &r)) continue;
            out.push_back(cv::wire::splitEscapedList(r.fields[2]));
        }
        return out;
    }
};

}  // namespace

class RcaTestTextRequestsTest : public QObject {
    Q_OBJECT

private:
    cv::client::test::UiCapture ui_;

private slots:
    void initTestCase() {
        ui_.install();
        gReplyTimeoutMs = cv::test::kGenerousWaitMs;  // the server here answers
    }
    void init() {
        ui_.clear();
        resetClientContext();
    }

    // "Save" of the print order window: every row in print order with the
    // chosen separator and print switch; a refused row stops the saving with
    // the server's text and leaves the label's switch as it was.
    void printOrderSave_data() {
        QTest::addColumn<QString>("separator");  // typed; "" leaves the stored one
        QTest::addColumn<bool>("doNotPrint");
        QTest::addColumn<int>("refuseAt");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("storedSeparator");
        QTest::addColumn<QString>("useBuilder");
        QTest::addColumn<bool>("printAfter");
        QTest::addColumn<QString>("box");
        QTest::newRow("second choice") << "" << true << 0 << 134 << ";^" << "F" << false << "";
        QTest::newRow("blank and semicolon") << " ;" << false << 0 << 134 << "^;" << "T" << true << "";
        QTest::newRow("second row refused")
            << "" << true << 2 << 2 << ";^" << "F" << true << "ERR(160) Row locked by another user";
    }
    void printOrderSave() {
        QFETCH(QString, separator);
        QFETCH(bool, doNotPrint);
        QFETCH(int, refuseAt);
        QFETCH(int, sent);
        QFETCH(QString, storedSeparator);
        QFETCH(QString, useBuilder);
        QFETCH(bool, printAfter);
        QFETCH(QString, box);
        Ds12Server s;
        s.refuseAt = refuseAt;
        LabelState &label = clientContext().label;
        label.gPrintDefaultTestMsg = true;
        TRCATestTextPrintOrderSettings w;
        QCOMPARE(w.sgTestText->rowCount(), 134);
        QCOMPARE(w.edtSeparatorCharacters->text(), QStringLiteral("; "));
        if (!separator.isEmpty()) w.edtSeparatorCharacters->setText(separator);
        if (doNotPrint) w.rbDoNotPrint->click();
        w.btnSaveClick();

        QCOMPARE(ui_.boxes, box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(static_cast<int>(s.changes.size()), sent);
        QCOMPARE(label.gPrintDefaultTestMsg, printAfter);
        QCOMPARE(w.model.changed(), refuseAt > 0);
        // The rows go whole, in print order: the table's last row first.
        const std::vector<Row> rows = s.changedRows();
        for (int i = 0; i < sent; ++i) {
            Row expected = s.rows[static_cast<size_t>(133 - i)];
            expected[cv::kDS12Separator] = storedSeparator.toStdString();
            expected[cv::kDS12UseBuilder] = useBuilder.toStdString();
            QCOMPARE(rows[static_cast<size_t>(i)], expected);
        }
    }

    // The exact text of one change, escaping included: the first row of
    // the 17+18 kind as sent, and a row with the blank separator.
    void printOrderRequestText() {
        Ds12Server s;
        TRCATestTextPrintOrderSettings w;
        w.edtSeparatorCharacters->setText(QStringLiteral(" ;"));
        w.btnSaveClick();
        QCOMPARE(s.changes.size(), size_t(134));
        QCOMPARE(s.changes[0], std::string("RCH,\"DS12TestText\",\"") + kNames +
                                   "\",\"|Antigen 134||17||01,02|2|3456789|F||A134+|A134-|||1|134|^;|T\"");
        QCOMPARE(s.changes[133], std::string("RCH,\"DS12TestText\",\"") + kNames +
                                     "\",\"|Antigen 1||1|1|0|2|3456789|T||A1+|A1-|||134|1|^;|T\"");
    }

    // The maintenance window: one other name edited sends that one row,
    // all 18 values, the "|" in the new name escaped.
    void maintenanceSavesTheEditedRow() {
        Ds12Server s;
        TRCATestTextBuilder w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        QCOMPARE(w.sgTestText->rowCount(), 134);
        clickCell(w.sgTestText, 2, kTcName);  // DS12 order: "Antigen 3"
        QCOMPARE(w.edtName->text(), QStringLiteral("Antigen 3"));
        typeInto(w.edtAlsoKnownAs, QStringLiteral("Other|name"));
        click(w.btnSave);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QCOMPARE(s.changes, std::vector<std::string>{std::string("RCH,\"DS12TestText\",\"") + kNames +
                                                     "\",\"|Antigen 3|Other\\|name|3|1|0|2|3456789|T||A3+|A3-|||132|3|;^|T\""});
        QCOMPARE(s.changedRows()[0].size(), size_t(cv::kDS12ColumnCount));
        QVERIFY(!w.model.changed());
    }
};

QTEST_MAIN(RcaTestTextRequestsTest)
#include "rca_test_text_requests_qt.moc"
