// The saved verification rows: their order, the next Index, the report rows.
#include <gtest/gtest.h>

#include "client/admin/core/database_reports.h"
#include "client/admin/core/verification_table.h"

namespace cv::client {
namespace {

// Tests the verification row helpers: sorting rows by their Index column and finding the next
// Index, splitting text at a blank, building the labelled report rows, and turning a scanned
// record into a row and back.
TEST(VerificationRows, SortedByIndexAsNumberWithOddIndexesLast) {
    struct Case {
        TStringArray indexes, sorted;
        int next;
    };
    // Numeric indexes sort by value, so "10" follows "9". Indexes that are not numbers come last,
    // "x" here ahead of the empty one. The next Index is one past the largest, 3 giving 4. The
    // eleven-digit Index still sorts as a number, but the expected next is 3, so it does not count
    // toward it. No rows give 1.
    const Case cases[] = {
        {{u"1", u"10", u"2", u"9"}, {u"1", u"2", u"9", u"10"}, 11},
        {{u"x", u"3", u"", u"1"}, {u"1", u"3", u"x", u""}, 4},
        {{u"99999999999", u"2"}, {u"2", u"99999999999"}, 3},
        {{}, {}, 1},
    };
    for (const Case &c : cases) {
        TStringArray2D rows;
        // Each row has two cells, with the Index in cell 0.
        for (const auto &i : c.indexes) rows.push_back({i, u"W"});
        sortVerificationRows(rows);
        TStringArray got;
        for (const auto &r : rows) got.push_back(r[0]);
        EXPECT_EQ(got, c.sorted);
        EXPECT_EQ(nextVerificationIndex(rows), c.next);
    }
}

TEST(VerificationRows, SplitAtBlank) {
    struct Case {
        std::u16string text;
        size_t at;
        std::u16string first, second;
    };
    // A text shorter than at stays whole. Otherwise the cut is made at the first blank at or after
    // at, and the blank is dropped. With no blank the text stays whole.
    const Case cases[] = {
        {u"short", 10, u"short", u""},
        {u"abcde fgh ij", 3, u"abcde", u"fgh ij"},
        {u"abcdefgh", 3, u"abcdefgh", u""},
        {u"abc def", 3, u"abc", u"def"},
    };
    for (const Case &c : cases) {
        auto [first, second] = splitAtBlank(c.text, c.at);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

TEST(VerificationRows, ReportRowsLabelEachFilledDetail) {
    ScannedInfo info;
    info.DIN = u"W123426123456";
    info.facilityName = u"Demo Centre";
    info.productDesc = std::u16string(105, u'x') + u" yyyyyy zz";
    info.expDateText = u"05 MAY 2026 23:59";
    const ReportData d = verificationReportData({verificationRow(1, info)});
    const ReportTable &t = d.connections.at(u"RvCustomConnection1");
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.value(0, u"UnitNumber"), u"W123426123456");
    // Product Desc is followed by an empty label line because its 115-character value takes two
    // lines in details, broken at the blank before "zz".
    EXPECT_EQ(t.value(0, u"detailsDesc"), u"Facility Name:\rProduct Desc:\r\rExp. Date:\r");
    EXPECT_EQ(t.value(0, u"details"),
              u"Demo Centre\r" + std::u16string(105, u'x') + u" yyyyyy\rzz\r05 MAY 2026 23:59\r");
}

TEST(VerificationRows, RowAndRecordRoundTrip) {
    ScannedInfo info;
    // Each scanned field gets its own position as text, so every cell of the row is different.
    for (size_t i = 0; i < kScannedFields.size(); ++i) info.*kScannedFields[i].member = fromWire(std::to_string(i));
    const TStringArray row = verificationRow(7, info);
    ASSERT_EQ(row.size(), verificationColumns().size());
    EXPECT_EQ(row[0], u"7");
    // The fields follow the Index, so field 13 lands in column 14.
    EXPECT_EQ(row[14], u"13");
    EXPECT_EQ(verificationRow(7, scannedFromRow(row)), row);
    EXPECT_TRUE(ScannedInfo{}.empty());
    EXPECT_FALSE(info.empty());
}

}  // namespace
}  // namespace cv::client
