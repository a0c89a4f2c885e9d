// The widget-free product helpers: search key, volume placeholders, range
// numbers, the special-statement questions, the licensed filter, the pick
// list; the search requests against a scripted print server.
#include <gtest/gtest.h>

#include "client/admin/core/pick_list.h"
#include "client/admin/core/product_search.h"
#include "client/model/special_statements.h"
#include "client/link/requests.h"
#include "testsupport/scripted_server.h"

using namespace cv::client;

namespace {

// Attribute lists with "any" rows first, two rows showing "Washed" and two
// rows with the code "NM", and a storage code one character too wide.
AttributeLists testLists() {
    // Each row is code then shown text; the intended-use rows carry a third field.
    AttributeLists l;
    l[kListCategory] = {{u"??", u"(choose a category)"}, {u"RB", u"Red Blood Cells"}, {u"PL", u"Platelets"}};
    l[kListModifier] = {{u"??", u"Any"}, {u"NM", u"None"}, {u"WA", u"Washed"}, {u"WX", u"Washed"},
                        {u"NM", u"Not modified"}};
    l[kListAnticoagulant] = {{u"??", u"Any"}, {u"CP", u"CPD"}};
    l[kListAdditive] = {{u"?", u"Any"}, {u"A", u"AS-1"}, {u"", u"No additive"}};
    l[kListStorage] = {{u"??", u"Any"}, {u"RT", u"Room temperature"}, {u"RTX", u"Room temperature, extended"}};
    l[kListDrawVolume] = {{u"?", u"Any"}, {u"5", u"500 mL"}};
    l[kListIntendedUse] = {{u"?", u"Any", u""}, {u"T", u"Transfusion", u""}, {u"M", u"Manufacturing", u"01"}};
    return l;
}

// Category, anticoagulant, volume and intended use are fixed; only modifier, additive, storage and
// the two flags vary.
KeyChoice choice(std::u16string modifier, std::u16string additive, std::u16string storage, bool irradiated,
                 bool opened) {
    KeyChoice c;
    c.texts = {u"Red Blood Cells", modifier, u"CPD", additive, storage, u"500 mL", u"Transfusion"};
    c.irradiated = irradiated;
    c.systemOpened = opened;
    return c;
}

TEST(SearchKey, BuildsFromTheChosenTexts) {
    struct Case {
        KeyChoice chosen;
        std::u16string key;
    };
    // The key joins each chosen row's code in list order and ends with one digit from the flags:
    // irradiated adds 2 and opened adds 1, so "RB"+"NM"+"CP"+"A"+"RT"+"5"+"T" and irradiated gives
    // "RBNMCPART5T2"; texts match ignoring case.
    const Case cases[] = {
        {choice(u"None", u"AS-1", u"Room temperature", true, false), u"RBNMCPART5T2"},
        {choice(u"None", u"AS-1", u"Room temperature", true, true), u"RBNMCPART5T3"},
        {choice(u"NONE", u"as-1", u"Room temperature", false, false), u"RBNMCPART5T0"},
        {choice(u"None", u"AS-1", u"Room temperature", false, true), u"RBNMCPART5T1"},
        // Two rows show "Washed": the later one's code.
        {choice(u"Washed", u"AS-1", u"Room temperature", false, false), u"RBWXCPART5T0"},
        // A code of another width moves every later part.
        {choice(u"None", u"No additive", u"Room temperature", true, false), u"RBNMCPRT5T2"},
        {choice(u"None", u"AS-1", u"Room temperature, extended", false, false), u"RBNMCPARTX5T0"},
    };
    const AttributeLists lists = testLists();
    for (const Case &c : cases) EXPECT_EQ(buildSearchKey(lists, c.chosen), c.key);
}

TEST(SearchKey, ShowsAStoredKeyOnTheLists) {
    struct Case {
        std::u16string key;
        std::array<int, kAttributeLists> rows;
        bool irradiated, opened;
    };
    // Reading a key back selects one row per list by its code and sets the flags from the final
    // digit; lower-case codes match no row, a digit of 7 or none sets neither flag, and an empty
    // key lands on row 0 except where a row's code is empty.
    const Case cases[] = {
        // Two rows with code "NM": the later one is selected.
        {u"RBNMCPART5T2", {1, 4, 1, 1, 1, 1, 1}, true, false},
        {u"RBWACPART5T3", {1, 2, 1, 1, 1, 1, 1}, true, true},
        {u"RBWXCPART5T1", {1, 3, 1, 1, 1, 1, 1}, false, true},
        // Unknown category: first row; the other parts still match.
        {u"ZZNMCPART5T0", {0, 4, 1, 1, 1, 1, 1}, false, false},
        // Case counts when showing.
        {u"rbnmCPART5T7", {0, 0, 1, 1, 1, 1, 1}, false, false},
        {u"RBNMCPART5T7", {1, 4, 1, 1, 1, 1, 1}, false, false},
        {u"RBNMCPART5T", {1, 4, 1, 1, 1, 1, 1}, false, false},
        // An empty part matches a row whose code is empty.
        {u"", {0, 0, 0, 2, 0, 0, 0}, false, false},
    };
    const AttributeLists lists = testLists();
    for (const Case &c : cases) {
        KeyDisplay shown = showSearchKey(lists, c.key);
        EXPECT_EQ(shown.rows, c.rows) << std::string(c.key.begin(), c.key.end());
        EXPECT_EQ(shown.irradiated, c.irradiated) << std::string(c.key.begin(), c.key.end());
        EXPECT_EQ(shown.systemOpened, c.opened) << std::string(c.key.begin(), c.key.end());
    }
}

TEST(VolumePlaceholders, CountAndLimit) {
    struct Case {
        std::u16string text;
        int groups;
        bool refused;
    };
    // Each "?" counts as one volume prompt: six are allowed, a seventh is refused with the fixed
    // message.
    const Case cases[] = {
        {u"", 0, false},
        {u"Unit ? mL, ? g", 2, false},
        {u"??????", 6, false},
        {u"???????", 7, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(volumeGroupsInUse(c.text), c.groups);
        auto problem = volumePlaceholderProblem(c.text);
        EXPECT_EQ(problem.has_value(), c.refused);
        if (problem) {
            EXPECT_EQ(*problem, u"You may not have more than 6 unknown volume prompts in the additional information.");
        }
    }
}

TEST(RangeNumber, KeepsTheColumnsWidthAndRange) {
    struct Case {
        std::u16string text;
        bool valid;
    };
    // An optional sign, digits and at most one point with at least one digit; 99999998 and
    // -9999998 fit while 99999999 and -9999999 do not.
    const Case cases[] = {
        {u"", true},          {u"99999998", true},   {u"-9999998", true}, {u".5", true},
        {u"+12.5", true},     {u"0", true},          {u"5.", true},       {u"-.5", true},
        {u"99999999", false}, {u"-9999999", false},  {u"1.2.3", false},   {u"+", false},
        {u"-", false},        {u".", false},         {u"-.", false},      {u"12a", false},
        {u"a12", false},      {u"99999998.5", false},  // ten characters do not fit the column
        {u"1,5", false},      {u"++1", false},
    };
    for (const Case &c : cases) EXPECT_EQ(validRangeNumber(c.text), c.valid) << std::string(c.text.begin(), c.text.end());
}

// Answers the questions in turn and records them.
struct Answers : StatementQuestions {
    // Answers come from the list in order; a question past its end is answered No.
    std::vector<bool> answers;
    TStringArray asked;
    bool ask(const std::u16string &q) override {
        asked.push_back(q);
        bool a = asked.size() <= answers.size() && answers[asked.size() - 1];
        return a;
    }
};

// qn maps question codes to text and sn statement codes to text; each ss row is a caution code,
// default statement, other statement and up to two question/statement pairs written as
// question/statement.
StatementTables statementTables() {
    StatementTables t;
    t.qn = {{u"Q1", u"Is the unit irradiated?"}, {u"Q2", u"Is the unit washed?"}};
    // S3 and s3 both exist, and answering Yes to Q1 gives the later one's text, so the statement
    // search ignores case and the last match wins.
    t.sn = {{u"S1", u"Default stmt"}, {u"S3", u"Stmt three"}, {u"S4", u"Stmt four"}, {u"S5", u"Other stmt"},
            {u"s3", u"Stmt three (later)"}};
    t.ss = {{u"01", u"S1", u"", u"Q1/S3", u""},
            {u"02", u"S1", u"S5", u"Q1/S3", u"Q2/S4"},
            {u"03", u"S1", u"", u"", u"Q2/S4"},
            {u"04", u"S1", u"", u"Q1/S3", u""},
            {u"04", u"S4", u"", u"Q2/S5", u""}};
    return t;
}

LabelState labelWithProduct(std::u16string caution) {
    LabelState s;
    s.gProductRec[0][kProdCode] = u"E0001";
    s.gProductRec[0][kProdCaution] = caution;
    return s;
}

TEST(SpecialStatements, QuestionsSelectTheStatements) {
    struct Case {
        const char *name;
        StatementVariant variant;
        std::u16string caution;
        std::vector<bool> answers;
        TStringArray asked;
        std::u16string stmt, other, quest;
    };
    const auto pick = StatementVariant::kPickList, look = StatementVariant::kLookUp;
    // Each question is asked for the label's product, E0001.
    const std::u16string irradiated = u"For product E0001:\nIs the unit irradiated?",
                         washed = u"For product E0001:\nIs the unit washed?";
    // Caution 02 traced: Q1 is answered No, Q2 Yes, so the statement is Q2's S4, the other
    // statement S5 and the question code Q2.
    const Case cases[] = {
        {"yes", look, u"01", {true}, {irradiated}, u"Stmt three (later)", u"", u"Q1"},
        {"no", look, u"01", {false}, {irradiated}, u"Default stmt", u"", u""},
        {"no then yes", pick, u"02", {false, true}, {irradiated, washed}, u"Stmt four", u"Other stmt", u"Q2"},
        {"QS2 alone", pick, u"03", {true}, {washed}, u"Stmt four", u"", u"Q2"},
        // Two rows: two rounds; the second row's No empties the question
        // code in the look-up variant only.
        {"two rounds, look-up", look, u"04", {true, false}, {irradiated, washed}, u"Stmt four", u"", u""},
        {"two rounds, pick list", pick, u"04", {true, false}, {irradiated, washed}, u"Stmt four", u"", u"Q1"},
        {"no caution, look-up", look, u"", {}, {}, u"", u"", u""},
        {"no caution, pick list", pick, u"", {}, {}, u"", u"", u""},
        {"unknown caution", pick, u"99", {}, {}, u"", u"", u""},
    };
    for (const Case &c : cases) {
        LabelState s = labelWithProduct(c.caution);
        // Left from the previous product: must not survive the change.
        s.gStmtText = u"old stmt";
        s.gOtherStmtText = u"old other";
        s.gAffQuestCode = u"Q9";
        Answers a;
        a.answers = c.answers;
        PromptSpecialStatements(c.variant, s, statementTables(), a);
        EXPECT_EQ(a.asked, c.asked) << c.name;
        EXPECT_EQ(s.gStmtText, c.stmt) << c.name;
        EXPECT_EQ(s.gOtherStmtText, c.other) << c.name;
        EXPECT_EQ(s.gAffQuestCode, c.quest) << c.name;
    }
}

// The question names the product it is asked for: its code and, where the
// record has one, its description; a record without a code (a product
// being typed in the editor) asks the question alone.
TEST(SpecialStatements, TheQuestionNamesItsProduct) {
    // The question is prefixed with the product code and, when present, its description in
    // brackets.
    const struct {
        const char16_t *code, *description, *shown;
    } cases[] = {
        {u"E0001", u"RED BLOOD CELLS for further manufacturing",
         u"For product E0001 (RED BLOOD CELLS for further manufacturing):\nIs the unit irradiated?"},
        {u"E0002", u"", u"For product E0002:\nIs the unit irradiated?"},
        {u"", u"RED BLOOD CELLS", u"Is the unit irradiated?"},
    };
    for (const auto &c : cases) {
        TStringArray record(kProductFields);
        record[kProdCode] = c.code;
        record[kProdDescription] = c.description;
        record[kProdCaution] = u"01";
        Answers a;
        PromptPreviewStatements(record, statementTables(), a);
        EXPECT_EQ(a.asked, TStringArray{c.shown});
    }
}

// The preview returns its statement, here Q1's S3 for caution 02, and leaves the label's statement
// as it was.
TEST(SpecialStatements, PreviewLeavesTheLabelAlone) {
    LabelState s = labelWithProduct(u"01");
    s.gStmtText = u"label stmt";
    TStringArray record(kProductFields);
    record[kProdCaution] = u"02";
    Answers a;
    a.answers = {true};
    EXPECT_EQ(PromptPreviewStatements(record, statementTables(), a), u"Stmt three (later)");
    EXPECT_EQ(s.gStmtText, u"label stmt");
}

// A product with no caution asks nothing, still clears the old test message, and replaces the
// product record with one row of kProductFields fields.
TEST(SpecialStatements, TakingAProductSetsItsTestMessageEveryTime) {
    LabelState s;
    s.gProdTestMessage = u"old message";
    TStringArray record(kProductFields);
    record[kProdCode] = u"E0002";
    Answers a;
    takeLabelProduct(StatementVariant::kLookUp, s, record, statementTables(), a);
    EXPECT_EQ(s.gProductCode, u"E0002");
    EXPECT_EQ(s.gProdTestMessage, u"");
    ASSERT_EQ(s.gProductRec.size(), 1u);
    EXPECT_EQ(s.gProductRec[0].size(), size_t(kProductFields));
    EXPECT_TRUE(a.asked.empty());
}

// Stored keys are compared part by part, ignoring case and including the final digit; here
// anticoagulant, additive, storage, volume and use chosen as "Any" take any stored code, while
// category, modifier and digit must match.
TEST(LicensedFilter, ComparesPartByPart) {
    struct Case {
        std::u16string stored;
        bool kept;
    };
    // Chosen: Red Blood Cells, None, every other part "any", digit 0.
    KeyChoice c;
    c.texts = {u"Red Blood Cells", u"None", u"Any", u"Any", u"Any", u"Any", u"Any"};
    const KeyParts chosen = keyParts(testLists(), c);
    const Case cases[] = {
        {u"RBNMCPART5T0", true}, {u"rbnmcpart5t0", true}, {u"RBNMXXBFR9M0", true},
        {u"RBWACPART5T0", false}, {u"RBNMCPART5T2", false}, {u"PLNMCPART5T0", false}, {u"RBNM", false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(licensedKeyMatches(chosen, k.stored), k.kept) << std::string(k.stored.begin(), k.stored.end());

    // A "??" modifier is still compared: only keys stored with "??" pass.
    c.texts[kListModifier] = u"Any";
    const KeyParts anyModifier = keyParts(testLists(), c);
    EXPECT_FALSE(licensedKeyMatches(anyModifier, u"RBNMCPART5T0"));
    EXPECT_TRUE(licensedKeyMatches(anyModifier, u"RB??CPART5T0"));
    // A chosen part other than "any" is compared.
    c.texts[kListModifier] = u"None";
    c.texts[kListStorage] = u"Room temperature";
    const KeyParts roomTemperature = keyParts(testLists(), c);
    EXPECT_TRUE(licensedKeyMatches(roomTemperature, u"RBNMCPART5T0"));
    // With storage chosen as RT, a stored FZ no longer matches.
    EXPECT_FALSE(licensedKeyMatches(roomTemperature, u"RBNMCPAFZ5T0"));
}

class SearchRequests : public ::testing::Test {
protected:
    // Every search test starts with the client on the scripted server; the key cases each start
    // their own.
    void SetUp() override { server.useFromClient(); }
    cv::client::test::ScriptedServer server;
};

TEST_F(SearchRequests, KeyGoesOutPaddedOrIsRefused) {
    struct Case {
        const char *name;
        KeyChoice chosen;
        std::vector<std::string> requests;
        std::u16string box;
    };
    KeyChoice anyButCategory;
    anyButCategory.texts = {u"Red Blood Cells", u"Any", u"Any", u"Any", u"Any", u"Any", u"Any"};
    // "Any" parts go out as their "?" codes; an eleven-character key is padded with "?" to twelve,
    // and a thirteen-character key is refused before any connection.
    const Case cases[] = {
        {"any but category", anyButCategory, {"FPM,\"RB?????????0\""}, u"ERR(036) no match"},
        {"eleven characters", choice(u"None", u"No additive", u"Room temperature", true, false),
         {"FPM,\"RBNMCPRT5T2?\""}, u"ERR(036) no match"},
        {"thirteen characters", choice(u"None", u"AS-1", u"Room temperature, extended", false, false), {},
         u"Corvanta search key too long."},
    };
    for (const Case &c : cases) {
        cv::client::test::ScriptedServer s;
        s.useFromClient();
        // Each case's own server answers with this error, which comes back as the box text
        // ERR(036) no match.
        s.script({"ERR,\"036\",\"no match\""});
        ProductRows found = plainSearch(testLists(), c.chosen, false);
        EXPECT_EQ(s.texts(), c.requests) << c.name;
        EXPECT_EQ(found.box, c.box) << c.name;
        EXPECT_TRUE(found.rows.empty()) << c.name;
        if (c.requests.empty()) {
            EXPECT_EQ(s.connections(), 0) << c.name;
        }
    }
}

TEST_F(SearchRequests, FirstCategoryIsRefusedWithoutARequest) {
    // With the last argument true the search is refused with kSelectCategory before any
    // connection.
    ProductRows found = plainSearch(testLists(), choice(u"None", u"AS-1", u"Room temperature", false, false), true);
    EXPECT_EQ(found.box, kSelectCategory);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(SearchRequests, CodesOnThePickListAreNotFetched) {
    // The first reply is the codes matching the key and the second the product record; E0001 is
    // already on the pick list, so only E0002 is fetched with GPD.
    server.script({"\"E0001\",\"E0002\"", "\"E0002\",\"RBNMCPART5T0\",\"Two\""});
    ProductRows found = searchProducts(u"RB", {u"E0001"});
    EXPECT_EQ(server.texts(), (std::vector<std::string>{"FPM,\"RB??????????\"", "GPD,\"E0002\""}));
    ASSERT_EQ(found.rows.size(), 1u);
    // Each line is the code, a tab, and the description.
    EXPECT_EQ(productLines(found.rows), TStringArray{u"E0002\tTwo"});

    // Every code already on the list: no fetch, nothing shown.
    cv::client::test::ScriptedServer all;
    all.useFromClient();
    all.script({"\"E0001\""});
    ProductRows none = searchProducts(u"RB", {u"E0001"});
    EXPECT_EQ(all.texts(), (std::vector<std::string>{"FPM,\"RB??????????\""}));
    EXPECT_TRUE(none.rows.empty());
    EXPECT_TRUE(none.box.empty());
}

TEST(PickListModel, NumbersMovesAndLimits) {
    PickList list;
    // An ERROR row and a blank row both load as an empty list.
    list.load({{u"ERROR", u"ERR(211) ISAM - Read past end of file"}});
    EXPECT_EQ(list.size(), 0);
    list.load({{u"", u""}});
    EXPECT_EQ(list.size(), 0);
    // Appended rows are numbered in order with three-digit item numbers from 000; the first field
    // given is not kept.
    list.append({{u"", u"Apple", u"A0001"}, {u"", u"Banana", u"B0001"}, {u"", u"Cherry", u"C0001"}});
    auto order = [&] {
        TStringArray out;
        for (const auto &r : list.rows()) out.push_back(r[kPickItemNo] + u":" + r[kPickCode]);
        return out;
    };
    EXPECT_EQ(order(), (TStringArray{u"000:A0001", u"001:B0001", u"002:C0001"}));
    EXPECT_EQ(list.lines()[1], u"B0001\tBanana");

    struct Move {
        const char *name;
        bool up;
        std::vector<int> selected, after;
        TStringArray order;
    };
    // Moves run in turn on the order the previous one left; a selection holding the first line
    // moved up, or the last moved down, moves nothing at all, and each move returns where the
    // selected rows end up.
    const Move moves[] = {
        {"B, C up", true, {1, 2}, {0, 1}, {u"000:B0001", u"001:C0001", u"002:A0001"}},
        {"first line up: nothing", true, {0, 2}, {0, 2}, {u"000:B0001", u"001:C0001", u"002:A0001"}},
        {"last line down: nothing", false, {2}, {2}, {u"000:B0001", u"001:C0001", u"002:A0001"}},
        {"B, C down", false, {0, 1}, {1, 2}, {u"000:A0001", u"001:B0001", u"002:C0001"}},
        {"A alone down", false, {0}, {1}, {u"000:B0001", u"001:A0001", u"002:C0001"}},
    };
    for (const Move &m : moves) {
        auto after = m.up ? list.moveUp(m.selected) : list.moveDown(m.selected);
        EXPECT_EQ(after, m.after) << m.name;
        EXPECT_EQ(order(), m.order) << m.name;
    }

    // Rows are taken out in list order whatever order the indices come in, and the rows left are
    // renumbered from 000.
    TStringArray2D out = list.takeOut({2, 0});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0][kPickCode], u"B0001");
    EXPECT_EQ(order(), (TStringArray{u"000:A0001"}));
    EXPECT_TRUE(list.holds(u"A0001"));
    EXPECT_FALSE(list.holds(u"B0001"));

    TStringArray2D many;
    // Codes repeat every ten rows, and all 99 are still appended, so append keeps duplicates.
    for (int i = 0; i < 99; ++i) many.push_back({u"", u"P", u"P" + std::u16string(1, char16_t(u'0' + i % 10))});
    // fits(n) holds while the list plus n rows stays within 100.
    EXPECT_TRUE(list.fits(99));
    EXPECT_FALSE(list.fits(100));
    list.append(many);
    EXPECT_EQ(list.size(), 100);
    EXPECT_EQ(list.rows().back()[kPickItemNo], u"099");
    EXPECT_FALSE(list.fits(1));
}

TEST(PickListModel, SearchedProductsStaySortedAndUnique) {
    SearchedProducts s;
    // The searched list is kept sorted by code.
    s.set({{u"", u"Cherry", u"C0001"}, {u"", u"Apple", u"A0001"}});
    EXPECT_EQ(s.lines(), (TStringArray{u"A0001\tApple", u"C0001\tCherry"}));
    TStringArray2D taken = s.takeOut({0});
    EXPECT_EQ(taken[0][kPickCode], u"A0001");
    // Putting back returns true when a row was added; the item number is dropped and a code
    // already listed is not added twice, so only C0001 again returns false.
    EXPECT_TRUE(s.putBack({{u"007", u"Banana", u"B0001"}, {u"", u"Cherry", u"C0001"}}));
    EXPECT_EQ(s.lines(), (TStringArray{u"B0001\tBanana", u"C0001\tCherry"}));
    EXPECT_FALSE(s.putBack({{u"", u"Cherry", u"C0001"}}));
}

}  // namespace
