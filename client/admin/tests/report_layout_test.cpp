// The report layout against a fixed-width font: wrapping, label/value
// lines, pages with their header rows and footers.
#include "client/admin/core/report_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testsupport/fixed_metrics.h"

using namespace cv::client;

namespace {

// Converts each UTF-16 unit to a char one for one. This only holds for ASCII text, and every text
// in these tests is ASCII.
std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }
std::u16string wide(const std::string &s) { return std::u16string(s.begin(), s.end()); }

using cv::test::FixedMetrics;

// Turns a count of characters into a line width by taking each character as half the body font
// size. The cases below rely on this: a width of 5 yields lines of five letters.
std::vector<std::string> wrap(const std::string &text, double chars) {
    FixedMetrics m;
    std::vector<std::string> out;
    for (const auto &l : wrapText(wide(text), chars * kBodyFont.size / 2, m, kBodyFont)) out.push_back(narrow(l));
    return out;
}

// The texts of a page in reading order, one string per line position.
std::vector<std::string> textsOf(const ReportPage &page) {
    std::vector<std::string> out;
    for (const auto &t : page.texts) out.push_back(narrow(t.text));
    return out;
}
// Matches whole texts only; a text that merely contains the string does not count.
bool has(const ReportPage &page, const std::string &text) {
    auto t = textsOf(page);
    return std::find(t.begin(), t.end(), text) != t.end();
}
// Returns the first text equal to the string. The pointer points into page.texts and is valid only
// while that page lives.
const ReportText *find(const ReportPage &page, const std::string &text) {
    for (const auto &t : page.texts)
        if (narrow(t.text) == text) return &t;
    return nullptr;
}

// Builds a log table of the given number of rows and a key table of one row. The log rows are
// identical except for EventInfo, which reads "entry 1", "entry 2" and so on. The key's event name
// matches the log's event.
ReportData activityData(int rows) {
    ReportData d;
    ReportTable &log = d.connections[u"RvCustomConnectionActivityLog"];
    log.fields = {{u"Title", 100}, {u"StartEndDate", 10}, {u"UsersName", 10}, {u"Date", 10},
                  {u"Time", 8},    {u"Event", 72},        {u"EventInfo", 1100}};
    for (int i = 0; i < rows; ++i)
        log.rows.push_back({u"Activity Log", u"1/1/26 - 1/31/26", u"CLERK", u"01/02/2026", u"10:00:00",
                            u"Print Full Face", wide("entry " + std::to_string(i + 1))});
    ReportTable &key = d.connections[u"RvCustomConnectionActivityLogKey"];
    key.fields = {{u"Title", 100}, {u"KeyEvent", 72}, {u"KeyEventInfo", 1100}};
    key.rows.push_back({u"Activity Log Key", u"Print Full Face", u"Donation ID Number, Port Number"});
    return d;
}

}  // namespace

// The cases show the rules. Empty text is one empty line. A trailing "\r" adds no line. "\r\n" is
// one break. "\r\r" leaves an empty line. Blanks are dropped at a wrap. A word wider than the line
// is cut at the width.
TEST(ReportWrap, LinesBreakAtLineEndsAndWrapAtBlanks) {
    struct Case {
        const char *text;
        double chars;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", 10, {""}},
        {"short", 10, {"short"}},
        {"one two three four", 9, {"one two", "three", "four"}},
        {"a\rb\r", 10, {"a", "b"}},
        {"a\r\nb\nc", 10, {"a", "b", "c"}},
        {"a\r\rb", 10, {"a", "", "b"}},
        {"abcdefghijklmnop", 5, {"abcde", "fghij", "klmno", "p"}},
        {"ab abcdefghij", 5, {"ab", "abcde", "fghij"}},
        // A word wider than the line breaks after a "|" before it breaks
        // between letters.
        {"ab|cd|efgh", 6, {"ab|cd|", "efgh"}},
        {"abcdefgh|ij", 5, {"abcde", "fgh|", "ij"}},
        {"x ab|cdefghijk|l", 6, {"x", "ab|", "cdefgh", "ijk|l"}},
    };
    for (const Case &c : cases) EXPECT_EQ(wrap(c.text, c.chars), c.lines) << c.text;
}

// A logged list of fields is one long "|"-joined token: its lines end at a
// "|", never between the letters of a field's name.
TEST(ReportPages, ALoggedFieldListBreaksOnlyAfterItsBars) {
    // Nine field names are cycled into a "|"-joined token and then cut to exactly 300 characters,
    // so the last name may end mid-word.
    const char *names[] = {"ICCBBAProdCode", "DonTypeIntUseCode", "UnitDivCode", "IntendedUse1", "IntendedUse2",
                           "ExpDateCode", "CollDateCode", "SecondaryProcessingMessage", "RequiredDateCode"};
    std::string token;
    for (size_t i = 0; token.size() < 300; ++i) token += (token.empty() ? "" : "|") + std::string(names[i % 9]);
    token.resize(300);
    ASSERT_EQ(token.size(), 300u);
    ReportData d = activityData(1);
    d.connections[u"RvCustomConnectionActivityLog"].rows[0][6] = wide(token);
    FixedMetrics m;
    for (const char *report : {"ActivityReport", "ActivityReportNoKey"}) {
        // Both activity layouts must wrap the cell the same way.
        auto pages = layOutReport(*reportDefinition(wide(report)), d, m);
        // The lines of the cell: the texts in its column that are parts of
        // the token.
        const ReportText *first = nullptr;
        for (const auto &page : pages)
            for (const auto &t : page.texts)
                if (!first && narrow(t.text).size() > 1 && token.rfind(narrow(t.text), 0) == 0) first = &t;
        ASSERT_TRUE(first) << report;
        std::vector<std::string> lines;
        for (const auto &page : pages)
            for (const auto &t : page.texts)
                if (t.x == first->x && token.find(narrow(t.text)) != std::string::npos) lines.push_back(narrow(t.text));
        ASSERT_GE(lines.size(), 2u) << report;
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i) {
            joined += lines[i];
            if (i + 1 < lines.size()) {
                // Each line but the last must end at a "|".
                EXPECT_EQ(lines[i].back(), '|') << report << ": " << lines[i];
            }
        }
        // The lines, joined without separators, must give back the token, so no character is lost
        // or repeated at a break.
        EXPECT_EQ(joined, token) << report;
    }
}

TEST(ReportDefinitions, EveryReportOfTheClientHasOne) {
    for (const char16_t *name : {u"ActivityReport", u"ActivityReportNoKey", u"AuditReport", u"AuditReportNoKey",
                                 u"Verification", u"Database", u"Database2", u"Database3"}) {
        auto r = reportDefinition(name);
        ASSERT_TRUE(r.has_value()) << narrow(name);
        EXPECT_FALSE(r->sections.empty());
    }
    // An unknown report name gives an empty optional rather than a definition.
    EXPECT_FALSE(reportDefinition(u"Project1").has_value());
    EXPECT_EQ(reportDefinition(u"ActivityReport")->sections.size(), 2u);
    EXPECT_EQ(reportDefinition(u"AuditReportNoKey")->sections.size(), 1u);
}

TEST(ReportPages, EveryPageHasTheTitleHeaderRowAndItsFooter) {
    FixedMetrics m;
    // Eighty entries are enough to need at least two pages.
    auto pages = layOutReport(*reportDefinition(u"ActivityReport"), activityData(80), m);
    ASSERT_GE(pages.size(), 2u);
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(has(pages[i], "Activity Log")) << i;
        EXPECT_TRUE(has(pages[i], "1/1/26 - 1/31/26")) << i;
        EXPECT_TRUE(has(pages[i], "User Name")) << i;
        EXPECT_TRUE(has(pages[i], "Activity Message")) << i;
        EXPECT_TRUE(has(pages[i], "Page " + std::to_string(i + 1) + " of " + std::to_string(pages.size()))) << i;
        // Every text's bottom edge stays within 792 − 36. The 0.01 allows for floating-point
        // rounding.
        for (const auto &t : pages[i].texts) EXPECT_LE(t.y + m.lineHeight(t.font), 792 - 36 + 0.01) << narrow(t.text);
    }
    // Every entry once, in order; the key after the last entry.
    int next = 1;
    // The counter advances only on the next expected entry. If an entry is missing or out of
    // order, it stalls below 81, which is 80 entries plus one.
    for (const auto &page : pages)
        for (const auto &t : textsOf(page))
            if (t == "entry " + std::to_string(next)) ++next;
    EXPECT_EQ(next, 81);
    EXPECT_TRUE(has(pages.back(), "Activity Log Key"));
    EXPECT_TRUE(has(pages.back(), "Donation ID Number, Port Number"));
    // The no-key layout must not print the key section on its last page.
    auto noKey = layOutReport(*reportDefinition(u"ActivityReportNoKey"), activityData(80), m);
    EXPECT_FALSE(has(noKey.back(), "Activity Log Key"));
}

TEST(ReportPages, LabelsLineUpWithTheStartOfTheirValueLines) {
    ReportData d;
    ReportTable &t = d.connections[u"RvCustomConnectionDatabase"];
    t.fields = {{u"title", 100}, {u"detailsDesc", 139}, {u"details", 295}};
    const std::string longValue(300, 'x');
    // Labels and values are split at "\r" and paired by position. The empty second label pairs
    // with the 300-character value, so "License Number:" pairs with "1234".
    t.rows.push_back({u"Facility Information Report", u"Facility Name:\r\rLicense Number:\r",
                      wide("Northfield\r" + longValue + "\r1234\r")});
    FixedMetrics m;
    auto pages = layOutReport(*reportDefinition(u"Database"), d, m);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(has(pages[0], "Facility Information Report"));
    const ReportText *name = find(pages[0], "Facility Name:"), *nameValue = find(pages[0], "Northfield");
    const ReportText *license = find(pages[0], "License Number:"), *licenseValue = find(pages[0], "1234");
    ASSERT_TRUE(name && nameValue && license && licenseValue);
    EXPECT_EQ(name->y, nameValue->y);
    EXPECT_EQ(license->y, licenseValue->y);
    // The long value took several lines between the two.
    EXPECT_GT(license->y - name->y, 3 * m.lineHeight(kBodyFont));
}

// Column widths follow the texts: each case names texts that must stand
// whole, on one line, in a report whose other columns are long.
TEST(ReportColumns, WidthsFromTheTextsKeepWordsAndShortCellsWhole) {
    const std::string longText =
        "Store at 1 to 6 C, irradiated, leukocytes reduced, for the intended recipient only, not for further "
        "manufacturing, see the circular of information for the use of human blood and blood components";
    struct Case {
        const char *report;
        ReportData data;
        std::vector<std::string> whole;
    };
    std::vector<Case> cases;
    {
        // A long attribute text beside short range values. The short values and the label must
        // each stand whole on one line.
        ReportData d;
        ReportTable &t = d.connections[u"RvCustomConnectionDatabase2"];
        t.fields = {{u"title", 100}, {u"detailsDesc", 240}, {u"details", 989},
                    {u"unknownVolPrompt", 240}, {u"rangeLow", 48}, {u"rangeHigh", 48}};
        t.rows.push_back({u"Product Label Report", u"Other Attributes1:\r", wide(longText + "\r"),
                          u"Volume of the unit in millilitres\r", u"10000000\r", u"99999998\r"});
        cases.push_back({"Database2", d, {"10000000", "99999998", "Other Attributes1:"}});
    }
    {
        // The event name is set in both tables next to long info texts. The name, the date and the
        // time must each stay whole.
        ReportData d = activityData(1);
        d.connections[u"RvCustomConnectionActivityLog"].rows[0][5] = u"Print Codabar ABORh Date and Time";
        d.connections[u"RvCustomConnectionActivityLog"].rows[0][6] = wide(longText);
        d.connections[u"RvCustomConnectionActivityLogKey"].rows[0][1] = u"Print Codabar ABORh Date and Time";
        d.connections[u"RvCustomConnectionActivityLogKey"].rows[0][2] = wide(longText);
        cases.push_back({"ActivityReport", d, {"Print Codabar ABORh Date and Time", "01/02/2026", "10:00:00"}});
    }
    FixedMetrics m;
    for (const Case &c : cases) {
        auto pages = layOutReport(*reportDefinition(wide(c.report)), c.data, m);
        for (const auto &text : c.whole) EXPECT_TRUE(has(pages[0], text)) << c.report << ": " << text;
        // No text may run past the right limit of 612 − 36.
        for (const auto &t : pages[0].texts) EXPECT_LE(t.x + m.width(t.text, t.font), 612 - 36 + 0.01) << narrow(t.text);
    }
}

// A saved label: its codes across, its decoded texts under them, label
// beside value, each on one line: a few lines a record.
TEST(ReportColumns, AVerificationRecordTakesAFewLines) {
    ReportData d;
    ReportTable &t = d.connections[u"RvCustomConnection1"];
    t.fields = {{u"UnitNumber", 13}, {u"ABORh", 6},    {u"Product", 8},        {u"ExpDate", 11},
                {u"ColDate", 11},    {u"TestCode", 20}, {u"detailsDesc", 96}, {u"details", 600}};
    const std::string facility = "Westmoor Regional Blood and Tissue Centre of the Upper Valley Counties";
    const std::string product = "RED BLOOD CELLS|CPD>AS1/450mL/refg|Irradiated|ResLeu:<5E6";
    // Forty-two records with eight labels and values each. The unit number ends in i % 10, so
    // record 0 is "W123426123450".
    for (int i = 0; i < 42; ++i)
        t.rows.push_back({wide("W12342612345" + std::to_string(i % 10)), u"5100", u"E0001V00", u"0261252359",
                          u"0261202359", u"N0012",
                          u"Facility Name:\rGroup/Factor:\rIntended Use:\rProduct Desc:\rIntended Use:\rExp. Date:\r"
                          u"Col. Date:\rTest Desc:\r",
                          wide(facility + "\rO Pos\rVolunteer Allogeneic\r" + product +
                               "\rVolunteer Allogeneic\r06 MAY 2026 23:59\r01 MAY 2026 23:59\rCMV Negative\r")});
    FixedMetrics m;
    auto pages = layOutReport(*reportDefinition(u"Verification"), d, m);
    const ReportText *unit = find(pages[0], "W123426123450"), *name = find(pages[0], facility);
    const ReportText *label = find(pages[0], "Facility Name:"), *last = find(pages[0], "CMV Negative");
    ASSERT_TRUE(unit && name && label && last);
    EXPECT_EQ(label->y, name->y);
    EXPECT_EQ(name->y, unit->y + m.lineHeight(kBodyFont));  // the line under the codes
    // The eighth value, "CMV Negative", sits eight lines below the codes, one line per label and
    // value pair.
    EXPECT_EQ(last->y, unit->y + 8 * m.lineHeight(kBodyFont));
    EXPECT_TRUE(has(pages[0], product));
    EXPECT_LE(pages.size(), 7u);  // 42 records
}

TEST(ReportPages, ARowTallerThanAPageContinuesOnTheNext) {
    ReportData d = activityData(1);
    // Two hundred line breaks make the cell taller than a page. The row has to continue onto later
    // pages, and the header row is repeated there.
    d.connections[u"RvCustomConnectionActivityLog"].rows[0][6] = wide(std::string(200, '\r') + "last line");
    FixedMetrics m;
    auto pages = layOutReport(*reportDefinition(u"ActivityReportNoKey"), d, m);
    ASSERT_GE(pages.size(), 2u);
    EXPECT_TRUE(has(pages.back(), "last line"));
    EXPECT_TRUE(has(pages.back(), "User Name"));
}

TEST(ReportPages, AReportWithoutRowsIsOnePageWithItsHeader) {
    FixedMetrics m;
    // Empty data still gives one page, with its title, header row and page footer.
    auto pages = layOutReport(*reportDefinition(u"Verification"), ReportData{}, m);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(has(pages[0], "Label Verification Report"));
    EXPECT_TRUE(has(pages[0], "Unit Number"));
    EXPECT_TRUE(has(pages[0], "Page 1 of 1"));
}
