/*
 * Builds the operator's session from the print server in a fixed order and reports one
 * SetupOutcome. setUpSession fetches the user, printer and offset lists and works out the rights.
 * It then reads and applies the "PSS" settings and checks the password lease against them. Last it
 * loads the statement tables, the ABO/Rh lookup lists, the licence rows and, at first activation,
 * the default test switches. The lease check reads gPasswordLease, which readServerSettings sets
 * through applyServerSettings, so the two must stay in that order.
 */
#include "client/model/session_setup.h"

#include <climits>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/rights.h"
#include "client/model/server_settings.h"

namespace cv::client {

namespace {

const TStringArray2D kOneEmptyRow{TStringArray{u""}};

// All rows of a table keyed by its first column(s) from "00".
TStringArray2D readWholeTable(std::u16string_view table, const TStringArray &keyNames) {
    TIntegerArray columns;
    for (size_t i = 0; i < keyNames.size(); ++i) columns.push_back(static_cast<int>(i));
    // One key per column index from 0, each with the value "00"; two key names give columns 0 and
    // 1.
    return GetTableRows(table, keyNames, TStringArray(keyNames.size(), u"00"), columns);
}

// "PSS": false when the set-up stops here.
bool readServerSettings(bool firstActivation, SetupUi &ui) {
    std::u16string reply = GetServerSettings();
    if (reply.substr(0, 3) == u"ERR") {
        ui.errorBox(settingsReadFailedMessage(reply));
        // After Log Out the previous settings carry the session on; at the
        // first activation there are none.
        return !firstActivation;
    }
    SettingsParse parsed = parseServerSettings(reply);
    // A reply that arrives but fails to parse stops the set-up at every activation, and none of it
    // is applied.
    if (!parsed.settings) {
        ui.errorBox(parsed.error);
        return false;
    }
    applyServerSettings(*parsed.settings);
    return true;
}

enum class LeaseResult { kValid, kStopped, kExpired };

LeaseResult testPasswordLease(const SessionData &session, std::chrono::sys_days today, SetupUi &ui) {
    // A missing or non-integer lease counts as 0, which, like any negative value, turns the check
    // off.
    long long lease = parseSettingInt(gPasswordLease).value_or(0);
    if (lease <= 0 || gLocalMode) return LeaseResult::kValid;
    const TStringArray *row = nullptr;
    for (const auto &r : session.userList)
        if (r.size() > kUserColId && upperCase(r[kUserColId]) == upperCase(gUserID)) row = &r;
    if (!row) {
        ui.errorBox(u"The user " + gUserID + u" is not in the user list; the password lease cannot be checked.");
        return LeaseResult::kStopped;
    }
    std::u16string changed = row->size() > kUserColChangeDate ? (*row)[kUserColChangeDate] : u"";
    std::optional<bool> expired = passwordLeaseExpired(changed, lease, today);
    if (!expired) {
        ui.errorBox(u"The password change date \"" + changed + u"\" of the user " + gUserID +
                    u" is not a valid date.");
        return LeaseResult::kStopped;
    }
    if (!*expired) return LeaseResult::kValid;
    gPasswordExpired = true;
    ui.openChangePassword();
    // The outcome comes from gPasswordExpired as it stands after openChangePassword returns, not
    // from that call's result.
    return gPasswordExpired ? LeaseResult::kExpired : LeaseResult::kValid;
}

void readDefaultTestSwitches(LabelState &label) {
    label.gPrintDefaultTestMsg = label.gDefaultTestMsgActive = false;
    TStringArray row = GetTableRow(u"DS12TestText", {u"DS12Order"}, {u"1"});
    // Both switches stay false unless the row with DS12Order 1 has at least 18 cells and its
    // column 17 is exactly "T".
    if (row.size() > 17 && row[17] == u"T") label.gPrintDefaultTestMsg = label.gDefaultTestMsgActive = true;
}

}  // namespace

void dropSession(SessionData &session) {
    gSecurityLvl.clear();
    session.userList = session.gPortList = session.gPortOffsets = session.gLicenseRows = kOneEmptyRow;
    gLocalMode = false;
    gReservedChars = reservedChars();
}

void loadLookUpLists(SessionData &session, SetupUi &ui) {
    struct List {
        const char16_t *file;
        TStringArray2D *rows;
    };
    const List lists[] = {{u"ABORh\\DonationType.txt", &session.gDonationTypes},
                          {u"ABORh\\DonationType2D.txt", &session.gDonationTypes2D},
                          {u"ABORh\\ABORhGroups.txt", &session.gABORhGroups},
                          {u"ABORh\\AntiKCE.txt", &session.gAntiKCE}};
    for (const List &l : lists) {
        std::u16string error;
        std::optional<TStringArray2D> rows = loadDataFile(l.file, gClientDir, &error);
        // A file that fails shows its box and leaves that list empty; the remaining files are
        // still read.
        if (!rows) ui.errorBox(error);
        *l.rows = rows.value_or(TStringArray2D{});
    }
}

SetupOutcome setUpSession(SessionData &session, LabelState &label, const SetupOptions &options, SetupUi &ui) {
    if (options.firstActivation) resetLabel(label);
    // Checked before any request, so with nobody logged in nothing is fetched; at first activation
    // the label has still been reset.
    if (gSecurityLvl.empty()) return SetupOutcome::kNoUser;
    session.userList = GetUserList();
    session.gPortList = GetPortList();
    session.gPortOffsets = GetPortOffsetList();
    gMenuSet = effectiveRights(gSecurityLvl, gMenuSet, session.userList);
    session.gLabelTypes = labelTypesFor(gMenuSet);
    ui.applyRights(session);
    if (!readServerSettings(options.firstActivation, ui)) return SetupOutcome::kStopped;
    switch (testPasswordLease(session, options.today, ui)) {
    case LeaseResult::kValid: break;
    case LeaseResult::kStopped: return SetupOutcome::kStopped;
    case LeaseResult::kExpired: return SetupOutcome::kPasswordExpired;
    }
    label.gDS14Parts.resize(kDS14Parts);
    session.gAnTable = readWholeTable(u"AnTable", {u"AnCode"});
    session.gQnTable = readWholeTable(u"QnTable", {u"QnCode"});
    session.gSnTable = readWholeTable(u"SnTable", {u"SnCode"});
    session.gSSTable = readWholeTable(u"SSTable", {u"AnCode"});
    loadLookUpLists(session, ui);
    session.gLicenseRows = kOneEmptyRow;
    session.gLicenseRows = readWholeTable(u"License", {u"FacWrldCode", u"ProdCode"});
    if (options.firstActivation) readDefaultTestSwitches(label);
    return SetupOutcome::kReady;
}

std::optional<bool> passwordLeaseExpired(std::u16string_view changeDate, long long leaseDays,
                                         std::chrono::sys_days today) {
    using namespace std::chrono;
    // The date must be exactly eight digits, and year_month_day::ok then rejects a month of 13 or
    // a 31st in a 30-day month.
    if (changeDate.size() != 8) return std::nullopt;
    for (char16_t c : changeDate)
        if (c < u'0' || c > u'9') return std::nullopt;
    auto number = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) v = v * 10 + (changeDate[i] - u'0');
        return v;
    };
    year_month_day date{year{number(0, 4)}, month{unsigned(number(4, 2))}, day{unsigned(number(6, 2))}};
    if (!date.ok()) return std::nullopt;
    long long days = (today - sys_days{date}).count();
    // The distance counts in either direction. A change 30 days from today under a lease of 30 has
    // expired; one 29 days away has not.
    return (days < 0 ? -days : days) >= leaseDays;
}

int idleIntervalMs(long long maxIdleMinutes) {
    if (maxIdleMinutes <= 0) return 0;
    const long long limit = INT_MAX;
    // INT_MAX / 60000 is 35791, so 35791 minutes give 2147460000 ms, and 35792 or more are clamped
    // to INT_MAX.
    return maxIdleMinutes > limit / 60000 ? INT_MAX : static_cast<int>(maxIdleMinutes * 60000);
}

}  // namespace cv::client
