// The log windows' core: key tables, month lists, which entries each
// window keeps and the report connections built from them.
#include "client/admin/core/log_reports.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/link/requests.h"
#include "protocol/wire.h"

using namespace cv::client;

namespace {

// Truncates each char16_t to a char, which is exact for the ASCII texts compared here.
std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// A five-column log row: user, date, a fixed time, code and text. The lambda widens each char to a
// char16_t, so only ASCII input is carried over.
TStringArray entry(const char *user, const char *date, const char *code, const char *text = "t") {
    auto w = [](const char *s) { return std::u16string(s, s + std::char_traits<char>::length(s)); };
    return {w(user), w(date), u"10:00:00", w(code), w(text)};
}

}  // namespace

// Key rows are numbered without gaps: row i holds code i+1, zero-padded to three digits ("001",
// "002", ...). keyRowOf finds a row by its code and gives nullptr for "099". Every audit label's
// code must be a key code with that key row's verb.
TEST(ActivityKey, TablesHoldEveryCodeOnceAndTheAuditCodesAreKeyCodes) {
    const auto &key = activityKey();
    for (size_t i = 0; i < key.size(); ++i) {
        // 24 bytes hold "%03zu" of any 64-bit size_t: at most 20 digits plus the terminator.
        char code[24];
        std::snprintf(code, sizeof code, "%03zu", i + 1);
        EXPECT_EQ(narrow(key[i].code), code);
    }
    // The trailing space is part of the expected name and is compared exactly.
    EXPECT_EQ(narrow(keyRowOf(u"002")->event), "Delete Alternate Product Record ");
    EXPECT_NE(narrow(keyRowOf(u"005")->fields).find("Month, Day,Year, Hour"), std::string::npos);
    EXPECT_EQ(narrow(keyRowOf(u"045")->verb), "PF2");
    EXPECT_EQ(keyRowOf(u"099"), nullptr);
    for (const auto &l : auditLabels()) {
        ASSERT_NE(keyRowOf(l.code), nullptr) << narrow(l.code);
        EXPECT_EQ(keyRowOf(l.code)->verb, l.verb);
    }
}

// Labels come in name order and each keeps its own code, so the codes are not sorted. The two
// "ABO-Rh" entries differ only by code (012, then 013), and a window must tell them apart by
// position.
TEST(ActivityKey, EachGroupOffersItsLabelsInNameOrderWithTheirOwnCodes) {
    struct Case {
        const char *group;
        std::vector<std::string> labels, codes;
    };
    const Case cases[] = {
        {"CodaBar Labels",
         {"ABO-Rh", "ABO-Rh", "Autologus", "Donation ID", "Expiration Date and Time", "Product Label Information"},
         {"012", "013", "011", "014", "031", "016"}},
        {"Additional Labels",
         {"Instruction Label", "Intended Recipient", "Patient Wristband", "Unit ID Set", "Wallet ID Card"},
         {"020", "028", "033", "022", "024"}},
        // The ten label types of the main window, the 2-D full faces (045,
        // 044) included.
        {"ISBT 128 Labels",
         {"ABO Rh", "ABO Rh / Date & Time", "Date & Time", "Facility", "Facility / Product", "Full Face",
          "Full Face 2D", "Full Face 2D Transition", "Product", "Product / Date & Time"},
         {"009", "040", "041", "018", "035", "019", "045", "044", "037", "036"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> labels, codes;
        // The group name is widened char by char, ASCII only.
        for (const auto &l : auditLabelsOf(std::u16string(c.group, c.group + std::strlen(c.group)))) {
            labels.push_back(narrow(l.label));
            codes.push_back(narrow(l.code));
        }
        EXPECT_EQ(labels, c.labels) << c.group;
        EXPECT_EQ(codes, c.codes) << c.group;
    }
}

// monthList gives one row per calendar month from the start's month to the end's, both included.
// Column 0 holds "YYYYMM" with the year padded to four digits. Days are ignored, so a range of two
// days across a month end reads two months, and a November-to-February range reads four months
// across the year change. Year 999 gives "0999".
TEST(LogMonths, ARangeReadsEveryMonthFromTheStartsToTheEnds) {
    struct Case {
        Day start, end;
        std::vector<std::string> months;
    };
    const Case cases[] = {
        {{2025, 11, 15}, {2026, 2, 10}, {"202511", "202512", "202601", "202602"}},
        {{2026, 3, 4}, {2026, 3, 4}, {"202603"}},
        {{2026, 3, 31}, {2026, 4, 1}, {"202603", "202604"}},
        {{999, 12, 1}, {1000, 1, 1}, {"099912", "100001"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> got;
        for (const auto &row : monthList(c.start, c.end)) got.push_back(narrow(row[0]));
        EXPECT_EQ(got, c.months);
    }
}

// Only two-digit month, two-digit day and four-digit year, all digits and joined by "/", are
// accepted. Year-first, a one-digit month, a non-digit, an empty text and a three-digit year are
// all rejected.
TEST(LogDates, OnlyMonthDayYearIsADate) {
    EXPECT_EQ(parseLogDate(u"02/10/2026"), (Day{2026, 2, 10}));
    for (const char16_t *bad : {u"2026/02/10", u"2/10/2026", u"02/1x/2026", u"", u"02/10/202"})
        EXPECT_FALSE(parseLogDate(bad).has_value());
}

// The reader lambda returns the whole of log for whatever months it is asked for. So every date
// and code filter seen here is done by searchLogs itself, and reads shows whether it read at all.
class LogSearch : public ::testing::Test {
protected:
    // The entries bracket the range: one the day before the start and one the day after the end
    // test that both bounds are inclusive. The "001" log-in, the "@Admin" user and the unknown
    // "099" test what each window keeps or drops.
    TStringArray2D log = {
        entry("CLERK", "11/14/2025", "019", "day before start"),
        entry("CLERK", "11/15/2025", "019", "start day"),
        entry("CLERK", "12/01/2025", "001", "log-in"),
        entry("@Admin", "12/02/2025", "019", "administrator template"),
        entry("SUPER", "12/03/2025", "099", "unknown code"),
        entry("SUPER", "01/05/2026", "012", "codabar 012"),
        entry("SUPER", "01/06/2026", "013", "codabar 013"),
        entry("CLERK", "02/10/2026", "003", "end day"),
        entry("CLERK", "02/11/2026", "019", "day after end"),
    };
    std::vector<TStringArray2D> reads;
    // No code means the activity window. A code means the audit window for that label.
    LogSearchResult search(Day start, Day end, std::optional<std::u16string> code = std::nullopt) {
        return searchLogs({start, end, code}, [this](const TStringArray2D &months) {
            reads.push_back(months);
            return log;
        });
    }
    // Column 4 is the entry's text.
    static std::vector<std::string> texts(const LogSearchResult &r) {
        std::vector<std::string> out;
        for (const auto &row : r.rows) out.push_back(narrow(row[4]));
        return out;
    }
};

// The activity window keeps every entry of the range except the "001" log-in and the "@Admin" one,
// the unknown "099" included. An audit code keeps only that code's entries, and the "@Admin"
// full-face print is still dropped.
TEST_F(LogSearch, EachWindowKeepsItsEntriesOfTheRange) {
    struct Case {
        const char *name;
        std::optional<std::u16string> code;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"activity", std::nullopt, {"start day", "unknown code", "codabar 012", "codabar 013", "end day"}},
        {"audit full face", u"019", {"start day"}},
        {"audit codabar 012", u"012", {"codabar 012"}},
        {"audit codabar 013", u"013", {"codabar 013"}},
    };
    for (const Case &c : cases) {
        auto r = search({2025, 11, 15}, {2026, 2, 10}, c.code);
        EXPECT_EQ(r.outcome, LogSearchResult::Outcome::kFound) << c.name;
        EXPECT_EQ(texts(r), c.kept) << c.name;
    }
}

// Each kept row gains a sixth column with its key event name, empty for a code the key lacks.
// keyUsed holds one key row per known code found, sorted by event name. Codes 003, 012, 013 and
// 019 give four rows, and 099 gives none.
TEST_F(LogSearch, EntriesGetTheirEventNameAndTheKeyRowsUsedSortByName) {
    auto r = search({2025, 11, 15}, {2026, 2, 10});
    ASSERT_EQ(r.rows.size(), 5u);
    EXPECT_EQ(narrow(r.rows[0][5]), "Print Full Face");
    EXPECT_EQ(narrow(r.rows[1][5]), "");  // "099" is not in the key
    std::vector<std::string> events;
    for (const auto &k : r.keyUsed) events.push_back(narrow(k.event));
    EXPECT_EQ(events, (std::vector<std::string>{"Log Out", "Print Codabar ABORh Date and Time", "Print Full Face",
                                                "Print Long Date Codabar ABO-Rh"}));
}

// An end before the start is refused with kBadRange before any read, so reads stays empty. A start
// equal to the end is allowed, as the one-month case above shows.
TEST_F(LogSearch, ARangeEndingBeforeItStartsReadsNothing) {
    auto r = search({2026, 2, 10}, {2026, 2, 9});
    EXPECT_EQ(r.outcome, LogSearchResult::Outcome::kBadRange);
    EXPECT_EQ(narrow(r.message), "The start date must be before the end date.");
    EXPECT_TRUE(reads.empty());
}

TEST_F(LogSearch, AFailedReadAndAnEmptyResultGiveTheirMessages) {
    // A first row with kError in column 0 is taken as a failed read, and its column 1 becomes the
    // message. A log whose only entry is a dropped log-in gives kNothingKept with no rows.
    log = {{std::u16string(kError), u"Connection to Corvanta Print Server failed.", u"", u"", u""}};
    auto failed = search({2026, 1, 1}, {2026, 1, 31});
    EXPECT_EQ(failed.outcome, LogSearchResult::Outcome::kReadFailed);
    EXPECT_EQ(narrow(failed.message), "Connection to Corvanta Print Server failed.");
    log = {entry("CLERK", "01/02/2026", "001")};
    auto none = search({2026, 1, 1}, {2026, 1, 31});
    EXPECT_EQ(none.outcome, LogSearchResult::Outcome::kNothingKept);
    EXPECT_EQ(narrow(none.message), "No activity exists within the selected date range.");
    EXPECT_TRUE(none.rows.empty());
}

// A print the server answered "Label may have printed" is logged with its
// text marked: both windows show it as such, with its fields as every
// print's; entries without the mark (all older ones) read as they always
// did, and only a print's entry is taken as marked.
TEST_F(LogSearch, APrintThatMayHavePrintedSaysSo) {
    // Marked entries carry this prefix ahead of the usual fields.
    const std::string mark(cv::wire::kMayHavePrintedLogMark);
    const std::string marked = mark + "2, V, 0, 0, 0, 0, 1, 1";
    // One print marked and one not, both code 009. Then a marked entry of a non-print code (026)
    // and one of the unknown 099, which must stay as written.
    log = {
        entry("CLERK", "01/05/2026", "009", marked.c_str()),
        entry("CLERK", "01/06/2026", "009", "2, V, 0, 0, 0, 0, 1, 1"),
        entry("ADMIN", "01/07/2026", "026", (mark + "Facility, CollFacWrldCode, W0002").c_str()),
        entry("CLERK", "01/08/2026", "099", marked.c_str()),
    };
    auto rows = [](const LogSearchResult &r) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto &row : r.rows) out.emplace_back(narrow(row[5]), narrow(row[4]));
        return out;
    };
    using Rows = std::vector<std::pair<std::string, std::string>>;
    // For code 009, the marked print's event gains " (may have printed)" and its text loses the
    // mark, so both prints show the same fields.
    const auto audit = search({2026, 1, 1}, {2026, 1, 31}, u"009");
    EXPECT_EQ(rows(audit),
              (Rows{{"Print ABO-Rh (may have printed)", "2, V, 0, 0, 0, 0, 1, 1"},
                    {"Print ABO-Rh", "2, V, 0, 0, 0, 0, 1, 1"}}));
    // The activity window reads marks the same way for prints only. The 026 row keeps its plain
    // event and the mark in its text, and the 099 row has an empty event and its marked text
    // untouched.
    EXPECT_EQ(rows(search({2026, 1, 1}, {2026, 1, 31})),
              (Rows{{"Print ABO-Rh (may have printed)", "2, V, 0, 0, 0, 0, 1, 1"},
                    {"Print ABO-Rh", "2, V, 0, 0, 0, 0, 1, 1"},
                    {"Table Row Change", mark + "Facility, CollFacWrldCode, W0002"},
                    {"", marked}}));
    // The audit report is titled by the label, whatever its first entry.
    auto data = logReportData(true, audit.rows, audit.keyUsed, u"1/1/26", u"1/31/26");
    // at() throws std::out_of_range when the connection is absent, which fails the test.
    const ReportTable &report = data.connections.at(u"RvCustomConnectionAuditLog");
    EXPECT_EQ(narrow(report.value(0, u"Title")), "Print ABO-Rh\r\n Audit Log");
    EXPECT_EQ(narrow(report.value(0, u"Event")), "Print ABO-Rh (may have printed)");
    EXPECT_EQ(narrow(report.value(1, u"Event")), "Print ABO-Rh");
}

// The first flag chooses audit or activity, and that decides the connection names (…AuditLog /
// …AuditLogKey, or …ActivityLog / …ActivityLogKey) and the title. The start and end are joined by
// " - ". Event comes from row column 5 and EventInfo from column 4. The key connection's
// KeyEventInfo is the key row's fields.
TEST(LogReportData, ConnectionsCarryTitleRangeAndKey) {
    TStringArray2D rows = {{u"CLERK", u"01/02/2026", u"10:00:00", u"019", u"text", u"Print Full Face"}};
    std::vector<ActivityKeyRow> key = {*keyRowOf(u"019")};
    auto audit = logReportData(true, rows, key, u"1/1/26", u"1/31/26");
    const ReportTable &log = audit.connections.at(u"RvCustomConnectionAuditLog");
    EXPECT_EQ(narrow(log.value(0, u"Title")), "Print Full Face\r\n Audit Log");
    EXPECT_EQ(narrow(log.value(0, u"StartEndDate")), "1/1/26 - 1/31/26");
    EXPECT_EQ(narrow(log.value(0, u"Event")), "Print Full Face");
    EXPECT_EQ(narrow(log.value(0, u"EventInfo")), "text");
    EXPECT_EQ(narrow(audit.connections.at(u"RvCustomConnectionAuditLogKey").value(0, u"Title")), "Audit Log Key");
    auto activity = logReportData(false, rows, key, u"a", u"b");
    EXPECT_EQ(narrow(activity.connections.at(u"RvCustomConnectionActivityLog").value(0, u"Title")), "Activity Log");
    EXPECT_EQ(narrow(activity.connections.at(u"RvCustomConnectionActivityLogKey").value(0, u"KeyEventInfo")),
              narrow(keyRowOf(u"019")->fields));
    // The first flag picks Audit or Activity, and a false second flag adds "NoKey".
    EXPECT_EQ(narrow(logReportName(true, false)), "AuditReportNoKey");
    EXPECT_EQ(narrow(logReportName(false, true)), "ActivityReport");
}
