/*
 * Builds the rows of the shared table "Verification", reads them back, orders them, numbers new
 * ones and turns them into report rows. A saved row is the Index as text, then one cell per entry
 * of kScannedFields in that order. verificationRow writes such a row and scannedFromRow reads it
 * back. sortVerificationRows and nextVerificationIndex both read the Index through indexOf, so a
 * row whose Index is no number sorts last and never counts toward the next Index.
 */
#include "client/admin/core/verification_table.h"

#include <algorithm>

#include "client/admin/core/database_reports.h"
#include "client/model/scan_text.h"
#include "protocol/work_tables.h"

namespace cv::client {

// The wire definition converted, with one double quote added at each end.
std::u16string verificationDefinition() { return u"\"" + fromWire(wire::kVerificationDefinition) + u"\""; }

TStringArray verificationColumns() {
    return {u"Index",        u"UnitNumber",  u"FacilityName", u"ABORhCode",   u"GroupFactor",
            u"IntendedUse1", u"ProductCode", u"ProductDesc",  u"IntendedUse2", u"ExpDateCode",
            u"ExpDateText",  u"ColDateCode", u"ColDateText",  u"TestCode",    u"TestDesc"};
}

// Column i + 1 holds field i of kScannedFields; for index 7 the first cell is "7".
TStringArray verificationRow(int index, const ScannedInfo &info) {
    TStringArray row{fromWire(std::to_string(index))};
    for (const auto &f : kScannedFields) row.push_back(info.*f.member);
    return row;
}

ScannedInfo scannedFromRow(const TStringArray &row) {
    ScannedInfo info;
    // A row with fewer cells leaves the missing fields at their defaults, and extra cells are
    // ignored.
    for (size_t i = 0; i < kScannedFields.size(); ++i)
        if (i + 1 < row.size()) info.*kScannedFields[i].member = row[i + 1];
    return info;
}

namespace {

// The Index as a number; nullopt when it is not a whole number that fits.
std::optional<long> indexOf(const TStringArray &row) {
    // Ten or more digits, as in "1234567890", count as no number, so the value plus one still fits
    // the int that nextVerificationIndex returns.
    if (row.empty() || !scan::allDigits(row[0]) || row[0].size() > 9) return std::nullopt;
    return scan::number(row[0]);
}

}  // namespace

void sortVerificationRows(TStringArray2D &rows) {
    // A stable sort keeps rows with equal Indexes in the order they came.
    std::stable_sort(rows.begin(), rows.end(), [](const TStringArray &a, const TStringArray &b) {
        const auto x = indexOf(a), y = indexOf(b);
        if (x && y) return *x < *y;
        // A numbered row comes before an unnumbered one; two unnumbered rows compare equal, so
        // neither moves.
        return x.has_value() && !y.has_value();
    });
}

int nextVerificationIndex(const TStringArray2D &rows) {
    // With no numeric Index the result is 1; for Indexes "3", "x" and "8" it is 9.
    long greatest = 0;
    for (const TStringArray &row : rows)
        if (auto i = indexOf(row)) greatest = std::max(greatest, *i);
    return static_cast<int>(greatest + 1);
}

ReportData verificationReportData(const TStringArray2D &rows) {
    ReportData data;
    // operator[] creates the connection's table on first use.
    ReportTable &t = data.connections[u"RvCustomConnection1"];
    // Six code fields, then the label column and the value column built below, eight in all to
    // match each pushed row.
    t.fields = {{u"UnitNumber", 13}, {u"ABORh", 6},    {u"Product", 8},        {u"ExpDate", 11},
                {u"ColDate", 11},    {u"TestCode", 20}, {u"detailsDesc", 96}, {u"details", 600}};
    struct Detail {
        size_t column;
        std::u16string_view label;
        bool split;
    };
    // Columns follow verificationColumns (2 FacilityName, 7 ProductDesc, 14 TestDesc); split marks
    // the two descriptions that may take two lines.
    static constexpr Detail kDetails[] = {{2, u"Facility Name:", false}, {4, u"Group/Factor:", false},
                                          {5, u"Intended Use:", false},  {7, u"Product Desc:", true},
                                          {8, u"Intended Use:", false},  {10, u"Exp. Date:", false},
                                          {12, u"Col. Date:", false},    {14, u"Test Desc:", true}};
    // A missing cell reads as empty, so a short row gives empty fields.
    auto at = [](const TStringArray &row, size_t c) { return c < row.size() ? row[c] : std::u16string(); };
    for (const TStringArray &row : rows) {
        // A row with an empty Index is left out of the report.
        if (at(row, 0).empty()) continue;
        std::vector<std::u16string> out;
        for (size_t c : {1, 3, 6, 9, 11, 13}) out.push_back(at(row, c));
        std::u16string desc, details;
        for (const Detail &d : kDetails) {
            const std::u16string value = at(row, d.column);
            // An empty detail adds neither label nor value, so the two columns stay aligned line
            // for line.
            if (value.empty()) continue;
            // Only a split description of 111 characters or more is broken at a blank through
            // splitAtBlank with 110; a 200-character ProductDesc becomes two value lines.
            auto [first, second] = d.split && value.size() >= 111 ? splitAtBlank(value, 110) : SplitText{value, {}};
            details += first + u"\r";
            desc += std::u16string(d.label) + u"\r";
            if (!second.empty()) {
                details += second + u"\r";
                // The second value line gets an empty label line, so each following label stays
                // level with its value.
                desc += u"\r";
            }
        }
        out.push_back(desc);
        out.push_back(details);
        t.rows.push_back(std::move(out));
    }
    return data;
}

}  // namespace cv::client
