/*
 * Tests the rights helpers. rightAllowed reads one 1-based position of a rights string, where only
 * '0' grants. labelTypesFor and offeredLabelTypes turn a rights string into the label types
 * offered. effectiveRights swaps in a template user's rights for levels 1 to 3, and labelFormCode
 * gives the form number of a type code.
 */
#include "client/model/rights.h"

#include <gtest/gtest.h>

namespace cv::client {
namespace {

// Builds a kRightsLength string of rest and sets each listed 1-based position to '0';
// rightsWith({6, 33}) puts '0' at indexes 5 and 32.
std::u16string rightsWith(std::initializer_list<int> allowed, char16_t rest = u'1') {
    std::u16string r(kRightsLength, rest);
    for (int p : allowed) r[p - 1] = u'0';
    return r;
}

TEST(ClientRights, OnlyZeroAllowsAndMissingPositionsDeny) {
    struct Case {
        std::u16string rights;
        int position;
        bool allowed;
    } cases[] = {
        {u"0", 1, true},    {u"1", 1, false},  {u"X", 1, false}, {u" ", 1, false},
        {u"0", 2, false},   {u"", 1, false},   {u"00", 0, false}, {u"00", -1, false},
        {u"10", 2, true},   {rightsWith({127}), 127, true}, {rightsWith({}, u'0'), 128, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rightAllowed(c.rights, c.position), c.allowed)
            << std::string(c.rights.begin(), c.rights.end()) << " @" << c.position;
}

TEST(ClientRights, FourZerosOfferFourTypesAndNoMenuItem) {
    // labelTypesFor yields ten rows even for a four-character string; a type not granted is a row
    // of two empty cells, which offeredLabelTypes leaves out.
    TStringArray2D types = labelTypesFor(u"0000");
    EXPECT_EQ(offeredLabelTypes(types),
              (TStringArray{u"ABO-Rh", u"ABO-Rh / Date & Time", u"Date & Time", u"Facility"}));
    ASSERT_EQ(types.size(), 10u);
    EXPECT_EQ(types[4], (TStringArray{u"", u""}));
    for (int p = 9; p <= 32; ++p) EXPECT_FALSE(rightAllowed(u"0000", p)) << p;
}

TEST(ClientRights, FullFaceAndFullFace2DWithoutTransition) {
    std::u16string r = rightsWith({6, 33});
    EXPECT_EQ(offeredLabelTypes(labelTypesFor(r)), (TStringArray{u"Full Face", u"Full Face 2D"}));
    for (int p = 9; p <= 32; ++p) EXPECT_FALSE(rightAllowed(r, p)) << p;
}

TEST(ClientRights, TemplatesStandForLevelsOneToThree) {
    TStringArray2D users = {
        {u"1", u"@Admin", u"", u"", u"", u"", u"", u"0", u"", u"", u"", u"", u"", u"0000000000"},
        {u"2", u"@super", u"", u"", u"", u"", u"", u"0", u"", u"", u"", u"", u"", u"01"},
        {u"3", u"@User", u"", u"", u"", u"", u"", u"0", u"", u"", u"", u"", u"", u"1"},
    };
    // Levels 3, 2 and 1 take the fourteenth cell of the @Admin, @super and @User rows, which is
    // not the order of the rows' first cells. Level 0 and the unknown level 9 keep the user's own
    // string.
    EXPECT_EQ(effectiveRights(u"3", u"1111", users), u"0000000000");
    EXPECT_EQ(effectiveRights(u"2", u"0000", users), u"01");  // letter case of the ID ignored
    EXPECT_EQ(effectiveRights(u"1", u"0000", users), u"1");
    EXPECT_EQ(effectiveRights(u"0", u"0101", users), u"0101");
    // A level without its template gets no rights at all.
    EXPECT_EQ(effectiveRights(u"2", u"0000", {{u"", u""}}), u"");
    EXPECT_EQ(effectiveRights(u"9", u"0000", users), u"0000");
}

TEST(ClientRights, LabelFormCodeOfATypeCode) {
    struct Case {
        std::u16string code, form;
    } cases[] = {{u"010002", u"2"}, {u"101003", u"3"}, {u"111106", u"6"}, {u"001105", u"5"},
                 {u"100001", u"1"}, {u"000010", u"10"}, {u"1", u"1"}, {u"000000", u"0"}};
    // The expected form codes are the digits after the fourth character with leading zeros
    // dropped: 000010 gives 10 and 000000 gives 0. A one-character code comes back unchanged.
    for (const Case &c : cases)
        EXPECT_EQ(labelFormCode(c.code), c.form) << std::string(c.code.begin(), c.code.end());
}

}  // namespace
}  // namespace cv::client
