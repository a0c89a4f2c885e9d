// The database report window's rules without widgets or server: the
// splits of long report values, the range typing, the searches over tables
// a fake reader hands in, and the rows of the report connections.
#include "client/admin/core/database_reports.h"

#include <gtest/gtest.h>

#include <map>

#include "client/link/requests.h"

using namespace cv::client;

namespace {

// Builds n copies of c so that a long value's blank sits at a known index, for example 89 x's,
// then a blank, then 10 y's.
std::u16string repeat(char16_t c, size_t n) { return std::u16string(n, c); }

// One row of the split table: the input, the position from which a split is sought, the variant to
// call, and the two expected parts.
struct SplitCase {
    const char *name;
    std::u16string text;
    size_t position;
    // True selects splitAtBlankOrBar, false selects splitAtBlank, so one table checks both
    // functions.
    bool bar;
    std::u16string first, second;
};

// The cases fix the split rule. Text no longer than the position stays whole in the first part.
// Otherwise the first blank at or after the position splits the text and is dropped. With the bar
// variant, a '|' at or after the position also ends the first part and stays in it, and whichever
// of the two comes first wins. For example, "abcd ef|gh" from position 3 stops at the blank at
// index 4 before the bar at index 7.
TEST(DatabaseReportsTest, SplitsLongValuesAfterThePosition) {
    // The text is 100 characters long and its only blank is at index 89, the 90th character. From
    // position 85 it splits into the 89 x's and the 10 y's.
    const std::u16string hundred = repeat(u'x', 89) + u" " + repeat(u'y', 10);
    const SplitCase cases[] = {
        {"not longer than the position", u"short text", 10, false, u"short text", u""},
        {"85 characters stay whole", repeat(u'a', 85), 85, true, repeat(u'a', 85), u""},
        {"blank at 90 of 100: 1-89 and 91-100", hundred, 85, true, repeat(u'x', 89), repeat(u'y', 10)},
        {"same by blank alone", hundred, 85, false, repeat(u'x', 89), repeat(u'y', 10)},
        {"no blank after the position", u"abcdefgh ijklmnop", 10, false, u"abcdefgh ijklmnop", u""},
        {"blank right at the position", u"abcd efgh", 4, false, u"abcd", u"efgh"},
        {"bar kept at the end of the first part", u"abcdef|ghi jk", 3, true, u"abcdef|", u"ghi jk"},
        {"bar is no stop for splitAtBlank", u"abcdef|ghi jk", 3, false, u"abcdef|ghi", u"jk"},
        {"blank before the bar wins", u"abcd ef|gh", 3, true, u"abcd", u"ef|gh"},
        {"empty", u"", 0, true, u"", u""},
    };
    for (const auto &c : cases) {
        // The case name is streamed into each expectation so that a failure says which row broke.
        SplitText s = c.bar ? splitAtBlankOrBar(c.text, c.position) : splitAtBlank(c.text, c.position);
        EXPECT_EQ(s.first, c.first) << c.name;
        EXPECT_EQ(s.second, c.second) << c.name;
    }
}

// One typing row: the kind of code, what the operator types, what the edit should then show, and
// how many characters are dropped.
struct TypingCase {
    RangeCodeKind kind;
    std::u16string typed, shown;
    // Counts dropped characters only; case changes are not counted. For example, "E00-1" loses
    // just the hyphen, so refused is 1.
    int refused;
};

// Product codes are upper-cased and must start with a letter; a hyphen is refused anywhere. An N
// code starts either with "N" followed by digits only, or with "1" followed by lower-case "a"
// only. Any other first character is refused.
TEST(DatabaseReportsTest, RangeEditsKeepOnlyCodeCharacters) {
    using enum RangeCodeKind;
    const TypingCase cases[] = {
        {kProduct, u"E0001", u"E0001", 0},
        {kProduct, u"e0001", u"E0001", 0},   // upper-case edit
        {kProduct, u"1", u"", 1},            // a digit first is refused
        {kProduct, u"E00-1", u"E001", 1},
        {kProduct, u"AB9Z", u"AB9Z", 0},
        {kNCode, u"n", u"N", 0},             // "n" first becomes "N"
        {kNCode, u"n0012", u"N0012", 0},
        {kNCode, u"N00a1", u"N001", 1},      // after "N" only digits
        {kNCode, u"1", u"1", 0},
        {kNCode, u"1b", u"1", 1},            // after "1" only "a"
        {kNCode, u"1A", u"1a", 0},           // lower-case edit
        {kNCode, u"1aaaa", u"1aaaa", 0},
        {kNCode, u"X", u"", 1},
        {kNCode, u"", u"", 0},
    };
    for (const auto &c : cases) {
        // The typed text is narrowed to a byte string for failure messages, which is enough for
        // these ASCII inputs.
        RangeTyping t = typeRangeCode(c.kind, c.typed);
        EXPECT_EQ(t.text, c.shown) << std::string(c.typed.begin(), c.typed.end());
        EXPECT_EQ(t.refused, c.refused) << std::string(c.typed.begin(), c.typed.end());
    }
}

// The older table's definition as the server gives it.
const std::u16string kOlderDefinition =
    u"PCode:\r\nICCBBAProdCode,C,5,\r\nCorvProdCode,C,12,\r\nProdDescription,C,128,\r\nModifier,C,40,\r\n"
    u"ComponentClass,C,40,\r\nAdditiveSolution,C,40,\r\nAttributes,C,100,\r\nMfrCaution,C,65,\r\n"
    u"AddAttributes,C,500,\r\nOtherInfo,C,500,\r\n"
    u"VolCode1,C,1,\r\nVolPrompt1,C,40,\r\nVolRngLow1,C,8,\r\nVolRngHigh1,C,8,\r\n"
    u"VolCode2,C,1,\r\nVolPrompt2,C,40,\r\nVolRngLow2,C,8,\r\nVolRngHigh2,C,8,\r\n"
    u"VolCode3,C,1,\r\nVolPrompt3,C,40,\r\nVolRngLow3,C,8,\r\nVolRngHigh3,C,8,\r\n"
    u"VolCode4,C,1,\r\nVolPrompt4,C,40,\r\nVolRngLow4,C,8,\r\nVolRngHigh4,C,8,\r\n"
    u"NotUSA,L,0,\r\nProdLife,I,0,\r\nProdLifeUnit,C,1,\r\nCollDateFlag,C,1;\r\n"
    u"ICCBBA_Code: ICCBBAProdCode;\r\nCorvanta_Code:[DUPS] CorvProdCode;\r\n";

// Indices count the definition's field lines from 0. ProdDescription is 2, AddAttributes 8,
// VolPrompt1 11, VolRngHigh4 25, ProdLife 27 and ProdLifeUnit 28. The four VolCodeN groups give
// four volume entries. requiredDate comes back -1, and the older-row test below shows that no
// Required Date line is produced from these columns.
TEST(DatabaseReportsTest, OlderProductColumnsAreFoundByName) {
    auto c = productColumnsFromDefinition(kOlderDefinition);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->description, 2);
    EXPECT_EQ(c->addAttributes, 8);
    ASSERT_EQ(c->volumes.size(), 4u);
    EXPECT_EQ(c->volumes[0].prompt, 11);
    EXPECT_EQ(c->volumes[3].high, 25);
    EXPECT_EQ(c->life, 27);
    EXPECT_EQ(c->lifeUnit, 28);
    EXPECT_EQ(c->requiredDate, -1);
    // As the definition travels: quoted, lines joined by "|".
    std::u16string joined;
    for (char16_t ch : kOlderDefinition)
        if (ch != u'\n') joined += ch == u'\r' ? u'|' : ch;
    auto travelled = productColumnsFromDefinition(u"\"" + joined + u"\"");
    ASSERT_TRUE(travelled);
    EXPECT_EQ(travelled->life, 27);
    EXPECT_EQ(travelled->volumes.size(), 4u);
    // The built-in fallback is the same layout.
    ProductColumns o = olderProductColumns();
    EXPECT_EQ(o.life, c->life);
    EXPECT_EQ(o.volumes[3].low, c->volumes[3].low);
    // Three inputs give no columns: empty text, a server error text, and the definition of a table
    // named X with a single field.
    for (std::u16string bad : {std::u16string(), std::u16string(u"ERR(101) no such table"),
                               std::u16string(u"X:\r\nA,C,1;\r\n")})
        EXPECT_FALSE(productColumnsFromDefinition(bad));
}

// A 38-column row in the layout of currentProductColumns. Judging by the expected report, the
// columns are 0 code, 1 Corvanta code, 2 description, 7 intended-use key, 8 bar-separated
// attributes, 12 to 14 volume prompt, low and high, 35 life, 36 life unit, 37 required-date flag.
TStringArray currentRow() {
    TStringArray r(38);
    r[0] = u"E0001", r[1] = u"RBNMCPARF5M0", r[2] = u"RED BLOOD CELLS", r[7] = u"01";
    r[8] = u"Irradiated|Store at 1 to 6 C|Approx ? mL";
    r[12] = u"Unit volume in mL", r[13] = u"100", r[14] = u"500";
    r[35] = u"42", r[36] = u"D", r[37] = u"2";
    return r;
}

// Splits a report cell at each CR. Text left after the last CR fails the test, because every line
// of a report cell must end with one. Empty text gives no lines.
std::vector<std::u16string> lines(const std::u16string &text) {
    std::vector<std::u16string> out;
    std::u16string line;
    for (char16_t c : text) {
        if (c == u'\r') {
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    EXPECT_TRUE(line.empty()) << "every line ends with a CR";
    return out;
}

TEST(DatabaseReportsTest, ProductRowLabelsEveryFilledField) {
    // Cell 0 is the title and cells 1 and 2 hold labels and values line for line. Cells 3 to 5
    // hold the volume prompt, low and high, each ending in CR. The map turns intended-use key "01"
    // into its statement.
    TStringArray r = productReportRow(currentRow(), currentProductColumns(), {{u"01", u"For transfusion"}});
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0], u"Product Label Report");
    using L = std::vector<std::u16string>;
    EXPECT_EQ(lines(r[1]), (L{u"ICCBBA Code:", u"Corvanta Code:", u"Product Description:", u"Intended Use:",
                              u"Other Attributes1:", u"Other Attributes2:", u"Other Attributes3:", u"Product Life:",
                              u"Required Date:"}));
    // The attributes split at '|' into three Other Attributes lines, and life "42" with unit "D"
    // shows as "42D". The empty columns 3 to 6 get no line at all.
    EXPECT_EQ(lines(r[2]), (L{u"E0001", u"RBNMCPARF5M0", u"RED BLOOD CELLS", u"For transfusion", u"Irradiated",
                              u"Store at 1 to 6 C", u"Approx ? mL", u"42D", u"Expirationtion Date Required"}));
    EXPECT_EQ(r[3], u"Unit volume in mL\r");
    EXPECT_EQ(r[4], u"100\r");
    EXPECT_EQ(r[5], u"500\r");
}

// Each case overwrites one column of the standard row and looks for one label. An empty shown
// means that label must be missing.
TEST(DatabaseReportsTest, ProductRowEdges) {
    struct Case {
        const char *name;
        int column;
        std::u16string value;
        std::u16string label, shown;  // shown "": no line with that label
    };
    const Case cases[] = {
        {"required date 1", 37, u"1", u"Required Date:", u"Collection Date Required"},
        {"required date 3", 37, u"3", u"Required Date:", u"Collection & Expiration Date Required"},
        {"other required date", 37, u"C", u"Required Date:", u""},
        {"life with leading zero", 35, u"042", u"Product Life:", u"42D"},
        {"life not a number", 35, u"x", u"Product Life:", u""},
        {"no life", 35, u"", u"Product Life:", u""},
        {"caution without statement", 7, u"77", u"Intended Use:", u""},
    };
    for (const auto &c : cases) {
        TStringArray row = currentRow();
        row[c.column] = c.value;
        TStringArray r = productReportRow(row, currentProductColumns(), {{u"01", u"For transfusion"}});
        auto labels = lines(r[1]), values = lines(r[2]);
        // Labels and values are aligned by index, so a label's value is read at the same position.
        auto at = std::find(labels.begin(), labels.end(), c.label);
        if (c.shown.empty()) {
            EXPECT_EQ(at, labels.end()) << c.name;
        } else {
            ASSERT_NE(at, labels.end()) << c.name;
            EXPECT_EQ(values[at - labels.begin()], c.shown) << c.name;
        }
    }
    // A long description: two value lines, its label then an empty one.
    TStringArray row = currentRow();
    // The 100-character description splits as in the split test. Its second value line gets an
    // empty label so that every later label stays on its value's line.
    row[2] = repeat(u'x', 89) + u" " + repeat(u'y', 10);
    TStringArray r = productReportRow(row, currentProductColumns(), {});
    auto labels = lines(r[1]), values = lines(r[2]);
    EXPECT_EQ(labels[2], u"Product Description:");
    EXPECT_EQ(labels[3], u"");
    EXPECT_EQ(values[2], repeat(u'x', 89));
    EXPECT_EQ(values[3], repeat(u'y', 10));
    // A short row is never read past its end.
    TStringArray shortRow{u"E0002", u"KEY", u"Platelets"};
    r = productReportRow(shortRow, currentProductColumns(), {});
    EXPECT_EQ(lines(r[1]).size(), 3u);
    EXPECT_EQ(r[3], u"");
}

// A 30-column older row read through the parsed older columns. Volume 4's prompt, low and high are
// columns 23 to 25, and life and unit are 27 and 28. OtherInfo in column 9 and the flag in column
// 29 yield no value line.
TEST(DatabaseReportsTest, OlderRowsUseTheirOwnColumns) {
    ProductColumns c = *productColumnsFromDefinition(kOlderDefinition);
    TStringArray row(30);
    row[0] = u"E0400", row[2] = u"OLD PLATELETS", row[9] = u"other info", row[23] = u"Volume 4";
    row[24] = u"10", row[25] = u"20", row[27] = u"5", row[28] = u"D", row[29] = u"Y";
    TStringArray r = productReportRow(row, c, {});
    using L = std::vector<std::u16string>;
    EXPECT_EQ(lines(r[2]), (L{u"E0400", u"OLD PLATELETS", u"5D"}));
    EXPECT_EQ(r[3], u"Volume 4\r");
    EXPECT_EQ(r[5], u"20\r");
}

TEST(DatabaseReportsTest, FacilityNCodeAndLicensedRows) {
    // The empty fourth value gets no label, leaving six. As in the product report, only filled
    // fields are labelled, and each label ends with CR.
    TStringArray f = facilityReportRow({u"W1234", u"Westmoor", u"Town", u"", u"Town", u"123", u"9"});
    EXPECT_EQ(f[0], u"Facility Information Report");
    EXPECT_EQ(f[1], u"Facility World Code:\rFacility Name:\rFacility City State & Zip:\rHolder City State & Zip:\r"
                    u"Registration Number:\rLicense Number:\r");
    // The empty third field is left out, so three labels and three values remain.
    TStringArray n = nCodeReportRow({u"N0001", u"CMV", u"", u"CMV NEG"});
    EXPECT_EQ(n[0], u"NCode Report");
    EXPECT_EQ(n[1], u"NCode:\rDescription:\rText (Long):\r");
    EXPECT_EQ(n[2], u"N0001\rCMV\rCMV NEG\r");
    TStringArray product = currentRow();
    // Cell 1 joins the facility code and name with a CR and has no trailing CR. When the
    // description needs two lines, as with 95 d's and "tail", the code cell gains an empty line to
    // stay aligned.
    TStringArray l = licensedReportRow(u"W0001", u"Northfield", product);
    EXPECT_EQ(l, (TStringArray{u"Licensed Product Report", u"W0001\rNorthfield", u"E0001\r", u"RED BLOOD CELLS\r"}));
    product[2] = repeat(u'd', 95) + u" tail";
    l = licensedReportRow(u"W0001", u"Northfield", product);
    EXPECT_EQ(l[2], u"E0001\r\r");
    EXPECT_EQ(l[3], repeat(u'd', 95) + u"\rtail\r");
}

// Tables by name; the calls made.
class FakeTables {
public:
    // Table contents by name. A name that is not present reads as the single row {"", ""}, which
    // the searches treat as an empty table.
    std::map<std::u16string, TStringArray2D> tables;
    // Returned by every definition call; tests replace it to simulate a missing or unreadable
    // definition.
    std::u16string definition = kOlderDefinition;
    // Records "rows <table>" or "range <table>" for each read, in order.
    std::vector<std::u16string> calls;
    // Holds the code list passed to the last products call, so tests can check which codes were
    // looked up.
    TStringArray2D productCodesAsked;

    // Each callback captures this, so the fake must outlive every reader it hands out. Edits to
    // tables show on the next call without building a new reader.
    DatabaseReader reader() {
        DatabaseReader r;
        // Ignores the field, value and index arguments and returns the whole table.
        r.rows = [this](std::u16string_view t, const TStringArray &, const TStringArray &, const TIntegerArray &) {
            calls.push_back(u"rows " + std::u16string(t));
            return table(t);
        };
        // Keeps rows whose column 0 lies between s and e inclusive under plain string order, so
        // E0002..E0399 keeps only E0002. A table whose first cell is kError passes through whole
        // so the search sees the failure. No match returns {"", ""}, the same as an empty table.
        r.range = [this](std::u16string_view t, std::u16string_view, std::u16string_view s, std::u16string_view e,
                         int) {
            calls.push_back(u"range " + std::u16string(t));
            TStringArray2D all = table(t), out;
            if (!all.empty() && all[0][0] == kError) return all;
            for (const auto &row : all)
                if (row[0] >= s && row[0] <= e) out.push_back(row);
            return out.empty() ? TStringArray2D{{u"", u""}} : out;
        };
        // Answers each code with {code, "KEY", "Product " + code}, so licensed rows can be built
        // without a product table.
        r.products = [this](const TStringArray2D &codes) {
            productCodesAsked = codes;
            TStringArray2D out;
            for (const auto &c : codes) out.push_back({c[0], u"KEY", u"Product " + c[0]});
            return out;
        };
        // Ignores the table name and returns the same text for every table.
        r.definition = [this](std::u16string_view) { return definition; };
        return r;
    }

private:
    // Looks up a table by name and falls back to the single row {"", ""} when there is none.
    TStringArray2D table(std::u16string_view t) {
        auto it = tables.find(std::u16string(t));
        return it == tables.end() ? TStringArray2D{{u"", u""}} : it->second;
    }
};

// A failed read: an error marker followed by the engine's text, which the searches hand on as
// their message.
const TStringArray2D kFailed{{u"ERROR", u"ERR(101) Table not found"}};

struct SearchCase {
    const char *name;
    DatabaseList list;
    std::map<std::u16string, TStringArray2D> tables;
    std::u16string facility;
    // An empty range means the whole table. searchPCodes is handed *range, so every kPCodes case
    // supplies one.
    std::optional<CodeRange> range;
    DatabaseBox box;
    std::u16string message;
    std::vector<std::u16string> codes;  // grid column 0 after a search that found rows
};

// Routes a case to its search function. The licensed search always gets the name "Name", and every
// other list, kFacilities included, goes to searchNCodes.
DatabaseOutcome runSearch(const SearchCase &c, FakeTables &fake, DatabaseTables &t) {
    switch (c.list) {
        case DatabaseList::kAltPCodes:
            return searchAltPCodes(fake.reader(), c.range, t);
        case DatabaseList::kPCodes:
            return searchPCodes(fake.reader(), *c.range, t);
        case DatabaseList::kLicensed:
            return searchLicensed(fake.reader(), c.facility, u"Name", c.range, t);
        default:
            return searchNCodes(fake.reader(), c.range, t);
    }
}

// A search that finds rows gives no box and no message. An empty table or a range miss gives an
// information box with a fixed text, and a missing facility gives a warning. A read failure passes
// the engine text on, in an information box for the product lists and an error box for licences
// and N codes.
TEST(DatabaseReportsTest, SearchesAndTheirMessages) {
    using enum DatabaseList;
    constexpr auto kFound = DatabaseBox::kNone, kInfo = DatabaseBox::kInformation, kWarn = DatabaseBox::kWarning,
                   kErr = DatabaseBox::kError;
    const TStringArray2D products{{u"E0001", u"k", u"One"}, {u"E0002", u"k", u"Two"}, {u"E0400", u"k", u"Old"}};
    // Pairs of facility code and product code: W0001 holds E0001 and E0005, and W0002 holds E0007.
    const TStringArray2D licences{{u"W0001", u"E0001"}, {u"W0001", u"E0005"}, {u"W0002", u"E0007"}};
    // The N code search also reads SpcTst for label texts, and a failure there fails the whole
    // search, as the last case shows.
    const TStringArray2D nCodes{{u"N0001", u"CMV"}, {u"N0012", u"HbS"}, {u"1aaaa", u"Lower"}};
    const TStringArray2D spcTst{{u"N0001", u"CMV", u"CMV NEG", u"CMV NEGATIVE"}};
    const SearchCase cases[] = {
        {"all products", kAltPCodes, {{u"AltPCode", products}}, u"", {}, kFound, u"", {u"E0001", u"E0002", u"E0400"}},
        {"empty product table", kAltPCodes, {}, u"", {}, kInfo, std::u16string(kNoAltPCodes), {}},
        {"product read fails", kAltPCodes, {{u"AltPCode", kFailed}}, u"", {}, kInfo,
         u"ERR(101) Table not found", {}},
        {"product range", kAltPCodes, {{u"AltPCode", products}}, u"", CodeRange{u"E0002", u"E0399"}, kFound, u"",
         {u"E0002"}},
        {"product range without rows", kAltPCodes, {{u"AltPCode", products}}, u"", CodeRange{u"F0000", u"F9999"},
         kInfo, std::u16string(kNoAltPCodesInRange), {}},
        {"older products", kPCodes, {{u"PCode", products}}, u"", CodeRange{u"E0300", u"E0500"}, kFound, u"",
         {u"E0400"}},
        {"older range without rows", kPCodes, {{u"PCode", products}}, u"", CodeRange{u"A0000", u"B0000"},
         kInfo, std::u16string(kNoPCodesInRange), {}},
        {"older table missing", kPCodes, {{u"PCode", kFailed}}, u"", CodeRange{u"A0000", u"B0000"}, kInfo,
         u"ERR(101) Table not found", {}},
        {"licensed without facility", kLicensed, {{u"License", licences}}, u"", {}, kWarn,
         std::u16string(kSelectFacilityFirst), {}},
        {"licensed of W0001", kLicensed, {{u"License", licences}}, u"W0001", {}, kFound, u"", {u"E0001", u"E0005"}},
        {"licensed range", kLicensed, {{u"License", licences}}, u"W0001", CodeRange{u"E0002", u"E0009"}, kFound, u"",
         {u"E0005"}},
        {"licensed range ends are inclusive", kLicensed, {{u"License", licences}}, u"W0001",
         CodeRange{u"E0001", u"E0005"}, kFound, u"", {u"E0001", u"E0005"}},
        {"licensed range without hit", kLicensed, {{u"License", licences}}, u"W0001", CodeRange{u"F0000", u"F9999"},
         kInfo, std::u16string(kNoDataInRange), {}},
        {"facility without licences", kLicensed, {{u"License", licences}}, u"W1234", {}, kInfo,
         std::u16string(kNoLicensedProducts), {}},
        {"licence read fails", kLicensed, {{u"License", kFailed}}, u"W0001", {}, kErr,
         u"ERR(101) Table not found", {}},
        {"all N codes", kNCodes, {{u"NCodes", nCodes}, {u"SpcTst", spcTst}}, u"", {}, kFound, u"",
         {u"N0001", u"N0012", u"1aaaa"}},
        {"N code range", kNCodes, {{u"NCodes", nCodes}}, u"", CodeRange{u"N0010", u"N9999"}, kFound, u"", {u"N0012"}},
        {"N code range without hit", kNCodes, {{u"NCodes", nCodes}}, u"", CodeRange{u"N5000", u"N9999"},
         kInfo, std::u16string(kNoDataInRange), {}},
        {"label texts fail", kNCodes, {{u"NCodes", nCodes}, {u"SpcTst", kFailed}}, u"", {}, kErr,
         u"ERR(101) Table not found", {}},
    };
    // Each case gets a fresh fake and empty tables. Only column 0 of the shown grid rows is
    // compared.
    for (const auto &c : cases) {
        FakeTables fake;
        fake.tables = c.tables;
        DatabaseTables t;
        DatabaseOutcome o = runSearch(c, fake, t);
        EXPECT_EQ(o.box, c.box) << c.name;
        EXPECT_EQ(o.message, c.message) << c.name;
        std::vector<std::u16string> shown;
        for (const auto &row : gridRows(c.list, t)) shown.push_back(row[0]);
        EXPECT_EQ(shown, c.codes) << c.name;
    }
}

// A list whose table the print server does not have says so in the
// operator's words, not with the engine's error text.
TEST(DatabaseReportsTest, AMissingTableIsNamed) {
    using enum DatabaseList;
    // The read error the table engine gives for a table it cannot open.
    const TStringArray2D invalidHandle{{u"ERROR", u"ERR(171) ISAM - Invalid table handle"}};
    struct Case {
        DatabaseList list;
        std::u16string table;
        DatabaseBox box;
        std::u16string message;
    } cases[] = {
        {kPCodes, u"PCode", DatabaseBox::kInformation, u"The Product Code table does not exist on this print server."},
        {kAltPCodes, u"AltPCode", DatabaseBox::kInformation,
         u"The Alternate Product Code table does not exist on this print server."},
        {kLicensed, u"License", DatabaseBox::kError, u"The Licensed Product table does not exist on this print server."},
        {kNCodes, u"NCodes", DatabaseBox::kError, u"The NCode table does not exist on this print server."},
    };
    // When the read fails and the definition call returns kNoTableDefinition, the search replaces
    // the engine text with a sentence naming the table. The box follows the list: information for
    // the product lists, error for licences and N codes. With a readable definition the engine
    // text is kept, which is how a missing table is told apart from an unreadable one.
    for (const auto &c : cases) {
        FakeTables fake;
        fake.tables[c.table] = invalidHandle;
        fake.definition = std::u16string(kNoTableDefinition);
        DatabaseTables t;
        // One case serves every list. W0001 gets the licensed search past its facility check, and
        // the A0000..Z9999 range gives searchPCodes a range to read.
        SearchCase search{"", c.list, {}, u"W0001", CodeRange{u"A0000", u"Z9999"}, {}, u"", {}};
        DatabaseOutcome o = runSearch(search, fake, t);
        EXPECT_EQ(o.box, c.box) << toWire(c.table);
        EXPECT_EQ(o.message, c.message) << toWire(c.table);
        // A table that is there but cannot be read keeps the reason.
        fake.definition = kOlderDefinition;
        EXPECT_EQ(runSearch(search, fake, t).message, u"ERR(171) ISAM - Invalid table handle") << toWire(c.table);
    }
}

// Each section reuses one fake and one DatabaseTables, so state left by one search is visible to
// the next.
TEST(DatabaseReportsTest, SearchDetails) {
    FakeTables fake;
    fake.tables[u"NCodes"] = {{u"N0001", u"CMV"}, {u"N0012", u"HbS"}};
    fake.tables[u"SpcTst"] = {{u"N0001", u"CMV", u"CMV NEG", u"CMV NEGATIVE"}};
    DatabaseTables t;
    ASSERT_TRUE(searchNCodes(fake.reader(), std::nullopt, t).ok());
    // Each NCodes row is joined by code with its SpcTst texts; N0012 has none, so it gets two
    // empty texts.
    EXPECT_EQ(gridRows(DatabaseList::kNCodes, t),
              (TStringArray2D{{u"N0001", u"CMV", u"CMV NEG", u"CMV NEGATIVE"}, {u"N0012", u"HbS", u"", u""}}));
    // A failed search keeps the rows of the last one.
    fake.tables[u"NCodes"] = kFailed;
    // A failed search returns early, leaving t.nCodes as the previous search filled it.
    EXPECT_FALSE(searchNCodes(fake.reader(), std::nullopt, t).ok());
    EXPECT_EQ(t.nCodes.size(), 2u);

    // Only the selected facility's codes in range are looked up.
    fake.tables[u"License"] = {{u"W0001", u"E0001"}, {u"W0001", u"E0005"}, {u"W0002", u"E0007"}};
    // Of W0001's codes, only E0005 falls in E0002..E0009. It is passed to products as the row
    // {code, ""}, and W0002's E0007 is never looked up. The facility code and name are stored for
    // the report.
    ASSERT_TRUE(searchLicensed(fake.reader(), u"W0001", u"Northfield", CodeRange{u"E0002", u"E0009"}, t).ok());
    EXPECT_EQ(fake.productCodesAsked, (TStringArray2D{{u"E0005", u""}}));
    EXPECT_EQ(t.licensedFacility, u"W0001");
    EXPECT_EQ(t.licensedFacilityName, u"Northfield");
    // A range without a hit leaves nothing to print.
    EXPECT_EQ(searchLicensed(fake.reader(), u"W0001", u"Northfield", CodeRange{u"F0000", u"F9999"}, t).message,
              kNoDataInRange);
    // A range miss returns kNoDataInRange and also clears t.licensed.
    EXPECT_TRUE(t.licensed.empty());

    // The older table's columns come from its definition, else the built-in layout.
    fake.tables[u"PCode"] = {{u"E0400", u"k", u"Old"}};
    // An unreadable definition does not fail the search; the built-in older layout is used
    // instead.
    fake.definition = u"ERR(101) Table not found";
    ASSERT_TRUE(searchPCodes(fake.reader(), {u"E0000", u"E9999"}, t).ok());
    EXPECT_EQ(t.pCodeColumns.life, olderProductColumns().life);

    // Opening: a failed statement table leaves the intended uses out; a
    // failed facility read is returned and leaves no facility.
    fake.tables[u"AnTable"] = kFailed;
    fake.tables[u"Facility"] = kFailed;
    // Facilities are filled beforehand so that the failed facility read can be seen emptying them.
    t.facilities = {{u"W0001"}};
    DatabaseOutcome o = readOpeningTables(fake.reader(), t);
    EXPECT_EQ(o.box, DatabaseBox::kError);
    EXPECT_TRUE(t.anTable.empty());
    EXPECT_TRUE(t.facilities.empty());
}

// Each list maps to a named report and connection. PCodes has zero rows because t.pCodes was never
// filled.
TEST(DatabaseReportsTest, ReportOfEachList) {
    DatabaseTables t;
    t.altPCodes = {currentRow()};
    t.facilities = {{u"W0001", u"Northfield"}, {u"W0002", u"Southbank"}};
    t.nCodes = {{u"N0001", u"CMV", u"", u""}};
    t.licensed = {currentRow()};
    t.licensedFacility = u"W0001";
    struct Case {
        DatabaseList list;
        std::u16string report, connection;
        size_t rows;
    };
    const Case cases[] = {
        {DatabaseList::kAltPCodes, u"Database2", u"RvCustomConnectionDatabase2", 1},
        {DatabaseList::kPCodes, u"Database2", u"RvCustomConnectionDatabase2", 0},
        {DatabaseList::kFacilities, u"Database", u"RvCustomConnectionDatabase", 2},
        {DatabaseList::kNCodes, u"Database", u"RvCustomConnectionDatabase", 1},
        {DatabaseList::kLicensed, u"Database3", u"RvCustomConnectionDatabase3", 1},
    };
    for (const auto &c : cases) {
        auto r = databaseReport(c.list, t);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->name, c.report);
        ASSERT_EQ(r->data.connections.count(c.connection), 1u);
        EXPECT_EQ(r->rows, c.rows);
        // Every connection the report's definition reads is there.
        auto def = reportDefinition(r->name);
        ASSERT_TRUE(def);
        EXPECT_EQ(def->sections[0].connection, c.connection);
        const ReportTable &table = r->data.connections.at(c.connection);
        for (const auto &col : def->sections[0].columns) {
            bool has = std::any_of(table.fields.begin(), table.fields.end(),
                                   [&](const ReportField &f) { return f.name == col.field; });
            EXPECT_TRUE(has) << std::string(col.field.begin(), col.field.end());
        }
    }
    // The product report carries the parameter unknownVolume. kNone has no report, so an empty
    // result comes back.
    EXPECT_EQ(databaseReport(DatabaseList::kAltPCodes, t)->data.params.at(u"unknownVolume"), u"DataMirrorHeader");
    EXPECT_FALSE(databaseReport(DatabaseList::kNone, t));
}

}  // namespace
