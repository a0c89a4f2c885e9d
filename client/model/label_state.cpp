#include "client/model/label_state.h"

#include <ctime>

namespace cv::client {

LocalNow localNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r is the POSIX reentrant form and fills tm for the local time zone.
    localtime_r(&t, &tm);
    using namespace std::chrono;
    // tm_year counts years from 1900 and tm_mon months from 0, hence the two adjustments.
    sys_days date{year{tm.tm_year + 1900} / month{unsigned(tm.tm_mon + 1)} / day{unsigned(tm.tm_mday)}};
    // Seconds are dropped: 14:05:59 becomes 845 minutes since midnight.
    return {date, hours{tm.tm_hour} + minutes{tm.tm_min}};
}

namespace {

void emptyEach(TStringArray &cells) {
    for (auto &c : cells) c.clear();
}

void clearDonationNumber(LabelState &s) {
    for (auto *t : {&s.gDIN, &s.gFacilityCode, &s.gCollectionYear, &s.gSequenceNmbr, &s.gFlagCharacters,
                    &s.gCheckDigit})
        t->clear();
}

// The collection date, without the product's required date code.
void clearCollection(LabelState &s, const LocalNow &now) {
    s.gCollTimeSet = s.gCollDateOnly = false;
    s.gCollDateCode.clear();
    s.gCollDateText.clear();
    // A cleared date holds the current day and minute rather than zero.
    s.gCollDate = now.date;
    s.gCollTime = now.time;
}

void clearBloodGroup(LabelState &s) {
    for (auto *t : {&s.gDonationType, &s.gABORhCode, &s.gKellTestCode, &s.gAntiCcCode, &s.gAntiEeCode,
                    &s.gMiltTestCode, &s.gDonorTypeText})
        t->clear();
}

// What Clear Product and the quadrant III clear share.
void clearProductCommon(LabelState &s) {
    for (auto *t : {&s.gProductCode, &s.gFoundProductCode, &s.gAffQuestCode, &s.gStmtText, &s.gOtherStmtText,
                    &s.gSelvixProductCode, &s.gProdDonationType, &s.gRequiredDateCode, &s.gDonTypeIntUseCode,
                    &s.gProdTestMessage})
        t->clear();
    // The record stays one row, so a column read never finds it empty.
    if (s.gProductRec.empty()) s.gProductRec.assign(1, TStringArray(kProductRecFields));
    // Only row 0 is emptied and its cell count is kept, so field 37 stays addressable.
    emptyEach(s.gProductRec[0]);
}

void clearExpiration(LabelState &s, const LocalNow &now) {
    s.gExpTimeSet = s.gExpDateOnly = s.gExpNone = false;
    s.gExpDateCode.clear();
    s.gExpDateText.clear();
    s.gExpDate = now.date;
    s.gExpTime = now.time;
}

void clearTest(LabelState &s) {
    s.gTestMessage.clear();
    s.gTestCode.clear();
    s.gTestType.clear();
}

void clearQuadrantIV(LabelState &s, const LocalNow &now) {
    // The typed product code goes only while a product is set. Under kAll, clearProductCommon has
    // already emptied gProductCode, so this does nothing and clearQuadrants clears it explicitly
    // at the end.
    if (!s.gProductCode.empty()) s.gEnteredProductCode.clear();
    clearTest(s);
    // Unlike clearTestMsg, which turns both flags off, this turns the default text back on
    // whenever the print setting asks for it.
    if (s.gPrintDefaultTestMsg) s.gDefaultTestMsgActive = true;
    s.gProcFacCode.clear();
    // The facility row keeps its size, with each cell emptied.
    emptyEach(s.gProcFacRow);
    s.gProcMessage.clear();
    s.gInclProcFDALicNmbr = false;
    clearExpiration(s, now);
    emptyEach(s.gDS14Parts);
}

}  // namespace

namespace {

constexpr size_t kRequiredDateField = 37;

std::u16string requiredDateCode(const LabelState &s) {
    // Without a product, or with a record too short, the code is empty, and an empty code counts
    // as carrying a collection date and requiring neither date.
    if (s.gProductCode.empty() || s.gProductRec.empty() || s.gProductRec[0].size() <= kRequiredDateField) return {};
    return s.gProductRec[0][kRequiredDateField];
}

}  // namespace

bool carriesCollectionDate(const LabelState &s) {
    const std::u16string code = requiredDateCode(s);
    return code != u"0" && code != u"2";
}

bool collectionDateShown(const LabelState &s) {
    return (s.gCollTimeSet || s.gCollDateOnly) && carriesCollectionDate(s);
}

bool expirationDateGiven(const LabelState &s) { return s.gExpTimeSet || s.gExpDateOnly; }

MissingDates missingRequiredDates(const LabelState &s) {
    const std::u16string code = requiredDateCode(s);
    MissingDates m;
    // Code "1" with neither gCollTimeSet nor gCollDateOnly set reports the collection date
    // missing. Code "3" with a date given still reports nothing missing for the collection date,
    // since "3" carries one.
    m.collection = (code == u"1" || code == u"3") && !collectionDateShown(s);
    m.expiration = (code == u"2" || code == u"3") && !expirationDateGiven(s);
    return m;
}

void clearDIN(LabelState &s) { clearDonationNumber(s); }

void clearCollDate(LabelState &s, const LocalNow &now) {
    clearCollection(s, now);
    s.gRequiredDateCode.clear();
}

void clearABORh(LabelState &s) { clearBloodGroup(s); }

void clearProduct(LabelState &s) {
    clearProductCommon(s);
    s.gAddAttributes2D.clear();
}

void dropProduct(LabelState &s) {
    clearProduct(s);
    s.gEnteredProductCode.clear();
    s.divUnit = false;
    // "0" and "0" is the form of an undivided unit.
    s.divided1 = s.divided2 = u"0";
}

void clearExpDate(LabelState &s, const LocalNow &now) { clearExpiration(s, now); }

void clearTestMsg(LabelState &s) {
    clearTest(s);
    s.gPrintDefaultTestMsg = false;
    s.gDefaultTestMsgActive = false;
}

void clearProcFacility(LabelState &s) {
    s.gProcFacCode.clear();
    s.gProcMessage.clear();
}

void clearOtherText(LabelState &s) { s.gOtherRegText.clear(); }

void clearAll(LabelState &s, const LocalNow &now) {
    clearDIN(s);
    clearProduct(s);
    clearCollDate(s, now);
    clearOtherText(s);
    clearABORh(s);
    clearExpDate(s, now);
    clearTestMsg(s);
    clearProcFacility(s);
}

void clearQuadrants(LabelState &s, QuadrantGroup group, const LocalNow &now) {
    const bool all = group == QuadrantGroup::kAll;
    if (all || group == QuadrantGroup::kQuadrantI) {
        clearDonationNumber(s);
        clearCollection(s, now);
        s.gDonorTypeText.clear();
        s.gInclCollFDALicNmbr = false;
    }
    if (all || group == QuadrantGroup::kQuadrantII) clearBloodGroup(s);
    if (all || group == QuadrantGroup::kQuadrantIII) clearProductCommon(s);
    if (all || group == QuadrantGroup::kQuadrantIV) clearQuadrantIV(s, now);
    // Needed because the quadrant IV step could not clear it once the product code was already
    // empty.
    if (all) s.gEnteredProductCode.clear();
}

// The defaults in LabelState's member initializers define the reset.
void resetLabel(LabelState &s) { s = LabelState{}; }

}  // namespace cv::client
