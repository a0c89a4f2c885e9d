// The label prompts and the N-code and test-message dialogs, headless; the
// N-code tables come from a scripted print server, so the exact requests
// can be compared.
#include <QtTest/QtTest>

#include <map>

#include "client/labels/core/special_test_messages.h"
#include "client/labels/register_label_dialogs.h"
#include "client/labels/uLabelPrompts.h"
#include "client/labels/uSpecialTestMessages.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "protocol/wire.h"
#include "testsupport/comma_locale.h"
#include "testsupport/operator_input.h"
#include "testsupport/scripted_server.h"
#include "testsupport/wait.h"

using namespace cv::client;
using namespace cv::client::test;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// "RGE" and "RNX" walk the named table in key order; "RCH" and "RAD" put
// their row in place of the row with its key, or add it.
ScriptedServer::Reply tables(std::map<std::string, Rows> &byName, const std::string &request) {
    // Handles one request against byName, the scripted server's tables: the request's first field
    // names the table and the first item of its third field is the row key. The server's handler
    // calls it with each request's text.
    cv::wire::RequestText r;
    // A request that does not parse gets an error reply.
    if (!cv::wire::parseRequestText(request, &r)) return {"ERR,\"700\",\"Malformed request\""};
    if (r.verb == "RCH" || r.verb == "RAD") {
        // operator[] creates a table on its first change, so an "RAD" to a table not yet named
        // still stores its row.
        Rows &rows = byName[r.fields[0]];
        const std::vector<std::string> row = cv::wire::splitEscapedList(r.fields[2]);
        // A row whose first item equals the new row's key is dropped before the new row is added,
        // so a key never appears twice. Example: "RCH" of "N0012|D|x|x" over the row
        // "N0012|D|old|old" leaves one N0012 row.
        std::erase_if(rows, [&](const std::vector<std::string> &x) { return x[0] == row[0]; });
        rows.push_back(row);
        // Rows compare item by item, first by key, so after sorting the reads below walk the table
        // in key order.
        std::sort(rows.begin(), rows.end());
        return {"ACK"};
    }
    auto it = byName.find(r.fields[0]);
    // A copy is taken and a table never named reads as empty, so any read from it ends with the
    // past-end error.
    const Rows rows = it == byName.end() ? Rows{} : it->second;
    const std::string key = cv::wire::splitEscapedList(r.fields[2])[0];
    size_t i = 0;
    while (i < rows.size() && rows[i][0] < key) ++i;
    if (r.verb == "RNX") ++i;
    if (i >= rows.size()) return {"ERR,\"211\",\"ISAM - Read past end of file\""};
    // The reply carries the row's item count as text, then "names", then the row itself.
    return {cv::wire::recordReply(std::to_string(rows[i].size()), "names", rows[i])};
}

// Runs fn once the next modal dialog is showing.
void whenModal(std::function<void(QWidget *)> fn) {
    // singleShot(0) makes fn run only once the event loop turns, which is inside the modal loop
    // the caller opens right after this call. Nothing checks whether qWaitFor succeeded, so after
    // a timeout fn gets whatever activeModalWidget returns then.
    QTimer::singleShot(0, [fn] {
        (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, cv::test::kGenerousWaitMs);
        fn(QApplication::activeModalWidget());
    });
}

}  // namespace

// Each test stands in for the message box service. The volume and donation-type prompts run on the
// label state, and the N-code dialogs read and write their tables through a ScriptedServer served
// by tables().
class LabelDialogsTest : public QObject {
    Q_OBJECT

private:
    // The text of every box requested since init(), in order.
    QStringList boxes_;
    // The answer each box returns; a data row can set it before the click that asks.
    BoxAnswer answer_ = BoxAnswer::kOk;

private slots:
    void initTestCase() {
        // No box is shown: its text is recorded and answer_ comes back at once, so a test reads
        // boxes_ to see which warnings came up.
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons) {
            boxes_ << text;
            return answer_;
        };
        uiServices().closeSound = [] {};
        gReplyTimeoutMs = cv::test::kGenerousWaitMs;  // the server here answers
    }
    void init() {
        boxes_.clear();
        // Reset before each data row, so a row never sees the boxes, answer or label state that
        // the row before it left.
        answer_ = BoxAnswer::kOk;
        resetClientContext();
    }

    // A refused value is told inside the prompt, in no box.
    void volumeBoundsRefuseTheHighBound_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("400 fails") << "400"
                                   << "The valid range is greater than or equal to 250 and less than 400.";
        QTest::newRow("250 passes") << "250" << "";
        QTest::newRow("399.99 passes") << "399.99" << "";
        QTest::newRow("empty passes") << "" << "";
    }
    void volumeBoundsRefuseTheHighBound() {
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        // Slots 11 to 14, from the index passed to askUnknownVolume, hold "A", the caption and the
        // bounds 250 and 400 that the expected label and refusal quote.
        TStringArray rec(38);
        rec[11] = u"A";
        rec[12] = u"Volume (mL)";
        rec[13] = u"250";
        rec[14] = u"400";
        bool labelled = false;
        QString shown;
        // Scheduled before the call because askUnknownVolume does not return until the prompt
        // closes.
        whenModal([&](QWidget *w) {
            auto *prompt = qobject_cast<TUnknownVolumePrompt *>(w);
            labelled = prompt->lblUnknownVolumePrompt->text() ==
                       QStringLiteral("Please enter the Volume (mL)\nA number from 250 to under 400.");
            prompt->edtUnknownVolume->setText(value);
            prompt->btnOK->click();
            // The refusal is read while the prompt is still open; if it stays empty, the value was
            // accepted. Example: 400 is refused because the high bound is excluded, while 250
            // passes because the low bound is included.
            if (prompt->lblVolumeError->isVisible()) shown = prompt->lblVolumeError->text();
            if (prompt->isVisible()) prompt->reject();  // refused: the close box
        });
        std::optional<std::u16string> got = askUnknownVolume(nullptr, rec, 11);
        QVERIFY(labelled);
        QVERIFY(boxes_.isEmpty());
        QCOMPARE(shown, refusal);
        // An accepted value comes back as typed, and the empty one comes back as an empty text.
        if (refusal.isEmpty()) QCOMPARE(QString::fromStdU16String(got.value()), value);
        else QVERIFY(!got.has_value());
    }

    // Under a decimal-comma locale the value and its bounds still read "."
    // as the point: 250 and 250.2 lie below 250.5.
    void volumeUnderACommaLocale_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("250") << "250" << false;
        QTest::newRow("250.2") << "250.2" << false;
        QTest::newRow("250,7") << "250,7" << false;
        QTest::newRow("250.5") << "250.5" << true;
        QTest::newRow("399.99") << "399.99" << true;
    }
    void volumeUnderACommaLocale() {
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        cv::test::CommaLocale comma;
        // The comparison with an empty text requires use() to report nothing before the prompt is
        // built.
        QCOMPARE(QString::fromStdString(comma.use()), QString());
        TStringArray rec(38);
        rec[11] = u"A";
        rec[12] = u"Volume (mL)";
        // The low bound 250.5 separates the rows: "250,7" would lie above it if "," were the
        // point, yet the row expects a refusal.
        rec[13] = u"250.5";
        rec[14] = u"400";
        QString shown;
        whenModal([&](QWidget *w) {
            auto *prompt = qobject_cast<TUnknownVolumePrompt *>(w);
            // Keys and click go through the operator-input helpers here, not setText and click()
            // as in the test above.
            typeInto(prompt->edtUnknownVolume, value);
            click(prompt->btnOK);
            if (prompt->lblVolumeError->isVisible()) shown = prompt->lblVolumeError->text();
            if (prompt->isVisible()) prompt->reject();  // refused: the close box
        });
        std::optional<std::u16string> got = askUnknownVolume(nullptr, rec, 11);
        QCOMPARE(got.has_value(), accepted);
        // The refusal quotes the bound as written, "250.5".
        QCOMPARE(shown, accepted ? QString() : QStringLiteral("The valid range is greater than or equal to 250.5 and less than 400."));
    }

    // The registered prompt works on the label: OK fills gUnknownVolume,
    // the close box leaves it empty.
    void registeredVolumePromptFillsTheLabel() {
        // Registration is what lets openDialog find "TUnknownVolumePrompt" by name.
        registerLabelDialogs();
        LabelState &label = clientContext().label;
        label.gProductRec[0][15] = u"B";
        label.gProductRec[0][16] = u"Weight";
        // Points the prompt at slots 15 and on of the first product record. The kind there is "B",
        // with no bounds set, and the prompt is expected to take "heavy".
        label.gUnknownVolumeField = 15;
        whenModal([](QWidget *w) {
            auto *prompt = qobject_cast<TUnknownVolumePrompt *>(w);
            prompt->edtUnknownVolume->setText(QStringLiteral("heavy"));
            prompt->btnOK->click();
        });
        openDialog(QStringLiteral("TUnknownVolumePrompt"), nullptr);
        QCOMPARE(QString::fromStdU16String(label.gUnknownVolume), QStringLiteral("heavy"));
        // Cleared so that the reject below has to leave it empty by itself, not merely keep the
        // first run's value.
        label.gUnknownVolume.clear();
        whenModal([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
        openDialog(QStringLiteral("TUnknownVolumePrompt"), nullptr);
        QVERIFY(label.gUnknownVolume.empty());
    }

    void intendedUseOffersTheOffsetsTypes() {
        SessionData &session = clientContext().session;
        // Each entry's third value is compared against gABOOffset: only "Directed" and "Directed
        // Only" carry "-1".
        session.gDonationTypes = {{u"Volunteer", u"V", u"0"},
                                  {u"Directed", u"D", u"-1"},
                                  {u"Designated", u"X", u"1"},
                                  {u"Directed Only", u"2", u"-1"}};
        LabelState &label = clientContext().label;
        label.gABOOffset = u"-1";
        label.gDonationType = u"Directed Only";
        {
            TDonationTypePrompt prompt(nullptr);
            QCOMPARE(prompt.cbIntendedUse->count(), 2);
            // The first matching type is expected to show even though gDonationType names the
            // second.
            QCOMPARE(prompt.cbIntendedUse->currentText(), QStringLiteral("Directed"));
            QCOMPARE(prompt.cbIntendedUse->itemText(1), QStringLiteral("Directed Only"));
        }
        // Closed with the close box: nothing changes.
        QCOMPARE(QString::fromStdU16String(label.gABOOffset), QStringLiteral("-1"));
        TDonationTypePrompt prompt(nullptr);
        prompt.cbIntendedUse->setCurrentIndex(0);
        prompt.btnOKClick();
        QCOMPARE(QString::fromStdU16String(label.gDonationType), QStringLiteral("Directed"));
        // OK stores the chosen name and empties gABOOffset.
        QVERIFY(label.gABOOffset.empty());
        TDonationTypePrompt typed(nullptr);
        // A typed name that matches no type stores an empty gDonationType.
        typed.cbIntendedUse->setEditText(QStringLiteral("Something else"));
        typed.btnOKClick();
        QVERIFY(label.gDonationType.empty());
    }

    // "Update" stores the text as typed and cleaned: a change when the
    // code has a row, an addition when not; a double quote sends nothing.
    void nCodeEditUpdate_data() {
        QTest::addColumn<bool>("rowPresent");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("change") << true << "|A||B|"
                                << R"(RCH,"SpcTst","NCode|User_Desc|Label_Text_Short|Label_Text_Long","N0012|D|\|A\|\|B\||A\|B")";
        QTest::newRow("add") << false << "CMV NEG"
                             << R"(RAD,"SpcTst","NCode|User_Desc|Label_Text_Short|Label_Text_Long","N0012|D|CMV NEG|CMV NEG")";
        QTest::newRow("quote") << true << "say \"x\"" << "";
    }
    void nCodeEditUpdate() {
        QFETCH(bool, rowPresent);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        ScriptedServer server;
        // Routes the client's requests to this scripted server for the life of the test.
        server.useFromClient();
        std::map<std::string, Rows> byName{{"NCodes", {{"N0001", "CMV", ""}, {"N0012", "D", ""}}}};
        // Whether SpcTst already holds N0012 decides between "RCH" and "RAD".
        byName["SpcTst"] = rowPresent ? Rows{{"N0012", "D", "old", "old"}} : Rows{};
        server.setHandler([&byName](const ScriptedServer::Request &q) { return tables(byName, q.text); });
        clientContext().label.gNCode = u"N0012";
        TNCodeEdit dlg(nullptr);
        dlg.show();
        QCOMPARE(dlg.edtNCode->text(), QStringLiteral("N0012"));
        QCOMPARE(dlg.edtDescription->text(), QStringLiteral("D"));
        QCOMPARE(dlg.memoLongText->text(), rowPresent ? QStringLiteral("old") : QString());
        // Counted before Update, so the quote row shows that no request of any kind went out.
        const size_t before = server.texts().size();
        dlg.memoLongText->setText(typed);
        dlg.btnUpdateClick();
        std::vector<std::string> changes;
        for (const auto &t : server.texts())
            if (t.rfind("RCH", 0) == 0 || t.rfind("RAD", 0) == 0) changes.push_back(t);
        if (sent.isEmpty()) {
            QCOMPARE(boxes_, QStringList{QStringLiteral("The double quote (\") is a reserved character and is not permitted.")});
            QCOMPARE(server.texts().size(), before);
            return;
        }
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        // In "change", the short text carries the typed "|A||B|" with each "|" escaped, while the
        // long text is cleaned to "A|B".
        QCOMPARE(changes, std::vector<std::string>{sent.toStdString()});
        QCOMPARE(dlg.memoLongText->text(), QString::fromStdU16String(cleanTestMessage(typed.toStdU16String())));
    }

    // A failed read after the change leaves the rows shown.
    void nCodeEditKeepsRowsWhenTheReReadFails() {
        ScriptedServer server;
        server.useFromClient();
        // SpcTst exists but is empty, so Update sends an "RAD" that still succeeds while reads
        // fail.
        std::map<std::string, Rows> byName{{"NCodes", {{"N0001", "CMV", ""}}}, {"SpcTst", {}}};
        bool failReads = false;
        server.setHandler([&](const ScriptedServer::Request &q) {
            if (failReads && q.text.rfind("RGE", 0) == 0) return ScriptedServer::Reply{"ERR,\"160\",\"Table locked\""};
            return tables(byName, q.text);
        });
        TNCodeEdit dlg(nullptr);
        dlg.show();
        // Set after show() so the dialog's first reads fill the grid; only the re-read after the
        // change meets "Table locked".
        failReads = true;
        dlg.memoLongText->setText(QStringLiteral("text"));
        dlg.btnUpdateClick();
        QCOMPARE(boxes_.size(), 1);
        QVERIFY(boxes_[0].contains(QStringLiteral("Table locked")));
        QCOMPARE(dlg.sgNCodes->item(0, 0)->text(), QStringLiteral("N0001"));
    }

    void pickerStoresTheCodeOrAsksAboutAMissingText_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("barCode");
        QTest::addColumn<int>("answer");  // to the missing-text warning
        QTest::addColumn<QString>("testCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closed");
        QTest::newRow("with text") << 0 << true << int(BoxAnswer::kOk) << "&(N0001" << "CMV NEG" << true;
        QTest::newRow("no bar code") << 0 << false << int(BoxAnswer::kOk) << "" << "CMV NEG" << true;
        QTest::newRow("no text, OK") << 1 << true << int(BoxAnswer::kOk) << "&(N0012" << "" << true;
        QTest::newRow("no text, Cancel") << 1 << true << int(BoxAnswer::kCancel) << "kept" << "kept" << false;
        QTest::newRow("nothing selected") << -1 << true << int(BoxAnswer::kOk) << "kept" << "kept" << false;
    }
    void pickerStoresTheCodeOrAsksAboutAMissingText() {
        QFETCH(int, row);
        QFETCH(bool, barCode);
        QFETCH(int, answer);
        QFETCH(QString, testCode);
        QFETCH(QString, message);
        QFETCH(bool, closed);
        ScriptedServer server;
        server.useFromClient();
        // N0012 has no SpcTst row, so choosing row 1 brings up the missing-text warning.
        std::map<std::string, Rows> byName{{"NCodes", {{"N0001", "CMV", ""}, {"N0012", "HbS", ""}}},
                                           {"SpcTst", {{"N0001", "CMV", "CMV NEG", "CMV NEG"}}}};
        server.setHandler([&byName](const ScriptedServer::Request &q) { return tables(byName, q.text); });
        LabelState &label = clientContext().label;
        label.gTestCode = u"kept";
        label.gTestMessage = u"kept";
        TSpecialTestNCodes dlg(nullptr);
        dlg.show();
        // Cleared because the dialog may select a row of its own on show, as
        // pickerSelectsTheLabelsCode expects.
        dlg.sgNCodes->clearSelection();
        if (row >= 0) dlg.sgNCodes->selectRow(row);
        dlg.chkBxBarCode->setChecked(barCode);
        // Set before OK, so the missing-text warning gets this row's answer: Cancel keeps "kept"
        // in both values and the dialog stays open.
        answer_ = BoxAnswer(answer);
        dlg.btnOKClick();
        QCOMPARE(QString::fromStdU16String(label.gTestCode), testCode);
        QCOMPARE(QString::fromStdU16String(label.gTestMessage), message);
        QCOMPARE(dlg.result() == QDialog::Accepted, closed);
        // Every row that closes the dialog sets the test type to "10".
        if (closed) QCOMPARE(QString::fromStdU16String(label.gTestType), QStringLiteral("10"));
        if (row == 1) QVERIFY(boxes_.value(0).contains(QStringLiteral("witout a test message")));
        if (row < 0) QCOMPARE(boxes_, QStringList{QStringLiteral("You have not selected a test code.")});
    }

    void pickerSelectsTheLabelsCode() {
        ScriptedServer server;
        server.useFromClient();
        std::map<std::string, Rows> byName{{"NCodes", {{"N0001", "CMV", ""}, {"N0012", "HbS", ""}}},
                                           {"SpcTst", {{"N0012", "HbS", "HbS NEG", "HbS NEG"}}}};
        server.setHandler([&byName](const ScriptedServer::Request &q) { return tables(byName, q.text); });
        LabelState &label = clientContext().label;
        label.gTestMessage = u"HbS NEG";
        {
            TSpecialTestNCodes dlg(nullptr);
            dlg.show();
            // With no test code set, the row whose SpcTst text equals gTestMessage is selected and
            // the bar code stays unchecked.
            QCOMPARE(dlg.sgNCodes->currentRow(), 1);
            QVERIFY(!dlg.chkBxBarCode->isChecked());
        }
        label.gTestCode = u"&(N0001";
        TSpecialTestNCodes dlg(nullptr);
        dlg.show();
        // gTestMessage still names N0012's text, but "&(N0001" is expected to select row 0 and
        // check the bar code.
        QCOMPARE(dlg.sgNCodes->currentRow(), 0);
        QVERIFY(dlg.chkBxBarCode->isChecked());
        // Right 26 denied: no "Edit".
        gMenuSet = std::u16string(127, u'0');
        // 127 slots of '0' with a '1' at index 25, which the comment above reads as right 26
        // denied.
        gMenuSet[25] = u'1';
        TSpecialTestNCodes denied(nullptr);
        QVERIFY(denied.btnEdit->isHidden());
        // Cleared so the tests after this one run without the denied right.
        gMenuSet.clear();
    }

    void testMessageEditsTheScannedTestsText() {
        LabelState &label = clientContext().label;
        label.gTestCode = u"&{010207080000000000";
        label.gTestMessage = u"HLA typed";
        {
            TTestMessage dlg(nullptr);
            QCOMPARE(dlg.edtTestMessage->text(), QStringLiteral("HLA typed"));
            QCOMPARE(dlg.lblCharCount->text(), QStringLiteral("Message Length: 9/72"));
            // The "&{" test code sets type "14" when the dialog is built; the count is 9 of 72 for
            // the 9 characters of "HLA typed".
            QCOMPARE(QString::fromStdU16String(label.gTestType), QStringLiteral("14"));
            dlg.edtTestMessage->setText(QStringLiteral("with \"quote\""));
            dlg.btnOKClick();
            QCOMPARE(boxes_.size(), 1);
            // A quoted message brings one box and leaves the stored message unchanged.
            QCOMPARE(QString::fromStdU16String(label.gTestMessage), QStringLiteral("HLA typed"));
            dlg.edtTestMessage->setText(QStringLiteral("A2 B7"));
            dlg.btnOKClick();
            QCOMPARE(QString::fromStdU16String(label.gTestMessage), QStringLiteral("A2 B7"));
        }
        TTestMessage dlg(nullptr);
        dlg.btnCancelClick();
        // Cancel on a fresh dialog empties the stored message.
        QVERIFY(label.gTestMessage.empty());
    }

    void freeMessageIsCleanedAndCounted() {
        LabelState &label = clientContext().label;
        TSpecialTestGen dlg(nullptr);
        dlg.memoTestMessage->setPlainText(QString(310, QLatin1Char('x')));
        // The 310 characters typed are cut to 300, as the count shows.
        QCOMPARE(dlg.lblCharCount->text(), QStringLiteral("Message Length: 300/300"));
        dlg.memoTestMessage->setPlainText(QStringLiteral("|a||b|"));
        dlg.btnOKClick();
        // Cleaning drops the leading and trailing "|" and folds "||" into one.
        QCOMPARE(QString::fromStdU16String(label.gTestMessage), QStringLiteral("a|b"));
        QCOMPARE(QString::fromStdU16String(label.gTestType), QStringLiteral("gen"));
    }
};

// Builds the application and runs each slot; a test with a _data function runs once per row, and
// init() runs before each run.
QTEST_MAIN(LabelDialogsTest)
#include "label_dialogs_qt.moc"
