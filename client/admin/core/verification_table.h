#pragma once
// The print server's shared table "Verification" of saved scans, and the
// rows of the report "Verification" made from it.
#include <string>
#include <string_view>
#include <utility>

#include "client/admin/core/report_layout.h"
#include "client/model/verification.h"
#include "client/link/containers.h"

namespace cv::client {

inline constexpr std::u16string_view kVerificationTable = u"Verification";
// What CreateTable is sent when the table is missing: the definition the
// print server makes the table with at start (protocol/work_tables.h), in
// double quotes.
std::u16string verificationDefinition();
inline constexpr std::u16string_view kNoTableDefinition = u"ERR(221) Table definition not found";
inline constexpr std::u16string_view kNoDataToSave = u"There is no data to save.";
inline constexpr std::u16string_view kVerificationPrintedQuestion =
    u"Did the verification report print completely and correctly? Warning: saying yes will delete all the records "
    u"from the print file.";

// The 15 column names in table order.
TStringArray verificationColumns();
// The grid's columns of a saved row: Index, unit number, group, product,
// expiration, collection and test codes.
inline constexpr int kVerificationGridColumns[] = {0, 1, 3, 6, 9, 11, 13};

// A saved row: index, then the 14 fields; and back.
TStringArray verificationRow(int index, const ScannedInfo &info);
ScannedInfo scannedFromRow(const TStringArray &row);

// Ascending by Index as a number; an Index that is not a whole number sorts
// after all that are, in the order it came (no exception: another
// workstation's row may hold anything).
void sortVerificationRows(TStringArray2D &rows);
// The next Index: one more than the greatest numeric Index (1 for none), so
// that a row another workstation removed does not make two rows share one.
int nextVerificationIndex(const TStringArray2D &rows);

// The connection "RvCustomConnection1" of the report "Verification".
ReportData verificationReportData(const TStringArray2D &rows);

}  // namespace cv::client
