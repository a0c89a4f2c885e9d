// The product editor and its preview headless: against a real print server
// on the demo data, and against a scripted one where the exact requests
// matter.
#include <QtTest/QtTest>

#include <string>
#include <vector>

#include "client/admin/core/product_editor.h"
#include "client/admin/register_admin_dialogs.h"
#include "client/admin/uProductEdit.h"
#include "client/admin/uProductLookUp.h"
#include "client/admin/uProductPreview.h"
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

// Copies the view into a std::u16string first, because fromStdU16String takes a string and not a
// view. This lets server replies and message constants be compared as QString with QCOMPARE.
QString q(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)); }

// A stored record as "GPD" answers it: washed red cells, one volume group.
std::vector<std::string> storedFields(const std::string &life = "42") {
    // Holds 38 fields, and any field not set here stays empty. Field 35 is the life period, 36 its
    // unit and 37 the required-date item, as the Save test below shows: it expects "2" at 37 after
    // radio button 2 is chosen.
    std::vector<std::string> f(38);
    f[0] = "E0004";
    f[1] = "RBWACPART5T0";
    f[2] = "Washed Red Blood Cells";
    f[3] = "Washed";
    f[4] = "RED BLOOD CELLS";
    // The single "?" placeholder calls for one volume group, whose type letter and prompt are
    // fields 11 and 12.
    f[8] = "Approx ? mL";
    f[10] = "F";
    f[11] = "V";
    f[12] = "Unit volume";
    f[35] = life;
    f[36] = "D";
    f[37] = "0";
    return f;
}

// The request "SPD" sends for fields: each quoted, none escaped.
std::string spdText(const std::vector<std::string> &fields) {
    // Every field is wrapped in quotes after a comma, with no escaping: {"E0099","7"} becomes
    // SPD,"E0099","7". Tests compare the server's exact request text with this.
    std::string text = "SPD";
    for (const auto &f : fields) text += ",\"" + f + "\"";
    return text;
}

// Keeps the first three characters of each request, its verb, so a test can check which requests
// went out and in what order without their arguments. substr clamps, so a text shorter than three
// comes through whole.
std::vector<std::string> verbs(const std::vector<std::string> &texts) {
    std::vector<std::string> out;
    for (const auto &t : texts) out.push_back(t.substr(0, 3));
    return out;
}

}  // namespace

class ProductEditTest : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase; init points the client at it again before each test, because
    // scripted tests redirect the client.
    cv::test::DemoSite site_;
    // Text of every message box raised, in order; the box hook in initTestCase appends here and
    // answers OK, so no box blocks a test.
    QStringList boxes_;

    // A scripted server answering GPD with the record (or 012 for other
    // codes), SPD with ACK and DPR with the given reply.
    void script(ScriptedServer &server, std::vector<std::string> record,
                std::string dpr = "ERR,\"036\",\"No match on supplied key value\"") {
        // The handler captures the record and reply by value, so it outlives the caller's vector.
        // Any request that is not GPD or DPR, SPD included, gets ACK.
        server.useFromClient();
        server.setHandler([record, dpr](const ScriptedServer::Request &r) -> ScriptedServer::Reply {
            // A prefix match on GPD followed by the record's quoted code, so only a fetch of that
            // code gets the record.
            if (r.text.starts_with("GPD,\"" + record[0] + "\"")) return {cv::wire::dataReply(record, false)};
            if (r.text.starts_with("GPD")) return {"ERR,\"012\",\"Record not found\""};
            if (r.text.starts_with("DPR")) return {dpr};
            return {"ACK"};
        });
    }

    // The editor opened on code as the finder's "Edit" opens it; active:
    // the window has the focus, so that leaving a control runs its checks.
    void openOn(TProductEdit &dlg, const std::u16string &code, bool active = false) {
        // The code is set before show, because the editor fetches it while opening. An empty code
        // sends no GPD at all, as the delete test relies on.
        clientContext().label.gFoundProductCode = code;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg, cv::test::kGenerousWaitMs));
        // Without activation, focus changes do not run the leave-a-control checks, so tests that
        // call handlers directly see no extra fetch.
        if (!active) return;
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg, cv::test::kGenerousWaitMs));
    }

private slots:
    void initTestCase() {
        QVERIFY(site_.start("prodedit", "", false));
        gClientDir = fromWire(CV_SOURCE_DIR "/client");
        gMenuSet = std::u16string(127, u'0');
        // Generous because a real or scripted server answers every request here, so a long timeout
        // only costs time on a failure.
        gReplyTimeoutMs = cv::test::kGenerousWaitMs;  // the server here answers
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons) {
            boxes_ << text;
            return BoxAnswer::kOk;
        };
        // Muted by default; the range test counts calls through its own hook.
        uiServices().closeSound = [] {};
        // Registers the windows' openers, so opening by class name works and tests that replace an
        // opener can restore them.
        registerAdminDialogs();
    }
    void cleanupTestCase() { site_.stop(); }

    void init() {
        // Both resets come before login, so a record fetched in an earlier test cannot make a Save
        // look unchanged.
        resetClientContext();
        productFetchedLast().reset();
        boxes_.clear();
        site_.pointClient();
        // Each test starts logged in on the demo site.
        QCOMPARE(q(LogInUser(u"ADMIN", u"Demo2025")[0]), QStringLiteral("ACK"));
    }

    void theWindowsOpenByClassName() {
        // QVERIFY2 reports the class name whose opener is missing.
        for (const char *name : {"TProductEdit", "TproductPreview"}) QVERIFY2(hasOpener(QString::fromLatin1(name)), name);
    }

    void saveWithoutAChangeSendsNothing_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::newRow("right after loading") << "42" << "";
        // The server pads the period to 11 digits; the form shows 42, and typing 42 again still
        // counts as no change.
        QTest::newRow("period padded to 11 on the server, 42 typed") << "00000000042" << "42";
    }
    void saveWithoutAChangeSendsNothing() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        ScriptedServer server;
        script(server, storedFields(stored.toStdString()));
        TProductEdit dlg;
        openOn(dlg, u"E0004");
        // The shown period is unpadded in both rows.
        QCOMPARE(dlg.edtPeriod->text(), QStringLiteral("42"));
        if (!typed.isEmpty()) dlg.edtPeriod->setText(typed);
        dlg.btnSaveClick();
        // One box and only the opening GPD: Save found nothing changed and sent no SPD.
        QCOMPARE(boxes_, QStringList{q(kNoChanges)});
        QCOMPARE(verbs(server.texts()), (std::vector<std::string>{"GPD"}));
    }

    void anIncompleteVolumeGroupShowsPageThree() {
        ScriptedServer server;
        script(server, storedFields());
        TProductEdit dlg;
        openOn(dlg, u"E0004", true);
        // The operator goes to the memo (leaving the code edit fetches again).
        dlg.pcProdEdit->setCurrentIndex(1);
        dlg.memoAddInfo->setFocus();
        dlg.memoAddInfo->setPlainText(QStringLiteral("a?b?c?"));
        // "a?b?c?" has three placeholders, so three volume rows are required; each gets type item
        // 1 and a prompt, then row 1's type goes back to item 0, the unset entry.
        for (size_t k = 0; k < 3; ++k) {
            dlg.cbUnknownCode[k]->setCurrentIndex(1);
            dlg.edtRequestPrompt[k]->setText(QStringLiteral("Prompt"));
        }
        dlg.cbUnknownCode[1]->setCurrentIndex(0);
        // Three placeholders show panels 0 to 2 and hide panel 3.
        QVERIFY(!dlg.panels[2]->isHidden());
        QVERIFY(dlg.panels[3]->isHidden());
        dlg.btnSaveClick();
        QCOMPARE(boxes_, QStringList{q(kVolumeMissing)});
        // Save refuses with kVolumeMissing, turns to page 2 and puts the focus on the incomplete
        // row's type combo. Only the two fetches went out.
        QCOMPARE(dlg.pcProdEdit->currentIndex(), 2);
        QCOMPARE(QApplication::focusWidget(), dlg.cbUnknownCode[1]);
        QCOMPARE(verbs(server.texts()), (std::vector<std::string>{"GPD", "GPD"}));
    }

    void anUnknownCodeKeepsTheShownFieldsAndSavesThem() {
        ScriptedServer server;
        script(server, storedFields());
        TProductEdit dlg;
        openOn(dlg, u"E0004");
        dlg.edtNewProd->setText(QStringLiteral("E0099"));
        // E0099 is unknown to the script, so the fetch gets 012; that reply shows no box and
        // leaves E0004's fields on the form.
        dlg.edtNewProdExit();
        QVERIFY(boxes_.isEmpty());  // 012 is silent
        QCOMPARE(dlg.edtProdDesc->text(), QStringLiteral("Washed Red Blood Cells"));
        dlg.cbUnit->setCurrentIndex(2);
        dlg.edtPeriod->setText(QStringLiteral("7"));
        dlg.RadioGroup1->button(2)->setChecked(true);
        dlg.btnSaveClick();
        QCOMPARE(boxes_, QStringList{q(kSaved)});
        // The expected SPD is the stored record with code E0099, period 7 and required date "2".
        // Unit item 2 writes "D", the letter already stored.
        std::vector<std::string> sent = storedFields("7");
        sent[0] = "E0099";
        sent[37] = "2";
        const std::vector<std::string> texts = server.texts();
        // After saving, the editor fetches the saved code once more.
        QCOMPARE(texts.size(), size_t(4));  // GPD E0004, GPD E0099, SPD, GPD E0099 again
        QCOMPARE(texts[2], spdText(sent));
        QCOMPARE(texts[3], std::string("GPD,\"E0099\""));
    }

    void aDeleteTheServerDoesNotMatch() {
        ScriptedServer server;
        script(server, storedFields());
        TProductEdit dlg;
        openOn(dlg, u"");
        // With an empty code, Delete shows kDeleteNeedsCode and sends nothing.
        dlg.btnDeleteClick();
        QCOMPARE(boxes_, QStringList{q(kDeleteNeedsCode)});
        boxes_.clear();
        dlg.edtNewProd->setText(QStringLiteral("Z9999"));
        dlg.btnDeleteClick();
        // The script answers DPR with error 036. The editor turns that into kNotInDatabase and
        // keeps the typed code.
        QCOMPARE(server.texts(), (std::vector<std::string>{"DPR,\"Z9999\""}));
        QCOMPARE(boxes_, QStringList{q(kNotInDatabase)});
        QCOMPARE(dlg.edtNewProd->text(), QStringLiteral("Z9999"));
    }

    void everyTextRefusesTheDoubleQuote() {
        ScriptedServer server;
        script(server, storedFields());
        TProductEdit dlg;
        openOn(dlg, u"E0004", true);
        dlg.pcProdEdit->setCurrentIndex(1);
        dlg.edtProdDesc->setFocus();
        dlg.edtProdDesc->setText(QStringLiteral("a\"b"));
        // Leaving the description with a quote in it raises the warning. The focus comes back
        // later rather than at once, hence the QTRY wait, and the text is kept.
        dlg.edtProdName->setFocus();
        QCOMPARE(boxes_, QStringList{q(kDoubleQuoteWarning)});
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), dlg.edtProdDesc, cv::test::kGenerousWaitMs);
        QCOMPARE(dlg.edtProdDesc->text(), QStringLiteral("a\"b"));
        // The quote is removed so that only the test message's check is exercised next.
        dlg.edtProdDesc->setText(QStringLiteral("ab"));
        // The test message too; Save is refused while it holds one.
        boxes_.clear();
        // The test message is checked at Save rather than on leaving it; Save stops and puts the
        // focus there.
        dlg.memoTestMsg->setPlainText(QStringLiteral("say \"no\""));
        dlg.btnSaveClick();
        QCOMPARE(boxes_, QStringList{q(kDoubleQuoteWarning)});
        QCOMPARE(QApplication::focusWidget(), dlg.memoTestMsg);
        // Leaving the code edit fetched the product again; nothing was written.
        QCOMPARE(verbs(server.texts()), (std::vector<std::string>{"GPD", "GPD"}));
    }

    void aRangeOutsideTheRuleKeepsTheFocus() {
        int sounds = 0;
        // Counts close sounds; one range error should play exactly one.
        uiServices().closeSound = [&sounds] { ++sounds; };
        ScriptedServer server;
        script(server, storedFields());
        TProductEdit dlg;
        openOn(dlg, u"E0004", true);
        dlg.pcProdEdit->setCurrentIndex(2);
        dlg.edtLow[0]->setFocus();
        // "1.2.3" is not a number, so leaving the edit raises kRangeError and the focus returns.
        dlg.edtLow[0]->setText(QStringLiteral("1.2.3"));
        dlg.edtHigh[0]->setFocus();
        QCOMPARE(boxes_, QStringList{q(kRangeError)});
        QCOMPARE(sounds, 1);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), dlg.edtLow[0], cv::test::kGenerousWaitMs);
        // A number within the range lets the focus go.
        boxes_.clear();
        // This value passes the check, so no box appears and the focus moves on.
        dlg.edtLow[0]->setText(QStringLiteral("99999998"));
        dlg.edtHigh[0]->setFocus();
        QVERIFY(boxes_.isEmpty());
        QCOMPARE(QApplication::focusWidget(), dlg.edtHigh[0]);
        // Restores the muted hook, because this one refers to the local counter, which ends with
        // the test.
        uiServices().closeSound = [] {};
    }

    void onlyTypingMovesOnAtFiveCharacters() {
        ScriptedServer server;
        script(server, storedFields());
        // Uses the label's product code rather than the finder's: the editor fills the code edit
        // from it and fetches once, and the focus stays in the code edit.
        clientContext().label.gProductCode = u"E0004";
        TProductEdit dlg;
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg, cv::test::kGenerousWaitMs));
        // Set from the label's product: one fetch, the focus stays in the code.
        QCOMPARE(dlg.edtNewProd->text(), QStringLiteral("E0004"));
        QCOMPARE(QApplication::focusWidget(), dlg.edtNewProd);
        QCOMPARE(server.texts(), (std::vector<std::string>{"GPD,\"E0004\""}));
        dlg.edtNewProd->clear();
        // The typed "e-0004" reaches the server as E0004, with one fetch across all the
        // keystrokes, and the focus jumps to Preview.
        QTest::keyClicks(dlg.edtNewProd, QStringLiteral("e-0004"));
        QCOMPARE(QApplication::focusWidget(), dlg.btnPreview);
        QCOMPARE(server.texts(), (std::vector<std::string>{"GPD,\"E0004\"", "GPD,\"E0004\""}));
        dlg.btnExitClick();
        // Exit clears the finder's code, so the next editor does not open on it.
        QVERIFY(clientContext().label.gFoundProductCode.empty());
    }

    void theRecordFetchedLastOutlivesTheWindow() {
        ScriptedServer server;
        script(server, storedFields());
        // Filled from a window that is destroyed before the second one opens.
        ProductForm shown;
        {
            TProductEdit first;
            openOn(first, u"E0004");
            shown = first.form();
        }
        TProductEdit second;
        // An empty code sends no fetch, so the change check can only use the record the first
        // window fetched; init resets it between tests.
        openOn(second, u"");
        second.showForm(shown);
        second.btnSaveClick();
        QCOMPARE(boxes_, QStringList{q(kNoChanges)});
    }

    void previewShowsTheProductQuadrant() {
        QString text, eye;
        registerOpener(QStringLiteral("TproductPreview"), [&](QWidget *parent) {
            TproductPreview preview(parent);
            preview.FormActivate();
            text = preview.rchText->toPlainText();
            eye = preview.lblEyeReadable->text();
            return int(QDialog::Accepted);
        });
        TProductEdit dlg;
        openOn(dlg, u"");
        dlg.edtNewProd->setText(QStringLiteral("E0001"));
        dlg.edtProdMod->setText(QStringLiteral("Washed+"));
        dlg.edtProdName->setText(QStringLiteral("RED BLOOD CELLS"));
        dlg.rchEdtAttributes->setPlainText(QStringLiteral("Leukoreduced|Irradiated"));
        dlg.memoAddInfo->setPlainText(QStringLiteral("Vol ? mL"));
        dlg.btnPreviewClick();
        // "Washed+" runs on into the name, the name breaks after its first word, attributes split
        // at "|", and each "?" becomes "____".
        QCOMPARE(text, QStringLiteral("Washed RED\nBLOOD CELLS\nLeukoreduced\nIrradiated\n\nVol ____ mL"));
        QCOMPARE(eye, QStringLiteral("E0001V00"));
        // Clearing and re-registering puts the real opener back for later tests.
        registerOpener(QStringLiteral("TproductPreview"), nullptr);
        registerAdminDialogs();
    }

    // Against the demo server: a new product saved, fetched back, deleted,
    // and deleted again.
    void aProductsWholeLife() {
        // Runs against the demo site, where E0002 exists and E0777 does not.
        TProductEdit dlg;
        openOn(dlg, u"E0002");
        QCOMPARE(dlg.edtProdDesc->text(), QStringLiteral("Red Blood Cells CPD AS-1"));
        dlg.edtNewProd->setText(QStringLiteral("E0777"));
        // The unknown code keeps E0002's fields, so the saved search key is built from E0002's key
        // choices.
        dlg.edtNewProdExit();
        dlg.edtProdDesc->setText(QStringLiteral("Test product"));
        dlg.memoTestMsg->setPlainText(QStringLiteral("Tested"));
        dlg.btnSaveClick();
        QCOMPARE(boxes_, QStringList{q(kSaved)});
        const TStringArray2D stored = GetProductInfoList({{u"E0777"}});
        QCOMPARE(q(stored[0][kProdDescription]), QStringLiteral("Test product"));
        QCOMPARE(q(stored[0][kProdTestMessage]), QStringLiteral("Tested"));
        QCOMPARE(q(stored[0][kProdSearchKey]), QStringLiteral("RBNMCPARF5T0"));
        boxes_.clear();
        dlg.btnDeleteClick();
        QCOMPARE(boxes_, QStringList{q(kDeleted)});
        // A successful delete empties the code and the description.
        QVERIFY(dlg.edtNewProd->text().isEmpty());
        QVERIFY(dlg.edtProdDesc->text().isEmpty());
        boxes_.clear();
        dlg.edtNewProd->setText(QStringLiteral("E0777"));
        dlg.btnDeleteClick();
        // The second delete finds no record and reports kNotInDatabase.
        QCOMPARE(boxes_, QStringList{q(kNotInDatabase)});
    }

    void theFindersEditOpensTheEditor() {
        int opened = 0;
        QString shown;
        // Records the code the finder hands over and declines, so no editor opens.
        registerOpener(QStringLiteral("TProductEdit"), [&](QWidget *) {
            ++opened;
            shown = q(clientContext().label.gFoundProductCode);
            return int(QDialog::Rejected);
        });
        TProductLookUp finder;
        finder.FormActivate();
        finder.group->edtProductCode->setText(QStringLiteral("E0008"));
        // Fetches E0008 into the finder, so Edit has a product to pass on.
        finder.fetchByCode(false, true);
        finder.btnEditClick();
        QCOMPARE(opened, 1);
        QCOMPARE(shown, QStringLiteral("E0008"));
        registerOpener(QStringLiteral("TProductEdit"), nullptr);
        registerAdminDialogs();
    }
};

int main(int argc, char **argv) {
    // Widgets need a QApplication; qExec runs the private slots in order, calling init before
    // each.
    QApplication app(argc, argv);
    ProductEditTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "product_edit_qt.moc"
