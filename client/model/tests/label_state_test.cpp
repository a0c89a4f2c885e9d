/*
 * Checks the label clears against one label with every field filled. Each test builds that label
 * with fullLabel, runs clearAll, clearQuadrants for one group, or a single-field clear. It then
 * checks which fields were emptied, which were reset from the kNow clock and which kept their
 * filled value. The filled values differ from anything a clear writes, so a field that a clear
 * skips still shows its value afterwards.
 */
#include "client/model/label_state.h"

#include <gtest/gtest.h>

namespace cv::client {
namespace {

using namespace std::chrono;

const LocalNow kNow{sys_days{2026y / 3 / 5}, hours{14} + minutes{30}};
const sys_days kEarlier{2020y / 1 / 1};

// A label with every value given.
LabelState fullLabel() {
    LabelState s;
    s.gDIN = u"W00012612345600X";
    s.gFacilityCode = u"W0001";
    s.gCollectionYear = u"26";
    s.gSequenceNmbr = u"123456";
    s.gFlagCharacters = u"00";
    s.gCheckDigit = u"X";
    s.gCollTimeSet = true;
    s.gCollDateCode = u"0260641430";
    s.gCollDateText = u"05 MAR 2026 14:30";
    s.gCollDate = kEarlier;
    s.gInclCollFDALicNmbr = true;
    s.gABORhCode = u"51";
    s.gDonationType = u"Volunteer Allogeneic";
    s.gABOOffset = u"-4";
    s.gKellTestCode = s.gAntiCcCode = s.gAntiEeCode = s.gMiltTestCode = u"1";
    s.gDonorTypeText = u"VOLUNTEER DONOR";
    s.gProductCode = u"E0291";
    // Row 0 of the product record holds kProductRecFields copies of "x", so for the later checks
    // to pass a clear must keep that width and also empty each cell.
    s.gProductRec[0].assign(kProductRecFields, u"x");
    s.gDonTypeIntUseCode = u"V";
    s.gProdDonationType = u"Volunteer Allogeneic";
    s.gProdTestMessage = s.gRequiredDateCode = s.gAffQuestCode = s.gStmtText = s.gOtherStmtText = u"t";
    s.gEnteredProductCode = u"E0292";
    s.gExpTimeSet = s.gExpNone = true;
    s.gExpDateCode = u"026100";
    s.gExpDateText = u"10 APR 2026";
    s.gExpDate = kEarlier;
    s.gTestCode = u"&(N0001";
    s.gTestMessage = u"CMV NEG";
    s.gTestType = u"10";
    s.gNCode = u"N0001";
    s.gDS14Parts = {u"a", u"b", u"c", u"d"};
    s.gPrintDefaultTestMsg = s.gDefaultTestMsgActive = true;
    s.gProcFacCode = u"W0002";
    s.gProcFacRow = {u"W0002", u"Southbank"};
    s.gInclProcFDALicNmbr = true;
    s.gProcMessage = u"Further Processing By";
    s.gOtherRegText = s.gAddAttributes2D = u"o";
    s.gFoundFacility = s.gFoundProductCode = s.gSelvixProductCode = u"f";
    // These volume fields, like gFoundFacility, are among those clearAll must leave alone, so they
    // carry values no clear would produce.
    s.gUnknownVolumeField = 11;
    s.gUnknownVolume = u"250";
    return s;
}

bool allEmpty(const TStringArray &cells) {
    for (const auto &c : cells)
        if (!c.empty()) return false;
    return true;
}

TEST(LabelStateClears, ClearAllLeavesOnlyWhatNoButtonTouches) {
    LabelState s = fullLabel();
    clearAll(s, kNow);
    // Pointers let one loop check every field clearAll must empty; on failure the leftover text is
    // printed with each UTF-16 unit narrowed to a char.
    for (const auto *t : {&s.gDIN, &s.gFacilityCode, &s.gCollectionYear, &s.gSequenceNmbr, &s.gFlagCharacters,
                          &s.gCheckDigit, &s.gCollDateCode, &s.gCollDateText, &s.gABORhCode, &s.gDonationType,
                          &s.gKellTestCode, &s.gMiltTestCode, &s.gDonorTypeText, &s.gProductCode,
                          &s.gDonTypeIntUseCode, &s.gProdDonationType, &s.gProdTestMessage, &s.gRequiredDateCode,
                          &s.gAffQuestCode, &s.gStmtText, &s.gOtherStmtText, &s.gExpDateCode, &s.gExpDateText,
                          &s.gTestCode, &s.gTestMessage, &s.gTestType, &s.gProcFacCode, &s.gProcMessage,
                          &s.gOtherRegText, &s.gAddAttributes2D, &s.gFoundProductCode, &s.gSelvixProductCode})
        EXPECT_TRUE(t->empty()) << std::string(t->begin(), t->end());
    EXPECT_FALSE(s.gCollTimeSet || s.gCollDateOnly || s.gExpTimeSet || s.gExpDateOnly || s.gExpNone);
    EXPECT_FALSE(s.gPrintDefaultTestMsg || s.gDefaultTestMsgActive);
    // gCollDate was filled with kEarlier, so this shows clearAll takes the collection date and the
    // expiry time from the clock it is passed.
    EXPECT_EQ(s.gCollDate, kNow.date);
    EXPECT_EQ(s.gExpTime, kNow.time);
    // The product record ends as exactly one row of kProductRecFields empty cells, whatever it
    // held before.
    ASSERT_EQ(s.gProductRec.size(), 1u);
    EXPECT_EQ(s.gProductRec[0].size(), size_t(kProductRecFields));
    EXPECT_TRUE(allEmpty(s.gProductRec[0]));
    // Untouched by every button of the group.
    EXPECT_TRUE(s.gInclCollFDALicNmbr && s.gInclProcFDALicNmbr);
    EXPECT_EQ(s.gABOOffset, u"-4");
    EXPECT_EQ(s.gEnteredProductCode, u"E0292");
    EXPECT_EQ(s.gNCode, u"N0001");
    EXPECT_EQ(s.gDS14Parts, (TStringArray{u"a", u"b", u"c", u"d"}));
    EXPECT_EQ(s.gProcFacRow, (TStringArray{u"W0002", u"Southbank"}));
    EXPECT_EQ(s.gUnknownVolumeField, 11);
    EXPECT_EQ(s.gUnknownVolume, u"250");
    EXPECT_EQ(s.gFoundFacility, u"f");
}

// clearQuadrants with kAll also reaches fields clearAll keeps: both licence flags, the typed
// product code, the gDS14Parts cells (reset to kDS14Parts empty strings) and the
// processing-facility row (two empty cells). gOtherRegText still survives.
TEST(LabelStateClears, AllQuadrantsAlsoResetsWhatClearAllKeeps) {
    LabelState s = fullLabel();
    clearQuadrants(s, QuadrantGroup::kAll, kNow);
    EXPECT_FALSE(s.gInclCollFDALicNmbr || s.gInclProcFDALicNmbr);
    EXPECT_TRUE(s.gEnteredProductCode.empty());
    EXPECT_TRUE(allEmpty(s.gDS14Parts));
    EXPECT_EQ(s.gDS14Parts.size(), size_t(kDS14Parts));
    EXPECT_EQ(s.gProcFacRow, (TStringArray{u"", u""}));
    // The quadrant IV clear turns the default text back on when it prints.
    EXPECT_TRUE(s.gPrintDefaultTestMsg && s.gDefaultTestMsgActive);
    EXPECT_EQ(s.gOtherRegText, u"o");
}

TEST(LabelStateClears, QuadrantGroupsResetOnlyTheirOwn) {
    struct Case {
        QuadrantGroup group;
        // Whether the group must empty, in turn, the donation number with the collection date, the
        // blood group, the product code, and the expiry date with the test code.
        bool din, abo, product, exp;
    } cases[] = {
        {QuadrantGroup::kNone, false, false, false, false},
        {QuadrantGroup::kQuadrantI, true, false, false, false},
        {QuadrantGroup::kQuadrantII, false, true, false, false},
        {QuadrantGroup::kQuadrantIII, false, false, true, false},
        {QuadrantGroup::kQuadrantIV, false, false, false, true},
    };
    for (const Case &c : cases) {
        LabelState s = fullLabel();
        clearQuadrants(s, c.group, kNow);
        EXPECT_EQ(s.gDIN.empty(), c.din) << int(c.group);
        EXPECT_EQ(s.gCollDateCode.empty(), c.din) << int(c.group);
        EXPECT_EQ(s.gABORhCode.empty(), c.abo) << int(c.group);
        EXPECT_EQ(s.gDonorTypeText.empty(), c.din || c.abo) << int(c.group);
        EXPECT_EQ(s.gProductCode.empty(), c.product) << int(c.group);
        EXPECT_EQ(s.gExpDateCode.empty(), c.exp) << int(c.group);
        EXPECT_EQ(s.gTestCode.empty(), c.exp) << int(c.group);
        // Only Clear Product empties the 2-D attributes.
        EXPECT_EQ(s.gAddAttributes2D, u"o");
    }
}

// Both clears run on one label: with gProductCode empty the typed E0292 survives, and once a
// product code is set the same clear empties it.
TEST(LabelStateClears, QuadrantIVKeepsATypedProductCodeWhileNoProductIsChosen) {
    LabelState s = fullLabel();
    s.gProductCode.clear();
    clearQuadrants(s, QuadrantGroup::kQuadrantIV, kNow);
    EXPECT_EQ(s.gEnteredProductCode, u"E0292");
    s.gProductCode = u"E0291";
    clearQuadrants(s, QuadrantGroup::kQuadrantIV, kNow);
    EXPECT_TRUE(s.gEnteredProductCode.empty());
}

// The single clears run one after another on the same label; each check confirms that its own
// fields went and that a field of another button stayed.
TEST(LabelStateClears, SingleButtons) {
    LabelState s = fullLabel();
    clearTestMsg(s);
    EXPECT_TRUE(s.gTestCode.empty() && s.gTestMessage.empty() && s.gTestType.empty());
    EXPECT_FALSE(s.gPrintDefaultTestMsg);
    EXPECT_FALSE(s.gDefaultTestMsgActive);
    EXPECT_EQ(s.gProcFacCode, u"W0002");

    // clearCollDate needs the clock for the reset date and also empties gRequiredDateCode, while
    // the donation number is left whole.
    clearCollDate(s, kNow);
    EXPECT_TRUE(s.gRequiredDateCode.empty());
    EXPECT_EQ(s.gCollDate, kNow.date);
    EXPECT_EQ(s.gDIN, u"W00012612345600X");

    // clearProcFacility empties the code and the message but keeps the two-cell facility row, name
    // included.
    clearProcFacility(s);
    EXPECT_TRUE(s.gProcFacCode.empty() && s.gProcMessage.empty());
    EXPECT_EQ(s.gProcFacRow.size(), 2u);
    EXPECT_EQ(s.gProcFacRow[1], u"Southbank");
}

}  // namespace
}  // namespace cv::client
