// The structure builders of the red-cell-antigen and HLA special-testing
// dialogs, without windows.
#include <gtest/gtest.h>

#include "client/labels/core/special_testing_builders.h"

using namespace cv::client;

namespace {

std::string utf8(std::u16string_view s) { return toWire(s); }

DS12Choice withItems(std::initializer_list<std::pair<int, int>> items, int cell = 0) {
    DS12Choice c;
    for (auto [list, item] : items) c.items[list] = item;
    c.cell = cell;
    return c;
}

}  // namespace

TEST(DS12, CodeFromChoiceAndRhRule) {
    struct Case {
        DS12Choice choice;
        bool applyRule;
        std::string code;
        bool rhEnabled;
    };
    const Case cases[] = {
        {withItems({}), true, "=\\900000000000000000", true},
        {withItems({{0, 4}, {1, 5}, {8, 8}}, 23), true, "=\\450000008000000023", true},
        // cE tested: Rh forced to "ni" and disabled.
        {withItems({{0, 4}, {1, 5}, {8, 8}, {kListcE, 8}}, 23), true, "=\\950000008000008023", false},
        // a tested C in "Js C" (1, 2, 4, 5, 7, 8) locks, 3 (neg nt... C nt) does not
        {withItems({{0, 2}, {kListJsaC, 1}}), true, "=\\900000000000010000", false},
        {withItems({{0, 2}, {kListJsaC, 3}}), true, "=\\200000000000030000", true},
        {withItems({{0, 2}, {kListJsaC, 9}}), true, "=\\200000000000090000", true},
        // e of "e CMV" tested from item 3; 9 is "ni ni"
        {withItems({{0, 2}, {kListeCMV, 2}}), true, "=\\200000000000000200", true},
        {withItems({{0, 2}, {kListeCMV, 3}}), true, "=\\900000000000000300", false},
        {withItems({{0, 2}, {kListcE, 9}}), true, "=\\200000000000009000", true},
        {withItems({{0, 3}}, 99), false, "=\\300000000000000099", true},
    };
    for (const Case &c : cases) {
        DS12Choice choice = c.choice;
        if (c.applyRule) applyRhRule(choice);
        EXPECT_EQ(utf8(ds12Code(choice)), c.code);
        EXPECT_EQ(choice.rhEnabled, c.rhEnabled) << c.code;
    }
}

TEST(DS12, RestoreAppliesRhRule) {
    // A stored code with a tested E keeps Rh disabled on "ni" so the dialog
    // cannot build a code the scan refuses.
    auto c = ds12FromCode(u"=\\450000008000008023");
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->rhEnabled);
    EXPECT_EQ(utf8(ds12Code(*c)), "=\\950000008000008023");
    EXPECT_EQ(c->cell, 23);
    auto plain = ds12FromCode(u"=\\450000008000000023");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->rhEnabled);
    EXPECT_EQ(utf8(ds12Code(*plain)), "=\\450000008000000023");
    for (std::u16string_view bad : {u"", u"=\\45000000800000002", u"&{450000008000000023", u"=\\4500000080000000a3"})
        EXPECT_FALSE(ds12FromCode(bad)) << utf8(bad);
}

TEST(DS12, RefusedCellsMoveTo99) {
    TStringArray2D rows(100, TStringArray{u"x", u""});
    rows[5][0] = u"removed";
    rows[6][0] = u"reserved for future use";
    rows[7][0] = u"Removed";
    const std::pair<int, int> cases[] = {{0, 0}, {5, 99}, {6, 99}, {7, 7}, {42, 42}};
    for (auto [value, cell] : cases) EXPECT_EQ(ds12CellFor(rows, value), cell) << value;
}

TEST(DS14, CodeAndRestore) {
    const TStringArray2D hlaA = {{u"A1", u"01"}, {u"A2", u"02"}, {u"a2", u"22"}, {u"A3", u"03"}};
    const TStringArray2D hlaB = {{u"B7", u"07"}, {u"B8", u"08"}};
    DS14Choice c;
    c.types = {0, 1, 0, 1};
    c.results = {5, 8, 0, 0, 0, 0, 0, 4};
    // case ignored: the last row whose type is "A2" in any case gives the code
    EXPECT_EQ(utf8(ds14Code(hlaA, hlaB, c)), "&{012207085800000400");
    EXPECT_EQ(utf8(ds14Code(hlaA, hlaB, DS14Choice{})), "&{010107070000000000");

    struct Case {
        std::u16string code;
        TStringArray kept;
        std::array<int, 4> types;
    };
    const Case cases[] = {
        {u"&{010307085800000400", {u"A1", u"A3", u"B7", u"B8"}, {0, 3, 0, 1}},
        // a kept type the list no longer holds: the structure's own code
        {u"&{010307085800000400", {u"A1", u"A9", u"B7", u"B99"}, {0, 3, 0, 1}},
        // neither found: the first type
        {u"&{019907775800000400", {u"A1", u"A9", u"B7", u"B99"}, {0, 0, 0, 0}},
        {u"&{010307085800000400", {u"", u"", u"", u""}, {0, 3, 0, 1}},
    };
    for (const Case &k : cases) {
        const DS14Choice r = ds14FromCode(hlaA, hlaB, k.code, k.kept);
        EXPECT_EQ(r.types, k.types) << utf8(k.code);
        EXPECT_EQ(r.results, (std::array<int, 8>{5, 8, 0, 0, 0, 0, 0, 4}));
    }
}

TEST(SpecialTest, StoreOnOK) {
    struct Case {
        bool barCode;
        std::u16string memo;
        std::string code, message, type;
    };
    const Case cases[] = {
        {true, u"", "=\\900000000000000000", "", "12"},
        {false, u"x", "", "x", "12"},
        {false, u"", "", "", ""},
        {false, u"||", "", "", ""},
        {true, u"|a||b|", "=\\900000000000000000", "a|b", "12"},
    };
    for (const Case &c : cases) {
        LabelState label;
        label.gTestType = u"10";
        label.gTestCode = u"&(N0001";
        storeSpecialTest(label, c.barCode, u"=\\900000000000000000", c.memo, u"12");
        EXPECT_EQ(utf8(label.gTestCode), c.code);
        EXPECT_EQ(utf8(label.gTestMessage), c.message);
        EXPECT_EQ(utf8(label.gTestType), c.type) << utf8(c.memo);
    }
    EXPECT_EQ(utf8(testMemoCount(200, true)), "Message Length: 200/200");
    EXPECT_EQ(utf8(testMemoCount(250, false)), "Message Length: 250/300");
}
