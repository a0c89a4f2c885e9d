/*
 * Composes the Codabar labels: the ABO/Rh label in its standard and long-date forms, the
 * autologous ABO/Rh label, the expiration-date label and the product label. The two ABO/Rh
 * composers copy their record into an ExpiryAndLicensee with sharedFields(). Each then writes, in
 * order, the origin, writeExpiry()'s top section, its blood-type block and rule, writeLicensee()'s
 * bottom section, and quantityLine(). Fields a composer parses itself are checked before its
 * LineWriter exists. writeExpiry() and writeLicensee() can still refuse after earlier lines were
 * put, and their result is then returned as is. NameWrap() splits the licensee and facility names
 * into the two lines the bottom section prints.
 */
#include "library/formatting/codabar.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "library/formatting/pilf_text.h"
#include "common/date_proc.h"
#include "library/storage/result_codes.h"
#include "common/str_funcs.h"

namespace cv {
namespace {

// The most characters NameWrap() leaves on either line.
constexpr std::size_t kNameLine = 36;

// "%<width>.2f": two decimals, right-aligned in `width` characters.
std::string fmtW(double value, std::size_t width) {
    // Only pads; a value wider than `width` is returned whole.
    std::string s = fmtF(value);
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

bool allDigits(const std::string &s) {
    // False for an empty string, which is why decimalField() handles empty first.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal field read as a number: empty reads 0; false when it is not one.
bool decimalField(const std::string &text, int &value) {
    // "12" reads 12, while " 7" or "-1" are refused; the autologous label trims its hour and
    // minute first.
    value = 0;
    if (text.empty()) return true;
    if (!allDigits(text)) return false;
    value = std::stoi(text);
    return true;
}

// ASCII letters only; other bytes are kept as they are.
std::string upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The blood-type blocks of codes 9 to 18 (codes 1 to 8 print the printer's
// graphic of that number).
constexpr std::array<std::string_view, 10> kBloodBlocks = {
    "~RX2~RY11.0~BSCODABAR~BR.5~BW.25~BH10(D490B)~RX17~RY13~CH3~CW2.2~CB27{FOR FURTHER}~RY18{MANUFACTURE}~CE",
    "~RX0~RY11.0~CH4.0~CW3.0~CB44{BIOHAZARD}~CE~RX2~RY16.5~BSCODABAR~BR.5~BW.25~BH10(D580B)~RX17.5~CH3~CW2.5{REASON}"
    "~RX32~RY19.2~HL10,.3~RX17.5~RY23.2~HL24.5,.3~RY27.2~HL24.5,.3~RX14.5~RY31.7~GS0",
    "~RX2~RY11.0~BSCODABAR~BR.5~BW.25~BH10(D470B)~RX17~RY14~CH3~CW2.5~CB24{NOT FOR}~RY18{TRANSFUSION}~CE~RX2~RY23"
    "~CH2.5~CW2{REASON}~RX15~RY26~HL27,.3~RX2~RY32~HL40,.3~RY38~HL40,.3~RY42~CH2~CW1.8{Date}~RX24{Initial}~RX2"
    "~RY44.5~HL40,.3",
    "~RX2~RY11.0~BSCODABAR~BR.5~BW.25~BH10(D710B)~RX17~RY12.5~CH3~CW2.4~CB24{FOR EMERGENCY}~RY16.3{USE ONLY BY}~CE"
    "~RX21~RY23~HL21,.3~RY23.5~CB21~CH1.5~CW1{(Hosp. or M.D.)}~CE~RX2~RY23{ABO}~RX12.5{Rh}~RX6~RY24.5~HL5,.3~RX15"
    "~HL5,.3~RX2~RY25.5{HBsAg}~RX8.5~RY27~HL11.5,.3~RX2~RY28{anti-HIV-1/2}~RX13~RY29.5~HL7,.3~RX2~RY30.5"
    "{HIV-1 P24 AG}~RX13~RY32~HL7,.3~RX2~RY33{anti HTLV-I/II}~RX12.5~RY34.5~HL7.5,.3~RX2~RY35.5{anti-HCV}~RX10"
    "~RY37~HL10,.3~RX2~RY38{anti-HBc}~RX10~RY39.5~HL10,.3~RX2~RY40.5{STS}~RX5~RY42~HL15,.3~RX2~RY43{ALT}~RX5~RY44.5"
    "~HL15,.3~RX21~RY28~CH1.8~CW1.3~CB22{CAUTION}~RY31{Before Transfusion}~RY33{Perform Crossmatch}~RY38"
    "{Do not use until test}~RY40{results received from}~CE~RY46~HL21,.3",
    "~RX2~RY11.0~BSCODABAR~BR.5~BW.25~BH10(D400B)~RX17~RY11~CH3~CW2.2~CB24{FOR AUTOLOGOUS}~RY15{USE ONLY}~CE~RX17"
    "~RY20~CB27~CH2~CW1.4{Reserved for}~CE~RX2~RY24~CH2.5~CW1.8{NAME}~RX10~RY26.5~HL31,.3~RX2~RY28.5{ABO/Rh}~RX12"
    "~RY31~HL29,.3~RX2~RY33{COLLECTED ON}~RX20~RY35.5~HL21,.3~RX2~RY37.5{HOSPITAL}~RX14~RY40~HL27,.3~RX2~RY42"
    "{PATIENT ID}~RX15~RY44.5~HL25.8,.3",
    "~RX2~RY11.0~BSCODABAR~BR.5~BW.25~BH10(D390B)~RX17~RY11~CH2.6~CW2.2~CB27{HOLD FOR}~RY14.5{FURTHER}~RY18"
    "{PROCESSING}~CE~RX17~RY22~HL25,.3~RX18~RY22.5~CH1.8~CW1.5{ABO}~RX17~RY22~VL17,.3~RX2~RY28{STS}~RX6~RY29.8"
    "~HL36,.3~RX2~RY35.2{HBs}~RX18~RY33~CH3~CW3{Rh}~RX2~RY37.2~CH1.8~CW1.5{Ag}~RX5~RY39~HL36.8,.3~RX2~RY41~CH2"
    "~CW2{OTHER}",
    "~RX2~RY11.0~BSCODABAR~BR.5~BW.25~BH10(D550B)~RX18~RY12~CH25~CW20{O}",
    "~RX2~RY11.0~BSCODABAR~BR.5~BW.25~BH10(D660B)~RX18~RY12~CH25~CW20{A}",
    "~RX2~RY11.0~BSCODABAR~BR.5~BW.25~BH10(D770B)~RX18~RY12~CH25~CW20{B}",
    "~RX2~RY11.0~BSCODABAR~BR.5~BW.25~BH10(D880B)~RX18~RY12~CH25~CW10{AB}",
};

// The autologous label's own form: block 13 with the "COLLECTED ON" rule
// starting at 21, 20 long.
constexpr std::string_view kAutologousBlock =
    "~RX2~RY11.0~BSCODABAR~BR.5~BW.25~BH10(D400B)~RX17~RY11~CH3~CW2.2~CB24{FOR AUTOLOGOUS}~RY15{USE ONLY}~CE~RX17"
    "~RY20~CB27~CH2~CW1.4{Reserved for}~CE~RX2~RY24~CH2.5~CW1.8{NAME}~RX10~RY26.5~HL31,.3~RX2~RY28.5{ABO/Rh}~RX12"
    "~RY31~HL29,.3~RX2~RY33{COLLECTED ON}~RX21~RY35.5~HL20,.3~RX2~RY37.5{HOSPITAL}~RX14~RY40~HL27,.3~RX2~RY42"
    "{PATIENT ID}~RX15~RY44.5~HL25.8,.3";

// The licensee and facility lines are centred in a block from 1.1 mm
// (the label's offset 0.1 mm and kLicenseeBlock) 40.7 mm wide: clear of
// both edges by 1 mm, texts fitted to it by the printer font's widths.
constexpr const char *kLicenseeBlock = "~RX1.0";

// Drawn under the blood-type block at 46.5 mm across 41 mm: on the ABO/Rh label for codes 2, 4, 6
// and 8 to 18, and always on the autologous label.
constexpr std::string_view kBloodRule = "~RX1.0~RY46.5~HL41.0,0.3";

// What the three ABO/Rh labels share: the expiration date at the top and
// the licensee, facility and registration block at the bottom.
struct ExpiryAndLicensee {
    std::string month, day, year, hour, minute;
    std::string licName, licLoc, licNmbr, procMsg, facName, facLoc, regNmbr, dateBarCodeFlag;
};

// kLongDate bar-codes the whole year and honours dayFirst. kStandard alone places the registration
// text at 1.1 mm instead of 0.1 mm.
enum class Variant { kStandard, kLongDate, kAutologous };

// An empty flag counts as yes, so the date is bar-coded unless the flag holds some other value.
bool dateIsBarCoded(const std::string &flag) { return flag.empty() || flag == "T" || flag == "Y" || flag == "1"; }

// Steps 1 and 2: the header, the date, its bar code and the time line.
int writeExpiry(LineWriter &out, const ExpiryAndLicensee &r, Variant v, bool dayFirst, bool timeLine) {
    const bool longDate = v == Variant::kLongDate;
    // The header and its rule print even when the date is missing.
    out.put("~RX1.0~RY1.0~CH2.5~CW1.5~CP.2{EXPIRES}~RY10.0~RX1.0~HL41.0,0.3");
    // A missing day, month or year drops the date text, its bar code and the time line, and still
    // succeeds.
    if (r.day.empty() || r.month.empty() || r.year.empty()) return kOk;

    out.put("~RX1.0~RY4.3~CH2.0~CW1.5~CP.2{" +
            pilfText(r.day + " " + r.month + " " + r.year) + "}");
    if (dateIsBarCoded(r.dateBarCodeFlag)) {
        const int m = monthIndex(r.month);
        // monthIndex()'s result padded to two digits, so 3 gives "03".
        const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
        std::string dd = trimBoth(r.day);
        if (dd.size() < 2) dd.insert(0, "0");
        // The standard form keeps the year's third and fourth characters. A year of two or fewer
        // characters leaves it empty and the bar code without a year.
        const std::string yy = longDate ? r.year : (r.year.size() > 2 ? r.year.substr(2, 2) : std::string());
        // Bar-code data know no escape: a day or year that would end the
        // data or start a command is refused, not printed differently.
        if (!barCodeDataSafe(dd) || !barCodeDataSafe(yy)) return kInvalidDate;
        if (longDate) {
            // Start A and stop C around day and month, in the order dayFirst selects, then the
            // full year.
            out.put("~RX14.0~RY1.0~BSCODABAR~BR.5~BW.25~BH7.5(A" + (dayFirst ? dd + mm : mm + dd) + yy + "C)");
        } else {
            out.put("~RX17.0~RY1.0~BSCODABAR~BR.5~BW.25~BH7.5(A" + mm + dd + yy + "C)");
        }
    }
    // Hour and minute print untrimmed and unchecked; only the autologous composer validates them.
    if (timeLine) {
        out.put("~RX1.0~RY7.0~CH2.0~CW1.5~CP.2{" +
                pilfText(r.hour + ":" + r.minute) + "}");
    }
    return kOk;
}

// Steps 4 and 5: licensee, processing message, facility and registration.
int writeLicensee(LineWriter &out, const ExpiryAndLicensee &r, Variant v) {
    // Checked before any of the bottom section is put, so a refusal here leaves only the top
    // section and the blood block written.
    if (!barCodeDataSafe(r.regNmbr)) return kResultRegistrationMissing;
    // Each y is five characters wide with two decimals: 47.5 gives "~RY47.50".
    const auto ry = [](double y) { return "~RY" + fmtW(y, 5); };
    double y;
    std::string lic1, lic2;
    if (r.licName.empty()) {
        y = 50.0;
        out.put(kLicenseeBlock + ry(y) + "~CH1.8~CW1.4~CP.2~CB40.7");
    } else {
        y = 47.5;
        out.put(kLicenseeBlock + ry(y) + "~CH1.8~CW1.2~CP.2~CB40.7");
        NameWrap(r.licName, lic1, lic2);
        if (!lic1.empty()) {
            out.put("{" + pilfText(lic1) + "}");
            y += 2.3;
        }
        if (!lic2.empty()) {
            out.put(ry(y) + "{" + pilfText(lic2) + "}");
            y += 2.3;
        }
        out.put(ry(y) + "{" + pilfText(r.licLoc) + "}");
        y += 2.3;
        if (!r.licNmbr.empty()) {
            out.put(ry(y) + "{U.S. License # " + pilfText(r.licNmbr) + "}");
            y += 2.3;
        }
    }
    out.put((r.licName.empty() ? std::string() : ry(y)) + "{" + pilfText(r.procMsg) + "}");
    y += 2.3;

    std::string fac1, fac2;
    // The facility name is upper-cased before wrapping, the licensee name is not.
    NameWrap(upper(r.facName), fac1, fac2);
    for (const std::string *line : {&fac1, &fac2}) {
        if (line->empty()) continue;
        out.put(ry(y) + "{" + pilfText(*line) + "}");
        y += 2.3;
    }
    out.put(ry(y) + "{" + pilfText(r.facLoc) + "}");
    y += 2.3;
    if (r.licName.empty() && !r.licNmbr.empty()) out.put(ry(y) + "{U.S. License # " + pilfText(r.licNmbr) + "}");

    // Only when both names take two lines is the registration bar code moved down to 66 mm and
    // shortened to 6.5 mm, with its text at 72.7 mm.
    const bool low = !lic2.empty() && !fac2.empty();
    const std::string textX = v == Variant::kStandard ? "~RX1.1" : "~RX.1";
    // The text omits the number's first character, while the bar code sends it whole between start
    // A and "1B".
    const std::string shown = r.regNmbr.size() > 1 ? r.regNmbr.substr(1) : std::string();
    out.put(std::string(low ? "~RX.1~RY66" : "~RX.1~RY64.5") + "~CB43.1~BSCODABAR~BR.5~BW.25" +
            (low ? "~BH6.5" : "~BH7.0") + "(A" + r.regNmbr + "1B)");
    out.put(textX + (low ? "~RY72.7" : "~RY72") + "~CW1.6~CP.2{Registration # " + pilfText(shown) + "}~CE");
    return kOk;
}

// Any record type with these fields fits; each is copied through recordText().
template <typename Rec>
ExpiryAndLicensee sharedFields(const Rec &rec) {
    ExpiryAndLicensee r;
    r.month = recordText(rec.Month);
    r.day = recordText(rec.Day);
    r.year = recordText(rec.Year);
    r.hour = recordText(rec.Hour);
    r.minute = recordText(rec.Minute);
    r.licName = recordText(rec.LicName);
    r.licLoc = recordText(rec.LicLoc);
    r.licNmbr = recordText(rec.LicNmbr);
    r.procMsg = recordText(rec.ProcMsg);
    r.facName = recordText(rec.FacName);
    r.facLoc = recordText(rec.FacLoc);
    r.regNmbr = recordText(rec.RegNmbr);
    r.dateBarCodeFlag = recordText(rec.DateBarCodeFlag);
    return r;
}

// An operator's text of the autologous label at x, y (mm) beside its
// caption, 2 mm wide characters narrowed to end inside the label's margin
// (the label's offset 0.1 mm added to x).
std::string besideCaption(double x, double y, const std::string &text) {
    // The character width is narrowed so the text ends inside kCodabarABOWidth, with x taken 0.1
    // mm further right for the label's offset.
    const double w = charWidthToFit(kCodabarABOWidth - (x + 0.1), 2.0, text);
    return "~RX" + fmtG(x) + "~RY" + fmtG(y) + "~CW" + fmtF(w) + "{" + pilfText(text) + "}";
}

// Written for every quantity, 0 included.
void quantityLine(LineWriter &out, int quantity) { out.put("~PN" + std::to_string(quantity) + "~FE"); }

}  // namespace

// A "|" splits the name where it stands; a "|" in first place leaves both lines empty. A name of
// up to 36 characters stays on the first line. A longer one breaks at its last blank at or before
// index 36: a 40-character name with a blank at index 30 gives 30 and 9 characters. With no such
// blank it is halved: 50 characters give 25 and 25.
void NameWrap(const std::string &name, std::string &first, std::string &second) {
    first.clear();
    second.clear();
    const std::size_t bar = name.find('|');
    if (bar != std::string::npos) {
        if (bar > 0) {
            first = name.substr(0, bar);
            second = name.substr(bar + 1);
        }
    } else if (name.size() <= kNameLine) {
        first = name;
    } else {
        // The last blank at or before position 37 (index 36).
        const std::size_t blank = name.rfind(' ', kNameLine);
        if (blank != std::string::npos) {
            first = name.substr(0, blank);
            second = name.substr(blank + 1, kNameLine);
        } else {
            const std::size_t half = name.size() / 2;
            first = name.substr(0, half);
            second = name.substr(half, half + 1);
        }
    }
    // Every branch can leave a line longer than 36, an 80-character name halved for instance. Both
    // lines are cut to 36 here.
    if (first.size() > kNameLine) first.resize(kNameLine);
    if (second.size() > kNameLine) second.resize(kNameLine);
}

int composeCodabarABO(PilfLineList &lines, int &index, const CodabarABOStruct &rec, int quantity,
                      CodabarABOForm form, bool dayFirst) {
    const Variant v = form == CodabarABOForm::kLongDate ? Variant::kLongDate : Variant::kStandard;
    const ExpiryAndLicensee r = sharedFields(rec);
    const std::string aboText = recordText(rec.ABO_Rh);
    // An empty ABO_Rh field reads 0, which prints no block and no rule.
    int code = 0;
    // Refused before the LineWriter exists, so nothing is appended.
    if (!decimalField(aboText, code)) return kBloodGroupRange;

    LineWriter out(lines, index);
    out.put("~AO0.10,0.10~RT0");
    // The time line needs both hour and minute.
    if (int rc = writeExpiry(out, r, v, dayFirst, !r.hour.empty() && !r.minute.empty()); rc != kOk) return rc;

    if (code >= 1 && code <= 8) {
        // The graphic is named by the field's own text, so "3" and "03" both select code 3 but
        // send different names.
        out.put("~RX3.0~RY11.0~GS" + aboText);
    } else if (code >= 9 && code <= 18) {
        // Codes 9 to 18 index the table from 0. Code 0 and codes above 18 print no block but still
        // get the bottom section.
        out.put(std::string(kBloodBlocks[static_cast<std::size_t>(code - 9)]));
    }
    // Codes 1, 3, 5 and 7 get no rule; 8 and every block code do.
    if (code == 2 || code == 4 || code == 6 || (code >= 8 && code <= 18)) out.put(std::string(kBloodRule));

    if (int rc = writeLicensee(out, r, v); rc != kOk) return rc;
    quantityLine(out, quantity);
    return out.result();
}

int composeCodabarAutABO(PilfLineList &lines, int &index, const CodabarAutABOStruct &rec, int quantity) {
    const ExpiryAndLicensee r = sharedFields(rec);
    int hour = 0, minute = 0;
    // Both fields are trimmed before parsing, and an empty one reads 0.
    if (!decimalField(trimBoth(r.hour), hour) || !decimalField(trimBoth(r.minute), minute)) return kInvalidTime;
    // 23:59 is the end of the day: the date alone says it.
    const bool timeLine = !r.hour.empty() && !(hour == 23 && minute == 59);

    LineWriter out(lines, index);
    out.put("~AO0.10,0.10~RT0");
    if (int rc = writeExpiry(out, r, Variant::kAutologous, false, timeLine); rc != kOk) return rc;
    out.put(std::string(kAutologousBlock));
    out.put(std::string(kBloodRule));
    // One ~CH2 serves all five texts, each placed beside its caption in kAutologousBlock.
    out.put("~CH2" + besideCaption(11.5, 24, recordText(rec.PatName)) + besideCaption(13.5, 28.5, recordText(rec.ABORh)) +
            besideCaption(22.5, 33, recordText(rec.CollDate)) + besideCaption(15.5, 37.5, recordText(rec.Hospital)) +
            besideCaption(16.5, 42, recordText(rec.PatID)));
    if (int rc = writeLicensee(out, r, Variant::kAutologous); rc != kOk) return rc;
    quantityLine(out, quantity);
    return out.result();
}

int composeCodabarExpDate(PilfLineList &lines, int &index, const CodabarExpDateStruct &rec, int quantity) {
    const std::string eye = recordText(rec.EyeReadDateTime);
    const std::string bar = recordText(rec.BarCodeDateTime);
    // isNumeric() is the only check on the bar-code data; the eye text is not checked here.
    if (!bar.empty() && !isNumeric(bar)) return kResultInvalidExpiration;
    // Neither a date to bar-code nor a text to print: there is no label.
    if (bar.empty() && eye.empty()) return kResultInvalidExpiration;

    LineWriter out(lines, index);
    out.put("~AO0.00,0.00~RT0");
    out.put("~CH2.8~CW2~CP0.3~RX1~RY1{EXPIRES}");
    if (!bar.empty()) {
        // Start A and stop C around the data; the eye text is centred below it and may be empty.
        out.put("~RX16~RY1.0~BH4.8~BW0.25~BR0.5~BSCODABAR(A" + bar + "C)");
        out.put("~RX1.1~RY6.5~CB40.9~CH2~CW2{" + pilfText(eye) + "}~CE");
    } else {
        // At most 4.2 mm high, the text ends 1 mm above the label's bottom.
        const double s = std::min(4.2, 38.0 / static_cast<double>(eye.size()));
        out.put("~CH" + fmtF(s) + "~CW" + fmtF(s) + "~RX1.0~RY4.8~CB36.2{" + pilfText(eye) + "}~CE");
    }
    quantityLine(out, quantity);
    return out.result();
}

int composeCodabarProduct(PilfLineList &lines, int &index, const CodabarProdStruct &rec, int quantity) {
    const std::string title = recordText(rec.Title);
    const std::array<std::string, 3> attr = {recordText(rec.Attr1), recordText(rec.Attr2), recordText(rec.Attr3)};
    const std::string pcode = recordText(rec.PCode);
    const std::array<std::string, 5> info = {recordText(rec.Info1), recordText(rec.Info2), recordText(rec.Info3),
                                             recordText(rec.Info4), recordText(rec.Info5)};
    // The product code is checked before the writer exists, so a refusal appends nothing.
    if (!barCodeDataSafe(pcode)) return kProductCodeUndefined;

    LineWriter out(lines, index);
    out.put("~AO0.00,0.00~RT0");
    if (!title.empty()) {
        // Characters narrow to fit 54 mm up to 4 mm: 20 characters give 2.7 mm.
        const double w = std::min(4.0, 54.0 / static_cast<double>(title.size()));
        out.put("~RX1.0~RY1.0~CB56.0~CH4.5~CW" + fmtW(w, 4) + "~CP0.3{" + pilfText(title) + "}~CE");
    }

    // The first attribute always counts, even when empty: n is 1 to 3, and h is 3 mm for n of 1 or
    // 2 and 2 mm for 3.
    const int n = 1 + (attr[1].empty() ? 0 : 1) + (attr[2].empty() ? 0 : 1);
    const double h = std::min(3.0, 6.0 / n);
    double y = 6.5;
    const auto widthOf = [](const std::string &t) { return std::min(3.0, 54.0 / static_cast<double>(t.size())); };
    if (!attr[0].empty()) {
        out.put("~RX2.0~RY" + fmtW(y, 5) + "~CB55.0~CH" + fmtW(h, 5) + "~CW" + fmtW(widthOf(attr[0]), 5) +
                "~CP0.3{" + pilfText(attr[0]) + "}~CE");
        // Only the first attribute sets the height ~CH; the later ones use the one already set.
        y += h + 0.5;
    }
    for (std::size_t i = 1; i < attr.size(); ++i) {
        if (attr[i].empty()) continue;
        out.put("~RX2.0~RY" + fmtW(y, 5) + "~CW" + fmtW(widthOf(attr[i]), 5) + "~CB55.0{" + pilfText(attr[i]) +
                "}~CE");
        y += h + 0.4;
    }

    out.put("~RX32.5~RY14.4~CB21.0~CH2.0~CW1.8~CP0.2{" + pilfText(pcode) + "}~CE");
    // The code prints between "A0" and "3B" at a fixed place, whatever the attribute lines took.
    out.put("~RX30.5~RY16.6~BSCODABAR~BW.25~BH7.5~BR0.5(A0" + pcode + "3B)");
    // The information lines start no higher than 11.5 mm.
    if (y < 11.5) y = 11.5;

    // c is the position of the last non-empty line (at least 1) and m the longest length among
    // them, so empty lines in between still count for spacing.
    int c = 1;
    std::size_t m = info[0].size();
    for (std::size_t i = 1; i < info.size(); ++i) {
        if (info[i].empty()) continue;
        c = static_cast<int>(i) + 1;
        m = std::max(m, info[i].size());
    }
    // With y at 11.5 and c at 5: p is 2.5, the gap 0.75 and lh 1.75.
    const double p = (24.0 - y) / c;
    const double g = 0.3 * p;
    const double lh = std::min(2.0, 0.7 * p);
    double w = m == 0 ? 28.0 : 28.0 / static_cast<double>(m);
    // Characters wider than the line height become 1.5 × lh: m = 10 gives 2.8, then 2.625 with lh
    // 1.75, while m = 20 keeps 1.4.
    if (w > lh) w = 1.5 * lh;
    // Centres the c lines in 12.2 mm: with lh 1.75 and c 5, y moves by (12.2 − 10.25) / 2 = 0.975.
    y += (12.2 - (lh + 0.3) * c) / 2;
    for (const std::string &line : info) {
        if (!line.empty()) {
            out.put("~RX1.0~RY" + fmtW(y - 0.5, 4) + "~CH" + fmtW(lh, 5) + "~CW" + fmtW(w, 5) + "~TB26.0~CP0.2{" +
                    pilfText(line) + "}~TE");
        }
        // Empty lines still advance y, so each information line keeps its row.
        y += lh + g;
    }
    quantityLine(out, quantity);
    return out.result();
}

}  // namespace cv
