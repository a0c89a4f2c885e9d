// The print requests of the main window: the field rules, the printer
// filter and offsets, the label count, the split volume, and the exact
// request texts against a scripted print server.
#include "client/model/label_print.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "client/link/print_requests.h"
#include "client/link/session.h"
#include "testsupport/scripted_server.h"

namespace cv::client {
namespace {

using namespace std::chrono;
using test::ScriptedServer;

// Converts to the wire form with toWire, so EXPECT_EQ compares narrow strings that gtest can print
// readably when a case fails.
std::string bytes(const std::u16string &s) { return toWire(s); }

// Returns the value of the first pair whose name matches. An absent name gives "<missing>", so a
// field the request lacks never passes for one that is present but empty.
std::u16string field(const NamedFields &fields, std::string_view name) {
    for (const auto &[n, v] : fields)
        if (n == name) return v;
    return u"<missing>";
}

// The date and time of an ISBT 128 date code cyyjjj[hhmm], as a scan
// stores them.
void expirationFromCode(LabelState &l, const std::string &code) {
    // Character 0 is skipped. Characters 1-2 are the year, added to 2000, and characters 3-5 the
    // day of that year, counted from January 1. Example: "026032" gives year 2026 and day 32,
    // which is January 1 plus 31 days, month 2 day 1, as the third case expects.
    const int year = 2000 + std::stoi(code.substr(1, 2));
    const int dayOfYear = std::stoi(code.substr(3, 3));
    l.gExpDate = sys_days{std::chrono::year{year} / 1 / 1} + days{dayOfYear - 1};
    // Only a 10-character code sets a time and only a 6-character one marks a date alone; any
    // other length sets neither flag.
    l.gExpTimeSet = code.size() == 10;
    l.gExpDateOnly = code.size() == 6;
    // Hours come from characters 6-7 and minutes from 8-9: "0260601430" gives 14 h 30 min.
    if (l.gExpTimeSet) l.gExpTime = hours{std::stoi(code.substr(6, 2))} + minutes{std::stoi(code.substr(8, 2))};
}

// Reads a named list from the client source tree at CV_SOURCE_DIR. A failed read gives an empty
// table, which the fixture's ASSERT_FALSE then stops on.
TStringArray2D lookUpList(const char16_t *name) {
    auto rows = loadDataFile(name, fromWire(CV_SOURCE_DIR "/client"));
    return rows ? *rows : TStringArray2D{};
}

// ---- Field rules ----------------------------------------------------------

TEST(PrintFieldRules, TestCodeKeepsAWholeCodeWithItsCheckCharacterAndDropsTheIdentifierOfOthers) {
    // Codes that open with "=\" or "&{" are sent whole plus a check character. The "&(" identifier
    // is dropped, leaving only what follows it. An empty code and a bare identifier both send
    // nothing.
    const struct {
        std::u16string code, sent;
    } cases[] = {
        {u"=\\900000000000000000", u"=\\900000000000000000A"},
        {u"&{012345678901234567", u"&{012345678901234567Z"},
        {u"&(N0001", u"N0001"},
        {u"", u""},
        {u"&(", u""},
    };
    // The input code is streamed so a failure names the case that broke.
    for (const auto &c : cases) EXPECT_EQ(bytes(testCodeField(c.code)), bytes(c.sent)) << bytes(c.code);
}

TEST(PrintFieldRules, ExpirationAndCollectionDatesAsTheServerTakesThem) {
    // Each case gives a date code, whether US rules apply, and the six fields the server should
    // take: month, day, year, hour, minute, time flag. A scanned time is sent under both rules
    // with flag T. A date alone gets 23:59 only under US rules and is otherwise sent without hour
    // or minute.
    const struct {
        std::string code;
        bool us;
        DateFields sent;
    } cases[] = {
        {"0260601430", true, {u"3", u"1", u"2026", u"14", u"30", u"T"}},
        {"0260601430", false, {u"3", u"1", u"2026", u"14", u"30", u"T"}},
        {"026032", true, {u"2", u"1", u"2026", u"23", u"59", u"F"}},
        {"026032", false, {u"2", u"1", u"2026", u"", u"", u"F"}},
        {"024366", true, {u"12", u"31", u"2024", u"23", u"59", u"F"}},
        {"0260010005", false, {u"1", u"1", u"2026", u"00", u"05", u"T"}},
    };
    for (const auto &c : cases) {
        LabelState l;
        expirationFromCode(l, c.code);
        DateFields d = expirationFields(l, c.us);
        // The six fields are joined with commas so one comparison shows all of them when any
        // differs.
        EXPECT_EQ(bytes(d.month + u"," + d.day + u"," + d.year + u"," + d.hour + u"," + d.minute + u"," + d.timeFlag),
                  bytes(c.sent.month + u"," + c.sent.day + u"," + c.sent.year + u"," + c.sent.hour + u"," +
                        c.sent.minute + u"," + c.sent.timeFlag))
            << c.code << (c.us ? " US" : "");

        // The same date given as the collection date never gets 23:59.
        LabelState coll;
        // The expiration members are copied one for one into the collection members, so both
        // functions see the same date and flags.
        coll.gCollDate = l.gExpDate;
        coll.gCollTime = l.gExpTime;
        coll.gCollTimeSet = l.gExpTimeSet;
        coll.gCollDateOnly = l.gExpDateOnly;
        DateFields cd = collectionFields(coll);
        // Whatever the locale, the collection fields carry only a scanned time and never the 23:59
        // fill; a date-only code sends no hour or minute.
        EXPECT_EQ(bytes(cd.hour + cd.minute), bytes(l.gExpTimeSet ? c.sent.hour + c.sent.minute : u"")) << c.code;
    }
    // A date with neither flag set is not sent at all: every field is empty except the time flag
    // "F".
    LabelState none;
    none.gExpDate = sys_days{2026y / 3 / 1};
    DateFields d = expirationFields(none, true);
    EXPECT_EQ(bytes(d.month + d.day + d.year + d.hour + d.minute + d.timeFlag), "F");
}

TEST(PrintFieldRules, UnitNumberAndDivisionCode) {
    LabelState l;
    // With no unit parts set, the unit number is empty.
    EXPECT_EQ(bytes(unitNumber(l)), "");
    l.gFacilityCode = u"W0000";
    l.gCollectionYear = u"26";
    l.gSequenceNmbr = u"000001";
    l.gFlagCharacters = u"00";
    l.gCheckDigit = u"F";
    // The parts are joined in order: facility "W0000", year "26", sequence "000001", flags "00",
    // check "F".
    EXPECT_EQ(bytes(unitNumber(l)), "W00002600000100F");

    // An undivided unit sends "00".
    EXPECT_EQ(bytes(unitDivCode(l)), "00");
    l.divided1 = u"A";
    l.divided2 = u"b";
    EXPECT_EQ(bytes(unitDivCode(l)), "00");  // not divided: the lists do not count
    l.divUnit = true;
    // Once divUnit is set, the two division characters are sent as they stand, letter case kept.
    EXPECT_EQ(bytes(unitDivCode(l)), "Ab");
    l.divided1 = u"0";
    // A "0" in the first division is still sent as typed here; splitApplies is where it counts as
    // no split.
    EXPECT_EQ(bytes(unitDivCode(l)), "0b");
}

// The main window's and the label dialogs' count alike: empty is one
// label, zero and more than 9999 are refused (the edit keeps what it holds,
// nothing is sent); a count is never cut to four digits.  Leading zeros
// are no part of the count ("00001" is one label).
TEST(PrintFieldRules, CountDropsLeadingZerosAndSendsOneToFourDigits) {
    // When the count is accepted, the edit shows the digits with non-digits and leading zeros
    // dropped ("1a2" becomes "12", "0100" becomes "100"). When it is refused, the edit keeps
    // exactly what was typed ("=W00", "10000"). "=W" holds no digit at all, so it counts as empty
    // and prints one label.
    const struct {
        std::u16string typed, edit, sent;  // sent "": refused
    } cases[] = {
        {u"0012", u"12", u"12"},     {u"", u"", u"1"},          {u"9999", u"9999", u"9999"},
        {u"100", u"100", u"100"},    {u"1a2", u"12", u"12"},    {u"0007", u"7", u"7"},
        {u"10", u"10", u"10"},       {u"00001", u"1", u"1"},    {u"0100", u"100", u"100"},
        {u"1", u"1", u"1"},          {u"=W", u"", u"1"},        {u"000009999", u"9999", u"9999"},
        {u"0", u"0", u""},           {u"0000", u"0000", u""},   {u"00", u"00", u""},
        {u"=W00", u"=W00", u""},     {u"10000", u"10000", u""}, {u"99999", u"99999", u""},
        {u"010000", u"010000", u""}, {u"&{012345", u"&{012345", u""},
        {u"12345678901234567890", u"12345678901234567890", u""},
    };
    for (const auto &c : cases) {
        LabelCount n = normaliseCount(c.typed);
        EXPECT_EQ(bytes(n.edit), bytes(c.edit)) << bytes(c.typed);
        EXPECT_EQ(bytes(n.sent), bytes(c.sent)) << bytes(c.typed);
        // refused() has to agree with an empty sent text in every case.
        EXPECT_EQ(n.refused(), c.sent.empty()) << bytes(c.typed);
    }
    // The name passed in is embedded in the message, so each dialog names its own field.
    EXPECT_EQ(bytes(countRangeMessage(u"Number of Cards")),
              "The Number of Cards must be from 1 to 9999. Type a number in that range, or leave it empty to print one.");
}

// ---- Printers and offsets ---------------------------------------------------

TEST(PrinterSelection, OnlyPortsOfTheLabelsFormAndNoneFromAFailedOrEmptyList) {
    // Columns: port, address, description, three settings, then the label form. Matching is on
    // that last column: form "2" picks the first and third rows although the first column holds
    // "2" in the second row, and form "3" picks none although the fourth column holds "3".
    const TStringArray2D ports = {{u"1", u"10.0.0.1", u"Zebra A", u"3", u"9600", u"F", u"2"},
                                  {u"2", u"10.0.0.2", u"Zebra B", u"3", u"9600", u"F", u"6"},
                                  {u"3", u"COM1", u"SATO C", u"1", u"9600", u"F", u"2"}};
    // Rows headed "ERROR" are never offered, even the one whose last column is empty and so equals
    // the empty form. A row with an empty port gives no printer either.
    const struct {
        const char *what;
        TStringArray2D list;
        std::u16string form;
        TStringArray names;
    } cases[] = {
        {"ABO/Rh stock", ports, u"2", {u"Zebra A", u"SATO C"}},
        {"full-face stock", ports, u"6", {u"Zebra B"}},
        {"no such stock", ports, u"3", {}},
        {"failed read", {{u"ERROR", u"Connection to Corvanta Print Server failed."}}, u"2", {}},
        {"failed read of a form-less code", {{u"ERROR", u"x", u"", u"", u"", u"", u""}}, u"", {}},
        {"no port", {{u"", u""}}, u"", {}},
        {"nothing", {}, u"2", {}},
    };
    for (const auto &c : cases) {
        TStringArray2D rows = printersOfForm(c.list, c.form);
        EXPECT_EQ(printerNames(rows), c.names) << c.what;
        // Nothing is indexed from a list that offers nothing.
        if (c.names.empty()) {
            // A list that offers nothing yields an empty port, even for the name "ERROR" that
            // heads a failed read.
            EXPECT_EQ(bytes(portOfPrinter(rows, u"ERROR")), "") << c.what;
        }
    }
    // The description matches regardless of letter case, and the port comes from the first column:
    // "sato c" gives "3".
    EXPECT_EQ(bytes(portOfPrinter(printersOfForm(ports, u"2"), u"sato c")), "3");
    // An empty name never matches a printer.
    EXPECT_EQ(bytes(portOfPrinter(ports, u"")), "");
    // Descriptions are unique; were they not, the last one counts.
    EXPECT_EQ(bytes(portOfPrinter({{u"1", u"", u"Twin"}, {u"7", u"", u"TWIN"}}, u"twin")), "7");
}

TEST(PrinterSelection, OffsetsOfThePortAndTheSetRecord) {
    // Each offset row is port, x, then y.
    const TStringArray2D offsets = {{u"1", u"1.5", u"-2"}, {u"3", u"0", u"0.25"}};
    EXPECT_EQ(bytes(offsetsOfPort(offsets, u"3").y), "0.25");
    EXPECT_EQ(bytes(offsetsOfPort(offsets, u"1").x), "1.5");
    // A port without a row gives empty x and y, not zeros.
    EXPECT_EQ(bytes(offsetsOfPort(offsets, u"2").x + offsetsOfPort(offsets, u"2").y), "");
    // A failed-read row is not taken as the record of a port named "ERROR".
    EXPECT_EQ(bytes(offsetsOfPort({{u"ERROR", u"x"}}, u"ERROR").x), "");

    // firstBadOffset checks x before y and reports only the first bad one, so "abc" with y "1000"
    // reports x. Empty is accepted. The range is -999.99 to 999.99 with at most two decimals, so
    // "12.345" fails on its third decimal and "1000" fails on range.
    const struct {
        std::u16string x, y;
        OffsetEdit bad;
    } checks[] = {
        {u"", u"1.5", OffsetEdit::kNone},    {u"-999.99", u"999.99", OffsetEdit::kNone},
        {u"12.345", u"0", OffsetEdit::kX},   {u"1", u"1000", OffsetEdit::kY},
        {u"abc", u"1000", OffsetEdit::kX},   {u"1..2", u"", OffsetEdit::kX},
    };
    for (const auto &c : checks) EXPECT_EQ(firstBadOffset(c.x, c.y), c.bad) << bytes(c.x) << " " << bytes(c.y);

    // An empty offset is sent as 0; no printer sends an empty port, which
    // the server refuses.
    EXPECT_EQ(bytes(makeRequest(u"SXY", namedFieldsOf(offsetsRecord(u"1", u"", u"1.5")))), R"(SXY,"1","0","1.5")");
    // Only the two offsets are filled with "0"; the port is sent as given, even when empty.
    EXPECT_EQ(bytes(makeRequest(u"SXY", namedFieldsOf(offsetsRecord(u"", u"2", u"")))), R"(SXY,"","2","0")");
}

// ---- Split volume -----------------------------------------------------------

LabelState divided(const std::u16string &component, const std::u16string &modifier, const std::u16string &added) {
    // Builds a divided unit (division 1 "A") whose first product record holds the modifier in
    // column 3, the component in column 4, and the added attributes in column 8.
    LabelState l;
    l.divUnit = true;
    l.divided1 = u"A";
    l.gProductRec[0][3] = modifier;
    l.gProductRec[0][4] = component;
    l.gProductRec[0][8] = added;
    return l;
}

TEST(SplitVolumeRule, WhichDividedProductsAskTheSplitVolume) {
    // The component is matched exactly, letter case included. A modifier such as WASHED or
    // APHERESIS keeps red cells from asking. The two red-cell cases with "450 mL" differ only in
    // print type: the full face does not ask, while facility / product does.
    const struct {
        const char *what;
        LabelState label;
        PrintType type;
        bool split;
    } cases[] = {
        {"cryo", divided(u"CRYOPRECIPITATE", u"", u""), PrintType::kFullFace, true},
        {"pooled cryo", divided(u"POOLED CRYOPRECIPITATE", u"", u""), PrintType::kFullFace, false},
        {"red cells from a unit", divided(u"RED BLOOD CELLS", u"", u"From 450 mL"), PrintType::kProduct, true},
        {"red cells, other attributes", divided(u"RED BLOOD CELLS", u"", u"450 mL"), PrintType::kFullFace, false},
        {"red cells, other attributes, facility / product", divided(u"RED BLOOD CELLS", u"", u"450 mL"),
         PrintType::kFacilityProd, true},
        {"washed red cells", divided(u"RED BLOOD CELLS", u"WASHED", u"From 450 mL"), PrintType::kFacilityProd, false},
        {"apheresis red cells", divided(u"RED BLOOD CELLS", u"APHERESIS", u"From"), PrintType::kFullFace, false},
        {"whole blood", divided(u"WHOLE BLOOD", u"", u""), PrintType::kFullFace2D, true},
        {"letter case counts", divided(u"Whole Blood", u"", u""), PrintType::kFullFace, false},
        {"platelets", divided(u"PLATELETS", u"", u""), PrintType::kFullFace, false},
    };
    for (const auto &c : cases) EXPECT_EQ(splitApplies(c.label, c.type), c.split) << c.what;

    // A first division of "0" means no split even though divUnit is set.
    LabelState first = divided(u"WHOLE BLOOD", u"", u"");
    first.divided1 = u"0";
    first.divided2 = u"a";
    EXPECT_FALSE(splitApplies(first, PrintType::kFullFace)) << "Div. 1 of 0";
    LabelState whole = divided(u"WHOLE BLOOD", u"", u"");
    // Without divUnit no product asks, whatever its component.
    whole.divUnit = false;
    EXPECT_FALSE(splitApplies(whole, PrintType::kFullFace)) << "not divided";
}

// Constructing SplitVolume with true writes a split-volume group into the first free group column.
// Groups start at column 11 and step by 4. The destructor puts the record back, also while an
// exception unwinds.
TEST(SplitVolumeRule, TheAddedGroupGoesWhateverEndsThePrint) {
    LabelState l = divided(u"WHOLE BLOOD", u"", u"");
    // Group 1 (columns 11-12) is in use, so the first free group starts at 15.
    l.gProductRec[0][11] = u"A";
    l.gProductRec[0][12] = u"Volume";
    const TStringArray before = l.gProductRec[0];
    try {
        SplitVolume split(l, true);
        EXPECT_EQ(split.codeColumn(), 15);
        // The group code "2" and the label "Split volume in mLs" go into the group's two columns.
        EXPECT_EQ(bytes(l.gProductRec[0][15] + u"|" + l.gProductRec[0][16]), "2|Split volume in mLs");
        // This stands for a failed volume prompt; the record has to be restored by the time the
        // catch runs.
        throw std::runtime_error("the volume prompt failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(l.gProductRec[0], before);

    // Every group in use: none is added, and none is taken out.
    for (int g = 0; g < 6; ++g) l.gProductRec[0][size_t(11 + 4 * g)] = u"B";
    const TStringArray full = l.gProductRec[0];
    {
        SplitVolume split(l, true);
        // codeColumn 0 means no group was added, and the destructor then changes nothing.
        EXPECT_EQ(split.codeColumn(), 0);
    }
    EXPECT_EQ(l.gProductRec[0], full);
}

// ---- Requests -----------------------------------------------------------------

// A session with printers on ports 3 (ABO/Rh stock) and 4 (full faces) and
// the client's lookup lists; the scripted server acknowledges every print.
class PrintRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.pieces = 1;
        server_.pauseMs = 0;
        server_.useFromClient(u"ADMIN", u"Demo2025");
        // Two printers on the loopback address: port 3 on form 2 and port 4 on form 6, the form
        // column that printersOfForm filters on.
        session_.gPortList = {{u"3", u"127.0.0.1", u"Zebra A", u"3", u"9600", u"F", u"2"},
                              {u"4", u"127.0.0.1", u"Zebra F", u"3", u"9600", u"F", u"6"}};
        // Requests look blood groups and donation types up in these lists; the asserts stop a test
        // whose lists failed to load instead of letting it send empty fields.
        session_.gABORhGroups = lookUpList(u"ABORh\\ABORhGroups.txt");
        session_.gDonationTypes = lookUpList(u"ABORh\\DonationType.txt");
        ASSERT_FALSE(session_.gABORhGroups.empty());
        ASSERT_FALSE(session_.gDonationTypes.empty());
    }

    // The volume prompt records which group column it was asked for and answers "V" followed by
    // that number ("V11" for column 11), so each answer shows in the request at its group's place.
    // Returning true counts as answered.
    PrintOutcome print(PrintType type, const std::u16string &printer = u"Zebra A", const std::u16string &count = u"1") {
        PrintInputs in{label_, session_, facilities_};
        in.printer = printer;
        in.count = count;
        in.askVolume = [this](LabelState &l) {
            asked_.push_back(l.gUnknownVolumeField);
            l.gUnknownVolume = u"V" + fromWire(std::to_string(l.gUnknownVolumeField));
            return true;
        };
        return print(type, in);
    }
    // Callers that build their own inputs use this overload, which goes straight to printLabel.
    PrintOutcome print(PrintType type, PrintInputs &in) { return printLabel(type, in); }

    // Texts of every request the server got, in order.
    std::vector<std::string> sent() { return server_.texts(); }

    // Product E0010 made whole blood with two variable volumes (groups 1
    // and 2); its record as it stands.
    TStringArray wholeBloodOfTwoVolumes() {
        label_.gProductCode = u"E0010";
        TStringArray &rec = label_.gProductRec[0];
        rec[4] = u"WHOLE BLOOD";
        rec[11] = u"A";
        rec[12] = u"Volume";
        rec[15] = u"F";
        rec[16] = u"Anticoagulant";
        return rec;
    }

    // Every field is quoted, so the field count is half the quotes: `PAB,"3","2"` has four quotes
    // and two fields. This holds because the sender refuses a quote inside a field.
    static size_t fieldCount(const std::string &request) {
        size_t quotes = 0;
        for (char c : request) quotes += c == '"';
        return quotes / 2;
    }

    ScriptedServer server_;
    LabelState label_;
    SessionData session_;
    TStringArray2D facilities_ = {
        {u"W0000", u"Demo Blood Centre", u"Demo, DM 10000", u"Demo Health", u"Demo, DM 10001", u"1234567", u"99"}};
    std::vector<int> asked_;
};

TEST_F(PrintRequestTest, ProductWithoutVolumesOrStatement) {
    label_.gProductCode = u"E0001";
    label_.gDonTypeIntUseCode = u"V";
    // The first printer's port "3" goes first. Then come the product, the donation use code "V",
    // division "00" for an undivided unit, 13 empty fields and the count "1", 18 fields in all.
    PrintOutcome out = print(PrintType::kProduct);
    EXPECT_EQ(out.status, PrintStatus::kSent);
    EXPECT_EQ(bytes(out.result), "ACK");
    EXPECT_EQ(sent(), std::vector<std::string>{
                          R"(PPR,"3","E0001","V","00","","","","","","","","","","","","","","1")"});
    // The record has no variable volume group, so nothing is asked.
    EXPECT_TRUE(asked_.empty());
}

// Group O RhD positive goes to the printer as the library's blood type 2,
// which it prints as "=%5100" for a volunteer donation.
TEST_F(PrintRequestTest, AboRhOfAScannedGroupAlone) {
    label_.gABORhCode = u"51";
    label_.gDonationType = u"Volunteer Allogeneic Donation";
    print(PrintType::kABORh);
    // The donation type's description is looked up in the donation list and sent as the code "V".
    EXPECT_EQ(sent(), std::vector<std::string>{R"(PAB,"3","2","V","","","","","1")"});
}

TEST_F(PrintRequestTest, EachTypeSendsItsVerbWithItsFieldCount) {
    label_.gFacilityCode = u"W0000";
    label_.gCollectionYear = u"26";
    label_.gSequenceNmbr = u"000001";
    label_.gFlagCharacters = u"00";
    label_.gCheckDigit = u"F";
    label_.gProductCode = u"E0001";
    label_.gABORhCode = u"51";
    // Display name, verb and field count of each print type.
    const struct {
        const char16_t *name;
        const char *verb;
        size_t fields;
    } cases[] = {
        {u"ABO-Rh", "PAB", 8},         {u"ABO-Rh / Date & Time", "PAT", 24},
        {u"Date & Time", "PDL", 18},   {u"Facility", "PFC", 8},
        {u"Facility / Product", "PFP", 30}, {u"Full Face", "PFF", 52},
        {u"Full Face 2D", "PF2", 54},  {u"Full Face 2D Transition", "PFT", 52},
        {u"Product", "PPR", 18},       {u"Product / Date & Time", "PPD", 33},
    };
    for (const auto &c : cases) {
        // printTypeNamed takes only the exact display name; a lower-case name or an empty one
        // gives nothing.
        const auto type = printTypeNamed(c.name);
        ASSERT_TRUE(type) << c.verb;
        EXPECT_EQ(bytes(std::u16string(verbOf(*type))), c.verb);
        const size_t before = sent().size();
        // Types of 52 or more fields are the full faces, which go to the printer on form 6.
        EXPECT_EQ(print(*type, c.fields >= 52 ? u"Zebra F" : u"Zebra A").status, PrintStatus::kSent) << c.verb;
        // Each print sends exactly one request.
        ASSERT_EQ(sent().size(), before + 1) << c.verb;
        const std::string request = sent().back();
        // Every request opens with its three-letter verb and a comma.
        EXPECT_EQ(request.substr(0, 4), std::string(c.verb) + ",") << request;
        EXPECT_EQ(fieldCount(request), c.fields) << request;
    }
    EXPECT_FALSE(printTypeNamed(u"full face"));
    EXPECT_FALSE(printTypeNamed(u""));
}

TEST_F(PrintRequestTest, FullFace2DSendsTheOtherTextAndAnEmptyQRCode) {
    label_.gABORhCode = u"51";
    label_.gProductCode = u"E0001";
    label_.gOtherRegText = u"Static|text";
    PrintInputs in{label_, session_, facilities_};
    // The printer name matches regardless of letter case; the port lookup still gives 4.
    in.printer = u"zebra f";
    // printFields builds the named fields without sending anything.
    NamedFields f = printFields(PrintType::kFullFace2D, in).value();
    EXPECT_EQ(bytes(field(f, "OthrRegStaticText")), "Static|text");
    EXPECT_EQ(bytes(field(f, "QRCode")), "");
    EXPECT_EQ(bytes(field(f, "PortNmbr")), "4");
    ASSERT_EQ(print(PrintType::kFullFace2D, u"Zebra F").status, PrintStatus::kSent);
    const std::string request = sent().at(0);
    EXPECT_EQ(fieldCount(request), 54u);
    // The static text is sent unchanged, its "|" included, then the empty QR code, then the count.
    EXPECT_NE(request.find(R"("Static|text","","1")"), std::string::npos) << request;
}

TEST_F(PrintRequestTest, FacilitiesLicencesAndTheProductCodeFallback) {
    // The lower-case code still finds the facility row "W0000", so the facility lookup ignores
    // letter case.
    label_.gFacilityCode = u"w0000";
    // The processing facility row: code, name, city-state-zip, licence name, licence
    // city-state-zip, registration number, licence number.
    label_.gProcFacRow = {u"W0002", u"Proc Name", u"Proc CSZ", u"Proc Lic", u"Proc Lic CSZ", u"7654321", u"4321"};
    label_.gEnteredProductCode = u"E0002";
    PrintInputs in{label_, session_, facilities_};
    in.printer = u"Zebra A";
    NamedFields f = printFields(PrintType::kFullFace, in).value();
    // The licence name, city-state-zip and number stay empty until the matching include flag is
    // set.
    EXPECT_EQ(bytes(field(f, "FacilityName1") + u"|" + field(f, "FacCSZ1") + u"|" + field(f, "RegNumber1") + u"|" +
                    field(f, "LicName1") + u"|" + field(f, "LicNumber1")),
              "Demo Blood Centre|Demo, DM 10000|1234567||");
    EXPECT_EQ(bytes(field(f, "FacilityName2") + u"|" + field(f, "RegNumber2") + u"|" + field(f, "LicName2")),
              "Proc Name|7654321|");
    label_.gInclCollFDALicNmbr = true;
    label_.gInclProcFDALicNmbr = true;
    f = printFields(PrintType::kFullFace, in).value();
    EXPECT_EQ(bytes(field(f, "LicName1") + u"|" + field(f, "LicCSZ1") + u"|" + field(f, "LicNumber1")),
              "Demo Health|Demo, DM 10001|99");
    EXPECT_EQ(bytes(field(f, "LicName2") + u"|" + field(f, "LicCSZ2") + u"|" + field(f, "LicNumber2")),
              "Proc Lic|Proc Lic CSZ|4321");
    // The full face takes the product code itself; the date labels fall
    // back on the one typed in the expiration dialog.
    EXPECT_EQ(bytes(field(f, "ICCBBAProdCode")), "");
    EXPECT_EQ(bytes(field(printFields(PrintType::kABORhDateTime, in).value(), "ICCBBAProdCode")), "E0002");
    EXPECT_EQ(bytes(field(printFields(PrintType::kDate, in).value(), "ICCBBAProdCode")), "E0002");
    label_.gProcFacRow.clear();
    // With no processing row, the second facility's fields go out empty.
    EXPECT_EQ(bytes(field(printFields(PrintType::kDate, in).value(), "FacilityName2")), "");
}

// A label that lacks what its type prints sends nothing, and says why:
// a Print that prints nothing must not pass for one that printed.  The 2-D
// full face prints no label without a product (its product section and
// symbol carry the product code), where the other full faces print the
// quadrants they have.
TEST_F(PrintRequestTest, DataChecksSendNothingAndSayWhy) {
    label_.gEnteredProductCode = u"E0002";
    const std::string empty = "Nothing was printed: the label is empty (no donation number, blood group or product). "
                              "Scan or enter what it should carry, then print again.";
    const std::string noProduct = "Nothing was printed: the label has no product. Scan the product code or choose "
                                  "the product, then print again.";
    const struct {
        PrintType type;
        // The flag chooses between a bare label and one holding a donation number and a blood
        // group but no product; the expected message is empty when the print should go out.
        bool donationAndGroup;  // a donation number and a blood group, no product
        std::string message;    // "": sent
    } cases[] = {
        {PrintType::kFullFace, false, empty},
        {PrintType::kFullFace2D, false, empty},
        {PrintType::kFullFace2DTrans, false, empty},
        {PrintType::kFacilityProd, false,
         "Nothing was printed: the label has neither a donation number nor a product. Scan or enter one of them, "
         "then print again."},
        {PrintType::kProductDate, false, noProduct},
        // The print server would refuse its empty product code.
        {PrintType::kProduct, false, noProduct},
        {PrintType::kFullFace2D, true, noProduct},
        {PrintType::kFullFace, true, ""},
        {PrintType::kFullFace2DTrans, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(bytes(std::u16string(verbOf(c.type))) + (c.donationAndGroup ? ", donation number and group" : ""));
        // Both are reset on each pass, so one case's label never carries into the next.
        label_.gFacilityCode = c.donationAndGroup ? u"W0000" : u"";
        label_.gABORhCode = c.donationAndGroup ? u"51" : u"";
        const size_t before = sent().size();
        const PrintOutcome out = print(c.type, u"Zebra F");
        // A refused print reports kNothingToPrint and its reason, and the server count shows
        // nothing left.
        EXPECT_EQ(out.status, c.message.empty() ? PrintStatus::kSent : PrintStatus::kNothingToPrint);
        if (!c.message.empty()) {
            EXPECT_EQ(bytes(out.result), c.message);
        }
        EXPECT_EQ(sent().size(), before + (c.message.empty() ? 1 : 0));
    }

    // A blood group alone is enough for a full face.
    label_.gFacilityCode.clear();
    label_.gABORhCode = u"51";
    // The full face here has neither a donation number nor a product.
    EXPECT_EQ(print(PrintType::kFullFace).status, PrintStatus::kSent);
}

// A product's required date code against the dates the label has: each
// type refuses only for a date it carries, and names the date; a
// collection date given stays kept under a product that carries none and
// prints again under the next that does.
TEST_F(PrintRequestTest, RequiredDatesStopOnlyTheTypesThatCarryThem) {
    const std::u16string collection = u"Product E0010 requires a Collection Date, which the label lacks. Enter it "
                                      u"before printing.";
    const std::u16string expiration = u"Product E0010 requires an Expiration Date, which the label lacks. Enter it "
                                      u"before printing.";
    const std::u16string both = u"Product E0010 requires a Collection Date and an Expiration Date, which the label "
                                u"lacks. Enter them before printing.";
    const struct {
        // Column 37 holds the date code: "1" a collection date, "2" an expiration date, "3" both;
        // "0" and "" require none.
        std::u16string code;  // RequiredDateCode
        bool collectionGiven, expirationGiven;
        PrintType type;
        std::u16string refusal;  // "": sent
    } cases[] = {
        {u"1", false, true, PrintType::kFullFace, collection},
        {u"1", false, false, PrintType::kFullFace2D, collection},
        {u"1", false, false, PrintType::kFacilityProd, collection},
        {u"1", false, false, PrintType::kProductDate, u""},  // carries no collection date
        {u"1", true, false, PrintType::kFullFace2DTrans, u""},
        {u"2", true, false, PrintType::kFullFace, expiration},
        {u"2", false, false, PrintType::kDate, expiration},
        {u"2", false, false, PrintType::kABORhDateTime, expiration},
        {u"2", false, false, PrintType::kProduct, u""},
        {u"2", false, false, PrintType::kFacilityProd, u""},
        {u"3", false, false, PrintType::kFullFace, both},
        {u"3", true, false, PrintType::kProductDate, expiration},
        {u"3", true, true, PrintType::kFullFace, u""},
        {u"0", false, false, PrintType::kFullFace, u""},
        {u"", false, false, PrintType::kFullFace, u""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(bytes(c.code) + " " + bytes(std::u16string(verbOf(c.type))));
        // Each case starts from a fresh label so no date flag carries over.
        label_ = LabelState{};
        label_.gProductCode = u"E0010";
        label_.gProductRec[0][0] = u"E0010";
        label_.gProductRec[0][37] = c.code;
        // gCollTimeSet counts as a collection date given, and gExpDateOnly as an expiration date
        // given.
        label_.gCollTimeSet = c.collectionGiven;
        label_.gExpDateOnly = c.expirationGiven;
        const size_t before = sent().size();
        const PrintOutcome out = print(c.type, u"Zebra F");
        if (c.refusal.empty()) {
            EXPECT_EQ(out.status, PrintStatus::kSent);
            EXPECT_EQ(sent().size(), before + 1);
        } else {
            // A refusal reports kMissingDate with the date named, and no request reaches the
            // server.
            EXPECT_EQ(out.status, PrintStatus::kMissingDate);
            EXPECT_EQ(bytes(out.result), bytes(c.refusal));
            EXPECT_EQ(sent().size(), before);
        }
    }
    // A date kept under E0003 ("0") does not print; under "1" it does.
    label_ = LabelState{};
    label_.gProductCode = u"E0003";
    // Under code "0", the collection date kept on the label is withheld: the year is empty and the
    // flag is "F".
    label_.gProductRec[0][37] = u"0";
    label_.gCollTimeSet = true;
    label_.gCollDate = std::chrono::sys_days{std::chrono::year{2025} / 3 / 1};
    label_.gCollTime = std::chrono::hours{14} + std::chrono::minutes{30};
    EXPECT_EQ(bytes(collectionFields(label_).year), "");
    EXPECT_EQ(bytes(collectionFields(label_).timeFlag), "F");
    // Switching the same label to code "1" sends the kept date again, with 14:30 and flag "T".
    label_.gProductRec[0][37] = u"1";
    EXPECT_EQ(bytes(collectionFields(label_).year), "2025");
    EXPECT_EQ(bytes(collectionFields(label_).hour), "14");
    EXPECT_EQ(bytes(collectionFields(label_).timeFlag), "T");
}

TEST_F(PrintRequestTest, NoPrinterSendsNothing) {
    label_.gABORhCode = u"51";
    // An empty printer name is refused before any field is built.
    PrintOutcome out = print(PrintType::kABORh, u"");
    EXPECT_EQ(out.status, PrintStatus::kNoPrinter);
    EXPECT_EQ(bytes(out.result), "A Printer must be selected");
    EXPECT_TRUE(sent().empty());
}

TEST_F(PrintRequestTest, DividedWholeBloodAsksTheSplitVolumeThirdAndKeepsTheProduct) {
    const TStringArray before = wholeBloodOfTwoVolumes();
    label_.divUnit = true;
    label_.divided1 = u"A";
    label_.divided2 = u"b";
    // Preset so the test can show that printing clears it afterwards.
    label_.gUnknownVolume = u"left over";
    ASSERT_EQ(print(PrintType::kProduct).status, PrintStatus::kSent);
    // The two record groups are asked first (11, 15); the split volume, added at the next free
    // group 19, is asked third.
    EXPECT_EQ(asked_, (std::vector<int>{11, 15, 19}));
    // After the division "Ab", each group's code and answer follow in column order: "A","V11",
    // then "F","V15", then the split group's "2","V19".
    EXPECT_EQ(sent(), std::vector<std::string>{R"(PPR,"3","E0010","","Ab","A","V11","F","V15","2","V19",)"
                                               R"("","","","","","","","1")"});
    // The added split group is taken out again after sending, and the volume answer is cleared.
    EXPECT_EQ(label_.gProductRec[0], before);
    EXPECT_EQ(bytes(label_.gUnknownVolume), "");
}

// A volume left unanswered (the prompt closed, or dropped by the idle
// time-out before somebody else logs in) cancels the print: nothing is
// sent, nothing more is asked, and the label keeps its product record.
TEST_F(PrintRequestTest, AnUnansweredVolumeCancelsThePrint) {
    const struct {
        const char *name;
        // The prompt answers this many times, then leaves the next ask unanswered. With 1, it
        // answers column 11 and leaves column 15 open.
        int unanswered;  // the group left unanswered: 0 first, 2 the split volume
        bool divided;
        std::vector<int> asked;
    } cases[] = {
        {"first of three", 0, false, {11}},
        {"second of three", 1, false, {11, 15}},
        {"the split volume", 2, true, {11, 15, 19}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        label_ = LabelState();
        wholeBloodOfTwoVolumes();
        TStringArray &rec = label_.gProductRec[0];
        // Undivided cases get a third group at 19, so both ways there are three asks before the
        // last one.
        if (!c.divided) {
            rec[19] = u"2";
            rec[20] = u"Another";
        }
        label_.divUnit = c.divided;
        label_.divided1 = c.divided ? u"A" : u"0";
        const TStringArray before = rec;
        std::vector<int> asked;
        PrintInputs in{label_, session_, facilities_};
        in.printer = u"Zebra A";
        in.askVolume = [&](LabelState &l) {
            asked.push_back(l.gUnknownVolumeField);
            // Answers count up with each ask; once past c.unanswered, the prompt returns false
            // with an empty volume.
            const bool answered = int(asked.size()) <= c.unanswered;
            l.gUnknownVolume = answered ? u"250" : u"";
            return answered;
        };
        // Any unanswered volume ends the print as kCancelled, and no later group is asked.
        EXPECT_EQ(printLabel(PrintType::kProduct, in).status, PrintStatus::kCancelled);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(label_.gProductRec[0], before);
        EXPECT_EQ(bytes(label_.gUnknownVolume), "");
    }
    // Across all three cases no request was sent.
    EXPECT_TRUE(sent().empty());
}

TEST_F(PrintRequestTest, ASplitVolumeIsTakenOutWhenThePromptFails) {
    label_.gProductCode = u"E0010";
    label_.gFacilityCode = u"W0000";
    label_.divUnit = true;
    label_.divided1 = u"A";
    label_.gProductRec[0][4] = u"WHOLE BLOOD";
    const TStringArray before = label_.gProductRec[0];
    PrintInputs in{label_, session_, facilities_};
    in.printer = u"Zebra F";
    // A prompt that throws ends printLabel with the same exception; the split group added for the
    // prompt is gone once it has unwound.
    in.askVolume = [](LabelState &) -> bool { throw std::runtime_error("no prompt"); };
    EXPECT_THROW(printLabel(PrintType::kFullFace, in), std::runtime_error);
    EXPECT_EQ(label_.gProductRec[0], before);
    EXPECT_TRUE(sent().empty());
}

TEST_F(PrintRequestTest, RefusalsComeBackAsText) {
    // A double quote would end its field early: the sender refuses it.
    label_.gABORhCode = u"51";
    label_.gTestMessage = u"CMV \"NEG\"";
    PrintOutcome out = print(PrintType::kABORhDateTime);
    // The sender's refusal still reports kSent, carrying the refusal text as its result; only the
    // empty request list shows that nothing went out.
    EXPECT_EQ(out.status, PrintStatus::kSent);
    EXPECT_EQ(bytes(out.result), bytes(std::u16string(kQuoteRefused)));
    EXPECT_TRUE(sent().empty());

    label_.gTestMessage = u"CMV NEG";
    // The server answers every request with an error line: a code and a text.
    server_.setHandler([](const ScriptedServer::Request &) {
        return ScriptedServer::Reply{R"(ERR,"088","Printer label form mismatch")"};
    });
    out = print(PrintType::kABORhDateTime);
    // The error reply comes back reformatted as "ERR(code) text".
    EXPECT_EQ(bytes(out.result), "ERR(088) Printer label form mismatch");
    ASSERT_EQ(sent().size(), 1u);
}

// The label state fills every field of every type; a quote or a tilde only
// matters in a field the type's verb sends, so a test message holding one
// keeps neither the ABO/Rh nor the product label from printing.
TEST_F(PrintRequestTest, AReservedCharacterStopsOnlyTheTypesWhoseVerbSendsItsField) {
    label_.gFacilityCode = u"W0000";
    label_.gProductCode = u"E0001";
    label_.gABORhCode = u"51";
    const struct {
        PrintType type;
        bool refused;
    } cases[] = {
        {PrintType::kABORh, false},          {PrintType::kABORhDateTime, true}, {PrintType::kDate, true},
        {PrintType::kFacility, false},       {PrintType::kFacilityProd, false}, {PrintType::kFullFace, true},
        {PrintType::kFullFace2D, true},      {PrintType::kFullFace2DTrans, true}, {PrintType::kProduct, false},
        {PrintType::kProductDate, true},
    };
    // Each reserved character is paired with its own refusal text, and both run over every type.
    for (const auto &[message, refusal] : {std::pair{u"CMV \"NEG\"", kQuoteRefused}, std::pair{u"CMV ~NEG", kTildeRefused}}) {
        label_.gTestMessage = message;
        for (const auto &c : cases) {
            const std::string verb = bytes(std::u16string(verbOf(c.type)));
            const size_t before = sent().size();
            const PrintOutcome out = print(c.type);
            // A type whose verb sends the test message is refused; any other type goes out and
            // gets "ACK".
            EXPECT_EQ(bytes(out.result), c.refused ? bytes(std::u16string(refusal)) : "ACK") << verb;
            ASSERT_EQ(sent().size(), before + (c.refused ? 0 : 1)) << verb;
            if (!c.refused) {
                // An accepted request never holds the message text, which shows its verb leaves
                // that field out.
                EXPECT_EQ(sent().back().find("NEG"), std::string::npos) << sent().back();
            }
        }
    }
}

}  // namespace
}  // namespace cv::client
