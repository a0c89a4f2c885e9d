// The licensed-products window against a scripted server: the requests it
// sends and the products it offers.
#include <QtTest/QtTest>

#include "client/admin/uLicensedProducts.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "protocol/wire.h"
#include "client/admin/tests/table_reply.h"
#include "testsupport/scripted_server.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::client::test::ScriptedServer;

namespace {

using cv::client::test::tableReply;

// Builds a 38-field data reply with the code in field 0, a fixed value in field 1 and the name
// "Product <code>" in field 2, all other fields empty. The list lines expected below, such as
// "E0001\tProduct E0001", pair field 0 with field 2.
std::string productReply(const std::string &code) {
    std::vector<std::string> fields(38);
    fields[0] = code;
    fields[1] = "RBNMCPART5T0";
    fields[2] = "Product " + code;
    return cv::wire::dataReply(fields, false);
}

// Keeps the texts that begin with the given prefix, in the order they were sent. This lets a test
// compare the exact sequence of one verb's requests, or check that none were sent.
std::vector<std::string> startingWith(const std::vector<std::string> &texts, const std::string &verb) {
    std::vector<std::string> out;
    for (const auto &t : texts)
        if (t.starts_with(verb)) out.push_back(t);
    return out;
}

// Item texts in display order. An empty list gives an empty QStringList, which is what the
// comparisons expect when nothing is listed.
QStringList lines(const QListWidget *list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// W1234 holds E0001; a search finds E0001 and E0002; Z9999 is unknown.
ScriptedServer::Handler licenceServer() {
    // The verb checks run before the table fallbacks, so a new verb must be matched above the
    // "License" test. Any request that matches no verb is read as a table read: one naming the
    // "License" table gets the W1234/E0001 row, and every other table read gets the single
    // facility row.
    return [](const ScriptedServer::Request &r) -> ScriptedServer::Reply {
        // The search answers both codes whatever category is chosen, so only the dialog can leave
        // E0001 out of the matched list.
        if (r.text.starts_with("FPM")) return {cv::wire::dataReply({"E0001", "E0002"}, true)};
        if (r.text.starts_with("GPD")) {
            // Z9999 is checked before the E0002 choice. The refusal data expects this server error
            // shown as "ERR(036) " followed by its message.
            if (r.text.find("Z9999") != std::string::npos)
                return {"ERR,\"036\",\"The product code does not exist in the alternate product code data base.\""};
            return {productReply(r.text.find("E0002") != std::string::npos ? "E0002" : "E0001")};
        }
        // Adds and deletes are only acknowledged. The tests check what was sent, not what it
        // changed.
        if (r.text.starts_with("RAD") || r.text.starts_with("RDE")) return {"ACK"};
        if (r.text.find("\"License\"") != std::string::npos) return tableReply({{"W1234", "E0001"}}, r.text);
        return tableReply({{"W1234", "Riverside", "Town", "", "", "", ""}}, r.text);
    };
}

}  // namespace

// boxes_ collects the text of every message box through the uiServices hook, so the tests assert
// on messages without any dialog being shown.
class LicencesTest : public QObject {
    Q_OBJECT
    QStringList boxes_;

private slots:
    void initTestCase() {
        // gReplyTimeoutMs is a global, so this holds for every test in the case.
        gReplyTimeoutMs = cv::test::kGenerousWaitMs;  // the server here answers
        gClientDir = fromWire(CV_SOURCE_DIR "/client");
        // Every box is answered Ok, so any question a dialog asks goes ahead.
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons) {
            boxes_ << text;
            return BoxAnswer::kOk;
        };
        uiServices().closeSound = [] {};
    }
    void init() {
        // Clears the client context and the recorded boxes before each test, so a facility chosen
        // or a message raised in one test cannot show up in the next.
        resetClientContext();
        boxes_.clear();
    }

    // After facility 0 (W1234) is chosen, E0001 is licensed. The search answers E0001 and E0002,
    // yet only E0002 is matched. The delete then sends one RDE keyed by both FacWrldCode and
    // ProdCode, their values joined by "|".
    void aLicensedProductIsNeverOfferedAndDeletesByBothKeys() {
        ScriptedServer server;
        server.useFromClient();
        server.setHandler(licenceServer());
        TlicensedProducts dlg;
        dlg.FormActivate();
        dlg.chooseFacility(0);
        QCOMPARE(dlg.edtWorldCode->text(), QStringLiteral("W1234"));
        QCOMPARE(lines(dlg.lbLicensed), QStringList{QStringLiteral("E0001\tProduct E0001")});
        dlg.group->cbProductCategory->setCurrentIndex(1);
        dlg.btnSearchClick();
        // No box means neither the facility choice nor the search raised a refusal or an error.
        QCOMPARE(boxes_, QStringList());
        QCOMPARE(lines(dlg.lbMatched), QStringList{QStringLiteral("E0002\tProduct E0002")});

        // Selecting the licensed row gives the delete its target.
        dlg.lbLicensed->item(0)->setSelected(true);
        dlg.btnDeleteClick();
        QCOMPARE(startingWith(server.texts(), "RDE"),
                 std::vector<std::string>{"RDE,\"License\",\"FacWrldCode|ProdCode\",\"W1234|E0001\""});
    }

    // Each row gives whether a facility is chosen, which button is pressed, the code typed and the
    // box text expected.
    void refusalsAndAnUnknownCode_data() {
        QTest::addColumn<bool>("facility");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("box");
        QTest::newRow("unknown code") << true << "code" << "Z9999"
                                      << "ERR(036) The product code does not exist in the alternate product code "
                                         "data base.";
        QTest::newRow("code without facility") << false << "code" << "E0002" << "You must select a Facility first.";
        QTest::newRow("no code") << true << "code" << "" << "You must enter a Product Code.";
        QTest::newRow("matched without facility") << false << "matched" << "" << "You must select a Facility.";
        QTest::newRow("matched without selection") << true << "matched" << "" << "You must select a Product.";
        QTest::newRow("delete without facility") << false << "delete" << "" << "You must select a Facility first.";
    }
    // Each row builds a fresh dialog and presses one button. Exactly one box must follow, and no
    // RAD or RDE may reach the server, so a refusal never turns into an add or a delete.
    void refusalsAndAnUnknownCode() {
        QFETCH(bool, facility);
        QFETCH(QString, action);
        QFETCH(QString, code);
        QFETCH(QString, box);
        ScriptedServer server;
        server.useFromClient();
        server.setHandler(licenceServer());
        TlicensedProducts dlg;
        dlg.FormActivate();
        if (facility) dlg.chooseFacility(0);
        // Drops any box raised while the dialog was set up, so only the button's box is counted.
        boxes_.clear();
        dlg.edtProductCode->setText(code);
        if (action == QStringLiteral("code")) dlg.btnAddCodeClick();
        if (action == QStringLiteral("matched")) dlg.btnAddMatchedClick();
        if (action == QStringLiteral("delete")) dlg.btnDeleteClick();
        QCOMPARE(boxes_.size(), 1);
        // A box whose text ends with the expected text also passes, so the server error may carry
        // a prefix.
        QVERIFY2(boxes_[0].endsWith(box) || boxes_[0] == box, qPrintable(boxes_[0]));
        QVERIFY(startingWith(server.texts(), "RAD").empty());
        QVERIFY(startingWith(server.texts(), "RDE").empty());
    }
};

QTEST_MAIN(LicencesTest)
#include "licences_qt.moc"
