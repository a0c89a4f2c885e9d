// The facility windows headless: the typing rules and checks against a
// scripted server where the exact requests matter, and adding, renaming,
// deleting and finding facilities against a real print server.
#include <QtTest/QtTest>

#include <QApplication>
#include <QClipboard>

#include "client/admin/facility_grid.h"
#include "client/admin/register_admin_dialogs.h"
#include "client/admin/uFacilityMaintenance.h"
#include "client/admin/uFindFacility.h"
#include "client/link/dialogs/grid_menu.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "protocol/wire.h"
#include "testsupport/demo_site.h"
#include "client/admin/tests/table_reply.h"
#include "testsupport/scripted_server.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::client::test::ScriptedServer;

namespace {

using cv::client::test::tableReply;

// Keeps the request texts that start with the given verb, such as "RAD" for adds and "RCH" for
// changes.
std::vector<std::string> startingWith(const std::vector<std::string> &texts, const std::string &verb) {
    std::vector<std::string> out;
    for (const auto &t : texts)
        if (t.starts_with(verb)) out.push_back(t);
    return out;
}

// A seven-field facility row as the server sends it. The city is filled only when a name is given;
// the registration and licence values are fixed.
std::vector<std::string> facility(const std::string &code, const std::string &name) {
    return {code, name, name.empty() ? "" : "Town, ST 12345", "", "", "1234567890", "12-34"};
}

}  // namespace

class FacilitiesTest : public QObject {
    Q_OBJECT
    cv::client::test::UiCapture ui_;
    // References into the installed capture, so captured message boxes and sounds can be read and
    // reset directly.
    QStringList &boxes_ = ui_.boxes;
    int &sounds_ = ui_.sounds;

    // Types text into the edit as the operator would, one key at a time.
    static void typeInto(QLineEdit *edit, const QString &text) {
        // Focus comes first so the key clicks reach this edit. Typing key by key runs the edit's
        // filters, which setText would bypass.
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

private slots:
    void initTestCase() {
        // Raises the reply timeout, since a scripted or demo server is expected to answer.
        gReplyTimeoutMs = cv::test::kGenerousWaitMs;  // the server here answers
        // A baseline menu set of 127 '0's. The last test changes one position and then restores
        // it.
        gMenuSet = std::u16string(127, u'0');
        ui_.install();
    }
    void init() {
        // Each test starts with a reset client context and no captured boxes or sounds.
        resetClientContext();
        boxes_.clear();
        sounds_ = 0;
    }

    void theWindowsOpenByClassName() {
        // Registration must run before the windows can be found by class name.
        registerAdminDialogs();
        for (const char *name : {"TFacilityMaintenance", "TFindFacility"})
            QVERIFY2(hasOpener(QString::fromLatin1(name)), name);
    }

    void typingKeepsWhatEachEditAllows_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("sounds");
        // A refused key sounds once. An 'o' or '0' typed first in the world code is removed, and a
        // letter after the first character is dropped.
        QTest::newRow("world code: first o removed") << int(kFeWorldCode) << "o" << "" << 1;
        QTest::newRow("world code: first 0 removed") << int(kFeWorldCode) << "0" << "" << 1;
        QTest::newRow("world code: a becomes A") << int(kFeWorldCode) << "a" << "A" << 0;
        QTest::newRow("world code: letter after the first") << int(kFeWorldCode) << "W1B2" << "W12" << 1;
        QTest::newRow("registration: digits only") << int(kFeRegistration) << "12x3" << "123" << 1;
        QTest::newRow("licence: digits and hyphens") << int(kFeLicence) << "1-2a" << "1-2" << 1;
    }
    void typingKeepsWhatEachEditAllows() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(int, sounds);
        // The dialog is not shown; the edits' typing filters work without it.
        TFacilityMaintenance dlg;
        typeInto(dlg.edits[column], typed);
        QCOMPARE(dlg.edits[column]->text(), kept);
        QCOMPARE(sounds_, sounds);
    }

    // A paste goes through the same filter. "12-AB-34" keeps "12--34" and sounds once for the
    // whole paste, not once per dropped letter.
    void aPastedLicenceKeepsDigitsAndHyphens() {
        TFacilityMaintenance dlg;
        QApplication::clipboard()->setText(QStringLiteral("12-AB-34"));
        dlg.edits[kFeLicence]->setFocus();
        dlg.edits[kFeLicence]->paste();
        QCOMPARE(dlg.edits[kFeLicence]->text(), QStringLiteral("12--34"));
        QCOMPARE(sounds_, 1);
    }

    void aShortWorldCodeIsRefusedOnLeaving() {
        TFacilityMaintenance dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg, cv::test::kGenerousWaitMs));
        // Showing the window with no server runs the facility read, whose error box is cleared
        // before the check.
        boxes_.clear();  // no server: the read's error box
        typeInto(dlg.edits[kFeWorldCode], QStringLiteral("A123"));
        dlg.edits[kFeName]->setFocus();
        QCOMPARE(boxes_, QStringList{QStringLiteral("The Facility Identification Number must be five digits long.")});
        // Focus is checked with QTRY because the return to the world-code edit may happen after
        // the focus event.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.edits[kFeWorldCode]->hasFocus(), cv::test::kGenerousWaitMs);
    }

    void addUpdateChecksBeforeAnyRequest_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // Each row fills edits from index 0 in the order code, name, city, holder name, holder
        // city. It names the single message expected and the edit that should receive focus.
        QTest::newRow("no world code") << QStringList{"", "Name", "City"} << "You must enter the facility world code."
                                       << int(kFeWorldCode);
        QTest::newRow("name without city") << QStringList{"W1234", "Name", ""}
                                           << "You must enter the facility city state and zip code." << int(kFeCity);
        QTest::newRow("holder without city") << QStringList{"W1234", "", "", "Holder", ""}
                                             << "You must enter the holder city state and zip code."
                                             << int(kFeHolderCity);
        QTest::newRow("city without name") << QStringList{"W1234", "", "City"} << "You must enter the facility name."
                                           << int(kFeName);
        QTest::newRow("holder city without holder") << QStringList{"W1234", "", "", "", "City"}
                                                    << "You must enter the license holder name." << int(kFeHolderName);
    }
    void addUpdateChecksBeforeAnyRequest() {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        QFETCH(int, focus);
        ScriptedServer server;
        server.useFromClient();
        server.setHandler([](const ScriptedServer::Request &r) { return tableReply({}, r.text); });
        TFacilityMaintenance dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg, cv::test::kGenerousWaitMs));
        // Requests counted after activation; the count is unchanged after the click, so the checks
        // ran before any request was sent.
        const size_t before = server.texts().size();
        for (int i = 0; i < fields.size(); ++i) dlg.edits[i]->setText(fields[i]);
        boxes_.clear();
        dlg.btnAddUpdateClick();
        QCOMPARE(boxes_, QStringList{message});
        QCOMPARE(server.texts().size(), before);
        QTRY_VERIFY_WITH_TIMEOUT(dlg.edits[focus]->hasFocus(), cv::test::kGenerousWaitMs);
    }

    // The handler acknowledges adds and lists only W0001. Code 12345 is therefore new and is added
    // with seven values, six of them empty, and no change is sent.
    void aWorldCodeAloneIsAddedWithSevenValues() {
        ScriptedServer server;
        server.useFromClient();
        server.setHandler([](const ScriptedServer::Request &r) -> ScriptedServer::Reply {
            if (r.text.starts_with("RAD")) return {"ACK"};
            return tableReply({facility("W0001", "One")}, r.text);
        });
        TFacilityMaintenance dlg;
        dlg.FormActivate();
        dlg.edits[kFeWorldCode]->setText(QStringLiteral("12345"));
        dlg.btnAddUpdateClick();
        QCOMPARE(boxes_, QStringList());
        QCOMPARE(startingWith(server.texts(), "RAD"),
                 std::vector<std::string>{"RAD,\"Facility\",\"CollFacWrldCode|PrimaryFacilityName|PrimaryCityStateZip|"
                                          "LicHldrName|LicHldrCityStateZip|RegistrationNo|LicenseNo\",\"12345||||||\""});
        QVERIFY(startingWith(server.texts(), "RCH").empty());
    }

    // The stored code is "w0003". Typing "W0003" matches it regardless of case, and the change
    // request carries the stored lower-case spelling instead of an add.
    void aLowerCaseStoredCodeIsChangedUnderItsOwnSpelling() {
        ScriptedServer server;
        server.useFromClient();
        server.setHandler([](const ScriptedServer::Request &r) -> ScriptedServer::Reply {
            if (r.text.starts_with("RCH")) return {"ACK"};
            return tableReply({facility("w0003", "Old")}, r.text);
        });
        TFacilityMaintenance dlg;
        dlg.FormActivate();
        dlg.edits[kFeWorldCode]->setText(QStringLiteral("W0003"));
        dlg.edits[kFeName]->setText(QStringLiteral("New"));
        dlg.edits[kFeCity]->setText(QStringLiteral("Town"));
        dlg.btnAddUpdateClick();
        QCOMPARE(boxes_, QStringList());
        QCOMPARE(startingWith(server.texts(), "RCH"),
                 std::vector<std::string>{"RCH,\"Facility\",\"CollFacWrldCode|PrimaryFacilityName|PrimaryCityStateZip|"
                                          "LicHldrName|LicHldrCityStateZip|RegistrationNo|LicenseNo\",\"w0003|New|Town||||\""});
        QVERIFY(startingWith(server.texts(), "RAD").empty());
    }

    // Every request fails, so activation shows one box containing the server's text. The grid
    // keeps its 11 rows with no first cell.
    void aFailedReadShowsItsTextAndAnEmptyGrid() {
        ScriptedServer server;
        server.useFromClient();
        server.setHandler([](const ScriptedServer::Request &) -> ScriptedServer::Reply {
            return {"ERR,\"160\",\"Table locked\""};
        });
        TFacilityMaintenance dlg;
        dlg.FormActivate();
        QCOMPARE(boxes_.size(), 1);
        QVERIFY2(boxes_[0].contains(QStringLiteral("Table locked")), qPrintable(boxes_[0]));
        QCOMPARE(dlg.sgFacility->rowCount(), 11);
        QVERIFY(!dlg.sgFacility->item(0, 0));
    }

    void copyAllGivesTheHeaderAndEveryRow() {
        ScriptedServer server;
        server.useFromClient();
        server.setHandler([](const ScriptedServer::Request &r) {
            return tableReply({facility("W0001", "One"), facility("W0002", "Two"), facility("W0003", "")}, r.text);
        });
        TFacilityMaintenance dlg;
        dlg.FormActivate();
        // allText separates rows with CR and cells with tab. The header, three facilities and
        // eight empty rows give 12 lines, and each empty row is six tabs between seven empty
        // cells.
        const QString text = cv::client::GridMenu::allText(dlg.sgFacility);
        const QStringList lines = text.split(QLatin1Char('\r'));
        // The grid keeps its eleven rows: the empty ones follow the facilities.
        QCOMPARE(lines.size(), 12);
        for (int i = 4; i < lines.size(); ++i) QCOMPARE(lines[i], QString(6, QLatin1Char('\t')));
        QCOMPARE(lines[0], QStringLiteral("Facility World Code\tFacility Name\tFacility City State Zip\t"
                                          "License Holder Name\tHolder City State Zip\tRegistration Number\t"
                                          "License Number"));
        QCOMPARE(lines[1], QStringLiteral("W0001\tOne\tTown, ST 12345\t\t\t1234567890\t12-34"));
        QCOMPARE(lines[3], QStringLiteral("W0003\t\t\t\t\t1234567890\t12-34"));
    }

    // Runs against a demo print server started under "fac" and logged in, so every add, change and
    // delete is real.
    void facilitiesAreAddedRenamedDeletedAndFound() {
        cv::test::DemoSite site;
        QVERIFY(site.start("fac"));
        QVERIFY(site.logIn());
        TFacilityMaintenance dlg;
        dlg.FormActivate();
        QCOMPARE(boxes_, QStringList());
        // Sorted by code: the demo's A9999 comes first.
        QCOMPARE(facilityCell(dlg.sgFacility, 0, 0), QStringLiteral("A9999"));

        // A new facility, then renamed with its code typed in lower case.
        dlg.edits[kFeWorldCode]->setText(QStringLiteral("W7777"));
        dlg.edits[kFeName]->setText(QStringLiteral("Lakeside Blood Center"));
        dlg.edits[kFeCity]->setText(QStringLiteral("Lakeside, MN 55555"));
        dlg.btnAddUpdateClick();
        dlg.edits[kFeWorldCode]->setText(QStringLiteral("w7777"));
        dlg.edits[kFeName]->setText(QStringLiteral("Lakeside Regional"));
        dlg.btnAddUpdateClick();
        QCOMPARE(boxes_, QStringList());
        // Matching ignores case, so exactly one W7777 row proves the second click renamed the
        // facility instead of adding another.
        int found = -1, count = 0;
        for (int r = 0; r < dlg.sgFacility->rowCount(); ++r) {
            if (facilityCell(dlg.sgFacility, r, 0).toUpper() == QStringLiteral("W7777")) ++count, found = r;
        }
        QCOMPARE(count, 1);
        QCOMPARE(facilityCell(dlg.sgFacility, found, 1), QStringLiteral("Lakeside Regional"));

        // The finder hands the chosen code back; Cancel keeps it.
        TFindFacility finder;
        finder.FormActivate();
        // With the all-zero menu set, the finder shows its maintenance button.
        QVERIFY(finder.btnFacilityMaintenance->isVisibleTo(&finder));
        finder.sgFacility->selectRow(found);
        finder.btnOKClick();
        QCOMPARE(QString::fromStdU16String(clientContext().label.gFoundFacility), QStringLiteral("W7777"));
        TFindFacility again;
        again.FormActivate();
        again.sgFacility->selectRow(0);
        again.btnCancel->click();
        QCOMPARE(QString::fromStdU16String(clientContext().label.gFoundFacility), QStringLiteral("W7777"));

        // Selecting the row loads it into the edits before the delete. The delete then clears the
        // code edit and removes the row.
        dlg.sgFacilityClick(found);
        dlg.btnDeleteClick();
        QCOMPARE(boxes_, QStringList());
        QVERIFY(dlg.edits[kFeWorldCode]->text().isEmpty());
        for (int r = 0; r < dlg.sgFacility->rowCount(); ++r)
            QVERIFY(facilityCell(dlg.sgFacility, r, 0) != QStringLiteral("W7777"));
    }

    void rightNineHidesTheFindersMaintenanceButton() {
        ScriptedServer server;
        server.useFromClient();
        server.setHandler([](const ScriptedServer::Request &r) { return tableReply({}, r.text); });
        gMenuSet = std::u16string(127, u'0');
        // Position 8 set to '1' hides the button. It is set before FormActivate and restored
        // afterwards, yet the button stays hidden, so visibility is decided during activation.
        gMenuSet[8] = u'1';
        TFindFacility finder;
        finder.FormActivate();
        gMenuSet = std::u16string(127, u'0');
        QVERIFY(!finder.btnFacilityMaintenance->isVisibleTo(&finder));
        // An empty facility table still leaves the finder's grid with 14 rows.
        QCOMPARE(finder.sgFacility->rowCount(), 14);
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(FacilitiesTest)
#include "facilities_qt.moc"
