// The product finder, the pick list and its maintenance headless: against
// a real print server on the demo data, and against a scripted one where
// the exact requests matter.
#include <QtTest/QtTest>

#include <unistd.h>

#include <deque>
#include <filesystem>

#include "client/admin/core/pick_list.h"
#include "client/admin/register_admin_dialogs.h"
#include "client/admin/tests/table_reply.h"
#include "client/admin/uEditSelvix.h"
#include "client/admin/uProductLookUp.h"
#include "client/admin/uProductLookUpEdit.h"
#include "client/admin/uSelvix.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "protocol/wire.h"
#include "testsupport/demo_site.h"
#include "testsupport/scripted_server.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::client::test::ScriptedServer;

namespace {

// Copies the UTF-16 text into a QString so that the client's std::u16string fields can be compared
// with QCOMPARE against Qt literals.
QString q(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)); }

// Collects the visible text of every row of a list widget, top to bottom. The dialogs show product
// rows as code, a tab, then description.
QStringList lines(const QListWidget *list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// If the text is not among the combo's items, the failure is recorded and this helper returns
// without changing the current index. The caller then goes on with whatever was selected before.
void choose(QComboBox *box, const QString &text) {
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
}

// Selects every row whose first cell has exactly this text. Rows without an item in column 0 are
// skipped, and the selection is left alone when nothing matches.
void selectFacility(TProductLookUp &dlg, const QString &world) {
    for (int r = 0; r < dlg.sgFacility->rowCount(); ++r)
        if (dlg.sgFacility->item(r, 0) && dlg.sgFacility->item(r, 0)->text() == world) dlg.sgFacility->selectRow(r);
}

// A product record as "GPD" answers it.
std::string productReply(const std::string &code, const std::string &key, const std::string &description) {
    // Builds a record of 38 fields in which only code, key and description are set. Every other
    // field stays an empty string.
    std::vector<std::string> fields(38);
    fields[0] = code;
    fields[1] = key;
    fields[2] = description;
    return cv::wire::dataReply(fields, false);
}

using cv::client::test::tableReply;

// Builds n pick-list rows of item number, description and code. The item number is zero-padded to
// three digits, and the code is "E" plus that number plus "0". For example, i = 7 gives {"007",
// "Product 7", "E0070"}, and i = 99 gives {"099", "Product 99", "E0990"}.
std::vector<std::vector<std::string>> pickRows(int n) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < n; ++i) {
        char item[16];
        std::snprintf(item, sizeof item, "%03d", i);
        rows.push_back({item, "Product " + std::to_string(i), "E" + std::string(item + 0) + "0"});
    }
    return rows;
}

// Keeps the request texts that begin with any of the verbs, in the order the server received them.
// A text matching two verbs would be kept twice. The verb sets passed in this file never share a
// prefix, so that cannot happen here.
std::vector<std::string> startingWith(const std::vector<std::string> &texts, std::initializer_list<const char *> verbs) {
    std::vector<std::string> out;
    for (const auto &t : texts)
        for (const char *v : verbs)
            if (t.starts_with(v)) out.push_back(t);
    return out;
}

}  // namespace

// Runs each dialog headless. Either the demo site serves the requests, or a ScriptedServer
// declared inside a test takes over the client for that test's lifetime. Every message box goes
// through the hook installed in initTestCase, so the tests can check its text and script Yes/No
// answers.
class ProductsTest : public QObject {
    Q_OBJECT

private:
    // Started once for the whole run in initTestCase and stopped in cleanupTestCase. init points
    // the client back at it before every test.
    cv::test::DemoSite site_;
    // Every message box text shown, in order. It is cleared by init, and by the tests themselves
    // between phases.
    QStringList boxes_;
    std::deque<BoxAnswer> answers_;  // the operator's answers to questions, in turn

    // Fills the session's three lookup tables through the client's own table request. It is called
    // from init after the login has been acknowledged.
    void loadSessionTables() {
        SessionData &s = clientContext().session;
        s.gQnTable = GetTableRows(u"QnTable", {u"QnCode"}, {u"00"}, {0});
        s.gSnTable = GetTableRows(u"SnTable", {u"SnCode"}, {u"00"}, {0});
        s.gSSTable = GetTableRows(u"SSTable", {u"AnCode"}, {u"00"}, {0});
    }

    // The finder's "OK" on code, or the pick list's "Select" on its line.
    void chooseInFinder(const QString &code) {
        // Runs the finder as the operator would. It opens the finder, fetches the typed code,
        // presses OK and requires the dialog to be accepted. Any caution question goes to the box
        // hook and takes the next queued answer.
        TProductLookUp dlg;
        dlg.FormActivate();
        dlg.group->edtProductCode->setText(code);
        dlg.fetchByCode(false, true);
        dlg.btnOKClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    void chooseInPickList(int line) {
        // Same for the pick list: it selects the given row, presses Select and requires
        // acceptance.
        TSelvix dlg;
        dlg.FormActivate();
        dlg.lbSelvixList->item(line)->setSelected(true);
        dlg.btnSelectClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

private slots:
    // The site is started under the name "products". Its other arguments are passed as given.
    void initTestCase() {
        QVERIFY(site_.start("products", "", false));
        gClientDir = fromWire(CV_SOURCE_DIR "/client");
        // Gives every menu-right position the character '0'. The empty-pick-list test shows that
        // position 9 at '0' allows maintenance and '1' denies it.
        gMenuSet = std::u16string(127, u'0');
        gReplyTimeoutMs = cv::test::kGenerousWaitMs;  // the server here answers
        // Yes/No questions take the oldest queued answer, and No once the queue is empty. Every
        // other kind of box is answered OK. Each text is recorded before answering.
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons buttons) {
            boxes_ << text;
            if (buttons != BoxButtons::kYesNo) return BoxAnswer::kOk;
            if (answers_.empty()) return BoxAnswer::kNo;
            BoxAnswer a = answers_.front();
            answers_.pop_front();
            return a;
        };
        // Silences the close sound. The typing test swaps in a counter and puts this back.
        uiServices().closeSound = [] {};
    }
    void cleanupTestCase() { site_.stop(); }

    // Each test starts from a fresh client context with an empty box log and no queued answers. It
    // is logged in as the demo administrator, so a test never sees another test's label state. The
    // first field of the login reply must be ACK.
    void init() {
        resetClientContext();
        boxes_.clear();
        answers_.clear();
        site_.pointClient();
        QCOMPARE(q(LogInUser(u"ADMIN", u"Demo2025")[0]), QStringLiteral("ACK"));
        loadSessionTables();
    }

    // After registration, an opener must exist for each of the four dialog class names.
    void theDialogsOpenByClassName() {
        registerAdminDialogs();
        for (const char *name : {"TProductLookUp", "TProductLookUpEdit", "TSelvix", "TEditSelvix"})
            QVERIFY2(hasOpener(QString::fromLatin1(name)), name);
    }

    // Four cases: finder or pick list, each with a Yes and a No answer to the caution question.
    // Each case expects a statement and, for Yes, the question code "Q1".
    void answersSelectTheStatements_data() {
        QTest::addColumn<bool>("pickList");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("stmt");
        QTest::addColumn<QString>("quest");
        QTest::newRow("finder, yes") << false << true << cv::test::kDemoCautionStatementOnYes << "Q1";
        QTest::newRow("finder, no") << false << false << cv::test::kDemoCautionStatement << "";
        QTest::newRow("pick list, yes") << true << true << cv::test::kDemoCautionStatementOnYes << "Q1";
        QTest::newRow("pick list, no") << true << false << cv::test::kDemoCautionStatement << "";
    }
    void answersSelectTheStatements() {
        QFETCH(bool, pickList);
        QFETCH(bool, yes);
        QFETCH(QString, stmt);
        QFETCH(QString, quest);
        LabelState &label = clientContext().label;
        // Seeded with old text so the later check proves that choosing a product clears it.
        label.gOtherStmtText = u"left from before";
        // Exactly one answer is queued, for the one caution question E0001 raises.
        answers_ = {yes ? BoxAnswer::kYes : BoxAnswer::kNo};
        // E0001 (caution "A3") is the pick list's first line.
        if (pickList) {
            chooseInPickList(0);
            QCOMPARE(q(label.gSelvixProductCode), QStringLiteral("E0001"));
        } else {
            chooseInFinder(QStringLiteral("E0001"));
        }
        // Exactly one box must appear: the caution question. No other message may come up.
        QCOMPARE(boxes_, QStringList{QString::fromLatin1(cv::test::kDemoCautionQuestion)});
        QCOMPARE(q(label.gProductCode), QStringLiteral("E0001"));
        QCOMPARE(q(label.gStmtText), stmt);
        QCOMPARE(q(label.gAffQuestCode), quest);
        QCOMPARE(q(label.gOtherStmtText), QString());

        // A product without caution code leaves none of them behind.
        boxes_.clear();
        // The second choice runs on the same label state, so it also proves that the first
        // product's statement fields are cleared, not just left unset.
        if (pickList) {
            chooseInPickList(1);  // E0007
        } else {
            chooseInFinder(QStringLiteral("E0010"));
            // Only the finder path checks the test message of E0010.
            QCOMPARE(q(label.gProdTestMessage), QStringLiteral("Hemoglobin S negative"));
        }
        QCOMPARE(boxes_, QStringList());
        QCOMPARE(q(label.gStmtText), QString());
        QCOMPARE(q(label.gOtherStmtText), QString());
        QCOMPARE(q(label.gAffQuestCode), QString());
        // The full product record's first field holds the code of the product chosen last.
        QCOMPARE(q(label.gProductRec[0][0]), pickList ? QStringLiteral("E0007") : QStringLiteral("E0010"));
    }

    // The finder shows the product's search attributes, which say what its
    // label says: E0004 prints "In 0.9% Sodium Chloride" and "Store at 1 to
    // 6 C", so no additive solution and refrigerated.
    void finderOpensOnTheCurrentProduct() {
        // Preset before FormActivate, so the finder opens already listing this product.
        clientContext().label.gProductCode = u"E0004";
        TProductLookUp dlg;
        dlg.FormActivate();
        QCOMPARE(lines(dlg.lbProducts), QStringList{QStringLiteral("E0004\tWashed Red Blood Cells")});
        const std::pair<QComboBox *, const char *> shown[] = {
            {dlg.group->cbProductCategory, "Red Blood Cells"},
            {dlg.group->cbProductModifier, "Washed"},
            {dlg.group->cbAnticoagulant, "CPD"},
            {dlg.group->cbAdditiveSolution, "None"},
            {dlg.group->cbStorageTemperature, "Refrigerated (1-6 C)"},
            {dlg.group->cbDrawVolume, "500 mL"},
            {dlg.group->cbIntendedUse, "Transfusion"},
        };
        for (const auto &[box, text] : shown) QCOMPARE(box->currentText(), QString::fromLatin1(text));
        QVERIFY(!dlg.group->cbIrradiated->isChecked());
        // The result rows carry the product's extra attributes as one "|"-joined text in the
        // kProdAddAttributes column.
        const TStringArray2D rows = dlg.resultRows();
        QCOMPARE(rows.size(), size_t(1));
        QVERIFY2(q(rows[0][kProdAddAttributes]).contains(QStringLiteral("In 0.9% Sodium Chloride|Store at 1 to 6 C")),
                 qPrintable(q(rows[0][kProdAddAttributes])));
    }

    // The window is shown and activated so that real key events reach the code edit.
    void typingACodeFetchesItWhenTheEditIsFull() {
        int sounds = 0;
        uiServices().closeSound = [&sounds] { ++sounds; };
        TProductLookUp dlg;
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg, cv::test::kGenerousWaitMs));
        dlg.group->edtProductCode->setFocus();
        // A digit first and a sign are removed; letters come out upper case.
        QTest::keyClicks(dlg.group->edtProductCode, QStringLiteral("9e-0004"));
        // The counting lambda captures the local counter by reference. It is replaced before any
        // comparison, because a failing QCOMPARE returns from this function and would leave the
        // hook pointing at a dead variable.
        uiServices().closeSound = [] {};
        QCOMPARE(sounds, 2);
        QCOMPARE(dlg.group->edtProductCode->text(), QStringLiteral("E0004"));
        QVERIFY(dlg.lbProducts->hasFocus());
        QCOMPARE(lines(dlg.lbProducts), QStringList{QStringLiteral("E0004\tWashed Red Blood Cells")});
        QCOMPARE(boxes_, QStringList());
        // Closes the shown dialog so it does not stay open into the next test.
        dlg.reject();
    }

    void plainSearchNeedsACategoryAndAChoice() {
        TProductLookUp dlg;
        dlg.FormActivate();
        // With no category chosen, the search stops with a message and lists nothing.
        dlg.btnSearchClick();
        QCOMPARE(boxes_, QStringList{QStringLiteral("Please select a product category before searching.")});
        QCOMPARE(dlg.lbProducts->count(), 0);

        boxes_.clear();
        choose(dlg.group->cbProductCategory, QStringLiteral("Red Blood Cells"));
        dlg.btnSearchClick();
        // The failure message joins the listed rows with "|" so they can be read.
        QVERIFY2(dlg.lbProducts->count() >= 2, qPrintable(lines(dlg.lbProducts).join('|')));
        QVERIFY(lines(dlg.lbProducts).contains(QStringLiteral("E0001\tRED BLOOD CELLS for further manufacturing")));
        // Rows are listed but none is selected, so OK refuses, the dialog stays unaccepted and no
        // product code is set.
        dlg.btnOKClick();
        QCOMPARE(boxes_, QStringList{QStringLiteral("You must select a product.")});
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(clientContext().label.gProductCode.empty());
    }

    // Every request to the scripted server gets an empty table. The request count is read after
    // FormActivate, so only requests caused by the search itself would change it.
    void firstCategoryMakesNoRequest() {
        ScriptedServer server;
        server.useFromClient();
        server.setHandler([](const ScriptedServer::Request &r) { return tableReply({}, r.text); });
        TProductLookUp dlg;
        dlg.FormActivate();
        const size_t before = server.texts().size();
        dlg.btnSearchClick();
        QCOMPARE(boxes_, QStringList{QStringLiteral("Please select a product category before searching.")});
        QCOMPARE(server.texts().size(), before);
    }

    // The facility W0001 has licensed products. The key column is column 1 of the result rows.
    void licensedFilterComparesPartByPart() {
        TProductLookUp dlg;
        dlg.FormActivate();
        choose(dlg.group->cbProductCategory, QStringLiteral("Red Blood Cells"));
        choose(dlg.group->cbProductModifier, QStringLiteral("None"));
        choose(dlg.group->cbIntendedUse, QStringLiteral("Transfusion"));
        selectFacility(dlg, QStringLiteral("W0001"));
        dlg.cbLicProdFilter->setChecked(true);
        dlg.btnSearchClick();
        QStringList keys;
        for (const auto &row : dlg.resultRows()) keys << q(row[1]);
        // Kept whatever the letter case; washed and irradiated dropped.
        QCOMPARE(keys, (QStringList{QStringLiteral("RBNMCPARF5T0"), QStringLiteral("rbnmcparf5t0")}));
        QCOMPARE(boxes_, QStringList());

        // The filter is still checked, now for a facility with no licensed products.
        selectFacility(dlg, QStringLiteral("W0002"));
        dlg.btnSearchClick();
        QCOMPARE(boxes_, QStringList{QStringLiteral("No licensed products exist for the selected facility.")});
        QCOMPARE(dlg.lbProducts->count(), 0);
    }

    // The scripted search finds one code, but fetching its record fails. The error line
    // ERR,"036","Product not found" is listed as "ERR(036) Product not found", and choosing that
    // line must not set a product.
    void anErrorLineIsNoProduct() {
        ScriptedServer server;
        server.useFromClient();
        server.setHandler([](const ScriptedServer::Request &r) -> ScriptedServer::Reply {
            if (r.text.starts_with("FPM")) return {cv::wire::dataReply({"E0001"}, true)};
            if (r.text.starts_with("GPD")) return {"ERR,\"036\",\"Product not found\""};
            return tableReply({}, r.text);
        });
        TProductLookUp dlg;
        dlg.FormActivate();
        choose(dlg.group->cbProductCategory, QStringLiteral("Red Blood Cells"));
        dlg.btnSearchClick();
        QCOMPARE(lines(dlg.lbProducts), QStringList{QStringLiteral("ERR(036) Product not found")});
        dlg.lbProducts->item(0)->setSelected(true);
        dlg.btnOKClick();
        QCOMPARE(boxes_, QStringList{QStringLiteral("You must select a product.")});
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(clientContext().label.gProductCode.empty());
        QVERIFY(clientContext().label.gProductRec[0][0].empty());
    }

    // Unlike the finder, the edit variant hands the code back in gFoundProductCode and leaves
    // gProductCode empty.
    void lookUpEditHandsBackTheCode() {
        TProductLookUpEdit dlg;
        dlg.FormActivate();
        dlg.group->edtProductCode->setText(QStringLiteral("E0008"));
        dlg.fetchByCode(false, true);
        dlg.btnOKClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(q(clientContext().label.gFoundProductCode), QStringLiteral("E0008"));
        QVERIFY(clientContext().label.gProductCode.empty());
    }

    // The pick list holds one row, stored as item number, description and code, and shown as code,
    // tab, description. Its fetch always fails.
    void selectAfterAFailedFetchStaysOpen() {
        ScriptedServer server;
        server.useFromClient();
        server.setHandler([](const ScriptedServer::Request &r) -> ScriptedServer::Reply {
            if (r.text.starts_with("GPD")) return {"ERR,\"036\",\"Product not found\""};
            return tableReply({{"000", "Gone", "E0099"}}, r.text);
        });
        TSelvix dlg;
        dlg.FormActivate();
        QCOMPARE(lines(dlg.lbSelvixList), QStringList{QStringLiteral("E0099\tGone")});
        // With nothing selected, Select falls back to the only line. It fetches that line, shows
        // the fetch error as a box and leaves the dialog open and unaccepted.
        dlg.btnSelectClick();  // the only line, nothing selected
        QCOMPARE(boxes_, QStringList{QStringLiteral("ERR(036) Product not found")});
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(clientContext().label.gSelvixProductCode.empty());
        QVERIFY(clientContext().label.gProductCode.empty());
    }

    // The value put at menu-right position 9 and the boxes expected. '0' asks whether to open
    // maintenance; '1' asks nothing.
    void emptyPickListOffersMaintenanceByRight_data() {
        QTest::addColumn<QChar>("right10");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("allowed") << QChar(u'0')
                                 << QStringList{QStringLiteral("The Selvix list does not contain any entries. Would "
                                                               "you like to open up the Selvix Maintenance screen?")};
        QTest::newRow("denied") << QChar(u'1') << QStringList();
    }
    void emptyPickListOffersMaintenanceByRight() {
        QFETCH(QChar, right10);
        QFETCH(QStringList, asked);
        ScriptedServer server;
        server.useFromClient();
        server.setHandler([](const ScriptedServer::Request &r) { return tableReply({}, r.text); });
        // Set only around FormActivate and put back right after. In this file only initTestCase
        // sets gMenuSet, so the change would otherwise carry into later tests.
        gMenuSet[9] = right10.unicode();
        TSelvix dlg;
        dlg.FormActivate();
        gMenuSet[9] = u'0';
        // The question, when asked, is answered No by the hook because no answer is queued.
        QCOMPARE(boxes_, asked);  // answered No
        QCOMPARE(dlg.lbSelvixList->count(), 0);
        // The edit-list button is hidden exactly when the right is denied.
        QCOMPARE(dlg.btnEditList->isHidden(), right10 == u'1');
    }

    // The stored list already holds 100 rows. The scripted search finds E5000, and its fetch
    // returns a record.
    void pickListHoldsAtMostAHundred() {
        ScriptedServer server;
        server.useFromClient();
        const auto rows = pickRows(100);
        server.setHandler([rows](const ScriptedServer::Request &r) -> ScriptedServer::Reply {
            if (r.text.starts_with("FPM")) return {cv::wire::dataReply({"E5000"}, true)};
            if (r.text.starts_with("GPD")) return {productReply("E5000", "RBNMCPART5T0", "Extra")};
            return tableReply(rows, r.text);
        });
        TEditSelvix dlg;
        dlg.FormActivate();
        QCOMPARE(dlg.lbSelvixList->count(), 100);
        dlg.edtProductCode->setText(QStringLiteral("E5000"));
        dlg.btnAddClick();
        // The limit is checked before any fetch, so no record request was sent.
        QCOMPARE(boxes_, QStringList{QStringLiteral("The Selvix List can not be longer than 100 products.")});
        QVERIFY(startingWith(server.texts(), {"GPD"}).empty());

        boxes_.clear();
        dlg.btnSearchClick();
        QCOMPARE(lines(dlg.lbSearchedProducts), QStringList{QStringLiteral("E5000\tExtra")});
        dlg.lbSearchedProducts->item(0)->setSelected(true);
        // Moving a searched product in is refused the same way. Both lists keep their rows and the
        // selection stays, so the searched-list counter reads selected/total = 1/1.
        dlg.SpeedButton1Click();
        QCOMPARE(boxes_, QStringList{QStringLiteral("The Selvix List can not be longer than 100 products.")});
        QCOMPARE(dlg.lbSelvixList->count(), 100);
        QCOMPARE(dlg.lbSearchedProducts->count(), 1);
        QCOMPARE(dlg.lblCounterSelected->text(), QStringLiteral("1/1"));
    }

    // Works on the demo site's stored list. The test restores it at the end, because other tests
    // expect its order.
    void maintenanceBuildsAndOrdersTheList() {
        TEditSelvix dlg;
        dlg.FormActivate();
        QCOMPARE(lines(dlg.lbSelvixList),
                 (QStringList{QStringLiteral("E0001\tRED BLOOD CELLS for further manufacturing"),
                              QStringLiteral("E0007\tApheresis Platelets"), QStringLiteral("E0008\tFresh Frozen Plasma")}));
        // A code on the list: nothing happens.
        dlg.edtProductCode->setText(QStringLiteral("E0007"));
        // A code already on the list is ignored silently, with no box and no duplicate.
        dlg.btnAddClick();
        QCOMPARE(dlg.lbSelvixList->count(), 3);
        QCOMPARE(boxes_, QStringList());

        // B and C up: B, C, A, still selected, numbered from "000".
        dlg.lbSelvixList->item(1)->setSelected(true);
        dlg.lbSelvixList->item(2)->setSelected(true);
        // Rows B and C are selected with A above them. Moving them up one gives B, C, A. The item
        // numbers are rewritten from "000" in list order, the selection follows the moved rows,
        // and the counter reads 2 selected of 3.
        dlg.SpeedButton3Click();
        QStringList order;
        for (const auto &row : dlg.pickList().rows()) order << q(row[kPickItemNo] + u":" + row[kPickCode]);
        QCOMPARE(order, (QStringList{QStringLiteral("000:E0007"), QStringLiteral("001:E0008"), QStringLiteral("002:E0001")}));
        QVERIFY(dlg.lbSelvixList->item(0)->isSelected() && dlg.lbSelvixList->item(1)->isSelected());
        QVERIFY(!dlg.lbSelvixList->item(2)->isSelected());
        QCOMPARE(dlg.lblCounterSelvixList->text(), QStringLiteral("2/3"));

        // Searching red cells offers those not on the list; one goes in.
        choose(dlg.group->cbProductCategory, QStringLiteral("Red Blood Cells"));
        dlg.btnSearchClick();
        // The search offers red-cell products that are not yet on the list. E0002 is offered;
        // E0001, already listed, is not.
        QVERIFY(!lines(dlg.lbSearchedProducts).filter(QStringLiteral("E0002")).isEmpty());
        QVERIFY(lines(dlg.lbSearchedProducts).filter(QStringLiteral("E0001")).isEmpty());
        const int e0002 = lines(dlg.lbSearchedProducts).indexOf(QStringLiteral("E0002\tRed Blood Cells CPD AS-1"));
        QVERIFY(e0002 >= 0);
        dlg.lbSearchedProducts->item(e0002)->setSelected(true);
        dlg.SpeedButton1Click();
        QCOMPARE(dlg.lbSelvixList->count(), 4);
        // A product moved in goes to the end and takes the next item number, "003".
        QCOMPARE(q(dlg.pickList().rows()[3][kPickItemNo]), QStringLiteral("003"));
        dlg.btnSaveClick();
        QCOMPARE(boxes_, QStringList{QStringLiteral("The Selvix list has been saved.")});

        PickList stored;
        // Reads the saved list back from the server to confirm what was stored, not just what the
        // dialog shows.
        stored.load(readPickList());
        QCOMPARE(stored.codes(), (TStringArray{u"E0007", u"E0008", u"E0001", u"E0002"}));
        // The demo list back for the other tests.
        stored.takeOut({3});
        stored.moveDown({0, 1});
        QCOMPARE(q(savePickList(stored)[0]), QStringLiteral("ACK"));
    }

    void saveReplacesTheStoredRows_data() {
        QTest::addColumn<bool>("deleteRefused");
        QTest::newRow("saved") << false;
        QTest::newRow("a deletion refused") << true;
    }
    // Two rows are stored. Adding E0003 by code fetches its record and makes three. Saving first
    // deletes each stored row by item number, then adds every row of the list.
    void saveReplacesTheStoredRows() {
        QFETCH(bool, deleteRefused);
        ScriptedServer server;
        server.useFromClient();
        const std::vector<std::vector<std::string>> stored = {{"000", "Old A", "E0001"}, {"001", "Old B", "E0002"}};
        // The handler keeps its own copies of the rows and the flag. When deletes are refused,
        // every delete answers with the same error.
        server.setHandler([stored, deleteRefused](const ScriptedServer::Request &r) -> ScriptedServer::Reply {
            if (r.text.starts_with("GPD")) return {productReply("E0003", "RBNMCPART5T0", "Three")};
            if (r.text.starts_with("RDE")) return {deleteRefused ? "ERR,\"160\",\"Row locked\"" : "ACK"};
            if (r.text.starts_with("RAD")) return {"ACK"};
            return tableReply(stored, r.text);
        });
        TEditSelvix dlg;
        dlg.FormActivate();
        dlg.edtProductCode->setText(QStringLiteral("E0003"));
        dlg.btnAddClick();
        QCOMPARE(dlg.lbSelvixList->count(), 3);
        dlg.btnSaveClick();
        // The delete and add requests, in the order they were sent.
        const auto changes = startingWith(server.texts(), {"RDE", "RAD"});
        if (deleteRefused) {
            QCOMPARE(boxes_, QStringList{QStringLiteral("ERR(160) Row locked")});
            // Every stored row is tried; nothing is added over rows that stay.
            QCOMPARE(changes, (std::vector<std::string>{"RDE,\"Selvix\",\"Item_No\",\"000\"",
                                                        "RDE,\"Selvix\",\"Item_No\",\"001\""}));
            // The list stays for another try.
            QCOMPARE(dlg.lbSelvixList->count(), 3);
            // The refused case ends here. The rows below apply only to a save that went through.
            return;
        }
        QCOMPARE(boxes_, QStringList{QStringLiteral("The Selvix list has been saved.")});
        // Each added row sends item number, description and code, joined by "|", in list order and
        // numbered from "000".
        QCOMPARE(changes, (std::vector<std::string>{
                              "RDE,\"Selvix\",\"Item_No\",\"000\"",
                              "RDE,\"Selvix\",\"Item_No\",\"001\"",
                              "RAD,\"Selvix\",\"Item_No|Product_Desc|ICCBBA_Code\",\"000|Old A|E0001\"",
                              "RAD,\"Selvix\",\"Item_No|Product_Desc|ICCBBA_Code\",\"001|Old B|E0002\"",
                              "RAD,\"Selvix\",\"Item_No|Product_Desc|ICCBBA_Code\",\"002|Three|E0003\"",
                          }));
    }

    // The search finds only E0001, which is already on the list. No record is fetched, nothing is
    // offered and no message appears.
    void everyFoundCodeOnTheListFetchesNothing() {
        ScriptedServer server;
        server.useFromClient();
        server.setHandler([](const ScriptedServer::Request &r) -> ScriptedServer::Reply {
            if (r.text.starts_with("FPM")) return {cv::wire::dataReply({"E0001"}, true)};
            return tableReply({{"000", "One", "E0001"}}, r.text);
        });
        TEditSelvix dlg;
        dlg.FormActivate();
        dlg.btnSearchClick();
        QCOMPARE(boxes_, QStringList());
        QVERIFY(startingWith(server.texts(), {"GPD"}).empty());
        QCOMPARE(dlg.lbSearchedProducts->count(), 0);
    }
};

QTEST_MAIN(ProductsTest)
#include "products_qt.moc"
