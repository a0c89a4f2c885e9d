#pragma once
// The label being composed: every value the scans, the entry dialogs and the
// clear buttons write and the on-screen label and the print requests read.
// Widget-free: the main window binds controls to it, tests drive it.  Log
// Out and the idle time-out keep it; only the first activation and the
// clears reset it.
//
// Members carry the names the rest of the client knows them by (gDIN,
// gProductRec...).  Dates are local calendar days, times minutes of the day.
#include <chrono>
#include <string>

#include "client/link/containers.h"

namespace cv::client {

// A moment of local time as the clears set it ("today", "now").
struct LocalNow {
    std::chrono::sys_days date;
    std::chrono::minutes time;  // since midnight
};
LocalNow localNow();

inline constexpr int kProductRecFields = 38;
inline constexpr int kDS14Parts = 4;

struct LabelState {
    // Quadrant I: donation identification number and collection.
    std::u16string gDIN, gFacilityCode, gCollectionYear, gSequenceNmbr, gFlagCharacters, gCheckDigit;
    bool gCollTimeSet = false;
    bool gCollDateOnly = false;
    std::u16string gCollDateCode, gCollDateText;
    std::chrono::sys_days gCollDate{};
    std::chrono::minutes gCollTime{};
    bool gInclCollFDALicNmbr = false;

    // Quadrant II: blood group and intended use.
    std::u16string gABORhCode, gDonationType, gABOOffset;
    std::u16string gKellTestCode, gAntiCcCode, gAntiEeCode, gMiltTestCode;
    std::u16string gDonorTypeText;

    // Quadrant III: product.
    std::u16string gProductCode;
    TStringArray2D gProductRec = TStringArray2D(1, TStringArray(kProductRecFields));
    std::u16string gDonTypeIntUseCode, gProdDonationType, gProdTestMessage, gRequiredDateCode;
    std::u16string gAffQuestCode, gStmtText, gOtherStmtText, gEnteredProductCode;
    int gUnknownVolumeField = 0;
    std::u16string gUnknownVolume;

    // Quadrant IV: expiration, special testing, processing facility.
    bool gExpTimeSet = false, gExpDateOnly = false, gExpNone = false;
    std::u16string gExpDateCode, gExpDateText;
    std::chrono::sys_days gExpDate{};
    std::chrono::minutes gExpTime{};
    std::u16string gTestCode, gTestMessage, gTestType, gNCode;
    TStringArray gDS14Parts = TStringArray(kDS14Parts);
    bool gPrintDefaultTestMsg = false;
    bool gDefaultTestMsgActive = false;
    std::u16string gProcFacCode;
    TStringArray gProcFacRow;
    bool gInclProcFDALicNmbr = false;
    std::u16string gProcMessage;

    // 2-D label only.
    std::u16string gOtherRegText, gAddAttributes2D;

    // Hand-over values of the search dialogs.
    std::u16string gFoundFacility, gFoundProductCode, gSelvixProductCode;

    // Divided unit: the two division characters of the product code ("0"
    // and "0" when the unit is not divided).
    bool divUnit = false;
    std::u16string divided1 = u"0";
    std::u16string divided2 = u"0";
};

// ---- What the label carries ------------------------------------------------

// The product's required date code (field 37 of the product record): "0"
// none specified, "1" collection date, "2" expiration date, "3" both.  A
// product of code "0" or "2" carries no collection date; the other codes
// and a label without a product do.
bool carriesCollectionDate(const LabelState &s);
// The collection date the label shows and prints: one is given (the scan or
// the donation number dialog set it) and the product carries one.  A date
// given stays kept under a product that carries none, and comes back with
// the next product that does.
bool collectionDateShown(const LabelState &s);
bool expirationDateGiven(const LabelState &s);
// The dates the current product requires that the label lacks.
struct MissingDates {
    bool collection = false, expiration = false;
    bool any() const { return collection || expiration; }
};
MissingDates missingRequiredDates(const LabelState &s);

// The clear buttons of the main window ("Clear Info").
void clearDIN(LabelState &s);
void clearCollDate(LabelState &s, const LocalNow &now = localNow());
void clearABORh(LabelState &s);
void clearProduct(LabelState &s);
void clearExpDate(LabelState &s, const LocalNow &now = localNow());
// Also switches the automatic red-cell-antigen default text off until the
// print order settings are saved again.
void clearTestMsg(LabelState &s);
void clearProcFacility(LabelState &s);
void clearOtherText(LabelState &s);
// The buttons above in the order DIN, Product, Coll Date, Other Text,
// ABO/Rh, Exp Date, Test Msg, Proc Facility.
void clearAll(LabelState &s, const LocalNow &now = localNow());

// A product scan refused: the label keeps nothing of the product the scan
// was to replace (as after "Clear Product"), nor a typed product code or
// the divisions of the code it had, so that no print labels the unit with a
// product the operator meant to replace.
void dropProduct(LabelState &s);

// The "Clear Quadrants" radio group; kNone only redraws.
enum class QuadrantGroup { kNone, kQuadrantI, kQuadrantII, kQuadrantIII, kQuadrantIV, kAll };
void clearQuadrants(LabelState &s, QuadrantGroup group, const LocalNow &now = localNow());

// The first activation's reset: everything empty, false or zero, the
// product record one row of 38 empty texts, gDS14Parts four empty texts.
void resetLabel(LabelState &s);

}  // namespace cv::client
