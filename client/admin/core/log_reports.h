#pragma once
// The activity log and the label audit, widget-free: the activity key (the
// vocabulary of logged events), the label kinds the audit offers, the
// months a date range reads, the entries each window keeps, the key rows
// those entries use and the report connections built from them.
//
// A log entry as ReadServerLogs delivers it: [user, "MM/DD/YYYY",
// "hh:mm:ss", code, text]; a kept entry gets column 5, its event name.
// A print the server answered "Label may have printed" (its text begins
// with wire::kMayHavePrintedLogMark) is kept with its text without the mark
// and its event name followed by kMayHavePrintedEvent, so that both windows
// and their reports tell it from a print that printed.
#include <array>
#include <compare>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/admin/core/report_layout.h"
#include "client/link/containers.h"
#include "client/link/list_requests.h"  // kNoActivity

namespace cv::client {

struct ActivityKeyRow {
    std::u16string_view code, verb, event, fields;
};
// 45 rows in code order; texts as the print server's logs mean them.
const std::array<ActivityKeyRow, 45> &activityKey();
// The key row of a code, or nullptr.
const ActivityKeyRow *keyRowOf(std::u16string_view code);

struct AuditLabel {
    std::u16string_view code, verb, group, label;
};
// The label kinds the audit offers, in code order: every print verb's
// code, the two 2-D full faces included.
inline constexpr size_t kAuditLabelCount = 21;
const std::array<AuditLabel, kAuditLabelCount> &auditLabels();
inline constexpr std::array<std::u16string_view, 3> kAuditGroups{u"Additional Labels", u"CodaBar Labels",
                                                                  u"ISBT 128 Labels"};
// The labels of a menu group in label-name order (ignoring case; equal
// names keep their code order).
std::vector<AuditLabel> auditLabelsOf(std::u16string_view group);

struct Day {
    int year = 0, month = 0, day = 0;
    auto operator<=>(const Day &) const = default;
};
// "MM/DD/YYYY" of a log entry; nullopt when it is not that.
std::optional<Day> parseLogDate(std::u16string_view text);
// One row ["YYYYMM"] per month from the start's month to the end's.
TStringArray2D monthList(Day start, Day end);

inline constexpr std::u16string_view kMayHavePrintedEvent = u" (may have printed)";

inline constexpr std::u16string_view kBadRange = u"The start date must be before the end date.";
inline constexpr std::u16string_view kNothingToPrint = u"No data exists to print.";

// What a search looks for: every entry but log-ins (activity), or the
// prints of one label kind (audit, auditCode set).
struct LogQuery {
    Day start, end;
    std::optional<std::u16string> auditCode;
};
struct LogSearchResult {
    enum class Outcome { kBadRange, kReadFailed, kNothingKept, kFound };
    Outcome outcome = Outcome::kBadRange;
    std::u16string message;          // the box's text unless kFound
    TStringArray2D rows;             // kept entries with their event name
    std::vector<ActivityKeyRow> keyUsed;  // by event name, ignoring case
};
using LogReader = std::function<TStringArray2D(const TStringArray2D &months)>;
// Checks the range, reads its months (reader is not called for a bad
// range) and keeps the entries the query wants, in log order.  "@Admin"
// entries are never kept: on a central server a template session can only
// read, so its entries are its log-ins and log-outs (each log-in also in
// the event log with its address), and on a workstation's own server they
// are the synchronisation's copies, not an operator's work.
LogSearchResult searchLogs(const LogQuery &query, const LogReader &reader);

// The report connections of a search: "RvCustomConnectionActivityLog" and
// "...ActivityLogKey", or for the audit "...AuditLog" and "...AuditLogKey".
ReportData logReportData(bool audit, const TStringArray2D &rows, const std::vector<ActivityKeyRow> &keyUsed,
                         std::u16string_view startText, std::u16string_view endText);
// "ActivityReport", "ActivityReportNoKey", "AuditReport", "AuditReportNoKey".
std::u16string logReportName(bool audit, bool withKey);

}  // namespace cv::client
