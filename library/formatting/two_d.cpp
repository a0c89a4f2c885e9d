/*
 * Formats the four eye-readable sections of the 2-D full-face label and the ABO/Rh quadrant of the
 * 2-D transition label into a PILF line list, and builds the compound message. Each Fmt2dQuad
 * function first checks its record, then writes lines through a LineWriter from its origin and
 * leaves one data structure in a GlobalStruct field (gProductBC, gABOBC, gExpDateTimeBC,
 * gCollDateTimeBC or gTestMessageBC). compoundMessage joins the non-empty ones with gDINBC, so it
 * reads whatever the section calls before it have stored. The anonymous helpers hold each
 * section's fixed layout: y positions in millimetres, font presets and wrap limits.
 */
#include "library/formatting/two_d.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "library/formatting/abo.h"
#include "library/formatting/ancillary.h"
#include "library/formatting/expiration.h"
#include "library/formatting/product.h"
#include "library/formatting/facility.h"
#include "library/formatting/pilf_text.h"
#include "library/formatting/special_testing.h"
#include "library/printing/sato.h"
#include "library/printing/zebra.h"
#include "common/date_proc.h"
#include "library/storage/engine_table_access.h"
#include "library/storage/product_lookup.h"
#include "library/storage/result_codes.h"
#include "library/storage/statements.h"
#include "common/str_funcs.h"
#include "platform/clock.h"

namespace cv {
namespace {

// Compared with gLabelComplianceAuthority by isUS; US mode adds the donation-type text to the
// product line, "Rx only" to the information texts and diagnosis room for donation code "T".
constexpr int kUSCompliance = 0;
// Font width, height and pitch shared by the emergency block's first line and the printed
// expiration date.
constexpr const char *kPresetLarge = "~CW2.0~CH2.2~CP.2";
constexpr double kPitch = 0.16666666;  // message pitch: a sixth of a millimetre
constexpr double kMessageWidth = 1.4;
// The closing layout handed to writeStatementAndFacility by the special-testing section.
constexpr ClosingForm kSectionClosing{true, 2.2, 2.2, kFacilityLine, false};

bool isUS(const GlobalStruct &g) { return g.gLabelComplianceAuthority == kUSCompliance; }

// Strips trailing blanks and control bytes only, leaving leading ones: "AB \r\n" becomes "AB".
std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || static_cast<unsigned char>(s.back()) < 0x20)) s.pop_back();
    return s;
}
bool contains(const std::string &s, std::string_view part) { return s.find(part) != std::string::npos; }

// Calls wrapLine until the text is used up, so the loop ends only once wrapLine has taken every
// character; empty text gives an empty vector.
std::vector<std::string> wrapAll(std::string text, int limit) {
    std::vector<std::string> out;
    while (!text.empty()) {
        std::string line;
        wrapLine(&text, &line, limit);
        out.push_back(line);
    }
    return out;
}

// ---- ABO/Rh texts of the 2-D section -------------------------------------

// The section's own special-message and pooled-group lines (no bar code).
constexpr std::array<WholeLine, 15> kWholeLines = {{
    {93, "Ma00", "~CW2.2~CH3.0~CP.2~RX1~RY1.5~CB50{AUTOLOGOUS}~RY7{COLLECTION}~CE"},
    {94, "Mb00", "~RX18.5~RY1.5~GS0~CW2.2~CH3.0~CP.2~RX1~RY18.5~CB50{BIOHAZARD}~CE"},
    {95, "Md00", "~CW2.2~CH3.0~CP.2~RX1~RY1.5~CB50{DISCARD}~RY7{UNIT}~CE"},
    {96, "Mq00", "~CW2.2~CH3.0~CP.2~RX1~RY1.5~CB50{QUARANTINE}~CE"},
    {97, "Mx00", "~CW2.2~CH3.0~CP.2~RX1~RY1.5~CB50{DO NOT TRANSFUSE}~RY7{BASED ON}~RY12.5{TEST RESULTS}~CE"},
    {98, "Mf00", "~CW2.2~CH3.0~CP.2~RX1~RY1.5~CB50{FRACTIONATION}~RY7{USE ONLY}~CE"},
    {99, "Mr00", "~CW2.2~CH3.0~CP.2~RX1~RY1.5~CB50{FOR LABORATORY}~RX1~RY7{RESEARCH USE ONLY}~CE"},
    {83, "A000", "~CW15~CH15~RX1~RY1.5~CB50{A}~CP.3~CW3~CH3~RY19{POOLED Rh}~CE"},
    {84, "B000", "~CW15~CH15~RX1~RY1.5~CB50{B}~CP.3~CW3~CH3~RY19{POOLED Rh}~CE"},
    {85, "C000", "~CW15~CH15~RX1~RY1.5~CB50{AB}~CP.3~CW3~CH3~RY19{POOLED Rh}~CE"},
    {86, "D000", "~CW15~CH15~RX1~RY1.5~CB50{O}~CP.3~CW3~CH3~RY19{POOLED Rh}~CE"},
    {87, "E000", "~CP.4~CW5~CH7~RX1~RY1.5~CB50{POOLED ABO}~CW4~CH4~RY14.5{"},
    {88, "F000", "~CP.4~CF1~CW5~CH7~RX1~RY1.5~CB50{POOLED ABO}~CF0~CW4~CH4~RY14.5{"},
    {89, "G000", "~CP.4~CW5~CH7~RX1~RY1.5~CB50{POOLED ABO}~CW4~CH4~RY14.5{POOLED Rh}~CE"},
    {90, "H000", "~CP.4~CW5~CH7~RX1~RY1.5~CB50{POOLED ABO}~CE"},
}};

// The ABO/Rh section's places of the blood-group texts; the wrapped small
// group stays 16 mm wide like the quadrant's.
constexpr BloodGroupLayout kSectionLayout{
    kWholeLines,
    false,
    "}~CE~RX6.3~RY13.5~RB38,6",
    "~RX.1~RY1.5~CP.3~CB50~CH3.0~CW2.1{",
    "~CP.3~CH1.5~CW1.3~CB50",
    "~RX.1",
    5.5,
    1.5,
    "~RX.1~RY1.5~CP.3~CB50~CH15~CW14{",
    "~RX.1~RY20~CH3~CW3~CB50{",
    "~RX6.3~RY19~RB38,5",
    1.5,
    "~CP.3~CH3~CW3~CB50",
    "~RX.1",
    50,
    "~CP.4~CH4~CW4~CB50~RY14.5{",
    "~RX6.3~RY13.5~RB38,6",
    25,
};

// The emergency-use block of the section; returns the y below it.
double writeEmergencyBlock(LineWriter &out) {
    // The block's y values run 11.5, 14.1, 16.7, then rules at 24.5 and 34.3 with "Hospital:" at
    // 26.5; the return is 34.3 + 5.2 = 39.5.
    double y = 11.5;
    out.put(std::string(kPresetLarge) + "~RX0.1~RY" + fmtG(y) + "~CB50{FOR EMERGENCY USE}");
    y += 2.6;
    out.put("~RY" + fmtG(y) + "{ONLY BY}");
    y += 2.6;
    out.put("~RY" + fmtG(y) + "{Patient:}");
    y += 7.8;
    // A 37 mm rule starting at x 7.3, below the "Patient:" caption, leaving room to write the name
    // by hand.
    out.put("~RX7.3~RY" + fmtG(y) + "~HL37,0.2");
    y += 2;
    out.put("~RX0.1~RY" + fmtG(y) + "{Hospital:}~CE");
    y += 7.8;
    out.put("~RX7.3~RY" + fmtG(y) + "~HL37,0.2");
    return y + 5.2;
}

// Part A of the ABO/Rh and expiration section after the checks; returns the
// working y for Part B.
double writeBloodGroup(LineWriter &out, const ABOStruct &abo, int type, GlobalStruct &g) {
    const int bt = abo.BloodType;
    // Codes 83 and above are the whole-line texts of kWholeLines (pooled groups 83..90, special
    // messages 93..99); they print as one preset line, and this function neither sets gABOBC nor
    // prints an intended use for them.
    if (bt >= 83) {
        writeWholeLine(out, kSectionLayout, bt, g);
        return 25.5;
    }
    // type comes from checkBloodGroup and indexes the per-donation-type tables without a bounds
    // check of its own.
    const int abon = g.gDnrTypABOn[static_cast<size_t>(type)];
    const bool biohazard = g.gDnrTypBioH[static_cast<size_t>(type)];
    std::string use = g.gDnrTypABO[static_cast<size_t>(type)];
    // Blood type 0 means no group, so gABOBC keeps whatever value it already held.
    if (bt != 0) g.gABOBC = "=%" + bloodGroupContent(abo, abon, g);

    // The group line stays empty only for a biohazard unit without a group whose type would not
    // print as the small US group.
    const bool emptyGroupLine = bt == 0 && biohazard && !usSmallGroup(abon, g);
    double y = writeGroupLetters(out, kSectionLayout, bt, groupPrintsSmall(abon, biohazard, g), emptyGroupLine,
                                 GetRhLine(bt, g));
    // The biohazard symbol sits at 17.5, 11.5, and the word is put ahead of any intended use: "FOR
    // RESEARCH" becomes "BIOHAZARD|FOR RESEARCH".
    if (biohazard) {
        out.put("~RX17.5~RY11.5~GS0");
        use = use.empty() ? "BIOHAZARD" : "BIOHAZARD|" + use;
    }
    // Emergency use drops the intended-use text and replaces it with the emergency block, so y
    // becomes 39.5.
    if (abon == kEmergencyUse) {
        use.clear();
        y = writeEmergencyBlock(out);
    }
    // The intended use starts at 35.5 mm whatever y was, and its own returned y replaces the
    // working y.
    if (!use.empty()) y = writeIntendedUse(out, use, 35.5);
    return y;
}

// "yyyjjj": the last three digits of the year and the day of the year.
std::string dateData(int month, int day, int year) {
    char buf[16];
    // "%04d" of year % 10000 followed by dropping the first character keeps three digits: 2024
    // gives "024".
    std::snprintf(buf, sizeof buf, "%04d", year % 10000);
    std::string yy(buf + 1);
    // The day is zero-padded to three digits: 5 March 2024 is day 65, giving "065", so the result
    // is "024065".
    std::snprintf(buf, sizeof buf, "%3.3d", calendarToJulianDay(month, day, year));
    return yy + buf;
}

std::string hhmm(int hour, int minute) {
    char buf[16];
    // % 100 keeps each field at two digits; 9:05 gives "0905".
    std::snprintf(buf, sizeof buf, "%2.2d%2.2d", hour % 100, minute % 100);
    return buf;
}

// The date text of intToDateStr, with " HH:MM" appended only when withTime is set.
std::string dateText(int month, int day, int year, bool withTime, int hour, int minute) {
    std::string text;
    intToDateStr(month, day, year, &text);
    if (withTime) {
        char buf[16];
        std::snprintf(buf, sizeof buf, " %2.2d:%2.2d", hour % 100, minute % 100);
        text += buf;
    }
    return text;
}

// -1, 0, 1 as the date lies before, on or after today.
int compareToToday(int month, int day, int year) {
    const LocalTime now = localNow();
    // Packs each date as yyyymmdd so one integer comparison orders it: 5 March 2024 is 20240305.
    const long a = year * 10000L + month * 100L + day;
    const long b = now.year * 10000L + now.month * 100L + now.day;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// ---- Special-testing section helpers ---------------------------------------

std::string messageLine(double y, const std::string &cw, const char *height, const std::string &text) {
    // The text goes through pilfText before it is placed between braces; the pitch is always
    // kPitch.
    return "~RY" + fmtG(y) + "~RX.1~CW" + cw + "~CH" + height + "~CP" + fmtG(kPitch) + "{" + pilfText(text) + "}";
}

// The collection date of the collection section, when the record has a
// complete date and the product asks for one: 27, 26, 25 or 0; sets
// CollDateFlag once the date is valid and moves `cy` below the date.
int writeCollectionDate(LineWriter &out, DateTimeStruct &collection, const NewProdStruct &prod, GlobalStruct &g,
                        double &cy) {
    const int m = collection.Month, d = collection.Day, yr = collection.Year;
    // Any zero part or required-date code "2" returns kOk with no line written, leaving cy and
    // CollDateFlag untouched.
    if (m == 0 || d == 0 || yr == 0 || recordText(prod.RequiredDateCode) == "2") return kOk;
    // The range checks run before valIntDate, so a month of 13 or a three-digit year is refused
    // without a calendar check.
    if (m > 12 || d > 31 || yr < 1000 || yr > 9999 || !valIntDate(m, d, yr)) return kInvalidDate;
    // The flag is set as soon as the date is valid, before the time and future checks, so it stays
    // set even when those checks refuse the record.
    collection.CollDateFlag = -1;
    const bool timed = collection.TimeFlag != 0;
    if (timed && (collection.Hour > 23 || collection.Minute > 59)) return kInvalidTime;
    // Only a date after today is refused; today's date passes.
    if (compareToToday(m, d, yr) > 0) return kCollectionInFuture;
    // With a time and gEDTFmt 0, 14:30 on 5 March 2024 gives "&*0240651430"; otherwise "=*024065"
    // carries the date alone.
    if (timed && g.gEDTFmt == 0)
        g.gCollDateTimeBC = "&*" + dateData(m, d, yr) + hhmm(collection.Hour, collection.Minute);
    else
        g.gCollDateTimeBC = "=*" + dateData(m, d, yr);
    out.put("~Rx1~RY1~CH1.5~CW1.5~CP.2{Collection}");
    out.put(std::string("~RX1~RY3.2~CH1.5~CW1.5~CP.2") + (timed && g.gEDTFmt == 0 ? "{Date/Time}" : "{Date}"));
    out.put("~RY2~RX12~CW1.9~CH1.9~CP.2{" + pilfText(dateText(m, d, yr, timed, collection.Hour, collection.Minute)) +
            "}");
    // 6.6 mm lies below the two caption lines and the date text, which start at y 1 and 2.
    cy = 6.6;
    return kOk;
}

// The product's information texts (without a caution code), the donor word
// and the other registration text; returns the y below them.
double writeDonorTexts(LineWriter &out, double cy, double step, const New2DFullFaceStruct &twoD,
                       const ABOStruct &abo, const NewProdStruct &prod, const GlobalStruct &g) {
    // Captures cy by reference, so every wrapped line of up to 45 characters moves the caller's y
    // down by one step.
    auto wrappedLines = [&](const std::string &text) {
        for (const std::string &line : wrapAll(text, 45)) {
            out.put("~RY" + fmtG(cy) + "~RX1~CW" + fmtG(1.6) + "~CH1.5~CP" + fmtG(0.2) + "{" + pilfText(line) + "}");
            cy += step;
        }
    };
    // The information texts print only when the manufacturer-use code is blank; at most five
    // gPIIRText entries are joined, stopping at the first empty one.
    if (trimBoth(recordText(prod.MfrUseCode)).empty()) {
        std::string text;
        for (size_t i = 0; i < 5 && i < g.gPIIRText.size() && !g.gPIIRText[i].empty(); ++i)
            text += trimBoth(g.gPIIRText[i]) + " ";
        if (isUS(g) && !g.gNotRxPrint) text += "Rx only";
        wrappedLines(trimBoth(text));
    }
    const std::string donor = donorWord(abo.DonationCode[0], prod.DonationCode[0], g);
    if (!donor.empty()) {
        // The donor word is followed by an extra blank step, so it takes two steps of height.
        out.put("~CW1.6~CH1.5~CP.2~RX1~ry" + fmtF(cy) + "{" + pilfText(donor) + " DONOR}~CE");
        cy += 2 * step;
    }
    const std::string other = recordText(twoD.OthrRegTxt);
    if (!other.empty()) {
        wrappedLines(other);
        // An extra step is added only after the other registration text, leaving space before the
        // facility.
        cy += step;
    }
    return cy;
}

// The collection facility: smaller letters when the names need two lines,
// each line from the left of its room.
void writeCollectionFacility(LineWriter &out, double cy, const FacilityStruct &facility, const GlobalStruct &g,
                             uint16_t printerModel) {
    const FacilityFields fields = facilityFields(facility);
    const int n = brokenFacilityNames(fields, kFacilityLine2DCollection);
    // With no broken name the facility uses height 1.5, block step 2.7 and line step 2.2; with one
    // broken name it uses 1.4, 2.3 and 1.9; with two or more it uses 1.2, 1.9 and 1.6.
    const double height = n == 0 ? 1.5 : (n == 1 ? 1.4 : 1.2);
    const double blockStep = n == 0 ? 2.7 : (n == 1 ? 2.3 : 1.9);
    const double step = n == 0 ? 2.2 : (n == 1 ? 1.9 : 1.6);
    const auto lines =
        facilityLines(fields, kFacilityLine2DCollection, facilityNumbers(g), FacilityBlockKind::kCollection);
    FacilityBlockWriter(out, printerModel, facilityRoom(false)).putCollection(lines, cy, height, step, blockStep);
}

}  // namespace

// ---------------------------------------------------------------------------

int FmtABO2DT(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index, ABOStruct &abo,
              GlobalStruct &g, double xOffset, double yOffset) {
    // One set of tables with the linear quadrant; the aim spot is switched
    // off for this call only, so the setting is as it was afterwards.
    const bool aim = g.gCheckAimSpot;
    g.gCheckAimSpot = false;
    const int r = FmtABOBesideSymbol(x, y, rotation, quantity, lines, index, abo, g, xOffset, yOffset);
    g.gCheckAimSpot = aim;
    return r;
}

int Fmt2dQuad1(double x, double y, int rotation, int /*quantity*/, PilfLineList &lines, int &index,
               NewProdStruct &prod, GlobalStruct &g, uint16_t printerModel) {
    // Every check here returns before the LineWriter exists, so a refused record writes no line;
    // the defaults below change the caller's record.
    if (recordText(prod.ICCBBACode).size() != 5) return kProductCodeLength;
    // An empty donation code becomes "0" and "!" becomes "V" before validation.
    if (prod.DonationCode[0] == 0) prod.DonationCode[0] = '0', prod.DonationCode[1] = 0;
    if (recordText(prod.DonationCode) == "!") prod.DonationCode[0] = 'V', prod.DonationCode[1] = 0;
    if (!ValidDnrCode(recordText(prod.DonationCode), g)) return kDonationTypeInvalid;
    if (prod.Division1Code[0] == 0) prod.Division1Code[0] = '0', prod.Division1Code[1] = 0;
    const char d1 = prod.Division1Code[0];
    // Division 1 must be '0' or an upper-case letter and division 2 '0' or a lower-case letter;
    // the results 4 and 5 are literal.
    if (!(d1 == '0' || (d1 >= 'A' && d1 <= 'Z'))) return 4;
    if (prod.Division2Code[0] == 0) prod.Division2Code[0] = '0', prod.Division2Code[1] = 0;
    const char d2 = prod.Division2Code[0];
    if (!(d2 == '0' || (d2 >= 'a' && d2 <= 'z'))) return 5;
    if (recordText(prod.ComponentClass).empty()) return 6;
    if (recordText(prod.AddAttributes).empty()) return kProductInfoMissing;

    // For example code "E0001", donation "V" and divisions "A" and "0" give "E0001VA0".
    const std::string data = rtrim(recordText(prod.ICCBBACode)) + recordText(prod.DonationCode) +
                             recordText(prod.Division1Code) + recordText(prod.Division2Code);
    std::string statement, other;
    // Without loaded statements both texts stay empty.
    if (g.gStatements)
        chooseStatements(g.gStatements.get(), recordText(prod.MfrUseCode), recordText(prod.Qstn), &statement, &other);
    std::string attributes = rtrim(recordText(prod.Attributes));
    // A divided unit gets "DIVIDED" put in front unless it is already present: "IRRADIATED"
    // becomes "DIVIDED|IRRADIATED".
    if (d1 != '0' && !contains(attributes, "DIVIDED")) attributes = attributes.empty() ? "DIVIDED" : "DIVIDED|" + attributes;
    // An unknown donation code, which gives a negative index, falls back to table row 0.
    const int type = std::max(0, donationTypeIndex(g, prod.DonationCode[0]));
    const bool us = isUS(g);

    LineWriter out(lines, index);
    out.put("~AO" + fmtF(x) + "," + fmtF(y) + "~RT" + std::to_string(rotation));
    if (us)
        out.put("~RX1~RY0~CW2.0~CH2.0~CP.2{Product: " + pilfText(data) + " " +
                pilfText(g.gDnrTypProd[static_cast<size_t>(type)]) + "}");
    else
        out.put("~RX1~RY0~CW2.0~CH2.0~CP.3{Product: " + pilfText(data) + "}");
    // The bar-code data is the bare product code, even where the US eye-readable line also shows
    // the donation-type text.
    g.gProductBC = "=<" + data;

    write2dProductName(out, prod, statement, attributes, us, printerModel);
    return out.result();
}

int Fmt2dQuad2(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index, ABOStruct &abo,
               const DateTimeStruct &expiration, const std::string &volumeText, GlobalStruct &g, double /*xOffset*/,
               double /*yOffset*/) {
    int type = 0;
    // A blood-group check failure returns before the origin line, and also fills in type for the
    // per-donation-type tables.
    if (int rc = checkBloodGroup(abo, g, type); rc != kOk) return rc;

    LineWriter out(lines, index);
    out.put("~AO" + fmtF(x) + "," + fmtF(y) + "~RT" + std::to_string(rotation));
    double wy = writeBloodGroup(out, abo, type, g);

    // Part B: the expiration date under the blood group.
    if (wy < 30) wy += 4;
    const int m = expiration.Month, d = expiration.Day, yr = expiration.Year;
    const bool complete = m != 0 && d != 0 && yr != 0;
    // Range checks apply only to a complete date; a partly empty date passes here.
    if (complete && (m > 12 || d > 31 || yr < 1000 || yr > 9999 || !valIntDate(m, d, yr))) return kInvalidDate;
    if (expiration.TimeFlag != 0 && (expiration.Hour > 23 || expiration.Minute > 59)) return kInvalidTime;
    // With gCheckExp set, a missing year or a date before today refuses the label after the group
    // lines are already written.
    if (g.gCheckExp && (yr == 0 || compareToToday(m, d, yr) < 0)) return kExpirationPassed;
    // The date prints and is encoded only when complete and when the expiration record's
    // CollDateFlag is 0.
    if (m != 0 && expiration.CollDateFlag == 0 && d != 0 && yr != 0) {
        std::string data = dateData(m, d, yr);
        // With gEDTFmt 0 the hour and minute are encoded even when TimeFlag is 0, taken as the
        // record holds them.
        if (g.gEDTFmt == 0)
            g.gExpDateTimeBC = "&>" + data + hhmm(expiration.Hour, expiration.Minute);
        else
            g.gExpDateTimeBC = "=>" + data;
        // With wy 29.5 the captions sit at 29.5 and 32.3, and the date text goes back up 1.5 to
        // 30.8, to the right at x 17.8.
        std::string caption = "~RX6.3~RY" + fmtG(wy) + "~CW1.6~CH1.8~CP.2{Expiration}";
        wy += 2.8;
        caption += "~RX6.3~RY" + fmtG(wy) + (expiration.TimeFlag != 0 ? "{Date/Time}" : "{Date}");
        out.put(caption);
        wy -= 1.5;
        out.put(std::string(kPresetLarge) + "~RY" + fmtG(wy) + "~RX17.8{" +
                pilfText(dateText(m, d, yr, expiration.TimeFlag != 0, expiration.Hour, expiration.Minute)) + "}");
    }
    // The 6.2 mm advance depends only on the month, so it also applies when the date was not
    // printed.
    if (m != 0) wy += 6.2;
    if (!volumeText.empty()) out.put("~RY" + fmtG(wy) + "~RX6.3{" + pilfText(volumeText) + "}");
    out.quantity(quantity);
    return out.result();
}

int Fmt2dQuad3(double x, double y, int rotation, int /*quantity*/, PilfLineList &lines, int &index,
               const FacilityStruct &facility, DateTimeStruct &collection, const New2DFullFaceStruct &twoD,
               const ABOStruct &abo, const NewProdStruct &prod, const std::string *addInfo, GlobalStruct &g,
               uint16_t printerModel) {
    LineWriter out(lines, index);
    out.origin(rotation, x, y);
    // cy starts at 1.0 and becomes 6.6 only when a collection date was written; date errors come
    // after the origin line.
    double cy = 1.0;
    const double step = 2.2;
    if (int rc = writeCollectionDate(out, collection, prod, g, cy); rc != kOk) return rc;

    // Additional information, then room for a therapeutic exchange donor's
    // diagnosis.
    const std::string t = addInfo ? *addInfo : rtrim(recordText(prod.AddAttributes));
    cy = writeAdditionalInfo(out, t, cy, step);
    // The US therapeutic-exchange donor (code "T") gets lines left for the diagnosis below the
    // additional information.
    if (isUS(g) && recordText(prod.DonationCode) == "T") cy = writeDiagnosisLines(out, cy, step);
    cy += step;

    cy = writeDonorTexts(out, cy, step, twoD, abo, prod, g);
    writeCollectionFacility(out, cy, facility, g, printerModel);
    return out.result();
}

int Fmt2dQuad4(uint16_t printerModel, double x, double y, int rotation, int quantity, PilfLineList &lines,
               int &index, const DateTimeStruct &expiration, const FacilityStruct &facility,
               const std::string &productCode, GlobalStruct &g) {
    // A non-empty caution statement sends the flow to the last branch: the message prints, but no
    // test structure is encoded.
    const std::string statement = cautionStatement(productCode, g);
    const std::string code = recordText(expiration.TestCode);
    const std::string msg = recordText(expiration.TestMsg);
    // As on the linear label: a code the symbol cannot carry is refused, so
    // the operator's test message is never dropped unseen.
    if (!code.empty() && statement.empty() && !barCodeDataSafe(code)) return refusedDataResult(printerModel);
    LineWriter out(lines, index);
    out.origin(rotation, x, y);
    double sy = 1.5;
    const double step = 2.2;
    // An antigen structure is exactly 21 characters and starts with "=\" or "&{".
    const bool antigen = code.size() == 21 && (code.rfind("=\\", 0) == 0 || code.rfind("&{", 0) == 0);
    // A code that is neither 5 characters nor an antigen structure prints nothing here and sets no
    // test structure.
    if (!code.empty() && statement.empty()) {
        // A 5-character code is stored with "&(" in front; the message wraps at 36, and only its
        // first one or two lines print, at height 1.8 for one line and 1.7 for two.
        if (code.size() == 5) {
            g.gTestMessageBC = "&(" + code;
            std::vector<std::string> parts = wrapAll(msg, 36);
            if (parts.size() <= 1) {
                out.put(messageLine(sy, fmtG(kMessageWidth), "1.8", parts.empty() ? std::string() : parts[0]));
                sy += step;
            } else {
                out.put(messageLine(sy, fmtG(kMessageWidth), "1.7", parts[0]));
                sy += step;
                out.put(messageLine(sy, fmtG(kMessageWidth), "1.7", parts[1]));
                sy += step;
            }
        } else if (antigen) {
            // All 21 characters are kept here; compoundMessage later cuts the check character.
            g.gTestMessageBC = code;
            const bool redCell = code[0] == '=';
            std::string text = msg;
            // A red-cell structure (leading '=') with no operator message takes its default text
            // from the home directory's tables.
            if (redCell && text.empty()) text = getDS12DefaultTestMessage(code, g.gHomeDir);
            std::vector<std::string> parts = wrapAll(text, 36);
            if (parts.size() <= 1) {
                const std::string line = parts.empty() ? std::string() : parts[0];
                out.put("~RY" + fmtG(sy) + "~RX" + fmtG(0.1) + "~CW" + fmtF(kMessageWidth) + "~CH1.8~CP" +
                        fmtG(kPitch) + "{" + pilfText(line) + "}");
                // Reverse printing applies only to red-cell structures, line by line, at the same
                // place, size and pitch as the normal text.
                if (redCell && g.gReversePrint)
                    RevPrintCKS(printerModel, line, 1.8, kMessageWidth, kPitch, sy, 0.1, 50, out);
                sy += step;
            } else {
                for (const std::string &line : parts) {
                    out.put(messageLine(sy, fmtG(kMessageWidth), "1.7", line));
                    if (redCell && g.gReversePrint)
                        RevPrintCKS(printerModel, line, 1.7, kMessageWidth, kPitch, sy, 0.1, 50, out);
                    sy += step;
                }
            }
        }
    } else if (!msg.empty()) {
        // With no code, or with a caution statement, every wrapped line of the message prints at
        // height 1.8.
        for (const std::string &line : wrapAll(msg, 36)) {
            out.put(messageLine(sy, fmtG(kMessageWidth), "1.8", line));
            sy += step;
        }
    }
    // The statement and facility start at the y left below the message lines.
    writeStatementAndFacility(out, statement, sy, kSectionClosing, facility, g, printerModel);
    out.quantity(quantity);
    return out.result();
}

VolumeSplit splitVolumeText(const std::string &addInfo) {
    VolumeSplit s{{}, addInfo};
    const size_t ml = addInfo.find("mL");
    if (ml == std::string::npos) return s;  // "Approx" without "mL" stays whole
    const size_t m = ml + 1;                 // 1-based position of "mL"
    // m can never be 0, so the split happens when "mL" starts within the first seven characters,
    // or when the text starts with "Approx".
    if ((m >= 1 && m <= 7) || addInfo.rfind("Approx", 0) == 0) {
        // For "450 mL|from a donation of 500 mL", ml is 4 and m is 5; the volume is the first 6
        // characters, "450 mL", and the rest starts at index 7, skipping "mL" and the separator.
        s.volume = addInfo.substr(0, std::min(addInfo.size(), m + 1));
        // "Approx 450 mL" alone has size 13, not above m + 2 = 14, so it all becomes the volume
        // and the rest is empty.
        s.rest = addInfo.size() > m + 2 ? addInfo.substr(m + 2) : std::string();
        // Only a lower-case first letter is capitalised, using the ASCII distance of 32.
        if (!s.rest.empty() && s.rest[0] >= 'a' && s.rest[0] <= 'z') s.rest[0] = static_cast<char>(s.rest[0] - 32);
        const size_t bar = s.rest.find('|');
        // Only the first '|' is replaced, and only when it lies within the first 12 characters of
        // the rest.
        if (bar != std::string::npos && bar < 12) s.rest[bar] = ' ';
    }
    return s;
}

bool compoundDataSafe(const std::string &data) {
    for (char ch : data) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes outside 0x21..0x7E, such as a blank or a control byte, and the three listed
        // characters are refused; an empty string passes.
        if (c < 0x21 || c > 0x7E || c == ')' || c == '~' || c == '^') return false;
    }
    return true;
}

std::string compoundMessage(GlobalStruct &g) {
    // Only a 21-character antigen structure loses its last character, and g keeps the cut; a
    // second call finds 20 characters and changes nothing.
    if (g.gTestMessageBC.size() == 21) g.gTestMessageBC.pop_back();
    // The fixed order sets the order of the structures in the message, whichever of them are
    // empty.
    const std::array<const std::string *, 6> parts = {&g.gDINBC,          &g.gABOBC,          &g.gProductBC,
                                                      &g.gExpDateTimeBC, &g.gCollDateTimeBC, &g.gTestMessageBC};
    int count = 0;
    std::string body;
    for (const std::string *p : parts) {
        if (p->empty()) continue;
        ++count;
        body += *p;
    }
    // The count is at most 6, so it is one digit: DIN, ABO/Rh and product alone give "=+03000"
    // followed by their three structures, and no data gives "=+00000".
    return "=+0" + std::to_string(count) + "000" + body;
}

}  // namespace cv
