// The scan decoding against fake ports: what each structure writes, what it
// says, which dialogs it opens and in which order it asks.
#include <gtest/gtest.h>

#include <map>

#include "client/link/requests.h"
#include "client/model/scan_decoder.h"

using namespace cv::client;
using namespace std::chrono;

namespace {

// Donation-type rows the fake returns: name, letter, ABO offset and two texts, the last being the
// donor text the label should carry. Autologous and Autologous Only share offset -4, and
// ScanBloodGroup expects -4 to pick Autologous Only.
const TStringArray2D kDonationTypes = {
    {u"Volunteer Allogeneic", u"V", u"0", u"", u"", u"VOLUNTEER DONOR"},
    {u"Autologous", u"A", u"-4", u"", u"AUTOLOGOUS", u"AUTO DONOR"},
    {u"Autologous Only", u"2", u"-4", u"", u"AUTOLOGOUS", u"AUTO ONLY DONOR"},
    {u"Directed", u"D", u"-1", u"", u"", u"DIRECTED DONOR"},
    {u"Designated", u"X", u"1", u"", u"", u"DESIGNATED DONOR"},
    {u"Dedicated", u"Y", u"-3", u"", u"", u"DEDICATED DONOR"},
};

// A twelve-cell blood-group row with only the code (cell 1), the flag (cell 3) and the letter code
// (cell 10) filled; every other cell is empty.
TStringArray groupRow(std::u16string code, std::u16string flag, std::u16string letter) {
    TStringArray row(12);
    row[1] = std::move(code);
    row[3] = std::move(flag);
    row[10] = std::move(letter);
    return row;
}

// A 38-cell product record: code in cell 0, a fixed description in cell 2, the caution code in
// cell 7 and the product's test message in cell 9.
TStringArray product(std::u16string code, std::u16string caution = u"", std::u16string testMessage = u"") {
    TStringArray row(38);
    row[0] = std::move(code);
    row[2] = u"RED BLOOD CELLS";
    row[7] = std::move(caution);
    row[9] = std::move(testMessage);
    return row;
}

// Records every box and dialog in call order and answers each data request from in-memory tables,
// so a test can compare exactly what the decoder said and opened.
struct FakePorts : ScanPorts {
    std::vector<std::u16string> said;  // every box, with its kind
    std::vector<std::string> dialogs;
    // Consumed from the front by ask; once it is empty every question is answered No.
    std::vector<bool> answers;          // Yes/No in turn; No when used up
    std::map<std::u16string, TStringArray2D> tables, lists;
    std::vector<TStringArray2D> spcTstReads;  // successive "SpcTst" reads, last repeats
    TStringArray2D products;
    std::u16string productFails;  // the request's failure text; "" answers
    TStringArray2D types = kDonationTypes;
    // Default groups for tests that set none of their own: codes 51 and 62, both flagged T and
    // with no letter code.
    TStringArray2D groups = {groupRow(u"51", u"T", u""), groupRow(u"62", u"T", u"")};
    sys_days day = sys_days{year{2026} / 1 / 1};
    std::function<void(LabelState &)> onStatements, onNCodeEdit, onTestMessage, onIntendedUse;
    // Counts the "SpcTst" reads; tableRows clamps it to the last entry of spcTstReads.
    size_t spcTstRead = 0;

    // Writes each box as kind, an optional +sound marker, a colon and the text. The kind name is
    // picked by the ScanBox value, in the order error, warning, information, question.
    void message(ScanBox kind, bool sound, const std::u16string &text) override {
        static const char16_t *kinds[] = {u"error", u"warning", u"information", u"question"};
        said.push_back(std::u16string(kinds[int(kind)]) + (sound ? u"+sound: " : u": ") + text);
    }
    // Logs the question like any other box, then returns and removes the next queued answer.
    bool ask(ScanBox kind, bool sound, const std::u16string &text) override {
        message(kind, sound, text);
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    // A set productFails wins over any matching row. Otherwise the row whose cell 0 equals the
    // code is returned, and an unknown code gets an ERROR row carrying kProductNotFound.
    TStringArray2D productInfo(std::u16string_view code) override {
        if (!productFails.empty()) return {{u"ERROR", productFails}};
        for (const auto &r : products)
            if (r[0] == code) return {r};
        return {{u"ERROR", std::u16string(kProductNotFound)}};
    }
    // When spcTstReads is given, "SpcTst" reads walk through it; any table not set in tables reads
    // as one row of two empty cells.
    TStringArray2D tableRows(std::u16string_view table) override {
        if (table == u"SpcTst" && !spcTstReads.empty())
            return spcTstReads[std::min(spcTstRead++, spcTstReads.size() - 1)];
        auto it = tables.find(std::u16string(table));
        return it == tables.end() ? TStringArray2D{{u"", u""}} : it->second;
    }
    // A file not in lists sets the error text and returns no value; the missing-list test expects
    // that text at the start of the decoder's box.
    std::optional<TStringArray2D> dataFile(std::u16string_view name, std::u16string *error) override {
        auto it = lists.find(std::u16string(name));
        if (it != lists.end()) return it->second;
        *error = u"Cannot open file \"" + std::u16string(name) + u"\".";
        return std::nullopt;
    }
    const TStringArray2D &donationTypes() override { return types; }
    const TStringArray2D &aboRhGroups() override { return groups; }
    sys_days today() override { return day; }
    // Each dialog hook logs its name and then runs the test's callback, if one is set, to change
    // the label as the dialog would.
    void promptSpecialStatements(LabelState &l) override {
        dialogs.push_back("statements");
        if (onStatements) onStatements(l);
    }
    void intendedUsePrompt(LabelState &l) override {
        dialogs.push_back("intended-use");
        if (onIntendedUse) onIntendedUse(l);
    }
    void nCodeEdit(LabelState &l) override {
        // Logs the N code the editor opens on, so a test can check which code the decoder passed.
        dialogs.push_back("ncode-edit:" + toWire(l.gNCode));
        if (onNCodeEdit) onNCodeEdit(l);
    }
    void testMessage(LabelState &l) override {
        dialogs.push_back("test-message");
        if (onTestMessage) onTestMessage(l);
    }
};

// Used only for failure output: converts the UTF-16 scan with toWire so messages print readably.
std::string utf8(const std::u16string &s) { return toWire(s); }

}  // namespace

// How a line is cut and dispatched, and what the whole line says.
TEST(ScanSplit, LinesAndTheirMessages) {
    struct Case {
        std::u16string scan;
        int count;
        std::vector<std::u16string> said;
    };
    // The count is what decodeScan returns. W000026000001, with no leading '=', counts 0 and is
    // refused whole. Text before the first structure still lets that structure count, but the
    // whole line is refused. An unknown structure counts and draws a warning naming the line, and
    // two known structures count 2 without a box.
    const Case cases[] = {
        {u"", 0, {}},
        {u"W000026000001", 0, {u"error: W000026000001 is not a valid Data Structure."}},
        {u"x=W00002600000100", 1, {u"error: x=W00002600000100 is not a valid Data Structure."}},
        {u"=#12&>0260601430", 2, {u"warning: =#12&>0260601430 is an unknown data structure."}},
        {u"=", 1, {u"warning: = is an unknown data structure."}},
        {u"=+06000=W00002600000100", 2, {}},
        {u"=W00002600000100&>0260601430", 2, {}},
    };
    for (const Case &c : cases) {
        FakePorts ports;
        LabelState label;
        EXPECT_EQ(decodeScan(c.scan, {}, label, ports), c.count) << utf8(c.scan);
        EXPECT_EQ(ports.said, c.said) << utf8(c.scan);
    }
}

// One line fills both the donation number and the expiry date. The number gets its check character
// appended as the fourteenth character, the flags go to gFlagCharacters, and 0260601430 gives 01
// MAR 2026 at 14:30.
TEST(ScanSplit, NumberBeforeDateInOneLine) {
    FakePorts ports;
    LabelState label;
    decodeScan(u"=W00002600000100&>0260601430", {}, label, ports);
    EXPECT_EQ(label.gDIN, u"W000026000001F");
    EXPECT_EQ(label.gFlagCharacters, u"00");
    EXPECT_EQ(label.gExpDateText, u"01 MAR 2026 14:30");
    EXPECT_EQ(label.gExpTime, hours{14} + minutes{30});
    EXPECT_TRUE(label.gExpTimeSet);
    EXPECT_FALSE(label.gExpDateOnly);
}

TEST(ScanDonationNumber, FormsAndRefusals) {
    struct Case {
        std::u16string scan, din, flags, message;
    };
    // Thirteen characters with two flag digits, or thirteen alone, are accepted. A letter in the
    // flags, a short number or a letter where a digit belongs is refused with a sounded error.
    const Case cases[] = {
        {u"=W00002600000100", u"W000026000001F", u"00", u""},
        {u"=W000026000001", u"W000026000001F", u"", u""},
        {u"=A99992612345607", u"A999926123456", u"07", u""},  // check character appended below
        {u"=W0000260000010A", u"", u"", u"error+sound: W0000260000010A is not a valid Donation Identification Number."},
        {u"=W00002600000", u"", u"", u"error+sound: W00002600000 is not a valid Donation Identification Number."},
        {u"=WA0002600000100", u"", u"", u"error+sound: WA0002600000100 is not a valid Donation Identification Number."},
    };
    for (const Case &c : cases) {
        FakePorts ports;
        LabelState label;
        label.gDIN = u"kept";
        decodeScan(c.scan, {}, label, ports);
        if (c.message.empty()) {
            EXPECT_TRUE(ports.said.empty()) << utf8(c.scan);
            // Only the first 13 characters are compared, and the fourteenth must equal
            // gCheckDigit, so the check character is tied to the label rather than spelled out per
            // case.
            EXPECT_EQ(label.gDIN.substr(0, 13), c.din.substr(0, 13)) << utf8(c.scan);
            EXPECT_EQ(label.gDIN.size(), 14u);
            EXPECT_EQ(label.gDIN.substr(13), label.gCheckDigit);
            EXPECT_EQ(label.gFlagCharacters, c.flags);
        } else {
            EXPECT_EQ(ports.said, std::vector<std::u16string>{c.message});
            EXPECT_EQ(label.gDIN, u"kept") << "a refused number leaves the label's";
        }
    }
}

TEST(ScanDate, CenturyDayOfYearAndTime) {
    struct Case {
        int todayYear;
        std::u16string scan;
        bool collection;
        std::u16string text;  // empty: refused
        year_month_day date;
    };
    // Day 060 of 2026 is 01 MAR because January's 31 days and February's 28 come first, and day
    // 366 is accepted only in the leap year 2024. With today in 2026, 026060 falls in 2026 and
    // 966060 in 1966; with today in 2999, 000001 falls in 3000. Day 000, hour 24, minute 60, a
    // short code and a letter O in place of a digit are refused.
    const Case cases[] = {
        {2026, u"&>026060", false, u"01 MAR 2026", year{2026} / 3 / 1},
        {2026, u"=*0260601430", true, u"01 MAR 2026 14:30", year{2026} / 3 / 1},
        {2026, u"=*966060", true, u"01 MAR 1966", year{1966} / 3 / 1},
        {2999, u"=>000001", false, u"01 JAN 3000", year{3000} / 1 / 1},
        {2026, u"=>024366", false, u"31 DEC 2024", year{2024} / 12 / 31},
        {2026, u"=>026366", false, u"", {}},
        {2026, u"=>026000", false, u"", {}},
        {2026, u"=>0260602400", false, u"", {}},
        {2026, u"=>0260601260", false, u"", {}},
        {2026, u"=>02606", false, u"", {}},
        {2026, u"=>02606O", false, u"", {}},
    };
    for (const Case &c : cases) {
        FakePorts ports;
        // June 1 of the case's year is the fake today against which the year of each code is read.
        ports.day = sys_days{year{c.todayYear} / 6 / 1};
        LabelState label;
        label.gExpDateText = label.gCollDateText = u"kept";
        decodeScan(c.scan, {}, label, ports);
        const std::u16string &text = c.collection ? label.gCollDateText : label.gExpDateText;
        if (c.text.empty()) {
            ASSERT_EQ(ports.said.size(), 1u) << utf8(c.scan);
            // The error names the code without its two-character identifier, and a refused date
            // leaves both texts at kept and sets neither expiry flag.
            EXPECT_EQ(ports.said[0], u"error+sound: " + c.scan.substr(2) + u" is not a valid Date.");
            EXPECT_EQ(text, u"kept") << utf8(c.scan);
            EXPECT_FALSE(label.gExpTimeSet || label.gExpDateOnly);
            continue;
        }
        EXPECT_TRUE(ports.said.empty()) << utf8(c.scan);
        EXPECT_EQ(text, c.text) << utf8(c.scan);
        EXPECT_EQ(c.collection ? label.gCollDate : label.gExpDate, sys_days(c.date)) << utf8(c.scan);
        EXPECT_EQ(c.collection ? label.gCollDateCode : label.gExpDateCode, c.scan.substr(2));
        // Twelve characters mean the identifier, six date digits and four time digits; the
        // time-set and date-only flags must then be each other's opposite.
        const bool timed = c.scan.size() == 12;
        EXPECT_EQ(c.collection ? label.gCollTimeSet : label.gExpTimeSet, timed);
        EXPECT_EQ(c.collection ? label.gCollDateOnly : label.gExpDateOnly, !timed);
    }
}

// Groups: the direct code, a base letter code, a letter-and-digit code and a
// two-digit code within -3..4, and the donation type the offset names; a
// code none of them reads.
TEST(ScanBloodGroup, MatchesAndDonationTypes) {
    const TStringArray2D groups = {
        groupRow(u"51", u"T", u""),    // O pos: direct, and 48..55 by number
        groupRow(u"62", u"F", u""),    // no offsets
        groupRow(u"C0", u"t", u""),    // letter and digit
        groupRow(u"E1", u"T", u"E1"),  // letter code
        groupRow(u"G2", u"T", u"Gx"),  // letter code with no digit: never an offset
    };
    struct Case {
        std::u16string scan, code, offset, donationType;
    };
    // Scanning 47 against row 51 is offset -4 (47 − 51) and picks Autologous Only, and 48 is -3
    // and picks Dedicated. 46 and 55 fall outside the reach, so no row reads them. gABOOffset is
    // expected exactly as listed, empty in several matches.
    const Case cases[] = {
        {u"=%5100", u"51", u"0", u"Volunteer Allogeneic"},
        {u"=%5200", u"51", u"", u"Designated"},     // offset 1
        {u"=%5000", u"51", u"-1", u"Directed"},     // offset -1 asks
        {u"=%4700", u"51", u"-4", u"Autologous Only"},  // 51 = 47 + 4
        {u"=%4800", u"51", u"", u"Dedicated"},          // 51 = 48 + 3
        {u"=%5400", u"51", u"", u""},                   // offset 3: no type has it
        {u"=%5500", u"", u"", u""},                     // 51 = 55 - 4: beyond
        {u"=%4600", u"", u"", u""},
        {u"=%6300", u"", u"", u""},                 // row without offsets
        {u"=%C300", u"C0", u"", u""},               // offset 3: no type with "3"
        {u"=%E000", u"E1", u"-1", u"Directed"},
        {u"=%G300", u"", u"", u""},
        {u"=%51", u"", u"", u""},
    };
    for (const Case &c : cases) {
        FakePorts ports;
        ports.groups = groups;
        LabelState label;
        // Set beforehand so each case shows the decoder writes gABOOffset, even when it ends empty
        // or the code is refused.
        label.gABOOffset = u"stale";
        decodeScan(c.scan, {}, label, ports);
        // A code no row reads is said so; the label keeps its group.
        if (c.code.empty())
            EXPECT_EQ(ports.said, std::vector<std::u16string>{u"error+sound: " + c.scan.substr(2) +
                                                              u" is not a valid Blood Group."});
        else
            EXPECT_TRUE(ports.said.empty()) << utf8(c.scan);
        EXPECT_EQ(label.gABORhCode, c.code) << utf8(c.scan);
        EXPECT_EQ(label.gABOOffset, c.offset) << utf8(c.scan);
        EXPECT_EQ(label.gDonationType, c.donationType) << utf8(c.scan);
    }
}

TEST(ScanBloodGroup, OptionsPromptAndDonorText) {
    struct Case {
        ScanOptions options;
        std::u16string scan;
        bool prompted;
        std::u16string donationType, donorText;
    };
    // The intended-use prompt opens only with the first flag set, and then not for every scan: 47
    // prompts and 52 does not, while with the second flag as well 51 prompts too. The second flag
    // alone takes the donation type from gProdDonationType and leaves no donor text. The third
    // flag turns the donor text of Autologous Only into AUTOLOGOUS DONOR.
    const Case cases[] = {
        {{false, false, false}, u"=%4700", false, u"Autologous Only", u"AUTO ONLY DONOR"},
        {{false, false, true}, u"=%4700", false, u"Autologous Only", u"AUTOLOGOUS DONOR"},
        {{true, false, false}, u"=%4700", true, u"Autologous", u"AUTO DONOR"},  // the prompt chose
        {{true, false, false}, u"=%5200", false, u"Designated", u"DESIGNATED DONOR"},
        {{false, true, false}, u"=%4700", false, u"from product", u""},
        {{true, true, false}, u"=%5100", true, u"Autologous", u"AUTO DONOR"},
    };
    for (const Case &c : cases) {
        FakePorts ports;
        // The prompt's callback picks Autologous and clears the offset, so every prompted case
        // ends with Autologous whatever the scan matched.
        ports.onIntendedUse = [](LabelState &l) {
            l.gDonationType = u"Autologous";
            l.gABOOffset.clear();
        };
        LabelState label;
        label.gProdDonationType = u"from product";
        decodeScan(c.scan, c.options, label, ports);
        EXPECT_EQ(!ports.dialogs.empty(), c.prompted) << utf8(c.scan);
        EXPECT_EQ(label.gDonationType, c.donationType) << utf8(c.scan);
        EXPECT_EQ(label.gDonorTypeText, c.donorText) << utf8(c.scan);
    }
}

// A product code fills quadrant III and the divisions.  A refused one
// leaves no product from before it on the label (the scan was to replace
// it): no code, record, statement, typed code or divisions of the old one,
// and the error box names the code and says what to do.
TEST(ScanProduct, FormsDivisionsAndFailures) {
    const std::u16string todo =
        u"scan the product again, or click the label's Product information to choose it from the list.";
    const std::u16string form = u"\nThe label has no product now: " + todo;
    struct Case {
        std::u16string scan;
        std::u16string fails;  // the request's failure
        std::vector<std::u16string> said;
        std::u16string code;
        bool divided;
        std::u16string div1, div2;
    };
    // E0001V00 is an undivided unit, while VAb and V0c give divisions A and b, or 0 and c. A small
    // e, Q in place of V, a small first division or a capital second one is refused with the form
    // message. An unknown code and a failed request each put their own text first.
    const Case cases[] = {
        {u"=<E0001V00", u"", {}, u"E0001", false, u"0", u"0"},
        {u"=<E0001VAb", u"", {}, u"E0001", true, u"A", u"b"},
        {u"=<E0001V0c", u"", {}, u"E0001", true, u"0", u"c"},
        {u"=<e0001V00", u"", {u"error: =<e0001V00 is not a valid product code" + form}, u"", false, u"0", u"0"},
        {u"=<E0001Q00", u"", {u"error: =<E0001Q00 is not a valid product code" + form}, u"", false, u"0", u"0"},
        {u"=<E0001Va0", u"", {u"error: =<E0001Va0 is not a valid product code" + form}, u"", false, u"0", u"0"},
        {u"=<E0001V0B", u"", {u"error: =<E0001V0B is not a valid product code" + form}, u"", false, u"0", u"0"},
        {u"=<E9999V00",
         u"",
         {u"error: ERR(012) Can't find referenced product code\nProduct code E9999V00 is not on file, so the label "
          u"has no product now: " +
          todo},
         u"",
         false,
         u"0",
         u"0"},
        {u"=<E0001V00",
         u"Connection to Corvanta Print Server failed.",
         {u"error: Connection to Corvanta Print Server failed.\nProduct code E0001V00 could not be read, so the "
          u"label has no product now: " +
          todo},
         u"",
         false,
         u"0",
         u"0"},
    };
    for (const Case &c : cases) {
        FakePorts ports;
        ports.products = {product(u"E0001")};
        ports.productFails = c.fails;
        // The label holds E0002 of a divided unit, its statement and its
        // record, and a code typed before.
        LabelState label;
        label.gProductCode = u"E0002";
        label.gProductRec.assign(1, product(u"E0002", u"A3"));
        label.gStmtText = u"old statement";
        label.gEnteredProductCode = u"E0003";
        label.divUnit = true;
        label.divided1 = u"B";
        label.divided2 = u"c";
        decodeScan(c.scan, {}, label, ports);
        EXPECT_EQ(ports.said, c.said) << utf8(c.scan);
        EXPECT_EQ(label.gProductCode, c.code) << utf8(c.scan);
        // Cell 0 of the first record row follows the new code, so a refused scan leaves an emptied
        // record rather than E0002's.
        EXPECT_EQ(label.gProductRec.at(0).at(0), c.code) << utf8(c.scan);
        EXPECT_EQ(label.divUnit, c.divided) << utf8(c.scan);
        EXPECT_EQ(label.divided1, c.div1) << utf8(c.scan);
        EXPECT_EQ(label.divided2, c.div2) << utf8(c.scan);
        // The old statement is dropped in every case, whether the scan is accepted or refused.
        EXPECT_EQ(label.gStmtText, u"") << utf8(c.scan);
        // The typed code E0003 survives only when the scan is accepted.
        EXPECT_EQ(label.gEnteredProductCode, c.code.empty() ? u"" : u"E0003") << utf8(c.scan);
    }
}

// The structures beside a refused product code are still read.
TEST(ScanProduct, ARefusedCodeLeavesTheOtherStructures) {
    FakePorts ports;
    LabelState label;
    label.gProductCode = u"E0002";
    // One line with a number, a group and an unknown product: the first two are still written, and
    // the single box names the refused code.
    decodeScan(u"=W00012512345600=%5100=<E9999V00", {}, label, ports);
    EXPECT_EQ(label.gProductCode, u"");
    EXPECT_EQ(label.gDIN.substr(0, 13), u"W000125123456");
    EXPECT_EQ(label.gABORhCode, u"51");
    ASSERT_EQ(ports.said.size(), 1u);
    EXPECT_TRUE(ports.said[0].find(u"E9999V00") != std::u16string::npos) << utf8(ports.said[0]);
}

// The statement questions see the new product's test message and no
// statement of the previous product; without a caution code none is asked
// and none is kept.
TEST(ScanProduct, StatementsAndTestMessage) {
    // Runs once without a caution code and once with caution code 03 on the product row.
    for (const std::u16string caution : {u"", u"03"}) {
        FakePorts ports;
        ports.products = {product(u"E0002", caution, u"Irradiated")};
        std::u16string seenTest, seenStmt = u"none";
        // Records what the label held when the dialog opened, then picks a statement.
        ports.onStatements = [&](LabelState &l) {
            seenTest = l.gProdTestMessage;
            seenStmt = l.gStmtText + l.gOtherStmtText + l.gAffQuestCode;
            l.gStmtText = u"chosen";
        };
        LabelState label;
        label.gStmtText = u"old";
        label.gOtherStmtText = u"old other";
        label.gAffQuestCode = u"Q1";
        decodeScan(u"=<E0002A00", {}, label, ports);
        EXPECT_EQ(label.gProdTestMessage, u"Irradiated");
        if (caution.empty()) {
            EXPECT_TRUE(ports.dialogs.empty());
            EXPECT_EQ(label.gStmtText, u"");
            EXPECT_EQ(label.gAffQuestCode, u"");
        } else {
            EXPECT_EQ(seenTest, u"Irradiated");
            // The old statement, other statement and question code are already empty when the
            // dialog opens.
            EXPECT_EQ(seenStmt, u"");
            EXPECT_EQ(label.gStmtText, u"chosen");
        }
        // The letter A after E0002 gives the intended-use code and, through kDonationTypes,
        // Autologous with AUTO DONOR.
        EXPECT_EQ(label.gDonTypeIntUseCode, u"A");
        EXPECT_EQ(label.gProdDonationType, u"Autologous");
        EXPECT_EQ(label.gDonorTypeText, u"AUTO DONOR");
    }
}

TEST(ScanNCode, ListedCodesMessagesAndTheEditor) {
    // NCodes rows are code, name and a third cell; SpcTst rows carry the test message in their
    // third cell, CMV NEG for N0001.
    const TStringArray2D nCodes = {{u"N0001", u"Tested", u""}, {u"N0012", u"No text", u""}, {u"1AAAA", u"x", u""}};
    const TStringArray2D spcTst = {{u"N0001", u"Tested", u"CMV NEG", u"CMV negative"}};
    struct Case {
        std::u16string scan;
        std::vector<std::u16string> said;
        std::u16string testCode, testMessage;
    };
    const std::u16string ask12 = u"warning: " + noNCodeMessageQuestion(u"N0012");
    // A listed code with a message sets both fields, and characters after the five-character code
    // are dropped. A small n, an unlisted code or a four-character one is refused, and the label
    // keeps its fields. N0012 is listed without a message, so the question is asked and, with no
    // answers queued, No leaves the message empty.
    const Case cases[] = {
        {u"&(N0001", {}, u"&(N0001", u"CMV NEG"},
        {u"&(N0001junk", {}, u"&(N0001", u"CMV NEG"},
        {u"&(n0001", {u"error+sound: n0001 is not a valid NCode."}, u"kept", u"kept"},
        {u"&(1aaaa", {}, u"&(1aaaa", u""},
        {u"&(N9999", {u"error+sound: N9999 is not a valid NCode."}, u"kept", u"kept"},
        {u"&(N001", {u"error+sound: N001 is not a valid NCode."}, u"kept", u"kept"},
        {u"&(N0012", {ask12}, u"&(N0012", u""},
    };
    for (const Case &c : cases) {
        FakePorts ports;
        ports.tables[u"NCodes"] = nCodes;
        ports.tables[u"SpcTst"] = spcTst;
        LabelState label;
        label.gTestCode = label.gTestMessage = u"kept";
        decodeScan(c.scan, {}, label, ports);
        // "1aaaa" is listed (case ignored) and has no text: it asks too.
        if (c.scan == u"&(1aaaa") {
            EXPECT_EQ(ports.said.size(), 1u);
        } else {
            EXPECT_EQ(ports.said, c.said) << utf8(c.scan);
        }
        EXPECT_EQ(label.gTestCode, c.testCode) << utf8(c.scan);
        EXPECT_EQ(label.gTestMessage, c.testMessage) << utf8(c.scan);
    }
}

// Yes opens the editor on the code and reads the texts again; still
// without text it asks again.
TEST(ScanNCode, YesOpensTheEditorUntilATextIsThere) {
    FakePorts ports;
    ports.tables[u"NCodes"] = {{u"N0012", u"No text", u""}};
    // The first two reads have no N0012 row and the third has one. The flow is: no text, Yes,
    // editor; still no text, Yes, editor; then A|B from the third cell. That makes two boxes and
    // two editor openings.
    ports.spcTstReads = {{{u"", u""}}, {{u"", u""}}, {{u"N0012", u"D", u"A|B", u"A|B"}}};
    ports.answers = {true, true};
    LabelState label;
    decodeScan(u"&(N0012", {}, label, ports);
    EXPECT_EQ(ports.dialogs, (std::vector<std::string>{"ncode-edit:N0012", "ncode-edit:N0012"}));
    EXPECT_EQ(ports.said.size(), 2u);
    EXPECT_EQ(label.gTestMessage, u"A|B");
    EXPECT_EQ(label.gNCode, u"N0012");
}

TEST(ScanRedCellAntigens, ChecksInOrder) {
    TStringArray2D pos(3);
    pos[0] = {u"no information"};
    pos[1] = {u"reserved for future use"};
    pos[2] = {u"removed"};
    // Eighteen characters after the identifier, ending in 00, which picks row 0 of the positions
    // 17–18 list.
    const std::u16string ok = u"=\\999999999999999900";
    struct Case {
        std::u16string scan, said;
    };
    // Checks run in this order: length (18 expected), digits only, then positions 17–18 as a row
    // index into the list. 01 names row 1 and 02 names row 2, while 03, past the list, is read as
    // reserved.
    const Case cases[] = {
        {ok, u""},
        {u"=\\12345", u"error: The special test code: 12345, is not valid. The number of characters should be 18 but "
                      u"the scanned value has 5 characters"},
        {u"=\\99999999999999990A", u"error: The special test code: 99999999999999990A, is not valid."},
        {u"=\\999999999999999901", u"error: The value of positions 17 and 18 in the special test code: "
                                  u"999999999999999901 is invalid. According to ICCBBA the value is reserved for "
                                  u"future use."},
        {u"=\\999999999999999902", u"error: The value of positions 17 and 18 in the special test code: "
                                  u"999999999999999902 is invalid. According to ICCBBA this code has been removed."},
        {u"=\\999999999999999903", u"error: The value of positions 17 and 18 in the special test code: "
                                  u"999999999999999903 is invalid. According to ICCBBA the value is reserved for "
                                  u"future use."},
    };
    for (const Case &c : cases) {
        FakePorts ports;
        ports.lists[std::u16string(kPos17_18List)] = pos;
        LabelState label;
        decodeScan(c.scan, {}, label, ports);
        if (c.said.empty()) {
            EXPECT_TRUE(ports.said.empty()) << utf8(c.scan);
            // On success the whole scan, identifier included, becomes the test code, and the
            // test-message dialog opens once.
            EXPECT_EQ(label.gTestCode, c.scan);
            EXPECT_EQ(ports.dialogs, std::vector<std::string>{"test-message"});
        } else {
            EXPECT_EQ(ports.said, std::vector<std::u16string>{c.said}) << utf8(c.scan);
            EXPECT_EQ(label.gTestCode, u"");
            EXPECT_TRUE(ports.dialogs.empty());
        }
    }
}

TEST(ScanRedCellAntigens, RhRule) {
    TStringArray2D pos(1, TStringArray{u"no information"});
    // Positions 14, 15, 16 against position 1.
    struct Case {
        std::u16string k;
        bool refused;
    };
    // With position 1 at 1, positions 14–16 pass as 309 and 992 but are refused as 100, 010 and
    // 003. With position 1 at 9, 123 passes.
    const Case cases[] = {
        {u"100000000000030900", false}, {u"100000000000099200", false}, {u"100000000000010000", true},
        {u"100000000000001000", true},  {u"100000000000000300", true},  {u"900000000000012300", false},
    };
    for (const Case &c : cases) {
        FakePorts ports;
        ports.lists[std::u16string(kPos17_18List)] = pos;
        LabelState label;
        decodeScan(u"=\\" + c.k, {}, label, ports);
        ASSERT_EQ(ports.said.size(), c.refused ? 1u : 0u) << utf8(c.k);
        if (c.refused) {
            // Only the fixed start of the long message and two fragments of it are checked,
            // separators included.
            EXPECT_EQ(ports.said[0].rfind(u"error: The scanned special test code: " + c.k +
                                              u", is not valid. According to ICCBBA's",
                                          0),
                      0u);
            EXPECT_NE(ports.said[0].find(u"document:\n\r\n\r\"Common Rh"), std::u16string::npos);
            EXPECT_NE(ports.said[0].find(u"ni or NT.\"\n\r\n\rFor more"), std::u16string::npos);
        }
    }
}

TEST(ScanHLA, PairsTextsAndMissingLists) {
    // Two-digit codes map to names. 02 appears twice in the A list, and the expected result uses
    // the first row, A2.
    const TStringArray2D hlaA = {{u"A1", u"01"}, {u"A2", u"02"}, {u"A2 again", u"02"}};
    const TStringArray2D hlaB = {{u"B7", u"07"}, {u"B8", u"08"}};
    struct Case {
        std::u16string scan, said;
    };
    // Positions 1–4 are read through the A list and 5–8 through the B list. Characters after the
    // eighteen are dropped, an unlisted pair names its positions, and a code one character short
    // is refused whole.
    const Case cases[] = {
        {u"&{010207080000000000", u""},
        {u"&{010207080000000000junk", u""},
        {u"&{990207080000000000", u"error: Positions 1 and 2 (99) of the special test code is not valid."},
        {u"&{010299080000000000", u"error: Positions 5 and 6 (99) of the special test code is not valid."},
        {u"&{01020708000000000", u"error: The special test code: 01020708000000000, is not valid."},
    };
    for (const Case &c : cases) {
        FakePorts ports;
        ports.lists[std::u16string(kHLAAList)] = hlaA;
        ports.lists[std::u16string(kHLABList)] = hlaB;
        LabelState label;
        decodeScan(c.scan, {}, label, ports);
        if (c.said.empty()) {
            EXPECT_TRUE(ports.said.empty()) << utf8(c.scan);
            EXPECT_EQ(label.gTestCode, u"&{010207080000000000");
            EXPECT_EQ(label.gDS14Parts, (TStringArray{u"A1", u"A2", u"B7", u"B8"}));
        } else {
            EXPECT_EQ(ports.said, std::vector<std::u16string>{c.said}) << utf8(c.scan);
            EXPECT_EQ(label.gTestCode, u"");
        }
    }
}

// A missing list is named and the next structure of the scan still counts.
TEST(ScanSpecialTesting, MissingListNamedAndScanGoesOn) {
    // With no lists in the fake, both kinds of special test fail to open their file. The single
    // box starts with the file error, the expiry date after it is still read, and no test code is
    // set.
    for (const std::u16string first : {u"=\\999999999999999900", u"&{010207080000000000"}) {
        FakePorts ports;
        LabelState label;
        decodeScan(first + u"&>026060", {}, label, ports);
        ASSERT_EQ(ports.said.size(), 1u);
        EXPECT_EQ(ports.said[0].substr(0, 29), u"error: Cannot open file \"Spec");
        EXPECT_EQ(label.gExpDateText, u"01 MAR 2026");
        EXPECT_EQ(label.gTestCode, u"");
    }
}
