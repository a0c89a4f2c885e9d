#pragma once
// A label composed and printed as the operator's window does it, against
// the demo installation (demo data folder, demo printer, print server): the
// session set up from the shipped lookup lists, scans decoded by the scan
// decoder with the print server behind it, and each label type printed
// through the window's print requests on the first printer of its stock.
// For the print-and-scan tests; the window itself is not shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "client/model/special_statements.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/label_preview_core.h"
#include "client/model/label_print.h"
#include "client/model/rights.h"
#include "client/model/scan_decoder.h"
#include "client/model/session_setup.h"
#include "testsupport/demo_site.h"

namespace cv::client::test {

// Column i of a list's row; "" past its end.
inline std::u16string cellOf(const TStringArray &row, size_t i) { return i < row.size() ? row[i] : std::u16string(); }

// Boxes of the session set-up, kept for the test to look at.
struct QuietUi : SetupUi {
    std::vector<std::u16string> boxes;
    void errorBox(const std::u16string &text) override { boxes.push_back(text); }
    bool openChangePassword() override { return false; }
};

// The scan decoder's ports as the window has them, with the session's
// lists; questions are answered No, dialogs noted, boxes kept.
class DemoScanPorts : public ServerScanPorts {
public:
    explicit DemoScanPorts(const SessionData &session) : session_(session) {}
    std::vector<std::u16string> said, dialogs;

    void message(ScanBox, bool, const std::u16string &text) override { said.push_back(text); }
    bool ask(ScanBox, bool, const std::u16string &text) override {
        said.push_back(text);
        return false;
    }
    const TStringArray2D &donationTypes() override { return session_.gDonationTypes; }
    const TStringArray2D &aboRhGroups() override { return session_.gABORhGroups; }
    std::chrono::sys_days today() override { return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()); }
    void promptSpecialStatements(LabelState &label) override {
        struct No : StatementQuestions {
            bool ask(const std::u16string &) override { return false; }
        } no;
        PromptSpecialStatements(StatementVariant::kPickList, label,
                                {session_.gQnTable, session_.gSnTable, session_.gSSTable}, no);
    }
    void intendedUsePrompt(LabelState &) override { dialogs.push_back(u"intended use"); }
    void nCodeEdit(LabelState &) override { dialogs.push_back(u"N-code"); }
    void testMessage(LabelState &) override { dialogs.push_back(u"test message"); }

private:
    const SessionData &session_;
};

// The donation types under which a row of the group list prints
// differently: every shipped type for the groups 1 to 12 (printer code,
// column 11), whose letters, biohazard symbol and intended use the type
// chooses; the volunteer's ("V") alone for the pooled groups and special
// messages, which print whatever the type.
inline std::vector<const TStringArray *> typesThatChangeTheGroup(const TStringArray &group,
                                                                 const TStringArray2D &donationTypes) {
    std::vector<const TStringArray *> types;
    const int code = std::atoi(toWire(cellOf(group, 11)).c_str());
    for (const TStringArray &type : donationTypes)
        if ((code >= 1 && code <= 12) || cellOf(type, 1) == u"V") types.push_back(&type);
    return types;
}

// Answers a variable volume as an operator would: the middle of its range.
inline bool answerVolume(LabelState &label) {
    const TStringArray &rec = label.gProductRec.at(0);
    const size_t code = static_cast<size_t>(label.gUnknownVolumeField);
    const int low = std::atoi(toWire(rec.at(code + 2)).c_str()), high = std::atoi(toWire(rec.at(code + 3)).c_str());
    label.gUnknownVolume = fromWire(std::to_string(high > low ? (low + high) / 2 : low));
    return true;
}

// The demo installation with a session of ADMIN on it.
class DemoLabel {
public:
    cv::test::DemoSite site;
    SessionData session;
    int jobs = 0;

    // Starts the site (makeArgs for cv_make_demo_data; settings, when given,
    // changes the folder before its server starts) and points the client
    // at it, its lookup lists those shipped in client/data.
    bool start(const std::string &tag, const std::function<void(const std::string &dir)> &settings = {}) {
        if (!site.make(tag)) return false;
        if (settings) settings(site.dir);
        if (!site.run()) return false;
        gRemoteIP = u"127.000.000.001";
        gRemotePort = fromWire(std::to_string(site.serverPort));
        gClientDir = fromWire(CV_SOURCE_DIR "/client");
        return true;
    }

    // Starts the site, logs ADMIN in and decodes `scans` into label, as a
    // test suite's set-up does; a box of the scan fails the test.
    void startScanned(const std::string &tag, const std::u16string &scans, LabelState &label) {
        ASSERT_TRUE(start(tag));
        logIn(label);
        const std::vector<std::u16string> said = scan(scans, label);
        ASSERT_TRUE(said.empty()) << toWire(said.front());
    }

    // Logs ADMIN in and sets the session and label up as the window's first
    // activation does; boxes of the set-up fail the test.
    void logIn(LabelState &label) {
        TStringArray login = LogInUser(u"ADMIN", u"Demo2025");
        ASSERT_NE(login.at(0), u"ERROR") << toWire(login.at(1));
        gUserID = u"ADMIN";
        gUserPassword = u"Demo2025";
        gSecurityLvl = u"3";
        SetupOptions options;
        options.today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
        QuietUi ui;
        ASSERT_EQ(setUpSession(session, label, options, ui), SetupOutcome::kReady);
        ASSERT_TRUE(ui.boxes.empty()) << toWire(ui.boxes.front());
    }

    // Decodes a scan into label as the scan box does; what it said.
    std::vector<std::u16string> scan(const std::u16string &text, LabelState &label, const ScanOptions &options = {}) {
        DemoScanPorts ports(session);
        decodeScan(text, options, label, ports);
        return ports.said;
    }

    // The demo's label of a facility: the donation number 25 123456 of the
    // facility of `row` (a row of the "Facility" table), then its collection
    // date, O Pos, E0001 and expiration scanned, with the facility as the
    // processing facility too ("Irradiated"), its licence printed or not on
    // the collection facility; a box of the scan fails the test.
    LabelState facilityLabel(const LabelState &base, const TStringArray &row, bool licensed) {
        LabelState label = base;
        const std::u16string code = cellOf(row, kFacCode);
        const std::vector<std::u16string> said =
            scan(u"=" + code + u"2512345600&*0250601430=%5100=<E0001V00&>0300052359", label);
        EXPECT_TRUE(said.empty()) << toWire(said.front());
        label.gInclCollFDALicNmbr = licensed;
        label.gProcFacCode = code;
        label.gProcFacRow = row;
        label.gProcMessage = u"Irradiated";
        return label;
    }

    // Prints label as the type named on the first printer of its stock,
    // answering each variable volume with answer(label); the sender's
    // result and the job's text ("" when it printed nothing).
    struct Printed {
        std::u16string result;
        std::string job;
    };
    Printed print(std::u16string_view typeName, LabelState &label, const AskVolume &answer = {}) {
        const LabelType *type = nullptr;
        for (const LabelType &t : kLabelTypes)
            if (t.name == typeName) type = &t;
        if (!type) {
            ADD_FAILURE() << "no label type " << toWire(typeName);
            return {};
        }
        session.gPortList = printersOfForm(GetPortList(), labelFormCode(type->code));
        const TStringArray printers = printerNames(session.gPortList);
        if (printers.empty()) {
            ADD_FAILURE() << "no printer for " << toWire(typeName);
            return {};
        }
        const TStringArray2D facilities = GetTableRows(u"Facility", {u"CollFacWrldCode"}, {u"00000"}, {0});
        PrintInputs in{label, session, facilities};
        in.printer = printers[0];
        in.count = u"1";
        in.askVolume = answer;
        const PrintOutcome out = printLabel(*printTypeNamed(typeName), in);
        if (out.result != u"ACK") return {out.result, {}};
        return {out.result, site.job(++jobs)};
    }
};

}  // namespace cv::client::test
